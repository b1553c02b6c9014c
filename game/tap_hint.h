// A short hint ("hold to sit") shown until the player's first press, which
// hides it at once.
#pragma once

#include "engine/core/component.h"

class TapHint : public engine::Component {
    ENGINE_OBJECT(TapHint, engine::Component)
public:
    void Update() override;

private:
    bool gone_ = false;
};
