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

# sb_add_test(<name> LABEL <folder> SOURCES <files> LIBS <targets> [ENV <VAR=value>...] [EACH] [COST <n>])
# One GoogleTest binary and one CTest entry, <name>_shuffled, labelled by the
# source folder it tests: its tests in a fixed shuffled order twice over.
# EACH: one CTest entry per GoogleTest test instead, named
# <folder>_<Suite>.<Test>, so that `ctest -j` runs a binary's long tests side
# by side. The tests are listed when CTest starts (the binary is not run at
# build time), so a test added to a source needs no new configure.
# COST: how long the binary's tests run, against others; `ctest -j` starts the
# costliest first, so a long run does not begin last and hold the suite.
function(sb_add_test name)
  cmake_parse_arguments(T "EACH" "LABEL;TIMEOUT;COST" "SOURCES;LIBS;ENV" ${ARGN})
  # sbtestmain: the scripts' time bound and the sanitizers' defaults of every
  # test process, compiled once,
  # and the precompiled headers every test unit starts from.
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} sbtestmain sbtestsupport GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM sbtestmain)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_COST)
    set(T_COST 0)
  endif()
  # The software GL driver without threads of its own (its rasterizers, its
  # shader cache's writer): a thread still running at exit can crash the
  # leak check's scan, in a test binary or in a runner a test starts.
  set(env "SB_SOURCE_DIR=${PROJECT_SOURCE_DIR};SB_BINARY_DIR=${PROJECT_BINARY_DIR};LP_NUM_THREADS=0")
  set(env "${env};MESA_SHADER_CACHE_DISABLE=true;${T_ENV}")
  if(NOT T_EACH)
    # The binary's tests in a shuffled order, twice over in one process, the
    # second time in another order: each test stands alone and leaves the
    # process as it found it (ctest -L shuffled). One entry runs them all:
    # a second entry in the written order would only run each test again.
    math(EXPR shuffledTimeout "${T_TIMEOUT} * 2")
    add_test(NAME ${name}_shuffled COMMAND ${name} --gtest_shuffle --gtest_repeat=2 --gtest_random_seed=93)
    set_tests_properties(${name}_shuffled PROPERTIES LABELS "${T_LABEL};shuffled" TIMEOUT ${shuffledTimeout}
      ENVIRONMENT "${env}")
    return()
  endif()
  include(GoogleTest)
  # (A value-parameterised test keeps the name its generator gave it.)
  gtest_discover_tests(${name} TEST_PREFIX ${T_LABEL}_ DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    NO_PRETTY_VALUES TEST_LIST ${name}_TESTS)
  # The discovered entries' properties, set by a file CTest reads after the
  # list (the discovery's own PROPERTIES would split the environment's list).
  set(props ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(GENERATE OUTPUT ${props} CONTENT "if(${name}_TESTS)
  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABEL}\" TIMEOUT ${T_TIMEOUT}
    COST ${T_COST} ENVIRONMENT \"${env}\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
endfunction()

# sb_add_fuzz_target(<name> SOURCES <files> LIBS <targets> [SEEDS <folders>])
# One libFuzzer target per reader of outside bytes; its seed corpus lives in
# corpus/ beside it, and SEEDS names folders of the project's own content
# that serve as seeds as they are (read, never written). In the normal build
# the target links a replay driver and CTest runs every seed under the
# sanitizers (fuzz_replay_<name>); with STORYBOOK_FUZZ (clang) it links
# libFuzzer and scripts/fuzz.sh fuzzes it, reading the SEEDS folders from
# the file seeds.txt in the target's build folder.
function(sb_add_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus ${F_SEEDS})
  list(JOIN F_SEEDS "\n" seedLines)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/seeds.txt "${seedLines}")
  if(STORYBOOK_FUZZ)
    add_executable(fuzz_${name} ${F_SOURCES})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(fuzz_${name} ${F_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE sbfuzzreplay)
    add_test(NAME fuzz_replay_${name} COMMAND fuzz_${name} ${corpus})
    set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS fuzz TIMEOUT 300
      ENVIRONMENT "SB_SOURCE_DIR=${PROJECT_SOURCE_DIR};SB_BINARY_DIR=${PROJECT_BINARY_DIR};LP_NUM_THREADS=0;MESA_SHADER_CACHE_DISABLE=true")
  endif()
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS} sbfuzzsupport)
  set_property(GLOBAL APPEND PROPERTY SB_FUZZ_TARGETS ${name})
endfunction()

# The loudness of a title's own spoken messages and cues (the RMS 0..1 of
# their loudest half second): -20 dBFS, that of the demo book's narration
# (tools/bookdemo/Loudness.h).
set(SB_TITLE_LOUDNESS 0.1)

# sb_launcher_alerts(<title folder> <variable>)
# The launcher's error screens (drawn by demoart) and spoken messages (made by
# soundgen) in a title folder, both languages; the variable receives the
# files for a DEPENDS.
function(sb_launcher_alerts title out)
  set(art ${title}/assets/Art)
  set(audio ${title}/assets/audio)
  set(pictures ${art}/US/QAV_CartridgeCompatibilityAlert.png ${art}/French/QAV_CartridgeCompatibilityAlert.png
    ${art}/UI_DownloadFailure.png)
  set(sounds ${audio}/US/h_BN_TrekkoError.ogg ${audio}/US/h_BN_BrantleError.ogg
    ${audio}/French/h_BN_TrekkoError.ogg ${audio}/French/h_BN_BrantleError.ogg)
  add_custom_command(OUTPUT ${pictures}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${art}/US ${art}/French
    COMMAND demoart alert-us ${art}/US/QAV_CartridgeCompatibilityAlert.png
    COMMAND demoart alert-fr ${art}/French/QAV_CartridgeCompatibilityAlert.png
    COMMAND demoart alert-firmware ${art}/UI_DownloadFailure.png
    DEPENDS demoart)
  add_custom_command(OUTPUT ${sounds}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${audio}/US ${audio}/French
    COMMAND soundgen tone ${audio}/US/h_BN_TrekkoError.ogg 330 400 44100 1 16 ${SB_TITLE_LOUDNESS}
    COMMAND soundgen tone ${audio}/US/h_BN_BrantleError.ogg 220 400 44100 1 16 ${SB_TITLE_LOUDNESS}
    COMMAND soundgen tone ${audio}/French/h_BN_TrekkoError.ogg 350 400 44100 1 16 ${SB_TITLE_LOUDNESS}
    COMMAND soundgen tone ${audio}/French/h_BN_BrantleError.ogg 240 400 44100 1 16 ${SB_TITLE_LOUDNESS}
    DEPENDS soundgen)
  set(${out} ${pictures} ${sounds} PARENT_SCOPE)
endfunction()
