// What 3D contact callbacks receive about the other side of a contact.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// Where two colliders touch, seen from the receiving one.
struct ContactPoint {
    Vec3 point;
    Vec3 normal;  // unit, from the other collider towards this one
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// Handed to OnCollisionEnter/OnCollisionExit: the other body of the contact.
// Only valid during the callback. Its getters read null once the other side
// is destroyed (by a callback); delivery of that contact then stops.
class Collision {
public:
    Collision(Collider* self, Collider* other, Rigidbody* otherBody, Vec3 point, Vec3 normal, int contactCount);

    // The other rigidbody's object, or the other collider's when it has none.
    GameObject* gameObject() const;
    Transform* transform() const;
    Collider* collider() const { return collider_.get(); }
    Rigidbody* rigidbody() const { return rigidbody_.get(); }
    // 1 on enter, 0 on exit (the two no longer touch).
    int contactCount() const { return contactCount_; }
    // Index 0 is the only contact kept; on exit it is where they last touched.
    ContactPoint GetContact(int index = 0) const;
    Vec3 point() const { return point_; }
    // From the other collider towards the receiver.
    Vec3 normal() const { return normal_; }

private:
    Ref<Collider> self_, collider_;
    Ref<Rigidbody> rigidbody_;
    Vec3 point_, normal_;
    int contactCount_ = 0;
};

}  // namespace engine
