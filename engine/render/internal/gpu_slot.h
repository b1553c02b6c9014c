// A device handle held by an asset or component, tagged with the device it
// was made in, so a replaced device reads as "make it again".
#pragma once

#include <cstdint>

#include "engine/render/render_service.h"

namespace engine::render_internal {

template <class H>
struct GpuSlot {
    H handle;
    uint64_t generation = 0;

    bool Current() const { return handle && generation == RenderService::Generation(); }
    void Set(H h) {
        handle = h;
        generation = RenderService::Generation();
    }
    // The handle if it belongs to the current device (to release it there).
    H TakeCurrent() {
        H h = Current() ? handle : H{};
        handle = {};
        generation = 0;
        return h;
    }
};

}  // namespace engine::render_internal
