// Image files under the asset root load as Texture2D, or as a whole-picture
// Sprite when a sprite is asked for.
#include "engine/core/assets.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/core/reflection.h"

namespace engine {

namespace {

std::unique_ptr<Object> LoadImageAsset(const std::string& path, const TypeInfo& expected) {
    std::vector<unsigned char> bytes = Assets::ReadBytes(path, kImageFileLimit);
    Image img;
    std::string why;
    if (!DecodeImage(bytes.data(), bytes.size(), img, &why)) throw LoadError(path + ": " + why);
    auto texture = std::make_unique<Texture2D>(std::move(img));
    if (expected.IsA(Sprite::StaticType())) {
        texture->assetPath = path;
        return Sprite::CreateOwning(std::move(texture));
    }
    return texture;
}

const bool registered = [] {
    for (const char* ext : {".png", ".jpg", ".jpeg", ".tga", ".bmp"}) Assets::RegisterLoader(ext, LoadImageAsset);
    return true;
}();

}  // namespace

}  // namespace engine
