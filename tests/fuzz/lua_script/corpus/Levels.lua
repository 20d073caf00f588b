-- River1's reading levels: the discs "level1".."level3" set the book's
-- reading level; the page then shows that level's text and reads it aloud.
-- The ring around a disc ("levelMark1".."levelMark3") shows the level the
-- book reads at.
local Levels = {}

local function showLevel(page)
  local chosen = VroInstance:GetReadLevel()
  for level = 1, 3 do
    local mark = page.object:GetElement("levelMark" .. level)
    if mark then mark:SetVisible(level == chosen) end
  end
end

function Levels.OnCreate(page)
  for level = 1, 3 do
    page.object:AddBasicInteractible("level" .. level, false, 0, 0, 0, false)
    page.object:AddBasicInteractible("levelMark" .. level, false, 0, 0, 0, false)
  end
  showLevel(page)
end

function Levels.OnElementTouched(page, name)
  local level = tonumber(string.match(name, "^level(%d)$"))
  if level then
    VroInstance:SetReadLevel(level)
    showLevel(page)
    return true
  end
end

return Levels
