/*
 * Draws a random checklist of three kinds with a count each, shows it in the panel's slots and
 * counts it down as objects are crushed. OnInit fills ObjectsToDestroy, indexed by kind, and
 * ItemsGalochka, indexed by slot; Destroyed lowers the kind's count, finds its slot by comparing
 * pictures and may finish the level. OnInit needs player->ConveyorGame set and the Plates system
 * able to report its kinds.
 */
#include "game/conveyor_list_settings.h"

#include <string>

#include "engine/core/random.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "framework/bootstrap.h"
#include "game/plates.h"
#include "game/scene_contract.h"
#include "game/scene_lookup.h"
#include "engine/core/reflection.h"

ENGINE_REGISTER(ConveyorListSettings) {
    t.Field("TypesForList", &ConveyorListSettings::TypesForList);
    t.Field("ItemsSprites", &ConveyorListSettings::ItemsSprites);
    t.Field("ObjectsToDestroy", &ConveyorListSettings::ObjectsToDestroy);
    t.Field("ItemsGalochka", &ConveyorListSettings::ItemsGalochka);
    t.Field("GUIList", &ConveyorListSettings::GUIList);
    t.Field("Girl_L_UpLeg", &ConveyorListSettings::Girl_L_UpLeg);
    t.Field("Girl_R_UpLeg", &ConveyorListSettings::Girl_R_UpLeg);
    t.Field("TotalItems", &ConveyorListSettings::TotalItems);
    t.Field("ButtResize", &ConveyorListSettings::ButtResize);
    t.Field("ProgressBar", &ConveyorListSettings::ProgressBar);
    t.Method("Destroyed", &ConveyorListSettings::Destroyed);
}

namespace {

// A null slot is reported like a missing child, so every gap in the panel's layout ends in a
// SceneError that names the part.
engine::Transform* SlotPart(engine::Transform* slot, int child, const char* what) {
    engine::Transform* t = slot ? slot->GetChild(child) : nullptr;
    if (!t) throw SceneError(std::string("a checklist slot has no ") + what);
    return t;
}

template <class T>
T* Need(engine::Transform* t, const char* what) {
    T* c = t->gameObject()->GetComponent<T>();
    if (!c) throw SceneError(std::string("the checklist's ") + what + " has no " + T::StaticType().name);
    return c;
}

}  // namespace

void ConveyorListSettings::OnInit() {
    if (!player->ConveyorGame) return;
    Girl_L_UpLeg = FindInScene(scene_names::kLeftUpLeg);
    Girl_R_UpLeg = FindInScene(scene_names::kRightUpLeg);
    FindComponentInScene<engine::ui::Text>(scene_names::kLevelNumberText)->text = LevelLabel(player->Level);
    int n = Brastel::Bootstrap::GetSystem<Plates>()->KindsInPlay();
    // Kind 0 is never drawn and no kind is drawn twice, so three slots need three further kinds
    // besides it.
    if (n < kSlots + 1) throw SceneError("the checklist needs at least four kinds of crushable objects");
    if (static_cast<int>(ItemsSprites.size()) < n) throw SceneError("the checklist has fewer pictures than kinds");
    TypesForList.reserve(TypesForList.size() + static_cast<size_t>(n));
    ObjectsToDestroy.reserve(ObjectsToDestroy.size() + static_cast<size_t>(n));
    ItemsGalochka.reserve(ItemsGalochka.size() + kSlots);
    for (int i = 0; i < n; ++i) {
        TypesForList.push_back(i);
        ObjectsToDestroy.push_back(0);
    }
    GUIList = FindInScene(scene_names::kChecklist);
    for (int k = 0; k < kSlots; ++k) {
        engine::Transform* slot = GUIList->transform()->GetChild(k);
        if (!slot) throw SceneError("the checklist panel needs three slots");
        // Starting at 1 skips the harmful kind 0, which stays at the front because only drawn
        // entries are erased. With kinds 0 to 4, j = 3 draws kind 3 and leaves 0, 1, 2, 4; a
        // second j = 3 then draws kind 4.
        int j = engine::Random::Range(1, static_cast<int>(TypesForList.size()));
        int kind = TypesForList[static_cast<size_t>(j)];
        Need<engine::ui::Image>(slot, "slot")->sprite = ItemsSprites[static_cast<size_t>(kind)];
        // The upper bound is exclusive, so each count is 1 to 3 and the three slots together add 3
        // to 9 to TotalItems.
        ObjectsToDestroy[static_cast<size_t>(kind)] = engine::Random::Range(1, 4);
        TotalItems += ObjectsToDestroy[static_cast<size_t>(kind)];
        Need<engine::ui::Text>(SlotPart(slot, 0, "count text"), "count")->text =
            std::to_string(ObjectsToDestroy[static_cast<size_t>(kind)]);
        auto* check = Need<engine::ui::Image>(SlotPart(SlotPart(slot, 1, "checkmark frame"), 0, "checkmark"), "checkmark");
        // Added once per slot and in slot order, because Destroyed uses the slot's index to find
        // its checkmark.
        ItemsGalochka.emplace_back(check);
        check->gameObject()->SetActive(false);
        TypesForList.erase(TypesForList.begin() + j);
    }
}

void ConveyorListSettings::Destroyed(int Type) {
    if (Type < 0 || Type >= static_cast<int>(ObjectsToDestroy.size()) || Type >= static_cast<int>(ItemsSprites.size()))
        return;
    int& left = ObjectsToDestroy[static_cast<size_t>(Type)];
    // Further crushes of a finished or unlisted kind stop here: the count stays at 0, which the
    // test for a finished list relies on, and the thighs do not grow.
    if (left > 0) {
        left -= 1;
        if (ButtResize) {
            // Sharing 0.66 among all listed items gives the same final growth for any list: with 6
            // items each crush adds 0.11 to x and y, and the length along z is kept.
            float grow = 0.66f / static_cast<float>(TotalItems);
            for (auto* leg : {Girl_L_UpLeg.get(), Girl_R_UpLeg.get()})
                if (leg) leg->transform()->SetLocalScale(leg->transform()->localScale() + engine::Vec3{grow, grow, 0});
        }
    }
    engine::Sprite* picture = ItemsSprites[static_cast<size_t>(Type)];
    for (int k = 0; k < kSlots && GUIList; ++k) {
        engine::Transform* slot = GUIList->transform()->GetChild(k);
        if (!slot) continue;
        auto* image = slot->gameObject()->GetComponent<engine::ui::Image>();
        // The picture is the only link from a kind to its slot, so kinds need distinct sprites.
        if (!image || image->sprite != picture) continue;
        if (engine::Transform* count = slot->GetChild(0))
            if (auto* text = count->gameObject()->GetComponent<engine::ui::Text>()) text->text = std::to_string(left);
        if (left == 0 && k < static_cast<int>(ItemsGalochka.size()) && ItemsGalochka[static_cast<size_t>(k)])
            ItemsGalochka[static_cast<size_t>(k)]->gameObject()->SetActive(true);
    }
    bool done = true;
    for (int c : ObjectsToDestroy) done &= c == 0;
    if (done && !ProgressBar) {
        // Cleared before the state changes, because LevelFinish::OnInit reads it to choose between
        // the win and the loss.
        game->Fail = false;
        Brastel::Bootstrap::ChangeGameState(Brastel::EGamestate::Finish);
    }
}
