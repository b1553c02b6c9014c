// Multicast events of comparable callbacks.
//
// A Delegate wraps a member function bound to an object, a free function or a
// lambda. Two delegates are equal when they bind the same object and member
// function (or the same free function); each lambda is equal only to itself,
// so keep the Delegate to remove it later. Raising calls the subscribers of
// the moment it was raised, in subscription order, synchronously: one added
// by a callback is first called at the next raise, one removed by a callback
// is still called by the raises already under way.
//
// Bound members and free functions are held without any heap allocation, and
// raising allocates nothing (contacts raise events many times a frame).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace engine {

namespace detail {
// One count for lambdas of every type and signature, so no two are equal.
inline int NextLambdaId() {
    static int counter = 0;
    return ++counter;
}
}  // namespace detail

template <class... Args>
class Delegate {
public:
    Delegate() = default;

    template <class T>
    static Delegate Bind(T* obj, void (T::*method)(Args...)) {
        Delegate d;
        d.target_ = obj;
        static_assert(sizeof(method) <= sizeof(d.key_));
        std::memcpy(d.key_.data(), &method, sizeof(method));
        d.call_ = [](const Delegate& self, Args... a) {
            void (T::*m)(Args...);
            std::memcpy(&m, self.key_.data(), sizeof(m));
            (static_cast<T*>(const_cast<void*>(self.target_))->*m)(a...);
        };
        return d;
    }
    static Delegate Function(void (*f)(Args...)) {
        Delegate d;
        d.target_ = reinterpret_cast<const void*>(f);
        if (f)
            d.call_ = [](const Delegate& self, Args... a) {
                reinterpret_cast<void (*)(Args...)>(const_cast<void*>(self.target_))(a...);
            };
        return d;
    }
    template <class F>
    static Delegate Lambda(F&& f) {
        Delegate d;
        d.fn_ = std::forward<F>(f);
        if (d.fn_) d.call_ = [](const Delegate& self, Args... a) { self.fn_(a...); };
        d.target_ = nullptr;
        int id = detail::NextLambdaId();
        std::memcpy(d.key_.data(), &id, sizeof(id));
        d.key_.back() = 1;  // never equal to a bound member
        return d;
    }

    void operator()(Args... a) const {
        if (call_) call_(*this, a...);
    }
    explicit operator bool() const { return call_ != nullptr; }
    bool operator==(const Delegate& o) const { return target_ == o.target_ && key_ == o.key_; }
    const void* target() const { return target_; }

private:
    void (*call_)(const Delegate&, Args...) = nullptr;
    std::function<void(Args...)> fn_;  // lambdas only
    const void* target_ = nullptr;
    std::array<unsigned char, 24> key_{};
};

template <class... Args>
class Event {
public:
    using Callback = Delegate<Args...>;

    void Add(Callback cb) {
        // While a raise walks the list it must not move: newcomers wait aside.
        auto& list = raising_ ? pending_ : subs_;
        list.push_back({std::move(cb), generation_, 0});
        ++live_;
    }
    template <class T>
    void Add(T* obj, void (T::*method)(Args...)) { Add(Callback::Bind(obj, method)); }
    // Removes the last subscription equal to `cb`; nothing if there is none.
    void Remove(const Callback& cb) {
        if (RemoveLast(pending_, cb)) return;
        RemoveLast(subs_, cb);
    }
    template <class T>
    void Remove(T* obj, void (T::*method)(Args...)) { Remove(Callback::Bind(obj, method)); }
    void Clear() {
        if (!raising_) {
            subs_.clear();
            pending_.clear();
        } else {
            for (auto* list : {&subs_, &pending_})
                for (Entry& e : *list)
                    if (!e.removed) e.removed = generation_;
        }
        live_ = 0;
    }
    size_t Count() const { return live_; }
    bool Empty() const { return live_ == 0; }

    // An event with no subscriber does nothing.
    void Invoke(Args... a) const {
        if (live_ == 0) return;
        // Each raise has its generation: it calls the subscriptions made
        // before it began and not removed before it began.
        const uint64_t raise = ++generation_;
        struct Guard {
            const Event& e;
            ~Guard() {
                if (--e.raising_ == 0) e.Settle();
            }
        } guard{*this};
        ++raising_;
        const size_t n = subs_.size();
        for (size_t i = 0; i < n; ++i)
            if (subs_[i].CalledBy(raise)) subs_[i].cb(a...);
        // Added by a callback of an outer raise: this list may grow while we
        // call, so each is called from a copy.
        for (size_t i = 0; i < pending_.size(); ++i)
            if (pending_[i].CalledBy(raise)) {
                Callback cb = pending_[i].cb;
                cb(a...);
            }
    }

private:
    struct Entry {
        Callback cb;
        uint64_t added;    // the generation when it was added
        uint64_t removed;  // 0 while subscribed, else the generation when removed
        bool CalledBy(uint64_t raise) const { return added < raise && (removed == 0 || removed >= raise); }
    };

    bool RemoveLast(std::vector<Entry>& list, const Callback& cb) {
        for (size_t i = list.size(); i-- > 0;)
            if (!list[i].removed && list[i].cb == cb) {
                if (raising_) list[i].removed = generation_;
                else list.erase(list.begin() + static_cast<long>(i));
                --live_;
                return true;
            }
        return false;
    }
    // After the outermost raise: drop what was removed, take in the newcomers.
    void Settle() const {
        std::erase_if(subs_, [](const Entry& e) { return e.removed != 0; });
        for (Entry& e : pending_)
            if (!e.removed) subs_.push_back(std::move(e));
        pending_.clear();
    }

    mutable std::vector<Entry> subs_;
    mutable std::vector<Entry> pending_;
    mutable uint64_t generation_ = 1;
    mutable int raising_ = 0;
    size_t live_ = 0;
};

}  // namespace engine
