# cmake -DROOT=<source tree> -DBUILD=<its Ninja build, built> -DPART=<target>
#       -DPART_PATHS=<path>,... -DABOVE=<target>,... [-DNM=<nm>] [-DNINJA=<ninja>]
#       [-DREPORT=<file>] -P CheckPartBelow.cmake
#
# Fails when a library's lower part reaches the rest of it: PART is the
# target of that part (an object or static library the rest is built on),
# PART_PATHS its own files (paths under ROOT), ABOVE the targets that stand
# on it. The host's file layer is such a part: the door and the files below
# the rest of the host platform.
#
# It reads what the build made, not what the text says:
#  - includes: the compiler's own dependency list of each object of PART
#    (Ninja's deps log). A file of the tree outside PART_PATHS in it is a
#    reach up, however it was included (a relative path, a macro, a header
#    of the part that includes it in turn); it is named with the object's
#    source file.
#  - calls: the undefined symbols of each object of PART (nm) that an object
#    of ABOVE defines (a function it calls, a variable it uses: a strong
#    definition; an inline function or a template both may emit is no
#    one's). A call made
#    with no include (a declaration written by hand) is caught here.
# So the tree must be built first. A part that needs something of the rest
# offers a hook or a small interface the rest fills in, or takes it as a
# parameter; or the piece that needs the rest is not of the part.
cmake_minimum_required(VERSION 3.25)

foreach(list_argument PART_PATHS ABOVE)
  string(REPLACE "," ";" ${list_argument} "${${list_argument}}")
endforeach()
if(NOT ROOT OR NOT BUILD OR NOT PART OR NOT PART_PATHS OR NOT ABOVE)
  message(FATAL_ERROR "CheckPartBelow: ROOT, BUILD, PART, PART_PATHS and ABOVE must be given")
endif()
if(NOT NINJA)
  set(NINJA ninja)
endif()
if(NOT NM)
  set(NM nm)
endif()
find_program(CXXFILT NAMES c++filt)
file(REAL_PATH "${ROOT}" ROOT)
file(REAL_PATH "${BUILD}" BUILD)
if(NOT EXISTS ${BUILD}/build.ninja)
  message(FATAL_ERROR "CheckPartBelow: ${BUILD} is not a Ninja build (no build.ninja)")
endif()

set(report "")
set(violations 0)
function(violation text)
  string(FIND "\n${report}" "\n${text}\n" seen)
  if(seen EQUAL -1)
    string(APPEND report "${text}\n")
    math(EXPR violations "${violations} + 1")
  endif()
  set(report "${report}" PARENT_SCOPE)
  set(violations ${violations} PARENT_SCOPE)
endfunction()

# The objects of each target, as Ninja builds them (paths relative to BUILD).
file(STRINGS ${BUILD}/build.ninja object_lines REGEX "^build [^ :]*CMakeFiles/[^/ :]+\\.dir/[^ :]+\\.o: ")
set(part_objects "")
set(above_objects "")
foreach(line IN LISTS object_lines)
  string(REGEX REPLACE "^build ([^ :]+): .*$" "\\1" object "${line}")
  string(REGEX REPLACE "^(.*/)?CMakeFiles/([^/]+)\\.dir/.*$" "\\2" target "${object}")
  if(target STREQUAL PART)
    list(APPEND part_objects ${object})
  elseif(target IN_LIST ABOVE)
    list(APPEND above_objects ${object})
  endif()
endforeach()
if(NOT part_objects)
  message(FATAL_ERROR "CheckPartBelow: the build has no object of ${PART}")
endif()

# The dependency list of every object; the system's headers left out.
string(RANDOM LENGTH 12 token)
set(deps_file ${BUILD}/CMakeFiles/CheckPartBelow-${token}.deps)
execute_process(COMMAND ${NINJA} -C ${BUILD} -t deps OUTPUT_FILE ${deps_file} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${deps_file})
  message(FATAL_ERROR "CheckPartBelow: ${NINJA} -t deps failed in ${BUILD}")
