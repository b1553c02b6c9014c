#include "game/player_controls.h"

#include "engine/ui/ui.h"

#include <algorithm>
#include <string>

#include "engine/anim/animation.h"
#include "engine/anim/tweens.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/ui.h"
#include "framework/bootstrap.h"
#include "game/conveyor_list_settings.h"
#include "game/game_sounds.h"
#include "game/scene_contract.h"
#include "game/scene_lookup.h"
#include "game/trigger_listener_component.h"
#include "utils/my.h"
#include "engine/core/reflection.h"

using engine::Vec3;

ENGINE_REGISTER(PlayerControls) {
    t.Field("Target", &PlayerControls::Target);
    t.Field("TargetDestr", &PlayerControls::TargetDestr);
    t.Field("TargetCilinder", &PlayerControls::TargetCilinder);
    t.Field("Anim", &PlayerControls::Anim);
    t.Field("ForcePower", &PlayerControls::ForcePower);
    t.Field("FailEffectPrefab", &PlayerControls::FailEffectPrefab);
    t.Field("ButtPower", &PlayerControls::ButtPower);
    t.Field("Touch", &PlayerControls::Touch);
    t.Field("StartTouchPos", &PlayerControls::StartTouchPos);
    t.Field("Sensitivity", &PlayerControls::Sensitivity);
    t.Field("BloodScreen", &PlayerControls::BloodScreen);
    t.Field("ProgressBar", &PlayerControls::ProgressBar);
    t.Field("Swipe", &PlayerControls::Swipe);
    t.Field("ShakeTimer", &PlayerControls::ShakeTimer);
    t.Field("LivesCounter", &PlayerControls::LivesCounter);
    t.Field("LossBeat", &PlayerControls::LossBeat);
    t.Method("Touched", &PlayerControls::Touched);
    t.Method("UnTouched", &PlayerControls::UnTouched);
    t.Method("ButtUp", &PlayerControls::ButtUp);
}

namespace {
constexpr float kHoldSpeed = 1.5f;
constexpr float kReleaseSpeed = -2;
constexpr float kShakeSeconds = 0.5f;
constexpr float kProgressPerItem = 0.05f;
constexpr float kFadeSeconds = 1;
constexpr float kHardEffectRaise = 0.6f;
const Vec3 kFailEffectPosition{6.08f, 0.62f, 4.725f};
}  // namespace

engine::AnimationState* PlayerControls::SitClip() const {
    engine::Animation* a = Anim.get();
    if (!a) throw SceneError("the character has no animation component");
    engine::AnimationState* s = a->GetState(kSitClip);
    if (!s) throw SceneError(std::string("the character has no clip \"") + kSitClip + "\"");
    return s;
}

namespace {
// Made once: the name is longer than a string holds without the heap.
const std::string& BodyName() {
    static const std::string name(scene_names::kBody);
    return name;
}
}  // namespace

void PlayerControls::OnInit() {
    underHips_.reserve(16);  // more than ever fit under her: no growth in play
    if (!game->Player) game->Player = FindInScene(scene_names::kCharacter)->transform();
    Anim = game->Player->gameObject()->GetComponent<engine::Animation>();
    LivesCounter = FindComponentInScene<engine::ui::Image>(scene_names::kLivesCounter);
    ProgressBar = FindComponentInScene<engine::ui::Image>(scene_names::kProgressBar);
    BloodScreen = FindComponentInScene<engine::ui::Image>(scene_names::kBloodScreen);
    Anim->Play(kSitClip);
    SitClip()->speed = 0;
    pressesAtStart_ = engine::Input::PressCount(0);
    FindComponentInScene<TriggerListenerComponent>(scene_names::kHips)->TriggerEnterEvent.Add(this, &PlayerControls::Touched);
    FindComponentInScene<TriggerListenerComponent>(scene_names::kHips)->TriggerExitEvent.Add(this, &PlayerControls::UnTouched);
    // The body's own copy of its material, which a crush gives a texture,
    // made now rather than in the middle of play (the crush still reports a
    // scene without the body).
    if (engine::GameObject* g = engine::Find(BodyName()))
        if (auto* body = g->GetComponent<engine::SkinnedMeshRenderer>()) body->material();
}

void PlayerControls::Press() {
    StartTouchPos = engine::Input::mousePosition();
    Touch = true;
    game->Sitting = true;
    if (!Swipe) {
        SitClip()->speed = kHoldSpeed;
        Anim->Play(kSitClip);
        GameSounds::Play(&GameSounds::SitDown);
    }
}

