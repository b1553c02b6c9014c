// The render service: owns everything on the GPU (meshes, textures, render
// targets, programs) and draws one DrawList per frame.
//
// Callers hold handles (handles.h); a destroyed resource's handle goes stale
// and is ignored from then on, as is a handle another device made. Without a GL context (headless without EGL, or
// a context that failed) the device still works in every respect but drawing:
// handles are made, textures keep their CPU pixels, blits resample on the CPU,
// and draw lists are accepted, culled, batched and counted, so the figures in
// FrameStats are what a GPU frame would issue.
//
// One device per GL context, used from the thread that owns the context. The
// context must outlive the device. Its GL objects are its own (vertex arrays,
// which no two contexts share, included): meshes and textures made in
// another device read as foreign here (Contains), and assets make them again.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/render/graphics_api.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/render/handles.h"
#include "engine/render/image.h"
#include "engine/render/material_desc.h"
#include "engine/render/mesh_data.h"
#include "engine/render/text_layout.h"

namespace engine {

struct RenderContext {
    GraphicsApi api = GraphicsApi::None;
    GlProcLoader loader = nullptr;
    bool hasDefaultFramebuffer = false;  // false: frames go to an offscreen buffer of the device
};

struct RenderOptions {
    int shadowMapSize = 2048;  // pixels per side
};

struct MeshInfo {
    size_t vertexCount = 0;
    size_t indexCount = 0;
    Aabb bounds;
    bool skinned = false;
    int boneCount = 0;  // highest bone index used + 1
};

struct TextureInfo {
    int width = 0;
    int height = 0;
    SamplerDesc sampler;
    int mipCount = 1;             // levels the GPU copy has (1 without mipmaps)
    bool isRenderTarget = false;  // the colour of a render target; pixels come from ReadPixels
    bool uploadPending = false;   // CPU pixels changed and go to the GPU at the next use
    uint64_t version = 0;         // grows with every pixel change
};

// GL calls of one frame (Submit) by kind, counted only while
// RenderDevice::SetGlCallCounting is on; zero otherwise.
struct GlCallStats {
    int total = 0;                // every GL call
    int vertexAttribPointer = 0;  // attribute layouts specified
    int useProgram = 0;
    int bindTexture = 0;
    int uniforms = 0;             // glUniform* uploads
    int draws = 0;                // glDraw*
    int bindVertexArray = 0;
    int bufferUploads = 0;        // glBufferData and glBufferSubData
    int stateChanges = 0;         // enable / disable, blend, depth, cull and colour state
};

struct FrameStats {
    int drawCalls = 0;        // every draw command of the frame, shadow and 2D ones included
    int shadowDrawCalls = 0;
    int uiDrawCalls = 0;
    int meshDraws = 0;        // mesh draws in the list
    int visibleDraws = 0;     // mesh draws that passed culling, summed over cameras
    int rejectedDraws = 0;    // stale mesh or material handles, bad bone ranges
    int triangles = 0;        // in the camera passes
    int uiQuads = 0;
    int uiGlyphs = 0;
    int cameras = 0;
    bool drawn = false;       // the frame really reached a GPU
    GlCallStats gl;
};

class RenderDevice {
public:
    explicit RenderDevice(const RenderContext& context = {}, const RenderOptions& options = {});
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    bool HasGpu() const;
    // Why there is no GPU path (no context, a missing entry point, a shader
    // that failed to build); empty when there is one.
    const std::string& GpuError() const;
    GraphicsApi Api() const;

    // ---- handles
    // Whether the handle names a live object of this device. Never logs: a
    // handle of a destroyed object, of a replaced device or of another
    // engine's device is simply not here. The calls below read such a handle
    // as null (a debug build logs the first one each kind of object gets).
    bool Contains(MeshHandle h) const;
    bool Contains(TextureHandle h) const;
    bool Contains(MaterialHandle h) const;
    bool Contains(RenderTargetHandle h) const;
    bool Contains(FontHandle h) const;

