-- A badge's script, run by the title in the coroutine state when a round is
-- traced right: its main gets the badge and the round. It asks how long it
-- ran and where it came from, waits frames and time, queues a file and ends
-- itself (none of which holds or queues anything in a badge's thread: no
-- scheduler runs it), traces, breaks (which in a call made by the title
-- does not wait), and completes its badge on the second round.
function main(badge, round)
  TracePrint("rows-coroutines %d %d", badge, round)
  print("rows-coroutines", GetRunTime(), GetSourceFile())
  WaitFrame(1)
  WaitTime(20)
  TracePrint("elapsed %d", GetElapsedTime())
  TraceBreak("at %d", 4)
  RunFile("HUD_Reward.lua")
  Terminate()
  if round == 2 then CompleteBadge(badge) end
end
return {}
