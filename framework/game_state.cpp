/*
 * Sorts a state's systems by the contracts they implement and drives them along the state chain.
 * The constructor builds the lists, and ContactStates may then extend the chain. Activate goes
 * through the chain, opening screens, swapping in empty update lists and initialising; a posted
 * task later puts the filled lists back, so updates wait for it. RunUpdate and RunFixedUpdate only
 * follow the list pointers, and Deactivate disposes what restarting states initialised.
 */
#include "framework/game_state.h"

#include <type_traits>

#include "engine/core/tasks.h"
#include "framework/ui/ui_manager.h"

namespace Brastel {

namespace {
// Shared by all states as the list in use between activation and the posted restore.
const std::vector<IUpdating*> kNoUpdates;
const std::vector<IFixedUpdating*> kNoFixedUpdates;
}  // namespace

GameState::GameState(EGamestate type, bool isRestarting, std::vector<EGamestate> additionalScreens,
                     std::vector<engine::Component*> systems)
    : additionalScreens_(std::move(additionalScreens)), type_(type), isRestarting_(isRestarting) {
    systems_.reserve(systems.size());
    // A component that is not an IGameSystem leaves a null entry. Casting null gives null again,
    // so Setup passes over it.
    for (engine::Component* c : systems) systems_.push_back(dynamic_cast<IGameSystem*>(c));
    // The chain starts with the state itself, so a state that is never linked still runs its own
    // systems.
    statesIncludingSubstates_ = {this};
    Setup();
}

// Needs systems_ filled first. A system that implements several contracts lands in several lists,
// each in the order of systems_.
void GameState::Setup() {
    // Each list counted first, so it is made once at its size.
    auto collect = [this](auto& list) {
        using Role = typename std::remove_reference_t<decltype(list)>::value_type;
        size_t n = 0;
        for (IGameSystem* s : systems_) n += dynamic_cast<Role>(s) != nullptr;
        list.reserve(list.size() + n);
        for (IGameSystem* s : systems_)
            if (auto p = dynamic_cast<Role>(s)) list.push_back(p);
    };
    collect(initingSystem_);
    collect(disposingSystem_);
    collect(setupedUpdateSystems_);
    collect(setupedFixedUpdateSystem_);
}

// Repeated calls wrap the chain further: S with A before and B after gives A, S, B, and a later
// call with C before gives C, A, S, B. Duplicates are not removed.
void GameState::ContactStates(const std::vector<GameState*>& begin, const std::vector<GameState*>& end) {
    std::vector<GameState*> chain;
    chain.reserve(begin.size() + statesIncludingSubstates_.size() + end.size());
    chain.insert(chain.end(), begin.begin(), begin.end());
    chain.insert(chain.end(), statesIncludingSubstates_.begin(), statesIncludingSubstates_.end());
    chain.insert(chain.end(), end.begin(), end.end());
    statesIncludingSubstates_ = std::move(chain);
}

void GameState::Activate() {
    // Index loop: the chain is read again before every step.
    for (size_t i = 0; i < statesIncludingSubstates_.size(); ++i) {
        GameState* s = statesIncludingSubstates_[i];
        HandleScreens(s);
        // Must precede HandleInit, so that the update lists are already empty while OnInit runs.
        PrepareUpdatingSystems(s);
        HandleInit(s);
    }
}

void GameState::HandleScreens(GameState* s) {
    // Only the state being activated opens its main screen; the others in the chain contribute
    // just their additional ones.
    if (s == this) UIManager::OpenScreen(s->Type());
    for (EGamestate e : s->AdditionalScreens()) UIManager::OpenScreenAdditionaly(e);
}

void GameState::PrepareUpdatingSystems(GameState* s) {
    s->updateSystems_ = &kNoUpdates;
    s->fixedUpdateSystems_ = &kNoFixedUpdates;
    // Never cancelled; the shared pointer keeps the state alive until it ran.
    std::shared_ptr<GameState> keep = s->shared_from_this();
    engine::Tasks::Post([keep] {
        keep->fixedUpdateSystems_ = &keep->setupedFixedUpdateSystem_;
        keep->updateSystems_ = &keep->setupedUpdateSystems_;
    });
}

void GameState::HandleInit(GameState* s) {
    // A state that does not restart is initialised once, while a restarting one runs OnInit on
    // every activation.
    if (!s->isRestarting_ && s->isInited) return;
    for (size_t i = 0; i < s->initingSystem_.size(); ++i) s->initingSystem_[i]->OnInit();
    s->isInited = true;
}

// With ignoreCheck only this state's own systems are disposed, and isInited keeps its value.
// Otherwise the whole chain is walked, and states that do not restart are left as they are.
void GameState::Deactivate(bool ignoreCheck) {
    if (ignoreCheck) {
        for (size_t i = 0; i < disposingSystem_.size(); ++i) disposingSystem_[i]->OnDispose();
        return;
    }
    for (size_t i = 0; i < statesIncludingSubstates_.size(); ++i) {
        GameState* s = statesIncludingSubstates_[i];
        if (!(s->isRestarting_ && s->isInited)) continue;
        for (size_t k = 0; k < s->disposingSystem_.size(); ++k) s->disposingSystem_[k]->OnDispose();
        // Keeps a second Deactivate from disposing the same systems again before the next
        // activation.
        s->isInited = false;
    }
}

void GameState::RunUpdate() {
    // Lists and lengths are read again before every call: an activation caused
    // by a call takes effect at once.
    for (size_t i = 0; i < statesIncludingSubstates_.size(); ++i) {
        GameState* s = statesIncludingSubstates_[i];
        // The pointer is null before the first activation, which ends the loop. If the call at k =
        // 1 re-activates this state, the list becomes the empty one and the test 2 < 0 stops the
        // walk.
        for (size_t k = 0; s->updateSystems_ && k < s->updateSystems_->size(); ++k) (*s->updateSystems_)[k]->OnUpdate();
    }
}

void GameState::RunFixedUpdate() {
    for (size_t i = 0; i < statesIncludingSubstates_.size(); ++i) {
        GameState* s = statesIncludingSubstates_[i];
        // Read afresh each step as in RunUpdate; the same posted task restores both lists.
        for (size_t k = 0; s->fixedUpdateSystems_ && k < s->fixedUpdateSystems_->size(); ++k)
            (*s->fixedUpdateSystems_)[k]->OnFixedUpdate();
    }
}

}  // namespace Brastel