    // ---- meshes
    // The data is checked (MeshData::Validate); on failure returns a null handle
    // and sets *error. The device keeps its own copy.
    MeshHandle CreateMesh(const MeshData& data, std::string* error = nullptr);
    bool UpdateMesh(MeshHandle mesh, const MeshData& data, std::string* error = nullptr);
    void DestroyMesh(MeshHandle mesh);
    const MeshInfo* GetMeshInfo(MeshHandle mesh) const;  // null when stale
    // The shared mesh of a primitive, made on first use; the device owns it.
    MeshHandle PrimitiveMesh(PrimitiveType type);

    // ---- textures
    TextureHandle CreateTexture(Image pixels, SamplerDesc sampler = {});
    void DestroyTexture(TextureHandle texture);
    const TextureInfo* GetTextureInfo(TextureHandle texture) const;
    // Textures the device holds (its own included).
    size_t TextureCount() const;
    // Glyphs baked into the text atlas since it was last emptied.
    size_t GlyphCount() const;
    // CPU pixels; null when stale. A render target's colour has pixels only after ReadPixels.
    const Image* GetPixels(TextureHandle texture) const;
    // Replaces the pixels (any size) and queues an upload.
    bool SetPixels(TextureHandle texture, Image pixels);
    // For edits in place; call ApplyTexture afterwards to queue the upload.
    Image* EditPixels(TextureHandle texture);
    void ApplyTexture(TextureHandle texture);
    void SetSampler(TextureHandle texture, SamplerDesc sampler);
    // 1 x 1 opaque white, owned by the device.
    TextureHandle WhiteTexture();

    // ---- render targets (an offscreen colour buffer with optional depth)
    RenderTargetHandle CreateRenderTarget(int width, int height, bool depth = true);
    void DestroyRenderTarget(RenderTargetHandle target);
    // The target's colour as a texture, for materials and 2D images; stale with the target.
    TextureHandle RenderTargetTexture(RenderTargetHandle target) const;
    // Clears `target` to `clear` and draws `source` over all of it, sampled with
    // the source's filter mode, the right way up (blending off: alpha is copied).
    bool Blit(TextureHandle source, RenderTargetHandle target, Color clear = Color::Clear());
    // The target's pixels (bottom row first); they also become the CPU pixels of its texture.
    bool ReadPixels(RenderTargetHandle target, Image& out, std::string* error = nullptr);

    // ---- materials
    MaterialHandle CreateMaterial(MaterialDesc desc = {});
    // A separate copy that can change without touching the original.
    MaterialHandle CloneMaterial(MaterialHandle material);
    void DestroyMaterial(MaterialHandle material);
    // Changes apply from the next Submit. Null when stale.
    MaterialDesc* GetMaterial(MaterialHandle material);
    const MaterialDesc* GetMaterial(MaterialHandle material) const;

    // ---- fonts
    // Loading the same path twice gives the same handle.
    FontHandle LoadFont(const std::string& path, std::string* error = nullptr);
    // The regular or bold default font; a null handle when its file is missing.
    FontHandle DefaultFont(bool bold = false);
    // Another file for a default font (an asset overriding the system one).
    bool SetDefaultFont(bool bold, const std::string& path, std::string* error = nullptr);
    const Font* GetFont(FontHandle font) const;
    // A null font handle means the regular default font. Sizes are zero without a font.
    Vec2 MeasureText(FontHandle font, std::string_view text, float sizePx, float lineSpacing = 1) const;
    TextLayout LayoutText(FontHandle font, std::string_view text, const TextStyle& style, Rect rect) const;

    // ---- frames
    // Draws the list into the screen (list.width x list.height pixels) and
    // into the cameras' render targets. Stale handles in it are skipped and
    // counted in rejectedDraws.
    const FrameStats& Submit(const DrawList& list);
    const FrameStats& LastFrameStats() const;
    // The screen as the last Submit left it; call before the platform swaps buffers.
    bool ReadFramePixels(Image& out, std::string* error = nullptr);
    bool SaveScreenshot(const std::string& path, std::string* error = nullptr);
    // Waits until the GPU has finished every command given so far (timing).
    void Finish();
    // Counts the GL calls of each Submit into FrameStats::gl from now on
    // (benchmarks, checks); off by default. Without a GPU nothing is counted.
    void SetGlCallCounting(bool on);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
