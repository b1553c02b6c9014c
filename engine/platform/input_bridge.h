// Hands what the platform collected to the engine's input and screen state.
#pragma once

#include "engine/platform/platform.h"

namespace engine {

// Call once a frame, after Platform::PollEvents and before Engine::Frame:
// sets Screen's size and replays the pointer (button 0) and key edges into
// engine::Input. A press and a release in the same poll both arrive.
void FeedInput(const InputSnapshot& snapshot);

}  // namespace engine
