-- River1's pencil: a touch starts the page's drawing element, which opens
-- the drawing popup over the book (free drawing at reading level 3, a word
-- to trace at the others). The script waits for the popup to close.
local Drawing = {}

-- The element whose popup is open, by page (nothing while none is).
local open = {}

function Drawing.OnCreate(page)
  page.object:AddBasicInteractible("pencil", false, 0, 0, 0, false)
  page.object:AddDrawingInteractible("Drawing")
end

function Drawing.OnElementTouched(page, name)
  if name ~= "pencil" then return end
  local drawing = page.object:GetDrawingInteractible("Drawing")
  if not drawing then return true end
  drawing:Start()
  open[page] = drawing
  print("Drawing: the popup opens at reading level " .. VroInstance:GetReadLevel())
  return true
end

function Drawing.Update(page)
  local drawing = open[page]
  if drawing and drawing:IsFinish() then
    open[page] = nil
    print("Drawing: the popup closed")
  end
end

function Drawing.OnTerminate(page)
  open[page] = nil
end

return Drawing
