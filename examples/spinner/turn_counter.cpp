#include "turn_counter.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/transform.h"

ENGINE_REGISTER(TurnCounter) {
    t.Field("target", &TurnCounter::target);
}

void TurnCounter::OnInit() {
    lastForward_ = target->transform()->forward();
    degrees_ = 0;
    turns = 0;
}

void TurnCounter::OnUpdate() {
    // The angle between last frame's heading and this one's, in the
    // horizontal plane: less than half a turn a frame at any sensible speed.
    engine::Vec3 f = target->transform()->forward();
    float step = std::atan2(engine::Cross(lastForward_, f).y, engine::Dot(lastForward_, f)) * engine::kRad2Deg;
    lastForward_ = f;
    degrees_ += std::fabs(step);
    while (degrees_ >= 360.0f * static_cast<float>(turns + 1)) {
        ++turns;
        engine::Log::Info(target->name() + " has turned " + std::to_string(turns) + " time" + (turns == 1 ? "" : "s"));
    }
}
