// The root of a screen-space user interface: everything below it is laid out
// in reference pixels and scaled to the screen.
//
// The layout fills the screen's safe area (engine::Screen: the screen but
// its notch and rounded corners), and the scale factor follows it: the
// ratio of its width to the reference width and that of the heights, blended
// in log space by matchWidthOrHeight (0: follow the width, 1: the height).
// So on a 540 x 960 screen a 1080 x 1920 reference gives 0.5 whatever the match.
// Canvases draw by ascending sortOrder (ties in creation order); within one,
// in hierarchy order. A Canvas below another canvas's object is ignored: that
// subtree belongs to the outer canvas.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/render_types.h"

namespace engine::ui {

class Canvas final : public Component {
    ENGINE_OBJECT(Canvas, Component)
public:

    // The screen size the layout is designed for, pixels.
    Vec2 referenceResolution{1080, 1920};
    // 0..1 (clamped): how much the height, rather than the width, sets the scale.
    float matchWidthOrHeight = 0;
    int sortOrder = 0;

    // Screen pixels per reference pixel.
    float scaleFactor() const;
    // The screen's safe area (the whole screen where it has no insets),
    // pixels, origin bottom left.
    Rect screenRect() const;
};

}  // namespace engine::ui
