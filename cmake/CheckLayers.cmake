# cmake -DROOT=<source tree> -DBUILD=<its Ninja build, built> -DFOLDERS=<lowest>,...,<highest>
#       [-DPLATFORM=<path>,...] [-DPLATFORM_TARGETS=<target>,...] [-DNINJA=<ninja>]
#       [-DREPORT=<file>] -P CheckLayers.cmake
#
# Fails when an engine folder reaches a folder that comes after it in FOLDERS
# (the order of STORYBOOK_FOLDERS: lower subsystems first), or anything of the
# tree that is neither an engine folder nor the platform below them all
# (PLATFORM: paths under ROOT, such as the platform's public headers;
# PLATFORM_TARGETS: its libraries), for example the launcher (Src/), the
# runner (HostPlatform/runner/), the tools, the tests or the title library.
# Every folder shares the project root as its include path, so the compiler
# cannot stop such a reach; this check does.
#
# It reads what the build resolved, not what the text says:
#  - includes: the compiler's own dependency list of every object (Ninja's
#    deps log), each path taken by its real path. A file of an engine folder
#    is judged by the lines that include something: each names the file it
#    reached in the list of an object that compiled it, whatever the
#    extension, the include path or the generated header in between. A reach
#    the text does not show (an include through a macro, after a comment or a
#    line continuation, include_next) is named by the object whose list holds
#    it, through its source file.
#  - links: the target graph Ninja was given (each folder's order-only
#    dependencies), which CMake resolved through variables, INTERFACE
#    libraries, generator expressions, link_libraries() and included lists.
# So the tree must be built first: an engine object without a dependency
# record stops the check. Headers that nothing compiles are not part of the
# build and are not judged.
#
# A lower folder that needs something of a higher one does not include it: it
# offers one of the two forms the design allows, and the higher folder fills it
# in when the title is wired up:
#   - a registration hook: a setter in the lower folder that takes a function
#     (for example sys::setPushAppHook, GLPort::SetPresentHook);
#   - a small interface in the lower folder that the higher one implements and
#     registers (for example the book-content links of DataBase/BookContentLinks.h).
cmake_minimum_required(VERSION 3.25)
set(CHECK CheckLayers)
include(${CMAKE_CURRENT_LIST_DIR}/BuildChecks.cmake)

foreach(list_argument FOLDERS PLATFORM PLATFORM_TARGETS)
  string(REPLACE "," ";" ${list_argument} "${${list_argument}}")
endforeach()
if(NOT ROOT OR NOT BUILD OR NOT FOLDERS)
  message(FATAL_ERROR "CheckLayers: ROOT, BUILD and FOLDERS must be given")
endif()
open_build()

set(rank 0)
foreach(folder IN LISTS FOLDERS)
  set(rank_of_${folder} ${rank})
  math(EXPR rank "${rank} + 1")
endforeach()

# The owner of a file: where_<path> is "folder;<name>", "platform", "outside;<area>"
# (a part of the tree no engine folder may use) or "system" (not of the tree);
# real_<path> its real path. A file of the build folder is its source folder's
# (generated beside it). Macros, not functions: they run some ten thousand
# times, and each is remembered by path.
macro(classify c_path)
  if(NOT DEFINED where_${c_path})
    file(REAL_PATH "${c_path}" c_real)
    set(c_rel "")
    foreach(c_base IN ITEMS ${BUILD} ${ROOT})
      string(FIND "${c_real}/" "${c_base}/" c_at)
      if(c_at EQUAL 0)
        file(RELATIVE_PATH c_rel ${c_base} ${c_real})
        break()
      endif()
    endforeach()
    set(c_where system)
    if(NOT c_rel STREQUAL "")
      string(REGEX REPLACE "/.*$" "" c_top "${c_rel}")
      set(c_area "${c_top}/")
      if(DEFINED rank_of_${c_top})
        set(c_where "folder;${c_top}")
      else()
        set(c_where "outside")
        foreach(c_platform IN LISTS PLATFORM)
          string(FIND "${c_rel}/" "${c_platform}/" c_at)
          if(c_at EQUAL 0)
            set(c_where platform)
            break()
          elseif(c_platform MATCHES "^${c_top}/" AND c_rel MATCHES "^[^/]+/[^/]+/")
            # Beside the platform's own part: the area is named down to its folder.
            string(REGEX MATCH "^[^/]+/[^/]+/" c_area "${c_rel}")
          endif()
        endforeach()
        if(c_where STREQUAL "outside")
          set(c_where "outside;${c_area}")
        endif()
      endif()
    endif()
    set(where_${c_path} "${c_where}")
    set(real_${c_path} "${c_real}")
  endif()
