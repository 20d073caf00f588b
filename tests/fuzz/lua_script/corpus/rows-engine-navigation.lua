-- The turns a page asks for: back and forth, by the contents, to a game,
-- and the questions about where the book is. A page of the first spread
-- asks for the other spread's last page; each turn is taken at the next
-- frame, and the fuzz target plays a few pages at most.
local Page = {}
function Page.OnCreate(page)
  local V = VroInstance
  V:HavePrevPage() V:HaveNextPage() V:SetLastPage(1, 0)
  V:CheckSpreadToc("Content1") V:CheckMiniGameToc("MiniGame1")
  V:JumpByMiniGameToc("MiniGame1") V:ExitActivity() V:RestartActivity() V:ExitMiniGame() V:RestartMiniGame()
  -- The last turn asked for is the one taken.
  V:LaunchNextPage() V:JumpBySpreadToc("Content1") V:GotoPrevPage()
  if V:GetCurrentSpread() == 0 then V:GotoPage(1, 1) end
end
return Page
