/*
 * Builds the scene's state machine in Start and lets hub events drive it from then on.
 * Descriptions become GameState objects holding their systems, chains are linked in a second pass,
 * and the finished set goes to the Bootstrap registry, where InjectionsInstaller picks up the
 * systems. The machine refers to the states by plain pointer, so ownStates and the registry share
 * their ownership. Start has to be done before the hub raises its start event.
 */
#include "framework/game_state_installer.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "framework/bootstrap.h"
#include "engine/core/reflection.h"

namespace Brastel {

ENGINE_REGISTER(GameStateInstaller) {
    using engine::Access;
    t.Field("useArray", &GameStateInstaller::useArray, Access::Private);
    t.Field("getFromScene", &GameStateInstaller::getFromScene, Access::Private);
    t.Field("gameStatesOrder", &GameStateInstaller::gameStatesOrder, Access::Private);
    t.Field("firstGameState", &GameStateInstaller::firstGameState, Access::Private);
    t.Field("gameStateSetupers", &GameStateInstaller::gameStateSetupers, Access::Private);
    t.ExecutionOrder(10);
}

void GameStateInstaller::Start() {
    // Nothing of an earlier scene may stay current should this installation fail.
    Bootstrap::DropSceneStates();
    // Runs before the subscriptions below: if it throws, no hub event can reach a machine that has
    // no state.
    InstallGameStates(statesOrder, fsm);
    auto& r = Bootstrap::registry();
    r.OnGameStartEvent.Add(this, &GameStateInstaller::ActivateStates);
    r.OnStateChangedEvent.Add(this, &GameStateInstaller::ChangeGameState);
}

void GameStateInstaller::InstallGameStates(std::vector<EGamestate>& order, FSMProcessor<EGamestate, GameState*>& machine) {
    // Without useArray the list has one entry, so ActivateStates activates it and has nothing
    // further to walk.
    order = useArray ? gameStatesOrder : std::vector<EGamestate>{firstGameState};
    machine = FSMProcessor<EGamestate, GameState*>();
    ProcessSceneDescriptions(machine);
}

void GameStateInstaller::ProcessSceneDescriptions(FSMProcessor<EGamestate, GameState*>& machine) {
    std::vector<GameStateSetuper*> descriptions;
    if (getFromScene) {
        descriptions = engine().world().FindObjectsOfType<GameStateSetuper>();
    } else {
        for (auto& d : gameStateSetupers) {
            if (!d) throw NullReferenceException("an empty entry in the installer's state descriptions");
            descriptions.push_back(d.get());
        }
    }

    machine.Reserve(descriptions.size());
    std::vector<std::pair<std::type_index, GameSystem*>> systems;
    std::vector<std::shared_ptr<GameState>> owned;
    owned.reserve(descriptions.size());
    size_t children = 0;
    for (GameStateSetuper* d : descriptions) children += static_cast<size_t>(d->transform()->childCount());
    systems.reserve(children);
    for (GameStateSetuper* d : descriptions) {
        std::vector<engine::Component*> list;
        engine::Transform* t = d->transform();
        list.reserve(static_cast<size_t>(t->childCount()));
        for (int i = 0; i < t->childCount(); ++i) {
            engine::GameObject* child = t->GetChild(i)->gameObject();
            // An inactive child's system is left out entirely: it is neither given to the state
            // nor registered for injection.
            if (!child->activeSelf()) continue;
            GameSystem* s = child->GetComponent<GameSystem>();
            if (!s) continue;
            std::type_index key = typeid(*s);
            // The list spans all descriptions, so one class under two different states is refused
            // too, not only twice under one.
            for (auto& [k, v] : systems)
                if (k == key)
                    throw DuplicateKeyException("two game systems of class " + s->ClassInfo().name + " in the state descriptions");
            systems.emplace_back(key, s);
            list.push_back(s);
        }
        std::vector<EGamestate> screens = d->UseAdditionalScreens() ? d->AdditionalScreens() : std::vector<EGamestate>{};
        auto state = std::make_shared<GameState>(d->Type(), d->IsRestarting(), std::move(screens), std::move(list));
        machine.AddState(d->Type(), state.get(), d->AllowedTransitions());
        owned.push_back(std::move(state));
    }
    // Linking waits until all states exist, because a chain may name a state whose description
    // comes later in the list.
    for (GameStateSetuper* d : descriptions) {
        if (!d->UseAdditionalStates()) continue;
        GameState* state = machine.GetState(d->Type());
        std::vector<GameState*> before, after;
        before.reserve(d->AdditionalStatesInTheBegining().size());
        after.reserve(d->AdditionalStatesInTheEnd().size());
        for (EGamestate k : d->AdditionalStatesInTheBegining()) before.push_back(machine.GetState(k));
        for (EGamestate k : d->AdditionalStatesInTheEnd()) after.push_back(machine.GetState(k));
        state->ContactStates(before, after);
    }
    if (useArray && gameStatesOrder.empty())
        throw KeyNotFoundException("the start order of the game states is empty");
    machine.SetState(useArray ? gameStatesOrder.front() : firstGameState);

    // Published only after the checks above have passed, so a failed build puts no half-built
    // states into the hub.
    auto& r = Bootstrap::registry();
    ownStates = owned;
    r.ownedStates = std::move(owned);
    r.gameStates = machine.GetAllStates();
    r.systems = std::move(systems);
    r.currentState = machine.State();
}

void GameStateInstaller::OnDestroy() {
    auto& r = Bootstrap::registry();
    r.OnGameStartEvent.Remove(this, &GameStateInstaller::ActivateStates);
    r.OnStateChangedEvent.Remove(this, &GameStateInstaller::ChangeGameState);
    // Pointer identity decides: if another scene's installer has already published its states,
    // they are not dropped here.
    for (auto& s : ownStates)
        if (r.currentState == s.get()) {
            Bootstrap::DropSceneStates();
            break;
        }
}

void GameStateInstaller::ActivateStates() {
    fsm.State()->Activate();
    // With three states in the order, the first is activated, then left for the second, and that
    // for the third, which stays current.
    for (size_t i = 1; i < statesOrder.size(); ++i) ChangeGameState(statesOrder[i]);
}

// Deactivation must precede ChangeState, since fsm.State() names the new state afterwards. The
// registry is updated last, so it still holds the previous state while Activate runs.
void GameStateInstaller::ChangeGameState(EGamestate type) {
    fsm.State()->Deactivate(false);
    fsm.ChangeState(type);
    fsm.State()->Activate();
    Bootstrap::registry().currentState = fsm.State();
}

}  // namespace Brastel
