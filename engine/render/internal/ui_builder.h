// Geometry of the 2D pass: images (with their fills and rotation) and text,
// as triangles in screen pixels, batched by texture. Items are drawn in the
// order given wherever they overlap; one that overlaps nothing drawn between
// it and an earlier batch of its texture joins that batch, since blending
// order only shows where pixels are shared.
#pragma once

#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/internal/frame_plan.h"
#include "engine/render/internal/glyph_atlas.h"
#include "engine/render/internal/resources.h"

namespace engine::render_internal {

struct UiBuildContext {
    Resources& res;
    GlyphAtlas& atlas;
    TextureHandle atlasTexture;
    FontHandle defaultFont;
    TextLayoutCache* layouts = nullptr;  // kept by the device between frames; null lays out every text anew
};

// Fills plan.uiVertices / uiBatches and the 2D figures of plan.stats. Returns
// false when the glyph atlas ran out of room; the caller makes room and builds again.
bool BuildUi(const DrawList& list, UiBuildContext& ctx, FramePlan& plan);

// The triangles of one image: `uv` is the texture part to show (a single
// point for plain colour). Appends nothing for an empty fill. A glyph gives
// the edge of its distance field (UiVertex::sdfEdge); fills are for images.
void AppendQuadGeometry(const UiQuad& quad, Rect uv, Color32 color, std::vector<UiVertex>& out, float sdfEdge = -1);

}  // namespace engine::render_internal
