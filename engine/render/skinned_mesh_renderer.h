// A mesh whose vertices follow bones: each vertex is bound to one bone (the
// mesh's boneIndices) and moves rigidly with that bone's transform.
//
// The bind pose is taken from the bones where they stand when the mesh is
// first drawn (or at RecalculateBindPoses): at that moment the mesh shows as
// it is modelled, placed by this object's transform; afterwards each part
// moves with its bone.
#pragma once

#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "engine/render/renderer.h"

namespace engine {

class SkinnedMeshRenderer final : public Renderer {
    ENGINE_OBJECT(SkinnedMeshRenderer, Renderer)
public:
    // A primitive name or a mesh asset path, as MeshFilter::mesh.
    std::string mesh;
    // Bone i moves the vertices with bone index i.
    std::vector<Ref<Transform>> bones;

    Mesh* drawnMesh() override;
    void SetMesh(Mesh* m);
    Aabb bounds() override;
    void AddDraws(DrawList& list) override;

    // Takes the bones' current poses as the pose the mesh is modelled in.
    void RecalculateBindPoses();
    // Bind-pose vertices to world space, one per bone, as drawn this frame.
    std::vector<Mat4> SkinMatrices();
    // The same into `out`, whose memory the caller keeps.
    void SkinMatrices(std::vector<Mat4>& out);

private:
    std::string resolvedName_;
    Ref<Mesh> resolved_;
    std::vector<Mat4> bindInverse_;  // world to bone space at bind time, times this object's world matrix
    bool reportedBones_ = false;
    std::vector<Mat4> skin_;  // this frame's skin matrices, kept for the next
};

}  // namespace engine
