// An offscreen colour target (with an optional depth buffer) that cameras and
// blits draw into and that can be read back into CPU pixels.
#pragma once

#include <string>

#include "engine/render/texture.h"

namespace engine {

class RenderTexture final : public Texture {
    ENGINE_OBJECT(RenderTexture, Texture)
public:
    RenderTexture();
    // Sizes in pixels (at least 1); depthBits 0 leaves the depth buffer out.
    RenderTexture(int width, int height, int depthBits = 24);
    ~RenderTexture() override;

    // Set in asset files; a change takes effect after Release.
    int textureWidth = 256;
    int textureHeight = 256;
    int depthBits = 24;

    int width() const override { return textureWidth; }
    int height() const override { return textureHeight; }

    // Its colour, for materials and 2D images.
    TextureHandle GpuHandle() override;
    RenderTargetHandle GpuTarget();
    // Frees the GPU target; the next use makes it again.
    void Release();

    // The whole target, bottom row first.
    bool ReadPixels(Image& out, std::string* error = nullptr);

    // The target that Texture2D::ReadPixels reads (null: the screen). A
    // destroyed render texture stops being active.
    static RenderTexture* active();
    static void SetActive(RenderTexture* target);

    // Clears `target` to `clear` and draws `source` over all of it with the
    // source's filter mode, the right way up, alpha copied as it is.
    static bool Blit(Texture* source, RenderTexture* target, Color clear = Color::Clear());

private:
    render_internal::GpuSlot<RenderTargetHandle> gpu_;
};

}  // namespace engine
