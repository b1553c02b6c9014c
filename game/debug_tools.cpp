#include "game/debug_tools.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/physics/physics_module.h"
#include "engine/render/draw_list.h"
#include "engine/render/render_device.h"
#include "engine/render/render_module.h"
#include "engine/render/render_service.h"

namespace {
// After the UI's hook ("ui"): hooks run in the order of their names.
constexpr const char* kOverlayHook = "~debug overlay";
}  // namespace

void DebugOverlay::SetShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    if (!shown) {
        engine::RenderModule::SetUiHook(engine_, kOverlayHook, {});
        engine::RenderService::Device(engine_).SetGlCallCounting(false);
        return;
    }
    windowStart_ = std::chrono::steady_clock::now();
    windowFrames_ = 0;
    windowAllocations_ = countAllocations_ ? countAllocations_() : 0;
    measured_ = false;
    engine::RenderModule::SetUiHook(engine_, kOverlayHook,
                                    [this](engine::DrawList& list, engine::RenderDevice& device) { Draw(list, device); });
}

void DebugOverlay::Measure() {
    ++windowFrames_;
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - windowStart_).count();
    if (seconds < 1) return;
    const size_t allocations = countAllocations_ ? countAllocations_() : 0;
    fps_ = windowFrames_ / seconds;
    allocationsPerSecond_ = static_cast<double>(allocations - windowAllocations_) / seconds;
    windowStart_ = now;
    windowFrames_ = 0;
    windowAllocations_ = allocations;
    measured_ = true;
}

void DebugOverlay::Draw(engine::DrawList& list, engine::RenderDevice& device) {
    // Counted from the frame after the one that turned counting on; a new
    // device (a context come back) is told again.
    device.SetGlCallCounting(true);
    Measure();
    const engine::FrameStats* stats = nullptr;
    engine::RenderModule::FrameTimes times;
    if (auto* render = engine_.GetModule<engine::RenderModule>()) {
        stats = &render->lastStats();
        times = render->lastTimes();
    }
    const auto* physics = engine_.GetModule<engine::PhysicsModule>();
    const size_t bodies = physics ? physics->BodyCount() : 0;

    // Formatted into fixed buffers and copied into the lines' kept memory,
    // so even a shown overlay takes (next to) nothing from the heap.
    char buf[96];
    auto set = [&](size_t line) { lines_[line].assign(buf); };
    if (measured_)
        std::snprintf(buf, sizeof buf, "%.1f fps", fps_);
    else
        std::snprintf(buf, sizeof buf, "-- fps");
    set(0);
    std::snprintf(buf, sizeof buf, "game %.2f ms  render %.2f ms", times.gameMs, times.renderMs);
    set(1);
    std::snprintf(buf, sizeof buf, "%d draw calls  %d GL calls", stats ? stats->drawCalls : 0,
                  stats ? stats->gl.total : 0);
    set(2);
    std::snprintf(buf, sizeof buf, "%zu objects  %zu bodies", engine_.world().ObjectCount(), bodies);
    set(3);
    if (!countAllocations_)
        std::snprintf(buf, sizeof buf, "allocations not counted");
    else if (measured_)
        std::snprintf(buf, sizeof buf, "%.0f allocations/s", allocationsPerSecond_);
    else
        std::snprintf(buf, sizeof buf, "-- allocations/s");
    set(4);

    // Sized to the screen's short side, so a phone's text is as legible as a window's.
    const float shortSide = static_cast<float>(list.width < list.height ? list.width : list.height);
    const float size = shortSide > 0 ? std::max(12.0f, shortSide * 0.03f) : 12.0f;
    const float lineHeight = size * 1.25f;
    const float width = size * 18;
    const float height = lineHeight * static_cast<float>(kLines) + size * 0.5f;
    // The bottom left corner: the HUD keeps the top, the hints the middle.
    const float top = height;
    engine::UiQuad back;
    back.rect = {0, top - height, width, height};
    back.color = engine::Color{0, 0, 0, 0.6f};
    list.AddQuad(back);
    engine::UiText look;
    look.style.sizePx = size;
    look.color = engine::Color{1, 1, 0.6f, 1};
    for (size_t i = 0; i < kLines; ++i) {
        look.rect = {size * 0.25f, top - size * 0.25f - lineHeight * static_cast<float>(i + 1), width, lineHeight};
        list.AddText(look, lines_[i]);
    }
}

std::string TakeScreenshot(engine::Engine& engine, const std::string& folder) {
    auto* render = engine.GetModule<engine::RenderModule>();
    if (!render || !render->drawing()) {
        engine::Log::Error("no screenshot: this run draws no frames");
        return "";
    }
    std::error_code ec;
    std::filesystem::path dir = folder.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(folder);
    if (ec) {
        engine::Log::Error("no screenshot: the working folder is unknown: " + ec.message());
        return "";
    }
    dir = std::filesystem::absolute(dir, ec);
    // The first free name, so earlier pictures of the same session stay.
    std::string path;
    for (int n = 1;; ++n) {
        path = (dir / ("crush-" + std::to_string(n) + ".png")).string();
        if (!std::filesystem::exists(path, ec)) break;
    }
    render->RequestScreenshot(path);
    return path;
}
