-- The zero-gravity page: when the game's time is up the game stands still
-- and waits for "Close" or "replay"; a card then says the time is up. A
-- replay takes it away again.
local ZeroGravity = {}

-- Where the card stands when shown, and how far below the screen it waits.
local kCardX, kCardY = 120, 100
local kAway = 200

function ZeroGravity.OnCreate(page)
  page.object:AddBasicInteractible("TimeUpCard", false, 0, 0, 0, false)
end

local function showCard(page, shown)
  local card = page.object:GetElement("TimeUpCard")
  if card then card:SetPosition(kCardX, kCardY + (shown and 0 or kAway)) end
end

function ZeroGravity.OnEvent(page, name, value)
  if name == "TimeUp" then
    showCard(page, true)
  elseif name == "Replay" or name == "InGame" then
    showCard(page, false)
  end
end

return ZeroGravity
