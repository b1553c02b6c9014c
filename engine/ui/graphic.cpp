/*
 * Registers a graphic's colour and hit flag; its tint stays unregistered.
 */
#include "engine/ui/graphic.h"
#include "engine/core/reflection.h"

namespace engine::ui {

ENGINE_REGISTER(Graphic) {
    t.Field("color", &Graphic::color);
    t.Field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace engine::ui
