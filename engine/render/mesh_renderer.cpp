/*
 * Joins the sibling MeshFilter's mesh with this renderer's material and the object's transform,
 * and queues one draw per AddDraws call.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/game_object.h"
#include "engine/render/mesh_filter.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(MeshRenderer) {}

Mesh* MeshRenderer::drawnMesh() {
    MeshFilter* f = gameObject() ? gameObject()->GetComponent<MeshFilter>() : nullptr;
    return f ? f->sharedMesh() : nullptr;
}

Aabb MeshRenderer::bounds() {
    Mat4 m = transform()->LocalToWorld();
    Mesh* mesh = drawnMesh();
    if (!mesh) {
        // Without a mesh the bounds shrink to a point at the object's position.
        Vec3 p = transform()->position();
        return {p, p};
    }
    return mesh->bounds().Transformed(m);
}

void MeshRenderer::AddDraws(DrawList& list) {
    Mesh* mesh = drawnMesh();
    if (!mesh) return;
    MeshHandle h = mesh->GpuHandle();
    // Unusable arrays give a null handle, and the draw is left out.
    if (!h) return;
    list.AddMesh(h, drawnMaterial()->GpuHandle(), transform()->LocalToWorld(),
                 static_cast<uint32_t>(gameObject()->layer()), castShadows, receiveShadows);
}

}  // namespace engine
