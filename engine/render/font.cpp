#include "engine/render/font.h"

#include "engine/core/input_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include <cmath>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
// The rasteriser's arithmetic is single precision; the float forms keep the
// double-precision maths routines out of the program (the web page's size).
#define STBTT_sqrt(x) std::sqrt(static_cast<float>(x))
#define STBTT_pow(x, y) std::pow(static_cast<float>(x), static_cast<float>(y))
#define STBTT_fmod(x, y) std::fmod(static_cast<float>(x), static_cast<float>(y))
#define STBTT_cos(x) std::cos(static_cast<float>(x))
#define STBTT_acos(x) std::acos(static_cast<float>(x))
#define STBTT_malloc(x, u) ((void)(u), ::engine::FontScratchAlloc(x))
#define STBTT_free(x, u) ((void)(u), ::engine::FontScratchFree(x))
#include <memory>

namespace engine {
namespace {
// The rasteriser's working memory (a glyph's outline, its edges, the field
// it returns) comes from a block kept by the thread: a glyph first drawn in
// play bakes without the heap. Everything a call takes is given back before
// the next glyph, so the block is used from its start again once nothing is
// out; a request it can't hold goes to the heap.
struct FontScratch {
    static constexpr size_t kBytes = size_t(1) << 19;
    std::unique_ptr<unsigned char[]> block;
    size_t used = 0;
    int out = 0;
};
thread_local FontScratch fontScratch;

void* FontScratchAlloc(size_t bytes) {
    FontScratch& s = fontScratch;
    if (!s.block) s.block = std::make_unique<unsigned char[]>(FontScratch::kBytes);
    const size_t rounded = (bytes + 15) & ~size_t(15);
    if (rounded > FontScratch::kBytes - s.used) return std::malloc(bytes);
    void* p = s.block.get() + s.used;
    s.used += rounded;
    ++s.out;
    return p;
}

void FontScratchFree(void* p) {
    FontScratch& s = fontScratch;
    auto* c = static_cast<unsigned char*>(p);
    if (s.block && c >= s.block.get() && c < s.block.get() + FontScratch::kBytes) {
        if (--s.out == 0) s.used = 0;
        return;
    }
    std::free(p);
}
}  // namespace
}  // namespace engine

#include <stb_truetype.h>

namespace engine {

namespace {

// The rasteriser trusts the table directory, so a cut or damaged file is
// turned away before it gets there.
bool TablesInside(const std::vector<uint8_t>& b, size_t offset) {
    auto u16 = [&](size_t at) { return uint32_t(b[at]) << 8 | b[at + 1]; };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    if (offset + 12 > b.size()) return false;
    size_t tables = u16(offset + 4);
    if (offset + 12 + tables * 16 > b.size()) return false;
    for (size_t i = 0; i < tables; ++i) {
        size_t entry = offset + 12 + i * 16;
        uint64_t start = u32(entry + 8), length = u32(entry + 12);
        if (start + length > b.size()) return false;
    }
    return tables > 0;
}

}  // namespace

struct Font::Impl {
    std::vector<uint8_t> bytes;
    std::string name;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
    // Layout asks for the same few glyphs every frame; the cmap lookup is the slow part.
    struct Glyph {
        int index;
        int advance;
    };
    mutable std::unordered_map<uint32_t, Glyph> glyphs;