endmacro()

# reach: empty when a file of `folder` may use `path`; else what it reaches,
# "outside" or "above", and owner the area or folder it reaches.
macro(judge j_folder j_path)
  classify(${j_path})
  set(reach "")
  set(owner "")
  if(where_${j_path} MATCHES "^outside;(.*)$")
    set(reach outside)
    set(owner "${CMAKE_MATCH_1}")
  elseif(where_${j_path} MATCHES "^folder;(.*)$")
    set(owner "${CMAKE_MATCH_1}")
    if(rank_of_${owner} GREATER rank_of_${j_folder})
      set(reach above)
    endif()
  endif()
endmacro()

# The report line of an include `judge` found reaching out of `folder`.
function(include_violation file_shown folder written)
  if(reach STREQUAL "outside")
    violation("${file_shown}: includes ${written} of ${owner}, which no engine folder may use")
  else()
    violation("${file_shown}: ${folder} includes ${written} of ${owner}, a folder above it;"
      " offer a registration hook or a small interface in ${folder} that ${owner} fills in")
  endif()
  set(report "${report}" PARENT_SCOPE)
  set(violations ${violations} PARENT_SCOPE)
endfunction()

# ---- the objects of the build and their dependency lists

read_build_objects()
set(folder_objects "")
foreach(object IN LISTS build_objects)
  if(DEFINED rank_of_${target_of_${object}})
    list(APPEND folder_objects ${object})
  endif()
endforeach()
read_build_deps()

set(unbuilt "")
foreach(object IN LISTS folder_objects)
  if(NOT recorded_${object})
    list(APPEND unbuilt ${object})
  endif()
endforeach()
if(unbuilt)
  list(JOIN unbuilt "\n  " unbuilt)
  message(FATAL_ERROR "CheckLayers: no dependency record of these objects; build the tree first:\n  ${unbuilt}")
endif()

# ---- includes, by the text of each engine file, resolved by the build

set(include_line "^[ \t]*#[ \t]*include[ \t]*(\"[^\"]+\"|<[^>]+>)")
foreach(object IN LISTS recorded_objects)
  set(joined "${deps_${object}};")
  foreach(file IN LISTS deps_${object})
    if(judged_${file})
      continue()
    endif()
    classify(${file})
    if(NOT where_${file} MATCHES "^folder;" OR NOT EXISTS ${file})
      continue()
    endif()
    set(judged_${file} TRUE)
    list(GET where_${file} 1 folder)
    file(STRINGS ${file} includes REGEX "${include_line}")
    get_filename_component(file_dir ${file} DIRECTORY)
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "${include_line}.*$" "\\1" written "${line}")
      string(REGEX REPLACE "^[\"<](.*)[\">]$" "\\1" target "${written}")
      # What the include reached in this compile: the file beside, else the
      # one of the list whose path ends with what is written.
      get_filename_component(beside ${file_dir}/${target} ABSOLUTE)
      list(FIND deps_${object} "${beside}" at)
      if(at GREATER -1)
        set(reached ${beside})
      else()
        string(REGEX REPLACE "^(\\.\\./|\\./)+" "" tail "${target}")
        string(FIND "${joined}" "/${tail};" at)
        if(at EQUAL -1)
          continue()  # a system header, or one this compile did not reach
        endif()
        string(SUBSTRING "${joined}" 0 ${at} before)
        string(FIND "${before}" ";" start REVERSE)
        math(EXPR start "${start} + 1")
        string(SUBSTRING "${joined}" ${start} -1 rest)
        string(REGEX REPLACE ";.*$" "" reached "${rest}")
      endif()
      judge(${folder} ${reached})
      if(reach)
        shown_path(${file} file_shown)
        include_violation("${file_shown}" ${folder} "${written}")
        list(APPEND reaches_${file} "${real_${reached}}")
      endif()
    endforeach()
  endforeach()
