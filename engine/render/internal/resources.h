// The device's records behind each kind of handle, shared by the frame
// planner (CPU) and the GL renderer (which fills the GL names).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/font.h"
#include "engine/render/image.h"
#include "engine/core/slot_pool.h"
#include "engine/render/material_desc.h"
#include "engine/render/mesh_data.h"
#include "engine/render/render_device.h"

namespace engine::render_internal {

// Per-instance data: the model matrix and the normal matrix (columns), and
// the material's colour (as authored) and rim strength, which thus may differ
// between the instances of one batch (MaterialDesc::shareBatch).
struct InstanceData {
    float model[16];
    float normal[9];
    float color[4];
    float rim;
};

// A vertex array over a mesh's vertices and an instance buffer of its own.
// The k-th batch of the mesh in a frame draws through the mesh's k-th
// binding, so attributes are specified once, when the binding is made, and
// a frame only refills the instances (and not even that when they are what
// the buffer already holds).
struct InstanceBinding {
    uint32_t vao = 0, buffer = 0;
    std::vector<InstanceData> contents;  // what the buffer holds
};

struct MeshRecord {
    MeshData data;  // kept only until the GPU has it
    MeshInfo info;
    bool uploadPending = true;
    uint32_t vbo = 0, ibo = 0;
    // GL names of the device's own context (vertex arrays are not shared
    // between contexts; each device has one).
    std::vector<InstanceBinding> bindings;
    uint64_t bindingFrame = 0;  // the frame bindingsUsed counts for
    uint32_t bindingsUsed = 0;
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
    SlotPool<MeshRecord, MeshHandle> meshes{"mesh"};
    SlotPool<TextureRecord, TextureHandle> textures{"texture"};
    SlotPool<MaterialDesc, MaterialHandle> materials{"material"};
    SlotPool<RenderTargetRecord, RenderTargetHandle> targets{"render target"};
    SlotPool<FontRecord, FontHandle> fonts{"font"};
};

}  // namespace engine::render_internal
