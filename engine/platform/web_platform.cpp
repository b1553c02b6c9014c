// The browser backend: a canvas with a WebGL 2 context, its touch and mouse
// events, the window's keys and the page's clock.
//
// The browser delivers events between frames, while Platform's input state
// belongs to one poll; so events are kept in arrival order and replayed at
// the next PollEvents, after the poll's edges are cleared. Positions are kept
// in CSS pixels relative to the page and turned into drawing-buffer pixels at
// the poll, with the size the frame will be drawn at.
//
// The drawing buffer has the device's pixels per CSS pixel, so the HUD and its
// text are drawn as sharp as the screen shows them. The 3D scene is drawn at
// RenderScale's pixels per CSS pixel and stretched over the buffer: the
// device's ratio while frames keep up, fewer on a GPU too weak for them; on
// one too weak even then, the buffer too has fewer (at least 2 per CSS
// pixel), and the browser stretches it over the canvas.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/render/render_scale.h"
#include "engine/platform/web_platform.h"

namespace engine {

namespace {

// The canvas's top-left corner in the page's client coordinates (CSS pixels).
EM_JS(void, crush_canvas_origin, (const char* id, double* left, double* top), {
    var c = document.getElementById(UTF8ToString(id));
    var r = c ? c.getBoundingClientRect() : { left: 0, top: 0 };
    HEAPF64[left >> 3] = r.left;
    HEAPF64[top >> 3] = r.top;
});

// Info lines (analytics included) reach the console only when the page was
// opened with ?debug: a player's console stays quiet.
EM_JS(void, crush_debug_line, (const char* line), {
    if (window.crush && typeof window.crush.debugLine === "function") window.crush.debugLine(UTF8ToString(line));
});

// The screen's safe-area insets in CSS pixels (left, top, right, bottom), as
// the page's element "safe-area" has them for padding: the browser's
// env(safe-area-inset-*). Zero without the element.
EM_JS(void, crush_safe_insets, (double* out), {
    var e = document.getElementById("safe-area");
    var s = e ? getComputedStyle(e) : null;
    var sides = ["paddingLeft", "paddingTop", "paddingRight", "paddingBottom"];
    for (var i = 0; i < 4; ++i) HEAPF64[(out >> 3) + i] = s ? parseFloat(s[sides[i]]) || 0 : 0;
});

// Whether the page has had its first user activation; browsers without the
// question let sound start at any time.
EM_JS(int, crush_page_activated, (), {
    return !navigator.userActivation || navigator.userActivation.hasBeenActive ? 1 : 0;
});

// KeyboardEvent.code to the names engine::Input uses; empty for other keys.
std::string KeyName(const char* code) {
    std::string c = code;
    if (c.size() == 4 && c.compare(0, 3, "Key") == 0 && c[3] >= 'A' && c[3] <= 'Z') return c.substr(3);
    if (c.size() == 6 && c.compare(0, 5, "Digit") == 0) return c.substr(5);
    if (c.size() >= 2 && c.size() <= 3 && c[0] == 'F' && c[1] >= '1' && c[1] <= '9') {
        int n = std::atoi(c.c_str() + 1);
        if (n >= 1 && n <= 12) return c;
    }
    static const std::pair<const char*, const char*> kNames[] = {
        {"Space", "Space"},         {"Enter", "Enter"},          {"NumpadEnter", "Enter"},
        {"Escape", "Escape"},       {"Backspace", "Backspace"},  {"Tab", "Tab"},
        {"ArrowUp", "Up"},          {"ArrowDown", "Down"},       {"ArrowLeft", "Left"},
        {"ArrowRight", "Right"},    {"ShiftLeft", "LeftShift"},  {"ShiftRight", "RightShift"},
        {"ControlLeft", "LeftCtrl"}, {"ControlRight", "RightCtrl"}, {"AltLeft", "LeftAlt"},
        {"AltRight", "RightAlt"},   {"Minus", "Minus"},          {"Equal", "Equals"},
        {"Comma", "Comma"},         {"Period", "Period"},        {"Slash", "Slash"},
    };
    for (auto& [from, to] : kNames)
        if (c == from) return to;
    return {};
}

// Keys whose browser default (scrolling the page, its find bar) would fight the game.
bool SwallowsDefault(const std::string& name) {
    return name == "Space" || name == "Up" || name == "Down" || name == "Left" || name == "Right" || name == "F3";
}

// The GL loader handed to the renderer (see WebPlatform::ProcLoader).
void* NoEntryPointByName(const char*) { return nullptr; }

// The mouse events a browser may synthesise after a touch arrive within this
// long (milliseconds); they are the same finger and are ignored.
constexpr double kTouchMouseGuardMs = 800;
// A lost WebGL context that the browser has not given back after this long
// with the page shown (milliseconds) is given up: the page says so.
constexpr double kRestoreWaitMs = 10000;

class WebPlatform final : public Platform {
public:
    WebPlatform(const std::string& canvasId, const PlatformConfig& config)
        : id_(canvasId), selector_("#" + canvasId), prefsKey_(config.prefs.empty() ? "crush.prefs" : config.prefs) {
        start_ = emscripten_get_now();
        CreateContext();
        const char* sel = selector_.c_str();
        emscripten_set_touchstart_callback(sel, this, true, &WebPlatform::OnTouch);
        emscripten_set_touchmove_callback(sel, this, true, &WebPlatform::OnTouch);
        emscripten_set_touchend_callback(sel, this, true, &WebPlatform::OnTouch);
        emscripten_set_touchcancel_callback(sel, this, true, &WebPlatform::OnTouch);
        emscripten_set_mousedown_callback(sel, this, true, &WebPlatform::OnMouse);
        // Up and move from the whole window, so a drag that leaves the canvas still ends.
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebPlatform::OnMouse);
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebPlatform::OnMouse);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebPlatform::OnKeyEvent);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebPlatform::OnKeyEvent);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebPlatform::OnBlur);
        emscripten_set_webglcontextlost_callback(sel, this, true, &WebPlatform::OnContextLost);
        emscripten_set_webglcontextrestored_callback(sel, this, true, &WebPlatform::OnContextRestored);
        emscripten_set_visibilitychange_callback(this, true, &WebPlatform::OnVisibility);
        emscripten_set_beforeunload_callback(this, &WebPlatform::OnUnload);
        UpdateSize();
        input_.width = width_;
        input_.height = height_;
    }

    ~WebPlatform() override {
        emscripten_html5_remove_all_event_listeners();
        if (context_ > 0) emscripten_webgl_destroy_context(context_);
    }

    std::string_view Name() const override { return "web"; }
    // The browser holds the sound back until the page's first activation; the
    // sound's context is made only then, so the browser has nothing to refuse.
    bool Sounds() const override { return true; }
    bool SoundAllowed() const override { return crush_page_activated() != 0; }
    GraphicsApi Graphics() const override { return context_ > 0 ? GraphicsApi::GLES30 : GraphicsApi::None; }
    bool GraphicsLost() const override { return lostSinceMs_ >= 0; }
    // The renderer takes the browser's GL entry points at link time
    // (gl_api.cpp), so the loader it is handed finds nothing by name:
    // emscripten_webgl_get_proc_address would bring the bindings of every
    // WebGL 2 call into the page, where it uses about seventy.
    GlProcLoader ProcLoader() const override { return context_ > 0 ? &NoEntryPointByName : nullptr; }
    bool HasDefaultFramebuffer() const override { return true; }
    const std::string& GraphicsError() const override { return error_; }
    // The shadow map is drawn again every frame, whatever the render scale.
    // On a phone's screen a quarter of the desktop's texels blurs the soft
    // shadows no more than their filtered edge already does.
    int ShadowMapSize() const override { return 1024; }

    const InputSnapshot& PollEvents() override {
        double now = emscripten_get_now();
        if (lastPollMs_ > 0) scale_.Frame(now - lastPollMs_);
        // Frames come only while the page is shown: the wait counts from then.
        if (lostSinceMs_ >= 0 && lastPollMs_ > 0 && now - lastPollMs_ < kRestoreWaitMs) lostMs_ += now - lastPollMs_;
        if (lostSinceMs_ >= 0 && lostMs_ > kRestoreWaitMs) GiveUpContext();
        lastPollMs_ = now;
        UpdateSize();
        BeginPoll(width_, height_);
        for (const Pending& e : pending_) {
            switch (e.kind) {
                case Pending::Down: OnPointerButton(true, ToPixels(e.x, e.y)); break;
                case Pending::Up: OnPointerButton(false, ToPixels(e.x, e.y)); break;
                case Pending::Move: OnPointerMove(ToPixels(e.x, e.y)); break;
                case Pending::KeyDown: OnKey(e.key, true); break;
                case Pending::KeyUp: OnKey(e.key, false); break;
            }
        }
        pending_.clear();
        return input_;
    }

    // The browser shows the frame when the animation-frame callback returns.
    void SwapBuffers() override {}
    bool ShouldClose() const override { return closeRequested_; }
    void RequestClose() override { closeRequested_ = true; }
    double Time() const override { return (emscripten_get_now() - start_) / 1000.0; }

    // The browser's animation frame: main returns and the page keeps running.
    void DriveFrames(std::function<bool()> frame) override {
        frame_ = std::move(frame);
        emscripten_set_main_loop_arg(&WebPlatform::OnAnimationFrame, this, 0, false);
    }

    std::unique_ptr<PrefsBackend> CreatePrefsBackend() override { return MakeLocalStoragePrefsBackend(prefsKey_); }
    Haptics::Backend HapticsBackend() override { return WebHapticsBackend(); }
    // The page's console, where the browser test and a curious player read them.
    std::function<void(const std::string&)> AnalyticsSink() override {
        return [](const std::string& line) { crush_debug_line(("analytics " + line).c_str()); };
    }