endforeach()

# ---- includes the text does not show: the first reach of each folder object

foreach(object IN LISTS folder_objects)
  if(NOT recorded_${object})
    continue()
  endif()
  set(folder ${target_of_${object}})
  list(GET deps_${object} 0 source)
  foreach(dep IN LISTS deps_${object})
    judge(${folder} ${dep})
    if(NOT reach)
      continue()
    endif()
    # Named already when a file of this compile includes it in so many words.
    set(known FALSE)
    foreach(file IN LISTS deps_${object})
      if(real_${dep} IN_LIST reaches_${file})
        set(known TRUE)
        break()
      endif()
    endforeach()
    if(NOT known)
      shown_path(${real_${dep}} dep_shown)
      if(dep STREQUAL source)
        if(reach STREQUAL "outside")
          violation("${folder}/CMakeLists.txt: ${folder} compiles ${dep_shown} of ${owner}, which no engine folder may use")
        else()
          violation("${folder}/CMakeLists.txt: ${folder} compiles ${dep_shown} of ${owner}, a folder above it;"
            " offer a registration hook or a small interface in ${folder} that ${owner} fills in")
        endif()
      else()
        shown_path(${source} source_shown)
        include_violation("${source_shown}" ${folder} "${dep_shown}")
      endif()
    endif()
    break()
  endforeach()
endforeach()

# ---- links: the target graph of the build

file(STRINGS ${BUILD}/build.ninja order_lines REGEX "^build cmake_object_order_depends_target_[^:]+: phony")
foreach(line IN LISTS order_lines)
  string(REGEX REPLACE "^build cmake_object_order_depends_target_([^:]+):.*$" "\\1" target "${line}")
  string(FIND "${line}" "||" bar)
  set(order "")
  if(bar GREATER -1)
    string(SUBSTRING "${line}" ${bar} -1 order)
    string(REGEX MATCHALL "cmake_object_order_depends_target_[^ ]+" order "${order}")
  endif()
  list(TRANSFORM order REPLACE "^cmake_object_order_depends_target_" "")
  list(REMOVE_ITEM order ${target})
  set(links_of_${target} "${order}")
endforeach()
foreach(folder IN LISTS FOLDERS)
  foreach(linked IN LISTS links_of_${folder})
    if(linked IN_LIST PLATFORM_TARGETS OR
       (DEFINED rank_of_${linked} AND NOT rank_of_${linked} GREATER rank_of_${folder}))
      continue()
    endif()
    # Named where it starts: a folder that links another that reaches up
    # lists that target too (Ninja's lists are whole), but does not own it.
    set(inherited FALSE)
    foreach(through IN LISTS links_of_${folder})
      if(NOT through STREQUAL linked AND linked IN_LIST links_of_${through})
        set(inherited TRUE)
      endif()
    endforeach()
    if(inherited)
      continue()
    endif()
    if(DEFINED rank_of_${linked})
      violation("${folder}/CMakeLists.txt: ${folder} links ${linked}, a folder above it;"
        " offer a registration hook or a small interface in ${folder} that ${linked} fills in")
    else()
      violation("${folder}/CMakeLists.txt: ${folder} links ${linked}, which no engine folder may use")
    endif()
  endforeach()
endforeach()

close_report("include(s) or link(s) reach upward")
list(LENGTH recorded_objects object_count)
message(STATUS "CheckLayers: every include and link of ${FOLDERS} points down (${object_count} objects read)")
