#include "app/autoplayer.h"

#include "app/board_view.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "game/scene_contract.h"

namespace {

// Where a thumb rests: low in the middle of the screen, away from the HUD.
engine::Vec2 Thumb(const engine::ScreenState& s) { return {s.width() * 0.5f, s.height() * 0.35f}; }

// Stretches of the conveyor around the hips, in metres still to go before an
// object reaches them (negative once past). Worth sitting for: what the hips
// can reach. Reason to stand: a danger that will be under them before she is
// up again.
constexpr float kReachAhead = 1.1f;
constexpr float kReachBehind = 0.2f;
constexpr float kDangerAhead = 1.6f;
constexpr float kDangerBehind = 0.35f;
constexpr int kLookAtResultFrames = 90;
// Twenty seconds of play without any progress.
constexpr int kGiveUpFrames = 1200;

}  // namespace

bool Autoplayer::ClickRestartIfShown() {
    auto rect = board_view::ButtonScreenRect(engine().world(), scene_names::kRestartButton);
    if (!rect) return false;
    clickAt_ = rect->center();
    return true;
}

Autoplayer::Want Autoplayer::Decide() const {
    bool good = false;
    for (const board_view::NearItem& item :
         board_view::ItemsNearHips(engine().world(), kDangerAhead, kDangerBehind)) {
        if (item.kind != board_view::ItemKind::Good) return Want::Stand;
        good |= item.ahead <= kReachAhead && item.ahead >= -kReachBehind;
    }
    return good ? Want::Sit : Want::Stand;
}

bool Autoplayer::GivenUp() {
    if (!bar_) {
        engine::GameObject* g = engine().world().Find(scene_names::kProgressBar);
        bar_ = g ? g->GetComponent<engine::ui::Image>() : nullptr;
        lastFill_ = -1;
        stuckFrames_ = 0;
        if (!bar_) return false;
    }
    if (bar_->fillAmount != lastFill_) {
        lastFill_ = bar_->fillAmount;
        stuckFrames_ = 0;
        return false;
    }
    return ++stuckFrames_ >= kGiveUpFrames;
}

void Autoplayer::BeginFrame() {
    if (settle_ > 0) {
        --settle_;
        return;
    }
    if (clickFrames_ > 0) {
        if (--clickFrames_ == 0) {
            engine().input().PointerUp(clickAt_);
            settle_ = 30;
        }
        return;
    }
    if (ClickRestartIfShown()) {
        if (holding_) {
            engine().input().PointerUp(Thumb(engine().screen()));
            holding_ = false;
            return;
        }
        // A player reads the result before tapping on.
        if (++looked_ < kLookAtResultFrames) return;
        looked_ = 0;
        engine().input().PointerDown(clickAt_);
        clickFrames_ = 2;
        return;
    }
    Want want = GivenUp() ? Want::Sit : Decide();
    if (want == Want::Sit && !holding_) {
        engine().input().PointerDown(Thumb(engine().screen()));
        holding_ = true;
    } else if (want == Want::Stand && holding_) {
        engine().input().PointerUp(Thumb(engine().screen()));
        holding_ = false;
    }
}
