-- The badge functions: checked, unlocked, completed, and values kept and
-- read back of every kind.
local Page = {}
function Page.OnCreate(page)
  CheckBadge(5, "Activity0") UnlockBadge(1) IsBadgeUnlocked(1) CompleteBadge(1) IsBadgeCompleted(1)
  GetAchivementCompleteCount(1)
  SetBadgeContentIntValue(1, "n", 3) SetBadgeContentBoolValue(1, "b", true)
  SetBadgeContentRealValue(1, "r", 0.5) SetBadgeContentStringValue(1, "s", "fox")
  GetBadgeContentIntValue(1, "n") GetBadgeContentBoolValue(1, "b")
  GetBadgeContentRealValue(1, "r") GetBadgeContentStringValue(1, "s")
end
return Page
