-- The zero-gravity page: each catch sounds (a good thing, a wrong one, the
-- star), and so does a row of every group complete. When the game's time is
-- up the game stands still and waits for "Close" or "replay"; a card then
-- says the time is up, with its sound. A replay takes it away again.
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

local kSounds = { Correct = "ZgCatch", Wrong = "ZgWrong", Bonus = "ZgBonus", CollectAll = "GameWin" }

function ZeroGravity.OnEvent(page, name, value)
  if name == "TimeUp" then
    showCard(page, true)
    PlaySequence("GameTimeUp")
  elseif name == "Replay" or name == "InGame" then
    showCard(page, false)
  elseif kSounds[name] then
    PlaySequence(kSounds[name])
  end
end

return ZeroGravity
