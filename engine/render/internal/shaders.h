// GLSL sources of the renderer, written once in the subset that compiles both
// as desktop GLSL 3.30 and as GLSL ES 3.00; only the prefix differs.
#pragma once

#include <string>
#include <string_view>

#include "engine/render/graphics_api.h"
#include "engine/render/draw_list.h"

namespace engine::render_internal {

enum class ShaderStage { Vertex, Fragment };

constexpr int kMaxBones = kMaxSkinBones;

// "#version 330 core" on desktop; "#version 300 es" plus default precisions for ES.
std::string ShaderPrefix(GraphicsApi api, ShaderStage stage);
// Prefix, then the defines (lines like "#define SKINNED"), then the body.
std::string BuildShader(GraphicsApi api, ShaderStage stage, std::string_view defines, std::string_view body);

// Lit (and flat) meshes; SKINNED selects the bone path.
extern const char* const kMeshVertexShader;
extern const char* const kMeshFragmentShader;
// Shadow map depth; SKINNED as above.
extern const char* const kDepthVertexShader;
extern const char* const kDepthFragmentShader;
// Screen-space images and text, and texture blits.
extern const char* const kUiVertexShader;
extern const char* const kUiFragmentShader;
// A texture stretched over the whole target as it is: no vertex data, no colour.
extern const char* const kCopyVertexShader;
extern const char* const kCopyFragmentShader;

}  // namespace engine::render_internal
