/*
 * Exposes the light's settings to reflection, picks the light that applies to a world, and copies
 * its fields into a plain LightDesc. The description is a snapshot, so later changes to the
 * component show only in the next one.
 */
#include "engine/render/light.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER(Light) {
    t.Field("color", &Light::color);
    t.Field("intensity", &Light::intensity);
    t.Field("ambientColor", &Light::ambientColor);
    t.Field("groundColor", &Light::groundColor);
    t.Field("shadows", &Light::shadows);
    t.Field("shadowStrength", &Light::shadowStrength);
    t.Field("shadowDistance", &Light::shadowDistance);
    t.Indexed();
}

Light* Light::main() {
    Engine* e = Engine::Current();
    return e ? main(e->world()) : nullptr;
}

Light* Light::main(World& world) {
    for (Light* l : world.Components<Light>())
        if (l->enabled && l->gameObject()->activeInHierarchy()) return l;
    return nullptr;
}

LightDesc Light::Describe() const {
    LightDesc d;
    // A light without a transform shines straight down.
    d.direction = transform() ? transform()->forward() : Vec3{0, -1, 0};
    d.color = color;
    d.intensity = intensity;
    d.ambientSky = ambientColor;
    d.ambientGround = groundColor;
    d.shadows = shadows;
    d.shadowStrength = shadowStrength;
    d.shadowDistance = shadowDistance;
    return d;
}

}  // namespace engine
