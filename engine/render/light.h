// The scene's directional light (sunlight): it shines along its object's
// forward axis and brings the ambient light and the shadows with it.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/render/draw_list.h"

namespace engine {

class World;

class Light final : public Component {
    ENGINE_OBJECT(Light, Component)
public:

    Color color = Color::White();
    float intensity = 1;
    Color ambientColor{0.62f, 0.66f, 0.74f, 1};  // from the sky, above
    Color groundColor{0.38f, 0.36f, 0.34f, 1};   // from below
    bool shadows = true;
    float shadowStrength = 0.65f;                // 0..1
    float shadowDistance = 40;                   // world units from the main camera

    // The first enabled light on an active object of the current engine's
    // scene (or of `world`); null when none.
    static Light* main();
    static Light* main(World& world);
    LightDesc Describe() const;

};

}  // namespace engine
