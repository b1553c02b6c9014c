// Wheels: the library's ray-cast vehicle on the chassis body, one per body
// with wheels, rebuilt whenever its wheel set or the body changes.
//
// The chassis frame has no rotation against the body pose (see Rebuild), so
// the vehicle's axes are the body's: x right, y up, z forward.
//
// The vehicle is updated by hand before each step rather than as a library
// action after it: its suspension impulses then meet gravity in the same
// solve, and a car at rest reads zero velocity instead of +g*dt.
#include <algorithm>
#include <cmath>

#include "engine/physics/internal/bullet_world.h"

namespace engine {

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    RawHit hit;
    if (!w_.Cast(from, to, kAllLayers, false, body_, &hit)) return nullptr;
    result.m_hitPointInWorld = from.lerp(to, hit.fraction);
    result.m_hitNormalInWorld = hit.normal;
    result.m_distFraction = hit.fraction;
    return const_cast<btCollisionObject*>(hit.object);
}

namespace {

const btVector3 kWheelDown(0, -1, 0);
// The library's forward is up x axle; this axle makes it +z.
const btVector3 kWheelAxle(-1, 0, 0);

void Tune(btWheelInfo& info, const WheelDesc& d, float chassisMass) {
    // The library's spring and damper rates are per kilogram of chassis.
    float m = std::max(chassisMass, 1e-6f);
    info.m_wheelsRadius = std::max(d.radius, 1e-3f);
    info.m_suspensionRestLength1 = std::max(d.suspensionDistance, 0.0f);
    info.m_maxSuspensionTravelCm = std::max(d.suspensionDistance, 0.0f) * 100.0f;
    info.m_suspensionStiffness = d.suspensionSpring / m;
    info.m_wheelsDampingCompression = d.suspensionDamper / m;
    info.m_wheelsDampingRelaxation = d.suspensionDamper / m;
    info.m_maxSuspensionForce = 1e9f;
    info.m_frictionSlip = d.friction;
}

}  // namespace

void PhysicsWorld::Impl::DropVehicle(BodyRec& b) { b.vehicleDriven = false; }

void PhysicsWorld::Impl::RebuildVehicle(uint32_t slot) {
    BodyRec& b = *bodies.At(slot);
    // Keep the spin of wheels that survive, for smooth visuals.
    std::vector<btScalar> spin;
    if (b.vehicle)
        for (int i = 0; i < b.vehicle->getNumWheels(); ++i) spin.push_back(b.vehicle->getWheelInfo(i).m_rotation);
    DropVehicle(b);
    b.vehicle.reset();
    if (b.wheels.empty()) {
        b.raycaster.reset();
        return;
    }
    if (!b.raycaster) b.raycaster = std::make_unique<WheelRaycaster>(*this, slot);
    btRaycastVehicle::btVehicleTuning tuning;
    b.vehicle = std::make_unique<btRaycastVehicle>(tuning, b.rigid.get(), b.raycaster.get());
    b.vehicle->setCoordinateSystem(0, 1, 2);
    for (size_t i = 0; i < b.wheels.size(); ++i) {
        const WheelRec& w = *wheels.At(b.wheels[i]);
        btWheelInfo& info = b.vehicle->addWheel(ToBt(w.desc.center - b.offset), kWheelDown, kWheelAxle,
                                                std::max(w.desc.suspensionDistance, 0.0f),
                                                std::max(w.desc.radius, 1e-3f), tuning, false);
        Tune(info, w.desc, b.desc.mass);
        if (i < spin.size()) info.m_rotation = spin[i];
    }
    if (b.desc.type == BodyType::Dynamic) {
        b.rigid->forceActivationState(DISABLE_DEACTIVATION);
        b.vehicleDriven = true;
    }
}

void PhysicsWorld::Impl::PrepareWheels(float dt) {
    if (wheels.Count() == 0) return;
    for (uint32_t i = 0; i < bodies.Capacity(); ++i) {
        BodyRec* b = bodies.At(i);
        if (!b || !b->vehicleDriven) continue;
        for (size_t k = 0; k < b->wheels.size(); ++k) {
            const WheelRec& w = *wheels.At(b->wheels[k]);
            btWheelInfo& info = b->vehicle->getWheelInfo(static_cast<int>(k));
            Tune(info, w.desc, b->desc.mass);
            float r = info.m_wheelsRadius;
            // The library brakes by capping the rolling impulse of a wheel without
            // engine force; a torque over the radius is that cap per second.
            bool braking = w.brakeTorque > 0;
            info.m_engineForce = braking ? 0.0f : w.motorTorque / r;
            info.m_brake = braking ? w.brakeTorque / r * dt : 0.0f;
            info.m_steering = w.steerDegrees * kDeg2Rad;
        }
        b->vehicle->updateVehicle(dt);
    }
}

