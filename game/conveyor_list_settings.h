// The checklist of the conveyor variant: three kinds to crush with a count
// each, ticked off as they are crushed; it can grow the thighs with every
// listed item and, when so set, win the level once the list is done.
#pragma once

#include <vector>

#include "engine/core/game_object.h"
#include "framework/game_system.h"

namespace engine {
class Sprite;
namespace ui {
class Image;
}
}  // namespace engine

class ConveyorListSettings : public Brastel::GameSystem, public Brastel::IIniting {
    ENGINE_OBJECT(ConveyorListSettings, Brastel::GameSystem)
public:
    std::vector<int> TypesForList;
    // One picture per kind, in template order.
    std::vector<engine::Sprite*> ItemsSprites;
    // Remaining count per kind; 0 for kinds not on the list.
    std::vector<int> ObjectsToDestroy;
    std::vector<engine::Ref<engine::ui::Image>> ItemsGalochka;
    engine::Ref<engine::GameObject> GUIList;
    engine::Ref<engine::GameObject> Girl_L_UpLeg;
    engine::Ref<engine::GameObject> Girl_R_UpLeg;
    int TotalItems = 0;
    bool ButtResize = false;
    // true: the list never ends the level (the progress bar does).
    bool ProgressBar = true;

    static constexpr int kSlots = 3;

    void OnInit() override;
    // A crushed object of kind `Type`. Kinds outside the drawn list (every
    // kind in the cylinder variant) change nothing.
    void Destroyed(int Type);
};
