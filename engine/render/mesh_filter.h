// Which mesh an object shows: a primitive name or a mesh asset path.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshFilter final : public Component {
    ENGINE_OBJECT(MeshFilter, Component)
public:
    // "box", "sphere", "cylinder", "capsule", "cone", "plane", "quad", or a
    // mesh asset path ("meshes/plate.json").
    std::string mesh;

    // The mesh named by `mesh` (or set in code); null when it names nothing,
    // which is reported to the log once per name.
    Mesh* sharedMesh();
    // A mesh made in code; it wins until `mesh` is changed. The caller keeps it alive.
    void SetMesh(Mesh* m);

private:
    std::string resolvedName_;  // the `mesh` that resolved_ was found for
    Ref<Mesh> resolved_;
};

}  // namespace engine
