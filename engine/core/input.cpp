#include "engine/core/input.h"

namespace engine {
namespace {
struct State {
    bool held[3] = {};
    bool down[3] = {};
    bool up[3] = {};
    Vec2 pointer;
    std::unordered_set<std::string> keysHeld, keysDown, buttonsHeld, buttonsDown;
    std::unordered_map<std::string, float> axes;
} st;
struct ScreenState {
    int w = 1080, h = 1920;
    float dpi = 1;
} screen;
bool validButton(int b) { return b >= 0 && b < 3; }
std::function<void(const InputCall&)> observer;
void Observe(InputCall::Kind kind, Vec2 pos, int button, const std::string* name, float value) {
    if (!observer) return;
    InputCall c;
    c.kind = kind;
    c.pos = pos;
    c.button = button;
    if (name) c.name = *name;
    c.value = value;
    observer(c);
}
}  // namespace

bool Input::GetMouseButtonDown(int b) { return validButton(b) && st.down[b]; }
bool Input::GetMouseButtonUp(int b) { return validButton(b) && st.up[b]; }
bool Input::GetMouseButton(int b) { return validButton(b) && st.held[b]; }
Vec3 Input::mousePosition() { return {st.pointer.x, st.pointer.y, 0}; }
int Input::touchCount() { return st.held[0] ? 1 : 0; }
bool Input::GetKeyDown(const std::string& k) { return st.keysDown.count(k) > 0; }
bool Input::GetKey(const std::string& k) { return st.keysHeld.count(k) > 0; }
float Input::GetAxis(const std::string& n) {
    auto it = st.axes.find(n);
    return it == st.axes.end() ? 0.0f : it->second;
}
bool Input::GetButtonDown(const std::string& n) { return st.buttonsDown.count(n) > 0; }
bool Input::GetButton(const std::string& n) { return st.buttonsHeld.count(n) > 0; }

void Input::PointerDown(Vec2 pos, int b) {
    Observe(InputCall::Kind::PointerDown, pos, b, nullptr, 0);
    st.pointer = pos;
    if (!validButton(b) || st.held[b]) return;
    st.held[b] = true;
    st.down[b] = true;
}
void Input::PointerUp(Vec2 pos, int b) {
    Observe(InputCall::Kind::PointerUp, pos, b, nullptr, 0);
    st.pointer = pos;
    if (!validButton(b) || !st.held[b]) return;
    st.held[b] = false;
    st.up[b] = true;
}
void Input::PointerMove(Vec2 pos) {
    if (observer && (pos.x != st.pointer.x || pos.y != st.pointer.y))
        Observe(InputCall::Kind::PointerMove, pos, 0, nullptr, 0);
    st.pointer = pos;
}
void Input::KeyDown(const std::string& k) {
    Observe(InputCall::Kind::KeyDown, {}, 0, &k, 0);
    if (st.keysHeld.insert(k).second) st.keysDown.insert(k);
}
void Input::KeyUp(const std::string& k) {
    if (observer && st.keysHeld.count(k)) Observe(InputCall::Kind::KeyUp, {}, 0, &k, 0);
    st.keysHeld.erase(k);
}
void Input::SetAxis(const std::string& n, float v) {
    Observe(InputCall::Kind::Axis, {}, 0, &n, v);
    st.axes[n] = v;
}
void Input::ButtonDown(const std::string& n) {
    Observe(InputCall::Kind::ButtonDown, {}, 0, &n, 0);
    if (st.buttonsHeld.insert(n).second) st.buttonsDown.insert(n);
}
void Input::ButtonUp(const std::string& n) {
    if (observer && st.buttonsHeld.count(n)) Observe(InputCall::Kind::ButtonUp, {}, 0, &n, 0);
    st.buttonsHeld.erase(n);
}
void Input::Apply(const InputCall& c) {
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
void Input::SetObserver(std::function<void(const InputCall&)> o) { observer = std::move(o); }
void Input::EndFrame() {
    for (int i = 0; i < 3; ++i) st.down[i] = st.up[i] = false;
    st.keysDown.clear();
    st.buttonsDown.clear();
}
void Input::Reset() { st = State{}; }

int Screen::width() { return screen.w; }
int Screen::height() { return screen.h; }
void Screen::SetSize(int w, int h) {
    screen.w = w > 0 ? w : 1;
    screen.h = h > 0 ? h : 1;
}
float Screen::dpiScale() { return screen.dpi; }
void Screen::SetDpiScale(float s) { screen.dpi = s > 0 ? s : 1; }

}  // namespace engine