endif()
file(STRINGS ${deps_file} deps_lines REGEX "^[^ ]|^    [^/]|^    /[^u]|^    /u[^s]|^    /us[^r]|^    /usr[^/]")
file(REMOVE ${deps_file})
set(object "")
foreach(line IN LISTS deps_lines)
  if(line MATCHES "^([^ ].*): #deps")
    set(object "${CMAKE_MATCH_1}")
    set(recorded_${object} TRUE)
    set(deps_${object} "")
  elseif(object)
    string(SUBSTRING "${line}" 4 -1 dep)
    get_filename_component(dep "${dep}" ABSOLUTE BASE_DIR ${BUILD})
    list(APPEND deps_${object} "${dep}")
  endif()
endforeach()

# A path as the report shows it: relative to the tree, or to the build.
function(shown path out)
  foreach(base IN ITEMS ${BUILD} ${ROOT})
    string(FIND "${path}/" "${base}/" at)
    if(at EQUAL 0)
      file(RELATIVE_PATH rel ${base} ${path})
      set(${out} "${rel}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(own "")
foreach(path IN LISTS PART_PATHS)
  string(REGEX REPLACE "/$" "" path "${path}")
  list(APPEND own "${path}/")
endforeach()

foreach(object IN LISTS part_objects above_objects)
  if(NOT recorded_${object})
    message(FATAL_ERROR "CheckPartBelow: no dependency record of ${object}; build the tree first")
  endif()
  list(GET deps_${object} 0 source)
  file(REAL_PATH "${source}" source)
  shown(${source} source_of_${object})
endforeach()

# ---- includes

foreach(object IN LISTS part_objects)
  foreach(dep IN LISTS deps_${object})
    file(REAL_PATH "${dep}" dep)
    shown(${dep} rel)
    if(rel STREQUAL "")
      continue()  # not of the tree: the system's
    endif()
    set(inside FALSE)
    foreach(path IN LISTS own)
      string(FIND "${rel}" "${path}" at)
      if(at EQUAL 0)
        set(inside TRUE)
        break()
      endif()
    endforeach()
    if(NOT inside)
      violation("${source_of_${object}}: ${PART} includes ${rel}, which stands above it")
    endif()
  endforeach()
endforeach()

# ---- calls: what the objects above define, and what the part's objects need

foreach(object IN LISTS above_objects)
  execute_process(COMMAND ${NM} --defined-only ${BUILD}/${object} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "CheckPartBelow: ${NM} cannot read ${object}")
  endif()
  string(REGEX MATCHALL "[0-9a-fA-F]+ [BDGRST] [^\n]+" symbols "${symbols}")
  foreach(symbol IN LISTS symbols)
    string(REGEX REPLACE "^[0-9a-fA-F]+ ([BDGRST]) (.*)$" "\\1;\\2" symbol "${symbol}")
    list(GET symbol 0 kind)
    list(GET symbol 1 symbol)
    set(definer_${symbol} ${object})
    set(verb_${symbol} uses)
    if(kind STREQUAL "T")
      set(verb_${symbol} calls)
    endif()
  endforeach()
endforeach()

foreach(object IN LISTS part_objects)
  execute_process(COMMAND ${NM} --undefined-only ${BUILD}/${object} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "CheckPartBelow: ${NM} cannot read ${object}")
  endif()
  string(REGEX MATCHALL "U [^\n]+" symbols "${symbols}")
  foreach(symbol IN LISTS symbols)
    string(SUBSTRING "${symbol}" 2 -1 symbol)
    if(NOT DEFINED definer_${symbol})
      continue()
    endif()
    set(name "${symbol}")
    if(CXXFILT)
      execute_process(COMMAND ${CXXFILT} ${symbol} OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    violation("${source_of_${object}}: ${PART} ${verb_${symbol}} ${name} of ${source_of_${definer_${symbol}}}, which stands above it")
  endforeach()
endforeach()

if(REPORT)
  file(WRITE ${REPORT} "${report}")
endif()
if(violations GREATER 0)
  string(REGEX REPLACE "\n$" "" report "${report}")
  message("${report}")
  message(FATAL_ERROR "CheckPartBelow: ${violations} include(s) or use(s) of ${PART} reach what stands above it")
endif()
list(LENGTH part_objects part_count)
list(LENGTH above_objects above_count)
list(JOIN ABOVE ", " above_shown)
message(STATUS "CheckPartBelow: ${PART} reaches nothing of ${above_shown} (${part_count} objects read, ${above_count} above)")
