// A platform with no window: frames go to the renderer's own framebuffer (when
// an EGL context can be made) or nowhere, and there is no input device
// (scripted input reaches the engine directly).
#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/audio/audio_module.h"
#include "engine/platform/internal/egl_context.h"
#include "engine/platform/platform.h"

namespace engine {

namespace {

class HeadlessPlatform final : public Platform {
public:
    explicit HeadlessPlatform(const PlatformConfig& config)
        : width_(config.width > 0 ? config.width : 1),
          height_(config.height > 0 ? config.height : 1),
          start_(std::chrono::steady_clock::now()),
          prefsDir_(config.PrefsFolder()) {
        // CRUSH_NO_GL=1 keeps the system's GL driver out of the process (the
        // sanitizer runs: the driver's own leaks are not ours to report).
        const char* noGl = std::getenv("CRUSH_NO_GL");
        if (noGl && *noGl && std::string(noGl) != "0") {
            error_ = "offscreen graphics switched off by CRUSH_NO_GL";
        } else if (config.offscreenGraphics) {
            if (!egl_.Create(config.preferGles)) error_ = "no offscreen GL context: " + egl_.error();
        } else {
            error_ = "offscreen graphics switched off";
        }
        input_.width = width_;
        input_.height = height_;
    }

    std::string_view Name() const override { return "headless"; }
    GraphicsApi Graphics() const override { return egl_.api(); }
    GlProcLoader ProcLoader() const override {
        return egl_.api() == GraphicsApi::None ? nullptr : &platform_internal::EglContext::GetProc;
    }
    bool HasDefaultFramebuffer() const override { return false; }
    const std::string& GraphicsError() const override { return error_; }

    const InputSnapshot& PollEvents() override {
        BeginPoll(width_, height_);
        return input_;
    }
    void SwapBuffers() override {}
    bool ShouldClose() const override { return closeRequested_; }
    void RequestClose() override { closeRequested_ = true; }
    double Time() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    bool Presents() const override { return false; }
    // Silent, unless a sound configuration asks for a recording.
    bool Sounds() const override { return AudioModule::RecordingRequested(); }
    std::optional<float> DefaultFrameTime() const override { return 1.0f / 60.0f; }
    std::unique_ptr<PrefsBackend> CreatePrefsBackend() override { return MakeFilePrefsBackend(prefsDir_); }

private:
    int width_, height_;
    std::chrono::steady_clock::time_point start_;
    std::string prefsDir_;
    platform_internal::EglContext egl_;
    std::string error_;
    bool closeRequested_ = false;
};

}  // namespace

std::unique_ptr<Platform> CreateHeadlessPlatform(const PlatformConfig& config) {
    return std::make_unique<HeadlessPlatform>(config);
}

}  // namespace engine
