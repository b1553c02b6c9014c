// The contact callbacks of one physics step, as both physics modules (3D and
// 2D) deliver them (engine internal). `Dim` names a dimension's classes and
// callbacks:
//
//   using ColliderClass, BodyClass, CollisionClass, Event;
//   static constexpr const char* kCollisionEnter, kCollisionExit, kTriggerEnter, kTriggerExit;
//   static BodyClass* AttachedOf(const ColliderClass&);
//   static void CollisionEnter(Component&, const CollisionClass&), CollisionExit(...);
//   static void TriggerEnter(Component&, ColliderClass& other), TriggerExit(...);
//
// Every event goes to the components of both sides' objects (a collider's own
// and its rigidbody's, once each), side a first; a failing callback is logged
// and the others still hear; once either collider is gone its pair is
// handed out no further.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/callback_guard.h"
#include "engine/core/game_object.h"
#include "engine/physics/internal/scoped_clock.h"
#include "engine/physics/world_types.h"

namespace engine {

// Delivers `events` (a world's Events() after its step). With none, only
// makes room for `room` contacts in the kept list, so the first contact of
// play finds it made. `callbackTicks`, when given, sums the time spent inside
// the callbacks (internal/scoped_clock.h).
template <class Dim>
void DeliverContacts(const std::vector<typename Dim::Event>& events, uint64_t* callbackTicks, size_t room = 0) {
    using ColliderClass = typename Dim::ColliderClass;
    using BodyClass = typename Dim::BodyClass;
    using Vec = decltype(events.front().point);
    struct Contact {
        ContactEventType type;
        Ref<ColliderClass> a, b;
        Ref<BodyClass> bodyA, bodyB;
        Vec point, normal;  // normal from b towards a
    };
    // Taken before any callback runs, while every collider named is alive.
    // Contacts come nearly every step: the list keeps its memory between
    // steps (a step run from inside a callback would make its own).
    thread_local std::vector<Contact> kept;
    thread_local bool keptInUse = false;
    if (events.empty()) {
        if (!keptInUse && kept.capacity() < room) kept.reserve(room);
        return;
    }
    std::vector<Contact> own;
    struct InUse {
        bool on;
        ~InUse() {
            if (on) {
                kept.clear();
                keptInUse = false;
            }
        }
    } inUse{!keptInUse};
    std::vector<Contact>& list = inUse.on ? kept : own;
    keptInUse = true;
    list.clear();
    list.reserve(std::max<size_t>(events.size(), 64));
    for (const auto& e : events) {
        auto* a = reinterpret_cast<ColliderClass*>(static_cast<uintptr_t>(e.userA));
        auto* b = reinterpret_cast<ColliderClass*>(static_cast<uintptr_t>(e.userB));
        if (!a || !b || !a->IsAlive() || !b->IsAlive()) continue;
        list.push_back({e.type, Ref<ColliderClass>(a), Ref<ColliderClass>(b), Ref<BodyClass>(Dim::AttachedOf(*a)),
                        Ref<BodyClass>(Dim::AttachedOf(*b)), e.point, e.normal});
    }

    for (const Contact& c : list) {
        bool enter = c.type == ContactEventType::CollisionBegin || c.type == ContactEventType::TriggerBegin;
        bool trigger = c.type == ContactEventType::TriggerBegin || c.type == ContactEventType::TriggerEnd;
        for (int side = 0; side < 2; ++side) {
            ColliderClass* self = side == 0 ? c.a.get() : c.b.get();
            ColliderClass* other = side == 0 ? c.b.get() : c.a.get();
            if (!self || !other) break;
            BodyClass* selfBody = (side == 0 ? c.bodyA : c.bodyB).get();
            BodyClass* otherBody = (side == 0 ? c.bodyB : c.bodyA).get();
            typename Dim::CollisionClass col(self, other, otherBody, c.point, side == 0 ? c.normal : c.normal * -1.0f,
                                             enter ? 1 : 0);
            // The objects whose components hear: the collider's own and its
            // rigidbody's, once each.
            GameObject* objects[2] = {self->gameObject(), nullptr};
            GameObject* bodyObject = selfBody ? selfBody->gameObject() : nullptr;
            const int n = bodyObject && bodyObject != objects[0] ? 2 : 1;
            if (n == 2) objects[1] = bodyObject;
            for (int o = 0; o < n; ++o) {
                Ref<GameObject> target(objects[o]);
                // Index loop: a callback may add components.
                for (size_t i = 0; target && i < target->components().size(); ++i) {
                    Component* comp = target->components()[i].get();
                    if (!comp->IsAlive()) continue;
                    // Stop once either collider is gone: its side must not be handed out dead.
                    if (!c.a || !c.b) break;
                    ScopedClock clock(callbackTicks);
                    if (trigger) {
                        if (enter)
                            GuardCallback(comp, Dim::kTriggerEnter, [&] { Dim::TriggerEnter(*comp, *other); });
                        else
                            GuardCallback(comp, Dim::kTriggerExit, [&] { Dim::TriggerExit(*comp, *other); });
                    } else {
                        if (enter)
                            GuardCallback(comp, Dim::kCollisionEnter, [&] { Dim::CollisionEnter(*comp, col); });
                        else
                            GuardCallback(comp, Dim::kCollisionExit, [&] { Dim::CollisionExit(*comp, col); });
                    }
                }
            }
        }
    }
}

}  // namespace engine
