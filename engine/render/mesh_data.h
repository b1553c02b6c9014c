// Mesh geometry on the CPU and the procedural primitives.
//
// Winding: a triangle (a, b, c) faces the side Cross(b - a, c - a) points to,
// which is clockwise when seen from the front in this left-handed frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/render_types.h"

namespace engine {

struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;          // empty, or one per position
    std::vector<Vec2> uvs;              // empty, or one per position
    std::vector<uint32_t> indices;      // triangles, three per face
    // Skinning: empty, or one bone index per position. Each vertex follows
    // exactly one bone; the draw supplies the bone matrices.
    std::vector<uint16_t> boneIndices;

    size_t VertexCount() const { return positions.size(); }
    size_t TriangleCount() const { return indices.size() / 3; }
    bool IsSkinned() const { return !boneIndices.empty(); }

    Aabb Bounds() const;
    // Empty when the arrays agree; otherwise one line naming the first problem
    // (array sizes, an index out of range, a partial triangle).
    std::string Validate() const;
    // Smooth normals from the faces, weighted by area.
    void RecalculateNormals();
};

enum class PrimitiveType { Box, Sphere, Cylinder, Capsule, Cone, Plane, Quad };

// "box" (or "cube"), "sphere", "cylinder", "capsule", "cone", "plane", "quad";
// letter case is ignored.
std::optional<PrimitiveType> ParsePrimitive(std::string_view name);
const char* PrimitiveName(PrimitiveType type);

// The standard sizes, each centred on the origin: a unit box; a sphere of
// diameter 1; a cylinder and a capsule of diameter 1 and height 2 along y; a
// cone of diameter 1 and height 1 with its tip up; a 10 x 10 plane in xz facing
// up; a unit quad in xy facing -z (towards a camera looking along +z).
MeshData MakePrimitive(PrimitiveType type);

MeshData MakeBox(Vec3 size = {1, 1, 1});
MeshData MakeSphere(float radius = 0.5f, int segments = 24, int rings = 16);
MeshData MakeCylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
// `height` is the full height, tips included (at least 2 * radius).
MeshData MakeCapsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int capRings = 8);
MeshData MakeCone(float radius = 0.5f, float height = 1.0f, int segments = 24);
MeshData MakePlane(float size = 10.0f, int subdivisions = 10);
MeshData MakeQuad(float size = 1.0f);

}  // namespace engine
