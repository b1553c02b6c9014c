// The device's records behind each kind of handle, shared by the frame
// planner (CPU) and the GL renderer (which fills the GL names).
#pragma once

#include <memory>
#include <string>

#include "engine/render/font.h"
#include "engine/render/image.h"
#include "engine/core/slot_pool.h"
#include "engine/render/material_desc.h"
#include "engine/render/mesh_data.h"
#include "engine/render/render_device.h"

namespace engine::render_internal {

struct MeshRecord {
    MeshData data;  // kept only until the GPU has it
    MeshInfo info;
    bool uploadPending = true;
    uint32_t vao = 0, vbo = 0, ibo = 0;
};

struct TextureRecord {
    Image pixels;
    TextureInfo info;
    bool samplerDirty = true;
    RenderTargetHandle owner;  // set for a render target's colour
    uint32_t gl = 0;
};

struct RenderTargetRecord {
    int width = 0, height = 0;
    bool depth = true;
    TextureHandle color;
    uint32_t fbo = 0, depthBuffer = 0;
};

struct FontRecord {
    std::unique_ptr<Font> font;
    std::string path;
};

struct Resources {
    SlotPool<MeshRecord, MeshHandle> meshes;
    SlotPool<TextureRecord, TextureHandle> textures;
    SlotPool<MaterialDesc, MaterialHandle> materials;
    SlotPool<RenderTargetRecord, RenderTargetHandle> targets;
    SlotPool<FontRecord, FontHandle> fonts;
};

}  // namespace engine::render_internal
