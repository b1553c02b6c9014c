/*
 * Runs a stack of segmented cylinders, front of the list on top, that is worn away one at a time.
 * Cilinders tags random segments as good, turns the stack and replaces the top with a new bottom;
 * CylinderGoal tags one harmful segment per cylinder, follows which segments are under the hips
 * and turns that into lost lives, wear and progress. Good tags must be set before harmful ones are
 * chosen, because the harmful pick is made among segments without the good tag.
 */
#include "game/cilinders.h"

#include "engine/anim/tweens.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "framework/bootstrap.h"
#include "game/destructible.h"
#include "game/game_sounds.h"
#include "game/player_controls.h"
#include "game/scene_contract.h"
#include "game/scene_lookup.h"
#include "game/trigger_listener_component.h"
#include "utils/my.h"
#include "engine/core/reflection.h"

ENGINE_REGISTER(Cilinders) {
    t.Field("CilinderPrefab", &Cilinders::CilinderPrefab);
    t.Field("AllCilinders", &Cilinders::AllCilinders);
    t.Field("GoodMat", &Cilinders::GoodMat);
    t.Field("RotationSpeedMul", &Cilinders::RotationSpeedMul);
    t.Field("Step", &Cilinders::Step);
    t.Method("DestroyCilinder", &Cilinders::DestroyCilinder);
}

ENGINE_REGISTER(CylinderGoal) {
    t.Field("ProgressPerCylinder", &CylinderGoal::ProgressPerCylinder);
    t.Field("ButtPower", &CylinderGoal::ButtPower);
    t.Field("HarmMat", &CylinderGoal::HarmMat);
}

// Draws may repeat a segment, so a cylinder ends with at most kMarkDraws good segments and often
// fewer.
void Cilinders::Mark(engine::GameObject* cylinder) {
    for (int i = 0; i < kMarkDraws; ++i) {
        int s = engine::Random::Range(0, kSegments);
        engine::Transform* seg = cylinder->transform()->GetChild(s);
        if (!seg) throw SceneError("a cylinder needs eight segment children");
        seg->gameObject()->SetTag(scene_names::kCylinderTag);
        if (auto* r = seg->gameObject()->GetComponent<engine::MeshRenderer>()) r->SetSharedMaterial(GoodMat);
    }
}

void Cilinders::OnInit() {
    if (!player->ConveyorGame) FindInScene(scene_names::kChecklist)->SetActive(false);
    for (auto& c : AllCilinders)
        if (c) Mark(c.get());
}

// The angle is not scaled by time, so the turning speed depends on the fixed step rate.
void Cilinders::OnFixedUpdate() {
    if (player->ConveyorGame) return;
    // Adding to the yaw of Z-X-Y Euler angles is a turn about the world's up axis.
    engine::Quat turn = engine::Quat::AngleAxis(game->PlatesSpeed * RotationSpeedMul, engine::Vec3::Up());
    for (auto& c : AllCilinders)
        if (c) c->transform()->SetRotation((turn * c->transform()->rotation()).Normalized());
}

void Cilinders::DestroyCilinder() {
    if (AllCilinders.empty() || !CilinderPrefab) return;
    // Read before the front is destroyed, since with a single cylinder front and back are the same
    // object.
    engine::Vec3 bottom = AllCilinders.back() ? AllCilinders.back()->transform()->position() : engine::Vec3{};
    if (AllCilinders.front()) engine::Destroy(AllCilinders.front().get());
    AllCilinders.erase(AllCilinders.begin());
    engine::GameObject* fresh = engine::Instantiate(*CilinderPrefab->root(), bottom + engine::Vec3{0, -Step, 0},
                                                    engine::Quat::Identity());
    AllCilinders.emplace_back(fresh);
    // The new cylinder is already in the list, so it rises too: with Step 2 and a resting bottom
    // at y -6, it appears at -8 and ends at -6.
    for (auto& c : AllCilinders)
        if (c) engine::Tweens::MoveYTo(c->transform(), c->transform()->position().y + Step, kRiseSeconds);
    Mark(fresh);
}

void CylinderGoal::MarkHarmful(engine::GameObject* cylinder) {
    if (!cylinder) return;
    std::vector<engine::Transform*> bare;
    for (engine::Transform* seg : cylinder->transform()->children())
        if (!seg->gameObject()->CompareTag(scene_names::kCylinderTag)) bare.push_back(seg);
    // A cylinder whose segments all carry the good tag gets no harmful one.
    if (bare.empty()) return;
    engine::GameObject* seg = bare[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(bare.size())))]->gameObject();
    seg->SetTag(scene_names::kHarmfulSegmentTag);
    if (HarmMat)
        if (auto* r = seg->GetComponent<engine::MeshRenderer>()) r->SetSharedMaterial(HarmMat);
}

