// Draws the mesh of the MeshFilter on the same object with its material.
#pragma once

#include "engine/render/renderer.h"

namespace engine {

class MeshRenderer final : public Renderer {
    ENGINE_OBJECT(MeshRenderer, Renderer)
public:
    // The mesh of the MeshFilter on the same object.
    Mesh* drawnMesh() override;
    Aabb bounds() override;
    void AddDraws(DrawList& list) override;
};

}  // namespace engine
