// Position, rotation and scale of a scene object, and its place in the hierarchy.
//
// World values are derived from the parent chain when asked for and kept
// until this transform or an ancestor changes (a change marks the subtree
// below it stale, stopping at parts already stale). Units: metres,
// degrees where a name says Euler. Every GameObject has exactly one Transform,
// its first component; children are non-owning (the World owns objects).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Transform final : public Component {
    ENGINE_OBJECT(Transform, Component)
public:
    Vec3 position() const {
        if (!parent_) return localPosition_;
        if (worldStale_) RefreshWorld();
        return worldPosition_;
    }
    void SetPosition(Vec3 world);
    Quat rotation() const {
        if (worldStale_) RefreshWorld();
        return worldRotation_;
    }
    void SetRotation(Quat world);
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }

    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 v) {
        localPosition_ = v;
        TouchPosition();
    }
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q) {
        localRotation_ = q;
        Touch();
    }
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        Touch();
    }
    // Product of the scales up the chain (exact without rotated non-uniform parents).
    Vec3 lossyScale() const;

    Mat4 LocalToWorld() const {
        if (worldStale_) RefreshWorld();
        return world_;
    }
    Mat4 WorldToLocal() const { return LocalToWorld().Inverse(); }
    Vec3 TransformPoint(Vec3 local) const { return LocalToWorld().MultiplyPoint(local); }
    Vec3 InverseTransformPoint(Vec3 world) const { return WorldToLocal().MultiplyPoint(world); }
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }

    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }
    void LookAt(Vec3 worldPoint, Vec3 up = Vec3::Up());

    Transform* parent() const { return parent_; }
    // worldPositionStays: keep the world pose (true) or the local values (false).
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    // Child by index in child order; null when out of range.
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    Transform* root();
    bool IsChildOf(const Transform* other) const;
    // Position among the parent's children.
    int GetSiblingIndex() const;
    // Direct or deeper child by slash path ("Arm/Hand").
    Transform* Find(const std::string& path) const;

    const std::string& name() const;

    // For caches of world values (the physics keeps some): each change of a
    // transform's local values or parent, and its creation, takes a new stamp
    // from a clock shared by all transforms. The world values of a transform
    // have changed since the clock read T when it or an ancestor has a stamp
    // above T; its chain of parents has when it or an ancestor has a
    // parentStamp above T.
    static uint64_t ChangeClock() { return clock_; }
    uint64_t changeStamp() const { return stamp_; }
    uint64_t parentStamp() const { return parentStamp_; }
    // The newest stamp of any transform below this one (0 before any): its
    // changes of local values or parent and copies put below it, not a child
    // destroyed. Whether a subtree moved inside itself, without walking it.
    uint64_t descendantStamp() const { return descendantStamp_; }
    // The stamp of the newest change of parent anywhere.
    static uint64_t ReparentClock() { return reparentClock_; }
    // The newest stamp of this transform and those above it: its world values
    // changed after the clock read T when this is above T. Kept with the
    // world values, so no walk up the chain.
    uint64_t worldStamp() const {
        if (worldStale_) RefreshWorld();
        return chainStamp_;
    }
    // The same for the changes that may turn or scale it: of local rotation
    // or scale, of parent, and creation.
    uint64_t worldBasisStamp() const {
        if (worldStale_) RefreshWorld();
        return chainBasisStamp_;
    }

private:
    // Any local value or the parent changed.
    void Touch() {
        Stamp();
        basisStamp_ = stamp_;
        MarkStale();
    }
    // Only the local position changed.
    void TouchPosition() {
        Stamp();
        MarkMoved();
    }
    void Stamp() {
        stamp_ = ++clock_;
        for (Transform* p = parent_; p; p = p->parent_) p->descendantStamp_ = stamp_;
    }
    // The cached world values of this subtree are out of date.
    void MarkStale() {
        if (basisStale_) return;  // then so is everything below it
        basisStale_ = worldStale_ = true;
        for (Transform* c : children_) c->MarkStale();
    }
    // This subtree moved without turning or scaling: only the world
    // positions are out of date.
    void MarkMoved() {
        if (worldStale_) return;  // then so is everything below it
        worldStale_ = true;
        for (Transform* c : children_) c->MarkMoved();
    }
    void RefreshWorld() const;
    static inline uint64_t clock_ = 0;
    static inline uint64_t reparentClock_ = 0;
    uint64_t stamp_ = ++clock_;
    uint64_t basisStamp_ = stamp_;  // of the last Touch (not of a move alone)
    uint64_t parentStamp_ = stamp_;
    uint64_t descendantStamp_ = 0;
    friend class World;
    friend class GameObject;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    // Valid while !worldStale_; a stale transform's descendants are stale
    // too. While !basisStale_, the first three columns of world_ and
    // worldRotation_ are still right (only positions moved above), unless
    // basisExact_ is false (a parent's last column then was not finite, or
    // is not now); a basisStale_ transform is worldStale_, and its
    // descendants are basisStale_.
    mutable Mat4 world_;
    mutable Vec3 worldPosition_;
    mutable Quat worldRotation_;
    mutable bool worldStale_ = true;
    mutable bool basisStale_ = true;
    mutable bool basisExact_ = false;
    // While !worldStale_: the newest stamp_ and basisStamp_ up the chain.
    mutable uint64_t chainStamp_ = 0;
    mutable uint64_t chainBasisStamp_ = 0;
};

}  // namespace engine
