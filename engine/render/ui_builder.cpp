/*
 * Turns the frame's interface quads and texts into triangles, grouped into batches by texture so
 * that fewer draw calls are needed. Each drawn item first lands in uiItemVertices with its
 * bounding box, and Gather at once assigns it to a batch by linking item indices. After the last
 * item, BuildUi copies the vertices batch by batch into uiVertices. Plain quads take their white
 * from the glyph atlas, so they can share a batch with text. A glyph the atlas can't supply ends
 * the build with false, before any batch is written.
 */
#include "engine/render/internal/ui_builder.h"

#include <algorithm>
#include <cmath>

namespace engine::render_internal {

namespace {

struct Point {
    float s, t;  // 0..1 across the quad's rect (and its uv rect)
};

// The polygon a radial fill leaves visible, in the quad's 0..1 square, as a
// fan around the centre. The sweep is measured in that square, so a quarter
// of the amount always reaches a corner whatever the rect's shape.
std::vector<Point> RadialFan(float amount, int origin, bool clockwise) {
    static constexpr float kStartDeg[] = {-90, 0, 90, 180};  // bottom, right, top, left
    float start = kStartDeg[std::clamp(origin, 0, 3)];
    // Signed degrees, counter-clockwise positive: an amount of 0.25 clockwise gives -90.
    float sweep = amount * 360.0f * (clockwise ? -1.0f : 1.0f);
    auto edgePoint = [](float deg) {
        float a = deg * kDeg2Rad;
        float dx = std::cos(a), dy = std::sin(a);
        // Stretches the direction until its larger component is 1, which puts the point on the
        // square's edge: at 45 degrees both components are 0.707, k is 1.414 and the point is (1,
        // 1).
        float k = 1.0f / std::max(std::fabs(dx), std::fabs(dy));
        return Point{0.5f + 0.5f * dx * k, 0.5f + 0.5f * dy * k};
    };
    std::vector<float> angles{start};
    // The corners the sweep passes, at 45 + 90k degrees.
    float dir = clockwise ? -1.0f : 1.0f;
    // The first corner beyond the start in the sweep's direction: from -90 that is -45
    // counter-clockwise and -135 clockwise.
    float firstCorner = clockwise ? std::floor((start - 45) / 90) * 90 + 45 : std::ceil((start - 45) / 90) * 90 + 45;
    if (firstCorner == start) firstCorner += 90 * dir;
    // Strictly less, because the sweep's end is added below and would double a corner it falls on.
    // Half a turn counter-clockwise from the bottom gives -90, -45, 45 and 90, so three triangles.
    for (float c = firstCorner; (c - start) * dir < std::fabs(sweep); c += 90 * dir) angles.push_back(c);
    angles.push_back(start + sweep);
    std::vector<Point> fan;
    for (float a : angles) fan.push_back(edgePoint(a));
    return fan;
}

void Emit(std::vector<UiVertex>& out, const UiQuad& q, Rect uv, Color32 color, Point p, float sdfEdge = -1) {
    float x = q.rect.x + p.s * q.rect.width, y = q.rect.y + p.t * q.rect.height;
    // Turning is done in pixels, after scaling by the rect, so a quad that isn't square keeps its
    // shape. The uv below uses the unturned p, so the picture turns with the quad.
    if (q.rotation != 0) {
        float px = q.rect.x + q.pivot.x * q.rect.width, py = q.rect.y + q.pivot.y * q.rect.height;
        float a = q.rotation * kDeg2Rad, c = std::cos(a), s = std::sin(a);
        float dx = x - px, dy = y - py;
        x = px + dx * c - dy * s;
        y = py + dx * s + dy * c;
    }
    out.push_back({x, y, uv.x + p.s * uv.width, uv.y + p.t * uv.height, {color.r, color.g, color.b, color.a}, sdfEdge});
}

void EmitRect(std::vector<UiVertex>& out, const UiQuad& q, Rect uv, Color32 color, float s0, float t0, float s1,
              float t1, float sdfEdge = -1) {
    Point bl{s0, t0}, br{s1, t0}, tr{s1, t1}, tl{s0, t1};
    // Two triangles, bl-br-tr and bl-tr-tl, wound the same way; the two corners they share are
    // written twice.
    for (Point p : {bl, br, tr, bl, tr, tl}) Emit(out, q, uv, color, p, sdfEdge);
}

}  // namespace

void AppendQuadGeometry(const UiQuad& q, Rect uv, Color32 color, std::vector<UiVertex>& out, float sdfEdge) {
    if (q.rect.width == 0 || q.rect.height == 0) return;
    float a = std::clamp(q.fillAmount, 0.0f, 1.0f);
    // A full fill of whatever kind becomes a plain rectangle, six vertices instead of a fan.
    // sdfEdge is handed on here alone; partial fills emit the default -1.
    if (q.fill == UiFill::None || a >= 1.0f) {
        EmitRect(out, q, uv, color, 0, 0, 1, 1, sdfEdge);
        return;
    }
    if (a <= 0) return;
    switch (q.fill) {
        case UiFill::Horizontal:
            // Origin 1 fills from the far side: an amount of 0.25 covers s from 0.75 to 1. The uv
            // follows s, so the picture is cut off, not squeezed.
            if (q.fillOrigin == 1)
                EmitRect(out, q, uv, color, 1 - a, 0, 1, 1);
            else
                EmitRect(out, q, uv, color, 0, 0, a, 1);
            break;
        case UiFill::Vertical:
            if (q.fillOrigin == 1)
                EmitRect(out, q, uv, color, 0, 1 - a, 1, 1);
            else
                EmitRect(out, q, uv, color, 0, 0, 1, a);
            break;
        case UiFill::Radial360: {
            std::vector<Point> fan = RadialFan(a, q.fillOrigin, q.fillClockwise);
            for (size_t i = 0; i + 1 < fan.size(); ++i) {
                Emit(out, q, uv, color, {0.5f, 0.5f});
                Emit(out, q, uv, color, fan[i]);
                Emit(out, q, uv, color, fan[i + 1]);
            }
            break;
        }
        case UiFill::None: break;
    }
}

namespace {

using Span = FramePlan::UiItemSpan;
using Gathered = FramePlan::UiGathered;

// Boxes that touch count as overlapping: a pixel on the line may be either's.
bool Overlaps(const Gathered& g, const Span& s) {
    return g.x0 <= s.x1 && s.x0 <= g.x1 && g.y0 <= s.y1 && s.y0 <= g.y1;
}

// Puts item `i` into the latest batch of its texture that nothing drawn
// since overlaps, or else into a new batch right after the latest batch it
// overlaps (so a later item of an earlier texture may still join that one).
void Gather(FramePlan& plan, int32_t i) {
    Span& s = plan.uiItems[size_t(i)];
    std::vector<Gathered>& g = plan.uiGathered;
    size_t at = 0;
    for (size_t k = g.size(); k-- > 0;) {
        // Tested before the overlap: joining a batch of the same texture appends the item after
        // those already there, so the order holds even where they overlap.
        if (g[k].texture == s.texture) {
            plan.uiItems[size_t(g[k].lastItem)].next = i;
            g[k].lastItem = i;
            // The box covers the whole batch, gaps included. An item in a gap counts as
            // overlapping, which can cost a batch but not the drawing order.
            g[k].x0 = std::min(g[k].x0, s.x0), g[k].y0 = std::min(g[k].y0, s.y0);
            g[k].x1 = std::max(g[k].x1, s.x1), g[k].y1 = std::max(g[k].y1, s.y1);
            return;
        }
        if (Overlaps(g[k], s)) {
            at = k + 1;
            break;
        }
    }
    // Batches from `at` on don't overlap the item, so drawing it before them changes nothing; with
    // no overlap at all it goes first.
    g.insert(g.begin() + std::ptrdiff_t(at), Gathered{s.texture, s.x0, s.y0, s.x1, s.y1, i, i});
}

}  // namespace

bool BuildUi(const DrawList& list, UiBuildContext& ctx, FramePlan& plan) {
    plan.uiVertices.clear();
    plan.uiBatches.clear();
    plan.uiItemVertices.clear();
    plan.uiItems.clear();
    plan.uiGathered.clear();
    FrameStats& st = plan.stats;
    st.uiQuads = st.uiGlyphs = 0;
    Vec2 white = ctx.atlas.WhiteUv();
    // Zero size, so every corner of an untextured quad samples the same white point.
    Rect whiteUv{white.x, white.y, 0, 0};
    std::vector<UiVertex>& out = plan.uiItemVertices;

    auto draw = [&](TextureHandle tex, auto&& emit) {
        uint32_t before = static_cast<uint32_t>(out.size());
        emit();
        uint32_t added = static_cast<uint32_t>(out.size()) - before;
        // An item without vertices gets no span; out[before] below needs at least one.
        if (added == 0) return;
        Span s{tex, before, added, out[before].x, out[before].y, out[before].x, out[before].y, -1};
        for (uint32_t v = before + 1; v < before + added; ++v) {
            s.x0 = std::min(s.x0, out[v].x), s.y0 = std::min(s.y0, out[v].y);
            s.x1 = std::max(s.x1, out[v].x), s.y1 = std::max(s.y1, out[v].y);
        }
        plan.uiItems.push_back(s);
        Gather(plan, static_cast<int32_t>(plan.uiItems.size() - 1));
    };

    for (const DrawList::UiItem& item : list.ui) {
        if (!item.isText) {
            if (item.index >= list.quads.size()) continue;
            const UiQuad& q = list.quads[item.index];
            // Blending a fully transparent quad changes no pixel, but a
            // hidden full-screen overlay would still cost a pass over them all.
            if (ToColor32(q.color).a == 0) continue;
            TextureHandle tex = ctx.atlasTexture;
            Rect uv = whiteUv;
            if (q.texture) {
                if (!ctx.res.textures.Get(q.texture)) continue;  // its texture is gone
                tex = q.texture;
                uv = q.uv;
            }
            ++st.uiQuads;
            draw(tex, [&] { AppendQuadGeometry(q, uv, ToColor32(q.color), out); });
            continue;
        }
        if (item.index >= list.texts.size()) continue;
        const UiText& t = list.texts[item.index];
        FontHandle fh = t.font ? t.font : ctx.defaultFont;
        const FontRecord* fr = ctx.res.fonts.Get(fh);
        if (!fr || !fr->font || t.style.sizePx <= 0 || t.text.empty() || ToColor32(t.color).a == 0) continue;
        TextLayout fresh;
        const TextLayout& layout = ctx.layouts ? ctx.layouts->Get(fh.Key(), *fr->font, t.text, t.style, t.rect)
                                               : (fresh = LayoutText(*fr->font, t.text, t.style, t.rect));
        // The size the layout settled on (a text fitted to its box may be smaller).
        const float sizePx = layout.sizePx;
        if (sizePx <= 0) continue;
        Color32 color = ToColor32(t.color);
        // The lambda's return leaves only the lambda, so this flag carries the stop out to the
        // loop.
        bool full = false;
        draw(ctx.atlasTexture, [&] {
            for (const PlacedGlyph& pg : layout.glyphs) {
                const GlyphAtlas::Glyph* g = ctx.atlas.Get(*fr->font, fh.index, pg.codepoint, sizePx);
                if (!g) {
                    full = true;
                    return;
                }
                if (g->width <= 0 || g->height <= 0) continue;
                // From baked pixels to the laid-out size: baked at 64 and laid out at 32, the
                // scale is 0.5 and a glyph 40 wide covers 20 pixels.
                const float scale = sizePx / g->bakedSize;
                UiQuad gq;
                gq.rect = {pg.pen.x + g->left * scale, pg.pen.y + g->bottom * scale, g->width * scale, g->height * scale};
                AppendQuadGeometry(gq, g->uv, color, out, GlyphAtlas::EdgeAlpha(*g, scale, t.growPx));
                ++st.uiGlyphs;
            }
        });
        if (full) return false;
    }
    // Each item sits in exactly one batch, so the total is the same and the copies below don't
    // reallocate.
    plan.uiVertices.reserve(out.size());
    for (const Gathered& g : plan.uiGathered) {
        UiBatch b{g.texture, static_cast<uint32_t>(plan.uiVertices.size()), 0};
        for (int32_t i = g.firstItem; i >= 0; i = plan.uiItems[size_t(i)].next) {
            const Span& s = plan.uiItems[size_t(i)];
            plan.uiVertices.insert(plan.uiVertices.end(), out.begin() + s.firstVertex,
                                   out.begin() + s.firstVertex + s.vertexCount);
            b.vertexCount += s.vertexCount;
        }
        plan.uiBatches.push_back(b);
    }
    st.uiDrawCalls = static_cast<int>(plan.uiBatches.size());
    return true;
}

}  // namespace engine::render_internal
