return { OnElementTouched = function(self) while true do end end }
