// Height-map terrain: its data and queries (Terrain), its collision shape
// (TerrainCollider, on the same object).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/collider.h"

namespace engine {

// A square grid of heights whose corner (minimum x and z, base height) is the
// object's position; rotation and scale of the object are ignored.
class Terrain final : public Component {
    ENGINE_OBJECT(Terrain, Component)
public:
    int resolution = 2;  // samples per side, at least 2
    // resolution * resolution values in 0..1, row by row along +z
    // (heights[z * resolution + x]); each a fraction of size.y.
    std::vector<float> heights{0, 0, 0, 0};
    Vec3 size{100, 30, 100};  // m: x extent, height of a 1.0 sample, z extent

    // Replaces the grid; the collider picks it up at the next physics step.
    // (Assigning `heights` directly is only seen when the collider is rebuilt.)
    void SetHeights(int resolution, std::vector<float> heights);
    // Height in metres above the terrain's base below a world point; beyond
    // the edges, at the nearest edge. 0 for an invalid grid.
    float SampleHeight(Vec3 worldPosition) const;
    // Unit normal at normalised (u, v) across x and z, each clamped to [0, 1].
    Vec3 GetInterpolatedNormal(float u, float v) const;
    Vec3 GetPosition() const;
    // Empty when the grid is usable, else the problem.
    std::string Validate() const;
    uint64_t version() const { return version_; }

    // The first active terrain of the current engine's scene; null if none.
    static Terrain* activeTerrain();

private:
    uint64_t version_ = 1;
};

class TerrainCollider final : public Collider {
    ENGINE_OBJECT(TerrainCollider, Collider)
protected:
    void Describe(ShapeDesc& d, Vec3 scale, bool withData) const override;
    uint64_t DataVersion() const override;
    bool WorldAligned() const override { return true; }
};

}  // namespace engine
