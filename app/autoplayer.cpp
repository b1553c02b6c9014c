#include "app/autoplayer.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "game/destructible.h"

namespace {

// Where a thumb rests: low in the middle of the screen, away from the HUD.
engine::Vec2 Thumb() { return {engine::Screen::width() * 0.5f, engine::Screen::height() * 0.35f}; }

// Stretches of the conveyor around the hips, in world z (objects arrive from
// lower z). Worth sitting for: what the hips can reach. Reason to stand: a
// danger that will be under them before she is up again.
constexpr float kReachAhead = 1.1f;
constexpr float kReachBehind = 0.2f;
constexpr float kDangerAhead = 1.6f;
constexpr float kDangerBehind = 0.35f;
constexpr float kHalfWidth = 0.5f;
constexpr int kLookAtResultFrames = 90;
// Twenty seconds of play without any progress, in game time: a count of
// frames would mean something else at every frame time.
constexpr float kGiveUpSeconds = 20;

}  // namespace

bool Autoplayer::ClickRestartIfShown() {
    engine::World& w = engine::Engine::Current()->world();
    for (engine::ui::Button* b : w.FindObjectsOfType<engine::ui::Button>()) {
        if (!b->interactable || b->gameObject()->name() != "RestartButton") continue;
        auto* rt = b->gameObject()->GetComponent<engine::ui::RectTransform>();
        if (!rt) continue;
        clickAt_ = rt->ScreenRect().center();
        return true;
    }
    return false;
}

Autoplayer::Want Autoplayer::Decide() const {
    engine::World& w = engine::Engine::Current()->world();
    engine::GameObject* hips = w.Find("Girl_Hips");
    if (!hips) return Want::Stand;
    engine::Vec3 h = hips->transform()->position();
    bool good = false;
    for (engine::GameObject* g : w.objects()) {
        if (!g->IsAlive() || !g->activeInHierarchy()) continue;
        bool spiky = g->CompareTag("UnDestructible");
        bool crushable = g->CompareTag("Destructible");
        if (!spiky && !crushable) continue;
        engine::Vec3 p = g->transform()->position();
        if (std::fabs(p.x - h.x) > kHalfWidth) continue;
        bool inDanger = p.z >= h.z - kDangerAhead && p.z <= h.z + kDangerBehind;
        bool inReach = p.z >= h.z - kReachAhead && p.z <= h.z + kReachBehind;
        if (spiky) {
            if (inDanger) return Want::Stand;
            continue;
        }
        auto* d = g->GetComponent<Destructible>();
        // Already flattened or burst: nothing left to sit on.
        auto* body = g->GetComponent<engine::Collider>();
        if (!d || !body || !body->enabled) continue;
        if (d->Type == 0) {
            if (inDanger) return Want::Stand;
            continue;
        }
        good |= inReach;
    }
    return good ? Want::Sit : Want::Stand;
}

bool Autoplayer::GivenUp() {
    if (!bar_) {
        engine::GameObject* g = engine::Engine::Current()->world().Find("ProgressBar");
        bar_ = g ? g->GetComponent<engine::ui::Image>() : nullptr;
        lastFill_ = -1;
        stuckSeconds_ = 0;
        if (!bar_) return false;
    }
    if (bar_->fillAmount != lastFill_) {
        lastFill_ = bar_->fillAmount;
        stuckSeconds_ = 0;
        return false;
    }
    stuckSeconds_ += engine::Time::deltaTime();
    return stuckSeconds_ >= kGiveUpSeconds;
}

void Autoplayer::BeginFrame() {
    if (settle_ > 0) {
        --settle_;
        return;
    }
    if (clickFrames_ > 0) {
        if (--clickFrames_ == 0) {
            engine::Input::PointerUp(clickAt_);
            settle_ = 30;
        }
        return;
    }
    if (ClickRestartIfShown()) {
        if (holding_) {
            engine::Input::PointerUp(Thumb());
            holding_ = false;
            return;
        }
        // A player reads the result before tapping on.
        if (++looked_ < kLookAtResultFrames) return;
        looked_ = 0;
        engine::Input::PointerDown(clickAt_);
        clickFrames_ = 2;
        return;
    }
    Want want = GivenUp() ? Want::Sit : Decide();
    if (want == Want::Sit && !holding_) {
        engine::Input::PointerDown(Thumb());
        holding_ = true;
    } else if (want == Want::Stand && holding_) {
        engine::Input::PointerUp(Thumb());
        holding_ = false;
    }
}