WheelHandle PhysicsWorld::AddWheel(BodyHandle chassis, const WheelDesc& desc) {
    BodyRec* b = impl_->bodies.Get(chassis);
    if (!b) return {};
    WheelRec rec;
    rec.desc = desc;
    rec.body = chassis;
    WheelHandle h = impl_->wheels.Add(rec);
    b->wheels.push_back(h.index);
    impl_->RebuildVehicle(chassis.index);
    return h;
}

bool PhysicsWorld::RemoveWheel(WheelHandle h) {
    WheelRec* w = impl_->wheels.Find(h);
    if (!w) return false;
    BodyHandle bh = w->body;
    std::erase(impl_->bodies.Get(bh)->wheels, h.index);
    impl_->wheels.Remove(h);
    impl_->RebuildVehicle(bh.index);
    BodyRec& b = *impl_->bodies.Get(bh);
    if (b.wheels.empty() && b.desc.type == BodyType::Dynamic) b.rigid->forceActivationState(ACTIVE_TAG);
    return true;
}

bool PhysicsWorld::IsValid(WheelHandle h) const { return impl_->wheels.Contains(h); }

void PhysicsWorld::SetWheelDesc(WheelHandle h, const WheelDesc& desc) {
    WheelRec* w = impl_->wheels.Get(h);
    if (!w) return;
    bool moved = !(w->desc.center == desc.center);
    w->desc = desc;
    if (moved) {
        impl_->RebuildVehicle(w->body.index);
    } else if (BodyRec* b = impl_->bodies.Get(w->body); b && b->vehicle) {
        auto it = std::find(b->wheels.begin(), b->wheels.end(), h.index);
        Tune(b->vehicle->getWheelInfo(static_cast<int>(it - b->wheels.begin())), desc, b->desc.mass);
    }
}

void PhysicsWorld::SetWheelInput(WheelHandle h, float motorTorque, float brakeTorque, float steerDegrees) {
    WheelRec* w = impl_->wheels.Get(h);
    if (!w) return;
    w->motorTorque = motorTorque;
    w->brakeTorque = std::max(brakeTorque, 0.0f);
    w->steerDegrees = steerDegrees;
}

namespace {
int WheelIndex(const BodyRec& b, uint32_t slot) {
    auto it = std::find(b.wheels.begin(), b.wheels.end(), slot);
    return static_cast<int>(it - b.wheels.begin());
}
}  // namespace

void PhysicsWorld::GetWheelPose(WheelHandle h, Vec3* position, Quat* rotation) const {
    const WheelRec* w = impl_->wheels.Get(h);
    if (!w) return;
    const BodyRec& b = *impl_->bodies.Get(w->body);
    Vec3 bodyPos;
    Quat bodyRot;
    impl_->GetPose(b, &bodyPos, &bodyRot);
    btWheelInfo& info = b.vehicle->getWheelInfo(WheelIndex(b, h.index));
    // Fresh from the chassis pose and the last suspension length.
    b.vehicle->updateWheelTransform(WheelIndex(b, h.index), false);
    if (position) *position = FromBt(info.m_worldTransform.getOrigin());
    if (rotation)
        *rotation = bodyRot * Quat::AngleAxis(w->steerDegrees, Vec3::Up()) *
                    Quat::AngleAxis(info.m_rotation * kRad2Deg, Vec3::Right());
}

WheelContact PhysicsWorld::GetWheelContact(WheelHandle h) const {
    WheelContact c;
    const WheelRec* w = impl_->wheels.Get(h);
    if (!w) return c;
    const BodyRec& b = *impl_->bodies.Get(w->body);
    const btWheelInfo& info = b.vehicle->getWheelInfo(WheelIndex(b, h.index));
    c.grounded = info.m_raycastInfo.m_isInContact;
    c.point = FromBt(info.m_raycastInfo.m_contactPointWS);
    c.normal = FromBt(info.m_raycastInfo.m_contactNormalWS);
    c.suspensionLength = info.m_raycastInfo.m_suspensionLength;
    return c;
}

float PhysicsWorld::GetWheelRpm(WheelHandle h) const {
    const WheelRec* w = impl_->wheels.Get(h);
    if (!w) return 0;
    const BodyRec& b = *impl_->bodies.Get(w->body);
    const btWheelInfo& info = b.vehicle->getWheelInfo(WheelIndex(b, h.index));
    return info.m_deltaRotation / impl_->lastDt / (2 * kPi) * 60.0f;
}

}  // namespace engine
