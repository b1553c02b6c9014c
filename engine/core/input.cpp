/*
 * Keeps the input state of one engine, and forwards the static Input and Screen calls to whichever
 * engine is current. Platform-side calls go to the observer first, then change two kinds of state:
 * what is held, which lasts until a release, and what went down or up, which lasts until EndFrame.
 * The game's reads only look at that state, so EndFrame has to run after the game's code of the
 * frame, or its presses are lost unseen. The safe area of the screen is also worked out here, from
 * the stored insets.
 */
#include "engine/core/input.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace engine {

namespace {
// Guards every index into the pointer arrays: 0, 1 and 2 pass, while -1 or 3 make the getters
// answer false and the presses do nothing.
bool validButton(int b) { return b >= 0 && b < kPointerButtons; }
}  // namespace

bool InputState::GetMouseButtonDown(int b) const { return validButton(b) && down_[b]; }
bool InputState::GetMouseButtonUp(int b) const { return validButton(b) && up_[b]; }
bool InputState::GetMouseButton(int b) const { return validButton(b) && held_[b]; }
float InputState::GetAxis(const std::string& n) const {
    auto it = axes_.find(n);
    // An axis that was never set reads as 0, and the lookup adds no entry for it.
    return it == axes_.end() ? 0.0f : it->second;
}

void InputState::Observe(InputCall::Kind kind, Vec2 pos, int button, const std::string* name, float value) {
    // Without an observer no InputCall is built, which spares a string copy on each event.
    if (!observer_) return;
    InputCall c;
    c.kind = kind;
    c.pos = pos;
    c.button = button;
    if (name) c.name = *name;
    c.value = value;
    observer_(c);
}

bool InputState::KeysButtonsOrAxesHeld() const {
    if (!keysHeld_.empty() || !buttonsHeld_.empty()) return true;
    // An axis that went back to 0 keeps its entry in the map, so the values have to be looked at,
    // not whether the map is empty.
    for (const auto& [name, value] : axes_)
        if (value != 0) return true;
    return false;
}

void InputState::PointerDown(Vec2 pos, int b) {
    Observe(InputCall::Kind::PointerDown, pos, b, nullptr, 0);
    pointer_ = pos;
    // The pointer has already moved by now, even for a button out of range. A repeated press of a
    // held button stops here, so it makes no second edge and isn't counted.
    if (!validButton(b) || held_[b]) return;
    held_[b] = true;
    down_[b] = true;
    // Counts on across frames. Press, release and press within one frame leave held, down and up
    // all true, and only the count, 2 higher, tells that there were two presses.
    ++presses_[b];
}
// Reported even when the button isn't held, since the position still takes effect. The up edge
// needs a press before it.
void InputState::PointerUp(Vec2 pos, int b) {
    Observe(InputCall::Kind::PointerUp, pos, b, nullptr, 0);
    pointer_ = pos;
    if (!validButton(b) || !held_[b]) return;
    held_[b] = false;
    up_[b] = true;
}
void InputState::PointerMove(Vec2 pos) {
    // Compares with the old position, so this must come before pointer_ is overwritten.
    if (observer_ && (pos.x != pointer_.x || pos.y != pointer_.y))
        Observe(InputCall::Kind::PointerMove, pos, 0, nullptr, 0);
    pointer_ = pos;
}
void InputState::KeyDown(const std::string& k) {
    Observe(InputCall::Kind::KeyDown, {}, 0, &k, 0);
    // insert() reports whether the key was new, so a key-down repeated while the key is held makes
    // no new edge.
    if (keysHeld_.insert(k).second) keysDown_.insert(k);
}
void InputState::KeyUp(const std::string& k) {
    if (observer_ && keysHeld_.count(k)) Observe(InputCall::Kind::KeyUp, {}, 0, &k, 0);
    // keysDown_ is left alone: a key pressed and released within one frame still reads as gone
    // down until EndFrame, though no longer as held.
    keysHeld_.erase(k);
}
void InputState::SetAxis(const std::string& n, float v) {
    Observe(InputCall::Kind::Axis, {}, 0, &n, v);
    axes_[n] = v;
}
void InputState::ButtonDown(const std::string& n) {
    Observe(InputCall::Kind::ButtonDown, {}, 0, &n, 0);
    // Same rule as for keys: only the change from released to held makes an edge.
    if (buttonsHeld_.insert(n).second) buttonsDown_.insert(n);
}
void InputState::ButtonUp(const std::string& n) {
    if (observer_ && buttonsHeld_.count(n)) Observe(InputCall::Kind::ButtonUp, {}, 0, &n, 0);
    buttonsHeld_.erase(n);
}
void InputState::Reset() {
    // The observer is moved aside because the assignment below replaces every field, press counts
    // included. It isn't told of the reset.
    auto observer = std::move(observer_);
    *this = InputState{};
    observer_ = std::move(observer);
}
// Goes through the same methods as a live call, so a replayed call meets the same checks and is
// itself reported to the observer.
void InputState::Apply(const InputCall& c) {
    switch (c.kind) {
        case InputCall::Kind::PointerDown: PointerDown(c.pos, c.button); break;
        case InputCall::Kind::PointerUp: PointerUp(c.pos, c.button); break;
        case InputCall::Kind::PointerMove: PointerMove(c.pos); break;
        case InputCall::Kind::KeyDown: KeyDown(c.name); break;
        case InputCall::Kind::KeyUp: KeyUp(c.name); break;
        case InputCall::Kind::Axis: SetAxis(c.name, c.value); break;
        case InputCall::Kind::ButtonDown: ButtonDown(c.name); break;
        case InputCall::Kind::ButtonUp: ButtonUp(c.name); break;
    }
}
// Clears edges only. What is held, the axes, the pointer position and the press counts carry over
// into the next frame.
void InputState::EndFrame() {
    for (int i = 0; i < 3; ++i) down_[i] = up_[i] = false;
    keysDown_.clear();
    buttonsDown_.clear();
}

