// The process's render device, shared by the render components, assets and
// the render module.
//
// Until Start is called (or after Shutdown) the device has no GPU: everything
// but drawing works, which is what tests and headless runs without a context
// get. Assets keep their data on the CPU and make their GPU copies in the
// current device on demand, so starting a new device (a context that arrives
// late, or is replaced) only costs re-uploads.
#pragma once

#include <cstdint>

#include "engine/render/render_device.h"

namespace engine {

class RenderService {
public:
    // The current device; a GPU-less one is made on first use. Never null.
    static RenderDevice& Device();
    // Replaces the device with one drawing through `context` (its GL context
    // must be current and outlive the device, until Shutdown).
    static void Start(const RenderContext& context, const RenderOptions& options = {});
    // Destroys the device and its GPU objects; call before the context goes.
    static void Shutdown();
    // Changes whenever the device is replaced; resources made in an older
    // device are no longer valid.
    static uint64_t Generation();
};

}  // namespace engine
