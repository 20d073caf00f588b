# cmake -DROOT=<tree> -DFOLDERS=<lowest>,...,<highest> -P CheckLayers.cmake
#
# Fails when a source file of one engine folder includes a header of a folder
# that comes after it in FOLDERS (the order of STORYBOOK_FOLDERS: lower
# subsystems first), or a header of the launcher (Src/), the tools or the
# tests. Every folder shares the project root as its include path, so the
# compiler cannot stop such an include; this check does.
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

set(violations 0)
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
    ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.c)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    get_filename_component(source_dir ${source} DIRECTORY)
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" target "${line}")
      # A path beside the file first (the compiler's own order), else from the root.
      if(EXISTS ${source_dir}/${target})
        get_filename_component(resolved ${source_dir}/${target} ABSOLUTE)
      else()
        get_filename_component(resolved ${ROOT}/${target} ABSOLUTE)
      endif()
      file(RELATIVE_PATH rel ${ROOT} ${resolved})
      string(REGEX REPLACE "/.*$" "" top "${rel}")
      file(RELATIVE_PATH shown ${ROOT} ${source})
      if(top IN_LIST forbidden)
        message("${shown}: includes \"${target}\" of ${top}/, which no engine folder may use")
        math(EXPR violations "${violations} + 1")
      elseif(DEFINED rank_of_${top} AND rank_of_${top} GREATER rank_of_${folder})
        message("${shown}: ${folder} includes \"${target}\" of ${top}, a folder above it;"
          " offer a registration hook or a small interface in ${folder} that ${top} fills in")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "CheckLayers: ${violations} include(s) reach upward")
endif()
message(STATUS "CheckLayers: every include of ${FOLDERS} points down")
