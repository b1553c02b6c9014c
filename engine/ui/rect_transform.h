// A UI object's rectangle, set relative to its parent's rectangle.
//
// Sits beside the object's Transform (which still carries the hierarchy and
// the local scale; its position is not used by the UI). Units are reference
// pixels of the canvas, y up:
//   - anchorMin / anchorMax: corners of the anchor box as fractions of the
//     parent's rectangle (equal anchors: a point; apart: the box stretches);
//   - sizeDelta: the rectangle's size minus the anchor box's size;
//   - pivot: the point of the rectangle (fractions of its size) that
//     anchoredPosition places, relative to the anchor box's point at the same
//     fractions; the Transform's local scale scales about it (children too).
// A child object without a RectTransform fills its parent's rectangle.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/render_types.h"

namespace engine::ui {

class Canvas;

// The place of one UI object: its rectangle in its own layout units and the
// map from those units to screen pixels (screen = unit * scale + offset).
struct UiSpace {
    Rect rect;
    Vec2 scale{1, 1};
    Vec2 offset{0, 0};
    Vec2 pivot{0.5f, 0.5f};  // of the object's RectTransform, fractions of the rectangle

    Vec2 ToScreen(Vec2 p) const { return {p.x * scale.x + offset.x, p.y * scale.y + offset.y}; }
    // The rectangle on the screen, pixels, origin bottom left (positive size even when flipped).
    Rect ScreenRect() const;
};

class RectTransform final : public Component {
    ENGINE_OBJECT(RectTransform, Component)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // Sets both anchors.
    void SetAnchors(Vec2 min, Vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }

    // The outermost canvas above (or on) this object; null outside any canvas.
    Canvas* canvas() const;
    // Where this object lies now (computed from the canvas down); an empty
    // space outside any canvas.
    UiSpace Space() const;
    // Shorthand for Space().ScreenRect().
    Rect ScreenRect() const;
    // The rectangle's size in reference pixels (before any scale).
    Vec2 size() const;
};

// The space a canvas gives its children: the whole screen in reference pixels.
UiSpace CanvasSpace(const Canvas& canvas);
// The space of `child` (with or without a RectTransform) inside its parent's space.
UiSpace ChildSpace(const UiSpace& parent, const GameObject& child);
// The canvas a subtree belongs to: the outermost one above or on `object`.
Canvas* FindCanvas(const GameObject& object);

}  // namespace engine::ui
