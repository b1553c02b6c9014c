// Handles to resources the render device owns (meshes, textures, materials,
// render targets, fonts).
//
// The engine's handles (engine/core/handle.h): an index, its slot's
// generation and the id of the device pool that made it, so a handle of a
// destroyed resource or of another device reads as null (the device ignores
// it, and a debug build says so once) instead of reaching another resource.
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

