// Visibility, pointer ray casts and placing objects on terrains and level geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/terrain.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "support/engine_fixture.h"
#include "utils/my.h"

using engine::GameObject;
using engine::Quat;
using engine::Transform;
using engine::Vec3;

namespace {

// Compares each component by absolute difference, so eps is in the unit of the vectors and does
// not grow with their size.
void ExpectNearVec(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A 200 x 100 screen and a camera at the origin looking along +z.
class UtilsScene : public testing_support::EngineTest {
protected:
    // The base SetUp runs first, as the world is used right after it. The screen size puts the
    // view's centre at (100, 50), which the ray tests aim at. The overloads that take no camera
    // depend on the object made here: once it is destroyed they throw.
    void SetUp() override {
        EngineTest::SetUp();
        engine::Screen::SetSize(200, 100);
        GameObject* cam = world().CreateObject("Camera");
        cam->SetTag("MainCamera");
        camera_ = cam->AddComponent<engine::Camera>();
    }
    // Adds both a mesh filter and a renderer, since visibility needs the pair: a filter alone
    // counts for nothing. The world keeps the object, and a test that wants it gone calls Destroy.
    GameObject* Box(const std::string& name, Vec3 at, Transform* parent = nullptr) {
        GameObject* g = world().CreateObject(name, parent);
        g->transform()->SetPosition(at);
        g->AddComponent<engine::MeshFilter>()->mesh = "box";
        g->AddComponent<engine::MeshRenderer>();
        return g;
    }
    engine::Camera* camera_ = nullptr;
};

TEST_F(UtilsScene, VisibleWhenTheOwnRendererTouchesTheView) {
    struct Case {
        Vec3 at;
        bool visible;
    };
    // The cases lie ahead, behind, off to the side and at the far limit. A box centred at 1000.4
    // still reaches back into the view with its near side, while one at 1001 is wholly beyond it.
    for (Case c : {Case{{0, 0, 10}, true}, Case{{0, 0, -10}, false}, Case{{100, 0, 10}, false},
                   Case{{0, 0, 1000.4f}, true}, Case{{0, 0, 1001}, false}}) {
        GameObject* g = Box("B", c.at);
        EXPECT_EQ(My::IsVisible(g), c.visible) << c.at.x << " " << c.at.z;
        EXPECT_EQ(My::IsVisible(g, camera_), c.visible);
        world().Destroy(g);
    }
}

TEST_F(UtilsScene, WithoutOwnRendererThePivotAndTheMeshesBelowMakeTheBox) {
    GameObject* empty = world().CreateObject("Empty");
    empty->transform()->SetPosition({0, 0, 5});
    EXPECT_TRUE(My::IsVisible(empty));  // a zero-size box at the pivot
    empty->transform()->SetPosition({0, 0, -5});
    EXPECT_FALSE(My::IsVisible(empty));

    // A pivot behind the camera still spans the box to a child mesh far in front.
    GameObject* child = Box("Child", {0, 0, 20}, empty->transform());
    // The box now runs from the pivot at z -5 to the mesh around z 20 and so crosses the view,
    // although the pivot alone was just found invisible.
    EXPECT_TRUE(My::IsVisible(empty));
    child->SetActive(false);
    // An inactive child no longer widens the box, which shrinks back to the pivot behind the
    // camera.
    EXPECT_FALSE(My::IsVisible(empty));

    // A mesh filter with no renderer beside it adds nothing.
    GameObject* bare = world().CreateObject("Bare", empty->transform());
    bare->transform()->SetPosition({0, 0, 20});
    bare->AddComponent<engine::MeshFilter>()->mesh = "box";
    EXPECT_FALSE(My::IsVisible(empty));
}

TEST_F(UtilsScene, VisibilityNeedsACamera) {
    GameObject* g = Box("B", {0, 0, 10});
    EXPECT_THROW(My::IsVisible(g, nullptr), std::invalid_argument);
    EXPECT_THROW(My::IsVisible(nullptr, camera_), std::invalid_argument);
    // Comes last because the checks above still use camera_. A null argument is reported as
    // invalid_argument, a missing default camera as logic_error.
    world().Destroy(camera_->gameObject());
    EXPECT_THROW(My::IsVisible(g), std::logic_error);
}

class UtilsRayCast : public UtilsScene {
protected:
    // Moves the camera back to z -10, so that the ray through the screen's centre runs along +z
    // and meets a solid at the origin from outside.
    void SetUp() override {
        UtilsScene::SetUp();
        engine::PhysicsModule::Install(eng());
        camera_->transform()->SetPosition({0, 0, -10});
    }
    // The collider is 2 wide and centred on the object, so its faces lie 1 away from the position.
    // It has no mesh or renderer, as the ray casts look for colliders.
    GameObject* Solid(const std::string& name, Vec3 at, Transform* parent = nullptr) {
        GameObject* g = world().CreateObject(name, parent);
        g->transform()->SetPosition(at);
        g->AddComponent<engine::BoxCollider>()->size = {2, 2, 2};
        return g;
    }
};

TEST_F(UtilsRayCast, HitsTheObjectUnderTheScreenPoint) {
    GameObject* box = Solid("Box", {0, 0, 0});
    // The frame runs after the colliders are placed and before the first cast; the other ray tests
    // with colliders keep the same order.
    Frames(1);
    const Vec3 centre{100, 50, 0};
    EXPECT_EQ(My::RayCast(centre), box);
    Vec3 point;
    EXPECT_EQ(My::RayCast(centre, &point), box);
    // The near face of the box: its centre at z 0 less half the size of 2.
    ExpectNearVec(point, {0, 0, -1}, 1e-3f);

    // The pointer forms read the pointer's position.
    engine::Input::PointerMove({100, 50});
    EXPECT_EQ(My::RayCast(), box);
    EXPECT_EQ(My::RayCast(camera_), box);
    // The earlier cast left the expected point in here, so without clearing it a call that writes
    // nothing would pass.
    point = {};
    EXPECT_EQ(My::RayCast(&point), box);
    ExpectNearVec(point, {0, 0, -1}, 1e-3f);
}

TEST_F(UtilsRayCast, MissGivesNullAndTheFarAwayPoint) {
    Solid("Box", {0, 0, 0});
    GameObject* ignored = Solid("Ignored", {30, 0, 0});
    ignored->SetLayer(engine::kIgnoreRaycastLayer);
    Frames(1);
    Vec3 point;
    EXPECT_EQ(My::RayCast(Vec3{2, 2, 0}, &point), nullptr);
    EXPECT_EQ(point, (Vec3{-1000, -1000, -1000}));
    // Projects the middle of the ignored box's near face to the screen, so the ray is aimed
    // straight at it and the layer is what makes it miss.
    Vec3 toIgnored = camera_->WorldToScreenPoint({30, 0, -1});
    EXPECT_EQ(My::RayCast(toIgnored, &point), nullptr);
    EXPECT_EQ(point, (Vec3{-1000, -1000, -1000}));
}

TEST_F(UtilsRayCast, ACollidersRigidBodyObjectIsTheResult) {
    GameObject* body = world().CreateObject("Body");
    // A kinematic body is not moved by forces, so its child is still at the origin when the ray is
    // cast after the frame.
    body->AddComponent<engine::Rigidbody>()->isKinematic = true;
    Solid("Part", {0, 0, 0}, body->transform());
    Frames(1);
    // The ray meets the collider on Part, but the result is the parent that carries the rigid
    // body.
    EXPECT_EQ(My::RayCast(Vec3{100, 50, 0}), body);
}

TEST_F(UtilsRayCast, NoCameraIsAnError) {
    // The cast picks the camera overload; a bare nullptr would fit the overload that takes a Vec3
    // pointer just as well.
    EXPECT_THROW(My::RayCast(static_cast<engine::Camera*>(nullptr)), std::invalid_argument);
    world().Destroy(camera_->gameObject());
    EXPECT_THROW(My::RayCast(), std::logic_error);
}

// A 10 x 10 m terrain whose corner is at (10, 5, 20), rising 4 m along +z.
class UtilsTerrain : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameObject* g = world().CreateObject("Terrain");
        g->transform()->SetPosition({10, 5, 20});
        terrain_ = g->AddComponent<engine::Terrain>();
        terrain_->size = {10, 4, 10};
        // A 2 x 2 grid of heights as fractions of size.y: the first pair lies along the edge at z
        // 20 with height 0, the second along z 30 with the full 4 m.
        terrain_->SetHeights(2, {0, 0, 1, 1});
    }
    engine::Terrain* terrain_ = nullptr;
};

