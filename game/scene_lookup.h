// Look-ups by name that the gameplay relies on: a missing object is a
// fault of the scene, reported with its name.
#pragma once

#include <stdexcept>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The active scene object of that name; SceneError when there is none.
inline engine::GameObject* FindInScene(const std::string& name) {
    if (engine::GameObject* g = engine::Find(name)) return g;
    throw SceneError("the scene has no active object named \"" + name + "\"");
}

// A component the scene must provide on a named object.
template <class T>
T* FindComponentInScene(const std::string& name) {
    engine::GameObject* g = FindInScene(name);
    if (T* c = g->GetComponent<T>()) return c;
    throw SceneError("the object \"" + name + "\" has no " + T::StaticType().name);
}
