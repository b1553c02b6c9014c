// A mesh asset: vertex arrays on the CPU, sent to the render device when
// first drawn and after every Apply.
//
// In asset files: {"class": "Mesh", "positions": [[x, y, z], ...],
// "normals": [...], "uvs": [[u, v], ...], "indices": [0, 1, 2, ...],
// "boneIndices": [0, 0, 1, ...]}; normals left out are computed. Triangles
// wind clockwise seen from the front (see mesh_data.h).
#pragma once

#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/render/internal/gpu_slot.h"
#include "engine/render/mesh_data.h"

namespace engine {

class Mesh final : public Asset {
    ENGINE_OBJECT(Mesh, Asset)
public:
    Mesh();
    explicit Mesh(const MeshData& data);
    ~Mesh() override;

    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<int> indices;
    std::vector<int> boneIndices;  // one bone per vertex, for skinned renderers

    void SetData(const MeshData& data);
    // The arrays as mesh data, checked: empty `error` when they are usable.
    MeshData ToData(std::string* error) const;
    // Call after changing the arrays directly: bounds and the GPU copy follow.
    void Apply();
    void RecalculateNormals();
    // Of the positions, in the mesh's own space.
    Aabb bounds() const;

    // The mesh in the current render device; null when the arrays are
    // unusable (reported once to the log, naming the asset).
    MeshHandle GpuHandle();

    // The current engine's mesh of a primitive (see MakePrimitive): one per
    // engine and type, made on first use, owned by the engine and gone with
    // it after its scene. Throws std::logic_error when there is no engine.
    static Mesh* Primitive(PrimitiveType type);
    // A primitive name ("box", "sphere"...) or a mesh asset path. Null with
    // *error set when it is neither.
    static Mesh* Find(const std::string& nameOrPath, std::string* error);
    // Why a component's `mesh` can't be shown ("" when it can, or is empty):
    // what Find says, the mesh file's own problems included. Loads the file.
    static std::string NameProblem(const std::string& nameOrPath);

private:
    render_internal::GpuSlot<MeshHandle> gpu_;
    uint64_t version_ = 1;
    uint64_t uploadedVersion_ = 0;
    uint64_t reportedVersion_ = 0;
    mutable uint64_t boundsVersion_ = 0;
    mutable Aabb bounds_;
};

}  // namespace engine
