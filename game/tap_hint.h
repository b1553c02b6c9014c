// A short hint ("hold to sit") shown until the player's first press.
#pragma once

#include "engine/core/component.h"

class TapHint : public engine::Component {
    ENGINE_OBJECT(TapHint, engine::Component)
public:
    // Seconds the hint takes to fade once pressed.
    float fade = 0.25f;
    void Update() override;

private:
    bool gone_ = false;
};
