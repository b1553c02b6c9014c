// The render step of the frame: collects the scene's cameras, light and
// renderers, adds the 2D layers' draws, and submits it all to the render
// device (RenderService::Device()).
//
// Registered with the engine's module list (Engine::InstallModules adds it);
// RenderModule::Install adds it to one engine by hand (tests).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/draw_list.h"
#include "engine/render/render_device.h"

namespace engine {

class Camera;
class Material;
class Texture;

class RenderModule final : public Module {
public:
    explicit RenderModule(Engine& engine) : Module(engine) {}
    static RenderModule* Install(Engine& engine);

    const char* Name() const override { return "render"; }
    // After every other module's render hook.
    int Order() const override { return 1000; }
    void BeginFrame() override;
    void Render() override;
    // Room in the draw list for a busier frame than the scene's first, and
    // every texture and material loaded so far sent to the device (while
    // drawing), so the first drawing of one in play (a crushed item's
    // texture, put on the body) costs no copy of its pixels.
    void ReserveStorage() override;

    // Whether frames are built and submitted at all. A platform that shows
    // nothing (headless) switches drawing off: the draw list, the mesh and
    // shadow plans and the text layout are then never made, and the game
    // plays the same. On by default; lastStats() and lastDrawList() keep the
    // last frame drawn.
    void SetDrawing(bool on) { drawing_ = on; }
    bool drawing() const { return drawing_; }

    // A 2D layer (the UI): called every frame after the scene's meshes are
    // listed, to append screen-space quads and texts (pixels, origin
    // bottom-left; list.width x list.height is the screen). Hooks run in the
    // order of their names; setting a name again replaces its hook, an empty
    // hook removes it. Hooks belong to an engine (the current one when not
    // given) and go with it.
    using UiHook = std::function<void(DrawList& list, RenderDevice& device)>;
    static void SetUiHook(const std::string& name, UiHook hook);
    static void SetUiHook(Engine& engine, const std::string& name, UiHook hook);

    // The figures and the draw list of the last frame drawn.
    const FrameStats& lastStats() const { return stats_; }
    const DrawList& lastDrawList() const { return list_; }

    // Wall-clock milliseconds of the last frame: `game` from the start of the
    // frame to the render step (physics, scripts, tweens), `render` the
    // render step itself (building the draw list and submitting it; zero
    // while drawing is off). Measured every frame at the cost of three clock
    // reads; nothing in play depends on them.
    struct FrameTimes {
        double gameMs = 0;
        double renderMs = 0;
    };
    const FrameTimes& lastTimes() const { return times_; }

    // Writes the next frame drawn to a PNG file (errors go to the log and
    // stay in screenshotError()).
    void RequestScreenshot(std::string path) { screenshotPath_ = std::move(path); }
    // Called with the path of each requested screenshot once it is written
    // (the web page offers the file as a download); empty: nothing is called.
    std::function<void(const std::string& path)> onScreenshotWritten;
    // "PATH: reason" when the requested screenshot could not be written.
    const std::string& screenshotError() const { return screenshotError_; }
    // Writes the last frame drawn now; call before the platform swaps buffers.
    bool SaveScreenshot(const std::string& path, std::string* error = nullptr);

private:
    void BuildDrawList();

    DrawList list_;
    std::vector<Camera*> cameras_;  // kept between frames
    // ReserveStorage's lists by asset path, kept for the next scene's.
    std::vector<std::pair<std::string_view, Texture*>> texturesByPath_;
    std::vector<std::pair<std::string_view, Material*>> materialsByPath_;
    FrameStats stats_;
    FrameTimes times_;
    std::chrono::steady_clock::time_point frameStart_;
    std::string screenshotPath_, screenshotError_;
    bool drawing_ = true;
};

}  // namespace engine
