/*
 * Works out which part of a texture a sprite shows, taking the whole texture when no size is set,
 * and builds sprites that borrow or own their texture.
 */
#include "engine/render/sprite.h"

#include "engine/render/draw_list.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(Sprite) {
    t.Field("texture", &Sprite::texture);
    t.Field("position", &Sprite::position);
    t.Field("size", &Sprite::size);
    t.Field("pivot", &Sprite::pivot);
    t.Field("pixelsPerUnit", &Sprite::pixelsPerUnit);
}

Rect Sprite::rect() const {
    // Both sides must be above zero; otherwise `position` is ignored as well.
    if (size.x > 0 && size.y > 0) return {position.x, position.y, size.x, size.y};
    Texture2D* t = texture.get();
    return t ? Rect{0, 0, float(t->width()), float(t->height())} : Rect{};
}

Rect Sprite::uv() const {
    Texture2D* t = texture.get();
    return t ? SpriteUv(rect(), t->width(), t->height()) : Rect{0, 0, 1, 1};
}

std::unique_ptr<Sprite> Sprite::Create(Texture2D* texture, Rect rect, Vec2 pivot) {
    auto s = std::make_unique<Sprite>();
    // Leaves `owned_` empty: the sprite does not own this texture.
    s->texture = texture;
    s->position = {rect.x, rect.y};
    s->size = {rect.width, rect.height};
    s->pivot = pivot;
    return s;
}

std::unique_ptr<Sprite> Sprite::CreateOwning(std::unique_ptr<Texture2D> texture) {
    auto s = std::make_unique<Sprite>();
    // Taken before the move below, which leaves `texture` null.
    s->texture = texture.get();
    s->owned_ = std::move(texture);
    return s;
}

}  // namespace engine
