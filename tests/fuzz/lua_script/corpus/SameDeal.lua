-- For an activity page whose questions and answers are dealt by the
-- standard random generator (the letter cart's questions and tiles, the
-- tracing page's letters): the page seeds the generator as its intro starts,
-- before its activity begins, so a visit to the page deals the same order
-- whatever the book drew before it (other pages' deals, idle animations,
-- sound variants, the reading path).
local SameDeal = {}

-- The page names its seed after the script's name ("SameDeal8" seeds 8).
local function seed()
  return tonumber(string.match(SameDeal.name or "", "(%d+)$")) or 8
end

-- The page's events come once for each of its elements, and an activity page
-- may have no other: this one, with no picture, is there to hear them.
function SameDeal.OnCreate(page)
  page.object:AddBasicInteractible("deal", false, 0, 0, 0, false)
end

-- Sent once for each element of the page as its intro starts.
function SameDeal.ProcessEvent(page, event, element)
  if event == "IntroStart" and element == "deal" then math.randomseed(seed()) end
end

return SameDeal
