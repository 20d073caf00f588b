# cmake -DROOT=<source tree> -DBUILD=<its Ninja build, built> -DLAYER=<target>
#       -DLAYER_PATHS=<path>,... -DABOVE=<target>,... [-DNM=<nm>] [-DNINJA=<ninja>]
#       [-DREPORT=<file>] -P CheckLayerBelow.cmake
#
# Fails when a library's lower layer reaches the rest of it: LAYER is the
# target of that layer (an object or static library the rest is built on),
# LAYER_PATHS its own files (paths under ROOT), ABOVE the targets that stand
# on it. The host's file layer is such a layer: the door and the files below
# the rest of the host platform.
#
# It reads what the build made, not what the text says (BuildChecks.cmake):
#  - includes: the compiler's own dependency list of each object of LAYER
#    (Ninja's deps log). A file of the tree outside LAYER_PATHS in it is a
#    reach up, however it was included (a relative path, a macro, a header
#    of the layer that includes it in turn); it is named with the object's
#    source file.
#  - calls: the undefined symbols of each object of LAYER (nm) that an object
#    of ABOVE defines (a function it calls, a variable it uses: a strong
#    definition; an inline function or a template both may emit is no
#    one's). A call made with no include (a declaration written by hand) is
#    caught here.
# So the tree must be built first. A layer that needs something of the rest
# offers a hook or a small interface the rest fills in, or takes it as a
# parameter; or the piece that needs the rest is not of the layer.
cmake_minimum_required(VERSION 3.25)
set(CHECK CheckLayerBelow)
include(${CMAKE_CURRENT_LIST_DIR}/BuildChecks.cmake)

foreach(list_argument LAYER_PATHS ABOVE)
  string(REPLACE "," ";" ${list_argument} "${${list_argument}}")
endforeach()
if(NOT ROOT OR NOT BUILD OR NOT LAYER OR NOT LAYER_PATHS OR NOT ABOVE)
  message(FATAL_ERROR "${CHECK}: ROOT, BUILD, LAYER, LAYER_PATHS and ABOVE must be given")
endif()
find_program(CXXFILT NAMES c++filt)
open_build()

# The objects of the layer and of what stands above it.
read_build_objects()
set(layer_objects "")
set(above_objects "")
foreach(object IN LISTS build_objects)
  if("${target_of_${object}}" STREQUAL "${LAYER}")
    list(APPEND layer_objects ${object})
  elseif("${target_of_${object}}" IN_LIST ABOVE)
    list(APPEND above_objects ${object})
  endif()
endforeach()
if(NOT layer_objects)
  message(FATAL_ERROR "${CHECK}: the build has no object of ${LAYER}")
endif()
read_build_deps()

set(own "")
foreach(path IN LISTS LAYER_PATHS)
  string(REGEX REPLACE "/$" "" path "${path}")
  list(APPEND own "${path}/")
endforeach()

foreach(object IN LISTS layer_objects above_objects)
  if(NOT recorded_${object})
    message(FATAL_ERROR "${CHECK}: no dependency record of ${object}; build the tree first")
  endif()
  list(GET deps_${object} 0 source)
  file(REAL_PATH "${source}" source)
  shown_path(${source} source_of_${object})
endforeach()

# ---- includes

foreach(object IN LISTS layer_objects)
  foreach(dep IN LISTS deps_${object})
    file(REAL_PATH "${dep}" dep)
    shown_path(${dep} rel)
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
      violation("${source_of_${object}}: ${LAYER} includes ${rel}, which stands above it")
    endif()
  endforeach()
endforeach()

# ---- calls: what the objects above define, and what the layer's objects need

foreach(object IN LISTS above_objects)
  read_object_symbols(${object} --defined-only symbols)
  foreach(symbol IN LISTS symbols)
    if(NOT symbol MATCHES "^([BDGRST]) (.*)$")
      continue()  # a weak or local definition is no one's
    endif()
    set(definer_${CMAKE_MATCH_2} ${object})
    set(verb_${CMAKE_MATCH_2} uses)
    if(CMAKE_MATCH_1 STREQUAL "T")
      set(verb_${CMAKE_MATCH_2} calls)
    endif()
  endforeach()
endforeach()

foreach(object IN LISTS layer_objects)
  read_object_symbols(${object} --undefined-only symbols)
  foreach(symbol IN LISTS symbols)
    string(SUBSTRING "${symbol}" 2 -1 symbol)
    if(NOT DEFINED definer_${symbol})
      continue()
    endif()
    set(name "${symbol}")
    if(CXXFILT)
      execute_process(COMMAND ${CXXFILT} ${symbol} OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    violation("${source_of_${object}}: ${LAYER} ${verb_${symbol}} ${name} of ${source_of_${definer_${symbol}}}, which stands above it")
  endforeach()
endforeach()

close_report("include(s) or use(s) of ${LAYER} reach what stands above it")
list(LENGTH layer_objects layer_count)
list(LENGTH above_objects above_count)
list(JOIN ABOVE ", " above_shown)
message(STATUS "${CHECK}: ${LAYER} reaches nothing of ${above_shown} (${layer_count} objects read, ${above_count} above)")
