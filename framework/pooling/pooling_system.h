// Pools of ready-made template copies, keyed by the template's name.
//
// Every copy carries exactly its template's name, and every operation finds a
// copy's pool through that name. A copy is either idle (queued, inactive,
// child of its pool's group object "[POOL] <name> group") or handed out
// (active, at the scene root); the pools own the copies and a holder only
// borrows one until it gives it back. Pools never shrink.
//
// The registry is static and lives for the process. Clear() (the game restart,
// before the scene reload) forgets the ordinary pools, whose objects go with the
// old scene, and takes back every copy of the pools that survive reloads.
// Descriptions passed by reference are not owned: keep them alive while their
// pool is known (assets live until engine::Assets::Clear).
//
// Missing keys (no pool of that name, a copy that is not handed out) throw
// KeyNotFoundException before anything changes; malformed descriptions throw
// std::invalid_argument (DuplicateKeyException for two cached components of
// one class) naming the description, also before anything changes.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <initializer_list>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/game_object.h"
#include "framework/errors.h"
#include "framework/pooling/ipool_data.h"
#include "framework/registries.h"

namespace Brastel::Pooling {

class PoolingSystem {
public:
    // One pooled copy and its components, looked up once when it was made.
    struct ObjectData {
        engine::Ref<engine::GameObject> gameObject;
        // Exact class of each cached template component -> the copy's component
        // of that class (null if the copy has none).
        std::unordered_map<std::type_index, engine::Component*> components;
    };

    // capacity >= 1 becomes the base capacity for pools created from now on;
    // then InitPool for each description, in order. Every description is
    // checked before anything changes.
    static void Init(const std::vector<IPoolData*>& datas, int capacity = 0);
    template <class D>
        requires(std::is_base_of_v<IPoolData, D> && !std::is_same_v<D, IPoolData>)
    static void Init(const std::vector<D*>& datas, int capacity = 0) {
        Init(std::vector<IPoolData*>(datas.begin(), datas.end()), capacity);
    }
    // Nothing when a pool of the template's name is known; otherwise records
    // `data` (not owned) and fills the pool.
    static void InitPool(IPoolData& data);
    // The same from a description made here and owned by the system; it caches
    // no components. poolBackTime in seconds of real time (0: no timed return).
    static void InitPool(engine::Prefab* prefab, int cout, bool dontDestyroy, float poolBackTime = 0);

    // Hands out one copy: the oldest idle one, or a new copy of `object` when
    // the pool is empty. `object` is the template's root or any object of its
    // name. The copy comes out active, at the scene root, where it was when it
    // was given back.
    static engine::GameObject* GetObject(const engine::GameObject& object);
    static engine::GameObject* GetObject(const engine::Prefab& prefab);
    // Hands out one copy and gives its cached components of the classes asked
    // for, in argument order. A class the pool does not cache throws
    // KeyNotFoundException before the copy is handed out.
    template <class... T>
        requires(sizeof...(T) >= 1)
    static void GetComponent(const engine::GameObject& object, T*&... out) {
        const std::string& name = object.name();
        RequireCached(name, {std::type_index(typeid(T))...});
        const ObjectData& d = GetData(object);
        ((out = dynamic_cast<T*>(d.components.at(std::type_index(typeid(T))))), ...);
    }

    // Gives a handed-out copy back at once.
    static void Pool(engine::GameObject& object);
    // Gives it back after `time` seconds of real time (a time scale of 0 does
    // not stop it; negative counts as 0) and returns at once. Never cancelled:
    // it also takes the copy back from a later holder, and fails (logged by the
    // task queue) when the copy is idle by then.
    static void Pool(engine::GameObject& object, float time);
    // Gives back every handed-out copy of the pool, in the order they were made.
    static void PoolEverything(const engine::GameObject& object);
    static void PoolEverything(const engine::Prefab& prefab);
    // Prepares the pools for a scene reload; destroys no object.
    static void Clear();

    // Framework-internal registry, keyed by template name.
    struct Registry {
        int baseCapacity = 16;
        std::unordered_map<std::string, std::shared_ptr<const IPoolData>> dataDictionary;
        std::unordered_map<std::string, engine::Ref<engine::Transform>> objectGroupDictinary;
        std::unordered_map<std::string, std::deque<ObjectData>> poolDictionary;
        // Copies handed out, by instance id; an inner map appears at a pool's first hand-out.
        std::unordered_map<std::string, std::map<int64_t, ObjectData>> busyDictionary;
    };
    static const Registry& registry();

private:
    friend void Brastel::ResetRegistries();
    // Destroys no object.
    static void ResetRegistry();
    static void Validate(const IPoolData& data);
    static void Record(const std::string& name, std::shared_ptr<const IPoolData> data);
    static void CreatePool(const IPoolData& data);
    static void ExtendPool(const engine::GameObject& object);
    static const ObjectData& GetData(const engine::GameObject& object);
    static void CheckQueue(const engine::GameObject& object);
    static void PoolEnqueue(ObjectData data);
    static void RequireCached(const std::string& name, std::initializer_list<std::type_index> classes);
};

}  // namespace Brastel::Pooling
