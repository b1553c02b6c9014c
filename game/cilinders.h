// The cylinder variant: a stack of cylinders that turns about the vertical
// axis, with a few marked segments on each, and the removal of the top one.
#pragma once

#include <vector>

#include "engine/core/assets.h"
#include "engine/core/game_object.h"
#include "framework/game_system.h"

namespace engine {
class Material;
}

class Cilinders : public Brastel::GameSystem, public Brastel::IIniting, public Brastel::IFixedUpdating {
    ENGINE_OBJECT(Cilinders, Brastel::GameSystem)
public:
    // A root with a CilinderComponent and eight segment children, each with a renderer.
    engine::Prefab* CilinderPrefab = nullptr;
    // Top first.
    std::vector<engine::Ref<engine::GameObject>> AllCilinders;
    engine::Material* GoodMat = nullptr;
    // Degrees of turn per physics step per unit of the run's plate speed.
    float RotationSpeedMul = 3;
    // Vertical distance between neighbouring cylinders (metres).
    float Step = 0.14f;

    void OnInit() override;
    void OnFixedUpdate() override;
    // Removes the top cylinder, adds one at the bottom and lifts the stack.
    void DestroyCilinder();

    static constexpr int kSegments = 8;
    // Seconds the stack takes to rise by one step after a removal.
    static constexpr float kRiseSeconds = 0.75f;
    static constexpr int kMarkDraws = 4;

private:
    void Mark(engine::GameObject* cylinder);
};

// The goal of the cylinder variant: sitting on a marked segment of the top
// cylinder wears it down (its Durability, seconds at the controls' crushing
// power); a worn cylinder is removed like a crushed good item (a sound, a
// haptic, a shake) and fills a quarter of the progress bar, and four win the
// level. One unmarked segment of each cylinder is harmful: sitting down on
// it, or letting it turn under her seat, costs a life as a harmful item does,
// so she must stand up while it passes. Only the top cylinder counts: the
// hips reach a little into the one below, whose segments she can't see.
class CylinderGoal : public Brastel::GameSystem, public Brastel::IIniting, public Brastel::IUpdating {
    ENGINE_OBJECT(CylinderGoal, Brastel::GameSystem)
public:
    float ProgressPerCylinder = 0.25f;
    float ButtPower = 1;
    // Look of a harmful segment; none keeps the segment's own.
    engine::Material* HarmMat = nullptr;

    void OnInit() override;
    void OnUpdate() override;
    void Entered(engine::Transform* other);
    void Left(engine::Transform* other);

private:
    void MarkHarmful(engine::GameObject* cylinder);
    void Worn();

    // Marked and harmful segments inside the hips trigger, of any cylinder;
    // references die with their objects.
    std::vector<engine::Ref<engine::GameObject>> underHips_;
    // A harmful segment of the top cylinder was under her last frame: one
    // pass costs one life.
    bool harmUnder_ = false;
};
