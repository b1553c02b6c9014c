// Multicast events of comparable callbacks.
//
// A Delegate wraps a member function bound to an object, a free function or a
// lambda. Two delegates are equal when they bind the same object and member
// function (or the same free function); each lambda is equal only to itself,
// so keep the Delegate to remove it later. Raising calls a snapshot of the
// subscribers in subscription order, synchronously.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace engine {

template <class... Args>
class Delegate {
public:
    Delegate() = default;

    template <class T>
    static Delegate Bind(T* obj, void (T::*method)(Args...)) {
        Delegate d;
        d.fn_ = [obj, method](Args... a) { (obj->*method)(a...); };
        d.target_ = obj;
        static_assert(sizeof(method) <= sizeof(d.key_));
        std::memcpy(d.key_.data(), &method, sizeof(method));
        return d;
    }
    static Delegate Function(void (*f)(Args...)) {
        Delegate d;
        d.fn_ = f;
        d.target_ = reinterpret_cast<const void*>(f);
        return d;
    }
    template <class F>
    static Delegate Lambda(F&& f) {
        static int counter = 0;
        Delegate d;
        d.fn_ = std::forward<F>(f);
        d.target_ = nullptr;
        int id = ++counter;
        std::memcpy(d.key_.data(), &id, sizeof(id));
        d.key_.back() = 1;  // never equal to a bound member
        return d;
    }

    void operator()(Args... a) const {
        if (fn_) fn_(a...);
    }
    explicit operator bool() const { return static_cast<bool>(fn_); }
    bool operator==(const Delegate& o) const { return target_ == o.target_ && key_ == o.key_; }
    const void* target() const { return target_; }

private:
    std::function<void(Args...)> fn_;
    const void* target_ = nullptr;
    std::array<unsigned char, 24> key_{};
};

template <class... Args>
class Event {
public:
    using Callback = Delegate<Args...>;

    void Add(Callback cb) { subs_.push_back(std::move(cb)); }
    template <class T>
    void Add(T* obj, void (T::*method)(Args...)) { Add(Callback::Bind(obj, method)); }
    // Removes the last subscription equal to `cb`; nothing if there is none.
    void Remove(const Callback& cb) {
        for (size_t i = subs_.size(); i-- > 0;)
            if (subs_[i] == cb) {
                subs_.erase(subs_.begin() + static_cast<long>(i));
                return;
            }
    }
    template <class T>
    void Remove(T* obj, void (T::*method)(Args...)) { Remove(Callback::Bind(obj, method)); }
    void Clear() { subs_.clear(); }
    size_t Count() const { return subs_.size(); }
    bool Empty() const { return subs_.empty(); }

    // An event with no subscriber does nothing.
    void Invoke(Args... a) const {
        if (subs_.empty()) return;
        if (subs_.size() == 1) {
            Callback only = subs_[0];
            only(a...);
            return;
        }
        std::vector<Callback> snapshot = subs_;
        for (auto& s : snapshot) s(a...);
    }

private:
    std::vector<Callback> subs_;
};

}  // namespace engine
