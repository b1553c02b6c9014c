// examples/spinner/spinner.cpp
#include "spinner.h"

#include "engine/core/reflection.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

ENGINE_REGISTER(Spinner) {
    t.Field("degreesPerSecond", &Spinner::degreesPerSecond);
    t.ExecutionOrder(0);  // optional; lower starts and updates first
}

// At 90 degrees per second, a 1/60 s frame turns 1.5 degrees. Multiplying on the left turns about
// the fixed up axis, not the object's own.
void Spinner::Update() {
    transform()->SetRotation(engine::Quat::AngleAxis(degreesPerSecond * engine::Time::deltaTime(),
                                                     engine::Vec3::Up()) * transform()->rotation());
}
