# What the checks that judge a Ninja build by what it made share
# (CheckLayers.cmake, CheckLayerBelow.cmake, which include this file): the
# build opened, its objects, their dependency lists and symbols read, a path
# shown, and the report of what they found. Each reads the variables ROOT
# (the source tree), BUILD (its build) and CHECK (the check's name, for its
# lines), and NINJA or NM where it runs them. Macros set their results in the
# including scope; their own variables start rb_.

# ROOT and BUILD as real paths, NINJA and NM defaulted; stops unless BUILD is
# a Ninja build. The report starts empty.
macro(open_build)
  if(NOT NINJA)
    set(NINJA ninja)
  endif()
  if(NOT NM)
    set(NM nm)
  endif()
  file(REAL_PATH "${ROOT}" ROOT)
  file(REAL_PATH "${BUILD}" BUILD)
  if(NOT EXISTS ${BUILD}/build.ninja)
    message(FATAL_ERROR "${CHECK}: ${BUILD} is not a Ninja build (no build.ninja)")
  endif()
  set(report "")
  set(violations 0)
endmacro()

# One line of the report (`text`, and a second argument after it), named
# once however many objects show it. A function calling it hands `report`
# and `violations` on to its caller.
function(violation text)
  if(ARGC GREATER 1)
    string(APPEND text "${ARGV1}")
  endif()
  string(FIND "\n${report}" "\n${text}\n" seen)
  if(seen EQUAL -1)
    string(APPEND report "${text}\n")
    math(EXPR violations "${violations} + 1")
  endif()
  set(report "${report}" PARENT_SCOPE)
  set(violations ${violations} PARENT_SCOPE)
endfunction()

# The report written to REPORT when given; the check fails with its lines and
# `failure` (after the count of lines) when there are any.
macro(close_report failure)
  if(REPORT)
    file(WRITE ${REPORT} "${report}")
  endif()
  if(violations GREATER 0)
    string(REGEX REPLACE "\n$" "" report "${report}")
    message("${report}")
    message(FATAL_ERROR "${CHECK}: ${violations} ${failure}")
  endif()
endmacro()

# The objects Ninja builds: build_objects (paths relative to BUILD, in the
# order of build.ninja), target_of_<object> the target that compiles it.
macro(read_build_objects)
  file(STRINGS ${BUILD}/build.ninja rb_lines REGEX "^build [^ :]*CMakeFiles/[^/ :]+\\.dir/[^ :]+\\.o: ")
  set(build_objects "")
  foreach(rb_line IN LISTS rb_lines)
    string(REGEX REPLACE "^build ([^ :]+): .*$" "\\1" rb_object "${rb_line}")
    string(REGEX REPLACE "^(.*/)?CMakeFiles/([^/]+)\\.dir/.*$" "\\2" rb_target "${rb_object}")
    list(APPEND build_objects ${rb_object})
    set(target_of_${rb_object} ${rb_target})
  endforeach()
endmacro()

# The compiler's own dependency list of every object Ninja recorded (its deps
# log): deps_<object> the absolute paths, its source first, the system's own
# headers (under /usr/) left out (every other path is kept, as a link from
# outside may lead into the tree); recorded_<object> TRUE; recorded_objects
# the objects in the log's order. An object built before is in the log; one
# not there was never built.
macro(read_build_deps)
  string(RANDOM LENGTH 12 rb_token)
  set(rb_file ${BUILD}/CMakeFiles/${CHECK}-${rb_token}.deps)
  execute_process(COMMAND ${NINJA} -C ${BUILD} -t deps OUTPUT_FILE ${rb_file} RESULT_VARIABLE rb_failed)
  if(rb_failed)
    file(REMOVE ${rb_file})
    message(FATAL_ERROR "${CHECK}: ${NINJA} -t deps failed in ${BUILD}")
  endif()
  file(STRINGS ${rb_file} rb_lines REGEX "^[^ ]|^    [^/]|^    /[^u]|^    /u[^s]|^    /us[^r]|^    /usr[^/]")
  file(REMOVE ${rb_file})
  set(recorded_objects "")
  set(rb_object "")
  foreach(rb_line IN LISTS rb_lines)
    if(rb_line MATCHES "^([^ ].*): #deps")
      set(rb_object "${CMAKE_MATCH_1}")
      list(APPEND recorded_objects "${rb_object}")
      set(recorded_${rb_object} TRUE)
      set(deps_${rb_object} "")
    elseif(rb_object)
      string(SUBSTRING "${rb_line}" 4 -1 rb_dep)
      get_filename_component(rb_dep "${rb_dep}" ABSOLUTE BASE_DIR ${BUILD})
      list(APPEND deps_${rb_object} "${rb_dep}")
    endif()
  endforeach()
endmacro()

# A path as a report shows it: a file the build made relative to BUILD, with
# " (generated)" after it; a file of the tree relative to ROOT; empty for
# anything else (the system's). BUILD is asked first, as it may lie in ROOT.
function(shown_path path out)
  foreach(base IN ITEMS ${BUILD} ${ROOT})
    string(FIND "${path}/" "${base}/" at)
    if(at EQUAL 0)
      file(RELATIVE_PATH rel ${base} ${path})
      if("${base}" STREQUAL "${BUILD}")
        string(APPEND rel " (generated)")
      endif()
      set(${out} "${rel}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The symbols nm lists of an object with `option` (--defined-only,
# --undefined-only): `out` gets one "KIND NAME" a symbol, KIND nm's letter.
function(read_object_symbols object option out)
  execute_process(COMMAND ${NM} ${option} ${BUILD}/${object} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CHECK}: ${NM} cannot read ${object}")
  endif()
  string(REPLACE "\n" ";" lines "${text}")
  set(symbols "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F ]* ([A-Za-z]) (.+)$")
      list(APPEND symbols "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(${out} "${symbols}" PARENT_SCOPE)
endfunction()
