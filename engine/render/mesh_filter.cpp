/*
 * Resolves the mesh name to a Mesh when it is first asked for and remembers the result, failures
 * included, until the name changes.
 */
#include "engine/render/mesh_filter.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(MeshFilter) {
    t.Field("mesh", &MeshFilter::mesh);
    t.Check([](const MeshFilter& c) -> ValueProblem { return {"/mesh", Mesh::NameProblem(c.mesh)}; });
}

Mesh* MeshFilter::sharedMesh() {
    if (mesh != resolvedName_) {  // first use, or the name changed
        resolvedName_ = mesh;
        resolved_ = nullptr;
        std::string error;
        if (!mesh.empty()) resolved_ = Mesh::Find(mesh, &error);
        if (!mesh.empty() && !resolved_)
            Log::Error("MeshFilter on '" + (gameObject() ? gameObject()->name() : std::string("?")) + "': " + error);
    }
    return resolved_.get();
}

void MeshFilter::SetMesh(Mesh* m) {
    resolved_ = m;
    // Recording the current name makes sharedMesh() see no change, so it returns `m` instead of
    // looking the name up.
    resolvedName_ = mesh;
}

}  // namespace engine
