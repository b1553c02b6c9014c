// Scene look-ups, enumeration names and random ranges.
//
// The scene searched is the loaded scene of the current engine
// (engine::Engine::Current()); with no engine the searches throw
// std::logic_error.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/reflection.h"

namespace Brastel {

class FramerokExtensions {
public:
    FramerokExtensions() = delete;

    // Stores in `field` the first component of class T (or derived) on an
    // active object of the scene, in object creation order; empty when none.
    template <class T>
    static void FindOnScene(engine::Ref<T>& field) {
        field.Reset(FirstInScene<T>());
    }
    template <class T>
    static void FindOnScene(T*& field) {
        field = FirstInScene<T>();
    }

    // `field` while it refers to a live object, otherwise the first T on an
    // active object of the scene (null when none). `field` is not changed.
    template <class T>
    static T* FindOrUse(const engine::Ref<T>& field) {
        if (T* live = field.get()) return live;
        return FirstInScene<T>();
    }

    // The name of the constant of enumeration E equal to `value`, as listed
    // with ENGINE_ENUM; empty when no constant has the value (or E lists none).
    template <class E>
    static std::string GetName(E value) {
        return engine::EnumName(value);
    }
    template <class E>
    static std::vector<std::string> GetNames(std::span<const E> values) {
        std::vector<std::string> names;
        names.reserve(values.size());
        for (E v : values) names.push_back(GetName(v));
        return names;
    }
    template <class E>
    static std::vector<std::string> GetNames(const std::vector<E>& values) {
        return GetNames(std::span<const E>(values));
    }

    // One float draw from minmax.x to minmax.y, both ends possible.
    static float FromMinMax(engine::Vec2 minmax) { return engine::Random::Range(minmax.x, minmax.y); }

private:
    template <class T>
    static T* FirstInScene() {
        engine::Engine* e = engine::Engine::Current();
        if (!e) throw std::logic_error("FramerokExtensions: no engine is running, so there is no scene to search");
        return e->world().FindObjectOfType<T>();
    }
};

}  // namespace Brastel
