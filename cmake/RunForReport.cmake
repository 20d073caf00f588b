# cmake -DCOMMAND=<program|arg|...> -DREPORT=<file> -P RunForReport.cmake
#
# Runs a check on a fixture built to fail it and keeps what the check said
# (its output and errors) in REPORT, for tests that each read one line of it.
# The command's words are separated by '|'. The run fails when the check
# passes the fixture or says nothing, and no report is left from before.
string(REPLACE "|" ";" command "${COMMAND}")
file(REMOVE ${REPORT})
execute_process(COMMAND ${command} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(NOT failed OR out STREQUAL "")
  message(FATAL_ERROR "the check passed the fixture or said nothing (exit ${failed})")
endif()
file(WRITE ${REPORT} "${out}")
