/*
 * Deactivates its object on the first press; the flag keeps later presses from hiding it again.
 */
#include "game/tap_hint.h"

#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/reflection.h"

ENGINE_REGISTER(TapHint) {}

void TapHint::Update() {
    if (gone_ || !engine::Input::GetMouseButtonDown(0)) return;
    gone_ = true;
    gameObject()->SetActive(false);
}
