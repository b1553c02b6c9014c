// Hands what the platform collected to the engine's input and screen state.
#pragma once

#include "engine/platform/platform.h"

namespace engine {

class Engine;

// Call once a frame, after Platform::PollEvents and before Engine::Frame:
// sets the screen size and safe insets of `engine` (or of the current engine) and replays the
// pointer (button 0) and key edges into its input. A press and a release in
// the same poll both arrive.
void FeedInput(Engine& engine, const InputSnapshot& snapshot);
void FeedInput(const InputSnapshot& snapshot);

}  // namespace engine
