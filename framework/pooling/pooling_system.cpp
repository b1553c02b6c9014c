/*
 * Keeps pools of copied objects, so that game code borrows and returns copies instead of creating
 * and destroying them. The name of the template's root is the key throughout: it leads to the
 * description, the queue of idle copies, their parent group and the records of handed-out copies.
 * Init or InitPool has to come first; GetData then moves a record from the queue to the busy map,
 * and Pool moves it back. The registry is static and outlives a scene, so references to destroyed
 * objects are sorted out on use.
 */
#include "framework/pooling/pooling_system.h"

#include <set>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/tasks.h"
#include "framework/pooling/pooling_data.h"
#include "engine/core/reflection.h"

namespace Brastel::Pooling {

namespace {

PoolingSystem::Registry& reg() {
    static PoolingSystem::Registry r;
    return r;
}

engine::World& world() {
    engine::Engine* e = engine::Engine::Current();
    if (!e) throw std::logic_error("PoolingSystem: no engine is running");
    return e->world();
}

// How a description is named in error messages.
std::string Describe(const IPoolData& data) {
    if (auto* a = dynamic_cast<const engine::Asset*>(&data); a && !a->assetPath.empty()) return a->assetPath;
    if (engine::Prefab* p = data.Prefab(); p && p->root()) return "pool description of '" + p->name() + "'";
    return "pool description";
}

// Dereferences the template unchecked: call it only on a description that Validate has accepted.
const std::string& NameOf(const IPoolData& data) { return data.Prefab()->name(); }

// The copy's component of exactly the cached component's class, else one derived from it.
engine::Component* Counterpart(const engine::GameObject& copy, const engine::Component& cached) {
    for (auto& c : copy.components())
        if (c->IsAlive() && &c->ClassInfo() == &cached.ClassInfo()) return c.get();
    return copy.GetComponent(cached.ClassInfo());
}

std::string KeyName(const std::string& name) { return "'" + name + "'"; }

[[noreturn]] void NoPool(const std::string& name) {
    throw KeyNotFoundException("PoolingSystem: no pool for objects named " + KeyName(name));
}

}  // namespace

const PoolingSystem::Registry& PoolingSystem::registry() { return reg(); }

// Drops the records and brings the base capacity back to its initial value; no call here destroys
// the copies or groups.
void PoolingSystem::ResetRegistry() { reg() = Registry{}; }

void PoolingSystem::Validate(const IPoolData& data) {
    engine::Prefab* prefab = data.Prefab();
    if (!prefab || !prefab->root()) throw std::invalid_argument(Describe(data) + ": prefab: no template is set");
    // Copies file their cached components by class, so a second entry of one class would overwrite
    // the first.
    std::set<const engine::TypeInfo*> seen;
    const auto& comps = data.Components();
    for (size_t i = 0; i < comps.size(); ++i) {
        std::string where = Describe(data) + ": cachedComponents/" + std::to_string(i) + ": ";
        if (!comps[i]) throw std::invalid_argument(where + "empty entry");
        if (!seen.insert(&comps[i]->ClassInfo()).second)
            throw DuplicateKeyException(where + "a second " + comps[i]->ClassInfo().name +
                                        "; the cache holds one component per class");
    }
}

void PoolingSystem::Init(const std::vector<IPoolData*>& datas, int capacity) {
    // All descriptions are checked before anything is created: if the third of three is faulty,
    // the first two make no pools either and the base capacity stays as it was.
    for (size_t i = 0; i < datas.size(); ++i) {
        if (!datas[i]) throw std::invalid_argument("PoolingSystem::Init: description " + std::to_string(i) + " is empty");
        Validate(*datas[i]);
    }
    if (capacity >= 1) reg().baseCapacity = capacity;
    for (IPoolData* d : datas) InitPool(*d);
}

// The first description of a name wins; a later one with the same template name is ignored without
// an error. The caller must keep data alive for as long as it is registered.
void PoolingSystem::InitPool(IPoolData& data) {
    Validate(data);
    if (reg().dataDictionary.count(NameOf(data))) return;
    // Not owned: an empty owner with the description's address.
    Record(NameOf(data), std::shared_ptr<const IPoolData>(std::shared_ptr<void>(), &data));
}

void PoolingSystem::InitPool(engine::Prefab* prefab, int cout, bool dontDestyroy, float poolBackTime) {
    auto data = std::make_shared<PoolingData>(prefab, cout, dontDestyroy, poolBackTime);
    Validate(*data);
    const std::string name = NameOf(*data);
    if (reg().dataDictionary.count(name)) return;
    Record(name, std::move(data));
}

// The description goes in before CreatePool runs, since ExtendPool looks it up by name for each
// copy. The reference d outlasts the move because the object itself stays where it is.
void PoolingSystem::Record(const std::string& name, std::shared_ptr<const IPoolData> data) {
    const IPoolData& d = *data;
    reg().dataDictionary.emplace(name, std::move(data));
    CreatePool(d);
}

void PoolingSystem::CreatePool(const IPoolData& data) {
    Registry& r = reg();
    const std::string name = NameOf(data);
    if (r.poolDictionary.count(name)) return;
    // A Capacity of 8 makes eight copies; a Capacity of 0 with a base of 5 makes five.
    int count = data.Capacity() > 0 ? data.Capacity() : r.baseCapacity;
    r.poolDictionary.emplace(name, std::deque<ObjectData>{});
    engine::GameObject* group = world().CreateObject("[POOL] " + name + " group");
    // Recorded before the first copy, otherwise PoolEnqueue would find no group and make another
    // one.
    r.objectGroupDictinary[name] = group->transform();
    if (data.DontDestroy()) world().DontDestroyOnLoad(group);
    for (int i = 0; i < count; ++i) ExtendPool(*data.Prefab()->root());
}

void PoolingSystem::ExtendPool(const engine::GameObject& object) {
    const std::string name = object.name();
    engine::GameObject* copy = world().Instantiate(object);
    const IPoolData& data = *reg().dataDictionary.at(name);
    if (data.DontDestroy()) world().DontDestroyOnLoad(copy);
    // PoolEnqueue and Pool find the pool by the copy's own name, so it must equal the template's.
    copy->SetName(name);
    ObjectData od;
    od.gameObject = copy;
    for (engine::Component* c : data.Components())
        od.components[std::type_index(typeid(*c))] = Counterpart(*copy, *c);
    PoolEnqueue(std::move(od));
}

void PoolingSystem::PoolEnqueue(ObjectData data) {
    Registry& r = reg();
    engine::GameObject* g = data.gameObject.get();
    const std::string name = g->name();
    // An unknown name gets an empty reference here, so a missing group and a destroyed one take
    // the same path.
    engine::Ref<engine::Transform>& group = r.objectGroupDictinary[name];
    if (!group) {
        // The group went with a scene that was unloaded without Clear(); idle
        // copies still need a parent.
        engine::GameObject* fresh = world().CreateObject("[POOL] " + name + " group");
        auto it = r.dataDictionary.find(name);
        if (it != r.dataDictionary.end() && it->second->DontDestroy()) world().DontDestroyOnLoad(fresh);
        group = fresh->transform();
    }
    g->transform()->SetParent(group.get(), true);
    r.poolDictionary[name].push_back(std::move(data));
    g->SetActive(false);
}

// Leaves a live copy at the front of the queue. Dead ones further back are dropped only when they
// reach the front; if none is left, a single new copy is made. The pool must exist, which GetData
// checks first.
void PoolingSystem::CheckQueue(const engine::GameObject& object) {
    std::deque<ObjectData>& queue = reg().poolDictionary.at(object.name());
    // A copy destroyed by someone else can't be handed out again.
    while (!queue.empty() && !queue.front().gameObject) queue.pop_front();
    if (queue.empty()) ExtendPool(object);
}

// Takes the copy that has been idle longest. The returned reference points into the busy map and
// ends when Pool erases that record, so it must not be kept past the copy's return.
const PoolingSystem::ObjectData& PoolingSystem::GetData(const engine::GameObject& object) {
    Registry& r = reg();
    const std::string name = object.name();
    if (!r.poolDictionary.count(name) || !r.dataDictionary.count(name)) NoPool(name);
    CheckQueue(object);
    std::deque<ObjectData>& queue = r.poolDictionary.at(name);
    ObjectData od = std::move(queue.front());
    queue.pop_front();
    auto& busy = r.busyDictionary[name];
    engine::GameObject* copy = od.gameObject.get();
    float poolTime = r.dataDictionary.at(name)->PoolTime();
    if (poolTime > 0) Pool(*copy, poolTime);
    // Filed before activation, so the copy already counts as handed out when it becomes active.
    const ObjectData& stored = busy[copy->GetInstanceID()] = std::move(od);
    copy->transform()->SetParent(nullptr, true);
    copy->SetActive(true);
    return stored;
}

engine::GameObject* PoolingSystem::GetObject(const engine::GameObject& object) {
    return GetData(object).gameObject.get();
}

engine::GameObject* PoolingSystem::GetObject(const engine::Prefab& prefab) {
    if (!prefab.root()) throw std::invalid_argument("PoolingSystem::GetObject: the template is empty");
    return GetObject(*prefab.root());
}

// Compares exact classes with the description's components, so asking for a base class of a cached
// component fails. The copies' own component maps use the same keys.
void PoolingSystem::RequireCached(const std::string& name, std::initializer_list<std::type_index> classes) {
    Registry& r = reg();
    auto it = r.dataDictionary.find(name);
    if (it == r.dataDictionary.end() || !r.poolDictionary.count(name)) NoPool(name);
    for (const std::type_index& want : classes) {
        bool found = false;
        for (engine::Component* c : it->second->Components())
            if (std::type_index(typeid(*c)) == want) found = true;
        if (!found)
            throw KeyNotFoundException("PoolingSystem: the pool " + KeyName(name) + " caches no component of class " +
                                       want.name());
    }
}

// Finds the record by the object's current name and instance id, so a copy renamed while handed
// out isn't recognised. The record is erased on return, which makes a second return in a row
// throw.
void PoolingSystem::Pool(engine::GameObject& object) {
    Registry& r = reg();
    const std::string name = object.name();
    const int64_t id = object.GetInstanceID();
    auto inner = r.busyDictionary.find(name);
    if (inner == r.busyDictionary.end()) {
        if (!r.poolDictionary.count(name)) NoPool(name);
        throw KeyNotFoundException("PoolingSystem: " + KeyName(name) + " (instance " + std::to_string(id) +
                                   ") is not handed out");
    }
    auto it = inner->second.find(id);
    if (it == inner->second.end())
        throw KeyNotFoundException("PoolingSystem: " + KeyName(name) + " (instance " + std::to_string(id) +
                                   ") is not handed out");
    ObjectData od = std::move(it->second);
    inner->second.erase(it);
    PoolEnqueue(std::move(od));
}

// Name and id are copied because the object may be gone when the delay ends. A time of 0 or less
// gives a delay of 0, whereas GetData schedules nothing for such a PoolTime.
void PoolingSystem::Pool(engine::GameObject& object, float time) {
    engine::Ref<engine::GameObject> copy(&object);
    std::string name = object.name();
    int64_t id = object.GetInstanceID();
    engine::Tasks::Delay(time > 0 ? time : 0, [copy, name, id] {
        if (engine::GameObject* g = copy.get()) {
            Pool(*g);
            return;
        }
        // Destroyed meanwhile: nothing to give back, only its record to drop.
        auto inner = reg().busyDictionary.find(name);
        if (inner != reg().busyDictionary.end()) inner->second.erase(id);
    });
}

void PoolingSystem::PoolEverything(const engine::GameObject& object) {
    Registry& r = reg();
    auto inner = r.busyDictionary.find(object.name());
    if (inner == r.busyDictionary.end() || inner->second.empty()) return;
    // Pool erases from the map that would be walked, so the references are collected first.
    std::vector<engine::Ref<engine::GameObject>> snapshot;
    for (auto& [id, od] : inner->second) snapshot.push_back(od.gameObject);
    for (auto& g : snapshot) {
        if (g) Pool(*g);
    }
    // Copies destroyed by someone else leave only their records behind.
    inner = r.busyDictionary.find(object.name());
    if (inner != r.busyDictionary.end())
        std::erase_if(inner->second, [](const auto& kv) { return !kv.second.gameObject; });
}

void PoolingSystem::PoolEverything(const engine::Prefab& prefab) {
    if (prefab.root()) PoolEverything(*prefab.root());
}

void PoolingSystem::Clear() {
    Registry& r = reg();
    // The loop erases from dataDictionary, so it walks a copy, whose shared pointers also keep
    // descriptions owned by the registry alive until the end.
    std::vector<std::pair<std::string, std::shared_ptr<const IPoolData>>> snapshot(r.dataDictionary.begin(),
                                                                                  r.dataDictionary.end());
    for (auto& [name, data] : snapshot) {
        // Persistent pools take back their handed-out copies and stay registered; the others lose
        // their records and need InitPool again before the next GetObject.
        if (data->DontDestroy()) {
            PoolEverything(*data->Prefab()->root());
        } else {
            r.poolDictionary.erase(name);
            r.dataDictionary.erase(name);
            r.objectGroupDictinary.erase(name);
        }
    }
    r.busyDictionary = {};
}

}  // namespace Brastel::Pooling
