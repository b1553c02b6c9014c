/*
 * Registers the 2D components for reflection and ties them to the engine's 2D module. Enabling a
 * body or collider installs the module if the engine lacks it, then touches the component in its
 * world; disabling only touches it. Each physics step syncs the scene in, steps the 2D world,
 * pulls the results back and delivers contacts, described to callbacks by Collision2D.
 */
#include "engine/physics2d/physics2d.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/core/reflection.h"
#include "engine/physics2d/physics2d_module.h"

namespace engine {

ENGINE_REGISTER(Rigidbody2D) {
    t.Indexed();
    t.Field("bodyType", &Rigidbody2D::bodyType);
    t.Field("mass", &Rigidbody2D::mass).Range(0, std::numeric_limits<float>::max());
    t.Field("gravityScale", &Rigidbody2D::gravityScale);
    t.Field("drag", &Rigidbody2D::drag);
    t.Field("angularDrag", &Rigidbody2D::angularDrag);
    t.Field("freezeRotation", &Rigidbody2D::freezeRotation);
    t.Field("velocity", &Rigidbody2D::velocity);
    t.Field("angularVelocity", &Rigidbody2D::angularVelocity);
    t.Method("AddForce", &Rigidbody2D::AddForce);
}
ENGINE_REGISTER(Collider2D) {
    t.Indexed();
    t.Field("isTrigger", &Collider2D::isTrigger);
    t.Field("offset", &Collider2D::offset);
    t.Field("friction", &Collider2D::friction);
    t.Field("bounciness", &Collider2D::bounciness);
}
ENGINE_REGISTER(BoxCollider2D) { t.Field("size", &BoxCollider2D::size); }
ENGINE_REGISTER(CircleCollider2D) { t.Field("radius", &CircleCollider2D::radius); }

namespace {
// A 2D component switched on: the current engine simulates 2D from now on.
void Want2D() {
    // Install returns the module already there, so repeated calls are harmless; without a current
    // engine nothing happens.
    if (Engine* e = Engine::Current()) Physics2DModule::Install(*e);
}
}  // namespace

Vec2 Physics2D::gravity() {
    Physics2DModule* m = Physics2DModule::Current();
    // Reading gravity doesn't install the module, unlike setting it.
    return m ? m->world().gravity() : Vec2{0, -9.81f};
}

void Physics2D::SetGravity(Vec2 g) {
    if (Engine* e = Engine::Current()) Physics2DModule::Install(*e)->world().SetGravity(g);
}

// Switching on or off changes what the physics should hold.
void Rigidbody2D::OnEnable() {
    Want2D();
    gameObject()->world()->Touch(*this);
}
void Rigidbody2D::OnDisable() { gameObject()->world()->Touch(*this); }

void Rigidbody2D::OnDestroy() {
    // Forget removes the body along with its shapes, then clears module_, so the destructor finds
    // nothing left to do after this.
    if (module_) module_->Forget(this);
}

Rigidbody2D::~Rigidbody2D() {
    // Covers a component deleted while still hooked up. A module destroyed first has already
    // cleared module_ on the world's components.
    if (module_) module_->Forget(this);
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode mode) {
    if (module_ && module_->world().IsValid(body_))
        module_->world().AddForce(body_, force, mode);
    else
        pendingForces_.emplace_back(force, mode);
}

bool Rigidbody2D::IsSleeping() const {
    return module_ && module_->world().IsValid(body_) && !module_->world().IsAwake(body_);
}

void Collider2D::OnEnable() {
    Want2D();
    gameObject()->world()->Touch(*this);
}
void Collider2D::OnDisable() { gameObject()->world()->Touch(*this); }

void Collider2D::OnDestroy() {
    // Unhooks the shape silently: its contacts vanish without exit callbacks, unlike after
    // switching off.
    if (module_) module_->Forget(this);
}

Collider2D::~Collider2D() {
    if (module_) module_->Forget(this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    // Once hooked up, this is the owner the module recorded, so a new parent shows only after a
    // sync; before that, the hierarchy is searched.
    if (module_) return attached_.get();
    return gameObject() ? gameObject()->GetComponentInParent<Rigidbody2D>() : nullptr;
}

void BoxCollider2D::Describe(Shape2DDesc& d, Vec2 scale) const {
    d.type = Shape2DType::Box;
    d.center = {offset.x * scale.x, offset.y * scale.y};
    // A negative size gives the same box as a positive one: size (-2, 1) at scale (3, 1) becomes 6
    // by 1.
    d.size = {std::fabs(size.x) * scale.x, std::fabs(size.y) * scale.y};
}

void CircleCollider2D::Describe(Shape2DDesc& d, Vec2 scale) const {
    d.type = Shape2DType::Circle;
    d.center = {offset.x * scale.x, offset.y * scale.y};
    // A circle can't stretch into an ellipse, so the larger scale wins: radius 0.5 at scale (2, 3)
    // becomes 1.5.
    d.radius = std::fabs(radius) * std::max(scale.x, scale.y);
}

Collision2D::Collision2D(Collider2D* self, Collider2D* other, Rigidbody2D* otherBody, Vec2 point, Vec2 normal,
                         int contactCount)
    : self_(self), collider_(other), rigidbody_(otherBody), point_(point), normal_(normal),
      contactCount_(contactCount) {}

GameObject* Collision2D::gameObject() const {
    // The body's object comes first, so hitting a collider on a child reports the object carrying
    // the Rigidbody2D. The result is null when neither reference resolves.
    if (Rigidbody2D* rb = rigidbody_.get()) return rb->gameObject();
    Collider2D* c = collider_.get();
    return c ? c->gameObject() : nullptr;
}

Transform* Collision2D::transform() const {
    GameObject* g = gameObject();
    return g ? g->transform() : nullptr;
}

}  // namespace engine