    const Glyph& Find(uint32_t cp) const {
        auto it = glyphs.find(cp);
        if (it != glyphs.end()) return it->second;
        Glyph g{stbtt_FindGlyphIndex(&info, static_cast<int>(cp)), 0};
        int lsb = 0;
        stbtt_GetGlyphHMetrics(&info, g.index, &g.advance, &lsb);
        return glyphs.emplace(cp, g).first->second;
    }
    float Scale(float sizePx) const { return stbtt_ScaleForMappingEmToPixels(&info, sizePx); }
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::FromBytes(std::vector<uint8_t> bytes, std::string name, std::string* error) {
    std::unique_ptr<Font> font(new Font());
    Impl& f = *font->impl_;
    f.bytes = std::move(bytes);
    f.name = std::move(name);
    int offset = f.bytes.size() >= 12 ? stbtt_GetFontOffsetForIndex(f.bytes.data(), 0) : -1;
    if (offset < 0 || !TablesInside(f.bytes, size_t(offset)) || !stbtt_InitFont(&f.info, f.bytes.data(), offset)) {
        if (error) *error = f.name + ": not a TrueType font";
        return nullptr;
    }
    stbtt_GetFontVMetrics(&f.info, &f.ascent, &f.descent, &f.lineGap);
    // The printable ASCII glyphs looked up now, so a text first shown in
    // play (a score, a result) finds its letters without the heap.
    f.glyphs.reserve(256);
    for (uint32_t c = 32; c < 127; ++c) f.Find(c);
    return font;
}

std::unique_ptr<Font> Font::Load(const std::string& path, std::string* error) {
    InputFile file(path, kFontFileLimit);
    std::vector<uint8_t> bytes = file.ReadAll();
    if (!file.problem().empty()) {
        if (error) *error = path + (file.missing() ? ": cannot open font file" : ": " + file.problem());
        return nullptr;
    }
    return FromBytes(std::move(bytes), path, error);
}

const std::string& Font::name() const { return impl_->name; }

FontMetrics Font::Metrics(float sizePx) const {
    float s = impl_->Scale(sizePx);
    FontMetrics m;
    m.ascent = impl_->ascent * s;
    m.descent = impl_->descent * s;
    m.lineGap = impl_->lineGap * s;
    m.lineHeight = m.ascent - m.descent + m.lineGap;
    return m;
}

float Font::Advance(uint32_t codepoint, float sizePx) const {
    return impl_->Find(codepoint).advance * impl_->Scale(sizePx);
}

float Font::Kerning(uint32_t left, uint32_t right, float sizePx) const {
    int a = impl_->Find(left).index, b = impl_->Find(right).index;
    return stbtt_GetGlyphKernAdvance(&impl_->info, a, b) * impl_->Scale(sizePx);
}

bool Font::HasGlyph(uint32_t codepoint) const { return impl_->Find(codepoint).index != 0; }

GlyphBitmap Font::Rasterize(uint32_t codepoint, float sizePx) const {
    GlyphBitmap g;
    float s = impl_->Scale(sizePx);
    int index = impl_->Find(codepoint).index;
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(&impl_->info, index, s, s, &x0, &y0, &x1, &y1);
    g.width = std::max(x1 - x0, 0);
    g.height = std::max(y1 - y0, 0);
    g.left = x0;
    g.top = -y0;  // stb's boxes grow downwards
    g.coverage.assign(size_t(g.width) * g.height, 0);
    if (g.width > 0 && g.height > 0)
        stbtt_MakeGlyphBitmap(&impl_->info, g.coverage.data(), g.width, g.height, g.width, s, s, index);
    return g;
}

GlyphBitmap Font::RasterizeSdf(uint32_t codepoint, float sizePx, const SdfParams& params) const {
    GlyphBitmap g;
    RasterizeSdf(codepoint, sizePx, params, g);
    return g;
}

void Font::RasterizeSdf(uint32_t codepoint, float sizePx, const SdfParams& params, GlyphBitmap& g) const {
    g.width = g.height = g.left = g.top = 0;
    g.coverage.clear();
    const int index = impl_->Find(codepoint).index;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* field =
        stbtt_GetGlyphSDF(&impl_->info, impl_->Scale(sizePx), index, params.padding,
                          static_cast<unsigned char>(SdfParams::kSdfEdgeValue), params.valuePerPixel, &w, &h, &xoff, &yoff);
    if (!field) return;
    g.width = w;
    g.height = h;
    g.left = xoff;
    g.top = -yoff;  // stb's offsets grow downwards
    g.coverage.assign(field, field + size_t(w) * size_t(h));
    stbtt_FreeSDF(field, nullptr);
}

std::string DefaultFontPath(bool bold) {
    return bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

}  // namespace engine
