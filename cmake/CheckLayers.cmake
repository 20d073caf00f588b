# cmake -DROOT=<tree> -DFOLDERS=<lowest>,...,<highest> -P CheckLayers.cmake
#
# Fails when a source file of one engine folder includes a header of a folder
# that comes after it in FOLDERS (the order of STORYBOOK_FOLDERS: lower
# subsystems first), or a header of the launcher (Src/), the tools or the
# tests; and when a folder's CMakeLists.txt links a folder above it. Every
# folder shares the project root as its include path, so the compiler cannot
# stop such an include, whether written "GameStates/X.h" or <GameStates/X.h>;
# this check does.
#
# A lower folder that needs something of a higher one does not include it: it
# offers one of the two forms the design allows, and the higher folder fills it
# in when the title is wired up:
#   - a registration hook: a setter in the lower folder that takes a function
#     (for example sys::setPushAppHook, GLPort::SetPresentHook);
#   - a small interface in the lower folder that the higher one implements and
#     registers (for example the book-content links of DataBase/BookContentLinks.h).
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" FOLDERS "${FOLDERS}")
if(NOT ROOT OR NOT FOLDERS)
  message(FATAL_ERROR "CheckLayers: ROOT and FOLDERS must be given")
endif()

set(rank 0)
foreach(folder IN LISTS FOLDERS)
  set(rank_of_${folder} ${rank})
  math(EXPR rank "${rank} + 1")
endforeach()
# Never reachable from an engine folder, whatever its place.
set(forbidden Src tools tests)

set(include_line "^[ \t]*#[ \t]*include[ \t]*(\"[^\"]+\"|<[^>]+>)")
set(violations 0)
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
    ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hh ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.hxx
    ${ROOT}/${folder}/*.inl ${ROOT}/${folder}/*.ipp ${ROOT}/${folder}/*.tcc
    ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.cc ${ROOT}/${folder}/*.cxx ${ROOT}/${folder}/*.c)
  list(SORT sources)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "${include_line}")
    get_filename_component(source_dir ${source} DIRECTORY)
    file(RELATIVE_PATH shown ${ROOT} ${source})
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "${include_line}.*$" "\\1" written "${line}")
      string(REGEX REPLACE "^[\"<](.*)[\">]$" "\\1" target "${written}")
      # A quoted path beside the file first (the compiler's own order), else
      # from the root; a bracketed one from the include paths only, of which
      # the root is the one that can reach a folder of the tree (a system
      # header, <vector> or <GLES/gl.h>, is not in it).
      if(written MATCHES "^\"" AND EXISTS ${source_dir}/${target})
        get_filename_component(resolved ${source_dir}/${target} ABSOLUTE)
      elseif(written MATCHES "^\"" OR EXISTS ${ROOT}/${target})
        get_filename_component(resolved ${ROOT}/${target} ABSOLUTE)
      else()
        continue()
      endif()
      file(RELATIVE_PATH rel ${ROOT} ${resolved})
      string(REGEX REPLACE "/.*$" "" top "${rel}")
      if(top IN_LIST forbidden)
        message("${shown}: includes ${written} of ${top}/, which no engine folder may use")
        math(EXPR violations "${violations} + 1")
      elseif(DEFINED rank_of_${top} AND rank_of_${top} GREATER rank_of_${folder})
        message("${shown}: ${folder} includes ${written} of ${top}, a folder above it;"
          " offer a registration hook or a small interface in ${folder} that ${top} fills in")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()

  # What the folder's CMake list links: a folder above it there is the same
  # upward reach as an include, and would let one follow unnoticed.
  set(list_file ${ROOT}/${folder}/CMakeLists.txt)
  if(EXISTS ${list_file})
    file(READ ${list_file} text)
    string(REGEX REPLACE "#[^\n]*" "" text "${text}")
    string(REGEX MATCHALL "(sb_folder_library|target_link_libraries)[ \t]*\\([^)]*\\)" calls "${text}")
    foreach(call IN LISTS calls)
      string(REGEX REPLACE "^[^(]*\\(([^)]*)\\)$" "\\1" arguments "${call}")
      string(REGEX REPLACE "[ \t\r\n]+" ";" arguments "${arguments}")
      list(POP_FRONT arguments)  # the folder's own target
      foreach(linked IN LISTS arguments)
        if(DEFINED rank_of_${linked} AND rank_of_${linked} GREATER rank_of_${folder})
          message("${folder}/CMakeLists.txt: ${folder} links ${linked}, a folder above it;"
            " offer a registration hook or a small interface in ${folder} that ${linked} fills in")
          math(EXPR violations "${violations} + 1")
        endif()
      endforeach()
    endforeach()
  endif()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "CheckLayers: ${violations} include(s) or link(s) reach upward")
endif()
message(STATUS "CheckLayers: every include and link of ${FOLDERS} points down")
