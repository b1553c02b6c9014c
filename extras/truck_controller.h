// Truck_Controller: drives a wheeled vehicle from three inputs through the
// physics engine's wheel colliders, one Truck record per pair of wheels.
//
// Sits on the vehicle body, next to its Rigidbody. Other code sets the inputs
// each frame; nothing here reads a device.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/reflection_decl.h"
#include "engine/physics/wheel_collider.h"

// One axle: a left and a right wheel, with the visual wheels that follow them.
struct Truck {
    ENGINE_RECORD(Truck)

    engine::Ref<engine::WheelCollider> Wheel_L;
    engine::Ref<engine::GameObject> Wheel_L_Mesh;  // may be empty
    engine::Ref<engine::WheelCollider> Wheel_R;
    engine::Ref<engine::GameObject> Wheel_R_Mesh;  // may be empty
    bool Motor = false;         // the pair is driven
    float SteeringAngle = 0;    // degrees at full steering input, -90..90
};

class Truck_Controller : public engine::Component {
    ENGINE_OBJECT(Truck_Controller, engine::Component)
public:
    // Inputs, set at run time by other code.
    float Moving = 0;    // throttle, times Torque
    float Steering = 0;  // times each pair's SteeringAngle
    // A switch: above 0.001 every wheel brakes with the full Torque and the
    // motor is cut, whatever the size.
    float Brake = 0;

    float Torque = 500;  // N*m: motor torque at full throttle, and the brake torque
    std::vector<Truck> Trucks;

    // Object-local centre of mass given to the body at the start.
    engine::Vec3 centerOfMass() const { return CenterOfMass; }

    // Checks the pairs: a SteeringAngle outside -90..90 is logged as an error
    // naming the object and the pair, and clamped.
    void Awake() override;
    // Gives the Rigidbody on this object the centre of mass; without one an
    // error is logged and the body is left alone.
    void Start() override;
    // Steering, motor and brake torques to every pair, then the visual wheels
    // to their colliders' poses. A pair missing a wheel collider skips that
    // wheel; the first such pair is logged as an error.
    void Update() override;

private:
    engine::Vec3 CenterOfMass;
    engine::Quat rot;  // scratch: the last wheel pose read
    engine::Vec3 pos;
    bool reportedMissingWheel_ = false;

    void FollowWheel(engine::WheelCollider& wheel, engine::GameObject* mesh);
};
