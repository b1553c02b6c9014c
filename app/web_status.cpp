#include "app/web_status.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/physics/collider.h"
#include "engine/render/render_module.h"
#include "engine/render/render_service.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "framework/bootstrap.h"
#include "game/destructible.h"

using Brastel::Bootstrap;

namespace {

// The newest record of a class handed to the systems (a scene start makes a
// fresh GameData; PlayerData is the one loaded from the save).
template <class T>
const T* Newest() {
    auto& items = Bootstrap::registry().itemsToInject;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->ptr && it->type == &T::StaticType()) return static_cast<const T*>(it->ptr);
    return nullptr;
}

engine::Json StateName(Brastel::EGamestate s) {
    if (static_cast<int>(s) == 0) return nullptr;
    std::string n = engine::EnumName(s);
    return n.empty() ? engine::Json(static_cast<int>(s)) : engine::Json(n);
}

// The stretch of conveyor reported around the hips, in world units: across
// the belt, and along it before (objects arrive from lower z) and behind them.
constexpr float kHalfWidth = 0.5f;
constexpr float kBefore = 3.0f;
constexpr float kBehind = 0.5f;

engine::Json NearHips(engine::World& w) {
    engine::Json out = engine::Json::array();
    engine::GameObject* hips = w.Find("Girl_Hips");
    if (!hips) return out;
    engine::Vec3 h = hips->transform()->position();
    std::vector<std::pair<float, const char*>> found;
    for (engine::GameObject* g : w.objects()) {
        if (!g->IsAlive() || !g->activeInHierarchy()) continue;
        bool spiky = g->CompareTag("UnDestructible");
        if (!spiky && !g->CompareTag("Destructible")) continue;
        engine::Vec3 p = g->transform()->position();
        float ahead = h.z - p.z;
        if (std::fabs(p.x - h.x) > kHalfWidth || ahead > kBefore || ahead < -kBehind) continue;
        const char* kind = "spiky";
        if (!spiky) {
            auto* d = g->GetComponent<Destructible>();
            auto* body = g->GetComponent<engine::Collider>();
            // Flattened or burst: nothing left to sit on.
            if (!d || !body || !body->enabled) continue;
            kind = d->Type == 0 ? "harmful" : "good";
        }
        found.push_back({ahead, kind});
    }
    std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [ahead, kind] : found) out.push_back({{"kind", kind}, {"ahead", ahead}});
    return out;
}

}  // namespace

engine::Json WebStatus(engine::Engine& eng, const WebTimings& timings, const std::string& graphicsError) {
    auto& r = Bootstrap::registry();
    engine::Json j = engine::Json::object();
    j["state"] = r.currentState ? StateName(r.currentState->Type()) : engine::Json(nullptr);
    j["lastState"] = StateName(r.lastState);
    const Brastel::GameData* game = Newest<Brastel::GameData>();
    const Brastel::PlayerData* player = Newest<Brastel::PlayerData>();
    j["sitting"] = game ? engine::Json(game->Sitting) : engine::Json(nullptr);
    j["progress"] = game ? engine::Json(game->progress) : engine::Json(nullptr);
    j["lives"] = game ? engine::Json(game->Lives) : engine::Json(nullptr);
    j["objectsDestroyed"] = game ? engine::Json(game->ObjectsDestroyed) : engine::Json(nullptr);
    j["objectsToWin"] = game ? engine::Json(game->ObjectsToWin) : engine::Json(nullptr);
    j["fail"] = game ? engine::Json(game->Fail) : engine::Json(nullptr);
    j["level"] = player ? engine::Json(player->Level) : engine::Json(nullptr);
    j["nearHips"] = NearHips(eng.world());
    j["frames"] = eng.framesRun();
    auto* rm = eng.GetModule<engine::RenderModule>();
    j["drawCalls"] = rm ? rm->lastStats().drawCalls : 0;
    j["firstFrameMs"] = timings.firstFrameMs >= 0 ? engine::Json(timings.firstFrameMs) : engine::Json(nullptr);
    j["startMs"] = timings.startMs >= 0 ? engine::Json(timings.startMs) : engine::Json(nullptr);
    j["frameMs"] = timings.frameMs;
    j["graphics"] = engine::RenderService::Device().HasGpu() ? "webgl2" : "none";
    j["graphicsError"] = graphicsError.empty() ? engine::RenderService::Device().GpuError() : graphicsError;
    engine::Vec3 at = engine::Input::mousePosition();
    j["pointer"] = {{"x", at.x}, {"y", at.y}, {"down", engine::Input::GetMouseButton(0)}};
    j["screen"] = {{"width", engine::Screen::width()},
                   {"height", engine::Screen::height()},
                   {"dpr", engine::Screen::dpiScale()}};
    j["scene"] = eng.activeScenePath();
    return j;
}

engine::Json WebButtonRect(engine::Engine& eng, const std::string& name) {
    for (engine::ui::Button* b : eng.world().FindObjectsOfType<engine::ui::Button>()) {
        if (!b->interactable || b->gameObject()->name() != name) continue;
        auto* rt = b->gameObject()->GetComponent<engine::ui::RectTransform>();
        if (!rt) continue;
        engine::Rect s = rt->ScreenRect();
        return {{"x", s.x}, {"y", s.y}, {"width", s.width}, {"height", s.height}};
    }
    return nullptr;
}
