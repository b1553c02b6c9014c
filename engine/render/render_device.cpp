/*
 * Keeps meshes, textures, render targets, materials and fonts as records that callers reach
 * through handles. Creating or changing a mesh or texture edits its CPU record and marks an upload
 * as pending. Submit turns a draw list into a frame plan, meshes first and then text and 2D,
 * refreshes the glyph atlas texture, and hands the plan to the GL renderer when there is a GPU.
 * Without one the same planning runs and yields the statistics, while blits and read-backs work on
 * CPU pixels.
 */
#include "engine/render/render_device.h"

#include <unordered_map>

#include "engine/render/internal/frame_plan.h"
#include "engine/render/internal/gl_renderer.h"
#include "engine/render/internal/glyph_atlas.h"
#include "engine/render/internal/resources.h"
#include "engine/render/internal/ui_builder.h"

namespace engine {

using namespace render_internal;

struct RenderDevice::Impl {
    Resources res;
    GlRenderer gl;
    bool gpu = false;
    std::string gpuError;
    GraphicsApi api = GraphicsApi::None;
    RenderOptions options;
    FramePlan plan;
    FrameStats stats;
    GlyphAtlas atlas;
    TextLayoutCache textLayouts;
    TextureHandle atlasTexture;
    TextureHandle white;
    // One slot per PrimitiveType value, indexed by it; a new primitive type needs a larger array.
    MeshHandle primitives[7];
    FontHandle defaultFonts[2];
    // Remembers that a default font was looked for, so a missing file isn't searched for again
    // with every text.
    bool defaultFontTried[2] = {false, false};
    std::unordered_map<std::string, FontHandle> fontsByPath;

    TextureHandle AddTexture(Image pixels, SamplerDesc sampler) {
        TextureRecord t;
        t.info.width = pixels.width;
        t.info.height = pixels.height;
        t.info.sampler = sampler;
        // The sizes are read before `pixels` is moved into the record below; the moved-from image
        // could no longer be relied on for them.
        t.info.mipCount = sampler.mipmaps ? MipCount(pixels.width, pixels.height) : 1;
        t.info.uploadPending = true;
        t.info.version = 1;
        t.pixels = std::move(pixels);
        return res.textures.Add(std::move(t));
    }

    FontHandle DefaultFont(bool bold) {
        int i = bold ? 1 : 0;
        if (res.fonts.Contains(defaultFonts[i])) return defaultFonts[i];
        if (!defaultFontTried[i]) {
            // Set before the outcome is known, so a failed load counts as well: from then on the
            // null handle is returned without touching the disk.
            defaultFontTried[i] = true;
            defaultFonts[i] = LoadFont(DefaultFontPath(bold), nullptr);
        }
        return defaultFonts[i];
    }

    FontHandle LoadFont(const std::string& path, std::string* error) {
        auto it = fontsByPath.find(path);
        // The key is the path as spelled, so two spellings of one file load two fonts. Failures
        // aren't stored, so a later call tries the file again.
        if (it != fontsByPath.end() && res.fonts.Contains(it->second)) return it->second;
        std::unique_ptr<Font> font = Font::Load(path, error);
        if (!font) return {};
        FontHandle h = res.fonts.Add(FontRecord{std::move(font), path});
        fontsByPath[path] = h;
        return h;
    }

    const Font* FontOrDefault(FontHandle h) {
        // Only a null handle falls back to the regular default font. A stale one finds no record
        // and gives nullptr, which callers answer with an empty size or layout.
        const FontRecord* r = res.fonts.Get(h ? h : DefaultFont(false));
        return r ? r->font.get() : nullptr;
    }

    static int MaxBone(const MeshData& d) {
        // Starting at -1 makes a mesh without bones count 0; bone indices {0, 3, 1} give 4.
        int m = -1;
        for (uint16_t b : d.boneIndices) m = std::max(m, int(b));
        return m + 1;
    }

