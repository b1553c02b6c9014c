# Third-party libraries, all from the system's packages but the physics
# library, which is built from its source package where that is at hand.
include(Bullet)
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
  # From the source the web build uses, so a replay recorded in the browser
  # plays the same here; else the system's library (replays across the two
  # platforms then drift apart).
  option(CRUSH_BULLET_FROM_SOURCE "Build Bullet from Debian's source package in CRUSH_BULLET_SOURCE_DIR" ON)
  file(GLOB crush_bullet_sources LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/.cache/web-deps/bullet-*")
  set(CRUSH_BULLET_SOURCE_DIR "" CACHE PATH "Unpacked Bullet source package (empty: the one in .cache/web-deps)")
  set(crush_bullet_dir "${CRUSH_BULLET_SOURCE_DIR}")
  if(NOT crush_bullet_dir AND crush_bullet_sources)
    list(GET crush_bullet_sources 0 crush_bullet_dir)
  endif()
  # A build that compiles the library just as another build folder does may
  # link that folder's archive instead: the fuzz build (CMake preset "fuzz")
  # takes the test build's, as neither instruments it.
  set(CRUSH_BULLET_FROM_BUILD "" CACHE PATH
      "A build folder whose libcrush_bullet.a, compiled from the same source, this build links instead of compiling its own")
  if(CRUSH_BULLET_FROM_SOURCE AND crush_bullet_dir AND EXISTS "${crush_bullet_dir}/src/btBulletDynamicsAll.cpp")
    if(CRUSH_BULLET_FROM_BUILD AND EXISTS "${CRUSH_BULLET_FROM_BUILD}/libcrush_bullet.a")
      message(STATUS "Bullet from source: ${crush_bullet_dir}, the archive of ${CRUSH_BULLET_FROM_BUILD}")
      crush_bullet_from_build("${crush_bullet_dir}" "${CRUSH_BULLET_FROM_BUILD}")
    else()
      message(STATUS "Bullet from source: ${crush_bullet_dir}")
      crush_bullet_from_source("${crush_bullet_dir}")
    endif()
  else()
    if(CRUSH_BULLET_FROM_SOURCE)
      message(STATUS "Bullet: no source package in .cache/web-deps (scripts/build_web.sh fetches it); the system's library")
    endif()
    pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
    add_library(crush_bullet INTERFACE)
    target_link_libraries(crush_bullet INTERFACE PkgConfig::BULLET)
  endif()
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
