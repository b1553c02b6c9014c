# Third-party libraries for the browser build (CRUSH_WEB).
#
# The system's libraries are native code, so the physics libraries are
# compiled here from Debian's source packages, which scripts/build_web.sh
# fetches into CRUSH_WEB_DEPS_DIR. Header-only libraries come from the
# system's include folder, each through a folder of its own so the compiler
# never sees the native C library's headers.
#
# Defines the same targets the native branch of CrushDeps.cmake finds:
# nlohmann_json::nlohmann_json, Threads::Threads, stb, plus crush_bullet
# (cmake/Bullet.cmake) for engine_physics. The page has no 2D physics, so no
# 2D physics library either (engine/CMakeLists.txt).

# The engine reports unusable data files by throwing, so every object file
# and the link catch exceptions: with WebAssembly's own exception handling
# (every phone browser of the last years has it), which costs far less code
# than the JavaScript-based kind (a call through JavaScript for every call
# that may throw): about 49 KB less with gzip.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# The engine quiets some GCC-only warnings by name; clang would warn about the names.
add_compile_options(-Wno-unknown-warning-option)
# Its C++ library lacks the floating-point std::to_chars; this supplies them.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/engine/platform/web_charconv.h>")

set(CRUSH_WEB_DEPS_DIR "${PROJECT_SOURCE_DIR}/.cache/web-deps" CACHE PATH
    "Unpacked Debian source package of Bullet (scripts/build_web.sh fetches it)")

function(crush_web_find_source out pattern marker)
  file(GLOB candidates LIST_DIRECTORIES true "${CRUSH_WEB_DEPS_DIR}/${pattern}")
  foreach(dir ${candidates})
    if(EXISTS "${dir}/${marker}")
      set(${out} "${dir}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${CRUSH_WEB_DEPS_DIR}: no unpacked source of ${pattern} with ${marker}; "
                      "run scripts/build_web.sh, which fetches it with apt-get source")
endfunction()

# One folder holding only a link to a system header folder.
function(crush_web_header_folder out name system_dir)
  if(NOT IS_DIRECTORY "${system_dir}")
    message(FATAL_ERROR "${system_dir} is missing; install the Debian package that provides it (scripts/deps.sh)")
  endif()
  set(dir "${CMAKE_BINARY_DIR}/web-include/${name}")
  file(MAKE_DIRECTORY "${dir}")
  file(CREATE_LINK "${system_dir}" "${dir}/${name}" SYMBOLIC)
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

crush_web_header_folder(json_dir nlohmann /usr/include/nlohmann)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${json_dir}")

# The web build is single-threaded: a -pthread build would need cross-origin
# isolation headers that a plain static host doesn't send.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

if(NOT EXISTS /usr/include/stb/stb_truetype.h)
  message(FATAL_ERROR "/usr/include/stb/stb_truetype.h is missing; install libstb-dev (scripts/deps.sh)")
endif()
add_library(stb INTERFACE)
target_include_directories(stb SYSTEM INTERFACE /usr/include/stb)

crush_web_find_source(bullet_dir "bullet-*" "src/btBulletDynamicsAll.cpp")
crush_bullet_from_source("${bullet_dir}")

# Our code at -Oz rather than MinSizeRel's -Os: about 8 KB less with gzip.
# The physics library, made above, keeps -Os: it does the page's heaviest
# arithmetic every step.
add_compile_options(-Oz)
add_link_options(-Oz)
