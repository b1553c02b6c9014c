// Groups of physics components by top-level object, and parking: a group of
// bodies moved by code that lies far from everything that simulates or
// senses is taken out of the library's world, so that a long queue of
// objects moved in step (a conveyor) costs the step nothing until its front
// comes near. Kinematic and static bodies only ever meet dynamic bodies and
// triggers, so a group farther from all of them than anything can travel in
// the next step (and kParkMargin besides) has no contact to lose while it is
// out.
#include <algorithm>
#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace engine {
namespace {

// m between a parked group's bounds and those of anything dynamic or
// sensing, on top of twice what can travel in a step: the fastest dynamic
// body, and the group itself (its bodies' speed when it parks, its move in
// the last step while parked). It covers the library's own reach beyond the
// shapes (the bounds it pairs by grow by a contact threshold of 2 cm and by
// a kinematic body's next move), with room to spare.
constexpr float kParkMargin = 0.5f;
constexpr size_t kParkCheckEvery = 8;

// Registered components are alive (they leave the registry when destroyed),
// so no liveness checks.
bool TakesPart(const Component& c) { return c.enabled && c.gameObject()->activeInHierarchy(); }

bool Overlap(Vec3 amin, Vec3 amax, Vec3 bmin, Vec3 bmax) {
    return amin.x <= bmax.x && bmin.x <= amax.x && amin.y <= bmax.y && bmin.y <= amax.y && amin.z <= bmax.z &&
           bmin.z <= amax.z;
}

}  // namespace

void PhysicsModule::ActiveFlags(const Group& g, BlockVector<char>& f) const {
    f.clear();
    for (const Rigidbody* rb : g.bodies) f.push_back(rb->gameObject()->activeInHierarchy());
    for (const Collider* c : g.colliders) f.push_back(TakesPart(*c));
}

void PhysicsModule::Group::Reset(Transform* r) {
    root = r;
    bodies.clear();
    colliders.clear();
    parkable = true;
    parked = false;
    out.clear();
    active.clear();
    min = max = rootPosition = rootScale = Vec3{};
    rootRotation = Quat{};
    parkedAt = 0;
    lastShift = Vec3{};
    travel = 0;
}

void PhysicsModule::RebuildGroups() {
    groupsVersion_ = SceneVersion();
    groupsReparent_ = Transform::ReparentClock();
    // The groups of the last rebuild but one lend their lists to the new
    // ones, so a scene that changes as often as it likes regroups without
    // the heap once its groups have been as many before.
    std::vector<Group>& old = oldGroups_;
    std::swap(old, groups_);
    size_t used = 0;
    auto& at = groupAt_;
    at.clear();
    auto groupOf = [&](Component& c) -> uint32_t {
        Transform* root = c.transform()->root();
        auto [it, fresh] = at.try_emplace(root, static_cast<uint32_t>(used));
        if (fresh) {
            if (used == groups_.size()) groups_.emplace_back();
            groups_[used++].Reset(root);
        }
        return it->second;
    };
    for (Rigidbody* rb : engine().world().Components<Rigidbody>()) {
        rb->group_ = groupOf(*rb);
        groups_[rb->group_].bodies.push_back(rb);
    }
    for (Collider* c : engine().world().Components<Collider>()) {
        c->group_ = groupOf(*c);
        groups_[c->group_].colliders.push_back(c);
    }
    for (WheelCollider* w : engine().world().Components<WheelCollider>())
        groups_[groupOf(*w)].parkable = false;
    // Groups left over keep their lists at the old list's tail (they are
    // not parked), out of the way of the passes that walk groups_ whole.
    if (groups_.size() > used) {
        for (size_t i = used; i < groups_.size(); ++i) old.push_back(std::move(groups_[i]));
        groups_.resize(used);
    }

    // A parked group stays out while it holds the same components, switched
    // the same way; otherwise its bodies come back and it is looked at anew.
    parkedGroups_ = 0;
    for (Group& o : old) {
        if (!o.parked) continue;
        auto it = at.find(o.root);
        Group* g = it == at.end() ? nullptr : &groups_[it->second];
        // Its bodies all still there: new components at the addresses of
        // destroyed ones are not the same group.
        auto alive = [this](const Group::Parked& p) { return p.object && world_.IsValid(p.body); };
        if (g) ActiveFlags(*g, activeScratch_);
        if (g && g->parkable && g->bodies == o.bodies && g->colliders == o.colliders && activeScratch_ == o.active &&
            std::all_of(o.out.begin(), o.out.end(), alive)) {
            g->parked = true;
            std::swap(g->out, o.out);
            std::swap(g->active, o.active);
            g->min = o.min, g->max = o.max;
            g->rootPosition = o.rootPosition, g->rootScale = o.rootScale, g->rootRotation = o.rootRotation;
            g->parkedAt = o.parkedAt;
            ++parkedGroups_;
        } else {
            // Only the handles and objects are used: the components may be gone.
            o.bodies.clear();
            o.colliders.clear();
            Unpark(o);
        }
        o.parked = false;
    }
    listsStale_ = true;
}

