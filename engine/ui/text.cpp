#include "engine/ui/text.h"

#include <cmath>

#include "engine/render/draw_list.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_resources.h"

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
    UiText base;
    base.text = text;
    base.font = resources.Font(font, bold);
    base.style.sizePx = fontSize * std::fabs(space.scale.y);
    base.style.hAlign = kH[a % 3];
    base.style.vAlign = kV[(a / 3) % 3];
    base.style.lineSpacing = lineSpacing;
    base.rect = space.ScreenRect();
    const Color main = drawColor();
    // The look's extra copies fade with the text (a tween of its alpha, a tint).
    auto copy = [&](Vec2 offsetRef, Color c) {
        UiText t = base;
        t.rect.x += offsetRef.x * std::fabs(space.scale.x);
        t.rect.y += offsetRef.y * std::fabs(space.scale.y);
        t.color = {c.r, c.g, c.b, c.a * main.a};
        out.AddText(std::move(t));
    };
    if (shadowOffset.x != 0 || shadowOffset.y != 0) copy(shadowOffset, shadowColor);
    if (outlineWidth > 0) {
        const float w = outlineWidth, d = outlineWidth * 0.7071f;
        const Vec2 offsets[8] = {{w, 0}, {-w, 0}, {0, w}, {0, -w}, {d, d}, {-d, d}, {d, -d}, {-d, -d}};
        for (Vec2 o : offsets) copy(o, outlineColor);
    }
    base.color = main;
    out.AddText(std::move(base));
}

}  // namespace engine::ui
