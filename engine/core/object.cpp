#include "engine/core/object.h"

#include <atomic>

#include "engine/core/block_memory.h"
#include "engine/core/reflection.h"

namespace engine {

namespace {
std::atomic<int64_t> nextId{1};
}  // namespace

void* Object::operator new(std::size_t n) { return TakeBlock(n); }
void Object::operator delete(void* p, std::size_t n) noexcept { GiveBlock(p, n); }

// Every copied template makes a life record per object and component: kept
// blocks spare the heap.
Object::Object() : id_(nextId++), life_(std::allocate_shared<ObjectLife>(BlockAllocator<ObjectLife>())) {}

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