void PhysicsModule::ReserveStorage() {
    world_.ReserveStorage();
    ReserveDelivery();
    activeBodies_.reserve(4 * activeBodies_.size() + 64);
    activeColliders_.reserve(4 * activeColliders_.size() + 64);
    groups_.reserve(4 * groups_.size() + 64);
    oldGroups_.reserve(4 * groups_.size() + 64);
    movedImplicit_.reserve(4 * implicit_.size() + 64);
    implicit_.reserve(4 * implicit_.size() + 64);
}

void PhysicsModule::RebuildActiveLists() {
    listsStale_ = false;
    activeBodies_.clear();
    activeColliders_.clear();
    for (Rigidbody* rb : engine().world().Components<Rigidbody>())
        if (!groups_[rb->group_].parked) activeBodies_.push_back({rb, rb->gameObject(), rb->transform()});
    for (Collider* c : engine().world().Components<Collider>())
        if (!groups_[c->group_].parked) activeColliders_.push_back({c, c->gameObject(), c->transform()});
}

void PhysicsModule::Unpark(Group& g) {
    const uint64_t now = Transform::ChangeClock();
    for (const Group::Parked& p : g.out) {
        if (!p.object || !world_.IsValid(p.body)) continue;
        Transform* t = p.object->transform();
        world_.SetBodyParked(p.body, false, t->position(), t->rotation());
    }
    g.out.clear();
    g.parked = false;
    // What the world now holds is where the transforms are.
    for (Rigidbody* rb : g.bodies) {
        if (!world_.IsValid(rb->body_)) continue;
        rb->pose_ = rb->transform()->position();
        rb->rotation_ = rb->transform()->rotation();
        rb->syncedAt_ = now;
    }
    for (Collider* c : g.colliders)
        if (ImplicitBody* s = c->implicit_) {
            s->position = s->object ? s->object->transform()->position() : s->position;
            s->rotation = s->object ? s->object->transform()->rotation() : s->rotation;
        }
    listsStale_ = true;
}

void PhysicsModule::Park(Group& g) {
    g.out.clear();
    for (Rigidbody* rb : g.bodies)
        if (world_.IsValid(rb->body_)) g.out.push_back({rb->body_, Ref<GameObject>(rb->gameObject())});
    for (Collider* c : g.colliders)
        if (ImplicitBody* s = c->implicit_) {
            auto same = [&](const Group::Parked& p) { return p.body == s->body; };
            if (std::none_of(g.out.begin(), g.out.end(), same)) g.out.push_back({s->body, s->object});
        }
    for (const Group::Parked& p : g.out) world_.SetBodyParked(p.body, true);
    g.parked = true;
    ActiveFlags(g, g.active);
    g.rootPosition = g.root->localPosition();
    g.rootRotation = g.root->localRotation();
    g.rootScale = g.root->localScale();
    g.parkedAt = Transform::ChangeClock();
    g.lastShift = Vec3{};
    g.travel = 0;
    ++parkedGroups_;
    listsStale_ = true;
}

