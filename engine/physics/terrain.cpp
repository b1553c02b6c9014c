/*
 * Answers height and normal queries on a grid of samples and hands the same grid to the physics as
 * a collision shape. Queries check the grid cheaply and return 0 or straight up when it does not
 * fit. SetHeights raises a version that the collider reports through DataVersion.
 */
#include "engine/physics/terrain.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/internal/height_field.h"
#include "engine/physics/internal/physics_world.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(Terrain) {
    t.Field("resolution", &Terrain::resolution);
    t.Field("heights", &Terrain::heights);
    t.Field("size", &Terrain::size);
}
ENGINE_REGISTER(TerrainCollider) {}

namespace {
// Passes a pointer to the heights, not a copy, so use the result before the vector changes.
HeightGrid GridOf(const Terrain& t) { return {t.resolution, t.heights.data(), t.heights.size(), t.size}; }
}  // namespace

void Terrain::SetHeights(int res, std::vector<float> h) {
    resolution = res;
    heights = std::move(h);
    ++version_;
}

std::string Terrain::Validate() const { return GridOf(*this).Validate(); }

// Cheap checks only: a full Validate per query would scan every sample.
static bool Usable(const HeightGrid& g) {
    // Widening before the multiplication avoids int overflow for a large resolution; a resolution
    // of 3 needs exactly 9 samples.
    return g.resolution >= 2 && g.count == static_cast<size_t>(g.resolution) * g.resolution && g.size.x > 0 &&
           g.size.z > 0;
}

float Terrain::SampleHeight(Vec3 worldPosition) const {
    HeightGrid g = GridOf(*this);
    return Usable(g) ? g.SampleHeight(worldPosition, GetPosition()) : 0.0f;
}

Vec3 Terrain::GetInterpolatedNormal(float u, float v) const {
    HeightGrid g = GridOf(*this);
    return Usable(g) ? g.InterpolatedNormal(u, v) : Vec3::Up();
}

Vec3 Terrain::GetPosition() const { return transform()->position(); }

Terrain* Terrain::activeTerrain() {
    Engine* e = Engine::Current();
    return e ? e->world().FindObjectOfType<Terrain>() : nullptr;
}

void TerrainCollider::Describe(ShapeDesc& d, Vec3, bool withData) const {
    d.type = ShapeType::Terrain;
    d.center = {};
    const Terrain* t = gameObject()->GetComponent<Terrain>();
    if (!t) {
        d.terrain.resolution = 0;
        return;
    }
    d.terrain.resolution = t->resolution;
    d.terrain.size = t->size;
    if (withData) d.terrain.heights = t->heights;
}

uint64_t TerrainCollider::DataVersion() const {
    const Terrain* t = gameObject()->GetComponent<Terrain>();
    // Versions start at 1, so 0 marks a missing Terrain and adding one changes the result.
    return t ? t->version() : 0;
}

}  // namespace engine
