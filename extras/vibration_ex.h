// VibrationEX: lets a button (or any caller by name) vibrate the device.
#pragma once

#include "engine/core/component.h"

class VibrationEX : public engine::Component {
    ENGINE_OBJECT(VibrationEX, engine::Component)
public:
    // The device's standard vibration, once (engine::Haptics::Vibrate).
    void TapVibrate();
};
