// Texture assets: the common base, and 2D textures with CPU pixels.
//
// A Texture2D keeps its pixels on the CPU (row 0 at the bottom) and sends them
// to the render device when first drawn and on every Apply. Filter and wrap
// modes take effect at the next draw. PNG files under the asset root load as
// Texture2D (see image_assets.cpp); one loaded while Assets::DecodeAtFirstUse
// is on keeps its file's bytes and knows only its size until its pixels are
// first read, changed or sent to the render device (which then throws the
// file's LoadError when they can't be decoded).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/render/handles.h"
#include "engine/render/image.h"
#include "engine/render/internal/gpu_slot.h"
#include "engine/render/render_types.h"

namespace engine {

class Texture : public Asset {
    ENGINE_OBJECT(Texture, Asset)
public:
    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Repeat;

    virtual int width() const = 0;
    virtual int height() const = 0;
    // The texture in the current render device, made or refreshed on demand.
    virtual TextureHandle GpuHandle() = 0;
};

class Texture2D final : public Texture {
    ENGINE_OBJECT(Texture2D, Texture)
public:
    Texture2D();
    // Transparent black pixels.
    Texture2D(int width, int height, bool mipmaps = true);
    explicit Texture2D(Image pixels, bool mipmaps = true);
    // A picture file's bytes, decoded at first use; `path` names it in the
    // error, width x height is its header's size.
    Texture2D(std::string path, std::vector<uint8_t> fileBytes, int width, int height, bool mipmaps = true);
    ~Texture2D() override;

    int width() const override { return pending_ ? pending_->width : image_.width; }
    int height() const override { return pending_ ? pending_->height : image_.height; }
    // Whether the pixels are still to be decoded.
    bool decodePending() const { return pending_ != nullptr; }
    bool mipmaps() const { return mipmaps_; }
    // Levels of the GPU copy: the full chain with mipmaps, else 1.
    int mipmapCount() const;
    const Image& image() const { return Decoded(); }

    // Coordinates from the bottom-left; outside the texture GetPixel clamps
    // and SetPixel does nothing.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    // Row by row from the bottom, width * height values.
    std::vector<Color> GetPixels() const;
    std::vector<Color32> GetPixels32() const;
    // False (and no change) when the count is not width * height.
    bool SetPixels(const std::vector<Color>& pixels);
    bool SetPixels32(const std::vector<Color32>& pixels);
    void SetImage(Image pixels);
    // New size with transparent pixels; false for sizes below 1.
    bool Resize(int width, int height);
    // Decodes a PNG (or JPEG, TGA, BMP) file's bytes into the pixels.
    bool LoadImage(const std::vector<uint8_t>& fileBytes, std::string* error = nullptr);

    // Copies `source` (pixels, origin bottom-left) of the active render
    // texture (RenderTexture::active), or of the last frame on the screen
    // when none is active, into these pixels at (destX, destY). The CPU
    // pixels change; Apply sends them to the GPU.
    bool ReadPixels(Rect source, int destX, int destY, std::string* error = nullptr);

    // Sends the CPU pixels to the render device (the mip chain is rebuilt when
    // the texture has mipmaps).
    void Apply();

    TextureHandle GpuHandle() override;

private:
    struct PendingFile {
        std::string path;
        std::vector<uint8_t> bytes;
        int width = 0, height = 0;
    };
    // The pixels, decoded first when still pending (a cache: const readers decode too).
    Image& Decoded() const;

    mutable std::unique_ptr<PendingFile> pending_;
    mutable Image image_;
    bool mipmaps_ = true;
    render_internal::GpuSlot<TextureHandle> gpu_;
};

}  // namespace engine
