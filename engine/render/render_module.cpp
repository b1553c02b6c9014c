#include "engine/render/render_module.h"

#include <algorithm>
#include <map>

#include "engine/core/assets.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/internal/frame_plan.h"
#include "engine/render/light.h"
#include "engine/render/render_service.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

ENGINE_MODULE(RenderModule);

namespace {
// Room for the texts of the fullest screen (a level's result over the play
// counters) and for their longest lines, made when a scene loads.
constexpr size_t kKeptTexts = 96;
constexpr size_t kKeptTextBytes = 96;
// An engine's hooks: kept by the engine, so they can be set before or after
// its render module exists.
struct UiHooks final : EngineService {
    std::map<std::string, RenderModule::UiHook> hooks;
};
}  // namespace

RenderModule* RenderModule::Install(Engine& engine) {
    if (auto* m = engine.GetModule<RenderModule>()) return m;
    return static_cast<RenderModule*>(engine.AddModule(std::make_unique<RenderModule>(engine)));
}

void RenderModule::SetUiHook(const std::string& name, UiHook hook) {
    SetUiHook(Engine::CurrentFor("RenderModule::SetUiHook"), name, std::move(hook));
}

void RenderModule::SetUiHook(Engine& engine, const std::string& name, UiHook hook) {
    auto& hooks = engine.Service<UiHooks>().hooks;
    if (hook)
        hooks[name] = std::move(hook);
    else
        hooks.erase(name);
}

void RenderModule::BuildDrawList() {
    list_.Clear();
    list_.width = engine().screen().width();
    list_.height = engine().screen().height();
    list_.sceneScale = engine().screen().sceneScale();
    World& world = engine().world();

    Camera* main = Camera::main(world);
    Camera::allCameras(world, cameras_);
    for (Camera* c : cameras_) {
        CameraDesc d = c->Describe();
        if (RenderTexture* t = c->targetTexture.get()) d.target = t->GpuTarget();
        d.main = c == main;
        list_.cameras.push_back(d);
    }
    if (Light* l = Light::main(world)) {
        list_.hasLight = true;
        list_.light = l->Describe();
    }
    for (Renderer* r : world.Components<Renderer>())
        if (r->ShouldDraw()) r->AddDraws(list_);
}

void RenderModule::ReserveStorage() {
    list_.draws.reserve(4 * list_.draws.size() + 64);
    render_internal::ReservePlanner(list_.draws.capacity());
    list_.ReserveTexts(kKeptTexts, kKeptTextBytes);
    if (!drawing_) return;
    // In the order of their paths, so the device's handles come out alike
    // wherever the run is repeated.
    // Lists that keep their memory for the next scene (paths are unique).
    auto& textures = texturesByPath_;
    auto& materials = materialsByPath_;
    textures.clear();
    materials.clear();
    for (auto& [path, asset] : engine().assets().assets)
        if (auto* t = dynamic_cast<Texture*>(asset.get())) textures.emplace_back(path, t);
        else if (auto* sprite = dynamic_cast<Sprite*>(asset.get()); sprite && sprite->texture)
            textures.emplace_back(path, sprite->texture.get());
    for (auto& [path, asset] : engine().assets().assets)
        if (auto* m = dynamic_cast<Material*>(asset.get())) materials.emplace_back(path, m);
    auto byPath = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(textures.begin(), textures.end(), byPath);
    std::sort(materials.begin(), materials.end(), byPath);
    for (auto& [path, t] : textures) t->GpuHandle();
    // Their device entries too, for the copies of templates spawned in play.
    for (auto& [path, m] : materials) m->GpuHandle();
    // The views name the cache's keys: not kept past this call.
    textures.clear();
    materials.clear();
}

void RenderModule::BeginFrame() { frameStart_ = std::chrono::steady_clock::now(); }

void RenderModule::Render() {
    using Ms = std::chrono::duration<double, std::milli>;
    const auto start = std::chrono::steady_clock::now();
    times_.gameMs = Ms(start - frameStart_).count();
    times_.renderMs = 0;
    if (!drawing_) return;
    BuildDrawList();
    RenderDevice& device = RenderService::Device(engine());
    for (auto& [name, hook] : engine().Service<UiHooks>().hooks) hook(list_, device);
    stats_ = device.Submit(list_);
    times_.renderMs = Ms(std::chrono::steady_clock::now() - start).count();
    if (!screenshotPath_.empty()) {
        std::string error;
        if (SaveScreenshot(screenshotPath_, &error)) {
            Log::Info("screenshot written to " + screenshotPath_);
            if (onScreenshotWritten) onScreenshotWritten(screenshotPath_);
        } else {
            Log::Error("the screenshot file " + (screenshotError_ = error));
        }
        screenshotPath_.clear();
    }
}

bool RenderModule::SaveScreenshot(const std::string& path, std::string* error) {
    return RenderService::Device(engine()).SaveScreenshot(path, error);
}

}  // namespace engine
