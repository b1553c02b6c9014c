#include "engine/render/light.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace engine {

ENGINE_REGISTER(Light) {
    t.Field("color", &Light::color);
    t.Field("intensity", &Light::intensity);
    t.Field("ambientColor", &Light::ambientColor);
    t.Field("groundColor", &Light::groundColor);
    t.Field("shadows", &Light::shadows);
    t.Field("shadowStrength", &Light::shadowStrength);
    t.Field("shadowDistance", &Light::shadowDistance);
}

namespace {
std::vector<Light*>& registry() {
    static auto* r = new std::vector<Light*>;
    return *r;
}
}  // namespace

Light::Light() { registry().push_back(this); }

Light::~Light() {
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<Light*>& Light::All() { return registry(); }

Light* Light::main() {
    Engine* e = Engine::Current();
    for (Light* l : registry()) {
        const GameObject* g = l->gameObject();
        if (!l->enabled || !l->IsAlive() || !g || !g->IsAlive() || !g->world() || !g->activeInHierarchy()) continue;
        if (e && g->world() != &e->world()) continue;
        return l;
    }
    return nullptr;
}

LightDesc Light::Describe() const {
    LightDesc d;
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
