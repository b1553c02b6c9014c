// A device handle held by an asset or component. A replaced device (a
// context that arrived late or was lost) has pools of its own, so the handle
// then reads as foreign there: "make it again".
#pragma once

#include "engine/render/render_service.h"

namespace engine::render_internal {

template <class H>
struct GpuSlot {
    H handle;

    // Whether the current engine's device holds the handle's object (never
    // makes a device, never logs).
    bool Current() const {
        const RenderDevice* device = RenderService::Existing();
        return device && device->Contains(handle);
    }
    void Set(H h) { handle = h; }
    // The handle if it belongs to the current device (to release it there).
    H TakeCurrent() {
        H h = Current() ? handle : H{};
        handle = {};
        return h;
    }
};

}  // namespace engine::render_internal
