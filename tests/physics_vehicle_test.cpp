// Wheels of the 3D physics service: suspension, motor, brakes, steering.
#include <gtest/gtest.h>

#include "engine/physics/internal/physics_world.h"

using namespace engine;

namespace {

constexpr float kDt = 0.02f;

// A 1000 kg car on a big floor (top at y = 0), four wheels of radius 0.4.
struct Car {
    PhysicsWorld w;
    BodyHandle body;
    std::vector<WheelHandle> wheels;  // front left, front right, rear left, rear right

    Car() {
        BodyDesc fd;
        fd.type = BodyType::Static;
        fd.position = {0, -0.5f, 0};
        BodyHandle floor = w.AddBody(fd);
        ShapeDesc fs;
        fs.size = {400, 1, 400};
        w.AddShape(floor, fs);

        BodyDesc bd;
        bd.mass = 1000;
        bd.position = {0, 1.2f, 0};
        body = w.AddBody(bd);
        ShapeDesc cs;
        cs.size = {1.8f, 0.5f, 4};
        w.AddShape(body, cs);
        for (Vec3 c : {Vec3{-0.9f, -0.3f, 1.4f}, Vec3{0.9f, -0.3f, 1.4f}, Vec3{-0.9f, -0.3f, -1.4f},
                       Vec3{0.9f, -0.3f, -1.4f}}) {
            WheelDesc wd;
            wd.center = c;
            wd.radius = 0.4f;
            wd.suspensionDistance = 0.3f;
            wheels.push_back(w.AddWheel(body, wd));
        }
        Run(100);  // settle on the springs
    }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) w.Step(kDt);
    }
    void Input(float motor, float brake, float steer) {
        for (size_t i = 0; i < wheels.size(); ++i) w.SetWheelInput(wheels[i], motor, brake, i < 2 ? steer : 0);
    }
    Vec3 Position() const {
        Vec3 p;
        w.GetBodyPose(body, &p, nullptr);
        return p;
    }
};

}  // namespace

TEST(PhysicsVehicle, WheelsRestOnTheGroundUnderTheSprings) {
    Car car;
    for (WheelHandle h : car.wheels) {
        WheelContact c = car.w.GetWheelContact(h);
        EXPECT_TRUE(c.grounded);
        EXPECT_NEAR(c.normal.y, 1, 1e-4);
        Vec3 p;
        Quat q;
        car.w.GetWheelPose(h, &p, &q);
        EXPECT_NEAR(p.y, 0.4f, 0.02f);  // the wheel centre one radius above the floor
        EXPECT_NEAR(Dot(q * Vec3::Up(), Vec3::Up()), 1, 1e-3);
    }
    EXPECT_LT(car.w.GetVelocity(car.body).Length(), 0.05f);
}

TEST(PhysicsVehicle, BrakingStopsARollingCar) {
    Car car;
    car.w.SetVelocity(car.body, {0, 0, 10});
    car.Run(50);
    EXPECT_GT(car.w.GetVelocity(car.body).z, 9.0f);  // free wheels keep rolling
    EXPECT_GT(car.w.GetWheelRpm(car.wheels[0]), 100.0f);

    car.Input(0, 2000, 0);
    car.Run(200);
    EXPECT_LT(car.w.GetVelocity(car.body).Length(), 0.1f);
    float z = car.Position().z;
    car.Run(50);
    EXPECT_NEAR(car.Position().z, z, 0.01f);  // and holds it
}

TEST(PhysicsVehicle, MotorDrivesForwardAndPositiveSteerTurnsRight) {
    Car car;
    car.Input(800, 0, 0);
    car.Run(100);
    EXPECT_GT(car.w.GetVelocity(car.body).z, 2.0f);
    EXPECT_NEAR(car.Position().x, 0, 0.05f);

    car.Input(800, 0, 25);
    car.Run(100);
    EXPECT_GT(car.Position().x, 1.0f);
    Vec3 p;
    Quat q;
    car.w.GetWheelPose(car.wheels[0], &p, &q);
    Quat body;
    car.w.GetBodyPose(car.body, nullptr, &body);
    // The steered wheel's axle (its spin leaves it alone) is the body's turned
    // 25 degrees clockwise seen from above.
    Vec3 wheelAxle = q * Vec3::Right();
    Vec3 bodyAxle = body * Vec3::Right();
    float angle = std::acos(std::clamp(Dot(wheelAxle, bodyAxle), -1.0f, 1.0f)) * kRad2Deg;
    EXPECT_NEAR(angle, 25, 1.0f);
    EXPECT_GT(Cross(bodyAxle, wheelAxle).y, 0);
}

TEST(PhysicsVehicle, RemovingWheelsAndTheBodyLeavesStaleHandles) {
    Car car;
    WheelHandle first = car.wheels[0];
    EXPECT_TRUE(car.w.RemoveWheel(first));
    EXPECT_FALSE(car.w.IsValid(first));
    car.Run(5);  // three wheels left: still steps
    car.w.RemoveBody(car.body);
    for (WheelHandle h : car.wheels) EXPECT_FALSE(car.w.IsValid(h));
    car.Run(5);
}
