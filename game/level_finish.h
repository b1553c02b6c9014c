// The finish state's system: shows the result, reports it to analytics,
// advances the level after a win, and restarts into the next level.
#pragma once

#include "framework/game_system.h"

class LevelFinish : public Brastel::GameSystem, public Brastel::IIniting {
    ENGINE_OBJECT(LevelFinish, Brastel::GameSystem)
public:
    void Start() override;
    void OnInit() override;
    // Bound to the restart control of the finish screen.
    void RestartGame();
};

// Destroys whatever falls onto the floor.
class PlaneDestroyer : public Brastel::GameSystem, public Brastel::IIniting {
    ENGINE_OBJECT(PlaneDestroyer, Brastel::GameSystem)
public:
    void OnInit() override;
    void DestroyIt(engine::Transform* other);
};
