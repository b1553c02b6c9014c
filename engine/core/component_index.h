// The components of one indexed class (and its subclasses) in one world, in
// the order they were attached: what the engine's modules walk every frame
// instead of searching the scene.
//
// A class asks for its index once, in its reflection table
// (ENGINE_REGISTER(Camera) { t.Indexed(); ... }). A component is listed from
// when it is attached to an object of the world until it is destroyed.
// Adding and removing are O(1): a removed component leaves a hole (its stored
// slot says where), and the world closes the holes at the end of the frame,
// keeping the order (the first camera or light found wins, equal sort keys
// draw in this order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Component;
class World;

class ComponentIndex {
public:
    explicit ComponentIndex(int id) : id_(id) {}
    ComponentIndex(const ComponentIndex&) = delete;
    ComponentIndex& operator=(const ComponentIndex&) = delete;

    // Listed components.
    size_t size() const { return items_.size() - holes_; }
    bool empty() const { return size() == 0; }
    // Slots, holes included; slot(i) is null for a removed component.
    size_t slots() const { return items_.size(); }
    Component* slot(size_t i) const { return items_[i]; }
    // Changes when a component is listed or removed, or Touch is called.
    uint64_t version() const { return version_; }
    void Touch() { ++version_; }

private:
    friend class World;
    uint32_t Add(Component* c) {
        items_.push_back(c);
        ++version_;
        return static_cast<uint32_t>(items_.size() - 1);
    }
    void Remove(uint32_t slot) {
        items_[slot] = nullptr;
        ++holes_;
        ++version_;
    }
    // Closes the holes in order; components that move get their new slot.
    void Compact();

    int id_;
    std::vector<Component*> items_;
    size_t holes_ = 0;
    uint64_t version_ = 1;
};

// The components of an index as T*, skipping holes. The walk reads the
// index's current length at every step, so components listed during it are
// visited too and none is read from a moved buffer.
template <class T>
class ComponentRange {
public:
    struct End {};
    class Iterator {
    public:
        Iterator(const ComponentIndex* index, size_t i) : index_(index), i_(i) { Skip(); }
        T* operator*() const { return static_cast<T*>(index_->slot(i_)); }
        Iterator& operator++() {
            ++i_;
            Skip();
            return *this;
        }
        bool operator!=(End) const { return i_ < index_->slots(); }

    private:
        void Skip() {
            while (i_ < index_->slots() && !index_->slot(i_)) ++i_;
        }
        const ComponentIndex* index_;
        size_t i_;
    };

    explicit ComponentRange(const ComponentIndex& index) : index_(&index) {}
    Iterator begin() const { return Iterator(index_, 0); }
    End end() const { return {}; }
    size_t size() const { return index_->size(); }
    bool empty() const { return index_->empty(); }
    const ComponentIndex& index() const { return *index_; }

private:
    const ComponentIndex* index_;
};

}  // namespace engine
