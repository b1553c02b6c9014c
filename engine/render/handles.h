// Handles to resources the render device owns (meshes, textures, materials,
// render targets, fonts).
//
// A handle is an index plus the generation of its slot: once the resource is
// destroyed the slot's generation moves on, so an old handle reads as stale
// (the device ignores it or reports it) instead of reaching a reused slot.
// Handles are plain values; copying one shares no ownership.
#pragma once

#include "engine/core/handle.h"

namespace engine {


using MeshHandle = Handle<struct MeshTag>;
using TextureHandle = Handle<struct TextureTag>;
using MaterialHandle = Handle<struct MaterialTag>;
using RenderTargetHandle = Handle<struct RenderTargetTag>;
using FontHandle = Handle<struct FontTag>;

}  // namespace engine

