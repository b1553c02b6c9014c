// Small presentation and debug pieces: the camera shake, objects shown only
// in chosen states, the clamp on two bones, debug shortcuts, the sign shown
// while paused and timed removal.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "framework/game_system.h"

// Shakes the camera rig while the controls ask for it.
class CameraShaker : public Brastel::GameSystem, public Brastel::IIniting, public Brastel::IUpdating {
    ENGINE_OBJECT(CameraShaker, Brastel::GameSystem)
public:
    // Seconds between two moves, and the length of each move.
    float Interval = 0.1f;
    // Distance of each shake offset from the rest position (metres).
    float ShapeDistance = 0;
    engine::Ref<engine::GameObject> CameraShakerObj;
    float CurrentInterval = 0;
    engine::Vec3 StartPos;

    void OnInit() override;
    void OnUpdate() override;
};

// Shows its first child only while the current state is one of GameStates.
class StateCheckScript : public engine::Component {
    ENGINE_OBJECT(StateCheckScript, engine::Component)
public:
    std::vector<Brastel::EGamestate> GameStates;
    engine::Ref<engine::GameObject> Child;

    void Start() override;
    void FixedUpdate() override;
};

// Keeps the two bottom bones of the character inside fixed boxes.
class ButPosFixer : public engine::Component {
    ENGINE_OBJECT(ButPosFixer, engine::Component)
public:
    engine::Ref<engine::GameObject> Butt_L;
    engine::Ref<engine::GameObject> Butt_R;

    void Start() override;
    void Update() override;
};

// Debug shortcuts: Space pauses and resumes, 1-5 set the game speed, F3
// shows or hides the figures overlay, F12 writes a PNG of the screen into
// the working folder, F5 reads the scene's files again (debug_tools.h).
class Cheats : public engine::Component {
    ENGINE_OBJECT(Cheats, engine::Component)
public:
    void Update() override;
    // Loads scene 0 without saving and without deactivating the states.
    void Restart();
    // Deletes every stored preference, then quits without saving: the next
    // launch starts from a first run.
    void ResetGame();
};

// Shows its first child exactly while the game is paused (time scale 0, as
// Space sets it, or the runner's hold). Checked every frame: no physics step
// runs while paused.
class PauseSign : public engine::Component {
    ENGINE_OBJECT(PauseSign, engine::Component)
public:
    void Update() override;
};

// Removes its object `Timer` seconds after it was created.
class AutoDestroy : public engine::Component {
    ENGINE_OBJECT(AutoDestroy, engine::Component)
public:
    float Timer = 1;
    void Start() override;
};
