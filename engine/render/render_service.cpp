/*
 * Keeps one render device per engine as an engine service, paired with a generation number that
 * tells its handles from those of other devices. Device() builds a GPU-less device when none
 * exists; Start and Shutdown act on the current engine and renew the number.
 */
#include "engine/render/render_service.h"

#include <memory>

#include "engine/core/engine.h"

namespace engine {

namespace {

// Unique over the process, so a handle made in one engine's device never
// passes for one of another engine's.
uint64_t NewGeneration() {
    static uint64_t next = 1;
    return next++;
}

struct RenderState final : EngineService {
    std::unique_ptr<RenderDevice> device;
    uint64_t generation = NewGeneration();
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
    // The old device is destroyed before the new one is built; assigning straight over it would
    // construct the new one first.
    s.device.reset();
    s.generation = NewGeneration();
    s.device = std::make_unique<RenderDevice>(context, options);
}

void RenderService::Shutdown() {
    RenderState& s = state();
    s.device.reset();
    // Renewed already here, so a device that Device() makes later starts under a fresh number.
    s.generation = NewGeneration();
}

uint64_t RenderService::Generation() {
    Engine* e = Engine::Current();
    return e ? Generation(*e) : 0;
}

uint64_t RenderService::Generation(Engine& engine) { return engine.Service<RenderState>().generation; }

}  // namespace engine
