/*
 * Picks the material a renderer draws with, in the order own copy, shared material, default, and
 * decides whether it draws at all.
 */
#include "engine/render/renderer.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(Renderer) {
    t.Field("sharedMaterial", &Renderer::sharedMaterial);
    t.Field("castShadows", &Renderer::castShadows);
    t.Field("receiveShadows", &Renderer::receiveShadows);
    t.Indexed();
}

Material* Renderer::DefaultMaterial() {
    // Built on the first call and never deleted, so a pointer to it stays good until the program
    // ends.
    static Material* m = [] {
        auto* d = new Material;
        d->name = "Default";
        return d;
    }();
    return m;
}

Material* Renderer::material() {
    if (!own_) {
        Material* from = sharedMaterial.get();
        own_ = from ? from->Clone() : DefaultMaterial()->Clone();
    }
    return own_.get();
}

void Renderer::SetSharedMaterial(Material* m) {
    // A pointer to the own copy, handed out earlier by material(), dangles after this.
    own_.reset();
    sharedMaterial = m;
}

Material* Renderer::drawnMaterial() const {
    if (own_) return own_.get();
    if (Material* m = sharedMaterial.get()) return m;
    return DefaultMaterial();
}

bool Renderer::ShouldDraw() const {
    const GameObject* g = gameObject();
    return enabled && IsAlive() && g && g->IsAlive() && g->world() && g->activeInHierarchy();
}

}  // namespace engine
