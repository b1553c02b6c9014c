// The render device of the current engine (each engine has its own), shared
// by the render components, assets and the render module. It goes with its
// engine, after the engine's assets.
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

class Engine;

class RenderService {
public:
    // The current engine's device (or `engine`'s); a GPU-less one is made on
    // first use. Never null.
    static RenderDevice& Device();
    static RenderDevice& Device(Engine& engine);
    // Replaces the device with one drawing through `context` (its GL context
    // must be current and outlive the device, until Shutdown).
    static void Start(const RenderContext& context, const RenderOptions& options = {});
    // Destroys the device and its GPU objects; call before the context goes.
    static void Shutdown();
    // The current engine's device if it has made one, else null (also when
    // there is no engine). Never makes one: for releasing what a device holds.
    // Handles of a replaced device, or of another engine's, are foreign to
    // this one (engine/core/slot_pool.h): its Contains says no.
    static RenderDevice* Existing();
    // `engine`'s device if it has made one, else null. Makes the engine's
    // render state (not a device) if need be: a service made after it goes
    // before it, while the device is still there.
    static RenderDevice* Existing(Engine& engine);
};

}  // namespace engine
