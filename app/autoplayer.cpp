#include "app/autoplayer.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "game/destructible.h"

namespace {

// Where a thumb rests: low in the middle of the screen, away from the HUD.
engine::Vec2 Thumb() { return {engine::Screen::width() * 0.5f, engine::Screen::height() * 0.35f}; }

// The region of the conveyor the hips can reach, in world z around them.
constexpr float kAhead = 1.0f;
constexpr float kBehind = 0.35f;
constexpr float kHalfWidth = 0.6f;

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
        if (std::fabs(p.x - h.x) > kHalfWidth || p.z < h.z - kAhead || p.z > h.z + kBehind) continue;
        if (spiky) return Want::Stand;
        auto* d = g->GetComponent<Destructible>();
        if (!d) continue;
        // A flattened or burst object is no longer worth sitting on.
        if (g->transform()->localScale().y < 0.05f) continue;
        if (d->Type == 0) return Want::Stand;
        good = true;
    }
    return good ? Want::Sit : Want::Stand;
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
        engine::Input::PointerDown(clickAt_);
        clickFrames_ = 2;
        return;
    }
    Want want = Decide();
    if (want == Want::Sit && !holding_) {
        engine::Input::PointerDown(Thumb());
        holding_ = true;
    } else if (want == Want::Stand && holding_) {
        engine::Input::PointerUp(Thumb());
        holding_ = false;
    }
}
