# The web page's program (CRUSH_WEB): crush.js, crush.wasm and crush.data (the
# packed assets and the default fonts) in ${CMAKE_BINARY_DIR}/app.
# scripts/build_web.sh puts them next to web/index.html in dist/web.
#
# It links to a .js file, not an .html one: the page is ours (web/), and the
# toolchain's HTML minifier does not run on every machine.

add_executable(crush_web ${PROJECT_SOURCE_DIR}/app/web_main.cpp ${PROJECT_SOURCE_DIR}/app/allocation_count.cpp)
target_link_libraries(crush_web PRIVATE crush_app)
set_target_properties(crush_web PROPERTIES OUTPUT_NAME crush SUFFIX ".js"
                                           RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
target_link_libraries(crush_web PRIVATE engine)

# The renderer's default fonts, at the same paths as on a Debian desktop.
set(CRUSH_WEB_FONTS
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
# What is packed: assets/ and the fonts as scripts/pack_web.py makes them
# (compact JSON, quantised pictures, fonts cut to the glyphs the game shows).
set(CRUSH_WEB_PACK_DIR ${CMAKE_BINARY_DIR}/packed)
set(CRUSH_WEB_PACKED "--preload-file=${CRUSH_WEB_PACK_DIR}/assets@/assets")
foreach(font ${CRUSH_WEB_FONTS})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} is missing; install fonts-dejavu-core (scripts/deps.sh)")
  endif()
  get_filename_component(font_name ${font} NAME)
  list(APPEND CRUSH_WEB_PACKED "--preload-file=${CRUSH_WEB_PACK_DIR}/fonts/${font_name}@${font}")
endforeach()

target_link_options(crush_web PRIVATE
  ${CRUSH_WEB_PACKED}
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2
  -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  # The small allocator: a frame of play allocates nothing, so its speed does
  # not show, and it takes 5 KB less with gzip than the default one.
  -sMALLOC=emmalloc
  -sEXPORTED_FUNCTIONS=_main,_crush_status,_crush_button_rect,_crush_label_rect,_crush_replay,_crush_replay_size,_crush_replay_closing,_crush_hold,_crush_set_volume,_crush_toggle_overlay,_crush_screenshot
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
  # The page makes the WebGL 2 context, in a task of its own (a browser may
  # take a couple of hundred milliseconds over it), and the program draws
  # with WebGL 2's own features: it asks for no extension.
  -sGL_PREINITIALIZED_CONTEXT=1
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0)

# One name for the page to take the program by: crush.js defines only the
# factory createCrush(settings), and web/page.js runs it inside a function of
# its own, so the page (an ad's too) gets no global names from the program.
target_link_options(crush_web PRIVATE -sMODULARIZE=1 -sEXPORT_NAME=createCrush)

# The packed files go into crush.data at link time, so a change in them must
# relink; a stamp that changes with them (checked at every build) says so.
set(CRUSH_WEB_ASSETS_STAMP ${CMAKE_BINARY_DIR}/assets.stamp)
add_custom_target(crush_web_assets
  COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/scripts/pack_web.py ${PROJECT_SOURCE_DIR}/assets
          ${CRUSH_WEB_PACK_DIR} ${CRUSH_WEB_FONTS}
  COMMAND ${CMAKE_COMMAND} -DDIR=${CRUSH_WEB_PACK_DIR} -DSTAMP=${CRUSH_WEB_ASSETS_STAMP}
          -P ${PROJECT_SOURCE_DIR}/cmake/WebAssetsStamp.cmake
  BYPRODUCTS ${CRUSH_WEB_ASSETS_STAMP}
  COMMENT "Packing the assets and fonts")
add_dependencies(crush_web crush_web_assets)
set_property(TARGET crush_web APPEND PROPERTY LINK_DEPENDS ${CRUSH_WEB_ASSETS_STAMP})
