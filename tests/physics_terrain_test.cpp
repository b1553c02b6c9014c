// Height fields: sampling, normals, validation and collision in the service.
#include <gtest/gtest.h>

#include "engine/physics/internal/physics_world.h"

using namespace engine;

namespace {

// 3x3 samples over 10 x 10 m, 4 m tall: a ramp rising along +x (0, 0.5, 1 per
// column) with the middle row raised by 0.25 in its last column.
HeightField Ramp() {
    // The grid stays valid because resolution 3 needs 3 x 3 = 9 heights. Tests spoil or overwrite
    // their own copy.
    HeightField f;
    f.resolution = 3;
    f.size = {10, 4, 10};
    // Stored row by row: a row runs along x and the rows follow each other along z, so index 5 is
    // row 1, column 2. Values are fractions of the 4 m height.
    f.heights = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};
    return f;
}

}  // namespace

TEST(PhysicsTerrain, SampleHeightIsBilinearAndClampedAtTheEdges) {
    HeightField f = Ramp();
    f.heights[5] = 0.75f;  // middle row, last column
    // The origin is the field's corner, so it covers x 100 to 110 and z -20 to -10. Its y of 7
    // must not show up in the results, which count from the base.
    const Vec3 origin{100, 7, -20};
    struct Case {
        const char* name;
        float x, z;
        float expected;  // metres above the base
    };
    // Cells are 5 m wide. x = 102.5 is halfway from 0 to 0.5, so 0.25 * 4 = 1 m. In the middle of
    // a cell the two rows give 3 and 2.5 m, whose mean is 2.75 m.
    const Case cases[] = {
        {"first corner", 100, -20, 0},
        {"far corner", 110, -10, 4},
        {"raised sample", 110, -15, 3},
        {"between columns", 102.5f, -20, 1},
        {"middle of a cell", 107.5f, -17.5f, 0.5f * (2 + 4) * 0.5f + 0.5f * (2 + 3) * 0.5f},
        {"before the first column", 90, -20, 0},
        {"past the last column", 130, -10, 4},
        {"past the last row", 105, 50, 2},
        {"past both", 200, -200, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(f.SampleHeight({c.x, 123, c.z}, origin), c.expected, 1e-5);
    }
}

TEST(PhysicsTerrain, InterpolatedNormalFollowsTheSlopeAndClamps) {
    HeightField f = Ramp();
    // Rises 4 m over 10 m along x everywhere.
    Vec3 slope = Vec3{-0.4f, 1, 0}.Normalized();
    // The ramp is a plane, so it has one normal. Points on and beyond the border must give it too,
    // not a flattened one from a missing neighbour.
    for (auto [u, v] : {std::pair{0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-3.0f, 0.2f}, {7.0f, 9.0f}}) {
        SCOPED_TRACE(testing::Message() << u << "," << v);
        Vec3 n = f.InterpolatedNormal(u, v);
        EXPECT_NEAR(n.x, slope.x, 1e-5);
        EXPECT_NEAR(n.y, slope.y, 1e-5);
        EXPECT_NEAR(n.z, 0, 1e-5);
        EXPECT_NEAR(n.Length(), 1, 1e-5);
    }
    HeightField flat = Ramp();
    flat.heights.assign(9, 0.3f);
    EXPECT_EQ(flat.InterpolatedNormal(0.3f, 1.5f), Vec3::Up());
}

TEST(PhysicsTerrain, BadGridsAreRefusedWithAReason) {
    struct Case {
        const char* name;
        // Each lambda breaks one rule of an otherwise valid ramp, so the message can only be about
        // that rule.
        void (*spoil)(HeightField&);
        const char* mentions;
    };
    const Case cases[] = {
        {"one sample", [](HeightField& f) { f.resolution = 1; }, "resolution"},
        {"too few heights", [](HeightField& f) { f.heights.pop_back(); }, "8 heights"},
        {"height above 1", [](HeightField& f) { f.heights[4] = 1.5f; }, "height 4"},
        {"flat size", [](HeightField& f) { f.size.x = 0; }, "size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeightField f = Ramp();
        c.spoil(f);
        EXPECT_NE(f.Validate().find(c.mentions), std::string::npos) << f.Validate();
        PhysicsWorld w;
        BodyDesc bd;
        // Static, because a dynamic body refuses terrain anyway and would hide the reason tested
        // here.
        bd.type = BodyType::Static;
        BodyHandle b = w.AddBody(bd);
        ShapeDesc d;
        d.type = ShapeType::Terrain;
        d.terrain = f;
        EXPECT_FALSE(w.AddShape(b, d));
    }
    EXPECT_EQ(Ramp().Validate(), "");
}

TEST(PhysicsTerrain, CastsAndBodiesMeetTheSurface) {
    PhysicsWorld w;
    BodyDesc bd;
    bd.type = BodyType::Static;
    bd.position = {100, 7, -20};  // the terrain's corner
    BodyHandle t = w.AddBody(bd);
    ShapeDesc d;
    d.type = ShapeType::Terrain;
    d.terrain = Ramp();
    ShapeHandle ground = w.AddShape(t, d);
    ASSERT_TRUE(ground);

    for (float x : {100.5f, 103.0f, 107.5f, 109.5f}) {
        SCOPED_TRACE(x);
        CastHit hit;
        ASSERT_TRUE(w.Raycast({x, 50, -14}, {0, -1, 0}, 100, kAllLayers, false, &hit));
        EXPECT_EQ(hit.shape, ground);
        // At x = 103 the ramp is 0.3 * 4 = 1.2 m high, so the ray meets it at y = 8.2.
        EXPECT_NEAR(hit.point.y, 7 + d.terrain.SampleHeight({x, 0, -14}, bd.position), 1e-3);
        EXPECT_NEAR(Dot(hit.normal, d.terrain.InterpolatedNormal(0.5f, 0.5f)), 1, 1e-4);
    }
    CastHit miss;
    // Sampling clamps outside the grid, but the collision surface ends at its edge, 1 m away from
    // this ray.
    EXPECT_FALSE(w.Raycast({99, 50, -14}, {0, -1, 0}, 100, kAllLayers, false, &miss));

    // A dynamic body cannot own a terrain.
    BodyHandle dyn = w.AddBody(BodyDesc{});
    EXPECT_FALSE(w.AddShape(dyn, d));

    // A ball dropped on the flat-topped middle of the far edge comes to rest on it.
    HeightField flat = Ramp();
    flat.heights.assign(9, 0.5f);
    d.terrain = flat;
    // The handle stays the same while the grid under it changes. The surface now lies at 7 + 0.5 *
    // 4 = 9 m, so the ball's centre should settle at 9.5.
    w.UpdateShape(ground, d);
    BodyDesc ball;
    ball.position = {105, 12, -15};
    BodyHandle b = w.AddBody(ball);
    ShapeDesc s;
    s.type = ShapeType::Sphere;
    s.radius = 0.5f;
    w.AddShape(b, s);
    for (int i = 0; i < 150; ++i) w.Step(0.02f);
    Vec3 p;
    w.GetBodyPose(b, &p, nullptr);
    EXPECT_NEAR(p.y, 7 + 2 + 0.5f, 0.03f);
}
