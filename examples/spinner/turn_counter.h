// A game system: counts the whole turns an object makes about the vertical
// and says each one in the log. Its game state runs it once a frame.
#pragma once

#include "engine/core/game_object.h"
#include "framework/game_system.h"

class TurnCounter : public Brastel::GameSystem, public Brastel::IIniting, public Brastel::IUpdating {
    ENGINE_OBJECT(TurnCounter, Brastel::GameSystem)
public:
    engine::Ref<engine::GameObject> target;  // the object watched, set in the scene
    int turns = 0;                           // whole turns since OnInit

    void OnInit() override;
    void OnUpdate() override;

private:
    engine::Vec3 lastForward_;
    float degrees_ = 0;  // turned since OnInit, either way
};
