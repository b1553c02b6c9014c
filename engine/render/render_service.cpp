/*
 * Holds each engine's device in a service. Device fills an empty slot on demand, Start and
 * Shutdown act on the current engine's slot, and Existing only looks.
 */
#include "engine/render/render_service.h"

#include <memory>

#include "engine/core/engine.h"

namespace engine {

namespace {

struct RenderState final : EngineService {
    std::unique_ptr<RenderDevice> device;
};

RenderState& state() { return Engine::CurrentFor("RenderService").Service<RenderState>(); }

}  // namespace

RenderDevice& RenderService::Device() { return Device(Engine::CurrentFor("RenderService")); }

RenderDevice& RenderService::Device(Engine& engine) {
    RenderState& s = engine.Service<RenderState>();
    if (!s.device) s.device = std::make_unique<RenderDevice>();
    return *s.device;
}

void RenderService::Start(const RenderContext& context, const RenderOptions& options) {
    RenderState& s = state();
    // Emptied first so the old device is destroyed before the new one is constructed; the
    // assignment alone would have both alive at once.
    s.device.reset();
    s.device = std::make_unique<RenderDevice>(context, options);
}

void RenderService::Shutdown() {
    RenderState& s = state();
    s.device.reset();
}

RenderDevice* RenderService::Existing() {
    Engine* e = Engine::Current();
    return e ? Existing(*e) : nullptr;
}

RenderDevice* RenderService::Existing(Engine& engine) { return engine.Service<RenderState>().device.get(); }

}  // namespace engine
