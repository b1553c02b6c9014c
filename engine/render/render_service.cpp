#include "engine/render/render_service.h"

#include <memory>

namespace engine {

namespace {

struct Holder {
    std::unique_ptr<RenderDevice> device;
    uint64_t generation = 1;
};

// Never freed: assets cached until process exit may release their handles
// after every other static is gone.
Holder& holder() {
    static Holder* h = new Holder;
    return *h;
}

}  // namespace

RenderDevice& RenderService::Device() {
    Holder& h = holder();
    if (!h.device) h.device = std::make_unique<RenderDevice>();
    return *h.device;
}

void RenderService::Start(const RenderContext& context, const RenderOptions& options) {
    Holder& h = holder();
    h.device.reset();
    ++h.generation;
    h.device = std::make_unique<RenderDevice>(context, options);
}

void RenderService::Shutdown() {
    Holder& h = holder();
    h.device.reset();
    ++h.generation;
}

uint64_t RenderService::Generation() { return holder().generation; }

}  // namespace engine
