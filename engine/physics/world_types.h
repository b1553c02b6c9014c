// What the physics worlds of both dimensions (this module's and the 2D
// module's) share: the kinds of body, the kinds of contact event and what
// becomes of the contacts of a shape taken out. Engine internal: game code
// uses the components.
#pragma once

#include <cstdint>

namespace engine {

enum class BodyType : uint8_t {
    Dynamic,    // moved by the simulation
    Kinematic,  // moved by code; pushes dynamic bodies with the velocity of its moves
    Static,     // moved by code rarely; never pushes
};

enum class ContactEventType : uint8_t { CollisionBegin, CollisionEnd, TriggerBegin, TriggerEnd };

// What becomes of the contacts of a removed shape or body.
enum class ContactRemoval : uint8_t {
    Silent,      // they vanish: no end events (the owner was destroyed)
    ReportEnds,  // they end with the next step's events (the owner was switched off)
};

}  // namespace engine
