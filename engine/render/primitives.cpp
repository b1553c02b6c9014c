// The procedural primitive meshes.
#include <cctype>
#include <functional>

#include "engine/render/mesh_data.h"

namespace engine {

namespace {

// What a grid callback returns for one column and row.
struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

// A (cols + 1) x (rows + 1) vertex grid; column i runs to the right and row j
// upwards as seen from the outside. The pole rows of spheres collapse to a
// point, so their degenerate halves are left out.
void AddGrid(MeshData& m, int cols, int rows, const std::function<Vertex(int, int)>& vertexAt,
             bool collapsedBottom = false, bool collapsedTop = false) {
    // Indices are offset by the vertices already present, so several grids and discs can be
    // appended to one mesh.
    uint32_t base = static_cast<uint32_t>(m.positions.size());
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= cols; ++i) {
            Vertex v = vertexAt(i, j);
            m.positions.push_back(v.position);
            m.normals.push_back(v.normal);
            m.uvs.push_back(v.uv);
        }
    // Vertices lie row by row, cols + 1 to a row. With cols = 1 and base = 0, at(1, 1) is 3.
    auto at = [&](int i, int j) { return base + static_cast<uint32_t>(j * (cols + 1) + i); };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            // Both triangles run clockwise seen from outside. A 1 x 1 grid with base 0 has bl 0,
            // br 1, tl 2 and tr 3, giving {0, 2, 3} and {0, 3, 1}.
            uint32_t bl = at(i, j), br = at(i + 1, j), tr = at(i + 1, j + 1), tl = at(i, j + 1);
            // In a collapsed top row tl and tr are the same point, so this triangle would have no
            // area; the next line does the same for bl and br at the bottom.
            if (!(collapsedTop && j == rows - 1)) m.indices.insert(m.indices.end(), {bl, tl, tr});
            if (!(collapsedBottom && j == 0)) m.indices.insert(m.indices.end(), {bl, tr, br});
        }
}

// A point on a circle of the given radius in xz; growing angles run to the
// right as seen from outside, starting at -z.
Vec3 Around(float angle, float radius, float y) { return {radius * std::sin(angle), y, -radius * std::cos(angle)}; }

// A flat disc at height y, facing up or down.
void AddDisc(MeshData& m, float radius, float y, int segments, bool up) {
    uint32_t centre = static_cast<uint32_t>(m.positions.size());
    Vec3 n = up ? Vec3{0, 1, 0} : Vec3{0, -1, 0};
    m.positions.push_back({0, y, 0});
    m.normals.push_back(n);
    m.uvs.push_back({0.5f, 0.5f});
    // The last rim vertex repeats the first, so the triangles below can use a + 1 without wrapping
    // round.
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * i / segments;
        Vec3 p = Around(a, radius, y);
        m.positions.push_back(p);
        m.normals.push_back(n);
        // The disc is projected flat onto the texture: x = -radius gives u = 0, the centre 0.5 and
        // x = radius gives 1.
        m.uvs.push_back({p.x / (2 * radius) + 0.5f, p.z / (2 * radius) + 0.5f});
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t a = centre + 1 + i, b = a + 1;
        // Seen from above, the rim angles run counter-clockwise, so an upward disc takes the rim
        // pair in reverse to face up.
        if (up)
            m.indices.insert(m.indices.end(), {centre, b, a});
        else
            m.indices.insert(m.indices.end(), {centre, a, b});
    }
}

}  // namespace

Aabb MeshData::Bounds() const {
    if (positions.empty()) return {};
    Aabb b{positions[0], positions[0]};
    for (const Vec3& p : positions) b.Encapsulate(p);
    return b;
}

std::string MeshData::Validate() const {
    size_t n = positions.size();
    // The array sizes are compared before the indices are scanned, and the first mismatch ends the
    // check. A mesh with no positions and no indices passes.
    if (!normals.empty() && normals.size() != n)
        return "normals: " + std::to_string(normals.size()) + " given for " + std::to_string(n) + " positions";
    if (!uvs.empty() && uvs.size() != n)
        return "uvs: " + std::to_string(uvs.size()) + " given for " + std::to_string(n) + " positions";
    if (!boneIndices.empty() && boneIndices.size() != n)
        return "bone indices: " + std::to_string(boneIndices.size()) + " given for " + std::to_string(n) + " positions";
    if (indices.size() % 3 != 0) return "indices: " + std::to_string(indices.size()) + " is not a multiple of 3";
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= n)
            return "indices[" + std::to_string(i) + "] = " + std::to_string(indices[i]) + " is out of range (" +
                   std::to_string(n) + " positions)";
    return {};
}

