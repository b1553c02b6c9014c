// The conveyor: moves the row of plates one step per physics step, replaces
// the front plate once it is past z = 5, and adds plates at the back with a
// random crushable object (sometimes with copies beside it).
#pragma once

#include <vector>

#include "engine/core/assets.h"
#include "engine/core/game_object.h"
#include "framework/game_system.h"

class Plates : public Brastel::GameSystem, public Brastel::IFixedUpdating, public Brastel::IIniting {
    ENGINE_OBJECT(Plates, Brastel::GameSystem)
public:
    // Front (oldest) first; the scene places at least one.
    std::vector<engine::Ref<engine::GameObject>> PlatesObjects;
    // Added to every plate each step; z is set to the run's plate speed.
    engine::Vec3 MoveVector;
    // One plate, with a child "Point" where its object stands.
    engine::Prefab* PlatePrefab = nullptr;
    // Crushable templates by kind; 0 is the harmful kind.
    std::vector<engine::Prefab*> DestructiblePrefans;
    // Metres per physics step at level 0.
    float PlatesSpeed = 0.01f;
    // Metres per physics step the conveyor never goes beyond, however high
    // the level: the levels stop growing faster there (chosen by the
    // built-in player's wins). What she sits on is crushed at any speed:
    // wear keeps pace with the belt (WearAtLevel).
    float MaxPlatesSpeed = 0.016f;

    void OnInit() override;
    void OnFixedUpdate() override;
    void BuildPlate();

    // Kinds in play: min(level + 4, templates).
    int KindsInPlay() const;
    // The conveyor's step at `level`: PlatesSpeed x (level + 20) / 20, up to
    // MaxPlatesSpeed (metres per physics step).
    float StepAtLevel(int level) const;
    // The wear pace at `level` (GameData::WearPace): StepAtLevel over
    // PlatesSpeed, so the wear an object takes per metre of belt under her
    // seat is that of the first level, whose speed crushes every kind.
    float WearAtLevel(int level) const;
};
