/*
 * Keeps a material's settings as plain fields and copies them into a record in the render device
 * whenever its handle is asked for. Setters touch only the fields, so nothing reaches the device
 * until the next GpuHandle call, which also makes the record again if the device was replaced.
 * Field registration, Clone and GpuHandle each list the settings by hand, so a new drawn setting
 * has to be added to all three.
 */
#include "engine/render/material.h"

#include <algorithm>

#include "engine/render/render_service.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(TextureSlot) {
    t.Field("name", &TextureSlot::name);
    t.Field("texture", &TextureSlot::texture);
}

ENGINE_REGISTER(Material) {
    t.Field("name", &Material::name);
    t.Field("color", &Material::color);
    t.Field("mainTexture", &Material::mainTexture);
    t.Field("mainTextureScale", &Material::mainTextureScale);
    t.Field("mainTextureOffset", &Material::mainTextureOffset);
    t.Field("shading", &Material::shading);
    t.Field("blend", &Material::blend);
    t.Field("doubleSided", &Material::doubleSided);
    t.Field("rim", &Material::rim);
    t.Field("shareBatch", &Material::shareBatch);
    t.Field("textures", &Material::textures);
}

Material::Material() = default;

Material::~Material() {
    // TakeCurrent gives a null handle when no device exists or another one has replaced it, so
    // Device() is reached only when there is a record to destroy.
    if (MaterialHandle h = gpu_.TakeCurrent()) RenderService::Device().DestroyMaterial(h);
}

std::unique_ptr<Material> Material::Clone() const {
    // The device handle is not copied: each material destroys its own record, and the clone gets
    // one on its first GpuHandle call. An unnamed source gives "Material (Instance)".
    auto m = std::make_unique<Material>();
    m->name = (name.empty() ? std::string("Material") : name) + " (Instance)";
    m->color = color;
    m->mainTexture = mainTexture;
    m->mainTextureScale = mainTextureScale;
    m->mainTextureOffset = mainTextureOffset;
    m->shading = shading;
    m->blend = blend;
    m->doubleSided = doubleSided;
    m->rim = rim;
    m->shareBatch = shareBatch;
    m->textures = textures;
    return m;
}

void Material::SetTexture(std::string_view property, Texture* texture) {
    if (property == kMainTexture) {
        mainTexture = texture;
        return;
    }
    // If the list holds a name twice, the first entry wins, here and in GetTexture.
    auto it = std::find_if(textures.begin(), textures.end(), [&](const TextureSlot& s) { return s.name == property; });
    if (!texture) {
        if (it != textures.end()) textures.erase(it);
        return;
    }
    if (it != textures.end())
        it->texture = texture;
    else
        textures.push_back({std::string(property), texture});
}

Texture* Material::GetTexture(std::string_view property) const {
    if (property == kMainTexture) return mainTexture.get();
    for (const TextureSlot& s : textures)
        if (s.name == property) return s.texture.get();
    return nullptr;
}

void Material::SetColor(std::string_view property, Color c) {
    if (property == "_Color") color = c;
}

Color Material::GetColor(std::string_view property) const {
    return property == "_Color" ? color : Color::White();
}

MaterialHandle Material::GpuHandle() {
    RenderDevice& device = RenderService::Device();
    if (!device.Contains(gpu_.handle)) {
        gpu_.Set(device.CreateMaterial());
        if (spareTexture_.empty()) {
            // A map node is built once and kept aside, so that setting the main texture later
            // needs no allocation.
            decltype(MaterialDesc::textures) one;
            one.emplace(std::string(kMainTexture), TextureHandle{});
            spareTexture_ = one.extract(one.begin());
        }
    }
    MaterialDesc& d = *device.GetMaterial(gpu_.handle);
    d.name = name;
    d.color = color;
    d.shading = shading;
    d.blend = blend;
    d.doubleSided = doubleSided;
    d.textureScale = mainTextureScale;
    d.textureOffset = mainTextureOffset;
    d.rim = rim;
    d.shareBatch = shareBatch;
    // Only the main texture is drawn; the others stay off the GPU. Every drawn
    // material comes here every frame: an unchanged entry is kept as it is.
    TextureHandle main = mainTexture ? mainTexture->GpuHandle() : TextureHandle{};
    if (main && d.textures.size() == 1 && d.textures.begin()->first == kMainTexture) {
        d.textures.begin()->second = main;
    } else {
        // When the main texture goes away its node moves to the spare; when one returns, the
        // insert below hands the node back and leaves the spare empty. Extraction has to come
        // before clear(), which would free the node.
        if (d.textures.size() == 1 && d.textures.begin()->first == kMainTexture && spareTexture_.empty())
            spareTexture_ = d.textures.extract(d.textures.begin());
        d.textures.clear();
        if (main && !spareTexture_.empty()) {
            spareTexture_.mapped() = main;
            d.textures.insert(std::move(spareTexture_));
        } else if (main) {
            d.SetTexture(kMainTexture, main);
        }
    }
    return gpu_.handle;
}

}  // namespace engine
