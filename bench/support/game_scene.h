// The game's own scene as the headless binary runs it, with nothing drawn:
// every module but rendering, a fresh process state, scenes/game.json loaded.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/engine.h"

namespace engine {
class PhysicsModule;
class ReplayPlayer;
}  // namespace engine

struct GameScene {
    enum class Player {
        Nobody,      // nobody touches the screen, the conveyor runs on
        Autoplayer,  // the built-in player is at the controls
        // The built-in player's own play, recorded once per process and fed
        // back frame by frame as a replay: the game's frames without the
        // player's own work.
        Recorded,
    };
    explicit GameScene(Player player);
    ~GameScene();
    void Frame();
    engine::PhysicsModule& physics() const;

    std::unique_ptr<engine::Engine> eng;

private:
    std::unique_ptr<engine::ReplayPlayer> replay_;
    long long frame_ = 0;
};

// Frames of the recorded play: the longest run of frames a benchmark takes
// from one GameScene(Player::Recorded).
inline constexpr long long kRecordedFrames = 12000;

// Measures the physics steps of `scene` from now on; Report sets the
// benchmark's counters: microseconds per frame in the whole physics module,
// in the libraries' own steps, in contact callbacks and in the layer's own
// work, and the layer's time per unit of the libraries'; the bodies and, of
// them, those parked at the end.
void StartPhysicsCounters(GameScene& scene);
void ReportPhysicsCounters(GameScene& scene, benchmark::State& st);
