/*
 * Turns a click into calls on other components, and the button's state into a tint and a scale.
 * Calls are stored as names; Resolve looks them up through reflection, in Start only to report
 * broken ones and in Click to run them. SetPressed and Start end in RefreshLook, which can run
 * every frame because shrunk_ records whether the scale is already reduced. TouchRect uses none of
 * this state and only computes the area for hit tests.
 */
#include "engine/ui/button.h"

#include <algorithm>
#include <exception>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"

namespace engine::ui {

Rect Button::TouchRect(const Rect& drawn) {
    const float least = kMinTouchPoints * Screen::dpiScale();
    // At a dpiScale of 2 the least side is 88 pixels: a 100 x 20 button keeps its width, becomes
    // 88 high and starts 34 pixels lower.
    const float w = std::max(drawn.width, least), h = std::max(drawn.height, least);
    float x = drawn.x - (w - drawn.width) * 0.5f, y = drawn.y - (h - drawn.height) * 0.5f;
    // What the growth would put past the safe area's edge is taken inside.
    int ax = 0, ay = 0, aw = 0, ah = 0;
    Screen::SafeArea(&ax, &ay, &aw, &ah);
    // The width test keeps the lower bound from exceeding the upper one, which std::clamp
    // requires. Including the drawn edges in the bounds keeps the whole drawn button covered even
    // where it lies outside the safe area. With a safe area from 0 to 1080, a button 20 wide at x
    // = 10 grows to 88, would start at -24, and is moved to 0.
    if (w <= static_cast<float>(aw)) x = std::clamp(x, std::min(drawn.x, static_cast<float>(ax)),
                                                  std::max(drawn.xMax(), static_cast<float>(ax + aw)) - w);
    if (h <= static_cast<float>(ah)) y = std::clamp(y, std::min(drawn.y, static_cast<float>(ay)),
                                                  std::max(drawn.yMax(), static_cast<float>(ay + ah)) - h);
    return {x, y, w, h};
}

ENGINE_REGISTER(ButtonCall) {
    t.Field("target", &ButtonCall::target);
    t.Field("component", &ButtonCall::component);
    t.Field("method", &ButtonCall::method);
}

ENGINE_REGISTER(Button) {
    t.Field("interactable", &Button::interactable);
    t.Field("onClick", &Button::onClick);
    t.Field("targetGraphic", &Button::targetGraphic);
    t.Field("normalColor", &Button::normalColor);
    t.Field("pressedColor", &Button::pressedColor);
    t.Field("disabledColor", &Button::disabledColor);
    t.Field("pressedScale", &Button::pressedScale);
    t.Method("Click", &Button::Click);
    t.Indexed();
}

namespace {
std::string Where(const Button& b, size_t i) {
    return "Button on '" + (b.gameObject() ? b.gameObject()->name() : std::string("?")) + "': onClick/" +
           std::to_string(i);
}
}  // namespace

// Each lookup depends on the one before, so the first failure returns. The outputs are written
// only on success.
std::string Button::Resolve(const ButtonCall& call, Component** component, const MethodInfo** method) const {
    GameObject* g = call.target.get();
    if (!g) return "the target object is not set or is gone";
    const TypeInfo* type = TypeInfo::Find(call.component);
    if (!type) return "unknown component class '" + call.component + "'";
    Component* c = g->GetComponent(*type);
    if (!c) return "'" + g->name() + "' has no " + call.component + " component";
    const MethodInfo* m = c->ClassInfo().FindMethod(call.method);
    if (!m) return call.component + " has no registered method '" + call.method + "'";
    if (!m->params.empty()) return call.component + "." + call.method + " takes arguments; a button passes none";
    *component = c;
    *method = m;
    return "";
}

void Button::Start() {
    if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
    for (size_t i = 0; i < onClick.size(); ++i) {
        Component* c = nullptr;
        const MethodInfo* m = nullptr;
        std::string problem = Resolve(onClick[i], &c, &m);
        if (!problem.empty()) Log::Error(Where(*this, i) + ": " + problem);
    }
    RefreshLook();
}

void Button::Click() {
    if (!interactable || !IsAlive()) return;
    // Copies: a call may change the list or destroy this button.
    std::vector<ButtonCall> calls = onClick;
    for (size_t i = 0; i < calls.size(); ++i) {
        Component* c = nullptr;
        const MethodInfo* m = nullptr;
        // Looked up right before its own call, since an earlier call may have destroyed this
        // target.
        std::string problem = Resolve(calls[i], &c, &m);
        if (!problem.empty()) {
            Log::Error(Where(*this, i) + ": " + problem);
            continue;
        }
        try {
            m->invoke(m->owner->fromObject(c), {});
        } catch (const std::exception& e) {
            Log::Error(Where(*this, i) + ": " + calls[i].component + "." + calls[i].method + " failed: " + e.what());
        }
    }
    if (IsAlive()) clicked.Invoke();
}

void Button::SetPressed(bool p) {
    pressed_ = p;
    RefreshLook();
}

void Button::RefreshLook() {
    // Disabled wins over pressed, so a button disabled while held shows disabledColor and also
    // gets its scale back below.
    if (Graphic* g = targetGraphic.get()) g->SetTint(!interactable ? disabledColor : pressed_ ? pressedColor : normalColor);
    bool shrink = pressed_ && interactable && pressedScale != 1;
    // Acts only on a change: repeated calls during one press would otherwise shrink 0.92 to 0.8464
    // and further.
    if (shrink == shrunk_ || !gameObject()) return;
    Transform* t = transform();
    if (shrink) {
        restScale_ = t->localScale();
        t->SetLocalScale(restScale_ * pressedScale);
    } else {
        // Restores the saved scale instead of dividing by pressedScale, which may be 0 or have
        // changed during the press.
        t->SetLocalScale(restScale_);
    }
    shrunk_ = shrink;
}

}  // namespace engine::ui
