-- The zero-gravity page: when the game's time is up the game stands still
-- and waits for "Close" or "replay"; a card then says the time is up. A
-- replay takes it away again.
local ZeroGravity = {}

-- Where the card and its text stand when shown, and how far below the
-- screen they wait.
local kCardX, kCardY, kTextX, kTextY = 120, 100, 144, 114
local kAway = 200

function ZeroGravity.OnCreate(page)
  page.object:AddBasicInteractible("TimeUpCard", false, 0, 0, 0, false)
  page.object:AddBasicInteractible("TimeUpText", false, 0, 0, 0, false)
end

local function showCard(page, shown)
  local away = shown and 0 or kAway
  local card = page.object:GetElement("TimeUpCard")
  local text = page.object:GetElement("TimeUpText")
  if card then card:SetPosition(kCardX, kCardY + away) end
  if text then text:SetPosition(kTextX, kTextY + away) end
end

function ZeroGravity.OnEvent(page, name, value)
  if name == "TimeUp" then
    showCard(page, true)
  elseif name == "Replay" or name == "InGame" then
    showCard(page, false)
  end
end

return ZeroGravity
