// The loaded scene: owns every live scene object and runs their lifecycle.
//
// Destruction marks an object dead at once (its handles read empty, it gets
// OnDestroy and no further callback); memory is released at the end of the
// frame, so code running in the same frame never touches freed objects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component_index.h"
#include "engine/core/game_object.h"

namespace engine {

class Engine;

class World {
public:
    // Made by `engine`, which owns it and outlives it.
    explicit World(Engine& engine);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The engine whose scene this is. Code of the scene reaches its engine
    // through here (Component::engine()), whichever engine is current.
    Engine& engine() const { return engine_; }

    // A new empty object at the origin (or under `parent`, keeping local identity).
    // `components` and `children`: room to make in its lists (the transform
    // counts as one component), taken from the kept ones where they fit.
    // A long name given by reference takes a kept buffer when one fits.
    GameObject* CreateObject(const std::string& name = "GameObject", Transform* parent = nullptr,
                             size_t components = 1, size_t children = 0);
    GameObject* CreateObject(std::string&& name, Transform* parent = nullptr, size_t components = 1,
                             size_t children = 0);

    // Copies `source` (a live object or a template prototype) with all its
    // children and components' registered fields. References inside the copied
    // tree are redirected to the copies. The copy is a root object at the given
    // world pose unless a parent is given (then the world pose is kept too).
    GameObject* Instantiate(const GameObject& source, Vec3 position, Quat rotation, Transform* parent = nullptr);
    // Copy at the source's own local pose, placed under `parent` (or at the root).
    GameObject* Instantiate(const GameObject& source, Transform* parent = nullptr);

    // Destroys a GameObject (with its children) or a single component, at once,
    // or after `delaySeconds` of scaled game time (then at the end of that frame).
    void Destroy(Object* o, float delaySeconds = 0.0f);
    // Keeps a root object (and its children) alive across scene loads.
    void DontDestroyOnLoad(GameObject* o);

    // First active object with this name, in creation order; null if none.
    GameObject* Find(const std::string& name) const;
    GameObject* FindWithTag(const std::string& tag) const;
    // Components of class T on active objects (or all objects), in object creation order.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (GameObject* g : objects_) {
            if (!g->IsAlive() || (!includeInactive && !g->activeInHierarchy())) continue;
            for (auto& c : g->components())
                if (c->IsAlive())
                    if (auto p = ComponentAs<T>(c.get())) out.push_back(p);
        }
        return out;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (GameObject* g : objects_) {
            if (!g->IsAlive() || (!includeInactive && !g->activeInHierarchy())) continue;
            if (auto p = g->GetComponent<T>()) return p;
        }
        return nullptr;
    }
    // The live components of an indexed class T (and its subclasses), in the
    // order they were attached; see ComponentIndex. Throws std::logic_error
    // for a class without an index.
    template <class T>
    ComponentRange<T> Components() const {
        return ComponentRange<T>(Index(T::StaticType()));
    }
    const ComponentIndex& Index(const TypeInfo& type) const;
    // Marks the indices listing `c` as changed (a component switched on or off).
    void Touch(const Component& c);

    // Live objects in creation order (dead ones are skipped by every search).
    const std::vector<GameObject*>& objects() const { return objects_; }
    std::vector<GameObject*> RootObjects() const;
    size_t ObjectCount() const;
    // Objects made (created or copied) and destroyed in this world so far:
    // frames where these do not move built and removed nothing (allocation
    // checks, benchmarks).
    int64_t objectsMade() const { return objectsMade_; }
    int64_t objectsDestroyed() const { return objectsDestroyed_; }

    // While a batch is open, new components wait to be awoken, so a whole scene
    // or copy is wired before any Awake runs. Batches nest.
    void BeginBatch();
    void EndBatch();

    // Main-loop steps (called by Engine).
    void RunPendingStarts();
    void UpdateAll();
    void FixedUpdateAll();
    void QuitAll();
    // Timed destructions that are due, then release of dead objects.
    void EndOfFrame(float scaledDeltaTime);
    // Destroys every object not marked to survive scene loads.
    void UnloadScene();
    // Keeps, besides what released objects left, one set of lists (and a
    // long name's buffer) the size of each live object's: with the engine's
    // blocks (ReserveBlocks), a scene just built can make as much again
    // without the heap.
    void ReserveStorage();
    void DestroyEverything();

private:
    friend class GameObject;
    friend class Transform;
    void Adopt(GameObject* g);
    void OnComponentAttached(Component* c);
    void OnActivated(GameObject* g);
    void OnDeactivated(GameObject* g);
    void Awaken(Component* c);
    void QueueStart(Component* c);
    void DestroyObjectNow(GameObject* g);
    // A new object whose lists have room for `components` (its transform
    // included) and `children`, from kept memory where there is some.
    GameObject* MakeObject(std::string name, size_t components, size_t children);
    std::string TakeName(const std::string& name);
    template <class T>
    static T TakeList(std::vector<T>& spares, size_t room);
    // Keeps a released object's lists and name for the objects to come.
    void KeepStorage(GameObject& g);
    void DestroyComponentNow(Component* c);
    // A live component's end, alone or with its object: OnDisable if it was
    // told it is enabled, OnDestroy if it woke, then dead and out of the
    // indices (its memory goes at the end of the frame).
    void TearDown(Component* c);
    void Unindex(Component* c);
    ComponentIndex& IndexById(int id) const;
    GameObject* CloneTree(const GameObject& src, Transform* parent, RemapContext& remap, std::vector<std::pair<const Component*, Component*>>& comps);

    // By TypeInfo::indexId; made on first use. Mutable: a query may make an empty one.
    mutable std::vector<std::unique_ptr<ComponentIndex>> indices_;
    std::vector<std::unique_ptr<GameObject>> owned_;
    std::vector<GameObject*> objects_;
    std::vector<Component*> behaviours_;  // started, sorted by execution order then creation
    // The members of behaviours_ whose class overrides Update / FixedUpdate, in
    // the same order: the per-frame walks skip the rest without a call.
    std::vector<Component*> updating_;
    std::vector<Component*> fixedUpdating_;
    std::vector<Component*> pendingAwake_;
    std::vector<Ref<Component>> pendingStart_;
    // Memory kept for the lists of the next batch, start round and destruction.
    std::vector<Component*> awakeSpare_;
    std::vector<Ref<Component>> startSpare_;
    std::vector<GameObject*> destroyTree_, destroyStack_;
    std::vector<GameObject*> unloadRoots_;  // UnloadScene's, kept for the next scene's
    bool destroyListsInUse_ = false;
    std::vector<std::pair<const Component*, Component*>> cloneComps_;
    // Released objects' lists and long names, emptied, for new objects.
    std::vector<std::vector<std::unique_ptr<Component>>> spareComponentLists_;
    std::vector<std::vector<Transform*>> spareChildLists_;
    std::vector<std::string> spareNames_;
    std::vector<std::pair<const Object*, Object*>> clonePairs_;
    struct Timed {
        Ref<Object> target;
        float remaining;
    };
    std::vector<Timed> timed_, timedDue_;
    int batchDepth_ = 0;
    int64_t objectsMade_ = 0, objectsDestroyed_ = 0;
    bool dirty_ = false;  // something died this frame
    uint64_t nextSeq_ = 0;
    Engine& engine_;
};

}  // namespace engine
