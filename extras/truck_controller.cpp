/*
 * Turns the throttle, steering and brake values into steer angles and torques on the wheel
 * colliders, then copies each collider's pose onto its visual wheel. Awake brings the steering
 * limits into range before Update multiplies them by the input, and Start hands the centre of mass
 * to the body. Update recomputes everything from the current inputs, so no input is remembered
 * between frames.
 */
#include "extras/truck_controller.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/reflection.h"

using engine::Log;

ENGINE_REGISTER(Truck) {
    t.Field("Wheel_L", &Truck::Wheel_L);
    t.Field("Wheel_L_Mesh", &Truck::Wheel_L_Mesh);
    t.Field("Wheel_R", &Truck::Wheel_R);
    t.Field("Wheel_R_Mesh", &Truck::Wheel_R_Mesh);
    t.Field("Motor", &Truck::Motor);
    t.Field("SteeringAngle", &Truck::SteeringAngle);
}

ENGINE_REGISTER(Truck_Controller) {
    t.Field("Moving", &Truck_Controller::Moving);
    t.Field("Steering", &Truck_Controller::Steering);
    t.Field("Brake", &Truck_Controller::Brake);
    t.Field("CenterOfMass", &Truck_Controller::CenterOfMass, engine::Access::Private);
    t.Field("Torque", &Truck_Controller::Torque);
    t.Field("Trucks", &Truck_Controller::Trucks);
}

namespace {
constexpr float kMaxSteeringAngle = 90;
// Compared in double: the float nearest 0.001 lies just above it, so a Brake
// of 0.001f brakes.
constexpr double kBrakeThreshold = 0.001;

// The pair is the zero-based index into Trucks, so the second pair of an object named Van reads
// "Truck_Controller on 'Van', Trucks/1".
std::string Where(const engine::Component& c, size_t pair) {
    return "Truck_Controller on '" + (c.gameObject() ? c.gameObject()->name() : std::string("?")) + "', Trucks/" +
           std::to_string(pair);
}
}  // namespace

void Truck_Controller::Awake() {
    for (size_t i = 0; i < Trucks.size(); ++i) {
        // A reference, so the clamp below changes the stored record that Update reads: 120 becomes
        // 90, while exactly -90 passes untouched.
        float& angle = Trucks[i].SteeringAngle;
        if (angle < -kMaxSteeringAngle || angle > kMaxSteeringAngle) {
            Log::Error(Where(*this, i) + "/SteeringAngle: " + std::to_string(angle) +
                       " is outside -90..90; using the nearest limit");
            angle = std::clamp(angle, -kMaxSteeringAngle, kMaxSteeringAngle);
        }
    }
}

void Truck_Controller::Start() {
    auto* body = gameObject()->GetComponent<engine::Rigidbody>();
    if (!body) {
        Log::Error("Truck_Controller on '" + gameObject()->name() +
                   "': no Rigidbody on the object, so the centre of mass is not set");
        return;
    }
    body->centerOfMass = CenterOfMass;
}

void Truck_Controller::FollowWheel(engine::WheelCollider& wheel, engine::GameObject* mesh) {
    if (!mesh) return;
    // Fills the shared members pos and rot, which hold this wheel's pose only until the next call.
    wheel.GetWorldPose(pos, rot);
    mesh->transform()->SetPosition(pos);
    mesh->transform()->SetRotation(rot);
}

void Truck_Controller::Update() {
    const bool braking = static_cast<double>(Brake) > kBrakeThreshold;
    // At most one of the two torques is non-zero. With Torque 500 and Moving 0.5 the motor gets
    // 250 and the brake 0; while braking they are 0 and 500.
    const float motorTorque = braking ? 0 : Torque * Moving;
    const float brakeTorque = braking ? Torque : 0;
    for (size_t i = 0; i < Trucks.size(); ++i) {
        const Truck& truck = Trucks[i];
        engine::WheelCollider* left = truck.Wheel_L.get();
        engine::WheelCollider* right = truck.Wheel_R.get();
        // When both colliders of the pair are missing, the message names only Wheel_L.
        if ((!left || !right) && !reportedMissingWheel_) {
            reportedMissingWheel_ = true;
            Log::Error(Where(*this, i) + ": " + (!left ? "Wheel_L" : "Wheel_R") +
                       " has no wheel collider; that wheel is skipped");
        }
        const float steer = truck.SteeringAngle * Steering;
        if (right) right->steerAngle = steer;
        if (left) left->steerAngle = steer;
        // Pairs without Motor never have their motor torque written, but the brake below applies
        // to every pair.
        if (truck.Motor) {
            if (left) left->motorTorque = motorTorque;
            if (right) right->motorTorque = motorTorque;
        }
        // Written each frame even when 0, which is what releases the wheels after braking.
        if (left) left->brakeTorque = brakeTorque;
        if (right) right->brakeTorque = brakeTorque;
        if (left) FollowWheel(*left, truck.Wheel_L_Mesh.get());
        if (right) FollowWheel(*right, truck.Wheel_R_Mesh.get());
    }
}
