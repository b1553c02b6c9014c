// A game system that owns a screen: it fetches the scene's screen of class T
// in its start step (execution order 0), so the screen is there before the
// installers run, before injection and before any contract call.
//
// T is UIScreen or a class derived from it; the scene must hold exactly one
// registered screen of exactly class T (otherwise the start step throws
// KeyNotFoundException, reported by the engine). A subclass that overrides
// Start must call this one. Each instantiation has its own reflection table
// (field `screen`) but no registered name: scenes place the derived classes.
#pragma once

#include <string>

#include "engine/core/reflection.h"  // the table of each instantiation is built here
#include "framework/game_system.h"
#include "framework/ui/ui_manager.h"

namespace Brastel {

template <class T>
class GameSystemWithScreen : public GameSystem {
public:
    using ReflectBase = GameSystem;
    static const engine::TypeInfo& StaticType();
    const engine::TypeInfo& ClassInfo() const override { return StaticType(); }

    // The scene's screen of class T; a handle to a component the scene owns.
    engine::Ref<T> screen;

    void Start() override { screen = UIManager::GetUIScreen<T>(); }

protected:
    GameSystemWithScreen() = default;
};

template <class T>
const engine::TypeInfo& GameSystemWithScreen<T>::StaticType() {
    static const engine::TypeInfo* info = [] {
        auto* t = new engine::TypeInfo;  // lives for the process, like every class table
        const std::string name = "GameSystemWithScreen<" + T::StaticType().name + ">";
        engine::detail::InitTypeInfo<GameSystemWithScreen, GameSystem>(*t, name.c_str());
        engine::ClassBuilder<GameSystemWithScreen> b(*t);
        b.Field("screen", &GameSystemWithScreen::screen);
        return t;
    }();
    return *info;
}

}  // namespace Brastel
