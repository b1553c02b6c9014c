/*
 * Keeps a queue of plates running along z, oldest at the front and newest at the back, and fills
 * each plate it builds with randomly drawn items. Loading checks the template lists, OnInit then
 * fixes the run's speed and wear in the shared game data and builds one plate, and each physics
 * step moves the queue and swaps a front plate that has gone too far for a new one at the back.
 * The level sets both the speed and how many kinds can be drawn. BuildPlate places each plate
 * relative to the last in the queue, so the queue must never be empty when it is called.
 */
#include "game/plates.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/random.h"
#include "game/destructible.h"
#include "game/scene_lookup.h"
#include "utils/my.h"
#include "engine/core/reflection.h"

ENGINE_REGISTER(Plates) {
    // Listed for whoever reads the conveyor every frame (the built-in player).
    t.Indexed();
    t.Field("PlatesObjects", &Plates::PlatesObjects);
    t.Field("MoveVector", &Plates::MoveVector);
    t.Field("PlatePrefab", &Plates::PlatePrefab);
    t.Field("DestructiblePrefans", &Plates::DestructiblePrefans);
    t.Field("PlatesSpeed", &Plates::PlatesSpeed);
    t.Field("MaxPlatesSpeed", &Plates::MaxPlatesSpeed);
    // The conveyor builds from these from its first step on: a gap is a
    // scene fault, refused at load.
    t.Check([](const Plates& p) -> engine::ValueProblem {
        if (p.PlatesObjects.empty()) return {"/PlatesObjects", "needs at least one plate of the scene"};
        for (size_t i = 0; i < p.PlatesObjects.size(); ++i)
            if (!p.PlatesObjects[i]) return {"/PlatesObjects/" + std::to_string(i), "an empty plate entry"};
        if (!p.PlatePrefab) return {"/PlatePrefab", "needs the plate template"};
        if (p.DestructiblePrefans.empty()) return {"/DestructiblePrefans", "needs at least one crushable template"};
        // Gaps are ruled out for the whole list first, because the next loop dereferences every
        // entry.
        for (size_t i = 0; i < p.DestructiblePrefans.size(); ++i)
            if (!p.DestructiblePrefans[i])
                return {"/DestructiblePrefans/" + std::to_string(i), "an empty template entry"};
        // A kind is its place in this list (the checklist and the scoring
        // read it so): a template elsewhere would count as another kind.
        for (size_t i = 0; i < p.DestructiblePrefans.size(); ++i) {
            engine::GameObject* root = p.DestructiblePrefans[i]->root();
            auto* d = root ? root->GetComponent<Destructible>() : nullptr;
            // A template without a Destructible passes; BuildPlate then spaces its copies as large
            // ones.
            if (d && d->Type != static_cast<int>(i))
                return {"/DestructiblePrefans/" + std::to_string(i), "the template's Destructible.Type is " +
                                                                         std::to_string(d->Type) + ", not its place " +
                                                                         std::to_string(i) + " in this list"};
        }
        return {};
    });
}

namespace {
constexpr float kReplaceBeyondZ = 5;
constexpr float kSpacing = 1;
constexpr float kCopyChance = 15;
constexpr float kSmallStep = 0.15f;
constexpr float kLargeOffset = 0.35f;
}  // namespace

int Plates::KindsInPlay() const {
    // Added in 64 bits so that a huge level can't overflow. With 9 templates, level 0 gives 4
    // kinds (0 to 3) and level 5 or more gives all 9.
    return static_cast<int>(std::min<int64_t>(int64_t{player->Level} + 4, static_cast<int64_t>(DestructiblePrefans.size())));
}

float Plates::StepAtLevel(int level) const {
    // With the default speeds, level 10 gives 0.01 x 30 / 20 = 0.015, while level 20 would give
    // 0.02 and is held at 0.016.
    return std::min(PlatesSpeed * (static_cast<float>(level) + 20) / 20, MaxPlatesSpeed);
}

