#include "engine/ui/ui_module.h"

#include "engine/core/input.h"
#include "engine/render/render_module.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui.h"

namespace engine {

ENGINE_MODULE(UIModule);

UIModule::UIModule(Engine& engine) : Module(engine) {
    RenderModule::SetUiHook(engine, "ui", [this](DrawList& list, RenderDevice& device) { Draw(list, device); });
    hits_.reserve(32);  // the first touch on a crowded screen must not grow it
}

void UIModule::ReserveStorage() {
    const size_t canvases = engine().world().Components<ui::Canvas>().size();
    UI::KeepRoomForCanvases(2 * canvases + 8);
    if (hits_.capacity() < 2 * canvases + 32) hits_.reserve(2 * canvases + 32);
}

UIModule::~UIModule() { RenderModule::SetUiHook(engine(), "ui", {}); }

UIModule* UIModule::Install(Engine& engine) {
    if (auto* m = engine.GetModule<UIModule>()) return m;
    return static_cast<UIModule*>(engine.AddModule(std::make_unique<UIModule>(engine)));
}

void UIModule::Draw(DrawList& list, RenderDevice& device) {
    // Font handles belong to one device: a new device at another address
    // starts over, one at the same address has its own pools, where the old
    // fonts read as foreign (UiResources loads them again).
    if (!resources_ || resources_->device() != &device) resources_ = std::make_unique<ui::UiResources>(&device);
    UI::Draw(engine().world(), list, *resources_);
}

namespace {

// The button that handles a hit: the first one on the hit object or above it.
// A hit that isn't on a button is no click, even over a button further down.
ui::Button* ButtonAt(World& world, Vec2 p, std::vector<ui::Graphic*>& hits) {
    UI::RaycastAll(world, p, hits);
    if (hits.empty()) return nullptr;
    for (Transform* t = hits.front()->transform(); t; t = t->parent())
        if (auto* b = t->gameObject()->GetComponent<ui::Button>(); b && b->IsActiveAndEnabled()) return b;
    return nullptr;
}

}  // namespace

void UIModule::BeginFrame() {
    World& world = engine().world();
    const InputState& input = engine().input();
    Vec3 m = input.mousePosition();
    Vec2 p{m.x, m.y};
    ui::Button* over = nullptr;
    bool looked = false;
    auto hit = [&] {
        if (!looked) over = ButtonAt(world, p, hits_);
        looked = true;
        return over;
    };
    if (input.GetMouseButtonDown(0)) pressed_ = hit();
    if (input.GetMouseButtonUp(0)) {
        ui::Button* down = pressed_.get();
        pressed_ = nullptr;
        if (down && down == hit() && down->interactable) down->Click();
    }
    ui::Button* held = input.GetMouseButton(0) ? pressed_.get() : nullptr;
    if (held && hit() != held) held = nullptr;  // dragged off: looks released until it comes back
    for (ui::Button* b : world.Components<ui::Button>()) {
        bool pressed = b == held;
        if (pressed != b->pressed()) b->SetPressed(pressed);
        else b->RefreshLook();
    }
}

}  // namespace engine
