/*
 * Keeps one process-wide registry of the current scene's screens, findable by game state and by
 * exact class, and shows or hides them through it. Awake rebuilds the registry for each scene, so
 * the static calls find screens only after it has run. OpenScreen closes every registered screen,
 * opens the one for the state and then applies its background. The preview methods search the
 * world directly and need no registry.
 */
#include "framework/ui/ui_manager.h"

#include "engine/core/world.h"
#include "engine/core/reflection.h"

namespace Brastel {

ENGINE_REGISTER(UIManager) {
    t.Field("backgroundScreen", &UIManager::backgroundScreen);
    t.Field("previewScreen", &UIManager::previewScreen);
    t.StaticMethod("OpenScreen", &UIManager::OpenScreen);
    t.StaticMethod("OpenScreenAdditionaly", &UIManager::OpenScreenAdditionaly);
    t.StaticMethod("CloseScreen", &UIManager::CloseScreen);
    t.Method("ShowPreview", &UIManager::ShowPreview);
    t.Method("HidePreview", &UIManager::HidePreview);
}

namespace {

// Built on first use, so a lookup made before any Awake meets an empty registry.
UIManager::Registry& uiRegistry() {
    static UIManager::Registry r;
    return r;
}

std::string Where(const UIScreen& s) { return "'" + s.gameObject()->name() + "'"; }

std::string StateName(EGamestate type) {
    std::string n = engine::EnumName(type);
    // A value without a name is shown as its number, so the error text still identifies the state.
    return n.empty() ? std::to_string(static_cast<int>(type)) : n;
}

}  // namespace

const UIManager::Registry& UIManager::registry() { return uiRegistry(); }

void UIManager::ResetRegistry() { uiRegistry() = Registry{}; }

void UIManager::Awake() {
    // The previous scene's screens are gone whatever happens below.
    uiRegistry() = Registry{};
    // Set before the checks that can throw, so the background can still be changed when the
    // screens are refused.
    uiRegistry().background = backgroundScreen;

    // Filled aside and copied over only after both duplicate checks pass; a throw leaves the
    // registry without screens instead of with half of them.
    Registry fresh;
    const std::vector<UIScreen*> found = gameObject()->world()->FindObjectsOfType<UIScreen>();
    fresh.stateScreens.reserve(found.size());
    fresh.uiScreens.reserve(found.size());
    for (UIScreen* s : found) {
        for (auto& [type, other] : fresh.stateScreens)
            if (type == s->Type())
                throw DuplicateKeyException("UIManager: screens " + Where(*other) + " and " + Where(*s) +
                                            " both belong to state " + StateName(type));
        fresh.stateScreens.emplace_back(s->Type(), s);
    }
    for (auto& [type, s] : fresh.stateScreens) {
        // typeid of the dereferenced object gives its actual class, whereas typeid of the pointer
        // would give the same type for every screen.
        const UIScreen& screenRef = *s.get();
        std::type_index cls(typeid(screenRef));
        // Several plain UIScreen objects may serve different states, so they are left out of the
        // class list and are reachable by state only.
        if (cls == std::type_index(typeid(UIScreen))) continue;
        for (auto& [c, other] : fresh.uiScreens)
            if (c == cls)
                throw DuplicateKeyException("UIManager: screens " + Where(*other) + " and " + Where(*s) +
                                            " are both of class " + s->ClassInfo().name);
        fresh.uiScreens.emplace_back(cls, s);
    }
    uiRegistry().stateScreens = fresh.stateScreens;
    uiRegistry().uiScreens = fresh.uiScreens;
    // Subscribing waits until the registry is complete, so a screen that looks up another one from
    // here can find it.
    for (auto& [type, s] : fresh.stateScreens)
        if (s) s->Subscribe();
    uiRegistry().background = backgroundScreen;
}

void UIManager::OpenScreen(EGamestate type) {
    // A copy: a screen's Close may not disturb the walk. Into a list kept for
    // the next opening (emptied after the walk, so it holds no screen), or
    // one of its own for an opening from inside a Close.
    static std::vector<std::pair<EGamestate, engine::Ref<UIScreen>>> kept;
    static bool walking = false;
    std::vector<std::pair<EGamestate, engine::Ref<UIScreen>>> nested;
    // If a Close inside OpenScreen(Game) calls OpenScreen(Finish), the inner call sees walking as
    // true and uses its own list. It opens Finish at once; the outer walk then goes on closing the
    // screens after that point and opens Game last.
    const bool outer = !walking;
    auto& screens = outer ? kept : nested;
    struct Walk {
        bool outer;
        std::vector<std::pair<EGamestate, engine::Ref<UIScreen>>>& screens;
        // Runs on each way out, including the early return and an exception from Close or Open.
        // Only the outer call resets the flag; if an inner one did, a second nested opening would
        // overwrite the list still being walked.
        ~Walk() {
            screens.clear();
            if (outer) walking = false;
        }
    } walk{outer, screens};
    walking = true;
    screens = uiRegistry().stateScreens;
    for (auto& [t, s] : screens)
        if (s) s->Close();
    // Looked up after the closing walk, so a screen destroyed during it is not opened. When the
    // state has no screen, the others stay closed and the background keeps its look.
    UIScreen* open = nullptr;
    for (auto& [t, s] : screens)
        if (t == type && s) open = s.get();
    if (!open) return;
    open->Open();
    // The object is switched by UseBackground, but the sprite and colour below are set even when
    // it is inactive.
    if (engine::ui::Image* bg = uiRegistry().background.get()) bg->gameObject()->SetActive(open->UseBackground());
    ChangeBackground(open->BackgroundSprite(), open->BackgroundColor());
}

// Leaves the other screens and the background as they are, so the screen appears in addition to
// what is open.
void UIManager::OpenScreenAdditionaly(EGamestate type) { GetUIScreen(type)->Open(); }

void UIManager::CloseScreen(EGamestate type) { GetUIScreen(type)->Close(); }

UIScreen* UIManager::GetUIScreen(EGamestate type) {
    // An entry whose handle has become empty is skipped, so a destroyed screen ends in the same
    // exception as an unregistered state.
    for (auto& [t, s] : uiRegistry().stateScreens)
        if (t == type && s) return s.get();
    throw KeyNotFoundException("UIManager: no screen is registered for state " + StateName(type));
}

UIScreen* UIManager::GetUIScreen(std::type_index type, const char* className) {
    // Only the exact class matches: asking for a base class does not find a screen of a derived
    // one.
    for (auto& [c, s] : uiRegistry().uiScreens)
        if (c == type && s) return s.get();
    throw KeyNotFoundException(std::string("UIManager: no screen of class ") + className + " is registered");
}

void UIManager::ChangeBackground(engine::Sprite* sprite) { ChangeBackground(sprite, engine::Color::White()); }

void UIManager::ChangeBackground(engine::Sprite* sprite, engine::Color color) {
    engine::ui::Image* bg = uiRegistry().background.get();
    if (!bg) return;
    bg->sprite = sprite;
    bg->color = color;
}

void UIManager::ShowPreview() {
    auto screens = gameObject()->world()->FindObjectsOfType<UIScreen>();
    UIScreen* picked = nullptr;
    // The first match wins; two screens of one state are tolerated here, unlike in Awake.
    for (UIScreen* s : screens)
        if (!picked && s->Type() == previewScreen) picked = s;
    // The picked screen is closed with the rest, so its Open has to come last.
    for (UIScreen* s : screens) s->Close();
    if (picked) picked->Open();
}

void UIManager::HidePreview() {
    for (UIScreen* s : gameObject()->world()->FindObjectsOfType<UIScreen>()) s->Close();
}

}  // namespace Brastel