void MeshData::RecalculateNormals() {
    normals.assign(positions.size(), Vec3{});
    // A partial triangle at the end is ignored, and the next check skips faces with an index out
    // of range, so this also runs on data that Validate would refuse.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // The cross product is left unnormalized: its length is twice the triangle's area, which
        // is what weights the sum.
        Vec3 face = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (Vec3& nrm : normals) {
        nrm = nrm.Normalized();
        // A normal of zero length gives no direction to light by, so straight up stands in for it.
        if (nrm.SqrLength() == 0) nrm = {0, 1, 0};
    }
}

std::optional<PrimitiveType> ParsePrimitive(std::string_view name) {
    std::string s;
    // The cast to unsigned char matters because std::tolower is undefined for negative values,
    // which a plain char above 127 can be.
    for (char c : name) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s == "box" || s == "cube") return PrimitiveType::Box;
    if (s == "sphere") return PrimitiveType::Sphere;
    if (s == "cylinder") return PrimitiveType::Cylinder;
    if (s == "capsule") return PrimitiveType::Capsule;
    if (s == "cone") return PrimitiveType::Cone;
    if (s == "plane") return PrimitiveType::Plane;
    if (s == "quad") return PrimitiveType::Quad;
    return std::nullopt;
}

// These names parse back to the same type; "cube" is accepted by ParsePrimitive but comes back as
// "box".
const char* PrimitiveName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Box: return "box";
        case PrimitiveType::Sphere: return "sphere";
        case PrimitiveType::Cylinder: return "cylinder";
        case PrimitiveType::Capsule: return "capsule";
        case PrimitiveType::Cone: return "cone";
        case PrimitiveType::Plane: return "plane";
        case PrimitiveType::Quad: return "quad";
    }
    return "?";
}

MeshData MakePrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Box: return MakeBox();
        case PrimitiveType::Sphere: return MakeSphere();
        case PrimitiveType::Cylinder: return MakeCylinder();
        case PrimitiveType::Capsule: return MakeCapsule();
        case PrimitiveType::Cone: return MakeCone();
        case PrimitiveType::Plane: return MakePlane();
        case PrimitiveType::Quad: return MakeQuad();
    }
    // Reached for a value outside the enum, which gives an empty mesh.
    return {};
}

MeshData MakeBox(Vec3 size) {
    MeshData m;
    struct Face {
        Vec3 normal, up;
    };
    const Face faces[] = {{{0, 0, -1}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},
                          {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}}, {{0, -1, 0}, {0, 0, 1}}};
    // Each face gets four vertices of its own, 24 in all, so normals are not shared across edges
    // and the edges stay hard.
    for (const Face& f : faces) {
        // Points right as seen from outside, as AddGrid needs for its winding. For the -z face,
        // (0, 0, -1) x (0, 1, 0) is (1, 0, 0).
        Vec3 right = Cross(f.normal, f.up);
        AddGrid(m, 1, 1, [&](int i, int j) {
            float s = i - 0.5f, t = j - 0.5f;
            // Built as a unit box and then scaled per axis. With size {2, 1, 1}, the lower left
            // corner of the -z face goes from (-0.5, -0.5, -0.5) to (-1, -0.5, -0.5).
            Vec3 p = Scale(f.normal * 0.5f + right * s + f.up * t, size);
            return Vertex{p, f.normal, {float(i), float(j)}};
        });
    }
    return m;
}

MeshData MakeSphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    // With a single ring both triangles of each cell would be dropped as pole halves, leaving no
    // faces.
    rings = std::max(rings, 2);
    MeshData m;
    AddGrid(
        m, segments, rings,
        [&](int i, int j) {
            // Latitude climbs from -90 degrees at row 0 to +90 at the last row; with 16 rings, row
            // 8 is the equator.
            float lat = -kPi / 2 + kPi * j / rings;
            float a = 2 * kPi * i / segments;
            Vec3 n = Around(a, std::cos(lat), std::sin(lat));
            // The cosine of a rounded right angle is not exactly 0, so the poles are set outright
            // and their vertices coincide.
            if (j == 0 || j == rings) n = {0, j == 0 ? -1.0f : 1.0f, 0};
            // The first and last columns share positions but have u = 0 and u = 1, so the texture
            // does not run backwards across the seam.
            return Vertex{n * radius, n, {float(i) / segments, float(j) / rings}};
        },
        true, true);
    return m;
}

