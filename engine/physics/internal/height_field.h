// A square grid of terrain heights and the height/normal queries on it.
//
// Plain data, no physics library: the Terrain component samples its own
// fields through a HeightGrid view, the physics service builds its collision
// shape from a HeightField copy.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// A grid seen in place; the samples stay owned by the caller.
struct HeightGrid {
    // Samples per side (>= 2); the grid spans size.x by size.z metres.
    int resolution = 0;
    // count == resolution * resolution values, row by row along +z:
    // heights[z * resolution + x]. Each in 0..1, a fraction of size.y.
    const float* heights = nullptr;
    size_t count = 0;
    // Metres: extent along x, height of a 1.0 sample, extent along z.
    Vec3 size{1, 1, 1};

    // Empty when usable; otherwise what is wrong, for an error message.
    std::string Validate() const;
    // The queries below need a valid grid.
    // Sample (x, z) in metres above the base, indices clamped to the grid.
    float HeightAt(int x, int z) const;
    // Bilinear height in metres above the base at normalised (u, v), each clamped to [0, 1].
    float SampleNormalized(float u, float v) const;
    // Height above the base under a world point, for a terrain whose corner
    // (minimum x and z, base height) is at `origin`. Outside the grid the
    // nearest edge is sampled.
    float SampleHeight(Vec3 worldPos, Vec3 origin) const;
    // Unit surface normal at normalised (u, v), each clamped to [0, 1]:
    // per-sample normals from neighbour differences, blended bilinearly.
    Vec3 InterpolatedNormal(float u, float v) const;

private:
    Vec3 SampleNormal(int x, int z) const;
};

// A grid owning its samples (same layout and meaning as HeightGrid).
struct HeightField {
    int resolution = 0;
    std::vector<float> heights;
    Vec3 size{1, 1, 1};

    HeightGrid grid() const { return {resolution, heights.data(), heights.size(), size}; }
    std::string Validate() const { return grid().Validate(); }
    float SampleHeight(Vec3 worldPos, Vec3 origin) const { return grid().SampleHeight(worldPos, origin); }
    Vec3 InterpolatedNormal(float u, float v) const { return grid().InterpolatedNormal(u, v); }
};

}  // namespace engine
