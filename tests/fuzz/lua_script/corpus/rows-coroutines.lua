-- A script of the coroutine state: it waits frames and time, asks how long
-- it ran and where it came from, traces, breaks (which in a call made by
-- the title does not wait), queues a file to run and ends itself.
function main()
  TracePrint("rows-coroutines %d", GetRunTime())
  print("rows-coroutines")
  WaitFrame(1)
  TracePrint("file %s at %d", tostring(GetSourceFile()), GetElapsedTime())
  WaitTime(20)
  TraceBreak("at %d", 4)
  RunFile("HUD_Reward.lua")
  WaitFrame(1)
  Terminate()
end
return {}
