#include "engine/core/transform.h"

#include <algorithm>
#include <cstring>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(Transform) {
    // Set through the object's own keys in data files; listed for named access.
    t.Property("position", &Transform::position, &Transform::SetPosition);
    t.Property("rotation", &Transform::rotation, &Transform::SetRotation);
    t.Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition);
    t.Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation);
    t.Property("localScale", &Transform::localScale, &Transform::SetLocalScale);
}

void Transform::SetPosition(Vec3 world) {
    localPosition_ = parent_ ? parent_->WorldToLocal().MultiplyPoint(world) : world;
    TouchPosition();
}

void Transform::SetRotation(Quat world) {
    localRotation_ = parent_ ? (parent_->rotation().Inverse() * world).Normalized() : world;
    Touch();
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (Transform* p = parent_; p; p = p->parent_) s = Scale(s, p->localScale_);
    return s;
}

namespace {

// Four floats as one value, so the four rows of a matrix column are computed
// side by side (vector instructions where there are some).
typedef float Lanes __attribute__((vector_size(16)));

Lanes ColumnOf(const Mat4& a, int c) {
    Lanes v;
    std::memcpy(&v, a.m + 4 * c, sizeof v);
    return v;
}

// a * b with the bits of Mat4::operator*: each element summed as 0 + a(r,0) *
// b(0,c) + ... + a(r,3) * b(3,c), in that order. The elements of b are read
// one by one: it is usually just made, and reading a column of it at once
// would wait for its single stores.
void Multiply(const Mat4& a, const Mat4& b, Mat4& out) {
    const Lanes a0 = ColumnOf(a, 0), a1 = ColumnOf(a, 1), a2 = ColumnOf(a, 2), a3 = ColumnOf(a, 3);
    for (int c = 0; c < 4; ++c) {
        const float* bc = b.m + 4 * c;
        Lanes s = {0, 0, 0, 0};
        s += a0 * Lanes{bc[0], bc[0], bc[0], bc[0]};
        s += a1 * Lanes{bc[1], bc[1], bc[1], bc[1]};
        s += a2 * Lanes{bc[2], bc[2], bc[2], bc[2]};
        s += a3 * Lanes{bc[3], bc[3], bc[3], bc[3]};
        std::memcpy(out.m + 4 * c, &s, sizeof s);
    }
}

typedef int32_t LaneMask __attribute__((vector_size(16)));

// Whether every lane of `m` is set (all bits).
bool All(LaneMask m) {
    uint64_t half[2];
    std::memcpy(half, &m, sizeof half);
    return (half[0] & half[1]) == UINT64_MAX;
}

bool Finite(Lanes v) {
    // x - x is 0 for a finite x, NaN for an infinite or NaN one.
    return All((v - v) == Lanes{0, 0, 0, 0});
}

// a.MultiplyPoint(p), given the last column of a * TRS(p, ...), `column`.
// Both sum the same products in the same order, the column only from a +0
// first, which can change nothing but the sign of a zero result: where no
// element is zero nor anything but finite, the column has the point's bits.
inline Vec3 PointOf(const Mat4& a, Vec3 p, Lanes column) {
    const Lanes zero = {0, 0, 0, 0};
    const LaneMask usable = ((column - column) == zero) & ((column != zero) | LaneMask{0, 0, 0, -1});
    if (!All(usable)) return a.MultiplyPoint(p);
    const float w = column[3];
    if (w != 0 && w != 1) return {column[0] / w, column[1] / w, column[2] / w};
    return {column[0], column[1], column[2]};
}

}  // namespace

void Transform::RefreshWorld() const {
    const Mat4* above = nullptr;
    if (parent_) {
        if (parent_->worldStale_) parent_->RefreshWorld();
        above = &parent_->world_;
    }
    // Moved without turning or scaling, here or above: the first three
    // columns of world_ would come out as they are. Each of their elements
    // sums a(r,3) * 0 last, which adds a zero to a sum that is never -0 (it
    // starts from +0) as long as the parent's last column is finite, now and
    // when they were made.
    const bool exact = !above || Finite(ColumnOf(*above, 3));
    chainStamp_ = parent_ ? std::max(stamp_, parent_->chainStamp_) : stamp_;
    if (!basisStale_ && basisExact_ && exact) {
        const Vec3 t = localPosition_;
        if (above) {
            Lanes s = {0, 0, 0, 0};
            s += ColumnOf(*above, 0) * Lanes{t.x, t.x, t.x, t.x};
            s += ColumnOf(*above, 1) * Lanes{t.y, t.y, t.y, t.y};
            s += ColumnOf(*above, 2) * Lanes{t.z, t.z, t.z, t.z};
            s += ColumnOf(*above, 3) * Lanes{1, 1, 1, 1};
            std::memcpy(world_.m + 12, &s, sizeof s);
            worldPosition_ = PointOf(*above, t, s);
        } else {
            world_.m[12] = t.x;
            world_.m[13] = t.y;
            world_.m[14] = t.z;
            worldPosition_ = t;
        }
        worldStale_ = false;
        return;
    }
    const Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
    if (above) {
        Multiply(*above, local, world_);
        // The point through the parent's matrix, which this matrix's last
        // column is but for the sign of a zero.
        worldPosition_ = PointOf(*above, localPosition_, ColumnOf(world_, 3));
        worldRotation_ = parent_->worldRotation_ * localRotation_;
    } else {
        world_ = local;
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
    }
    // Unchanged on the way above: whatever turns or scales something
    // above marks this transform basisStale_.
    chainBasisStamp_ = parent_ ? std::max(basisStamp_, parent_->chainBasisStamp_) : basisStamp_;
    basisExact_ = exact;
    worldStale_ = basisStale_ = false;
}

void Transform::LookAt(Vec3 worldPoint, Vec3 up) {
    Vec3 d = worldPoint - position();
    if (d.SqrLength() > 0) SetRotation(Quat::LookRotation(d, up));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    Touch();
    parentStamp_ = reparentClock_ = stamp_;
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    if (GameObject* g = gameObject()) g->RefreshActive(parent_ ? parent_->gameObject()->activeInHierarchy() : true);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& c = parent_->children_;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

Transform* Transform::Find(const std::string& path) const {
    const Transform* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->IsAlive() && c->name() == part) {
                next = c;
                break;
            }
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(cur);
}

const std::string& Transform::name() const {
    static const std::string none;
    return gameObject() ? gameObject()->name() : none;
}

}  // namespace engine
