// Scene component that creates the configured pools when a scene starts
// (execution order 10, before the hub raises its start events).
#pragma once

#include <string>

#include "engine/core/component.h"

namespace Brastel::Pooling {

class PoolInstaller : public engine::Component {
    ENGINE_OBJECT(PoolInstaller, engine::Component)
public:
    bool usePooling = false;
    // Base capacity handed to PoolingSystem::Init; 0 or less keeps the current one.
    int baseCapacity = 0;
    // Asset folder whose Pool assets are loaded (files directly in it).
    std::string loadingPath = "Pooling";

    void Start() override;
};

}  // namespace Brastel::Pooling
