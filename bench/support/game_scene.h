// The game's own scene as the headless binary runs it, with nothing drawn:
// every module but rendering, a fresh process state, scenes/game.json loaded.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/engine.h"

namespace engine {
class PhysicsModule;
}

struct GameScene {
    // With `autoplay`, the built-in player is at the controls; without, nobody
    // touches the screen and the conveyor runs on.
    explicit GameScene(bool autoplay);
    ~GameScene();
    void Frame() { eng->Frame(1.0f / 60.0f); }
    engine::PhysicsModule& physics() const;

    std::unique_ptr<engine::Engine> eng;
};

// Measures the physics steps of `scene` from now on; Report sets the
// benchmark's counters: microseconds per frame in the whole physics module,
// in the libraries' own steps, in contact callbacks and in the layer's own
// work, and the layer's time per unit of the libraries'; the bodies and, of
// them, those parked at the end.
void StartPhysicsCounters(GameScene& scene);
void ReportPhysicsCounters(GameScene& scene, benchmark::State& st);
