#include "engine/render/render_module.h"

#include <map>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/render_service.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

ENGINE_MODULE(RenderModule);

namespace {
std::map<std::string, RenderModule::UiHook>& uiHooks() {
    static auto* hooks = new std::map<std::string, RenderModule::UiHook>;
    return *hooks;
}
}  // namespace

RenderModule::RenderModule() : engine_(Engine::Current()) {}

RenderModule* RenderModule::Install(Engine& engine) {
    if (auto* m = engine.GetModule<RenderModule>()) return m;
    auto m = std::make_unique<RenderModule>();
    m->engine_ = &engine;
    return static_cast<RenderModule*>(engine.AddModule(std::move(m)));
}

void RenderModule::SetUiHook(const std::string& name, UiHook hook) {
    if (hook)
        uiHooks()[name] = std::move(hook);
    else
        uiHooks().erase(name);
}

void RenderModule::BuildDrawList() {
    list_.Clear();
    list_.width = Screen::width();
    list_.height = Screen::height();
    if (!engine_) return;
    World* world = &engine_->world();

    Camera* main = Camera::main();
    for (Camera* c : Camera::allCameras()) {
        CameraDesc d = c->Describe();
        if (RenderTexture* t = c->targetTexture.get()) d.target = t->GpuTarget();
        d.main = c == main;
        list_.cameras.push_back(d);
    }
    if (Light* l = Light::main()) {
        list_.hasLight = true;
        list_.light = l->Describe();
    }
    for (Renderer* r : Renderer::All())
        if (r->ShouldDraw() && r->gameObject()->world() == world) r->AddDraws(list_);
}

void RenderModule::Render() {
    BuildDrawList();
    RenderDevice& device = RenderService::Device();
    for (auto& [name, hook] : uiHooks()) hook(list_, device);
    stats_ = device.Submit(list_);
    if (!screenshotPath_.empty()) {
        std::string error;
        if (SaveScreenshot(screenshotPath_, &error))
            Log::Info("screenshot written to " + screenshotPath_);
        else
            Log::Error("the screenshot file " + (screenshotError_ = error));
        screenshotPath_.clear();
    }
}

bool RenderModule::SaveScreenshot(const std::string& path, std::string* error) {
    return RenderService::Device().SaveScreenshot(path, error);
}

}  // namespace engine
