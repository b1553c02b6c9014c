// What draws a mesh with a material: the base of MeshRenderer
// (mesh_renderer.h) and SkinnedMeshRenderer (skinned_mesh_renderer.h).
//
// `sharedMaterial` may be used by many renderers; material() gives this
// renderer a copy of its own (made on first call, owned and destroyed with the
// renderer) so changes to it touch no one else. Without any material a plain
// white lit one is drawn.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/draw_list.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

class Renderer : public Component {
    ENGINE_OBJECT(Renderer, Component)
public:

    Ref<Material> sharedMaterial;
    bool castShadows = true;
    bool receiveShadows = true;

    // This renderer's own material, copied from the shared one on first use.
    Material* material();
    // Draws with `m` (shared, not copied) from now on; drops an own copy.
    void SetSharedMaterial(Material* m);
    void SetMaterial(Material* m) { SetSharedMaterial(m); }
    bool hasOwnMaterial() const { return own_ != nullptr; }
    // What is drawn: the own copy, else the shared material, else the default.
    Material* drawnMaterial() const;

    // The mesh drawn, or null.
    virtual Mesh* drawnMesh() = 0;
    // The world-space box around what is drawn (a zero box at the object's
    // position when nothing is).
    virtual Aabb bounds() = 0;
    // Adds this renderer's draw for the frame.
    virtual void AddDraws(DrawList& list) = 0;

    // Enabled, alive, on an active object of a scene (not a template).
    bool ShouldDraw() const;

    // The white lit material drawn for renderers without one.
    static Material* DefaultMaterial();

private:
    std::unique_ptr<Material> own_;
};

}  // namespace engine
