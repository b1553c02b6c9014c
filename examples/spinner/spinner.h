// examples/spinner/spinner.h
#pragma once

#include "engine/core/component.h"

class Spinner : public engine::Component {
    ENGINE_OBJECT(Spinner, engine::Component)
public:
    // At 90 a full turn takes four seconds; negative values reverse it.
    float degreesPerSecond = 90;
    void Update() override;
};