void CylinderGoal::OnInit() {
    if (player->ConveyorGame) return;
    underHips_.reserve(16);  // more than ever fit under her: no growth in play
    // The variant has no checklist, so nothing else names the level.
    if (auto* label = engine::Find(scene_names::kLevelNumberText))
        if (auto* text = label->GetComponent<engine::ui::Text>()) text->text = LevelLabel(player->Level);
    // Relies on the good tags being in place; marking good segments afterwards could overwrite a
    // harmful tag.
    for (auto& c : Brastel::Bootstrap::GetSystem<Cilinders>()->AllCilinders) MarkHarmful(c.get());
    auto* hips = FindComponentInScene<TriggerListenerComponent>(scene_names::kHips);
    hips->TriggerEnterEvent.Add(this, &CylinderGoal::Entered);
    hips->TriggerExitEvent.Add(this, &CylinderGoal::Left);
}

namespace {
bool IsSegment(const engine::Transform* t) {
    return t && t->parent() &&
           (t->gameObject()->CompareTag(scene_names::kCylinderTag) ||
            t->gameObject()->CompareTag(scene_names::kHarmfulSegmentTag));
}
}  // namespace

void CylinderGoal::Entered(engine::Transform* other) {
    if (!IsSegment(other)) return;
    engine::GameObject* g = other->gameObject();
    // Dropping an existing entry first keeps each segment listed once, so a single exit clears it;
    // handles of destroyed segments go in the same pass.
    std::erase_if(underHips_, [g](const engine::Ref<engine::GameObject>& r) { return !r || r.get() == g; });
    underHips_.emplace_back(g);
}

// Needs no segment test, as erasing an object that was never listed changes nothing. A null
// transform leaves its dead handle behind, which OnUpdate skips until the next enter or exit
// removes it.
void CylinderGoal::Left(engine::Transform* other) {
    if (!other) return;
    engine::GameObject* g = other->gameObject();
    std::erase_if(underHips_, [g](const engine::Ref<engine::GameObject>& r) { return !r || r.get() == g; });
}

void CylinderGoal::OnUpdate() {
    if (player->ConveyorGame) return;
    // A lost level wears nothing and costs nothing more during its beat.
    auto* controls = Brastel::Bootstrap::GetSystem<PlayerControls>();
    if (controls->Losing()) return;
    auto* stack = Brastel::Bootstrap::GetSystem<Cilinders>();
    engine::GameObject* top = stack->AllCilinders.empty() ? nullptr : stack->AllCilinders.front().get();
    bool harm = false, good = false;
    for (auto& r : underHips_) {
        engine::GameObject* seg = r.get();
        // Only direct children of the top cylinder count, so segments of lower ones under the hips
        // neither hurt nor wear.
        if (!seg || !top || seg->transform()->parent() != top->transform()) continue;
        harm |= seg->CompareTag(scene_names::kHarmfulSegmentTag);
        good |= seg->CompareTag(scene_names::kCylinderTag);
    }
    // A life is lost only on the frame harm appears: resting on a harmful segment for 100 frames
    // costs one life, and another is lost only after a frame without harm.
    bool arrived = harm && !harmUnder_;
    harmUnder_ = harm;
    if (arrived) {
        controls->LoseLife();
        if (controls->Losing()) return;
    }
    if (!game->Sitting || !good) return;
    auto* c = top->GetComponent<CilinderComponent>();
    if (!c) return;
    // Wear is per second of sitting on a good segment: with ButtPower 2, a Durability of 1 lasts
    // half a second.
    c->Durability -= engine::Time::deltaTime() * ButtPower;
    if (c->Durability <= 0) Worn();
}

void CylinderGoal::Worn() {
    auto* controls = Brastel::Bootstrap::GetSystem<PlayerControls>();
    controls->ShakeTimer = PlayerControls::kCrushShakeSeconds;
    My::Vibro(engine::HapticType::Success);
    GameSounds::PlayGoodCrush();
    auto* stack = Brastel::Bootstrap::GetSystem<Cilinders>();
    stack->DestroyCilinder();
    // DestroyCilinder has just given the new bottom its good tags, so the harmful pick falls on
    // one of the remaining segments.
    if (!stack->AllCilinders.empty()) MarkHarmful(stack->AllCilinders.back().get());
    game->progress += ProgressPerCylinder;
    if (auto* bar = engine::Find(scene_names::kProgressBar))
        if (auto* img = bar->GetComponent<engine::ui::Image>()) img->fillAmount = game->progress;
    // Repeated float additions can stop just short of 1, hence the lower threshold; from 0 at 0.25
    // per cylinder, the fourth one finishes the level. Fail is cleared before the state change, so
    // code run by that change reads it as false.
    if (game->progress >= 0.999f) {
        game->Fail = false;
        Brastel::Bootstrap::ChangeGameState(Brastel::EGamestate::Finish);
    }
}
