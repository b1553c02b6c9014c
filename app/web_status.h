// What the web page reports about the game to scripts (the browser test, a
// curious player's console): a read-only look at the framework's records and
// the scene, taken between frames. Nothing here changes the game.
#pragma once

#include <string>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"

// Timings of the page, milliseconds since navigation (performance.now()).
struct WebTimings {
    double startMs = -1;       // the program began (assets loaded, code compiled)
    double firstFrameMs = -1;  // the first frame was drawn; -1 until then
    // Time the page's thread spends in one frame (input, engine frame, GL
    // calls), averaged over the last second or so; 0 before the first frame.
    double frameMs = 0;
};

// {state, lastState, sitting, progress, lives, level, objectsDestroyed,
//  objectsToWin, fail, nearHips, frames, drawCalls (of the last frame),
//  firstFrameMs, startMs, frameMs, graphics, graphicsError,
//  pointer {x, y, down}, screen {width, height, dpr, sceneScale}, fieldOfView,
//  scene}. screen is the drawing buffer (where the HUD draws) with its pixels
// per CSS pixel; the 3D scene is drawn at sceneScale of that size per side.
// fieldOfView is the main camera's vertical one, degrees. The pointer
// is the primary one as the game reads it (drawing-buffer pixels, origin
// bottom left). level is the player's PlayerData.Level
// (0 for the first level). Records not made yet read as null.
// nearHips lists what lies on the conveyor in line with the hips, from 1
// past them to 3 before them: {kind, ahead} with kind "good", "harmful" (the
// kind that costs a life) or "spiky" (loses the level), and ahead the
// distance in metres still to go before it reaches the hips (negative once
// past), enter and leave the metres still to go before it reaches her seat
// and before it has left it, in that order. Crushed objects are left out.
// seat {sitSeconds, standSeconds, speed, timeScale, sit}: her timing, the
// conveyor's metres per game second, game seconds per real second, and
// whether the built-in player's rule (board_view::WantsToSit) sits now.
engine::Json WebStatus(engine::Engine& eng, const WebTimings& timings, const std::string& graphicsError);

// The screen rectangle that takes the touches of the active, interactable
// button named `name` (at least the least touch target; {x, y, width,
// height}: drawing-buffer pixels, origin bottom left), or null.
engine::Json WebButtonRect(engine::Engine& eng, const std::string& name);
