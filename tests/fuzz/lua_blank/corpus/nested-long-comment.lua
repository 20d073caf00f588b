x = 1
--[[ a
 [[ b ]] ]]
return x
