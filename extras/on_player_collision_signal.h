// Raised with the transform the player collided with; declared for game code
// that wants to pass it around.
#pragma once

#include "engine/core/signal.h"
#include "engine/core/transform.h"

class OnPlayerCollisionSignal : public engine::Signal<engine::Transform*> {};
