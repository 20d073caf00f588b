# The build step of a script, run as the build runs it: a script written by
# luablank passes its check, and a shipped script that Lua reads otherwise
# than its source (Note-shipped.lua: its comment gone, its bare CR now part
# of the line break before it, every later line one up) fails the check,
# naming both.
#   cmake -DLUABLANK=<tool> -DSCRIPTS=<folder> -DOUT=<scratch folder> -P LuaBlankCheck.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${LUABLANK} ${SCRIPTS}/Note.lua ${OUT}/Note.lua RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT}/Note.lua)
  message(FATAL_ERROR "luablank refused its own output (${rc}): ${err}")
endif()
execute_process(COMMAND ${LUABLANK} --check ${SCRIPTS}/Note.lua ${OUT}/Note.lua RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the check refused luablank's output (${rc}): ${err}")
endif()
execute_process(COMMAND ${LUABLANK} --check ${SCRIPTS}/Note.lua ${SCRIPTS}/Note-shipped.lua
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "Note-shipped.lua is not its source .*Note.lua to Lua: .*another chunk")
  message(FATAL_ERROR "the check passed a script that differs (${rc}): ${err}")
endif()
