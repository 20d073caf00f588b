# Every dependency comes from Debian's packages (scripts/setup.sh installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Boost REQUIRED)
find_package(nlohmann_json REQUIRED)
pkg_check_modules(GLIBMM REQUIRED IMPORTED_TARGET glibmm-2.4)
pkg_check_modules(SIGCPP REQUIRED IMPORTED_TARGET sigc++-2.0)
# The C++ build of Lua 5.1: a Lua error unwinds as a C++ exception, so
# destructors of engine frames between the error and the protected call run.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.1-c++)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLES1 REQUIRED IMPORTED_TARGET glesv1_cm)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
pkg_check_modules(THEORADEC REQUIRED IMPORTED_TARGET theoradec vorbis ogg)
pkg_check_modules(THEORAENC REQUIRED IMPORTED_TARGET theoraenc)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_LIBRARY tinyxml REQUIRED)
add_library(tinyxml::tinyxml UNKNOWN IMPORTED)
set_target_properties(tinyxml::tinyxml PROPERTIES
  IMPORTED_LOCATION ${TINYXML_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${TINYXML_INCLUDE_DIR}
  INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)

find_path(BOX2D_INCLUDE_DIR box2d/box2d.h REQUIRED)
find_library(BOX2D_LIBRARY box2d REQUIRED)
add_library(box2d::box2d UNKNOWN IMPORTED)
set_target_properties(box2d::box2d PROPERTIES
  IMPORTED_LOCATION ${BOX2D_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${BOX2D_INCLUDE_DIR})

if(STORYBOOK_TESTS)
  find_package(GTest REQUIRED)
endif()
if(STORYBOOK_BENCH)
  find_package(benchmark REQUIRED)
endif()