float Plates::WearAtLevel(int level) const {
    // Never below 1, even if the cap is set under PlatesSpeed, and a zero speed is not divided by.
    // With the defaults it levels off at 1.6.
    return PlatesSpeed > 0 ? std::max(1.0f, StepAtLevel(level) / PlatesSpeed) : 1.0f;
}

void Plates::OnInit() {
    // The cylinder variant turns at the level's own speed: the cap is the
    // conveyor's.
    float uncapped = PlatesSpeed * (static_cast<float>(player->Level) + 20) / 20;
    game->PlatesMaxSpeed = player->ConveyorGame ? StepAtLevel(player->Level) : uncapped;
    game->PlatesSpeed = game->PlatesMaxSpeed;
    game->WearPace = player->ConveyorGame ? WearAtLevel(player->Level) : 1.0f;
    // Brings the queue to at least two plates, so that removing the front one later still leaves a
    // plate to build behind.
    BuildPlate();
}

void Plates::OnFixedUpdate() {
    if (player->ConveyorGame) {
        // Only z is overwritten; x and y keep the values set in the scene.
        MoveVector.z = game->PlatesMaxSpeed;
        for (auto& p : PlatesObjects)
            if (p) p->transform()->SetPosition(p->transform()->position() + MoveVector);
    }
    if (PlatesObjects.empty()) throw SceneError("the conveyor has no plates");
    engine::GameObject* front = PlatesObjects.front().get();
    // Tested after the move, and at most one plate is replaced per step.
    if (front && front->transform()->position().z > kReplaceBeyondZ) {
        engine::Destroy(front);
        PlatesObjects.erase(PlatesObjects.begin());
        BuildPlate();
    }
}

void Plates::BuildPlate() {
    if (!PlatePrefab) throw SceneError("Plates has no plate template");
    if (PlatesObjects.empty() || !PlatesObjects.back()) throw SceneError("the conveyor has no plate to build behind");
    // Measured from the back plate's present position, so the spacing stays exact at any speed: a
    // back plate at z = -3.2 puts the new one at -4.2.
    float z = PlatesObjects.back()->transform()->position().z;
    engine::GameObject* plate =
        engine::Instantiate(*PlatePrefab->root(), engine::Vec3{0, 0, z - kSpacing}, engine::Quat::Identity());
    PlatesObjects.emplace_back(plate);

    engine::Transform* point = plate->transform()->Find("Point");
    if (!point) throw SceneError("the plate template has no child \"Point\"");
    engine::Vec3 p = point->position();
    int angle = engine::Random::Range(0, 360);
    engine::Quat r = engine::Quat::Euler(0, static_cast<float>(angle), 0);
    // The upper bound has to be exclusive, as the result indexes the template list directly.
    int kind = engine::Random::Range(0, KindsInPlay());
    engine::Prefab* tmpl = DestructiblePrefans[static_cast<size_t>(kind)];
    engine::Transform* parent = plate->transform();
    // Parented to the plate, so moving the plate carries the item along.
    engine::GameObject* item = engine::Instantiate(*tmpl->root(), p, r, parent);

    if (My::Rand(kCopyChance)) {
        Destructible* d = item->GetComponent<Destructible>();
        if (d && d->Small) {
            int h = 1;
            do {
                const float step = kSmallStep * static_cast<float>(h);  // h stays below 5
                engine::Instantiate(*tmpl->root(), p + engine::Vec3{0, 0, step}, r, parent);
                engine::Instantiate(*tmpl->root(), p + engine::Vec3{0, 0, -step}, r, parent);
                h = h + 1;
            } while (h < engine::Random::Range(3, 5));
        } else {
            engine::Instantiate(*tmpl->root(), p + engine::Vec3{0, 0, kLargeOffset}, r, parent);
            engine::Instantiate(*tmpl->root(), p + engine::Vec3{0, 0, -kLargeOffset}, r, parent);
        }
    }
}
