// One screen of the user interface, shown while its game state is current.
//
// Placed once per screen; game code may derive screen classes from it (the
// manager then finds them by class too). `screen` is the object that Open
// shows and Close hides: by default the component's first child, so the
// component's own object stays active and registered while hidden.
// References are to scene objects and assets owned by the scene and the asset
// cache; entries whose object was destroyed are skipped.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/render/sprite.h"
#include "framework/records.h"
#include "framework/ui/iui_screen.h"

namespace Brastel {

class UIScreen : public engine::Component, public IUIScreen {
    ENGINE_OBJECT(UIScreen, engine::Component)
public:
    // The state this screen belongs to; its key in the manager's registry.
    EGamestate type = static_cast<EGamestate>(0);
    // Take `screen` from the first child at creation.
    bool getScreenFromChild = true;
    engine::Ref<engine::GameObject> screen;
    // Whether the shared background shows while this is the state's screen.
    bool useBackground = false;
    engine::Color backgroundColor = engine::Color::White();
    engine::Sprite* backgroundSprite = nullptr;
    // Authoring switches that offer the two lists below; nothing reads them,
    // the lists apply either way.
    bool hideElementsOnOpen = false;
    bool showElementsOnHide = false;
    // Deactivated, in order, by Open.
    std::vector<engine::Ref<engine::GameObject>> elementsToHideOnOpen;
    // Activated, in order, by Close.
    std::vector<engine::Ref<engine::GameObject>> elementsToShowOnHide;

    EGamestate Type() const override { return type; }
    bool UseBackground() const { return useBackground; }
    engine::Color BackgroundColor() const { return backgroundColor; }
    engine::Sprite* BackgroundSprite() const { return backgroundSprite; }

    void Open() override;
    void Close() override;
    // For derived screens: redraw (the framework never calls it).
    void Refresh() override {}
    // For derived screens: connect to events; the manager calls it once per
    // screen when it registers the scene's screens.
    virtual void Subscribe() {}

    void Awake() override;
};

}  // namespace Brastel
