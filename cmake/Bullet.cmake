# The physics library compiled from Debian's source package (Bullet, single
# precision: BT_USE_DOUBLE_PRECISION stays undefined, as in libbullet-dev),
# the same way for the browser and, by default, for the desktop, so that both
# take the same steps: no fused multiply-adds, and its sinf, cosf, atan2f,
# powf... renamed to our own (engine/core/det_math.h), which round alike on
# every platform. Defines crush_det_math, crush_bullet_from_source() and
# crush_bullet_from_build().

add_library(crush_det_math STATIC "${PROJECT_SOURCE_DIR}/engine/core/det_math.cpp")
target_include_directories(crush_det_math PUBLIC "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>")
target_compile_options(crush_det_math PRIVATE -ffp-contract=off)

# crush_bullet from the unpacked source folder `dir` (its src/ has the three
# amalgamated sources).
function(crush_bullet_from_source dir)
  add_library(crush_bullet STATIC
    "${dir}/src/btLinearMathAll.cpp"
    "${dir}/src/btBulletCollisionAll.cpp"
    "${dir}/src/btBulletDynamicsAll.cpp")
  # Only the physics module's sources include it.
  target_include_directories(crush_bullet SYSTEM PUBLIC "$<BUILD_INTERFACE:${dir}/src>")
  # Someone else's code: its warnings are not ours to fix, and the sanitizer
  # and fuzz builds check our code, not its (as with the system's library);
  # instrumented, its three sources took five times as long to compile.
  target_compile_options(crush_bullet PRIVATE -w -ffp-contract=off
                         "SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/bullet_det_math.h")
  if(CRUSH_SANITIZE OR CRUSH_FUZZ)
    target_compile_options(crush_bullet PRIVATE -fno-sanitize=all)
  endif()
  target_link_libraries(crush_bullet PUBLIC crush_det_math)
  # Its sources are amalgamations already, with file-local names that collide.
  set_target_properties(crush_bullet PROPERTIES UNITY_BUILD OFF)
endfunction()

# crush_bullet as the archive that the build folder `build` compiles from the
# same source folder `dir`, asked for there first (nothing to do when it is up
# to date), instead of compiling the library a second time. That build's make
# is not this one's: it runs with its own jobs, not as part of this one's.
function(crush_bullet_from_build dir build)
  add_custom_target(crush_bullet_there
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MAKELEVEL --unset=MFLAGS
            ${CMAKE_COMMAND} --build "${build}" --target crush_bullet
    BYPRODUCTS "${build}/libcrush_bullet.a"
    COMMENT "The physics library, compiled in ${build}"
    VERBATIM)
  add_library(crush_bullet STATIC IMPORTED GLOBAL)
  set_target_properties(crush_bullet PROPERTIES IMPORTED_LOCATION "${build}/libcrush_bullet.a")
  target_include_directories(crush_bullet SYSTEM INTERFACE "${dir}/src")
  target_link_libraries(crush_bullet INTERFACE crush_det_math)
  add_dependencies(crush_bullet crush_bullet_there)
endfunction()

