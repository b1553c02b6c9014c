/*
 * Builds JSON snapshots of a running game from the board view helpers, the engine and static
 * services such as input and screen. WebStatus puts everything into one object, with NearHips
 * supplying the conveyor list, and WebButtonRect answers for a single button. WebStatus writes the
 * same keys on each call, with null or 0 where a source is missing, so a script can read a key
 * without first checking that it exists.
 */
#include "app/web_status.h"

#include "app/board_view.h"
#include "engine/core/input.h"
#include "engine/render/camera.h"
#include "engine/render/render_module.h"
#include "engine/render/render_service.h"

namespace {

// The stretch of conveyor reported around the hips, in metres along it
// before and behind them.
constexpr float kBefore = 3.0f;
constexpr float kBehind = 1.0f;

engine::Json NearHips(engine::World& w) {
    // Starting from an array makes an empty stretch of conveyor read as an empty list.
    engine::Json out = engine::Json::array();
    for (const board_view::NearItem& item : board_view::ItemsNearHips(w, kBefore, kBehind))
        out.push_back({{"kind", board_view::ItemKindName(item.kind)},
                       {"ahead", item.ahead},
                       {"enter", board_view::ToEnterSeat(item)},
                       {"leave", board_view::ToLeaveSeat(item)}});
    return out;
}

}  // namespace

engine::Json WebStatus(engine::Engine& eng, const WebTimings& timings, const std::string& graphicsError) {
    engine::Json j = engine::Json::object();
    j["state"] = board_view::CurrentStateName();
    j["lastState"] = board_view::LastStateName();
    const auto* game = board_view::Newest<Brastel::GameData>();
    const auto* player = board_view::Newest<Brastel::PlayerData>();
    // Both arms are wrapped in Json because the conditional needs one common type for a value and
    // null.
    j["sitting"] = game ? engine::Json(game->Sitting) : engine::Json(nullptr);
    j["progress"] = game ? engine::Json(game->progress) : engine::Json(nullptr);
    j["lives"] = game ? engine::Json(game->Lives) : engine::Json(nullptr);
    j["objectsDestroyed"] = game ? engine::Json(game->ObjectsDestroyed) : engine::Json(nullptr);
    j["objectsToWin"] = game ? engine::Json(game->ObjectsToWin) : engine::Json(nullptr);
    j["fail"] = game ? engine::Json(game->Fail) : engine::Json(nullptr);
    j["level"] = player ? engine::Json(player->Level) : engine::Json(nullptr);
    j["nearHips"] = NearHips(eng.world());
    // What a player of the page needs to time her by the built-in player's rule.
    j["seat"] = {{"sitSeconds", board_view::kSitSeconds},
                 {"standSeconds", board_view::kStandSeconds},
                 {"speed", board_view::ConveyorSpeed(eng)},
                 {"timeScale", eng.clock().timeScale()},
                 {"sit", board_view::WantsToSit(board_view::ItemsNearHips(eng.world(), kBefore, kBehind),
                                                board_view::ConveyorSpeed(eng))}};
    j["frames"] = eng.framesRun();
    auto* rm = eng.GetModule<engine::RenderModule>();
    j["drawCalls"] = rm ? rm->lastStats().drawCalls : 0;
    // A negative time means not reached yet and becomes null; 0 would count as a real time.
    // frameMs below is passed on as it is, so there 0 means no frame has been measured.
    j["firstFrameMs"] = timings.firstFrameMs >= 0 ? engine::Json(timings.firstFrameMs) : engine::Json(nullptr);
    j["startMs"] = timings.startMs >= 0 ? engine::Json(timings.startMs) : engine::Json(nullptr);
    j["frameMs"] = timings.frameMs;
    j["graphics"] = engine::RenderService::Device().HasGpu() ? "webgl2" : "none";
    // The caller's error comes first and the device's own is the fallback; if both are empty, so
    // is the text.
    j["graphicsError"] = graphicsError.empty() ? engine::RenderService::Device().GpuError() : graphicsError;
    engine::Vec3 at = engine::Input::mousePosition();
    j["pointer"] = {{"x", at.x}, {"y", at.y}, {"down", engine::Input::GetMouseButton(0)}};
    j["screen"] = {{"width", engine::Screen::width()},
                   {"height", engine::Screen::height()},
                   {"dpr", engine::Screen::dpiScale()},
                   {"sceneScale", engine::Screen::sceneScale()}};
    const engine::Camera* cam = engine::Camera::main();
    j["fieldOfView"] = cam ? engine::Json(cam->fieldOfView) : engine::Json(nullptr);
    j["scene"] = eng.activeScenePath();
    return j;
}

engine::Json WebButtonRect(engine::Engine& eng, const std::string& name) {
    auto s = board_view::ButtonScreenRect(eng.world(), name);
    // The nullptr converts to a JSON null, not to a null pointer, so the caller can dump the
    // result either way.
    if (!s) return nullptr;
    return {{"x", s->x}, {"y", s->y}, {"width", s->width}, {"height", s->height}};
}
