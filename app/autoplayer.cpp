#include "app/autoplayer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "app/board_view.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/physics/collider.h"
#include "game/destructible.h"
#include "game/plates.h"
#include "game/scene_contract.h"

namespace {

// Where a thumb rests: low in the middle of the screen, away from the HUD.
// (Screen sizes in pixels are far below float's 2^24 exact integers.)
engine::Vec2 Thumb(const engine::ScreenState& s) {
    return {static_cast<float>(s.width()) * 0.5f, static_cast<float>(s.height()) * 0.35f};
}

// Beyond the look-ahead nothing is near enough to act on (her seat and timing
// are the board view's).
constexpr float kLookAhead = 3;
constexpr float kLookBehind = 1;
// On the cylinder stack, seen from above: how far round from her seat (the
// angle at the stack's axis) a segment of the top cylinder is still under
// it, and how much further a harmful one must stay.
constexpr float kSeatReachDegrees = 70;
constexpr float kHarmMarginDegrees = 12;
// Seconds her seat takes to reach the stack, and to leave it again; the look
// ahead steps through that time.
constexpr float kSitDownSeconds = 0.3f;
constexpr float kStandUpSeconds = 0.15f;
constexpr float kLookStepSeconds = 0.025f;
constexpr float kDegreesPerRadian = 180.0f / 3.14159265f;
constexpr int kLookAtResultFrames = 90;
// Twenty seconds of play without any progress, in game time: a count of
// frames would mean something else at every frame time.
constexpr float kGiveUpSeconds = 20;

}  // namespace

bool Autoplayer::ClickRestartIfShown() {
    auto rect = board_view::ButtonScreenRect(engine().world(), scene_names::kRestartButton);
    if (!rect) return false;
    clickAt_ = rect->center();
    return true;
}

Autoplayer::Autoplayer(engine::Engine& engine) : Module(engine) {
    near_.reserve(kRoom);
    platesZ_.reserve(kRoom);
    platesNow_.reserve(kRoom);
    // The world makes an index on its first query; asked here, a scene
    // without cylinders does not make it in the middle of play.
    (void)engine.world().Components<CilinderComponent>();
    (void)engine.world().Components<Plates>();
}

void Autoplayer::ReserveStorage() {
    size_t plates = 0;
    for (const Plates* conveyor : engine().world().Components<Plates>()) plates += conveyor->PlatesObjects.size();
    platesZ_.reserve(2 * plates);
    platesNow_.reserve(2 * plates);
}

engine::GameObject* Autoplayer::Hips() {
    // Kept between frames: the name is looked up again only once the object
    // is gone or switched off (a search finds active objects only).
    if (!hips_ || !hips_->activeInHierarchy()) hips_ = engine().world().Find(scene_names::kHips);
    return hips_.get();
}

float Autoplayer::ConveyorSpeed() {
    // Read off the plates as a player would: how far they went since the last frame.
    engine::World& w = engine().world();
    float dt = engine().clock().deltaTime();
    platesNow_.clear();
    for (const Plates* conveyor : w.Components<Plates>())
        for (const engine::Ref<engine::GameObject>& g : conveyor->PlatesObjects)
            if (g) platesNow_.emplace_back(g.get(), g->transform()->position().z);
    std::sort(platesNow_.begin(), platesNow_.end());
    float best = -1;
    for (auto [g, z] : platesNow_) {
        // A plate built where a destroyed one was lies far back: never a forward step.
        auto it = std::lower_bound(platesZ_.begin(), platesZ_.end(), g,
                                   [](const auto& e, const engine::GameObject* key) { return e.first < key; });
        if (it != platesZ_.end() && it->first == g && dt > 0) best = std::max(best, (z - it->second) / dt);
    }
    platesZ_.swap(platesNow_);
    if (best >= 0) speed_ = best;
    return speed_;
}

float Autoplayer::StackTurnRate(const engine::Transform& top) {
    // Read off the top cylinder as a player sees it turn: how far it went
    // since the last frame. A new top cylinder turns as the last one did.
    engine::Vec3 f = top.rotation() * engine::Vec3{0, 0, 1};
    float yaw = std::atan2(f.x, f.z) * kDegreesPerRadian;
    float dt = engine().clock().deltaTime();
    if (&top == lastTop_ && dt > 0) turnRate_ = std::remainder(yaw - lastYaw_, 360.0f) / dt;
    lastTop_ = &top;
    lastYaw_ = yaw;
    return turnRate_;
}

