// What a browser page gives the engine: the canvas with its WebGL 2 context,
// touch, mouse and keyboard events, the clock, localStorage for the
// preference store and the vibration call for haptics.
//
// Only in the web build (emscripten). Everything here is used from the page's
// main thread, the only one the web build has.
#pragma once

#include <memory>
#include <string>

#include "engine/core/prefs.h"
#include "engine/platform/platform.h"

namespace engine {

// Takes over the canvas whose element id is `canvasId` (without '#'): makes a
// WebGL 2 context on it (GraphicsApi::GLES30; GraphicsApi::None with the
// reason in GraphicsError when the browser refuses one), listens to its touch
// and mouse events and the window's keys. The canvas keeps the size the page's
// CSS gives it; PollEvents sizes its drawing buffer to that size times the
// device pixel ratio, so rotation and resizing follow; Screen::dpiScale() is
// the buffer's pixels per CSS pixel. RenderScale picks both sizes from the
// frame times: the 3D scene at the device pixel ratio while frames keep up,
// down to 0.75 pixels per CSS pixel when they run long, stretched over the
// buffer; the HUD at the buffer's full size, which gives way (never below 2
// pixels per CSS pixel) only once the scene is at its floor.
// Screen::sceneScale() is the scene's share of the buffer. The first finger down
// is the primary pointer and the page neither scrolls nor zooms under it; the
// mouse stands in where there is no touch. Positions are drawing-buffer
// pixels, origin bottom left, y up. Time() is seconds since creation.
// Frames come on the browser's animation frame; the preference store is in
// localStorage under config.prefs, haptics are the vibration call and
// analytics lines go to the console. A hidden or closed page counts as the
// player leaving. Never fails. The platform must outlive every frame the
// page runs.
std::unique_ptr<Platform> CreateWebPlatform(const std::string& canvasId, const PlatformConfig& config = {});

// The preference store's text in the browser's localStorage under `storageKey`
// (the same JSON text as the desktop's prefs.json). Unreadable text is set
// aside under "<storageKey>.bad" (then ".bad.1", ...).
std::unique_ptr<PrefsBackend> MakeLocalStoragePrefsBackend(const std::string& storageKey);

// Haptics through navigator.vibrate where the browser has it; a short pulse
// pattern a kind. Without it, requests are only logged and recorded.
Haptics::Backend WebHapticsBackend();

}  // namespace engine
