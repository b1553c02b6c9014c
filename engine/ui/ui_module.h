// The UI service: at the start of every frame, before the game's Update, it
// turns the primary pointer into button presses and clicks, and it refreshes
// the buttons' tints. It also hooks the canvases into the render module's 2D
// pass (drawn over the scene, after the meshes).
//
// Registered with the engine's module list (Engine::InstallModules adds it);
// UIModule::Install adds it to one engine by hand (tests).
#pragma once

#include <memory>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_resources.h"

namespace engine {

class UIModule final : public Module {
public:
    explicit UIModule(Engine& engine);
    ~UIModule() override;
    static UIModule* Install(Engine& engine);

    const char* Name() const override { return "ui"; }
    // After the modules that feed input at the start of a frame.
    int Order() const override { return 100; }
    void BeginFrame() override;
    void SceneUnloading() override { pressed_ = nullptr; }
    void ReserveStorage() override;

    // The button the pointer went down on, while the pointer is held.
    ui::Button* pressedButton() const { return pressed_.get(); }

private:
    void Draw(DrawList& list, RenderDevice& device);

    Ref<ui::Button> pressed_;
    std::vector<ui::Graphic*> hits_;  // kept between frames
    // Fonts of the device drawn with last; made again for a new device.
    std::unique_ptr<ui::UiResources> resources_;
};

}  // namespace engine
