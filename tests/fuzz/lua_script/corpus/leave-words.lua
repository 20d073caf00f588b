-- The story's words lit as the page goes: the page left for the next one,
-- for the other spread and back (each page's OnTerminate lights words of the
-- scene that goes with it).
local Page = {}
function Page.OnTerminate(page)
  for _, w in ipairs({"Fox", "naps", "in", "the", "green", "meadow"}) do VroInstance:PlayWordHighLight(w) end
end
return Page
