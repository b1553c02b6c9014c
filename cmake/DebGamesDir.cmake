# CPack pre-build script of the .deb: Debian keeps a game's programs in
# /usr/games, while `cmake --install` puts them in bin/ as for any program.
# The program finds its assets from either (../share/crush/assets).
file(GLOB_RECURSE crush_staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/bin/crush"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/crush")
foreach(exe ${crush_staged})
  get_filename_component(bin "${exe}" DIRECTORY)
  get_filename_component(usr "${bin}" DIRECTORY)
  file(MAKE_DIRECTORY "${usr}/games")
  file(RENAME "${exe}" "${usr}/games/crush")
  file(GLOB left "${bin}/*")
  if(NOT left)
    file(REMOVE_RECURSE "${bin}")
  endif()
endforeach()
if(NOT crush_staged)
  message(FATAL_ERROR "DebGamesDir: no usr/bin/crush under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
