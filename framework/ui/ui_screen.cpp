/*
 * Switches a screen's objects on and off. Awake settles which object `screen` is, and Open and
 * Close then flip it together with their side lists. Since UIManager closes the registered screens
 * before opening one, an element that one screen shows on closing and the next hides on opening
 * ends hidden.
 */
#include "framework/ui/ui_screen.h"

#include "engine/core/log.h"
#include "engine/core/reflection.h"

namespace Brastel {

ENGINE_REGISTER(UIScreen) {
    t.Field("type", &UIScreen::type);
    t.Field("getScreenFromChild", &UIScreen::getScreenFromChild);
    t.Field("screen", &UIScreen::screen);
    t.Field("useBackground", &UIScreen::useBackground);
    t.Field("backgroundColor", &UIScreen::backgroundColor);
    t.Field("backgroundSprite", &UIScreen::backgroundSprite);
    t.Field("hideElementsOnOpen", &UIScreen::hideElementsOnOpen);
    t.Field("showElementsOnHide", &UIScreen::showElementsOnHide);
    t.Field("elementsToHideOnOpen", &UIScreen::elementsToHideOnOpen);
    t.Field("elementsToShowOnHide", &UIScreen::elementsToShowOnHide);
    t.Property("Type", &UIScreen::Type);
    t.Property("UseBackground", &UIScreen::UseBackground);
    t.Property("BackgroundColor", &UIScreen::BackgroundColor);
    t.Property("BackgroundSprite", &UIScreen::BackgroundSprite);
    t.Method("Open", &UIScreen::Open);
    t.Method("Close", &UIScreen::Close);
    t.Method("Refresh", &UIScreen::Refresh);
    t.Method("Subscribe", &UIScreen::Subscribe);
}

void UIScreen::Awake() {
    if (!getScreenFromChild) return;
    // Only child 0 is taken, and it replaces a `screen` set in the scene, so reordering the
    // children changes what is shown.
    engine::Transform* first = transform()->GetChild(0);
    if (!first) {
        // Keeps whatever `screen` the scene set, so the screen still works if it has one.
        engine::Log::Error("UIScreen on '" + gameObject()->name() +
                           "': getScreenFromChild is set but the object has no child to show");
        return;
    }
    screen = first->gameObject();
}

void UIScreen::Open() {
    // The list goes first, so an object that is both listed and `screen` ends active. Without a
    // `screen` the list still applies.
    for (auto& g : elementsToHideOnOpen)
        if (g) g->SetActive(false);
    if (screen) screen->SetActive(true);
}

void UIScreen::Close() {
    // Same order as in Open, so `screen` ends inactive even when listed here.
    for (auto& g : elementsToShowOnHide)
        if (g) g->SetActive(true);
    if (screen) screen->SetActive(false);
}

}  // namespace Brastel
