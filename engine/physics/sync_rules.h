// The rules the 3D and the 2D physics modules both sync the scene into their
// world by, so that a step touches a body or a shape only for what changed:
// transforms by their change stamps (Transform::ChangeClock), component
// fields by the value last pushed.
#pragma once

#include <cstdint>

#include "engine/core/transform.h"

namespace engine::physics_sync {

// Whether `t` or a transform above it changed after the clock read `since`.
inline bool ChangedSince(const Transform* t, uint64_t since) { return t->worldStamp() > since; }

// Whether `t` or a transform above it got another parent after `since`. No
// stamp is newer than the reparent clock, so most steps skip the walk up.
inline bool ReparentedSince(const Transform* t, uint64_t since) {
    if (Transform::ReparentClock() <= since) return false;
    for (; t; t = t->parent())
        if (t->parentStamp() > since) return true;
    return false;
}

// Calls `push` when `value` (a field code may change) differs from `synced`,
// the value last pushed to the world, and keeps it as the new one.
template <class T, class Push>
void PushChanged(T& synced, const T& value, Push&& push) {
    if (value == synced) return;
    synced = value;
    push();
}

}  // namespace engine::physics_sync