void PlayerControls::OnUpdate() {
    if (Losing()) {
        // The level is lost: only the beat before its finish screen runs.
        lossBeatLeft_ -= engine::Time::deltaTime();
        if (lossBeatLeft_ <= 0) Brastel::Bootstrap::ChangeGameState(Brastel::EGamestate::Finish);
        UpdateShake();
        return;
    }
    if (releaseDue_) {
        releaseDue_ = false;
        Release();
    }
    // The first update comes a frame after play starts: a finger that went
    // down before it is still a press, or its release would be the only
    // thing seen of it; and a tap already over by then still sits her down
    // and stands her up, as one a frame later would.
    const bool first = !updatedOnce_;
    updatedOnce_ = true;
    const bool heldFromBefore = first && engine::Input::GetMouseButton(0);
    const bool tappedBefore = first && engine::Input::PressCount(0) > pressesAtStart_ && !engine::Input::GetMouseButton(0);
    // A tap on a HUD button (the sound toggle) is the button's, not a sit.
    bool onButton = engine::UI::IsPointerOnButton();
    if (!onButton && (engine::Input::GetMouseButtonDown(0) || ((heldFromBefore || tappedBefore) && !Touch))) Press();
    if (tappedBefore) {
        releaseDue_ = Touch;
    } else if (engine::Input::GetMouseButtonUp(0)) {
        // A release whose press was never seen would stand her up from
        // nothing (and a stand-up from clip time 0 starts from the seated
        // pose).
        Release();
    }
    if (Swipe && Touch) {
        engine::AnimationState* s = SitClip();
        Vec3 now = engine::Input::mousePosition();
        s->time = std::clamp(s->time + Sensitivity * (StartTouchPos.y - now.y), 0.0f, s->length());
        StartTouchPos = now;
    }
    // A target destroyed under her (its plate replaced) hands over to a copy
    // that waited.
    if (!Target && !underHips_.empty()) RetargetUnderHips();
    if (Target && Target->CompareTag(scene_names::kCrushableTag) && TargetDestr) {
        if (TargetDestr->Durability > 0) TargetDestr->Durability -= engine::Time::deltaTime() * ButtPower * game->WearPace;
        else Crush();
    }
    UpdateShake();
}

void PlayerControls::Release() {
    if (!Touch) return;
    Touch = false;
    if (!Swipe) ButtUp();
}

void PlayerControls::UpdateShake() {
    if (ShakeTimer > 0) {
        game->CameraShaking = true;
        ShakeTimer -= engine::Time::deltaTime();
    } else {
        game->CameraShaking = false;
    }
}

void PlayerControls::ButtUp() {
    game->Sitting = false;
    engine::AnimationState* s = SitClip();
    s->speed = kReleaseSpeed;
    if (s->time == 0) s->time = s->length();
    Anim->Play(kSitClip);
    GameSounds::Play(&GameSounds::StandUp);
}

void PlayerControls::Touched(engine::Transform* other) {
    if (!other) return;
    engine::GameObject* g = other->gameObject();
    if (g->CompareTag(scene_names::kCrushableTag)) {
        std::erase_if(underHips_, [g](const engine::Ref<engine::GameObject>& r) { return !r || r.get() == g; });
        underHips_.emplace_back(g);
        // A copy that comes under her while she wears another waits its
        // turn: taking it now would leave the wear given so far on an object
        // about to pass out unbroken.
        if (Target && TargetDestr && Target->CompareTag(scene_names::kCrushableTag)) return;
        Target = g;
        TargetDestr = g->GetComponent<Destructible>();
    } else if (g->CompareTag(scene_names::kSpikedTag)) {
        // Contacts go on after the level ends; only play is lost on spikes.
        if (Losing() || Brastel::Bootstrap::GetCurrentGamestate() != Brastel::EGamestate::Game) return;
        GameSounds::Play(&GameSounds::Spikes);
        if (FailEffectPrefab) {
            engine::GameObject* fx = engine::Instantiate(*FailEffectPrefab->root());
            fx->transform()->SetRotation(engine::Quat::Euler(-90, 0, 0));
            fx->transform()->SetPosition(kFailEffectPosition);
        }
        LoseLevel();
    } else if (g->CompareTag(scene_names::kCylinderTag)) {
        engine::Transform* parent = other->parent();
        if (!parent) return;
        Target = parent->gameObject();
        TargetCilinder = parent->gameObject()->GetComponent<CilinderComponent>();
    }
}

void PlayerControls::UnTouched(engine::Transform* other) {
    if (!other) return;
    std::erase_if(underHips_, [other](const engine::Ref<engine::GameObject>& r) {
        return !r || r.get() == other->gameObject();
    });
    if (Target.get() == other->gameObject()) {
        Target.Reset();
        TargetDestr.Reset();
        // The copies that waited under her never enter again.
        RetargetUnderHips();
    }
}

void PlayerControls::LoseLevel() {
    if (Losing()) return;
    SitClip()->speed = 0;  // she freezes where the loss caught her
    engine::Tweens::Kill(BloodScreen.get());
    BloodScreen->color = engine::Color(1, 1, 1, 1);
    game->Fail = true;
    // Nothing sits any more: the cylinder stack wears only under a seated
    // player, and a worn-out cylinder must not win a lost level.
    game->Sitting = false;
    lossBeatLeft_ = std::max(0.0f, LossBeat);
}

