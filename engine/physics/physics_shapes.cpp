// PhysicsWorld's shapes: the library shape for a description, and the shape API.
#include <algorithm>
#include <cmath>

#include "engine/physics/internal/bullet_world.h"

namespace engine {

// Builds Bullet shapes from descriptions and keeps each shape's record, its body's index list and
// the library body in step. The calls that change something edit the records first and then have
// Rebuild bring the body up to date. A disabled shape keeps its record and its place on the body
// but has no library shape. Terrain samples go into the caller's vector, which has to live as long
// as the shape.
std::unique_ptr<btCollisionShape> MakeShape(const ShapeDesc& d, std::vector<float>& heights) {
    switch (d.type) {
        case ShapeType::Box: {
            // Bullet takes half extents. Half extents of (1, 0.05, 1) give a margin of 0.01; once
            // the thinnest reaches 0.2 the 0.04 cap applies.
            Vec3 h = Max(d.size * 0.5f, Vec3{kMinExtent, kMinExtent, kMinExtent});
            auto box = std::make_unique<btBoxShape>(ToBt(h));
            // The margin is carved out of the extents; keep it small on thin boxes.
            box->setMargin(std::min(btScalar(0.04), std::min({h.x, h.y, h.z}) * 0.2f));
            return box;
        }
        case ShapeType::Sphere: return std::make_unique<btSphereShape>(std::max(d.radius, kMinExtent));
        case ShapeType::Capsule: {
            float r = std::max(d.radius, kMinExtent);
            // Bullet wants the distance between the cap centres, not the full height: height 2
            // with radius 0.5 gives 1, and height 0.8 gives 0, which is a sphere.
            float h = std::max(d.height - 2 * r, 0.0f);
            if (d.axis == 0) return std::make_unique<btCapsuleShapeX>(r, h);
            if (d.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
            return std::make_unique<btCapsuleShape>(r, h);
        }
        case ShapeType::Terrain: {
            const HeightField& t = d.terrain;
            heights.resize(t.heights.size());
            for (size_t i = 0; i < heights.size(); ++i) heights[i] = t.heights[i] * t.size.y;
            // Bullet keeps the pointer to the samples without copying them. It centres the field
            // between the two height bounds, so fixed bounds keep that centre independent of the
            // samples.
            auto hf = std::make_unique<btHeightfieldTerrainShape>(t.resolution, t.resolution, heights.data(),
                                                                  btScalar(0), btScalar(t.size.y), 1, false);
            // Cells, not samples: 5 samples a side over a size of 100 make 4 cells of 25. Y stays
            // at 1 because the samples are already scaled.
            float n = static_cast<float>(t.resolution - 1);
            hf->setLocalScaling(btVector3(t.size.x / n, 1, t.size.z / n));
            return hf;
        }
    }
    return nullptr;
}


ShapeHandle PhysicsWorld::AddShape(BodyHandle bh, const ShapeDesc& desc) {
    BodyRec* b = impl_->bodies.Get(bh);
    if (!b) return {};
    if (desc.type == ShapeType::Terrain &&
        (b->desc.type != BodyType::Static || !desc.terrain.Validate().empty()))
        return {};
    ShapeRec rec;
    rec.desc = desc;
    rec.desc.rotation = desc.rotation.Normalized();
    rec.body = bh;
    rec.serial = impl_->nextSerial++;
    if (desc.enabled) rec.shape = MakeShape(rec.desc, rec.heights);
    // Moving a vector hands over its buffer, so a terrain shape's pointer into the samples
    // survives this; a copy would not keep it.
    ShapeHandle h = impl_->shapes.Add(std::move(rec));
    b->shapes.push_back(h.index);
    impl_->Rebuild(bh.index);
    return h;
}

bool PhysicsWorld::RemoveShape(ShapeHandle h, ContactRemoval how) {
    ShapeRec* s = impl_->shapes.Find(h);
    if (!s) return false;
    // Needs the serial, so it comes before the record goes.
    impl_->ForgetPairs(s->serial, how == ContactRemoval::ReportEnds);
    BodyHandle bh = s->body;
    BodyRec& b = *impl_->bodies.Get(bh);
    std::erase(b.shapes, h.index);
    impl_->Rebuild(bh.index);  // drops the library's references to the shape
    impl_->shapes.Remove(h);
    // PhysicsModule compares this count to skip looking handles up again, so a removal has to
    // change it.
    ++removals_;
    return true;
}

bool PhysicsWorld::IsValid(ShapeHandle h) const { return impl_->shapes.Contains(h); }

// The handle and serial survive the move. Everything is checked before the first change, so a
// refusal leaves the shape where it was.
bool PhysicsWorld::MoveShape(ShapeHandle h, BodyHandle to, const ShapeDesc& desc) {
    ShapeRec* s = impl_->shapes.Get(h);
    BodyRec* target = impl_->bodies.Get(to);
    if (!s || !target) return false;
    if (desc.type == ShapeType::Terrain &&
        (target->desc.type != BodyType::Static || !desc.terrain.Validate().empty()))
        return false;
    if (s->body == to) {
        UpdateShape(h, desc);
        return true;
    }
    BodyHandle from = s->body;
    BodyRec& old = *impl_->bodies.Get(from);
    std::erase(old.shapes, h.index);
    impl_->Rebuild(from.index);  // drops the library's references to the shape
    s->desc = desc;
    s->desc.rotation = desc.rotation.Normalized();
    // The shape goes before the samples it points into.
    s->shape.reset();
    s->heights.clear();
    if (desc.enabled) s->shape = MakeShape(s->desc, s->heights);
    s->body = to;
    impl_->bodies.Get(to)->shapes.push_back(h.index);
    impl_->Rebuild(to.index);
    return true;
}

bool PhysicsWorld::UpdateShape(ShapeHandle h, const ShapeDesc& desc) {
    ShapeRec* s = impl_->shapes.Get(h);
    if (!s) return false;
    BodyRec& b = *impl_->bodies.Get(s->body);
    if (desc.type == ShapeType::Terrain && (b.desc.type != BodyType::Static || !desc.terrain.Validate().empty()))
        return false;
    BodyHandle bh = s->body;
    // Detach first: the library still points at the old shape.
    Vec3 p;
    Quat q;
    // Read before detaching and handed to Rebuild below, so the body keeps its pose.
    impl_->GetPose(b, &p, &q);
    impl_->DropVehicle(b);
    impl_->Detach(b);
    s->desc = desc;
    s->desc.rotation = desc.rotation.Normalized();
    s->shape.reset();
    s->heights.clear();
    if (desc.enabled) s->shape = MakeShape(s->desc, s->heights);
    impl_->Rebuild(bh.index, p, q);
    return true;
}

// Points into the record, so a later UpdateShape shows through it. The rotation is the normalized
// one.
const ShapeDesc* PhysicsWorld::GetShapeDesc(ShapeHandle h) const {
    const ShapeRec* s = impl_->shapes.Get(h);
    return s ? &s->desc : nullptr;
}

BodyHandle PhysicsWorld::GetShapeBody(ShapeHandle h) const {
    const ShapeRec* s = impl_->shapes.Get(h);
    return s ? s->body : BodyHandle{};
}

void PhysicsWorld::SetShapeEnabled(ShapeHandle h, bool enabled) {
    const ShapeRec* s = impl_->shapes.Get(h);
    if (!s || s->desc.enabled == enabled) return;
    // A full copy, terrain samples included, so a shape enabled again can be built from its own
    // record.
    ShapeDesc d = s->desc;
    d.enabled = enabled;
    UpdateShape(h, d);
}

}  // namespace engine
