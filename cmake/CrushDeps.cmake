# Third-party libraries, all from the system's packages.
if(CRUSH_WEB)
  # The browser build compiles them from Debian's sources instead.
  include(WebDeps)
  return()
endif()

find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)

if(NOT CRUSH_WEB)
  # Single-precision Bullet: BT_USE_DOUBLE_PRECISION must stay undefined to match it.
  pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
  find_package(box2d QUIET)
  if(NOT TARGET box2d::box2d)
    find_library(BOX2D_LIB box2d REQUIRED)
    add_library(box2d::box2d UNKNOWN IMPORTED)
    set_target_properties(box2d::box2d PROPERTIES IMPORTED_LOCATION ${BOX2D_LIB})
  endif()
  find_package(glfw3 3.3 REQUIRED)
  find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
endif()

find_path(STB_INCLUDE_DIR stb_truetype.h PATH_SUFFIXES stb REQUIRED)
add_library(stb INTERFACE)
target_include_directories(stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})
