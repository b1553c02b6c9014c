/*
 * Backs a texture with a render target on the current engine's device. GpuHandle, ReadPixels and
 * Blit's target all go through GpuTarget, which makes the target when the device does not hold it.
 * The active texture is one pointer shared by all engines and not owned.
 */
#include "engine/render/render_texture.h"
#include "engine/core/reflection.h"

#include <algorithm>

namespace engine {

namespace {
RenderTexture* g_active = nullptr;
}

ENGINE_REGISTER(RenderTexture) {
    t.Field("textureWidth", &RenderTexture::textureWidth);
    t.Field("textureHeight", &RenderTexture::textureHeight);
    t.Field("depthBits", &RenderTexture::depthBits);
}

RenderTexture::RenderTexture() { wrapMode = WrapMode::Clamp; }

RenderTexture::RenderTexture(int width, int height, int depth)
    : textureWidth(std::max(width, 1)), textureHeight(std::max(height, 1)), depthBits(std::max(depth, 0)) {
    wrapMode = WrapMode::Clamp;
}

RenderTexture::~RenderTexture() {
    // Otherwise active() would hand out a destroyed texture.
    if (g_active == this) g_active = nullptr;
    Release();
}

RenderTargetHandle RenderTexture::GpuTarget() {
    RenderDevice& device = RenderService::Device();
    // A handle from a replaced device fails this test too. Sizes are clamped again because the
    // public fields can change after construction; a live target keeps its old size.
    if (!device.Contains(gpu_.handle))
        gpu_.Set(device.CreateRenderTarget(std::max(textureWidth, 1), std::max(textureHeight, 1), depthBits > 0));
    return gpu_.handle;
}

TextureHandle RenderTexture::GpuHandle() {
    RenderDevice& device = RenderService::Device();
    TextureHandle color = device.RenderTargetTexture(GpuTarget());
    // Set on each call, so a changed filterMode or wrapMode applies from the next one.
    device.SetSampler(color, {filterMode, wrapMode, false});
    return color;
}

void RenderTexture::Release() {
    if (RenderTargetHandle h = gpu_.TakeCurrent()) RenderService::Device().DestroyRenderTarget(h);
}

bool RenderTexture::ReadPixels(Image& out, std::string* error) {
    return RenderService::Device().ReadPixels(GpuTarget(), out, error);
}

RenderTexture* RenderTexture::active() { return g_active; }
void RenderTexture::SetActive(RenderTexture* target) { g_active = target; }

bool RenderTexture::Blit(Texture* source, RenderTexture* target, Color clear) {
    if (!source || !target) return false;
    TextureHandle src = source->GpuHandle();
    return RenderService::Device().Blit(src, target->GpuTarget(), clear);
}

}  // namespace engine