MeshData MakeCylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    MeshData m;
    float h = height * 0.5f;
    // The side has level normals and the discs bring their own rim vertices, which keeps the top
    // and bottom edges hard.
    AddGrid(m, segments, 1, [&](int i, int j) {
        float a = 2 * kPi * i / segments;
        return Vertex{Around(a, radius, j ? h : -h), Around(a, 1, 0), {float(i) / segments, float(j)}};
    });
    AddDisc(m, radius, h, segments, true);
    AddDisc(m, radius, -h, segments, false);
    return m;
}

MeshData MakeCapsule(float radius, float height, int segments, int capRings) {
    segments = std::max(segments, 3);
    // capRings is a divisor below, so it must not be 0.
    capRings = std::max(capRings, 1);
    // Keeps `half` from going negative; at exactly 2 * radius the two equators meet and the shape
    // is a sphere.
    height = std::max(height, 2 * radius);
    float half = height * 0.5f - radius;  // distance of each cap's centre from the middle
    MeshData m;
    // Rows 0..capRings: bottom cap from its pole to its equator; the next
    // capRings + 1 rows: top cap from its equator to its pole. The cell row
    // between the two equators is the straight middle.
    int rows = 2 * capRings + 1;
    AddGrid(
        m, segments, rows,
        [&](int i, int j) {
            // With capRings = 8 there are 17 cell rows: j = 8 is the bottom equator (k = 8,
            // latitude 0), j = 9 the top one (k = 0, latitude 0) and j = 17 the top pole (k = 8,
            // 90 degrees).
            bool top = j > capRings;
            int k = top ? j - capRings - 1 : j;
            float lat = top ? kPi / 2 * k / capRings : -kPi / 2 + kPi / 2 * k / capRings;
            float a = 2 * kPi * i / segments;
            Vec3 n = Around(a, std::cos(lat), std::sin(lat));
            if (j == 0 || j == rows) n = {0, j == 0 ? -1.0f : 1.0f, 0};
            // Each cap is a half sphere moved along y. With the default sizes `half` is 0.5, so
            // the equators lie at y = -0.5 and 0.5 and the poles at -1 and 1.
            Vec3 p = n * radius + Vec3{0, top ? half : -half, 0};
            // v follows the height rather than the row, so the texture is not squeezed into the
            // long middle row: y = -0.5 at height 2 gives v = 0.25.
            return Vertex{p, n, {float(i) / segments, p.y / height + 0.5f}};
        },
        true, true);
    return m;
}

MeshData MakeCone(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    MeshData m;
    float h = height * 0.5f;
    float slant = std::sqrt(radius * radius + height * height);
    AddGrid(
        m, segments, 1,
        [&](int i, int j) {
            float a = 2 * kPi * i / segments;
            // Perpendicular to the slope and of unit length. Radius 0.5 and height 1 give a slant
            // of about 1.118, so the normal leans 0.894 outwards and 0.447 up.
            Vec3 n = Around(a, height / slant, radius / slant);
            // The tip is repeated for each column, so each copy can carry the normal of its own
            // direction.
            Vec3 p = j ? Vec3{0, h, 0} : Around(a, radius, -h);
            return Vertex{p, n, {float(i) / segments, float(j)}};
        },
        false, true);
    AddDisc(m, radius, -h, segments, false);
    return m;
}

MeshData MakePlane(float size, int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    MeshData m;
    // Columns run along +x and rows along +z, which is right and up seen from above, so the faces
    // point up. The default 10 subdivisions give 121 vertices and 200 triangles.
    AddGrid(m, subdivisions, subdivisions, [&](int i, int j) {
        float s = float(i) / subdivisions, t = float(j) / subdivisions;
        return Vertex{{(s - 0.5f) * size, 0, (t - 0.5f) * size}, {0, 1, 0}, {s, t}};
    });
    return m;
}

MeshData MakeQuad(float size) {
    MeshData m;
    // Columns run along +x and rows along +y, so the winding agrees with the -z normal.
    AddGrid(m, 1, 1, [&](int i, int j) {
        return Vertex{{(i - 0.5f) * size, (j - 0.5f) * size, 0}, {0, 0, -1}, {float(i), float(j)}};
    });
    return m;
}

}  // namespace engine
