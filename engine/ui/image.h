// A UI image: a sprite (or a plain colour) over the object's rectangle,
// optionally filled only in part (progress bars, radial timers).
#pragma once

#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image final : public Graphic {
    ENGINE_OBJECT(Image, Graphic)
public:
    // The picture, tinted by the colour; none: a plain colour rectangle.
    // Sprites are assets (the asset cache owns them).
    Ref<Sprite> sprite;
    // Share of the image shown with a fill method, 0..1 (clamped when drawn).
    float fillAmount = 1;
    FillMethod fillMethod = FillMethod::None;
    // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom,
    // 1 top. Radial360: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;  // Radial360 only
    // Keep the sprite's width to height ratio: the picture shrinks inside the
    // rectangle, placed by the pivot.
    bool preserveAspect = false;

    void Draw(const UiSpace& space, DrawList& out, UiResources& resources) const override;
};

}  // namespace engine::ui

ENGINE_ENUM(engine::ui::FillMethod, {"None", 0}, {"Horizontal", 1}, {"Vertical", 2}, {"Radial360", 3})
