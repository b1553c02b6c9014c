// TypeRepository<TValue>: at most one value per C++ type, keyed by the type
// named at the call (the template argument), never by the runtime class of
// the value passed.
//
// How a stored TValue reads as a T (Get<T>, and the value the other
// operations take):
//   TValue = B*                 T*  (a T stored as a B*; cast back statically)
//   TValue = std::shared_ptr<B> std::shared_ptr<T>
//   TValue = std::any           T   (the any must hold a T)
//   any other TValue            T   (converted with static_cast)
//
//   Brastel::TypeRepository<IGameSystem*> systems;
//   systems.TryCreateData<PlayerControls>(&controls);
//   PlayerControls* c = systems.Get<PlayerControls>();
//
// The map may be shared: a repository made from a map works on that same
// map, so changes through either side are seen by both. Main thread only.
#pragma once

#include <any>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

#include "framework/utilities/type_name.h"

namespace Brastel {

namespace detail {

template <class TValue, class T>
struct RepositoryView {
    using type = T;
    static TValue Store(const T& v) { return static_cast<TValue>(v); }
    static T Load(const TValue& v) { return static_cast<T>(v); }
};
template <class B, class T>
struct RepositoryView<B*, T> {
    using type = T*;
    static B* Store(T* v) { return v; }
    static T* Load(B* v) { return static_cast<T*>(v); }
};
template <class B, class T>
struct RepositoryView<std::shared_ptr<B>, T> {
    using type = std::shared_ptr<T>;
    static std::shared_ptr<B> Store(const std::shared_ptr<T>& v) { return v; }
    static std::shared_ptr<T> Load(const std::shared_ptr<B>& v) { return std::static_pointer_cast<T>(v); }
};
template <class T>
struct RepositoryView<std::any, T> {
    using type = T;
    static std::any Store(const T& v) { return std::any(v); }
    static T Load(const std::any& v) { return std::any_cast<T>(v); }
};

}  // namespace detail

template <class TValue>
class TypeRepository {
public:
    using Map = std::unordered_map<std::type_index, TValue>;
    // What operations keyed by T take and give.
    template <class T>
    using View = typename detail::RepositoryView<TValue, T>::type;

    // A new empty map.
    TypeRepository() : dataBase(std::make_shared<Map>()) {}
    // Works on `map` itself (shared, not copied). Throws std::invalid_argument for null.
    explicit TypeRepository(std::shared_ptr<Map> map) : dataBase(std::move(map)) {
        if (!dataBase) throw std::invalid_argument("TypeRepository: the map is null");
    }

    // The value stored under T. Throws std::out_of_range naming T when there is none.
    template <class T>
    View<T> Get() const {
        auto it = dataBase->find(typeid(T));
        if (it == dataBase->end())
            throw std::out_of_range("TypeRepository: nothing stored under " + detail::TypeName<T>());
        return detail::RepositoryView<TValue, T>::Load(it->second);
    }

    // Stores `data` under T only when T has no entry yet; an existing entry stays.
    template <class T>
    void TryCreateData(const View<T>& data) {
        dataBase->try_emplace(typeid(T), detail::RepositoryView<TValue, T>::Store(data));
    }

    // Replaces the entry under T only when there is one; otherwise stores nothing.
    template <class T>
    void OverrideData(const View<T>& data) {
        auto it = dataBase->find(typeid(T));
        if (it != dataBase->end()) it->second = detail::RepositoryView<TValue, T>::Store(data);
    }

    // Removes the entry under T, if any. `data` is not consulted; it is there
    // so a caller can pass what it stored.
    template <class T>
    void Remove(const View<T>& /*data*/) {
        dataBase->erase(typeid(T));
    }

    template <class T>
    bool HasType() const {
        return dataBase->count(typeid(T)) != 0;
    }

    std::shared_ptr<Map> dataBase;
};

}  // namespace Brastel
