/*
 * Resolves a mesh by name, computes one matrix per bone and queues the draw. bounds and AddDraws
 * both start from drawnMesh and refill the shared skin_ through SkinMatrices, which takes the bind
 * pose itself when the number of bones has changed. A mesh without bones is placed rigidly by the
 * object's transform.
 */
#include "engine/render/skinned_mesh_renderer.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(SkinnedMeshRenderer) {
    t.Check([](const SkinnedMeshRenderer& c) -> ValueProblem { return {"/mesh", Mesh::NameProblem(c.mesh)}; });
    t.Field("mesh", &SkinnedMeshRenderer::mesh);
    t.Field("bones", &SkinnedMeshRenderer::bones);
}

Mesh* SkinnedMeshRenderer::drawnMesh() {
    if (mesh != resolvedName_) {
        // Stored before the lookup, so a name that fails is logged once and not tried again until
        // mesh changes.
        resolvedName_ = mesh;
        resolved_ = nullptr;
        std::string error;
        if (!mesh.empty()) resolved_ = Mesh::Find(mesh, &error);
        if (!mesh.empty() && !resolved_)
            Log::Error("SkinnedMeshRenderer on '" + (gameObject() ? gameObject()->name() : std::string("?")) +
                       "': " + error);
    }
    return resolved_.get();
}

void SkinnedMeshRenderer::SetMesh(Mesh* m) {
    resolved_ = m;
    // Keeps drawnMesh from looking the name up and replacing m; a later change of mesh still does.
    resolvedName_ = mesh;
}

void SkinnedMeshRenderer::RecalculateBindPoses() {
    Mat4 self = transform()->LocalToWorld();
    bindInverse_.clear();
    bindInverse_.reserve(bones.size());
    // A null bone gets an identity just to keep the indices in step with bones.
    for (const Ref<Transform>& b : bones) bindInverse_.push_back(b ? b->WorldToLocal() * self : Mat4::Identity());
}

std::vector<Mat4> SkinnedMeshRenderer::SkinMatrices() {
    std::vector<Mat4> out;
    SkinMatrices(out);
    return out;
}

void SkinnedMeshRenderer::SkinMatrices(std::vector<Mat4>& out) {
    if (bindInverse_.size() != bones.size()) RecalculateBindPoses();
    Mat4 self = transform()->LocalToWorld();
    out.clear();
    out.reserve(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        // A destroyed bone leaves its vertices where the object is.
        Transform* b = bones[i].get();
        // Without rotation or scale: object at x = 1 and bone at x = 2 when bound store a shift of
        // -1; the bone at x = 5 then gives 4, the object's place plus the bone's move of 3.
        out.push_back(b ? b->LocalToWorld() * bindInverse_[i] : self);
    }
}

Aabb SkinnedMeshRenderer::bounds() {
    Mesh* m = drawnMesh();
    if (!m) {
        Vec3 p = transform()->position();
        return {p, p};
    }
    if (bones.empty() || m->boneIndices.empty()) return m->bounds().Transformed(transform()->LocalToWorld());
    SkinMatrices(skin_);
    const std::vector<Mat4>& skin = skin_;
    Aabb out = m->bounds().Transformed(skin[0]);
    // A vertex follows one bone, so it lies in the mesh box moved by that bone; the union holds
    // them all, if loosely.
    for (size_t i = 1; i < skin.size(); ++i) out.Encapsulate(m->bounds().Transformed(skin[i]));
    return out;
}

void SkinnedMeshRenderer::AddDraws(DrawList& list) {
    Mesh* m = drawnMesh();
    if (!m) return;
    MeshHandle h = m->GpuHandle();
    if (!h) return;
    uint32_t layer = static_cast<uint32_t>(gameObject()->layer());
    MaterialHandle mat = drawnMaterial()->GpuHandle();
    const MeshInfo* info = RenderService::Device().GetMeshInfo(h);
    if (bones.empty() || !info || !info->skinned) {
        list.AddMesh(h, mat, transform()->LocalToWorld(), layer, castShadows, receiveShadows);
        return;
    }
    // Each bone the mesh uses needs a matrix: 4 used with 3 given draws nothing, while spare bones
    // are fine up to the limit.
    if (info->boneCount > static_cast<int>(bones.size()) || bones.size() > size_t(kMaxSkinBones)) {
        if (!reportedBones_)
            Log::Error("SkinnedMeshRenderer on '" + gameObject()->name() + "': the mesh uses " +
                       std::to_string(info->boneCount) + " bones, " + std::to_string(bones.size()) +
                       " are given (at most " + std::to_string(kMaxSkinBones) + ")");
        reportedBones_ = true;
        return;
    }
    SkinMatrices(skin_);
    list.AddSkinnedMesh(h, mat, skin_, layer, castShadows, receiveShadows);
}

}  // namespace engine
