// What the gameplay looks up by name must be in the scene with the parts it
// uses: refused at load, naming the place, rather than failing on a missing
// object in the middle of a level.
#include "engine/anim/animation.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_loader.h"
#include "game/player_controls.h"
#include "game/trigger_listener_component.h"

namespace {

void CheckCharacter(const engine::SceneContents& scene) {
    const PlayerControls* controls = nullptr;
    const engine::GameObject* girl = nullptr;
    const engine::GameObject* hips = nullptr;
    for (engine::GameObject* g : scene.objects()) {
        if (!controls) controls = g->GetComponent<PlayerControls>();
        if (!girl && g->name() == "RedGirl") girl = g;
        if (!hips && g->name() == "Girl_Hips") hips = g;
    }
    if (!controls) return;
    const std::string where = scene.PathOf(controls);
    if (!girl) scene.Fail(where, "PlayerControls needs the character, a scene object named \"RedGirl\"");
    if (!girl->GetComponent<engine::Animation>())
        scene.Fail(scene.PathOf(girl), "the character \"RedGirl\" has no Animation (PlayerControls plays its sit clip)");
    if (!hips) scene.Fail(scene.PathOf(girl), "the character has no \"Girl_Hips\" (the trigger that touches the objects)");
    if (!hips->GetComponent<TriggerListenerComponent>())
        scene.Fail(scene.PathOf(hips), "\"Girl_Hips\" has no TriggerListenerComponent (it reports what the hips touch)");
}

const bool characterCheckAdded = (engine::SceneLoader::AddSceneCheck(&CheckCharacter), true);

}  // namespace
