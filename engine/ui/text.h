// A UI text: lines of text aligned in the object's rectangle.
//
// "\n" breaks the line. A text set to wrap also breaks lines at spaces to
// stay inside its rectangle's width; one set to best-fit shrinks (not below
// minFontSize) until the whole block is inside its rectangle; otherwise it
// may spill out. Never clipped. The font size is in reference pixels (scaled
// with the canvas and the object's scale). An outline (the glyphs grown by
// outlineWidth all round, in outlineColor, under the text) and a drop shadow
// keep it readable on bright backgrounds; fitting keeps both inside the
// rectangle too. Unlike
// images, texts let the pointer through unless raycastTarget is set (a label
// on a button that does catch it passes the click up to the button).
#pragma once

#include <string>

#include "engine/ui/graphic.h"

namespace engine::ui {

enum class TextAlignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

class Text final : public Graphic {
    ENGINE_OBJECT(Text, Graphic)
public:
    Text() { raycastTarget = false; }

    std::string text;
    float fontSize = 40;  // em size, reference pixels, 0 to MaxFontSize
    // Larger sizes are refused at load: glyphs are rasterised at this size,
    // and far past any screen they cost seconds each.
    static constexpr float MaxFontSize = 500;
    TextAlignment alignment = TextAlignment::UpperLeft;
    // Asset path of a TrueType font; empty: the default sans (bold with `bold`).
    std::string font;
    bool bold = false;
    float lineSpacing = 1;  // multiple of the font's line height
    // Outline thickness in reference pixels; 0: none.
    float outlineWidth = 0;
    Color outlineColor{0, 0, 0, 1};
    // Shadow offset in reference pixels (y up, so (3, -3) falls to the lower
    // right); zero: none.
    Vec2 shadowOffset{0, 0};
    Color shadowColor{0, 0, 0, 0.5f};
    // Break lines at spaces to keep within the rectangle's width.
    bool wrap = false;
    // Shrink to fit the rectangle, down to minFontSize (reference pixels).
    bool bestFit = false;
    float minFontSize = 0;

    void Draw(const UiSpace& space, DrawList& out, UiResources& resources) const override;
};

}  // namespace engine::ui

ENGINE_ENUM(engine::ui::TextAlignment, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
            {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8})
