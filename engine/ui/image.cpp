/*
 * Draws an image component by adding one quad to the draw list: place from the UiSpace, texture
 * and uv from the sprite, colour and fill from its own fields. With no sprite, or a sprite with no
 * texture, the quad still goes out, without a texture set.
 */
#include "engine/ui/image.h"

#include <algorithm>

#include "engine/render/draw_list.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_resources.h"
#include "engine/core/reflection.h"

namespace engine::ui {

ENGINE_REGISTER(Image) {
    t.Field("sprite", &Image::sprite);
    t.Field("fillAmount", &Image::fillAmount);
    t.Field("fillMethod", &Image::fillMethod);
    t.Field("fillOrigin", &Image::fillOrigin);
    t.Field("fillClockwise", &Image::fillClockwise);
    t.Field("preserveAspect", &Image::preserveAspect);
}

void Image::Draw(const UiSpace& space, DrawList& out, UiResources&) const {
    UiQuad q;
    q.rect = space.ScreenRect();
    if (Sprite* s = sprite.get()) {
        if (Texture2D* tex = s->texture.get()) {
            q.texture = tex->GpuHandle();
            q.uv = s->uv();
        }
        Rect px = s->rect();
        if (preserveAspect && px.width > 0 && px.height > 0 && q.rect.width > 0 && q.rect.height > 0) {
            // Shrink the long side to the picture's ratio, keeping the pivot in place.
            float want = px.width / px.height;
            // A 200 x 100 rect with a square picture: 2 > 1, so the width becomes 100 and, with
            // pivot x 0.5, x moves right by 50.
            if (q.rect.width / q.rect.height > want) {
                float w = q.rect.height * want;
                q.rect.x += (q.rect.width - w) * space.pivot.x;
                q.rect.width = w;
            } else {
                float h = q.rect.width / want;
                q.rect.y += (q.rect.height - h) * space.pivot.y;
                q.rect.height = h;
            }
        }
    }
    q.color = drawColor();
    static constexpr UiFill kFill[] = {UiFill::None, UiFill::Horizontal, UiFill::Vertical, UiFill::Radial360};
    // Clamped, so a fillMethod outside the table's range can't index past its ends.
    q.fill = kFill[std::clamp(static_cast<int>(fillMethod), 0, 3)];
    q.fillAmount = std::clamp(fillAmount, 0.0f, 1.0f);
    q.fillOrigin = fillOrigin;
    q.fillClockwise = fillClockwise;
    out.AddQuad(q);
}

}  // namespace engine::ui
