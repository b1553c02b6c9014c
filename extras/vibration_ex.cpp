/*
 * Registers TapVibrate for calls by name and forwards it to haptics.
 */
#include "extras/vibration_ex.h"

#include "engine/core/haptics.h"
#include "engine/core/reflection.h"

ENGINE_REGISTER(VibrationEX) { t.Method("TapVibrate", &VibrationEX::TapVibrate); }

void VibrationEX::TapVibrate() { engine::Haptics::Vibrate(); }
