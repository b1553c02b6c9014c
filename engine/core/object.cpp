#include "engine/core/object.h"

#include <atomic>

#include "engine/core/recycling_allocator.h"
#include "engine/core/reflection.h"

namespace engine {

namespace {
std::atomic<int64_t> nextId{1};
}

// Every copied template makes a life record per object and component: kept
// blocks make spawning cheaper on the heap.
Object::Object() : id_(nextId++), life_(std::allocate_shared<ObjectLife>(RecyclingAllocator<ObjectLife>())) {}

Object::~Object() { life_->alive = false; }

const TypeInfo& Object::ClassInfo() const { return StaticType(); }

const TypeInfo& Object::StaticType() {
    static const TypeInfo* info = [] {
        auto* t = new TypeInfo;
        detail::InitTypeInfo<Object, void>(*t, "Object");
        return t;
    }();
    return *info;
}

static const detail::Registrar objectRegistrar{Object::StaticType()};

}  // namespace engine
