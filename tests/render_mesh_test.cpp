// Primitive meshes, mesh data checks, bounds and frustum tests.
#include <gtest/gtest.h>

#include "engine/render/frustum.h"
#include "engine/render/mesh_data.h"

namespace engine {
namespace {

// Holds the primitive builders, the mesh checks and the culling maths to shapes whose answers are
// known. Each primitive in a table runs through one parameterised test, which compares its vertex
// count and bounds with the table and then checks normals, texture coordinates and winding. Other
// tests spoil a valid triangle in one way at a time and compare the message from Validate, or
// recompute a box's normals. The last ones transform a bounding box and place points and boxes
// around a frustum taken from a combined projection and view matrix.
struct PrimitiveCase {
    PrimitiveType type;
    size_t vertices;
    Vec3 min, max;
};

class RenderPrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(RenderPrimitiveTest, ShapeIsConsistent) {
    const PrimitiveCase& c = GetParam();
    MeshData m = MakePrimitive(c.type);
    SCOPED_TRACE(PrimitiveName(c.type));
    EXPECT_EQ(m.Validate(), "");
    EXPECT_EQ(m.VertexCount(), c.vertices);
    // These counts are asserted, not just expected, because the loops below index both arrays by
    // vertex number.
    ASSERT_EQ(m.normals.size(), m.VertexCount());
    ASSERT_EQ(m.uvs.size(), m.VertexCount());
    ASSERT_GT(m.TriangleCount(), 0u);

    Aabb b = m.Bounds();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(b.min[k], c.min[k], 1e-5f) << "axis " << k;
        EXPECT_NEAR(b.max[k], c.max[k], 1e-5f) << "axis " << k;
    }
    for (size_t i = 0; i < m.VertexCount(); ++i) {
        EXPECT_NEAR(m.normals[i].Length(), 1.0f, 1e-4f) << "vertex " << i;
        EXPECT_GE(m.uvs[i].x, 0.0f);
        EXPECT_LE(m.uvs[i].x, 1.0f);
        EXPECT_GE(m.uvs[i].y, 0.0f);
        EXPECT_LE(m.uvs[i].y, 1.0f);
    }
    // Every triangle must face the way its vertex normals point, or back-face
    // culling would hide it.
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        Vec3 a = m.positions[m.indices[t]], bb = m.positions[m.indices[t + 1]], cc = m.positions[m.indices[t + 2]];
        // The cross product's direction follows the order of the three indices and its length is
        // twice the triangle's area, so one vector serves both the degenerate check and the
        // winding check.
        Vec3 face = Cross(bb - a, cc - a);
        ASSERT_GT(face.Length(), 1e-8f) << "degenerate triangle " << t / 3;
        // On curved shapes no single vertex normal need match the face, so their sum stands for
        // the outward side and just the sign of the dot product counts.
        Vec3 n = m.normals[m.indices[t]] + m.normals[m.indices[t + 1]] + m.normals[m.indices[t + 2]];
        EXPECT_GT(Dot(face, n), 0.0f) << "triangle " << t / 3 << " is wound backwards";
    }
}