    // Expects data that has passed Validate. The info is taken from `data` and not from the stored
    // copy, so counts and bounds are right without a GPU too, where culling and statistics still
    // need them.
    void FillMesh(MeshRecord& r, const MeshData& data) {
        r.info.vertexCount = data.VertexCount();
        r.info.indexCount = data.indices.size();
        r.info.bounds = data.Bounds();
        r.info.skinned = data.IsSkinned();
        r.info.boneCount = MaxBone(data);
        r.uploadPending = true;
        // Without a GPU nothing would ever read the copy.
        r.data = gpu ? data : MeshData{};
    }
};

RenderDevice::RenderDevice(const RenderContext& context, const RenderOptions& options)
    : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.options = options;
    if (context.api != GraphicsApi::None) {
        // When Init fails the device carries on without a GPU: `api` stays None and gpuError holds
        // the reason.
        d.gpu = d.gl.Init(context, options.shadowMapSize, &d.gpuError);
        if (d.gpu) d.api = context.api;
    } else {
        d.gpuError = "no graphics context";
    }
    d.white = d.AddTexture(Image(1, 1, {255, 255, 255, 255}), {FilterMode::Point, WrapMode::Repeat, false});
    d.atlasTexture = d.AddTexture(d.atlas.image(), {FilterMode::Bilinear, WrapMode::Clamp, false});
    // The texture just made already holds the atlas image and waits for its upload; left dirty,
    // the atlas would be copied again by the first Submit.
    d.atlas.MarkClean();
}

RenderDevice::~RenderDevice() {
    Impl& d = *impl_;
    // GL objects are given back here, while the renderer and the records naming them both still
    // exist. The GL context must still be there.
    d.res.meshes.ForEach([&](MeshHandle, MeshRecord& r) { d.gl.Release(r); });
    d.res.targets.ForEach([&](RenderTargetHandle, RenderTargetRecord& r) { d.gl.Release(r); });
    d.res.textures.ForEach([&](TextureHandle, TextureRecord& r) { d.gl.Release(r); });
}

bool RenderDevice::HasGpu() const { return impl_->gpu; }
const std::string& RenderDevice::GpuError() const { return impl_->gpuError; }
GraphicsApi RenderDevice::Api() const { return impl_->api; }

// ---- meshes

MeshHandle RenderDevice::CreateMesh(const MeshData& data, std::string* error) {
    // Checked before a record is made, so bad data leaves nothing behind.
    std::string why = data.Validate();
    if (!why.empty()) {
        if (error) *error = "mesh data: " + why;
        return {};
    }
    MeshRecord r;
    impl_->FillMesh(r, data);
    return impl_->res.meshes.Add(std::move(r));
}

bool RenderDevice::UpdateMesh(MeshHandle mesh, const MeshData& data, std::string* error) {
    MeshRecord* r = impl_->res.meshes.Get(mesh);
    if (!r) {
        if (error) *error = "mesh handle is stale";
        return false;
    }
    // Checked before the record is touched: on failure the mesh keeps its old geometry, and on
    // success the handle stays the same, so draws that use it need no change.
    std::string why = data.Validate();
    if (!why.empty()) {
        if (error) *error = "mesh data: " + why;
        return false;
    }
    impl_->FillMesh(*r, data);
    return true;
}

void RenderDevice::DestroyMesh(MeshHandle mesh) {
    // The GL objects go first, since the record that names them is gone after Remove.
    if (MeshRecord* r = impl_->res.meshes.Get(mesh)) impl_->gl.Release(*r);
    impl_->res.meshes.Remove(mesh);
}

bool RenderDevice::Contains(MeshHandle h) const { return impl_->res.meshes.Contains(h); }
bool RenderDevice::Contains(TextureHandle h) const { return impl_->res.textures.Contains(h); }
bool RenderDevice::Contains(MaterialHandle h) const { return impl_->res.materials.Contains(h); }
bool RenderDevice::Contains(RenderTargetHandle h) const { return impl_->res.targets.Contains(h); }
bool RenderDevice::Contains(FontHandle h) const { return impl_->res.fonts.Contains(h); }

const MeshInfo* RenderDevice::GetMeshInfo(MeshHandle mesh) const {
    const MeshRecord* r = impl_->res.meshes.Get(mesh);
    // Points into the mesh's record, so it must not be kept beyond DestroyMesh.
    return r ? &r->info : nullptr;
}

MeshHandle RenderDevice::PrimitiveMesh(PrimitiveType type) {
    MeshHandle& h = impl_->primitives[static_cast<int>(type)];
    // Also covers a primitive that a caller destroyed through its handle: the next request makes
    // it again and stores the new handle in the slot.
    if (!impl_->res.meshes.Contains(h)) h = CreateMesh(MakePrimitive(type));
    return h;
}

// ---- textures

