// A typed signal: a named kind of event that game code declares as a class,
//
//   class OnPlayerCollisionSignal : public engine::Signal<engine::Transform*> {};
//
// and whose instances are passed around to the code that raises or hears it.
// Listeners are delegates (engine/core/event.h): a member function bound to an
// object, a free function or a lambda. Dispatch calls a snapshot of the
// listeners in the order they were added, synchronously, so a listener may add
// or remove listeners while it runs; those changes count from the next
// Dispatch. The signal does not own the objects its listeners are bound to:
// remove a listener before its object goes away. Main thread only.
#pragma once

#include <type_traits>
#include <utility>

#include "engine/core/event.h"

namespace engine {

template <class... Args>
class Signal {
public:
    using Listener = Delegate<Args...>;

    Signal() = default;
    virtual ~Signal() = default;

    // Adding the same listener twice makes it run twice per Dispatch.
    void AddListener(Listener listener) { event_.Add(std::move(listener)); }
    template <class T>
    void AddListener(T* obj, void (T::*method)(Args...)) {
        event_.Add(obj, method);
    }
    void AddListener(void (*fn)(Args...)) { event_.Add(Listener::Function(fn)); }
    // A lambda or other callable; keep the returned listener to remove it later.
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, Listener> && !std::is_pointer_v<std::decay_t<F>> &&
                 std::is_invocable_v<F&, Args...>)
    Listener AddListener(F&& fn) {
        Listener l = Listener::Lambda(std::forward<F>(fn));
        event_.Add(l);
        return l;
    }

    // Removes the most recently added listener equal to this one; nothing when
    // there is none.
    void RemoveListener(const Listener& listener) { event_.Remove(listener); }
    template <class T>
    void RemoveListener(T* obj, void (T::*method)(Args...)) {
        event_.Remove(obj, method);
    }
    void RemoveListener(void (*fn)(Args...)) { event_.Remove(Listener::Function(fn)); }
    void RemoveAllListeners() { event_.Clear(); }

    // A signal without listeners does nothing.
    void Dispatch(Args... args) const { event_.Invoke(args...); }

    size_t ListenerCount() const { return event_.Count(); }

private:
    Event<Args...> event_;
};

}  // namespace engine
