/*
 * Works out how large a canvas's reference pixels are on the present screen, and registers its
 * settings.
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
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // A reference without an area can't scale anything: keep pixels as they are.
    if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0)) return 1.0f;
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Logs make opposite ratios cancel: with the width doubled, the height halved and a match of
    // 0.5, 1 and -1 blend to 0 and the factor is 1, where a plain average gives 1.25.
    const float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
    return std::exp2(lw + (lh - lw) * m);
}

Rect Canvas::screenRect() const {
    return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

}  // namespace engine::ui
