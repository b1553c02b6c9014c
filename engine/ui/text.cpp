#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/render/draw_list.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_resources.h"
#include "engine/core/reflection.h"

namespace engine::ui {

ENGINE_REGISTER(Text) {
    t.Field("text", &Text::text);
    t.Field("fontSize", &Text::fontSize);
    t.Field("alignment", &Text::alignment);
    t.Field("font", &Text::font);
    t.Field("bold", &Text::bold);
    t.Field("lineSpacing", &Text::lineSpacing);
    t.Field("outlineWidth", &Text::outlineWidth);
    t.Field("outlineColor", &Text::outlineColor);
    t.Field("shadowOffset", &Text::shadowOffset);
    t.Field("shadowColor", &Text::shadowColor);
    t.Field("wrap", &Text::wrap);
    t.Field("bestFit", &Text::bestFit);
    t.Field("minFontSize", &Text::minFontSize);
    t.Check([](const Text& x) -> ValueProblem {
        if (x.fontSize < 0 || x.fontSize > MaxFontSize)
            return {"/fontSize", "a font size from 0 to " + std::to_string(static_cast<int>(MaxFontSize)) +
                                     " reference pixels, got " + detail::Describe(Json(x.fontSize))};
        return {};
    });
}

void Text::Draw(const UiSpace& space, DrawList& out, UiResources& resources) const {
    if (text.empty()) return;
    const int a = static_cast<int>(alignment);
    static constexpr HAlign kH[3] = {HAlign::Left, HAlign::Center, HAlign::Right};
    static constexpr VAlign kV[3] = {VAlign::Top, VAlign::Middle, VAlign::Bottom};
    UiText base;  // its text stays empty: AddText copies ours into kept memory
    base.font = resources.Font(font, bold);
    base.style.sizePx = fontSize * std::fabs(space.scale.y);
    base.style.hAlign = kH[a % 3];
    base.style.vAlign = kV[(a / 3) % 3];
    base.style.lineSpacing = lineSpacing;
    base.style.wrap = wrap;
    base.style.bestFit = bestFit;
    base.style.minSizePx = minFontSize * std::fabs(space.scale.y);
    base.rect = space.ScreenRect();
    const float sx = std::fabs(space.scale.x), sy = std::fabs(space.scale.y);
    const float grow = std::max(outlineWidth, 0.0f) * sy;
    // Room for the outline and the shadow inside the rectangle, so a fitted
    // text keeps its whole look inside; every copy is laid out alike.
    base.style.paddingPx = grow + std::max(std::fabs(shadowOffset.x) * sx, std::fabs(shadowOffset.y) * sy);
    const Color main = drawColor();
    // The look's extra copies fade with the text (a tween of its alpha, a tint).
    auto copy = [&](Vec2 offsetRef, Color c) {
        UiText& t = out.AddText(base, text);
        t.rect.x += offsetRef.x * sx;
        t.rect.y += offsetRef.y * sy;
        t.color = {c.r, c.g, c.b, c.a * main.a};
        t.growPx = grow;  // the shadow falls from the outlined shape
    };
    if (shadowOffset.x != 0 || shadowOffset.y != 0) copy(shadowOffset, shadowColor);
    if (grow > 0) copy({0, 0}, outlineColor);
    base.color = main;
    out.AddText(base, text);
}

}  // namespace engine::ui
