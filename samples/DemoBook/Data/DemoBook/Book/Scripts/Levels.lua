-- River1's reading levels: the discs "level1".."level3" set the book's
-- reading level; the page then shows that level's text and reads it aloud.
local Levels = {}

function Levels.OnCreate(page)
  for level = 1, 3 do
    page.object:AddBasicInteractible("level" .. level, false, 0, 0, 0, false)
  end
end

function Levels.OnElementTouched(page, name)
  local level = tonumber(string.match(name, "^level(%d)$"))
  if level then
    VroInstance:SetReadLevel(level)
    return true
  end
end

return Levels
