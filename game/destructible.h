// Makes a template object crushable and describes how it breaks.
//
// The template's root carries this, the tag "Destructible" and the collider
// the hips touch; child 0 holds the loose pieces of a hard object (each with a
// rigid body, kinematic until the crush); child 1, where present, is the
// intact look, removed at the crush.
#pragma once

#include "engine/core/assets.h"
#include "engine/core/component.h"

namespace engine {
class Texture2D;
}

class Destructible : public engine::Component {
    ENGINE_OBJECT(Destructible, engine::Component)
public:
    // Seconds of contact at a crushing power of 1.
    float Durability = 1;
    // Index in the plates' template list; 0 is the harmful kind.
    int Type = 0;
    // Breaks into loose pieces (true) or is flattened.
    bool Hard = true;
    engine::Prefab* EffectPrefab = nullptr;
    // Put on the character's body at the crush; none leaves it unchanged.
    engine::Texture2D* Texture = nullptr;
    // Extra copies on a plate: rows 0.15 apart when small, else one each side at 0.35.
    bool Small = false;
};

// The component of one cylinder of the cylinder variant.
class CilinderComponent : public engine::Component {
    ENGINE_OBJECT(CilinderComponent, engine::Component)
public:
    float Durability = 1;
};