namespace {
// The engine is looked up anew on each call, so the static classes hold no state and follow a
// change of the current engine.
InputState& in() { return Engine::CurrentFor("Input").input(); }
ScreenState& screen() { return Engine::CurrentFor("Screen").screen(); }
}  // namespace

bool Input::GetMouseButtonDown(int b) { return in().GetMouseButtonDown(b); }
bool Input::GetMouseButtonUp(int b) { return in().GetMouseButtonUp(b); }
bool Input::GetMouseButton(int b) { return in().GetMouseButton(b); }
int64_t Input::PressCount(int b) { return in().pressCount(b); }
Vec3 Input::mousePosition() { return in().mousePosition(); }
int Input::touchCount() { return in().touchCount(); }
bool Input::GetKeyDown(const std::string& k) { return in().GetKeyDown(k); }
bool Input::GetKey(const std::string& k) { return in().GetKey(k); }
float Input::GetAxis(const std::string& n) { return in().GetAxis(n); }
bool Input::GetButtonDown(const std::string& n) { return in().GetButtonDown(n); }
bool Input::GetButton(const std::string& n) { return in().GetButton(n); }
void Input::PointerDown(Vec2 pos, int b) { in().PointerDown(pos, b); }
void Input::PointerUp(Vec2 pos, int b) { in().PointerUp(pos, b); }
void Input::PointerMove(Vec2 pos) { in().PointerMove(pos); }
void Input::KeyDown(const std::string& k) { in().KeyDown(k); }
void Input::KeyUp(const std::string& k) { in().KeyUp(k); }
void Input::SetAxis(const std::string& n, float v) { in().SetAxis(n, v); }
void Input::ButtonDown(const std::string& n) { in().ButtonDown(n); }
void Input::ButtonUp(const std::string& n) { in().ButtonUp(n); }
void Input::EndFrame() { in().EndFrame(); }
void Input::Reset() { in().Reset(); }

int Screen::width() { return screen().width(); }
int Screen::height() { return screen().height(); }
void Screen::SetSize(int w, int h) { screen().SetSize(w, h); }
float Screen::dpiScale() { return screen().dpiScale(); }
void Screen::SetDpiScale(float s) { screen().SetDpiScale(s); }
float Screen::sceneScale() { return screen().sceneScale(); }
void Screen::SetSceneScale(float s) { screen().SetSceneScale(s); }
void Screen::SafeArea(int* x, int* y, int* width, int* height) { screen().SafeArea(x, y, width, height); }

// Works out each direction by itself. The results are never negative, and since SetSize keeps
// sizes at 1 or more, each length is at least 1.
void ScreenState::SafeArea(int* x, int* y, int* width, int* height) const {
    // Insets too large for the screen give way, each pair in proportion.
    auto fit = [](int a, int b, int size, int* from, int* length) {
        a = std::max(a, 0);
        b = std::max(b, 0);
        // One pixel is held back for the area itself. With insets 60 and 60 on a size of 100, k is
        // 99 / 120 = 0.825, both become 49 (49.5 cut down) and 2 pixels remain. Cutting down, not
        // rounding, keeps the sum within size - 1.
        if (a + b > size - 1) {
            const double k = (size - 1) / static_cast<double>(a + b);
            a = static_cast<int>(a * k);
            b = static_cast<int>(b * k);
        }
        *from = a;
        *length = size - a - b;
    };
    fit(safe_.left, safe_.right, w_, x, width);
    // Bottom comes before top because y is measured from the bottom edge.
    fit(safe_.bottom, safe_.top, h_, y, height);
}

}  // namespace engine