TextureHandle RenderDevice::CreateTexture(Image pixels, SamplerDesc sampler) {
    return impl_->AddTexture(std::move(pixels), sampler);
}

size_t RenderDevice::TextureCount() const { return impl_->res.textures.Count(); }
size_t RenderDevice::GlyphCount() const { return impl_->atlas.Count(); }

void RenderDevice::DestroyTexture(TextureHandle texture) {
    TextureRecord* r = impl_->res.textures.Get(texture);
    // The device's own textures and render target colours go with their owners.
    if (!r || r->owner || texture == impl_->white || texture == impl_->atlasTexture) return;
    impl_->gl.Release(*r);
    impl_->res.textures.Remove(texture);
}

const TextureInfo* RenderDevice::GetTextureInfo(TextureHandle texture) const {
    const TextureRecord* r = impl_->res.textures.Get(texture);
    return r ? &r->info : nullptr;
}

const Image* RenderDevice::GetPixels(TextureHandle texture) const {
    const TextureRecord* r = impl_->res.textures.Get(texture);
    return r ? &r->pixels : nullptr;
}

bool RenderDevice::SetPixels(TextureHandle texture, Image pixels) {
    TextureRecord* r = impl_->res.textures.Get(texture);
    if (!r || r->owner) return false;
    r->pixels = std::move(pixels);
    // The new image may have another size, so width, height and mip count must be worked out again
    // along with the queued upload.
    ApplyTexture(texture);
    return true;
}

Image* RenderDevice::EditPixels(TextureHandle texture) {
    TextureRecord* r = impl_->res.textures.Get(texture);
    // Render target colours are refused, as in SetPixels and ApplyTexture: their content comes
    // from drawing, not from CPU pixels.
    return r && !r->owner ? &r->pixels : nullptr;
}

void RenderDevice::ApplyTexture(TextureHandle texture) {
    TextureRecord* r = impl_->res.textures.Get(texture);
    if (!r || r->owner) return;
    r->info.width = r->pixels.width;
    r->info.height = r->pixels.height;
    r->info.mipCount = r->info.sampler.mipmaps ? MipCount(r->pixels.width, r->pixels.height) : 1;
    r->info.uploadPending = true;
    // Raised on every call for a live texture that no render target owns, whether or not a pixel
    // differs.
    ++r->info.version;
}

void RenderDevice::SetSampler(TextureHandle texture, SamplerDesc sampler) {
    TextureRecord* r = impl_->res.textures.Get(texture);
    // An unchanged sampler costs nothing, so this can be called freely. The pixel version isn't
    // raised below either, as no pixel changes.
    if (!r || r->info.sampler == sampler) return;
    if (r->owner) sampler.mipmaps = false;  // render target colours have a single level
    // A mip chain that appears needs building, which an upload does.
    if (sampler.mipmaps && !r->info.sampler.mipmaps && !r->owner) r->info.uploadPending = true;
    r->info.sampler = sampler;
    r->info.mipCount = sampler.mipmaps ? MipCount(r->info.width, r->info.height) : 1;
    r->samplerDirty = true;
}

TextureHandle RenderDevice::WhiteTexture() { return impl_->white; }

// ---- render targets

RenderTargetHandle RenderDevice::CreateRenderTarget(int width, int height, bool depth) {
    // Sizes are forced into range rather than refused: 0 becomes 1 and 10000 becomes 8192. The
    // real size can be read from the colour texture's info.
    width = std::clamp(width, 1, 8192);
    height = std::clamp(height, 1, 8192);
    Impl& d = *impl_;
    // The colour texture and the target refer to each other, so the texture is made first, its
    // handle goes into the target, and its owner is set once the target has a handle.
    TextureHandle color = d.AddTexture(Image(), {FilterMode::Bilinear, WrapMode::Clamp, false});
    RenderTargetRecord t;
    t.width = width;
    t.height = height;
    t.depth = depth;
    t.color = color;
    RenderTargetHandle h = d.res.targets.Add(std::move(t));
    TextureRecord* c = d.res.textures.Get(color);
    c->owner = h;
    c->info.width = width;
    c->info.height = height;
    c->info.isRenderTarget = true;
    // AddTexture marks new textures for upload, but this one has no CPU pixels to send.
    c->info.uploadPending = false;
    return h;
}

