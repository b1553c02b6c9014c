// Easing curves: how a tween moves from 0 to 1 over its duration.
#pragma once

namespace engine {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,   // pulls back a little before it goes
    OutBack,  // overshoots a little before it settles
    InOutBack,
    OutBounce,
};

// The eased progress for t in [0, 1] (t is clamped); 0 at 0 and exactly 1 at 1.
// The back curves leave [0, 1] on the way.
float Evaluate(Ease ease, float t);

}  // namespace engine

#include "engine/core/reflection_decl.h"
ENGINE_ENUM(engine::Ease, {"Linear", 0}, {"InQuad", 1}, {"OutQuad", 2}, {"InOutQuad", 3}, {"InCubic", 4},
            {"OutCubic", 5}, {"InOutCubic", 6}, {"InBack", 7}, {"OutBack", 8}, {"InOutBack", 9},
            {"OutBounce", 10})