TEST_F(UtilsTerrain, NormalComesFromTheTerrainsNormalisedCoordinatesClampedAtTheEdges) {
    struct Case {
        Vec3 at;
        float u, v;
    };
    // The coordinates are the offset from the corner divided by the size: x 12.5 gives (12.5 - 10)
    // / 10 = 0.25 and z 27.5 gives 0.75. For x -50 the result of -6 is held at 0. The y of 99 has
    // no influence.
    for (Case c : {Case{{15, 0, 25}, 0.5f, 0.5f}, Case{{10, 99, 20}, 0, 0}, Case{{12.5f, 0, 27.5f}, 0.25f, 0.75f},
                   Case{{-50, 0, 100}, 0, 1}, Case{{50, 0, -100}, 1, 0}}) {
        Vec3 want = terrain_->GetInterpolatedNormal(c.u, c.v);
        ExpectNearVec(My::SampleNormal(c.at), want);
        ExpectNearVec(My::SampleNormal(c.at, terrain_), want);
    }
    Vec3 n = My::SampleNormal({15, 0, 25});
    // A rise of 4 over 10 gives a normal along (0, 1, -0.4), which is about (0, 0.93, -0.37) at
    // unit length.
    EXPECT_LT(n.z, -0.3f);  // leaning back against the slope
    EXPECT_GT(n.y, 0.8f);
}