void RenderDevice::DestroyRenderTarget(RenderTargetHandle target) {
    Impl& d = *impl_;
    RenderTargetRecord* t = d.res.targets.Get(target);
    if (!t) return;
    // Removed directly, because DestroyTexture refuses textures that have an owner. It must happen
    // before the target is removed, as t->color is read from the target's record.
    if (TextureRecord* c = d.res.textures.Get(t->color)) {
        d.gl.Release(*c);
        d.res.textures.Remove(t->color);
    }
    d.gl.Release(*t);
    d.res.targets.Remove(target);
}

TextureHandle RenderDevice::RenderTargetTexture(RenderTargetHandle target) const {
    const RenderTargetRecord* t = impl_->res.targets.Get(target);
    return t ? t->color : TextureHandle{};
}

bool RenderDevice::Blit(TextureHandle source, RenderTargetHandle target, Color clear) {
    Impl& d = *impl_;
    TextureRecord* src = d.res.textures.Get(source);
    RenderTargetRecord* dst = d.res.targets.Get(target);
    // A target can't be drawn onto itself: its colour would be read and written at the same time.
    if (!src || !dst || source == dst->color) return false;
    if (d.gpu) return d.gl.Blit(*src, *dst, d.res, clear) > 0 || src->pixels.Empty();
    // Relies on a live target having its colour texture, which holds because DestroyTexture leaves
    // owned textures alone.
    TextureRecord* out = d.res.textures.Get(dst->color);
    if (src->pixels.Empty()) {
        // A source without CPU pixels, such as a render target nothing was blitted into, leaves
        // just the clear colour. Otherwise the resampled image covers the whole target and `clear`
        // plays no part.
        out->pixels = Image(dst->width, dst->height, ToColor32(clear));
    } else {
        // Without mipmaps a trilinear sampler samples like a bilinear one, on the GPU as here.
        FilterMode f = src->info.sampler.filter;
        if (f == FilterMode::Trilinear && !src->info.sampler.mipmaps) f = FilterMode::Bilinear;
        out->pixels = Resample(src->pixels, dst->width, dst->height, f, src->info.sampler.wrap, src->info.sampler.mipmaps);
    }
    ++out->info.version;
    return true;
}

bool RenderDevice::ReadPixels(RenderTargetHandle target, Image& out, std::string* error) {
    Impl& d = *impl_;
    RenderTargetRecord* t = d.res.targets.Get(target);
    if (!t) {
        if (error) *error = "render target handle is stale";
        return false;
    }
    TextureRecord* color = d.res.textures.Get(t->color);
    if (d.gpu) {
        // The target is prepared before it is read, and a failed preparation skips the read.
        if (!d.gl.PrepareTarget(*t, d.res) || !d.gl.ReadTarget(*t, out)) {
            if (error) *error = "reading the render target back failed";
            return false;
        }
        // Keeps a copy for GetPixels. The version goes up but no upload is queued, since these
        // pixels came from the GPU.
        color->pixels = out;
        ++color->info.version;
        return true;
    }
    // Without a GPU the pixels are those of the last Blit into the target; if there was none, a
    // default image of the target's size is made and kept.
    if (color->pixels.Empty()) color->pixels = Image(t->width, t->height);
    out = color->pixels;
    return true;
}

// ---- materials

MaterialHandle RenderDevice::CreateMaterial(MaterialDesc desc) { return impl_->res.materials.Add(std::move(desc)); }

MaterialHandle RenderDevice::CloneMaterial(MaterialHandle material) {
    const MaterialDesc* m = impl_->res.materials.Get(material);
    return m ? impl_->res.materials.Add(*m) : MaterialHandle{};
}

void RenderDevice::DestroyMaterial(MaterialHandle material) {
    if (impl_->res.materials.Get(material)) impl_->res.materials.Remove(material);
}
MaterialDesc* RenderDevice::GetMaterial(MaterialHandle material) { return impl_->res.materials.Get(material); }
const MaterialDesc* RenderDevice::GetMaterial(MaterialHandle material) const {
    return impl_->res.materials.Get(material);
}

// ---- fonts

FontHandle RenderDevice::LoadFont(const std::string& path, std::string* error) { return impl_->LoadFont(path, error); }
FontHandle RenderDevice::DefaultFont(bool bold) { return impl_->DefaultFont(bold); }

