#include "engine/ui/ui_module.h"

#include "engine/core/input.h"
#include "engine/render/render_module.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui.h"

namespace engine {

ENGINE_MODULE(UIModule);

UIModule::UIModule() : engine_(Engine::Current()) {
    RenderModule::SetUiHook("ui", [](DrawList& list, RenderDevice& device) { UI::Draw(list, device); });
}

UIModule* UIModule::Install(Engine& engine) {
    if (auto* m = engine.GetModule<UIModule>()) return m;
    auto m = std::make_unique<UIModule>();
    m->engine_ = &engine;
    return static_cast<UIModule*>(engine.AddModule(std::move(m)));
}

namespace {

// The button that handles a hit: the first one on the hit object or above it.
// A hit that isn't on a button is no click, even over a button further down.
ui::Button* ButtonAt(World& world, Vec2 p) {
    auto hits = UI::RaycastAll(world, p);
    if (hits.empty()) return nullptr;
    for (Transform* t = hits.front()->transform(); t; t = t->parent())
        if (auto* b = t->gameObject()->GetComponent<ui::Button>(); b && b->IsActiveAndEnabled()) return b;
    return nullptr;
}

}  // namespace

void UIModule::BeginFrame() {
    if (!engine_) return;
    World& world = engine_->world();
    Vec3 m = Input::mousePosition();
    Vec2 p{m.x, m.y};
    ui::Button* over = nullptr;
    bool looked = false;
    auto hit = [&] {
        if (!looked) over = ButtonAt(world, p);
        looked = true;
        return over;
    };
    if (Input::GetMouseButtonDown(0)) pressed_ = hit();
    if (Input::GetMouseButtonUp(0)) {
        ui::Button* down = pressed_.get();
        pressed_ = nullptr;
        if (down && down == hit() && down->interactable) down->Click();
    }
    ui::Button* held = Input::GetMouseButton(0) ? pressed_.get() : nullptr;
    if (held && hit() != held) held = nullptr;  // dragged off: looks released until it comes back
    for (ui::Button* b : ui::Button::All()) {
        GameObject* g = b->gameObject();
        if (!g || g->world() != &world || !b->IsAlive()) continue;
        bool pressed = b == held;
        if (pressed != b->pressed()) b->SetPressed(pressed);
        else b->RefreshLook();
    }
}

}  // namespace engine
