-- The drawing popup page: the engine runs the canvas, the brush, the
-- drawing modes and the page's intro and outro; this script registers the
-- exit button, whose press the page answers by closing.
local Popup = {}

local kFireOnDown = 0

function Popup.OnCreate(page)
  page.object:RegisterButton("Button_Exit", kFireOnDown)
end

return Popup
