// A material asset: colour, textures by property name, shading and blending.
//
// In asset files: {"class": "Material", "color": [1, 0.4, 0.4, 1],
// "mainTexture": "textures/body.png", "shading": "Lit", "blend": "Opaque",
// "shareBatch": true}.
// The main texture answers to the property name "_MainTex" and the colour to
// "_Color"; other named textures go to `textures` for the code that wants them.
// Changes show from the next frame drawn.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.h"
#include "engine/render/internal/gpu_slot.h"
#include "engine/render/material_desc.h"
#include "engine/render/texture.h"

namespace engine {

struct TextureSlot {
    ENGINE_RECORD(TextureSlot)
    std::string name;
    Ref<Texture> texture;
};

class Material final : public Asset {
    ENGINE_OBJECT(Material, Asset)
public:
    Material();
    ~Material() override;

    std::string name;
    Color color = Color::White();
    Ref<Texture> mainTexture;
    Vec2 mainTextureScale{1, 1};
    Vec2 mainTextureOffset{0, 0};
    Shading shading = Shading::Lit;
    BlendMode blend = BlendMode::Opaque;
    bool doubleSided = false;
    float rim = 0.15f;
    // Draw calls shared with like materials, the colour and rim per instance
    // (MaterialDesc::shareBatch); "shareBatch" in asset files.
    bool shareBatch = false;
    std::vector<TextureSlot> textures;

    // A separate material with the same settings (named "<name> (Instance)").
    std::unique_ptr<Material> Clone() const;

    // By property name; a null texture removes the property.
    void SetTexture(std::string_view property, Texture* texture);
    Texture* GetTexture(std::string_view property) const;
    bool HasTexture(std::string_view property) const { return GetTexture(property) != nullptr; }
    // "_Color" is `color`; other names are ignored (no other colours are drawn).
    void SetColor(std::string_view property, Color c);
    Color GetColor(std::string_view property) const;

    // The material in the current render device with these settings.
    MaterialHandle GpuHandle();

private:
    render_internal::GpuSlot<MaterialHandle> gpu_;
};

}  // namespace engine
