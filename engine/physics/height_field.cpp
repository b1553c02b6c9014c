/*
 * Checks a square grid of height fractions and turns it into metres and unit normals for any point
 * on it. Validate comes first, since the sampling code divides by the sizes and indexes the array
 * on the strength of its checks. Heights and normals both map (u, v) to a cell and blend its four
 * corners, with HeightAt as the one place that reads and scales a sample.
 */
#include "engine/physics/internal/height_field.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::string HeightGrid::Validate() const {
    if (resolution < 2) return "resolution " + std::to_string(resolution) + " is below 2";
    // Widened before multiplying: 50000 * 50000 would overflow a 32-bit int.
    size_t want = static_cast<size_t>(resolution) * static_cast<size_t>(resolution);
    if (count != want)
        return std::to_string(count) + " heights for resolution " + std::to_string(resolution) +
               " (needs " + std::to_string(want) + ")";
    // Written as negated comparisons so that NaN fails too. A zero size.y passes, giving flat
    // ground.
    if (!(size.x > 0) || !(size.z > 0) || !(size.y >= 0) || !std::isfinite(size.x) || !std::isfinite(size.y) ||
        !std::isfinite(size.z))
        return "size must have x and z above 0 and y at least 0";
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(heights[i]) || heights[i] < 0 || heights[i] > 1)
            return "height " + std::to_string(i) + " is outside 0..1";
    return {};
}

float HeightGrid::HeightAt(int x, int z) const {
    x = std::clamp(x, 0, resolution - 1);
    z = std::clamp(z, 0, resolution - 1);
    return heights[static_cast<size_t>(z) * resolution + x] * size.y;
}

float HeightGrid::SampleNormalized(float u, float v) const {
    // A default grid (resolution 0, null heights) reads as 0 and never reaches HeightAt.
    if (resolution < 2) return 0;
    float fx = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(resolution - 1);
    float fz = std::clamp(v, 0.0f, 1.0f) * static_cast<float>(resolution - 1);
    // Keeps x0 + 1 on the grid at the far edge: with resolution 5, u = 1 gives fx = 4, x0 = 3 and
    // tx = 1, exactly the last sample.
    int x0 = std::min(static_cast<int>(fx), resolution - 2);
    int z0 = std::min(static_cast<int>(fz), resolution - 2);
    float tx = fx - static_cast<float>(x0), tz = fz - static_cast<float>(z0);
    float a = HeightAt(x0, z0) + (HeightAt(x0 + 1, z0) - HeightAt(x0, z0)) * tx;
    float b = HeightAt(x0, z0 + 1) + (HeightAt(x0 + 1, z0 + 1) - HeightAt(x0, z0 + 1)) * tx;
    return a + (b - a) * tz;
}

float HeightGrid::SampleHeight(Vec3 worldPos, Vec3 origin) const {
    // origin.y plays no part, so a world height needs it added to the result.
    return SampleNormalized((worldPos.x - origin.x) / size.x, (worldPos.z - origin.z) / size.z);
}

Vec3 HeightGrid::SampleNormal(int x, int z) const {
    float cellX = size.x / static_cast<float>(resolution - 1);
    float cellZ = size.z / static_cast<float>(resolution - 1);
    // Central differences inside, one-sided on the border rows.
    int xl = std::max(x - 1, 0), xr = std::min(x + 1, resolution - 1);
    int zl = std::max(z - 1, 0), zr = std::min(z + 1, resolution - 1);
    // The divisor follows the clamped span: with 2 m cells it is 4 m inside, 2 m on a border.
    float dhdx = (HeightAt(xr, z) - HeightAt(xl, z)) / (static_cast<float>(xr - xl) * cellX);
    float dhdz = (HeightAt(x, zr) - HeightAt(x, zl)) / (static_cast<float>(zr - zl) * cellZ);
    return Vec3{-dhdx, 1.0f, -dhdz}.Normalized();
}

Vec3 HeightGrid::InterpolatedNormal(float u, float v) const {
    if (resolution < 2) return Vec3::Up();
    float fx = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(resolution - 1);
    float fz = std::clamp(v, 0.0f, 1.0f) * static_cast<float>(resolution - 1);
    int x0 = std::min(static_cast<int>(fx), resolution - 2);
    int z0 = std::min(static_cast<int>(fz), resolution - 2);
    float tx = fx - static_cast<float>(x0), tz = fz - static_cast<float>(z0);
    Vec3 a = Lerp(SampleNormal(x0, z0), SampleNormal(x0 + 1, z0), tx);
    Vec3 b = Lerp(SampleNormal(x0, z0 + 1), SampleNormal(x0 + 1, z0 + 1), tx);
    Vec3 n = Lerp(a, b, tz).Normalized();
    return n.SqrLength() > 0 ? n : Vec3::Up();
}

}  // namespace engine
