# sb_folder_library(<name> [DEPS <targets>...])
# One library target per source folder, built from every .cpp/.c file below it.
# A folder with no sources yet is an INTERFACE target so the title still links.
function(sb_folder_library name)
  cmake_parse_arguments(F "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${F_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${F_DEPS})
  endif()
endfunction()

# sb_add_subdirectories(): add every child folder that has a CMakeLists.txt,
# so a new group of tests needs no edit of its parent.
function(sb_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# sb_add_test(<name> LABEL <folder> SOURCES <files> LIBS <targets> [ENV <VAR=value>...])
# One GoogleTest binary, one CTest entry, labelled by the source folder it tests.
function(sb_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} sbtestsupport GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "SB_SOURCE_DIR=${PROJECT_SOURCE_DIR};SB_BINARY_DIR=${PROJECT_BINARY_DIR};${T_ENV}")
endfunction()
