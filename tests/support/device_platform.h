// A platform for tests whose "device" is a script: events given to it arrive
// at the next PollEvents through the same hooks a real backend reports to,
// and its clock moves only when told. Prefs live in memory.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/platform.h"

namespace testing_support {

class DevicePlatform : public engine::Platform {
public:
    explicit DevicePlatform(int width = 540, int height = 960) : width_(width), height_(height) {
        input_.width = width;
        input_.height = height;
    }

    // Device events for the next poll, in order.
    void Press(engine::Vec2 at) { events_.push_back([=, this] { OnPointerButton(true, at); }); }
    void Release(engine::Vec2 at) { events_.push_back([=, this] { OnPointerButton(false, at); }); }
    void Move(engine::Vec2 at) { events_.push_back([=, this] { OnPointerMove(at); }); }
    void KeyDown(const std::string& k) { events_.push_back([=, this] { OnKey(k, true); }); }
    void KeyUp(const std::string& k) { events_.push_back([=, this] { OnKey(k, false); }); }
    // The drawable area changes (a window resized, a phone turned): the next
    // poll reports the new size.
    void Resize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    // The player leaves outside a frame (a page hidden).
    void Leave() { NotifyLeave(); }
    // The player turns to another window, the game still in view; the
    // button held is let go, as a window system does then.
    void LoseFocus() {
        events_.push_back([this] {
            OnPointerButton(false, input_.pointer.position);
            RequestHold();
        });
    }
    // What a pad reads from the next poll on, as a backend reports it at
    // every poll (a pad at rest: Pad{}, as an unplugged one).
    using Pad = GamepadState;
    void SetPad(int pad, const Pad& state) { pads_[pad] = state; }
    // The screen's safe insets from the next poll on.
    void SetSafeInsets(const engine::ScreenInsets& insets) { input_.safeInsets = insets; }
    // The page is hidden (true) or shown again.
    void Hide(bool hidden) { SetHidden(hidden); }
    // The graphics context is lost for now (true) or back (false).
    bool lost = false;

    double clock = 0;  // what Time() answers
    // Called at every poll (a test moves the clock or throws from here).
    std::function<void()> onPoll;
    int swaps = 0;
    bool presents = true;
    bool sounds = false;  // what Sounds() answers
    std::optional<float> defaultFrameTime;
    engine::Haptics::Backend haptics;
    std::function<void(const std::string&)> analytics;

    std::string_view Name() const override { return "device"; }
    bool Sounds() const override { return sounds; }
    // A context the renderer can't use (no loader) unless left at None.
    engine::GraphicsApi graphics = engine::GraphicsApi::None;
    engine::GraphicsApi Graphics() const override { return graphics; }
    engine::GlProcLoader ProcLoader() const override { return nullptr; }
    bool HasDefaultFramebuffer() const override { return false; }
    const std::string& GraphicsError() const override { return error_; }
    bool GraphicsLost() const override { return lost; }
    const engine::InputSnapshot& PollEvents() override {
        if (onPoll) onPoll();
        BeginPoll(width_, height_);
        for (auto& e : events_) e();
        events_.clear();
        for (const auto& [pad, state] : pads_) OnGamepad(pad, state);
        return input_;
    }
    void SwapBuffers() override { ++swaps; }
    bool ShouldClose() const override { return closed_; }
    void RequestClose() override { closed_ = true; }
    double Time() const override { return clock; }
    bool Presents() const override { return presents; }
    std::optional<float> DefaultFrameTime() const override { return defaultFrameTime; }
    engine::Haptics::Backend HapticsBackend() override { return haptics; }
    std::function<void(const std::string&)> AnalyticsSink() override { return analytics; }
    std::unique_ptr<engine::PrefsBackend> CreatePrefsBackend() override { return nullptr; }

private:
    int width_, height_;
    std::vector<std::function<void()>> events_;
    std::map<int, Pad> pads_;
    std::string error_ = "no graphics in tests";
    bool closed_ = false;
};

}  // namespace testing_support
