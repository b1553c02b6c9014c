/*
 * Checks that a truck's inputs reach its wheel colliders, that visual wheels follow them, and that
 * faulty set-ups are logged. Tests load a scene written as JSON text, set Moving, Steering and
 * Brake on the controller, then run frames and read the wheels. The front pair steers and has
 * meshes; the rear pair is driven and has none, so the two show different paths through the
 * controller.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "extras/truck_controller.h"
#include "support/engine_fixture.h"

using engine::Vec3;
using engine::WheelCollider;

namespace {

// A body on a floor: a steered front pair with visual wheels, a driven rear
// pair without; "Decoy" is a visual wheel nobody refers to.
const char* kTruckScene = R"({"objects":[
  {"name":"Floor","position":[0,-0.5,0],"components":[{"class":"BoxCollider","size":[200,1,200]}]},
  {"name":"FLMesh"},{"name":"FRMesh"},{"name":"Decoy","position":[7,7,7]},
  {"name":"Truck","position":[0,1,0],"components":[
    {"class":"Rigidbody","mass":1000},
    {"class":"BoxCollider","size":[1.8,0.5,4]},
    {"class":"Truck_Controller","CenterOfMass":[0,-0.4,0.2],"Torque":600,"Trucks":[
      {"Wheel_L":{"object":"FL"},"Wheel_R":{"object":"FR"},"Wheel_L_Mesh":{"object":"FLMesh"},
       "Wheel_R_Mesh":{"object":"FRMesh"},"Motor":false,"SteeringAngle":30},
      {"Wheel_L":{"object":"RL"},"Wheel_R":{"object":"RR"},"Motor":true,"SteeringAngle":0}]}],
   "children":[
    {"name":"FL","position":[-0.9,-0.3,1.4],"components":[{"class":"WheelCollider","radius":0.4}]},
    {"name":"FR","position":[0.9,-0.3,1.4],"components":[{"class":"WheelCollider","radius":0.4}]},
    {"name":"RL","position":[-0.9,-0.3,-1.4],"components":[{"class":"WheelCollider","radius":0.4}]},
    {"name":"RR","position":[0.9,-0.3,-1.4],"components":[{"class":"WheelCollider","radius":0.4}]}]}]})";

class ExtrasTruck : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Physics is installed before a test loads its scene, whose bodies and colliders belong to
        // it.
        engine::PhysicsModule::Install(eng());
    }
    // Takes the scene as text so that a test can alter it first. The fixture's truck pointer is
    // null until this has run.
    void Load(const std::string& text) {
        WriteAsset("truck.json", text);
        eng().LoadScenePathNow("truck.json");
        truck_ = world().Find("Truck")->GetComponent<Truck_Controller>();
    }
    WheelCollider* Wheel(const char* name) { return world().Find(name)->GetComponent<WheelCollider>(); }
    Truck_Controller* truck_ = nullptr;
};

TEST_F(ExtrasTruck, StartGivesTheBodyItsCentreOfMass) {
    Load(kTruckScene);
    // No frame is run here, so the centre of mass must be in place when the load returns.
    EXPECT_EQ(world().Find("Truck")->GetComponent<engine::Rigidbody>()->centerOfMass, (Vec3{0, -0.4f, 0.2f}));
}

struct DriveCase {
    const char* name;
    float moving, steering, brake;
    // Expected values: the steering angle for the front pair, the motor torque for the rear pair,
    // and one brake torque for all four wheels.
    float frontSteer, rearMotor, brakeTorque;
};
void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }

class ExtrasTruckDrive : public ExtrasTruck, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(ExtrasTruckDrive, InputsReachTheWheels) {
    Load(kTruckScene);
    const DriveCase& c = GetParam();
    // 77 is a marker no calculation here gives. Finding it afterwards shows that the controller
    // leaves the motor torque of an undriven pair alone, even while braking.
    for (const char* front : {"FL", "FR"}) Wheel(front)->motorTorque = 77;  // an undriven pair is never given one
    truck_->Moving = c.moving;
    truck_->Steering = c.steering;
    truck_->Brake = c.brake;
    Frames(1, 0.02f);
    for (const char* front : {"FL", "FR"}) {
        EXPECT_FLOAT_EQ(Wheel(front)->steerAngle, c.frontSteer) << front;
        EXPECT_EQ(Wheel(front)->motorTorque, 77) << front;
        EXPECT_EQ(Wheel(front)->brakeTorque, c.brakeTorque) << front;
    }
    for (const char* rear : {"RL", "RR"}) {
        EXPECT_EQ(Wheel(rear)->steerAngle, 0) << rear;
        // Compared with a tolerance, since 0.3f * 600 need not be exactly 180.
        EXPECT_FLOAT_EQ(Wheel(rear)->motorTorque, c.rearMotor) << rear;
        EXPECT_EQ(Wheel(rear)->brakeTorque, c.brakeTorque) << rear;
    }
}

// Inputs scale the scene's values: steering -1 * 30 gives -30 degrees, moving 0.3 * 600 gives 180.
// The brake does not scale: above the threshold, 0.001 and 25 both give the full 600 and cut the
// rear motor to 0, while steering still works. Case names become part of the test names, so they
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtrasTruckDrive,
    ::testing::Values(DriveCase{"Idle", 0, 0, 0, 0, 0, 0}, DriveCase{"FullThrottle", 1, 0, 0, 0, 600, 0},
                      DriveCase{"HalfReverse", -0.5f, 0, 0, 0, -300, 0},
                      DriveCase{"SteerHalfRight", 0, 0.5f, 0, 15, 0, 0},
                      DriveCase{"SteerFullLeft", 0.3f, -1, 0, -30, 180, 0},
                      DriveCase{"BrakeJustBelowTheSwitch", 1, 0, 0.0009f, 0, 600, 0},
                      // The float nearest 0.001 lies just above the double 0.001.
                      DriveCase{"BrakeAtTheSwitch", 1, 0, 0.001f, 0, 0, 600},
                      DriveCase{"BrakeIsASwitch", 1, 1, 25, 30, 0, 600}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ExtrasTruck, VisualWheelsFollowTheirCollidersAndOnlyThose) {
    Load(kTruckScene);
    truck_->Moving = 1;
    truck_->Steering = 1;
    // Enough steps, 0.4 seconds in all, for the truck to drive and turn, so the poses compared are
    // not those it was loaded with.
    Frames(20, 0.02f);
    for (const char* name : {"FL", "FR"}) {
        Vec3 pos;
        engine::Quat rot;
        Wheel(name)->GetWorldPose(pos, rot);
        engine::Transform* mesh = world().Find(std::string(name) + "Mesh")->transform();
        EXPECT_EQ(mesh->position(), pos) << name;
        EXPECT_EQ(mesh->rotation(), rot) << name;
        // The floor's top is at y = 0 and the wheel radius is 0.4. A centre well above 0 rules out
        // a match where mesh and pose both sit at the origin.
        EXPECT_GT(pos.y, 0.1f) << name;
    }
    EXPECT_EQ(world().Find("Decoy")->transform()->position(), (Vec3{7, 7, 7}));
}

TEST_F(ExtrasTruck, BadPairsAreReportedOnceAndDoNotStopTheOthers) {
    std::string scene = kTruckScene;
    // The lengths are those of the texts searched for, 18 and 26 characters. The second includes
    // the trailing comma, so the JSON stays valid once the left rear wheel is taken out.
    scene.replace(scene.find(R"("SteeringAngle":30)"), 18, R"("SteeringAngle":120)");
    scene.replace(scene.find(R"("Wheel_L":{"object":"RL"},)"), 26, "");
    // Made before the load, because the angle is reported while the scene loads.
    engine::LogCapture log;
    Load(scene);
    EXPECT_TRUE(log.Contains("Truck_Controller on 'Truck', Trucks/0/SteeringAngle: 120.000000 is outside -90..90",
                             engine::LogLevel::Error));
    truck_->Steering = 1;
    truck_->Moving = 1;
    Frames(2, 0.02f);
    // The angle of 120 is cut to the limit, so full steering gives 90.
    EXPECT_EQ(Wheel("FL")->steerAngle, 90);
    // The pair lacking its left wheel still drives the right one. RL is in the scene, but no pair
    // refers to it, so it gets no torque.
    EXPECT_EQ(Wheel("RR")->motorTorque, 600);
    EXPECT_EQ(Wheel("RL")->motorTorque, 0);
    int reports = 0;
    for (auto& line : log.lines())
        if (line.text.find("Trucks/1: Wheel_L has no wheel collider") != std::string::npos) ++reports;
    // Two frames were run, so a report made in every frame would be counted twice.
    EXPECT_EQ(reports, 1);
}

TEST_F(ExtrasTruck, WithoutARigidbodyTheStartIsReported) {
    engine::LogCapture log;
    engine::GameObject* g = world().CreateObject("Cart");
    g->AddComponent<Truck_Controller>();
    // The component is added by hand, so it takes a frame for its start to run and report.
    Frames(1);
    EXPECT_TRUE(log.Contains("Truck_Controller on 'Cart': no Rigidbody on the object", engine::LogLevel::Error));
}

}  // namespace
