// Whether an object shows in a camera's view volume.
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/renderer.h"
#include "utils/my.h"

using engine::Aabb;
using engine::GameObject;

namespace {

// Grows `box` by the renderer beside each mesh filter of `g`, then of its
// active descendants.
void AddMeshBounds(const GameObject* g, Aabb& box) {
    // Several mesh filters on one object all name the same renderer.
    if (g->GetComponent<engine::MeshFilter>())
        if (engine::Renderer* r = g->GetComponent<engine::Renderer>()) box.Encapsulate(r->bounds());
    for (engine::Transform* child : g->transform()->children())
        if (child->gameObject()->activeInHierarchy()) AddMeshBounds(child->gameObject(), box);
}

}  // namespace

bool My::IsVisible(GameObject* target) {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) throw std::logic_error("My::IsVisible: the scene has no main camera");
    return IsVisible(target, camera);
}

bool My::IsVisible(GameObject* target, engine::Camera* camera) {
    if (!target) throw std::invalid_argument("My::IsVisible: target is null");
    if (!camera) throw std::invalid_argument("My::IsVisible: camera is null");
    Aabb box;
    if (engine::Renderer* own = target->GetComponent<engine::Renderer>()) {
        box = own->bounds();
    } else {
        // The pivot always belongs to the box, even when every mesh lies elsewhere.
        engine::Vec3 p = target->transform()->position();
        box = {p, p};
        AddMeshBounds(target, box);
    }
    return camera->frustum().Intersects(box);
}