void PhysicsModule::WakeGroups() {
    if (parkedGroups_ == 0) return;
    Vec3 zmin, zmax;
    float speed = 0;
    bool zone = world_.LiveBounds(&zmin, &zmax, &speed);
    const float reach = kParkMargin + 2 * speed * stepDt_;
    for (Group& g : groups_) {
        if (!g.parked) continue;
        bool wake = g.root->descendantStamp() > g.parkedAt;
        Vec3 shift;
        if (!wake && g.root->changeStamp() > g.parkedAt) {
            // Moved as a whole: the bounds follow a move, not a turn or a
            // scaling. A top-level transform's local values are its world ones.
            wake = !(g.root->localRotation() == g.rootRotation) || g.root->localScale() != g.rootScale;
            shift = g.root->localPosition() - g.rootPosition;
        }
        // As far again as it went in the last step (at first, as fast as its
        // bodies went when it parked): the next may go as far.
        const float moved = (shift - g.lastShift).Length();
        const float travel = std::max(g.travel, moved);
        g.lastShift = shift;
        g.travel = moved;
        for (size_t i = 0; !wake && i < g.bodies.size(); ++i) wake = !g.bodies[i]->isKinematic;
        // A trigger senses static and kinematic colliders too.
        for (size_t i = 0; !wake && i < g.colliders.size(); ++i) wake = g.colliders[i]->isTrigger;
        const float r = reach + 2 * travel;
        const Vec3 pad{r, r, r};
        if (!wake && zone) wake = Overlap(g.min + shift, g.max + shift, zmin - pad, zmax + pad);
        if (wake) {
            Unpark(g);
            --parkedGroups_;
        }
    }
}

void PhysicsModule::ParkGroups() {
    Vec3 zmin, zmax;
    float speed = 0;
    int zone = -1;  // not asked yet
    Vec3 pad;
    // Parking later than possible loses nothing, so each step looks at one
    // group in kParkCheckEvery: the groups near the action, which never
    // park, cost little.
    const size_t phase = parkPhase_++ % kParkCheckEvery;
    for (size_t gi = phase; gi < groups_.size(); gi += kParkCheckEvery) {
        Group& g = groups_[gi];
        if (g.parked || !g.parkable) continue;
        bool ok = true;
        bool any = false;
        Vec3 mn, mx;
        float fastest = 0;  // m/s, of the group's bodies
        auto add = [&](BodyHandle b) {
            Vec3 lo, hi;
            if (!world_.GetBodyBounds(b, &lo, &hi)) return;
            // One body near the zone puts the group's bounds near it too: the
            // group stays, whatever its other bodies.
            if (zone < 0) {
                zone = world_.LiveBounds(&zmin, &zmax, &speed) ? 1 : 0;
                float reach = kParkMargin + 2 * speed * stepDt_;
                pad = {reach, reach, reach};
            }
            fastest = std::max(fastest, world_.GetVelocity(b).Length());
            if (zone && Overlap(lo, hi, zmin - pad, zmax + pad)) {
                ok = false;
                return;
            }
            if (!any) {
                mn = lo, mx = hi;
                any = true;
            } else {
                mn = Min(mn, lo);
                mx = Max(mx, hi);
            }
        };
        for (Rigidbody* rb : g.bodies) {
            if (!rb->gameObject()->activeInHierarchy()) continue;
            if (!world_.IsValid(rb->body_) || !rb->isKinematic || !rb->synced_.kinematic ||
                !rb->pendingForces_.empty()) {
                ok = false;
                break;
            }
            add(rb->body_);
            if (!ok) break;
        }
        for (size_t i = 0; ok && i < g.colliders.size(); ++i) {
            Collider* c = g.colliders[i];
            if (!TakesPart(*c)) continue;
            if (c->isTrigger || !world_.IsValid(c->shape_)) ok = false;
            else if (c->implicit_) add(c->implicit_->body);
        }
        if (!ok || !any) continue;
        const float own = 2 * fastest * stepDt_;
        const Vec3 far = pad + Vec3{own, own, own};
        if (zone && Overlap(mn, mx, zmin - far, zmax + far)) continue;
        g.min = mn, g.max = mx;
        Park(g);
        g.travel = fastest * stepDt_;
    }
}

size_t PhysicsModule::BodyCount() const { return world_.BodyCount(); }

size_t PhysicsModule::ParkedBodies() const {
    size_t n = 0;
    for (const Group& g : groups_)
        if (g.parked) n += g.out.size();
    return n;
}

void PhysicsModule::WakeParked() {
    if (parkedGroups_ == 0) return;
    for (Group& g : groups_)
        if (g.parked) Unpark(g);
    parkedGroups_ = 0;
}

}  // namespace engine
