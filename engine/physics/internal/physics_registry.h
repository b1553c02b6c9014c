// Every awoken physics component of the process, in the order they woke.
// The PhysicsModule of an engine picks out those of its scene at each sync,
// so components work whatever the order of module and scene set-up.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

class Rigidbody;
class Collider;
class WheelCollider;
class Rigidbody2D;
class Collider2D;

struct PhysicsRegistry {
    std::vector<Rigidbody*> rigidbodies;
    std::vector<Collider*> colliders;
    std::vector<WheelCollider*> wheels;
    std::vector<Rigidbody2D*> rigidbodies2d;
    std::vector<Collider2D*> colliders2d;
    // Bumped when a component appears, goes or changes activation, so queries
    // know when the physics lags behind the scene.
    uint64_t version = 1;

    static PhysicsRegistry& Get();

    template <class T>
    void Add(std::vector<T*>& list, T* c) {
        if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
        ++version;
    }
    template <class T>
    void Remove(std::vector<T*>& list, T* c) {
        auto it = std::find(list.begin(), list.end(), c);
        if (it != list.end()) list.erase(it);
        ++version;
    }
};

}  // namespace engine
