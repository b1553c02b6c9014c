// Glyphs as signed distance fields packed into one texture image (the alpha
// channel), shelf by shelf, with a small white block that plain-colour 2D
// quads sample, so text and panels share one texture and batch together.
//
// A glyph is baked once per font at one of two sizes and drawn at any size
// from it: the 2D shader turns distance into coverage one screen pixel wide,
// so edges stay smooth however far the glyph is scaled, and an outline is the
// same glyph drawn with its edge moved outwards. Text up to 32 pixels comes
// from the 32-pixel field, larger text from the 64-pixel one, so a field is
// never shrunk to less than half its size (too few of its pixels would be
// read) and large text is only ever magnified, which fields do well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>
#include <unordered_map>

#include "engine/render/font.h"
#include "engine/render/image.h"
#include "engine/render/render_types.h"

namespace engine::render_internal {

class GlyphAtlas {
public:
    struct Glyph {
        Rect uv;            // in the atlas, 0..1
        float left = 0;     // quad corners relative to the pen, baked pixels, y up
        float bottom = 0;   // (the field's padding included)
        float width = 0;
        float height = 0;
        float bakedSize = 0;  // em size the field was made at, pixels
        SdfParams sdf;        // how it encodes distance
    };

    explicit GlyphAtlas(int size = 1024);

    // The em size, in pixels, a glyph drawn at `sizePx` is baked at.
    static int BakedSize(float sizePx);
    // The field's encoding for glyphs baked at `bakedSize`: a padding of
    // 3/16 em, room for outlines that wide.
    static SdfParams SdfFor(int bakedSize);
    // The alpha (0..1) at which a glyph drawn `scale` times its baked size
    // has its edge when its shape grows by `growPx` screen pixels (0: the
    // glyph's own outline). Growth past the field's padding stops there.
    static float EdgeAlpha(const Glyph& glyph, float scale, float growPx);

    // The glyph for drawing at `sizePx`, baked on first use; null when the
    // atlas is full (Grow or Reset and try again).
    const Glyph* Get(const Font& font, uint32_t fontKey, uint32_t codepoint, float sizePx);
    // Coordinates inside the white block.
    Vec2 WhiteUv() const;

    // Empties the atlas, keeping its size.
    void Reset();
    // Empties it at twice the size; false when it is already at the largest size.
    bool Grow();

    const Image& image() const { return image_; }
    bool dirty() const { return dirty_; }
    void MarkClean() { dirty_ = false; }
    int size() const { return image_.width; }
    size_t Count() const { return glyphs_.size(); }

private:
    static constexpr int kMaxSize = 4096;
    static constexpr int kPadding = 1;
    static constexpr size_t kTableRoom = 1024;  // glyphs a full atlas holds, about

    // The table's entries come from a list of free ones, filled for a full
    // atlas when it is made and given back to on Reset, so baking a glyph
    // takes no heap. The list owns every entry it has seen.
    struct FreeEntries {
        size_t bytes = 0;  // an entry's size, set by the first one
        std::vector<void*> free;
        FreeEntries() = default;
        FreeEntries(const FreeEntries&) = delete;
        FreeEntries& operator=(const FreeEntries&) = delete;
        ~FreeEntries() {
            for (void* p : free) ::operator delete(p);
        }
    };
    template <class T>
    struct EntryAllocator {
        using value_type = T;
        FreeEntries* list;
        explicit EntryAllocator(FreeEntries* l) : list(l) {}
        template <class U>
        EntryAllocator(const EntryAllocator<U>& o) : list(o.list) {}
        T* allocate(size_t n) {
            const size_t bytes = n * sizeof(T);
            if (n == 1 && (list->bytes == 0 || list->bytes == bytes)) {
                list->bytes = bytes;
                if (!list->free.empty()) {
                    void* p = list->free.back();
                    list->free.pop_back();
                    return static_cast<T*>(p);
                }
            }
            return static_cast<T*>(::operator new(bytes));
        }
        void deallocate(T* p, size_t n) {
            if (n == 1 && list->bytes == n * sizeof(T)) {
                list->free.push_back(p);  // room made when it was filled
                return;
            }
            ::operator delete(p);
        }
        template <class U>
        bool operator==(const EntryAllocator<U>& o) const { return list == o.list; }
    };
    FreeEntries entries_;
    std::unordered_map<uint64_t, Glyph, std::hash<uint64_t>, std::equal_to<uint64_t>,
                       EntryAllocator<std::pair<const uint64_t, Glyph>>>
        glyphs_{0, std::hash<uint64_t>{}, std::equal_to<uint64_t>{},
                EntryAllocator<std::pair<const uint64_t, Glyph>>(&entries_)};
    GlyphBitmap field_;  // the glyph being baked: its memory kept for the next
    Image image_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    bool dirty_ = true;
};

}  // namespace engine::render_internal
