/*
 * Keeps a texture's pixels on the CPU and copies them to the render device on request. Code that
 * needs the pixels goes through Decoded, which turns a pending file into image_ the first time;
 * code that replaces them all drops the pending file instead. Edits change image_ alone, and an
 * existing GPU copy shows them only after Apply.
 */
#include "engine/render/texture.h"

#include "engine/render/render_service.h"
#include "engine/render/render_texture.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(Texture) {
    t.Field("filterMode", &Texture::filterMode);
    t.Field("wrapMode", &Texture::wrapMode);
}

ENGINE_REGISTER(Texture2D) {}

Texture2D::Texture2D() = default;
Texture2D::Texture2D(int width, int height, bool mipmaps) : image_(width, height), mipmaps_(mipmaps) {}
Texture2D::Texture2D(Image pixels, bool mipmaps) : image_(std::move(pixels)), mipmaps_(mipmaps) {}
Texture2D::Texture2D(std::string path, std::vector<uint8_t> fileBytes, int width, int height, bool mipmaps)
    : pending_(std::make_unique<PendingFile>(PendingFile{std::move(path), std::move(fileBytes), width, height})),
      mipmaps_(mipmaps) {}

Image& Texture2D::Decoded() const {
    if (!pending_) return image_;
    Image img;
    std::string why;
    // Left pending when it fails, so every use reports the file.
    if (!DecodeImage(pending_->bytes.data(), pending_->bytes.size(), img, &why))
        throw LoadError(pending_->path + ": " + why);
    image_ = std::move(img);
    pending_.reset();
    return image_;
}

Texture2D::~Texture2D() {
    if (TextureHandle h = gpu_.TakeCurrent()) RenderService::Device().DestroyTexture(h);
}

// Needs just the size, which a pending file already knows, so asking does not decode it.
int Texture2D::mipmapCount() const { return mipmaps_ ? MipCount(width(), height()) : 1; }

Color Texture2D::GetPixel(int x, int y) const { return ToColor(Decoded().GetPixel(x, y)); }
void Texture2D::SetPixel(int x, int y, Color c) { Decoded().SetPixel(x, y, ToColor32(c)); }

std::vector<Color> Texture2D::GetPixels() const {
    // Called for its effect: the lines below read image_ directly, which is not filled while a
    // file is pending.
    Decoded();
    std::vector<Color> out;
    out.reserve(size_t(image_.width) * image_.height);
    for (int y = 0; y < image_.height; ++y)
        for (int x = 0; x < image_.width; ++x) out.push_back(ToColor(image_.GetPixel(x, y)));
    return out;
}

std::vector<Color32> Texture2D::GetPixels32() const {
    Decoded();
    std::vector<Color32> out;
    out.reserve(size_t(image_.width) * image_.height);
    for (int y = 0; y < image_.height; ++y)
        for (int x = 0; x < image_.width; ++x) out.push_back(image_.GetPixel(x, y));
    return out;
}

bool Texture2D::SetPixels(const std::vector<Color>& pixels) {
    Decoded();
    if (pixels.size() != size_t(image_.width) * image_.height) return false;
    // Index to column and row: at width 4, i = 6 is x = 2, y = 1. An empty image passes the count
    // check only with an empty list, so the division by width is never reached.
    for (size_t i = 0; i < pixels.size(); ++i)
        image_.SetPixel(int(i % image_.width), int(i / image_.width), ToColor32(pixels[i]));
    return true;
}

bool Texture2D::SetPixels32(const std::vector<Color32>& pixels) {
    Decoded();
    if (pixels.size() != size_t(image_.width) * image_.height) return false;
    for (size_t i = 0; i < pixels.size(); ++i) image_.SetPixel(int(i % image_.width), int(i / image_.width), pixels[i]);
    return true;
}

void Texture2D::SetImage(Image pixels) {
    // A file left pending would be decoded at the next use and overwrite the new pixels.
    pending_.reset();
    image_ = std::move(pixels);
}

bool Texture2D::Resize(int width, int height) {
    if (width < 1 || height < 1) return false;
    pending_.reset();
    image_ = Image(width, height);
    return true;
}

bool Texture2D::LoadImage(const std::vector<uint8_t>& fileBytes, std::string* error) {
    // Decoded into a local image first, so a failure leaves the old pixels, or the pending file,
    // as they were.
    Image img;
    if (!DecodeImage(fileBytes.data(), fileBytes.size(), img, error)) return false;
    pending_.reset();
    image_ = std::move(img);
    return true;
}

bool Texture2D::ReadPixels(Rect source, int destX, int destY, std::string* error) {
    Image frame;
    RenderDevice& device = RenderService::Device();
    bool ok;
    if (RenderTexture* rt = RenderTexture::active())
        ok = rt->ReadPixels(frame, error);
    else
        ok = device.ReadFramePixels(frame, error);
    if (!ok) return false;
    // Only after the frame was read, so a failed read changes nothing; needed because the loop
    // writes to image_ directly.
    Decoded();
    int sx = static_cast<int>(source.x), sy = static_cast<int>(source.y);
    int w = static_cast<int>(source.width), h = static_cast<int>(source.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int fx = sx + x, fy = sy + y;
            // Source pixels outside the frame are skipped and leave their destination as it was:
            // with source.x = -2 and width 5, columns 0 and 1 are skipped and writing starts at
            // destX + 2.
            if (fx < 0 || fy < 0 || fx >= frame.width || fy >= frame.height) continue;
            image_.SetPixel(destX + x, destY + y, frame.GetPixel(fx, fy));
        }
    return true;
}

void Texture2D::Apply() {
    if (gpu_.Current())
        RenderService::Device().SetPixels(gpu_.handle, Decoded());
    // Otherwise the next GpuHandle makes the GPU copy from these pixels.
}

TextureHandle Texture2D::GpuHandle() {
    RenderDevice& device = RenderService::Device();
    // Makes a copy when the current device doesn't hold this handle. An existing copy is not
    // refreshed with edited pixels here; that is left to Apply.
    if (!device.Contains(gpu_.handle))
        gpu_.Set(device.CreateTexture(Decoded(), {filterMode, wrapMode, mipmaps_}));
    // Set on every call, so a filterMode or wrapMode changed since the copy was made takes effect
    // without uploading the pixels again.
    device.SetSampler(gpu_.handle, {filterMode, wrapMode, mipmaps_});
    return gpu_.handle;
}

}  // namespace engine
