#include "app/autoplayer.h"

#include <algorithm>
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

// Her seat along the conveyor, in world z from the hips bone (she faces the
// plates, which arrive from lower z), and her timing: seconds to sit down and
// to stand up, with some slack for a thumb.
constexpr float kSeatFront = 0.11f;
constexpr float kSeatBack = 0.21f;
constexpr float kSitSeconds = 0.45f;
constexpr float kStandSeconds = 0.45f;
constexpr float kHalfWidth = 0.5f;
// Half the depth of an object without a box, as the biggest ones are.
constexpr float kDefaultHalfDepth = 0.17f;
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

float Autoplayer::ConveyorSpeed() {
    // Read off the plates as a player would: how far they went since the last frame.
    engine::World& w = engine::Engine::Current()->world();
    float dt = engine::Time::deltaTime();
    std::unordered_map<const engine::GameObject*, float> now;
    float best = -1;
    for (engine::GameObject* g : w.objects()) {
        if (!g->IsAlive() || g->name() != "Plate") continue;
        float z = g->transform()->position().z;
        now[g] = z;
        auto it = platesZ_.find(g);
        if (it != platesZ_.end() && dt > 0) best = std::max(best, (z - it->second) / dt);
    }
    platesZ_ = std::move(now);
    if (best >= 0) speed_ = best;
    return speed_;
}

Autoplayer::Want Autoplayer::Decide(float speed) const {
    engine::World& w = engine::Engine::Current()->world();
    engine::GameObject* hips = w.Find("Girl_Hips");
    if (!hips) return Want::Stand;
    engine::Vec3 h = hips->transform()->position();
    // Distances she covers while sitting down and while standing up.
    float sitReach = speed * kSitSeconds;
    float standReach = speed * kStandSeconds;
    bool good = false;
    for (engine::GameObject* g : w.objects()) {
        if (!g->IsAlive() || !g->activeInHierarchy()) continue;
        bool spiky = g->CompareTag("UnDestructible");
        bool crushable = g->CompareTag("Destructible");
        if (!spiky && !crushable) continue;
        engine::Vec3 p = g->transform()->position();
        if (std::fabs(p.x - h.x) > kHalfWidth) continue;
        auto* box = g->GetComponent<engine::BoxCollider>();
        if (box && !box->enabled) continue;  // already flattened or burst
        float half = box ? box->size.z * 0.5f : kDefaultHalfDepth;
        // Still to go before it reaches the seat, and before it has left it.
        float toEnter = (h.z - kSeatFront - half) - p.z;
        float toLeave = (h.z + kSeatBack + half) - p.z;
        if (toLeave <= 0) continue;
        auto* d = g->GetComponent<Destructible>();
        if (spiky || !d || d->Type == 0) {
            if (toEnter < standReach) return Want::Stand;
            continue;
        }
        good |= toEnter < sitReach;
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
    float speed = ConveyorSpeed();
    Want want = GivenUp() ? Want::Sit : Decide(speed);
    if (want == Want::Sit && !holding_) {
        engine::Input::PointerDown(Thumb());
        holding_ = true;
    } else if (want == Want::Stand && holding_) {
        engine::Input::PointerUp(Thumb());
        holding_ = false;
    }
}
