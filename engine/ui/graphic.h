// Base of the UI components that draw (Image, Text): a colour and whether the
// pointer can hit them.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class DrawList;
}

namespace engine::ui {

struct UiSpace;
class UiResources;

class Graphic : public Component {
    ENGINE_OBJECT(Graphic, Component)
public:
    Color color = Color::White();
    // Whether UI raycasts (and so clicks) can hit this graphic's rectangle.
    bool raycastTarget = true;

    // Multiplied into `color` when drawn; a Button sets it for its pressed and
    // disabled looks. Not saved with the scene.
    Color tint() const { return tint_; }
    void SetTint(Color c) { tint_ = c; }
    Color drawColor() const { return color * tint_; }

    // Appends this graphic's draws for the object's place on the screen.
    virtual void Draw(const UiSpace& space, DrawList& out, UiResources& resources) const = 0;

private:
    Color tint_ = Color::White();
};

}  // namespace engine::ui