std::optional<Autoplayer::Want> Autoplayer::DecideOnTheStack() {
    engine::World& w = engine().world();
    const CilinderComponent* top = nullptr;
    for (const CilinderComponent* c : w.Components<CilinderComponent>()) {
        if (!c->gameObject()->activeInHierarchy()) continue;
        if (!top || c->transform()->position().y > top->transform()->position().y) top = c;
    }
    if (!top) return std::nullopt;
    engine::GameObject* hips = Hips();
    if (!hips) return std::nullopt;
    const float rate = StackTurnRate(*top->transform());
    auto* seatBox = hips->GetComponent<engine::BoxCollider>();
    const engine::Vec3 seat = seatBox ? hips->transform()->TransformPoint(seatBox->center) : hips->transform()->position();
    const engine::Vec3 axis = top->transform()->position();
    const float seatAngle = std::atan2(seat.x - axis.x, seat.z - axis.z) * kDegreesPerRadian;
    // Degrees between her seat and the segment `seconds` from now, seen from
    // above, as the stack turns on at the rate seen.
    auto apart = [&](engine::Vec3 at, float seconds) {
        float angle = std::atan2(at.x - axis.x, at.z - axis.z) * kDegreesPerRadian + rate * seconds;
        return std::abs(std::remainder(angle - seatAngle, 360.0f));
    };
    // Whether the segment is apart by less than `degrees` at any time of
    // [from, to] seconds from now.
    auto nearWithin = [&](engine::Vec3 at, float from, float to, float degrees) {
        for (float t = from; t <= to + 1e-4f; t += kLookStepSeconds)
            if (apart(at, t) < degrees) return true;
        return false;
    };
    bool greenNow = false, greenOnceDown = false;
    const std::string_view harmfulTag = scene_names::kHarmfulSegmentTag, cylinderTag = scene_names::kCylinderTag;
    for (engine::Transform* seg : top->transform()->children()) {
        auto* box = seg->gameObject()->GetComponent<engine::BoxCollider>();
        engine::Vec3 at = box ? seg->TransformPoint(box->center) : seg->position();
        const std::string& tag = seg->gameObject()->tag();
        if (tag == harmfulTag) {
            // Seated, up before it reaches her; standing, no sit that would
            // meet it before she could be up again.
            bool coming = holding_ ? nearWithin(at, 0, kStandUpSeconds, kSeatReachDegrees + kHarmMarginDegrees)
                                   : nearWithin(at, 0, kSitDownSeconds + kStandUpSeconds + kLookStepSeconds,
                                                kSeatReachDegrees + kHarmMarginDegrees);
            if (coming) return Want::Stand;
        } else if (tag == cylinderTag) {
            greenNow |= apart(at, 0) < kSeatReachDegrees;
            greenOnceDown |= apart(at, kSitDownSeconds) < kSeatReachDegrees - kHarmMarginDegrees;
        }
    }
    if (holding_) return greenNow || greenOnceDown ? Want::Sit : Want::Stand;
    return greenOnceDown ? Want::Sit : Want::Stand;
}

Autoplayer::Want Autoplayer::Decide(float speed) {
    board_view::ItemsNearHips(engine().world(), Hips(), kLookAhead, kLookBehind, board_view::kNearHalfWidth, near_);
    return board_view::WantsToSit(near_, speed) ? Want::Sit : Want::Stand;
}

bool Autoplayer::GivenUp() {
    if (!bar_) {
        engine::GameObject* g = engine().world().Find(scene_names::kProgressBar);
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
    stuckSeconds_ += engine().clock().deltaTime();
    return stuckSeconds_ >= kGiveUpSeconds;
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
    float speed = ConveyorSpeed();
    Want want = Want::Sit;
    if (!GivenUp()) {
        std::optional<Want> onTheStack = DecideOnTheStack();
        want = onTheStack ? *onTheStack : Decide(speed);
    }
    if (want == Want::Sit && !holding_) {
        engine().input().PointerDown(Thumb(engine().screen()));
        holding_ = true;
    } else if (want == Want::Stand && holding_) {
        engine().input().PointerUp(Thumb(engine().screen()));
        holding_ = false;
    }
}
