/*
 * Small scene components that poll shared state and act on it, without calling one another.
 * CameraShaker follows game->CameraShaking, which PlayerControls sets, StateCheckScript follows
 * the bootstrap's current state, and PauseSign follows the time scale that the Cheats keys write.
 * CameraShaker, StateCheckScript and ButPosFixer look their objects up once, in OnInit or Start,
 * and their update methods rely on those references.
 */
#include "game/presentation.h"

#include <algorithm>

#include "engine/anim/tweens.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "framework/bootstrap.h"
#include "game/debug_tools.h"
#include "game/scene_contract.h"
#include "game/scene_lookup.h"
#include "utils/my.h"
#include "engine/core/reflection.h"

using engine::Vec3;

ENGINE_REGISTER(CameraShaker) {
    t.Field("Interval", &CameraShaker::Interval);
    t.Field("ShapeDistance", &CameraShaker::ShapeDistance);
    t.Field("CameraShakerObj", &CameraShaker::CameraShakerObj);
    t.Field("CurrentInterval", &CameraShaker::CurrentInterval);
    t.Field("StartPos", &CameraShaker::StartPos);
}
ENGINE_REGISTER(StateCheckScript) {
    t.Field("GameStates", &StateCheckScript::GameStates);
    t.Field("Child", &StateCheckScript::Child);
}
ENGINE_REGISTER(ButPosFixer) {
    t.Field("Butt_L", &ButPosFixer::Butt_L);
    t.Field("Butt_R", &ButPosFixer::Butt_R);
}
ENGINE_REGISTER(Cheats) {
    t.Method("Restart", &Cheats::Restart);
    t.Method("ResetGame", &Cheats::ResetGame);
}
ENGINE_REGISTER(PauseSign) {}
ENGINE_REGISTER(AutoDestroy) { t.Field("Timer", &AutoDestroy::Timer); }

void CameraShaker::OnInit() {
    CameraShakerObj = FindInScene(scene_names::kCameraShaker);
    StartPos = CameraShakerObj->transform()->position();
}

void CameraShaker::OnUpdate() {
    // Frame times add up until they reach Interval, then one move of that same length starts. With
    // 0.1 and frames of 0.04 s the sum goes 0.04, 0.08, 0.12, and the fourth update starts the
    // move.
    if (CurrentInterval < Interval) {
        CurrentInterval += engine::Time::deltaTime();
        return;
    }
    CurrentInterval = 0;
    if (!CameraShakerObj) return;
    // Offsets are taken from StartPos, not from the current position, so they don't add up to a
    // drift. Once the flag clears, the next move brings the rig back to rest.
    Vec3 to = game->CameraShaking ? StartPos + My::RandomVector3() * ShapeDistance : StartPos;
    engine::Tweens::MoveTo(CameraShakerObj->transform(), to, Interval);
}

void StateCheckScript::Start() {
    if (engine::Transform* c = transform()->GetChild(0)) Child = c->gameObject();
}

void StateCheckScript::FixedUpdate() {
    if (!Child) return;
    Brastel::EGamestate now = Brastel::Bootstrap::GetCurrentGamestate();
    // An empty GameStates keeps the child hidden. The child is switched rather than this object,
    // so the check can go on and show it again.
    Child->SetActive(std::find(GameStates.begin(), GameStates.end(), now) != GameStates.end());
}

namespace {
struct Box {
    Vec3 min, max;
};
// The boxes mirror each other in x and share their y and z ranges. They are in local coordinates,
// relative to each bone's parent.
constexpr Box kLeftBox{{-4.75f, 4.5f, 0.3f}, {-0.75f, 5.75f, 4.3f}};
constexpr Box kRightBox{{0.75f, 4.5f, 0.3f}, {4.75f, 5.75f, 4.3f}};

void Clamp(engine::GameObject* bone, const Box& b) {
    if (!bone) return;
    Vec3 p = bone->transform()->localPosition();
    Vec3 c{std::clamp(p.x, b.min.x, b.max.x), std::clamp(p.y, b.min.y, b.max.y), std::clamp(p.z, b.min.z, b.max.z)};
    // Written only when a coordinate was out of range: a left bone at x = -5 goes to -4.75, one at
    // x = -2 is left alone.
    if (!(c == p)) bone->transform()->SetLocalPosition(c);
}
}  // namespace

void ButPosFixer::Start() {
    Butt_L = FindInScene("Girl_L_but_1");
    Butt_R = FindInScene("Girl_R_but_1");
}

void ButPosFixer::Update() {
    Clamp(Butt_L.get(), kLeftBox);
    Clamp(Butt_R.get(), kRightBox);
}

void Cheats::Update() {
    // Resuming sets 1, not the earlier speed: from 3, Space gives 0 and then 1.
    if (engine::Input::GetKeyDown("Space")) engine::Time::SetTimeScale(engine::Time::timeScale() != 0 ? 0.0f : 1.0f);
    for (int k = 1; k <= 5; ++k)
        if (engine::Input::GetKeyDown(std::to_string(k))) engine::Time::SetTimeScale(static_cast<float>(k));
    engine::Engine& eng = engine();
    if (engine::Input::GetKeyDown("F3")) eng.Service<DebugOverlay>().Toggle();
    if (engine::Input::GetKeyDown("F12")) TakeScreenshot(eng);
    if (engine::Input::GetKeyDown("F5")) eng.ReloadScene();
}

void Cheats::Restart() { engine().LoadScene(0); }

void Cheats::ResetGame() {
    // Quitting saves the progress of the scene it leaves; after a reset there
    // is none to keep, and the next launch starts at level 0.
    Brastel::Bootstrap::registry().OnSaveEvent.Clear();
    engine::Prefs::DeleteAll();
    engine().Quit();
}

void PauseSign::Update() {
    engine::Transform* child = transform()->GetChild(0);
    if (!child) return;
    bool paused = engine::Time::timeScale() == 0;
    if (child->gameObject()->activeSelf() != paused) child->gameObject()->SetActive(paused);
}

void AutoDestroy::Start() { engine::Destroy(gameObject(), Timer); }
