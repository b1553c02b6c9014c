// A clickable UI element. A click is the primary pointer going down and up
// over the same interactable button (the UI module detects it before the
// game's Update); it calls the persistent calls of `onClick`, in order, then
// the code listeners of `clicked`.
//
// Scene data binds calls by name, through the reflection tables:
//   {"class": "Button", "onClick": [
//     {"target": {"object": "Systems"}, "component": "LevelFinish", "method": "RestartGame"}]}
// The method must be registered (t.Method) and take no arguments. A call that
// can't be made is reported in the log (at start and at the click) and skipped.
//
// While held, an interactable button looks pressed: its graphic takes
// `pressedColor` and its object shrinks to `pressedScale` of its scale (about
// the rectangle's pivot, children with it), so a finger covering the middle
// still sees the edges move. The scale it had when the press began comes back
// at release.
//
// However small it is drawn, a button takes touches over at least
// kMinTouchPoints layout points a side around its middle (CSS pixels on the
// web: Screen::dpiScale() pixels each), the least a fingertip hits surely.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/render/render_types.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

// One persistent call: a registered no-argument method of a component class
// on a target object.
struct ButtonCall {
    ENGINE_RECORD(ButtonCall)
    Ref<GameObject> target;
    std::string component;  // class name, as registered
    std::string method;
};

class Button final : public Component {
    ENGINE_OBJECT(Button, Component)
public:
    static constexpr float kMinTouchPoints = 44;
    // The rectangle that takes the touches of a button drawn over `drawn`
    // (screen pixels): `drawn`, grown about its middle to the least size,
    // and moved inside the screen's safe area where the growth went past it.
    static Rect TouchRect(const Rect& drawn);

    bool interactable = true;
    std::vector<ButtonCall> onClick;
    // The graphic that shows the button's state; default: the object's first Graphic.
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    // Factor on the object's local scale while held; 1: no change.
    float pressedScale = 0.92f;


    // Code listeners, called after the persistent calls.
    Event<> clicked;

    // Calls what a click calls (nothing when not interactable).
    void Click();
    // Held down by the pointer that is still over it (the UI module sets it).
    bool pressed() const { return pressed_; }
    void SetPressed(bool p);

    // Gives the target graphic the tint, and the object the scale, of the present state.
    void RefreshLook();

    void Start() override;

private:
    // Checks one call; empty when it can be made, else the problem.
    std::string Resolve(const ButtonCall& call, Component** component, const MethodInfo** method) const;
    bool pressed_ = false;
    bool shrunk_ = false;  // the object's scale is restScale_ * pressedScale
    Vec3 restScale_{1, 1, 1};
};

}  // namespace engine::ui
