// The screen registry of the loaded scene and the shared background.
//
// One UIManager sits in each scene. At creation (Awake, before any start step)
// it registers every UIScreen on an active object of the scene, by state and,
// for classes derived from UIScreen, by exact class; it replaces whatever an
// earlier scene registered. The registries are static so any code reaches them
// without a reference; they hold handles to scene components (the scene owns
// them). Lookups of a state or class without a screen throw
// KeyNotFoundException; only OpenScreen tolerates a state without one.
// Two screens of one state, or of one derived class, make the registration
// throw DuplicateKeyException and leave the registries empty. Without a
// background image the background steps are skipped.
// Main thread only.
#pragma once

#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "framework/errors.h"
#include "framework/records.h"
#include "framework/ui/ui_screen.h"

namespace Brastel {

class UIManager : public engine::Component {
    ENGINE_OBJECT(UIManager, engine::Component)
public:
    // The shared full-screen background image.
    engine::Ref<engine::ui::Image> backgroundScreen;
    // The state whose screen ShowPreview shows.
    EGamestate previewScreen = static_cast<EGamestate>(0);

    // Closes every registered screen (the one of `type` too); then, if `type`
    // has a screen, opens it, shows or hides the background as it says and
    // gives the background its sprite and colour (whether shown or not).
    static void OpenScreen(EGamestate type);
    // Opens the screen of `type`, leaving the others and the background alone.
    static void OpenScreenAdditionaly(EGamestate type);
    static void CloseScreen(EGamestate type);
    static UIScreen* GetUIScreen(EGamestate type);
    // The registered screen of exactly class T (T derived from UIScreen; plain
    // UIScreen instances are never registered by class).
    template <class T>
    static T* GetUIScreen() {
        return static_cast<T*>(GetUIScreen(std::type_index(typeid(T)), typeid(T).name()));
    }
    // Sprite with an opaque white tint.
    static void ChangeBackground(engine::Sprite* sprite);
    // Sets the background image's sprite, then its colour.
    static void ChangeBackground(engine::Sprite* sprite, engine::Color color);

    // Authoring commands over the screens on active objects of the scene; they
    // touch neither the registries nor the background. ShowPreview closes them
    // all and opens the first whose type is previewScreen.
    void ShowPreview();
    void HidePreview();

    void Awake() override;

    // Framework-internal registry, in registration order.
    struct Registry {
        std::vector<std::pair<EGamestate, engine::Ref<UIScreen>>> stateScreens;
        std::vector<std::pair<std::type_index, engine::Ref<UIScreen>>> uiScreens;
        engine::Ref<engine::ui::Image> background;
    };
    static const Registry& registry();

private:
    friend void ResetRegistries();
    static void ResetRegistry();
    static UIScreen* GetUIScreen(std::type_index type, const char* className);
};

}  // namespace Brastel
