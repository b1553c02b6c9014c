// What a pool is made from: a template and how many copies to keep of it.
#pragma once

#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"

namespace Brastel::Pooling {

class IPoolData {
public:
    virtual ~IPoolData() = default;
    // Copies made when the pool is created; 0 or less means the system's base capacity.
    virtual int Capacity() const = 0;
    // Seconds of real time after which a handed-out copy comes back by itself; 0 or less: never.
    virtual float PoolTime() const = 0;
    // The pool (its group object and every copy) survives scene reloads.
    virtual bool DontDestroy() const = 0;
    // The template copied; the name of its root is the pool's key. Not owned.
    virtual engine::Prefab* Prefab() const = 0;
    // Components of the template whose classes are looked up once per copy and
    // cached by exact class. Not owned.
    virtual const std::vector<engine::Component*>& Components() const = 0;
};

}  // namespace Brastel::Pooling