TEST_F(UtilsTerrain, PlacingStandsOnTheSlopeKeepsTheHeadingAndTakesTheRawHeight) {
    Transform* t = world().CreateObject("Rover")->transform();
    t->SetPosition({15, 50, 25});
    t->SetEulerAngles({0, 30, 0});
    EXPECT_EQ(My::PlaceOnTerrain(t), t);
    Vec3 n = My::SampleNormal({15, 0, 25});
    ExpectNearVec(t->up(), n);
    // The old forward laid onto the slope.
    Vec3 f0 = Quat::Euler(0, 30, 0) * Vec3::Forward();
    // Removing the part of f0 that points along n leaves its direction within the slope, and the
    // result is scaled back to unit length.
    ExpectNearVec(t->forward(), (f0 - n * engine::Dot(f0, n)).Normalized());
    // Half way up a 4 m slope, measured from the terrain's base (its y of 5 not added).
    ExpectNearVec(t->position(), {15, 2, 25});
    EXPECT_FLOAT_EQ(t->position().y, terrain_->SampleHeight({15, 0, 25}));

    t->SetPosition({15, 50, 25});
    // With the last argument false the height is not taken over, so y stays at 50.
    My::PlaceOnTerrain(t, terrain_, false);
    ExpectNearVec(t->position(), {15, 50, 25});
}

