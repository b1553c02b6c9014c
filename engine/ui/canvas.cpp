/*
 * Computes the canvas's scale from the safe area, read anew at each call, so a changed screen size
 * needs no notification.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/input.h"
#include "engine/core/reflection.h"

namespace engine::ui {

ENGINE_REGISTER(Canvas) {
    t.Field("referenceResolution", &Canvas::referenceResolution);
    t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    t.Field("sortOrder", &Canvas::sortOrder);
    t.Indexed();
}

float Canvas::scaleFactor() const {
    const Rect r = screenRect();
    const float w = r.width, h = r.height;
    // A reference without an area can't scale anything: keep pixels as they are.
    if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0)) return 1.0f;
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms makes opposite ratios cancel: width ratio 2 and height ratio 0.5 give 1
    // and -1, so a match of 0.5 yields exp2(0) = 1, where a plain average would give 1.25.
    const float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
    return std::exp2(lw + (lh - lw) * m);
}

Rect Canvas::screenRect() const {
    int x = 0, y = 0, w = 0, h = 0;
    Screen::SafeArea(&x, &y, &w, &h);
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
}

}  // namespace engine::ui
