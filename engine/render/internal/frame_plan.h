// A frame worked out on the CPU: what each pass draws, culled and batched,
// with the per-instance data laid out for upload. The GL renderer only
// executes it, so the figures are the same with or without a GPU.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/internal/resources.h"
#include "engine/render/render_device.h"

namespace engine::render_internal {

// Instances of one mesh with one material, or with sharing materials of one
// state (`material` is the first's), or one skinned draw: one draw call.
struct DrawBatch {
    MeshHandle mesh;
    MaterialHandle material;
    uint32_t firstInstance = 0;
    uint32_t instanceCount = 0;
    int firstBone = -1;  // into the draw list's bones
    int boneCount = 0;
    bool receiveShadows = true;
};

struct PlannedCamera {
    CameraDesc desc;
    Mat4 view, projection, viewProjection;
    int targetWidth = 0, targetHeight = 0;
    int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    bool toScreen = true;
    std::vector<DrawBatch> opaque;
    std::vector<DrawBatch> transparent;
};

struct PlannedShadow {
    bool active = false;
    Mat4 viewProjection;
    Vec3 towardsLight;
    float texelWorld = 0;  // world size of one shadow map texel
    std::vector<DrawBatch> casters;
};

struct UiVertex {
    float x, y, u, v;
    uint8_t color[4];
    // Below zero: the texture's colour as it is. Otherwise the texture's alpha
    // is a glyph's distance field with its edge at this value (0..1).
    float sdfEdge = -1;
};

struct UiBatch {
    TextureHandle texture;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

struct FramePlan {
    int width = 0, height = 0;
    // What the screen's cameras draw into: the screen itself, or (sceneOffscreen)
    // a smaller picture of this size stretched over the screen before the 2D pass.
    int sceneWidth = 0, sceneHeight = 0;
    bool sceneOffscreen = false;
    bool hasLight = false;
    LightDesc light;
    const std::vector<Mat4>* bones = nullptr;
    std::vector<InstanceData> instances;
    PlannedShadow shadow;
    std::vector<PlannedCamera> cameras;
    bool screenNeedsClear = true;  // no camera clears the whole screen itself
    std::vector<UiVertex> uiVertices;
    std::vector<UiBatch> uiBatches;
    FrameStats stats;
    // Emptied batch lists of earlier frames' cameras, taken again by the next.
    std::vector<std::vector<DrawBatch>> spareBatches;

    // The 2D pass while it is planned: each item's triangles and screen box,
    // and the batches being gathered (kept between frames for their memory).
    struct UiItemSpan {
        TextureHandle texture;
        uint32_t firstVertex = 0, vertexCount = 0;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int32_t next = -1;  // the batch's next item
    };
    struct UiGathered {
        TextureHandle texture;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // around all its items
        int32_t firstItem = -1, lastItem = -1;
    };
    std::vector<UiVertex> uiItemVertices;
    std::vector<UiItemSpan> uiItems;
    std::vector<UiGathered> uiGathered;

    void Clear();
    int DrawCallCount() const;
};

// Cameras, culling, batching and the shadow map's fit.
void PlanMeshes(const DrawList& list, Resources& res, int shadowMapSize, FramePlan& plan);
// Room in the planner's lists (this thread's) for frames of up to `draws`
// mesh draws, so a busier frame of play than any before plans without the heap.
void ReservePlanner(size_t draws);

// The 3x3 normal matrix (inverse transpose, up to scale) of a model matrix, columns.
void NormalMatrix(const Mat4& model, float out[9]);

// Projection of a camera for a viewport of the given aspect (width / height).
Mat4 CameraProjection(const CameraDesc& camera, float aspect);

}  // namespace engine::render_internal
