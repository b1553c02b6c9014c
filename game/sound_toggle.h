// The HUD's sound button: a tap mutes or unmutes every sound, and its icon
// shows which. The choice is kept by the sound module in the preference store
// (its own entry, apart from the player record), so it holds in the next run.
//
//   {"class": "SoundToggle", "OnSprite": "textures/ui/sound_on.png",
//    "OffSprite": "textures/ui/sound_off.png"}
// with a Button on the same object whose onClick calls SoundToggle.Toggle.
#pragma once

#include "engine/core/component.h"
#include "engine/render/sprite.h"

namespace engine::ui {
class Image;
}

class SoundToggle : public engine::Component {
    ENGINE_OBJECT(SoundToggle, engine::Component)
public:
    // Icons (assets, not owned); the object's Image shows one of them.
    engine::Sprite* OnSprite = nullptr;
    engine::Sprite* OffSprite = nullptr;

    void Toggle();
    void Start() override;

private:
    void ShowState();
};
