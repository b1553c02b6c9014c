// A picture for 2D images: a texture and the part of it to show.
//
// In asset files: {"class": "Sprite", "texture": "textures/atlas.png",
// "position": [0, 0], "size": [64, 64]}. An image file loaded as a Sprite
// (a Sprite field naming "textures/heart.png") becomes a sprite of the whole
// picture that owns its texture; the same file can then not also be loaded
// as a Texture2D (give such a sprite a file of its own).
#pragma once

#include <memory>

#include "engine/core/assets.h"
#include "engine/render/render_types.h"
#include "engine/render/texture.h"

namespace engine {

class Sprite final : public Asset {
    ENGINE_OBJECT(Sprite, Asset)
public:
    Ref<Texture2D> texture;
    Vec2 position{0, 0};  // of the rectangle in the texture, pixels from the bottom-left
    Vec2 size{0, 0};      // pixels; zero means the whole texture
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;

    // The rectangle in texture pixels (the whole texture for a zero size).
    Rect rect() const;
    // The same in 0..1 texture coordinates, for UiQuad::uv.
    Rect uv() const;

    static std::unique_ptr<Sprite> Create(Texture2D* texture, Rect rect, Vec2 pivot = {0.5f, 0.5f});
    // A sprite of the whole texture that keeps the texture alive with it.
    static std::unique_ptr<Sprite> CreateOwning(std::unique_ptr<Texture2D> texture);

private:
    std::unique_ptr<Texture2D> owned_;
};

}  // namespace engine
