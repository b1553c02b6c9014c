// The UI service: at the start of every frame, before the game's Update, it
// turns the primary pointer into button presses and clicks, and it refreshes
// the buttons' tints. It also hooks the canvases into the render module's 2D
// pass (drawn over the scene, after the meshes).
//
// Registered with the engine's module list (Engine::InstallModules adds it);
// UIModule::Install adds it to one engine by hand (tests).
#pragma once

#include "engine/core/engine.h"
#include "engine/ui/button.h"

namespace engine {

class UIModule final : public Module {
public:
    UIModule();
    static UIModule* Install(Engine& engine);

    const char* Name() const override { return "ui"; }
    // After the modules that feed input at the start of a frame.
    int Order() const override { return 100; }
    void BeginFrame() override;
    void SceneUnloading() override { pressed_ = nullptr; }

    // The button the pointer went down on, while the pointer is held.
    ui::Button* pressedButton() const { return pressed_.get(); }

private:
    Engine* engine_;
    Ref<ui::Button> pressed_;
};

}  // namespace engine
