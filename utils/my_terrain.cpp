// Terrain normals and placing objects on the terrain or on level geometry.
#include <algorithm>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/physics/terrain.h"
#include "utils/my.h"

using engine::Physics;
using engine::Quat;
using engine::Terrain;
using engine::Transform;
using engine::Vec3;

namespace {

Terrain* ActiveTerrain(const char* fn) {
    Terrain* t = Terrain::activeTerrain();
    if (!t) throw std::logic_error(std::string("My::") + fn + ": the scene has no active terrain");
    return t;
}

// 0 at a, 1 at b, clamped; 0 for an empty range.
float InverseLerp(float a, float b, float v) { return a != b ? std::clamp((v - a) / (b - a), 0.0f, 1.0f) : 0.0f; }

// Stands `t` on a surface of normal `n` keeping its heading.
void AlignToNormal(Transform* t, Vec3 n) {
    Vec3 f = t->forward();
    f = f - n * engine::Dot(f, n);
    t->SetRotation(Quat::LookRotation(f, n));
}

}  // namespace

Vec3 My::SampleNormal(Vec3 position) { return SampleNormal(position, ActiveTerrain("SampleNormal")); }

Vec3 My::SampleNormal(Vec3 position, Terrain* terrain) {
    if (!terrain) throw std::invalid_argument("My::SampleNormal: terrain is null");
    Vec3 local = position - terrain->GetPosition();
    float u = InverseLerp(0, terrain->size.x, local.x);
    float v = InverseLerp(0, terrain->size.z, local.z);
    return terrain->GetInterpolatedNormal(u, v);
}

Transform* My::PlaceOnTerrain(Transform* transform, bool SetHeight) {
    return PlaceOnTerrain(transform, ActiveTerrain("PlaceOnTerrain"), SetHeight);
}

Transform* My::PlaceOnTerrain(Transform* transform, Terrain* terrain, bool SetHeight) {
    if (!transform) throw std::invalid_argument("My::PlaceOnTerrain: transform is null");
    if (!terrain) throw std::invalid_argument("My::PlaceOnTerrain: terrain is null");
    AlignToNormal(transform, SampleNormal(transform->position(), terrain));
    if (SetHeight) {
        Vec3 p = transform->position();
        // Measured from the terrain's base: its own height offset is not added.
        p.y = terrain->SampleHeight(p);
        transform->SetPosition(p);
    }
    return transform;
}

Transform* My::PlaceOnLevel(Transform* transform, uint32_t TerrainMask, float Range, float NormalHeight,
                            bool SetHeight, bool SetAngles) {
    if (!transform) throw std::invalid_argument("My::PlaceOnLevel: transform is null");
    Vec3 p = transform->position();
    engine::RaycastHit hit;
    if (Physics::Linecast(p + Vec3{0, Range, 0}, p - Vec3{0, Range, 0}, hit, TerrainMask,
                          engine::QueryTriggerInteraction::UseGlobal)) {
        if (SetAngles) AlignToNormal(transform, hit.normal);
        if (SetHeight) {
            p.y = hit.point.y;
            transform->SetPosition(p);
        }
    } else {
        // Nothing below: fall back to the level's usual height, even without SetHeight.
        p.y = NormalHeight;
        transform->SetPosition(p);
    }
    return transform;
}
