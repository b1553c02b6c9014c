// A keyed finite-state machine: states registered under keys, a current
// state, and for each key the keys that may follow it.
//
// Refused changes write "Not allowed transition from {0} to {1}!" at error
// level; accepted ones "State changed to {0}!" at information level.
#pragma once

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/tasks.h"
#include "framework/errors.h"

namespace Brastel {

template <class TKey, class TState>
class FSMProcessor final {
public:
    FSMProcessor() : core_(std::make_shared<Core>()) {}
    // Registers the initial state with no allowed keys; the texts are not read.
    FSMProcessor(TKey key, TState state, std::vector<std::string> allowedTransitions = {}) : FSMProcessor() {
        (void)allowedTransitions;
        core_->currentStateKey = key;
        core_->state = state;
        core_->hasState = true;
        AddState(key, state, {});
    }

    // The current state; a default value until one is set.
    TState State() const { return core_->state; }
    bool HasState() const { return core_->hasState; }

    // Room for `n` states and their transitions, added without growing.
    void Reserve(size_t n) {
        core_->states.reserve(n);
        core_->allowedTransition.reserve(n);
    }
    void AddState(TKey key, TState state, std::vector<TKey> allowedTransitions) {
        if (core_->Find(key)) throw DuplicateKeyException("a state with key " + KeyText(key) + " is already added");
        core_->states.emplace_back(key, state);
        AddTransition(key, std::move(allowedTransitions));
    }
    void AddTransition(TKey key, std::vector<TKey> allowedTransitions) {
        for (auto& [k, v] : core_->allowedTransition)
            if (k == key) throw DuplicateKeyException("transitions for key " + KeyText(key) + " are already added");
        core_->allowedTransition.emplace_back(key, std::move(allowedTransitions));
    }
    TState GetState(TKey key) const {
        if (auto s = core_->Find(key)) return *s;
        throw KeyNotFoundException("no state with key " + KeyText(key));
    }
    std::vector<TState> GetAllStates() const {
        std::vector<TState> out;
        out.reserve(core_->states.size());
        for (auto& [k, s] : core_->states) out.push_back(s);
        return out;
    }
    // Sets the initial state; does nothing once a state is set.
    void SetState(TKey key) {
        if (core_->hasState) return;
        core_->currentStateKey = key;
        core_->state = GetState(key);
        core_->hasState = true;
    }
    void ChangeState(TKey key) { core_->Change(key); }
    // Changes after `delay` seconds of real time, on the main thread; returns
    // at once. 0 changes inside the call; a negative delay never changes.
    void ChangeState(TKey key, float delay) {
        if (delay == 0) {
            ChangeState(key);
            return;
        }
        // The machine's data outlives its owner until the pending change ran.
        std::shared_ptr<Core> core = core_;
        engine::Tasks::Delay(delay, [core, key] { core->Change(key); });
    }

    static std::string KeyText(const TKey& key) {
        if constexpr (std::is_enum_v<TKey>) {
            std::string n = engine::EnumName(key);
            return n.empty() ? std::to_string(static_cast<long long>(key)) : n;
        } else {
            std::ostringstream ss;
            ss << key;
            return ss.str();
        }
    }

private:
    struct Core {
        TState state{};
        bool hasState = false;
        TKey currentStateKey{};
        std::vector<std::pair<TKey, TState>> states;
        std::vector<std::pair<TKey, std::vector<TKey>>> allowedTransition;

        const TState* Find(const TKey& key) const {
            for (auto& [k, s] : states)
                if (k == key) return &s;
            return nullptr;
        }
        const std::vector<TKey>* Allowed(const TKey& key) const {
            for (auto& [k, a] : allowedTransition)
                if (k == key) return &a;
            return nullptr;
        }
        std::string changeLine = std::string(std::string::size_type(64), ' ');
        void Change(TKey key) {
            if (const std::vector<TKey>* allowed = Allowed(currentStateKey)) {
                bool ok = false;
                for (auto& k : *allowed) ok |= k == key;
                if (!ok) {
                    engine::Log::Error("Not allowed transition from " + KeyText(currentStateKey) + " to " +
                                       KeyText(key) + "!");
                    return;
                }
            }
            if (engine::Log::Wants(engine::LogLevel::Info)) {
                // Into kept memory: a level's end changes state in the middle of play.
                changeLine.assign("State changed to ").append(KeyText(key)).append("!");
                engine::Log::Info(changeLine);
            }
            const TState* s = Find(key);
            if (!s) throw KeyNotFoundException("no state with key " + KeyText(key));
            state = *s;
            hasState = true;
            currentStateKey = key;
        }
    };
    std::shared_ptr<Core> core_;
};

}  // namespace Brastel
