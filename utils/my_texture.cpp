// Rescaling a texture by drawing it into a render target and reading it back.
//
// The render device does the drawing: on a GPU when it has one, otherwise by
// resampling the same way on the CPU, so headless runs get the same pixels
// the filter modes give.
#include <stdexcept>
#include <string>

#include "engine/render/render_texture.h"
#include "engine/render/texture.h"
#include "utils/my.h"

using engine::RenderTexture;
using engine::Texture2D;

namespace {
constexpr int kDepthBits = 32;
}

std::unique_ptr<RenderTexture> My::_gpu_scale(Texture2D* src, int width, int height, engine::FilterMode fmode) {
    src->filterMode = fmode;
    src->Apply();  // rebuilds its mip chain, which trilinear sampling reads
    auto target = std::make_unique<RenderTexture>(width, height, kDepthBits);
    RenderTexture::SetActive(target.get());
    // Transparent black shows wherever the source has transparent pixels.
    if (!RenderTexture::Blit(src, target.get(), engine::Color::Clear()))
        throw std::runtime_error("My::TextureScale: the render device could not draw the texture into the target");
    return target;
}

std::unique_ptr<Texture2D> My::TextureScale(Texture2D* src, int width, int height, engine::FilterMode mode) {
    if (!src) throw std::invalid_argument("My::TextureScale: the source texture is null");
    if (src->width() < 1 || src->height() < 1)
        throw std::invalid_argument("My::TextureScale: the source texture has no pixels");
    if (width < 1 || height < 1)
        throw std::invalid_argument("My::TextureScale: the new size " + std::to_string(width) + " x " +
                                    std::to_string(height) + " is below 1 x 1");
    RenderTexture* previous = RenderTexture::active();
    std::unique_ptr<RenderTexture> target;
    auto result = std::make_unique<Texture2D>(width, height, true);
    std::string error;
    bool read = false;
    try {
        target = _gpu_scale(src, width, height, mode);
        result->Resize(width, height);
        read = result->ReadPixels(engine::Rect(0, 0, float(width), float(height)), 0, 0, &error);
    } catch (...) {
        RenderTexture::SetActive(previous);
        throw;
    }
    // The caller's active target comes back; the scratch target goes.
    RenderTexture::SetActive(previous);
    if (!read) throw std::runtime_error("My::TextureScale: reading the scaled pixels back failed: " + error);
    return result;
}
