// What a mesh looks like: a colour, textures by property name, and how it is lit and blended.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/reflection_decl.h"
#include "engine/render/handles.h"

namespace engine {

enum class Shading {
    Lit,    // soft diffuse, hemisphere ambient, rim, shadows
    Unlit,  // the flat colour (times the main texture), no light at all
};

enum class BlendMode {
    Opaque,
    Transparent,  // alpha blended, drawn after the opaque meshes, back to front
};

struct MaterialDesc {
    std::string name;
    Color color = Color::White();  // "_Color", as authored (sRGB)
    // By property name; the renderer samples "_MainTex". Others are kept for their users.
    std::map<std::string, TextureHandle, std::less<>> textures;
    Shading shading = Shading::Lit;
    BlendMode blend = BlendMode::Opaque;
    bool doubleSided = false;
    Vec2 textureScale{1, 1};   // of "_MainTex"
    Vec2 textureOffset{0, 0};
    float rim = 0.15f;         // strength of the edge light, 0 switches it off
    // Opt-in: the colour and the rim go with each drawn instance, so this
    // material shares its draw calls with every other sharing material that
    // differs from it in nothing else (shading, blending, sides, main texture
    // and its placement). Off, a material is one batch of its own, as two
    // equal materials made separately are two batches.
    bool shareBatch = false;

    TextureHandle Texture(std::string_view property) const {
        auto it = textures.find(property);
        return it == textures.end() ? TextureHandle{} : it->second;
    }
    void SetTexture(std::string_view property, TextureHandle texture) {
        if (texture)
            textures.insert_or_assign(std::string(property), texture);
        else if (auto it = textures.find(property); it != textures.end())
            textures.erase(it);
    }
};

inline constexpr std::string_view kMainTexture = "_MainTex";

}  // namespace engine

ENGINE_ENUM(engine::Shading, {"Lit", 0}, {"Unlit", 1})
ENGINE_ENUM(engine::BlendMode, {"Opaque", 0}, {"Transparent", 1})