void PlayerControls::LoseLife() {
    if (Losing()) return;
    My::Vibro(engine::HapticType::HeavyImpact);
    GameSounds::Play(&GameSounds::BombCrush);
    game->Lives -= 1;
    engine::Log::Info("Lives: " + std::to_string(game->Lives));
    engine::Tweens::FillAmountTo(LivesCounter.get(), static_cast<float>(game->Lives) / 3.0f, kFadeSeconds);
    auto flash = [this](float opacity, bool fade) {
        // A fade still running from the previous loss would otherwise carry on
        // over this flash and hide it.
        engine::Tweens::Kill(BloodScreen.get());
        BloodScreen->color = engine::Color(1, 1, 1, opacity);
        if (fade) engine::Tweens::ColorTo(BloodScreen.get(), engine::Color(1, 1, 1, 0), kFadeSeconds);
    };
    auto showNeedles = [](const char* right, const char* left) {
        FindInScene(right)->transform()->SetLocalScale({1, 1, 1});
        FindInScene(left)->transform()->SetLocalScale({1, 1, 1});
    };
    // The last life ends the level, whose own sound says so.
    if (game->Lives > 0) GameSounds::Play(&GameSounds::LifeLost);
    if (game->Lives == 2) {
        flash(0.5f, true);
        showNeedles(scene_names::kNeedlesRight1, scene_names::kNeedlesLeft1);
    } else if (game->Lives == 1) {
        flash(1, true);
        showNeedles(scene_names::kNeedlesRight2, scene_names::kNeedlesLeft2);
    } else if (game->Lives == 0) {
        LoseLevel();
    }
}

void PlayerControls::Crush() {
    // Everything below reads the target through these, so a state change in
    // the middle (the level ends) can't pull it away.
    engine::GameObject* target = Target.get();
    Destructible* d = TargetDestr.get();
    ShakeTimer = kShakeSeconds;
    if (!d->Hard) target->transform()->SetLocalScale({1, 0.01f, 1});
    if (!IsHarmful(*d)) {
        My::Vibro(engine::HapticType::Success);
        GameSounds::PlayGoodCrush();
        game->progress += kProgressPerItem;
        if (game->progress >= 1) {
            game->Fail = false;
            Brastel::Bootstrap::ChangeGameState(Brastel::EGamestate::Finish);
        }
    } else {
        LoseLife();
    }
    ProgressBar->fillAmount = game->progress;
    if (d->EffectPrefab) {
        Vec3 at = target->transform()->position();
        if (d->Hard) at.y += kHardEffectRaise;
        engine::Instantiate(*d->EffectPrefab->root(), at, target->transform()->rotation());
    }
    if (d->Hard) {
        if (engine::Transform* pieces = target->transform()->GetChild(0)) {
            // Setting the pieces loose changes no parent: the list is walked in place.
            const std::vector<engine::Transform*>& list = pieces->children();
            for (engine::Transform* piece : list) {
                auto* rb = piece->gameObject()->GetComponent<engine::Rigidbody>();
                if (!rb) continue;
                rb->isKinematic = false;
                Vec3 dir = My::RandomVector3();
                rb->AddForce(dir * engine::Random::Range(0.0f, ForcePower), engine::ForceMode::Force);
            }
        }
    }
    Brastel::Bootstrap::GetSystem<ConveyorListSettings>()->Destroyed(d->Type);
    if (d->Texture) {
        auto* body = FindComponentInScene<engine::SkinnedMeshRenderer>(BodyName());
        body->material()->SetTexture("_MainTex", d->Texture);
    }
    if (auto* c = target->GetComponent<engine::Collider>()) c->enabled = false;
    if (auto* c = target->GetComponent<engine::SphereCollider>()) c->enabled = false;
    if (auto* c = target->GetComponent<engine::BoxCollider>()) c->enabled = false;
    if (engine::Transform* look = target->transform()->GetChild(1)) engine::Destroy(look->gameObject());
    Target.Reset();
    TargetDestr.Reset();
    std::erase_if(underHips_, [target](const engine::Ref<engine::GameObject>& r) { return !r || r.get() == target; });
    RetargetUnderHips();
}

void PlayerControls::RetargetUnderHips() {
    // The others never enter again while they stay inside, so without this
    // she would have to stand up and sit again for each of them.
    for (auto it = underHips_.rbegin(); it != underHips_.rend(); ++it) {
        engine::GameObject* g = it->get();
        if (!g || !g->CompareTag(scene_names::kCrushableTag)) continue;
        auto* d = g->GetComponent<Destructible>();
        auto* body = g->GetComponent<engine::Collider>();
        if (!d || (body && !body->enabled)) continue;
        Target = g;
        TargetDestr = d;
        return;
    }
}
