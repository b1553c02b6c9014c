// Base of every engine object (scene objects, components, assets) and the
// handle type that reads as empty once its object is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class TypeInfo;

// Shared between an object and every handle to it, so a handle can tell that
// its object is gone without touching freed memory.
struct ObjectLife {
    bool alive = true;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The registered class of this object (most derived).
    virtual const TypeInfo& ClassInfo() const;
    static const TypeInfo& StaticType();

    // Unique within the process, never reused.
    int64_t GetInstanceID() const { return id_; }
    bool IsAlive() const { return life_->alive; }

    const std::shared_ptr<ObjectLife>& life() const { return life_; }

    // Objects' storage comes from the kept blocks of engine/core/block_memory.h:
    // a destroyed object's memory serves the next object of its size.
    static void* operator new(std::size_t n);
    static void operator delete(void* p, std::size_t n) noexcept;

protected:
    // Called by the owner when the object is destroyed; handles read empty after it.
    void MarkDead() { life_->alive = false; }
    friend class World;
    friend class GameObject;

private:
    int64_t id_;
    std::shared_ptr<ObjectLife> life_;
};

// A non-owning handle to an engine object. Reads as empty (null) once the
// object has been destroyed, even before its memory is released.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.RawUnchecked()), life_(o.LifeUnchecked()) {}

    void Reset(T* p = nullptr) {
        ptr_ = p;
        life_ = p ? static_cast<const Object*>(p)->life() : nullptr;
    }
    T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    // Exact matches, so comparing with a raw pointer is never ambiguous.
    friend bool operator==(const Ref& r, const T* p) { return r.get() == p; }
    friend bool operator==(const Ref& r, T* p) { return r.get() == p; }
    friend bool operator==(const Ref& r, std::nullptr_t) { return r.get() == nullptr; }

    T* RawUnchecked() const { return ptr_; }
    const std::shared_ptr<ObjectLife>& LifeUnchecked() const { return life_; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<ObjectLife> life_;
};

}  // namespace engine