TEST_F(UtilsTerrain, WithoutAnActiveTerrainTheDefaultFormsFail) {
    terrain_->gameObject()->SetActive(false);
    Transform* t = world().CreateObject("Rover")->transform();
    EXPECT_THROW(My::SampleNormal({0, 0, 0}), std::logic_error);
    EXPECT_THROW(My::PlaceOnTerrain(t), std::logic_error);
    // A terrain passed in explicitly works even while its object is inactive; only the forms that
    // look for an active one fail.
    EXPECT_NO_THROW(My::PlaceOnTerrain(t, terrain_));
    EXPECT_THROW(My::PlaceOnTerrain(nullptr, terrain_), std::invalid_argument);
}

// A floor on layer 8 tilted 20 degrees about x, its top surface through the origin.
class UtilsPlaceOnLevel : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::PhysicsModule::Install(eng());
        GameObject* floor = world().CreateObject("Floor");
        floor->SetLayer(8);
        floor->transform()->SetEulerAngles({20, 0, 0});
        auto* box = floor->AddComponent<engine::BoxCollider>();
        box->size = {20, 1, 20};
        // Lowering the box by half its thickness puts the top face through the object's own pivot.
        // The tilt then turns about a point on that face, so the floor's height at x 0, z 0 stays
        // 0.
        box->center = {0, -0.5f, 0};
        normal_ = floor->transform()->up();
        object_ = world().CreateObject("Crate")->transform();
        Frames(1);
    }
    Vec3 normal_;
    Transform* object_ = nullptr;
};

TEST_F(UtilsPlaceOnLevel, HitsWithinRangeAndFallsBackToTheNormalHeight) {
    struct Case {
        const char* name;
        float startY;
        uint32_t mask;
        float range, normalHeight;
        bool setHeight, setAngles;
        bool hit;
        float endY;  // for a hit: the floor's height below the object
    };
    const uint32_t floorMask = 1u << 8;
    // On a miss the object goes to normalHeight even if setHeight is false: from y 5 with a range
    // of 1 the floor is not reached and y becomes 3. A range of 6 from the same height does reach
    // it. The inverted mask leaves out just the floor's layer.
    for (const Case& c : {Case{"hit", 0.5f, floorMask, 1, 0, true, true, true, 0},
                          Case{"hit keeps height", 0.5f, floorMask, 1, 0, false, true, true, 0.5f},
                          Case{"hit keeps angles", 0.5f, floorMask, 1, 0, true, false, true, 0},
                          Case{"out of range", 5, floorMask, 1, 3, false, true, false, 3},
                          Case{"other layers", 0.5f, ~floorMask, 1, 0, true, true, false, 0},
                          Case{"long range", 5, floorMask, 6, 0, true, true, true, 0}}) {
        object_->SetPosition({0, c.startY, 0});
        object_->SetEulerAngles({0, 45, 0});
        Quat before = object_->rotation();
        EXPECT_EQ(My::PlaceOnLevel(object_, c.mask, c.range, c.normalHeight, c.setHeight, c.setAngles), object_);
        Vec3 p = object_->position();
        EXPECT_EQ(p.x, 0) << c.name;
        EXPECT_EQ(p.z, 0) << c.name;
        EXPECT_NEAR(p.y, c.endY, 1e-3f) << c.name;
        if (c.hit && c.setAngles) {
            ExpectNearVec(object_->up(), normal_, 1e-3f);
            Vec3 f0 = before * Vec3::Forward();
            ExpectNearVec(object_->forward(), (f0 - normal_ * engine::Dot(f0, normal_)).Normalized(), 1e-3f);
        } else {
            // A miss leaves the rotation exactly as it was, even when setAngles is true.
            EXPECT_EQ(object_->rotation(), before) << c.name;
        }
    }
}

TEST_F(UtilsPlaceOnLevel, DefaultsUseTheUsualHeightOfZero) {
    object_->SetPosition({3, 40, -2});
    My::PlaceOnLevel(object_, 1u << 8);
    // The tilted floor is about 0.73 away from y 0 at z -2, so an exact 0 comes from the default
    // height and not from a hit.
    EXPECT_EQ(object_->position(), (Vec3{3, 0, -2}));
}

}  // namespace