private:
    struct Pending {
        enum Kind { Down, Up, Move, KeyDown, KeyUp } kind;
        double x = 0, y = 0;  // client CSS pixels
        std::string key;
    };

    // The page has made the context already, with the attributes the game
    // draws with (web/page.js, in a task of its own: a browser may take a
    // couple of hundred milliseconds to make one); this takes it over.
    // Without one from the page (a browser without WebGL 2) the browser is
    // asked once more, with its default attributes, and says no again.
    void CreateContext() {
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.majorVersion = 2;
        attrs.minorVersion = 0;
        context_ = emscripten_webgl_create_context(selector_.c_str(), &attrs);
        if (context_ <= 0) {
            error_ = "the browser gave no WebGL 2 context for " + selector_ + " (error " + std::to_string(context_) + ")";
            context_ = 0;
            return;
        }
        if (emscripten_webgl_make_context_current(context_) != EMSCRIPTEN_RESULT_SUCCESS) {
            error_ = "the WebGL 2 context of " + selector_ + " could not be made current";
            emscripten_webgl_destroy_context(context_);
            context_ = 0;
        }
    }

    // The drawing buffer follows the canvas's CSS size times the buffer's
    // scale; the scene's share of it is the scene's scale over that one.
    void UpdateSize() {
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size(selector_.c_str(), &cssW, &cssH);
        double device = emscripten_get_device_pixel_ratio();
        if (!(device > 0)) device = 1;
        if (device != scale_.deviceRatio()) scale_.SetDeviceRatio(device);
        double ratio = scale_.bufferScale();
        cssW_ = cssW > 0 ? cssW : 1;
        cssH_ = cssH > 0 ? cssH : 1;
        int w = std::max(1, static_cast<int>(std::lround(cssW_ * ratio)));
        int h = std::max(1, static_cast<int>(std::lround(cssH_ * ratio)));
        if (w != width_ || h != height_) {
            // Setting a size, even the one it has, makes the browser clear
            // and allocate the drawing buffer again: a canvas the page sized
            // already (web/page.js) is left as it is.
            int nowW = 0, nowH = 0;
            emscripten_get_canvas_element_size(selector_.c_str(), &nowW, &nowH);
            if (nowW != w || nowH != h) emscripten_set_canvas_element_size(selector_.c_str(), w, h);
            width_ = w;
            height_ = h;
            // A finger held still is somewhere else in pixels of the new size.
            if (hasPointer_) Push(Pending::Move, pointerX_, pointerY_);
        }
        double insets[4];
        crush_safe_insets(insets);
        auto px = [&](double css) { return static_cast<int>(std::lround(css * ratio)); };
        input_.safeInsets = {px(insets[0]), px(insets[1]), px(insets[2]), px(insets[3])};
        Screen::SetDpiScale(static_cast<float>(ratio));
        Screen::SetSceneScale(static_cast<float>(scale_.scale() / ratio));
        crush_canvas_origin(id_.c_str(), &left_, &top_);
    }

    Vec2 ToPixels(double clientX, double clientY) const {
        double x = (clientX - left_) * width_ / cssW_;
        double yDown = (clientY - top_) * height_ / cssH_;
        return {static_cast<float>(x), static_cast<float>(height_ - yDown)};
    }

    void Push(Pending::Kind kind, double x, double y) {
        pending_.push_back({kind, x, y, {}});
        pointerX_ = x;
        pointerY_ = y;
        hasPointer_ = true;
    }

    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
        auto* self = static_cast<WebPlatform*>(user);
        self->lastTouchMs_ = emscripten_get_now();
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            double x = t.clientX, y = t.clientY;
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                // Later fingers are ignored while the first one is down.
                if (self->finger_ >= 0) continue;
                self->finger_ = t.identifier;
                self->Push(Pending::Down, x, y);
            } else if (t.identifier == self->finger_) {
                if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                    self->Push(Pending::Move, x, y);
                } else {
                    self->finger_ = -1;
                    self->Push(Pending::Up, x, y);
                }
            }
        }
        // No scrolling, zooming or synthesised mouse events under the game.
        return EM_TRUE;
    }

    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
        auto* self = static_cast<WebPlatform*>(user);
        if (self->finger_ >= 0 || emscripten_get_now() - self->lastTouchMs_ < kTouchMouseGuardMs) return EM_FALSE;
        double x = e->clientX, y = e->clientY;
        switch (type) {
            case EMSCRIPTEN_EVENT_MOUSEDOWN:
                if (e->button != 0) return EM_FALSE;
                self->mouseDown_ = true;
                self->Push(Pending::Down, x, y);
                return EM_TRUE;
            case EMSCRIPTEN_EVENT_MOUSEUP:
                if (e->button != 0 || !self->mouseDown_) return EM_FALSE;
                self->mouseDown_ = false;
                self->Push(Pending::Up, x, y);
                return EM_FALSE;
            default:
                self->Push(Pending::Move, x, y);
                return EM_FALSE;
        }
    }

    static EM_BOOL OnKeyEvent(int type, const EmscriptenKeyboardEvent* e, void* user) {
        auto* self = static_cast<WebPlatform*>(user);
        std::string name = KeyName(e->code);
        if (name.empty()) return EM_FALSE;
        if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
            if (!e->repeat) self->pending_.push_back({Pending::KeyDown, 0, 0, name});
        } else {
            self->pending_.push_back({Pending::KeyUp, 0, 0, name});
        }
        return SwallowsDefault(name) ? EM_TRUE : EM_FALSE;
    }

    // Releases that happen while the page has no focus never arrive; let go of everything.
    static EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* user) {
        auto* self = static_cast<WebPlatform*>(user);
        for (const std::string& k : self->input_.keysHeld) self->pending_.push_back({Pending::KeyUp, 0, 0, k});
        if (self->mouseDown_ || self->finger_ >= 0) {
            Vec2 p = self->input_.pointer.position;
            // Back to client coordinates, so the release lands where the pointer was.
            double x = self->left_ + p.x * self->cssW_ / self->width_;
            double y = self->top_ + (self->height_ - static_cast<double>(p.y)) * self->cssH_ / self->height_;
            self->Push(Pending::Up, x, y);
        }
        self->mouseDown_ = false;
        self->finger_ = -1;
        return EM_FALSE;
    }

    static void OnAnimationFrame(void* user) {
        auto* self = static_cast<WebPlatform*>(user);
        if (!self->frame_()) emscripten_cancel_main_loop();
    }

    // A hidden page may never come back (a phone drops background tabs), and
    // closing a tab hides it first; both count as leaving.
    static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
        auto* self = static_cast<WebPlatform*>(user);
        self->SetHidden(e->hidden);
        if (e->hidden) self->NotifyLeave();
        return EM_FALSE;
    }
    static const char* OnUnload(int, const void*, void* user) {
        static_cast<WebPlatform*>(user)->NotifyLeave();
        return nullptr;  // no "leave this page?" question
    }

    // Taking the default away is what lets the browser give the context
    // back; the runner drops the GPU objects meanwhile and makes them again
    // on the context restored.
    static EM_BOOL OnContextLost(int, const void*, void* user) {
        auto* self = static_cast<WebPlatform*>(user);
        self->lostSinceMs_ = emscripten_get_now();
        self->lostMs_ = 0;
        return EM_TRUE;
    }
    static EM_BOOL OnContextRestored(int, const void*, void* user) {
        auto* self = static_cast<WebPlatform*>(user);
        if (self->lostSinceMs_ < 0) return EM_FALSE;
        self->lostSinceMs_ = -1;
        // The same context object, working again with nothing in it.
        if (self->context_ > 0 && emscripten_webgl_make_context_current(self->context_) != EMSCRIPTEN_RESULT_SUCCESS) {
            self->error_ = "the WebGL 2 context of " + self->selector_ + " came back but could not be made current";
            self->context_ = 0;
        }
        return EM_TRUE;
    }
    void GiveUpContext() {
        lostSinceMs_ = -1;
        context_ = 0;
        error_ = "the browser did not give the WebGL context back within " +
                 std::to_string(static_cast<int>(kRestoreWaitMs / 1000)) + " seconds";
    }

    std::string id_;
    std::string selector_;
    std::string prefsKey_;
    std::function<bool()> frame_;
    double start_ = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    std::string error_;
    // When the context was lost (emscripten_get_now), -1 while it works; and
    // how long it has been lost with the page shown.
    double lostSinceMs_ = -1;
    double lostMs_ = 0;
    int width_ = 0, height_ = 0;
    double cssW_ = 1, cssH_ = 1;
    double left_ = 0, top_ = 0;
    std::vector<Pending> pending_;
    long finger_ = -1;  // identifier of the touch that is the pointer; -1 when none
    bool mouseDown_ = false;
    double lastTouchMs_ = -1e9;
    bool closeRequested_ = false;
    RenderScale scale_{1};
    double lastPollMs_ = 0;
    // Where the pointer's last event put it (client CSS pixels).
    double pointerX_ = 0, pointerY_ = 0;
    bool hasPointer_ = false;
};

}  // namespace

std::unique_ptr<Platform> CreateWebPlatform(const std::string& canvasId, const PlatformConfig& config) {
    return std::make_unique<WebPlatform>(canvasId, config);
}

}  // namespace engine
