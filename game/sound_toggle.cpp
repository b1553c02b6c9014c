/*
 * Flips the sound module's mute flag on a tap and redraws the icon from that flag, so the button
 * keeps no copy that could drift from it.
 */
#include "game/sound_toggle.h"

#include "engine/audio/audio_module.h"
#include "engine/core/game_object.h"
#include "engine/ui/image.h"
#include "engine/core/reflection.h"

ENGINE_REGISTER(SoundToggle) {
    t.Field("OnSprite", &SoundToggle::OnSprite);
    t.Field("OffSprite", &SoundToggle::OffSprite);
    t.Method("Toggle", &SoundToggle::Toggle);
}

void SoundToggle::Start() { ShowState(); }

void SoundToggle::Toggle() {
    engine::AudioModule* m = engine::AudioModule::Current();
    if (!m) return;
    m->SetMuted(!m->muted());
    ShowState();
}

void SoundToggle::ShowState() {
    engine::AudioModule* m = engine::AudioModule::Current();
    // With no module the sound counts as on, so OnSprite is shown.
    bool muted = m && m->muted();
    if (auto* image = gameObject()->GetComponent<engine::ui::Image>())
        if (engine::Sprite* s = muted ? OffSprite : OnSprite) image->sprite = s;
}
