/*
 * Registers the collider classes with reflection, turns their fields into scaled shape
 * descriptions and ties each collider to the physics module holding its shape. A subclass
 * constructor names its shape fields through ShapeFieldsAre, and Describe later fills a ShapeDesc
 * from them. Switching a collider on or off only marks the world's index as changed, while
 * destruction makes the module forget it.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cstddef>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(Collider) {
    t.Indexed();
    t.Field("isTrigger", &Collider::isTrigger);
    t.Field("friction", &Collider::friction);
    t.Field("bounciness", &Collider::bounciness);
}
ENGINE_REGISTER(BoxCollider) {
    t.Field("center", &BoxCollider::center);
    t.Field("size", &BoxCollider::size);
}
ENGINE_REGISTER(SphereCollider) {
    t.Field("center", &SphereCollider::center);
    t.Field("radius", &SphereCollider::radius);
}
ENGINE_REGISTER(CapsuleCollider) {
    t.Field("center", &CapsuleCollider::center);
    t.Field("radius", &CapsuleCollider::radius);
    t.Field("height", &CapsuleCollider::height);
    t.Field("direction", &CapsuleCollider::direction);
}

// Switching on or off changes what the physics should hold.
void Collider::OnEnable() { gameObject()->world()->Touch(*this); }
void Collider::OnDisable() { gameObject()->world()->Touch(*this); }

// A destroyed object keeps its memory until the end of the frame, so the module is told here
// instead of waiting for the destructor.
void Collider::OnDestroy() {
    if (module_) module_->Forget(this);
}

Collider::~Collider() {
    if (module_) module_->Forget(this);
}

void Collider::ShapeFieldsAre(const void* begin, const void* end) {
    auto at = static_cast<const char*>(begin) - reinterpret_cast<const char*>(this);
    auto bytes = static_cast<const char*>(end) - static_cast<const char*>(begin);
    // Anything else leaves the collider described at every step, as before.
    if (at < 0 || at > UINT16_MAX || bytes <= 0 || bytes % 4 != 0 || bytes > static_cast<ptrdiff_t>(sizeof seen_.fields))
        return;
    // Kept as an offset from this and a count of 32-bit words: a 16-byte block gives 4, and the
    // limit is the 8 words of Seen::fields.
    fieldsAt_ = static_cast<uint16_t>(at);
    fieldWords_ = static_cast<uint8_t>(bytes / 4);
}

Rigidbody* Collider::attachedRigidbody() const {
    // Once a module holds the shape, the body recorded there is the answer, not a new search up
    // the hierarchy.
    if (module_) return attached_.get();
    // Not simulated yet: where it will go.
    return gameObject() ? gameObject()->GetComponentInParent<Rigidbody>() : nullptr;
}

void BoxCollider::Describe(ShapeDesc& d, Vec3 scale, bool) const {
    d.type = ShapeType::Box;
    d.center = Scale(center, scale);
    d.size = Scale(Vec3{std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)}, scale);
}

void SphereCollider::Describe(ShapeDesc& d, Vec3 scale, bool) const {
    d.type = ShapeType::Sphere;
    d.center = Scale(center, scale);
    d.radius = std::fabs(radius) * std::max({scale.x, scale.y, scale.z});
}

void CapsuleCollider::Describe(ShapeDesc& d, Vec3 scale, bool) const {
    d.type = ShapeType::Capsule;
    d.center = Scale(center, scale);
    // Clamping keeps the axis a valid index into scale: a direction of 5 acts as 2.
    d.axis = std::clamp(direction, 0, 2);
    float along = scale[d.axis];
    // The larger of the two other axes widens the radius. With scale (1, 2, 3) and direction 1, a
    // radius of 0.5 becomes 1.5 and a height of 2 becomes 4.
    float across = std::max(scale[(d.axis + 1) % 3], scale[(d.axis + 2) % 3]);
    d.radius = std::fabs(radius) * across;
    d.height = std::fabs(height) * along;
}

}  // namespace engine
