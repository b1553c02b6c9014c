/*
 * Reads the framework's registry and the world's component lists afresh on each call and hands
 * back plain values, keeping nothing between calls. The item queries funnel into the overload that
 * is given the hips, which fills a list ordered by distance. WantsToSit then judges that list
 * against a speed, without touching the scene itself. Record lookups go through NewestRecord,
 * which ConveyorSpeed uses to reach the run's GameData.
 */
#include "app/board_view.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "framework/bootstrap.h"
#include "game/destructible.h"
#include "game/scene_contract.h"
#include "engine/core/reflection.h"

using Brastel::Bootstrap;

namespace board_view {

namespace {
engine::Json StateJson(Brastel::EGamestate s) {
    // Tested before the name is looked up, so zero gives null even if the enum names it.
    // LastStateName depends on this: lastState is a plain value, with no null of its own.
    if (static_cast<int>(s) == 0) return nullptr;
    std::string n = engine::EnumName(s);
    return n.empty() ? engine::Json(static_cast<int>(s)) : engine::Json(n);
}
}  // namespace

void* NewestRecord(const engine::TypeInfo& type) {
    auto& items = Bootstrap::registry().itemsToInject;
    // Walked from the back, so the latest entry of a type wins. The type must match exactly,
    // because Newest casts the void pointer straight to T.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->ptr && it->type == &type) return it->ptr;
    return nullptr;
}

std::optional<Brastel::EGamestate> CurrentState() {
    auto& r = Bootstrap::registry();
    if (!r.currentState) return std::nullopt;
    return r.currentState->Type();
}

engine::Json CurrentStateName() {
    auto s = CurrentState();
    return s ? StateJson(*s) : engine::Json(nullptr);
}

engine::Json LastStateName() { return StateJson(Bootstrap::registry().lastState); }

const char* ItemKindName(ItemKind kind) {
    switch (kind) {
        case ItemKind::Good: return "good";
        case ItemKind::Harmful: return "harmful";
        case ItemKind::Spiked: return "spiky";
    }
    return "?";
}

std::vector<NearItem> ItemsNearHips(engine::World& world, float before, float behind, float halfWidth) {
    std::vector<NearItem> found;
    ItemsNearHips(world, before, behind, halfWidth, found);
    return found;
}

void ItemsNearHips(engine::World& world, float before, float behind, float halfWidth, std::vector<NearItem>& found) {
    ItemsNearHips(world, world.Find(scene_names::kHips), before, behind, halfWidth, found);
}

void ItemsNearHips(engine::World& world, const engine::GameObject* hips, float before, float behind, float halfWidth,
                   std::vector<NearItem>& found) {
    // Cleared before the null check, so a caller reusing its list never sees the last frame's
    // items once the hips are gone.
    found.clear();
    if (!hips) return;
    engine::Vec3 h = hips->transform()->position();
    const std::string_view spikedTag = scene_names::kSpikedTag, crushableTag = scene_names::kCrushableTag;
    // Whatever can be sat on or hurts has a body: the world's list of
    // colliders is walked, each object once (at its first collider, the body
    // that counts), rather than every object of the scene.
    for (engine::Collider* body : world.Components<engine::Collider>()) {
        engine::GameObject* g = body->gameObject();
        const bool spiked = g->tag() == spikedTag;
        if (!spiked && g->tag() != crushableTag) continue;
        if (!g->IsAlive() || !g->activeInHierarchy() || g->GetComponent<engine::Collider>() != body) continue;
        engine::Vec3 p = g->transform()->position();
        float ahead = h.z - p.z;
        // The limits apply to the object's position, not its box edges. With hips at z 10, an item
        // at z 8 is 2 ahead and one at z 10.5 is -0.5, kept if `behind` is at least 0.5.
        if (std::fabs(p.x - h.x) > halfWidth || ahead > before || ahead < -behind) continue;
        ItemKind kind = ItemKind::Spiked;
        if (!spiked) {
            auto* d = g->GetComponent<Destructible>();
            // Flattened or burst: nothing left to sit on.
            if (!d || !body->enabled) continue;
            kind = IsHarmful(*d) ? ItemKind::Harmful : ItemKind::Good;
        }
        // Stays 0 for colliders that aren't boxes, which then count as a point. A box of depth 0.4
        // scaled by 2 gives 0.4.
        float halfDepth = 0;
        if (auto* box = dynamic_cast<engine::BoxCollider*>(body)) halfDepth = box->size.z * 0.5f * g->transform()->lossyScale().z;
        found.push_back({kind, ahead, halfDepth});
    }
    // Insertion sort: stable like std::stable_sort without its buffer, and
    // there are only a handful of items.
    for (size_t i = 1; i < found.size(); ++i)
        for (size_t j = i; j > 0 && found[j].ahead < found[j - 1].ahead; --j) std::swap(found[j], found[j - 1]);
}

bool WantsToSit(const std::vector<NearItem>& near, float metresPerSecond, float lateSeconds) {
    // Distances the plates cover while she sits down and while she stands up.
    float sitReach = metresPerSecond * (kSitSeconds + lateSeconds);
    float standReach = metresPerSecond * (kStandSeconds + lateSeconds);
    bool good = false;
    for (const NearItem& item : near) {
        float toEnter = ToEnterSeat(item);
        // Without this skip, an item already past would have a very negative toEnter and count as
        // arriving.
        if (ToLeaveSeat(item) <= 0) continue;
        if (item.kind != ItemKind::Good) {
            // Returns at once, so a bad item in reach outweighs good ones whatever their order. At
            // 4 m/s standReach is 1.8; a harmful item 2 ahead with half depth 0.2 enters in 1.69,
            // so she stands.
            if (toEnter < standReach) return false;
            continue;
        }
        good |= toEnter < sitReach;
    }
    return good;
}

float ConveyorSpeed(engine::Engine& engine) {
    const auto* game = Newest<Brastel::GameData>();
    float step = engine.clock().fixedDeltaTime();
    // PlatesMaxSpeed is a distance per fixed step: 0.08 with a step of 0.02 gives 4 metres per
    // second.
    return game && step > 0 ? game->PlatesMaxSpeed / step : 0;
}

std::optional<engine::Rect> ButtonScreenRect(engine::World& world, const std::string& name) {
    // The world's list of buttons: looked at every frame by the built-in player.
    for (engine::ui::Button* b : world.Components<engine::ui::Button>()) {
        if (!b->interactable || !b->gameObject()->activeInHierarchy() || b->gameObject()->name() != name) continue;
        // A matching button without a RectTransform doesn't end the search; a later one of the
        // same name can still answer.
        if (auto* rt = b->gameObject()->GetComponent<engine::ui::RectTransform>())
            return engine::ui::Button::TouchRect(rt->ScreenRect());
    }
    return std::nullopt;
}

std::optional<engine::Rect> LevelLabelScreenRect(engine::World& world) {
    engine::GameObject* label = world.Find(scene_names::kLevelNumberText);
    if (!label || !label->activeInHierarchy()) return std::nullopt;
    if (auto* rt = label->GetComponent<engine::ui::RectTransform>()) return rt->ScreenRect();
    return std::nullopt;
}

}  // namespace board_view