bool RenderDevice::SetDefaultFont(bool bold, const std::string& path, std::string* error) {
    FontHandle h = impl_->LoadFont(path, error);
    // On failure the previous default font stays in use.
    if (!h) return false;
    impl_->defaultFonts[bold ? 1 : 0] = h;
    // Marked as tried so that DefaultFont won't search for the system file for this slot later.
    impl_->defaultFontTried[bold ? 1 : 0] = true;
    return true;
}

const Font* RenderDevice::GetFont(FontHandle font) const {
    const FontRecord* r = impl_->res.fonts.Get(font);
    return r ? r->font.get() : nullptr;
}

Vec2 RenderDevice::MeasureText(FontHandle font, std::string_view text, float sizePx, float lineSpacing) const {
    // May load the default font although the method is const: constness stops at the impl_
    // pointer.
    const Font* f = impl_->FontOrDefault(font);
    // The engine:: prefix is needed, as the plain name would find this member and not the free
    // function.
    return f ? engine::MeasureText(*f, text, sizePx, lineSpacing) : Vec2{};
}

TextLayout RenderDevice::LayoutText(FontHandle font, std::string_view text, const TextStyle& style, Rect rect) const {
    const Font* f = impl_->FontOrDefault(font);
    return f ? engine::LayoutText(*f, text, style, rect) : TextLayout{};
}

// ---- frames

const FrameStats& RenderDevice::Submit(const DrawList& list) {
    Impl& d = *impl_;
    // The plan is reused from frame to frame, so the last frame's contents and counts must go
    // first.
    d.plan.Clear();
    PlanMeshes(list, d.res, d.options.shadowMapSize, d.plan);
    // Fonts are looked up only when the list has text, so a frame without any doesn't load a font
    // file.
    FontHandle defaultFont = list.texts.empty() ? FontHandle{} : d.DefaultFont(false);
    d.textLayouts.NextFrame();
    UiBuildContext ui{d.res, d.atlas, d.atlasTexture, defaultFont, &d.textLayouts};
    if (!BuildUi(list, ui, d.plan)) {
        // Out of glyph room: a bigger atlas, or a fresh one when it cannot grow.
        if (!d.atlas.Grow()) d.atlas.Reset();
        // The 2D part is built a second time because the first attempt ran out of room; the mesh
        // part of the plan is kept.
        BuildUi(list, ui, d.plan);
    }
    // Comes after the last BuildUi and before Execute, so that glyphs baked for this frame are in
    // the texture when its text is drawn.
    if (d.atlas.dirty()) {
        TextureRecord* t = d.res.textures.Get(d.atlasTexture);
        t->pixels = d.atlas.image();
        t->info.width = t->pixels.width;
        t->info.height = t->pixels.height;
        t->info.uploadPending = true;
        ++t->info.version;
        d.atlas.MarkClean();
    }
    d.plan.stats.drawCalls = d.plan.DrawCallCount();
    if (d.gpu) {
        // Replaces the planned number of draw calls with what the renderer reports; without a GPU
        // the planned one stands.
        d.plan.stats.drawCalls = d.gl.Execute(d.plan, d.res, d.white);
        d.plan.stats.drawn = true;
        d.plan.stats.gl = d.gl.FrameCalls();
    }
    d.stats = d.plan.stats;
    // Refers to the device's own copy, which the next Submit overwrites; copy the figures to
    // compare frames.
    return d.stats;
}

const FrameStats& RenderDevice::LastFrameStats() const { return impl_->stats; }

bool RenderDevice::ReadFramePixels(Image& out, std::string* error) {
    if (!impl_->gpu) {
        if (error) *error = "nothing was drawn: " + impl_->gpuError;
        return false;
    }
    if (!impl_->gl.ReadScreen(out)) {
        if (error) *error = "no frame to read back yet";
        return false;
    }
    // The screen's alpha is whatever blending left; a picture of it is opaque.
    for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    return true;
}

void RenderDevice::SetGlCallCounting(bool on) {
    // Without a GPU the request is dropped, not remembered.
    if (impl_->gpu) impl_->gl.CountCalls(on);
}

void RenderDevice::Finish() {
    if (impl_->gpu) impl_->gl.Finish();
}

bool RenderDevice::SaveScreenshot(const std::string& path, std::string* error) {
    Image img;
    // Collected separately so the path can go in front. On a device without a context, "shot.png"
    // gives "shot.png: nothing was drawn: no graphics context".
    std::string why;
    if (!ReadFramePixels(img, &why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    return SavePng(path, img, error);
}

}  // namespace engine