// The box has 24 vertices, four for each of six faces, because a corner shared by three faces
// needs three normals. The lambda at the end names each test instance, so the primitive names must
// be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    All, RenderPrimitiveTest,
    ::testing::Values(PrimitiveCase{PrimitiveType::Box, 24, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      PrimitiveCase{PrimitiveType::Sphere, 25 * 17, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      PrimitiveCase{PrimitiveType::Cylinder, 50 + 2 * 26, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                      PrimitiveCase{PrimitiveType::Capsule, 25 * 18, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                      PrimitiveCase{PrimitiveType::Cone, 50 + 26, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      PrimitiveCase{PrimitiveType::Plane, 121, {-5, 0, -5}, {5, 0, 5}},
                      PrimitiveCase{PrimitiveType::Quad, 4, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}}),
    [](const auto& p) { return std::string(PrimitiveName(p.param.type)); });

TEST(RenderPrimitive, QuadAndPlaneFaceTheirViewers) {
    // A camera looks along +z by default, so the quad must face -z; a plane is a floor.
    EXPECT_EQ(MakeQuad().normals[0], (Vec3{0, 0, -1}));
    EXPECT_EQ(MakePlane().normals[0], (Vec3{0, 1, 0}));
}

TEST(RenderPrimitive, NamesParse) {
    EXPECT_EQ(ParsePrimitive("box"), PrimitiveType::Box);
    EXPECT_EQ(ParsePrimitive("Cube"), PrimitiveType::Box);
    EXPECT_EQ(ParsePrimitive("CAPSULE"), PrimitiveType::Capsule);
    EXPECT_EQ(ParsePrimitive("quad"), PrimitiveType::Quad);
    // An unknown or empty name gives no value instead of falling back to some default shape.
    EXPECT_FALSE(ParsePrimitive("teapot").has_value());
    EXPECT_FALSE(ParsePrimitive("").has_value());
}

TEST(RenderMeshData, RecalculatedNormalsMatchTheBox) {
    // Each box vertex belongs to one face, so recalculation averages nothing across an edge and
    // must return the flat normals the box was built with.
    MeshData m = MakeBox({2, 1, 3});
    std::vector<Vec3> original = m.normals;
    m.RecalculateNormals();
    for (size_t i = 0; i < original.size(); ++i) {
        EXPECT_NEAR(m.normals[i].x, original[i].x, 1e-5f);
        EXPECT_NEAR(m.normals[i].y, original[i].y, 1e-5f);
        EXPECT_NEAR(m.normals[i].z, original[i].z, 1e-5f);
    }
}

TEST(RenderMeshData, ValidateNamesTheProblem) {
    // Builds a new mesh on each call, so damage done by one case cannot reach the next. Normals,
    // uvs and bones stay empty, which Validate accepts as absent.
    auto triangle = [] {
        MeshData m;
        m.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
        m.indices = {0, 1, 2};
        return m;
    };
    EXPECT_EQ(triangle().Validate(), "");

    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*spoil)(MeshData&);
        const char* expected;
    };
    const Case cases[] = {
        {"short normals", [](MeshData& m) { m.normals = {{0, 0, 1}}; }, "normals: 1 given for 3 positions"},
        {"long uvs", [](MeshData& m) { m.uvs.resize(4); }, "uvs: 4 given for 3 positions"},
        {"bones", [](MeshData& m) { m.boneIndices = {0, 0}; }, "bone indices: 2 given for 3 positions"},
        {"partial triangle", [](MeshData& m) { m.indices.push_back(0); }, "indices: 4 is not a multiple of 3"},
        {"index out of range", [](MeshData& m) { m.indices[1] = 7; },
         "indices[1] = 7 is out of range (3 positions)"},
    };
    for (const Case& c : cases) {
        MeshData m = triangle();
        c.spoil(m);
        EXPECT_EQ(m.Validate(), c.expected) << c.what;
    }
}

TEST(RenderBounds, TransformedBoxHoldsTheRotatedCorners) {
    Aabb unit{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    Aabb r = unit.Transformed(Mat4::TRS({1, 2, 3}, Quat::Euler(0, 45, 0), {2, 1, 1}));
    // Scaled to 2 x 1 x 1, then turned 45 degrees about y: half-width (2 + 1) / 2 * cos 45.
    float h = 1.5f * std::sqrt(0.5f);
    // h is about 1.061, so x runs from about -0.061 to 2.061. The turn is about y, so y keeps its
    // half size of 0.5 around 2.
    EXPECT_NEAR(r.min.x, 1 - h, 1e-5f);
    EXPECT_NEAR(r.max.x, 1 + h, 1e-5f);
    EXPECT_NEAR(r.min.y, 1.5f, 1e-5f);
    EXPECT_NEAR(r.max.z, 3 + h, 1e-5f);
}

TEST(RenderFrustum, SeesWhatIsInFrontOnly) {
    // The view matrix stands on the right so that it is applied first, then the projection.
    Mat4 vp = Mat4::Perspective(60, 1, 0.3f, 100) * Mat4::View({0, 0, 0}, Quat::Identity());
    Frustum f = Frustum::FromMatrix(vp);
    EXPECT_TRUE(f.Contains({0, 0, 5}));
    EXPECT_FALSE(f.Contains({0, 0, -5}));     // behind
    EXPECT_FALSE(f.Contains({0, 0, 200}));    // past the far plane
    // At depth 5 the half-width is 5 x tan 30 degrees, about 2.89, far short of 10.
    EXPECT_FALSE(f.Contains({10, 0, 5}));     // outside the 60 degree cone
    Aabb box{{-0.5f, -0.5f, 4.5f}, {0.5f, 0.5f, 5.5f}};
    EXPECT_TRUE(f.Intersects(box));
    // This box's centre, x = -6, is outside, so a test of the centre alone would wrongly reject
    // it.
    Aabb straddling{{-10, -0.5f, 4.5f}, {-2.0f, 0.5f, 5.5f}};  // pokes into the left edge
    EXPECT_TRUE(f.Intersects(straddling));
    Aabb beside{{-20, -0.5f, 4.5f}, {-10, 0.5f, 5.5f}};
    EXPECT_FALSE(f.Intersects(beside));
}

}  // namespace
}  // namespace engine
