/*
 * Owns the scene's objects and takes their components from Awake to OnDestroy. An attached
 * component is woken at once or when the outermost batch ends; waking queues its start, and
 * RunPendingStarts puts it in the sorted lists that the per-frame calls walk. Destruction has two
 * stages: objects and components are called back and marked dead at once, while EndOfFrame later
 * drops the pointers to them and frees them. Until then a walk can meet dead entries, so it tests
 * IsAlive. Emptied lists and long names are kept as spares for new objects and copies.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/core/block_memory.h"
#include "engine/core/callback_guard.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/reflection.h"

namespace engine {

namespace {

// The least room of a spare list of children kept in reserve.
constexpr size_t kSpareChildren = 24;

// The one order for starts and per-frame calls: the lower execution order first, and among equals
// the component attached earlier.
bool Earlier(const Component* a, const Component* b, uint64_t sa, uint64_t sb) {
    int oa = a->ClassInfo().ExecutionOrder(), ob = b->ClassInfo().ExecutionOrder();
    if (oa != ob) return oa < ob;
    return sa < sb;
}

}  // namespace

World::World(Engine& engine) : engine_(engine) {}

World::~World() { DestroyEverything(); }

GameObject* World::CreateObject(const std::string& name, Transform* parent, size_t components, size_t children) {
    GameObject* p = MakeObject(TakeName(name), components, children);
    if (parent) p->transform()->SetParent(parent, false);
    return p;
}

// Takes over the caller's string with its buffer, so no spare name is used here.
GameObject* World::CreateObject(std::string&& name, Transform* parent, size_t components, size_t children) {
    GameObject* p = MakeObject(std::move(name), components, children);
    if (parent) p->transform()->SetParent(parent, false);
    return p;
}

std::string World::TakeName(const std::string& name) {
    // Short names live inside the string; longer ones take a kept buffer
    // that holds them.
    if (name.size() > std::string().capacity())
        for (size_t i = spareNames_.size(); i-- > 0;)
            if (spareNames_[i].capacity() >= name.size()) {
                std::string s = std::move(spareNames_[i]);
                // The last spare fills the gap, which avoids shifting the rest; the order of the
                // spares carries no meaning.
                spareNames_[i] = std::move(spareNames_.back());
                spareNames_.pop_back();
                s.assign(name);
                return s;
            }
    return name;
}

// Spares must be empty when handed in, as KeepStorage leaves them, since the list is returned as
// it is. With spare capacities 8, 24 and 16 and a room of 10, the walk from the back picks 16,
// passes over 24 as no smaller, and rejects 8 as too small. A room of 0 takes no spare.
template <class T>
T World::TakeList(std::vector<T>& spares, size_t room) {
    if (room > 0) {
        // The smallest that fits, so the big ones stay for big copies.
        size_t best = spares.size();
        for (size_t i = spares.size(); i-- > 0;) {
            const size_t c = spares[i].capacity();
            if (c < room || (best < spares.size() && c >= spares[best].capacity())) continue;
            best = i;
            if (c == room) break;
        }
        if (best < spares.size()) {
            T list = std::move(spares[best]);
            spares[best] = std::move(spares.back());
            spares.pop_back();
            return list;
        }
    }
    T list;
    list.reserve(room);
    return list;
}

// owned_ holds the object's lifetime and objects_ a plain pointer for walks, both in creation
// order. Asking for 3 children gives room for at least 16; asking for 0 leaves the child list as
// it was made.
GameObject* World::MakeObject(std::string name, size_t components, size_t children) {
    auto g = std::unique_ptr<GameObject>(new GameObject(std::move(name), TakeList(spareComponentLists_, components)));
    GameObject* p = g.get();
    // An object with children often gets more (a plate, what it carries).
    if (children > 0) p->transform_->children_ = TakeList(spareChildLists_, std::max<size_t>(children, 16));
    p->world_ = this;
    ++objectsMade_;
    owned_.push_back(std::move(g));
    objects_.push_back(p);
    return p;
}

void World::KeepStorage(GameObject& g) {
    // Emptied here, while the object is whole (its components go in their
    // usual order), so only the object's own memory is left to free.
    if (Transform* t = g.transform_; t && t->children_.capacity() > 0) {
        // Must come before the components are cleared: the Transform holding this list is one of
        // them and is freed with them.
        std::vector<Transform*> c = std::move(t->children_);
        c.clear();
        spareChildLists_.push_back(std::move(c));
    }
    std::vector<std::unique_ptr<Component>> list = std::move(g.components_);
    list.clear();
    g.transform_ = nullptr;  // went with the list
    spareComponentLists_.push_back(std::move(list));
    if (g.name_.capacity() > std::string().capacity()) spareNames_.push_back(std::move(g.name_));
}

void World::BeginBatch() { ++batchDepth_; }

// Only the end of the outermost batch wakes anything, and a call with no batch open is ignored.
// Components on objects still inactive are passed over here; OnActivated wakes them later.
void World::EndBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    // Every copy of a template ends a batch: the two lists trade their
    // memory instead of making a new one each time.
    std::vector<Component*> list = std::move(awakeSpare_);
    list.clear();
    // The walk below has a list of its own, because an Awake may open another batch and so fill
    // pendingAwake_ again.
    list.swap(pendingAwake_);
    for (Component* c : list)
        if (c->IsAlive() && c->gameObject()->activeInHierarchy()) Awaken(c);
    list.clear();
    // A batch ended inside a callback may already have put its memory back, so the larger of the
    // two is kept.
    if (list.capacity() > awakeSpare_.capacity()) awakeSpare_ = std::move(list);
}

// Makes the index on first request. The table holds pointers, so a reference to one index stays
// good when a higher id makes the table grow.
ComponentIndex& World::IndexById(int id) const {
    if (static_cast<size_t>(id) >= indices_.size()) indices_.resize(static_cast<size_t>(id) + 1);
    auto& p = indices_[static_cast<size_t>(id)];
    if (!p) {
        p = std::make_unique<ComponentIndex>(id);
        p->items_.reserve(64);  // an index made in play grows without the heap for a while
    }
    return *p;
}

const ComponentIndex& World::Index(const TypeInfo& type) const {
    if (type.indexId < 0) throw std::logic_error(type.name + " has no component index (ClassBuilder::Indexed)");
    return IndexById(type.indexId);
}

void World::Touch(const Component& c) {
    if (!c.indexed_) return;
    for (int id : c.ClassInfo().worldIndices) IndexById(id).Touch();
}

void World::Unindex(Component* c) {
    if (!c->indexed_) return;
    // Cleared first, so a second call finds nothing to remove. Slot k belongs to the k-th id of
    // the class, just as OnComponentAttached filled it.
    c->indexed_ = false;
    const auto& ids = c->ClassInfo().worldIndices;
    for (size_t k = 0; k < ids.size(); ++k) IndexById(ids[k]).Remove(c->indexSlots_[k]);
}

// The sequence number records the order of attachment and later breaks ties between equal
// execution orders. Indexing happens before any waking, so a component is listed even while its
// object is inactive or a batch is open.
void World::OnComponentAttached(Component* c) {
    c->seq_ = nextSeq_++;
    if (const auto& ids = c->ClassInfo().worldIndices; !ids.empty()) {
        for (size_t k = 0; k < ids.size(); ++k) c->indexSlots_[k] = IndexById(ids[k]).Add(c);
        c->indexed_ = true;
    }
    if (dynamic_cast<Transform*>(c)) return;
    if (batchDepth_ > 0) {
        pendingAwake_.push_back(c);
        return;
    }
    if (c->gameObject()->activeInHierarchy()) Awaken(c);
}

void World::Awaken(Component* c) {
    if (c->awoken_ || !c->IsAlive()) return;
    // Set before the callback, so an Awake that leads back here, say by activating its own object,
    // isn't run twice.
    c->awoken_ = true;
    GuardCallback(c, "Awake", [&] { c->Awake(); });
    if (!c->IsAlive()) return;
    // Asked anew after Awake, which may have disabled the component, deactivated its object or
    // caused OnEnable to be sent already. enabledNotified_ pairs the two callbacks: OnDisable is
    // sent only while it is set.
    if (c->enabled && c->gameObject()->activeInHierarchy() && !c->enabledNotified_) {
        c->enabledNotified_ = true;
        GuardCallback(c, "OnEnable", [&] { c->OnEnable(); });
    }
    QueueStart(c);
}

// The flag keeps a component from being queued twice while its start is waiting.
void World::QueueStart(Component* c) {
    if (c->started_ || c->startQueued_) return;
    c->startQueued_ = true;
    pendingStart_.emplace_back(c);
}

void World::OnActivated(GameObject* g) {
    if (batchDepth_ > 0) {
        // A component can end up in the list twice this way; awoken_ makes the second waking do
        // nothing.
        for (auto& c : g->components_)
            if (!c->awoken_ && !dynamic_cast<Transform*>(c.get())) pendingAwake_.push_back(c.get());
        return;
    }
    // Walked by index with the size read each time, since a callback may attach a component and
    // move the list's storage. Dead components stay in place until EndOfFrame, so the positions
    // don't shift.
    for (size_t i = 0; i < g->components_.size(); ++i) {
        Component* c = g->components_[i].get();
        if (!c->IsAlive() || dynamic_cast<Transform*>(c)) continue;
        if (!c->awoken_) {
            Awaken(c);
            continue;
        }
        if (c->enabled && !c->enabledNotified_) {
            c->enabledNotified_ = true;
            GuardCallback(c, "OnEnable", [&] { c->OnEnable(); });
        }
        // Needed for an object that was inactive when its start came up: RunPendingStarts dropped
        // that entry, so it has to be queued again.
        if (!c->started_) QueueStart(c);
    }
}

void World::OnDeactivated(GameObject* g) {
    for (size_t i = 0; i < g->components_.size(); ++i) {
        Component* c = g->components_[i].get();
        // Components that never got OnEnable, or already got OnDisable, are left out.
        if (c->IsAlive() && c->enabledNotified_) {
            c->enabledNotified_ = false;
            GuardCallback(c, "OnDisable", [&] { c->OnDisable(); });
        }
    }
}

void World::RunPendingStarts() {
    // Starts may create objects whose own starts join the next round.
    for (int round = 0; round < 64 && !pendingStart_.empty(); ++round) {
        std::vector<Ref<Component>> list = std::move(startSpare_);
        list.clear();
        list.swap(pendingStart_);
        // Sequence numbers are unique, so this is the stable order, without
        // std::stable_sort's heap buffer.
        std::sort(list.begin(), list.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
            Component* ca = a.RawUnchecked();
            Component* cb = b.RawUnchecked();
            return Earlier(ca, cb, ca->seq_, cb->seq_);
        });
        for (auto& r : list) {
            Component* c = r.get();
            if (!c) continue;
            // Cleared before the test for an active object, so that a start skipped here can be
            // queued again on activation.
            c->startQueued_ = false;
            if (c->started_ || !c->gameObject()->activeInHierarchy()) continue;
            c->started_ = true;
            auto earlier = [](Component* a, Component* b) { return Earlier(a, b, a->seq_, b->seq_); };
            // Keeps the list sorted without sorting it again. With (order, sequence) entries (0,
            // 3), (0, 9) and (5, 4), a component with (0, 7) goes between the first two.
            auto insertSorted = [&](std::vector<Component*>& into) {
                into.insert(std::upper_bound(into.begin(), into.end(), c, earlier), c);
            };
            insertSorted(behaviours_);
            // A class without a reflection table of its own shows its base's:
            // only an exact table says a callback is the empty default.
            const TypeInfo& type = c->ClassInfo();
            const bool exact = type.cpp == typeid(*c);
            if (!exact || type.overridesUpdate) insertSorted(updating_);
            if (!exact || type.overridesFixedUpdate) insertSorted(fixedUpdating_);
            GuardCallback(c, "Start", [&] { c->Start(); });
        }
        list.clear();
        if (list.capacity() > startSpare_.capacity()) startSpare_ = std::move(list);
    }
}

void World::UpdateAll() {
    for (size_t i = 0; i < updating_.size(); ++i) {
        Component* c = updating_[i];
        // Tested just before each call, so a component that an earlier Update destroyed, disabled
        // or deactivated is skipped in the same pass.
        if (!c->IsAlive() || !c->enabled || !c->gameObject_->activeInHierarchy_) continue;
        GuardCallback(c, "Update", [&] { c->Update(); });
    }
}

void World::FixedUpdateAll() {
    for (size_t i = 0; i < fixedUpdating_.size(); ++i) {
        Component* c = fixedUpdating_[i];
        if (!c->IsAlive() || !c->enabled || !c->gameObject_->activeInHierarchy_) continue;
        GuardCallback(c, "FixedUpdate", [&] { c->FixedUpdate(); });
    }
}

// Reaches only components whose start has been run, but disabled ones and those on inactive
// objects too.
void World::QuitAll() {
    for (size_t i = 0; i < behaviours_.size(); ++i) {
        Component* c = behaviours_[i];
        if (c->IsAlive()) GuardCallback(c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
    }
}

// A delay of zero or less acts at once. A delayed target is held by a Ref, so it may be destroyed
// in some other way before its time is up; EndOfFrame then finds nothing to destroy.
void World::Destroy(Object* o, float delaySeconds) {
    if (!o || !o->IsAlive()) return;
    if (delaySeconds > 0) {
        timed_.push_back({Ref<Object>(o), delaySeconds});
        return;
    }
    if (auto g = dynamic_cast<GameObject*>(o)) DestroyObjectNow(g);
    else if (auto c = dynamic_cast<Component*>(o)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Warning("a Transform can't be destroyed on its own; destroy its object");
            return;
        }
        DestroyComponentNow(c);
    }
}

// The component is still alive and indexed during both callbacks and is marked dead only after
// them. One that was never woken gets no OnDestroy.
void World::TearDown(Component* c) {
    if (c->enabledNotified_) {
        c->enabledNotified_ = false;
        GuardCallback(c, "OnDisable", [&] { c->OnDisable(); });
    }
    if (c->awoken_) GuardCallback(c, "OnDestroy", [&] { c->OnDestroy(); });
    c->MarkDead();
    Unindex(c);
}

void World::DestroyComponentNow(Component* c) {
    if (!c->IsAlive()) return;
    TearDown(c);
    // The memory and the entries in the lists remain; this tells EndOfFrame that there is
    // something to sweep.
    dirty_ = true;
}

void World::DestroyObjectNow(GameObject* g) {
    if (!g->IsAlive()) return;
    // The lists are kept between destructions; one from inside an
    // OnDestroy below makes its own.
    std::vector<GameObject*> ownTree, ownStack;
    const bool useKept = !destroyListsInUse_;
    std::vector<GameObject*>& tree = useKept ? destroyTree_ : ownTree;
    std::vector<GameObject*>& stack = useKept ? destroyStack_ : ownStack;
    // Gives the kept lists back however the function is left, by an exception too. A nested call
    // has `on` false and so leaves the flag to the outer one.
    struct InUse {
        bool& flag;
        bool on;
        ~InUse() {
            if (on) flag = false;
        }
    } inUse{destroyListsInUse_, useKept};
    destroyListsInUse_ = true;
    tree.clear();
    stack.assign(1, g);
    while (!stack.empty()) {
        GameObject* x = stack.back();
        stack.pop_back();
        if (!x->IsAlive()) continue;
        tree.push_back(x);
        auto& ch = x->transform()->children();
        // Pushed in reverse so that they are popped in child order. For A with children B and C,
        // and D below B, the tree becomes A, B, D, C: a parent is torn down before its children.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    // Dead first, so nothing in the subtree is found or called while it goes.
    for (GameObject* x : tree) x->MarkDead();
    objectsDestroyed_ += static_cast<int64_t>(tree.size());
    // Only the top is unhooked, since the links inside the subtree go with it. This is done before
    // the callbacks, so a living parent no longer lists the object while they run.
    if (Transform* p = g->transform()->parent(); p && p->IsAlive()) {
        auto& c = p->children_;
        c.erase(std::remove(c.begin(), c.end(), g->transform()), c.end());
        g->transform()->parent_ = nullptr;
        g->transform()->MarkStale();
        // A fresh stamp, so a cache that compares ReparentClock with its last reading notices that
        // the hierarchy changed.
        Transform::reparentClock_ = ++Transform::clock_;
    }
    for (GameObject* x : tree) {
        for (size_t i = 0; i < x->components_.size(); ++i) {
            Component* c = x->components_[i].get();
            if (c->IsAlive()) TearDown(c);
        }
    }
    dirty_ = true;
}

void World::DontDestroyOnLoad(GameObject* o) {
    if (!o) return;
    GameObject* root = o->transform()->root()->gameObject();
    // The mark goes on the root because UnloadScene looks at roots only; the whole tree around the
    // object is kept with it.
    root->dontDestroyOnLoad_ = true;
}

// A linear walk in creation order: the oldest active object with the name wins, and inactive ones
// aren't found.
GameObject* World::Find(const std::string& name) const {
    for (GameObject* g : objects_)
        if (g->IsAlive() && g->activeInHierarchy_ && g->name_ == name) return g;
    return nullptr;
}

GameObject* World::FindWithTag(const std::string& tag) const {
    for (GameObject* g : objects_)
        if (g->IsAlive() && g->activeInHierarchy_ && g->tag_ == tag) return g;
    return nullptr;
}

// Returns a list of its own, so a caller may destroy or create objects while walking it.
std::vector<GameObject*> World::RootObjects() const {
    std::vector<GameObject*> out;
    for (GameObject* g : objects_)
        if (g->IsAlive() && !g->transform()->parent()) out.push_back(g);
    return out;
}

size_t World::ObjectCount() const {
    size_t n = 0;
    // Objects destroyed since the last sweep are still in the list, so its size would count too
    // many.
    for (GameObject* g : objects_) n += g->IsAlive();
    return n;
}

void World::EndOfFrame(float scaledDeltaTime) {
    if (!timed_.empty()) {
        // Those still waiting close up in order, the due ones go to a kept
        // list in order (std::stable_partition would take a heap buffer).
        std::vector<Timed> due = std::move(timedDue_);
        due.clear();
        size_t kept = 0;
        // With remaining times 2, 1, 3 and a step of 1, the first stays with 1, the second is due
        // at 0, and the third moves into its place with 2. An entry whose target is already gone
        // counts as due, which removes it.
        for (size_t i = 0; i < timed_.size(); ++i) {
            Timed& t = timed_[i];
            t.remaining -= scaledDeltaTime;
            if (t.remaining > 0 && t.target) {
                if (kept != i) timed_[kept] = std::move(t);
                ++kept;
            } else {
                due.push_back(std::move(t));
            }
        }
        timed_.erase(timed_.begin() + static_cast<std::ptrdiff_t>(kept), timed_.end());
        // Runs after timed_ is settled, because an OnDestroy may add delayed destructions to it.
        // Those first count down in the next call.
        for (auto& t : due)
            if (Object* o = t.target.get()) Destroy(o);
        due.clear();
        if (due.capacity() > timedDue_.capacity()) timedDue_ = std::move(due);
    }
    if (!dirty_) return;
    dirty_ = false;
    // The order matters from here: the tests read IsAlive through plain pointers, so the indices
    // and lists must let go of dead components and objects before their memory is freed below.
    for (auto& index : indices_)
        if (index) index->Compact();
    for (auto* list : {&behaviours_, &updating_, &fixedUpdating_})
        list->erase(std::remove_if(list->begin(), list->end(), [](Component* c) { return !c->IsAlive(); }), list->end());
    pendingAwake_.erase(
        std::remove_if(pendingAwake_.begin(), pendingAwake_.end(), [](Component* c) { return !c->IsAlive(); }),
        pendingAwake_.end());
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](GameObject* g) { return !g->IsAlive(); }),
                   objects_.end());
    for (GameObject* g : objects_) {
        auto& cs = g->components_;
        // Frees components destroyed on their own, whose objects live on.
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](const std::unique_ptr<Component>& c) { return !c->IsAlive(); }),
                 cs.end());
    }
    // Children of dead parents are dead too, so whole subtrees go together.
    for (auto& g : owned_)
        if (!g->IsAlive()) KeepStorage(*g);
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [](const std::unique_ptr<GameObject>& g) { return !g->IsAlive(); }),
                 owned_.end());
}

// Tops the spares up to one component list and one child list for each living object, and one name
// buffer for each long name. With 10 living objects and 4 spare component lists, 6 are added.
void World::ReserveStorage() {
    size_t lists = spareComponentLists_.size(), children = spareChildLists_.size(), names = spareNames_.size();
    size_t wantLists = 0, wantChildren = 0, wantNames = 0;
    for (GameObject* g : objects_) {
        if (!g->IsAlive()) continue;
        // Room for a few more than this object's, so a copy of a template
        // with more components or children finds a list too: a burst of
        // particles has a child for each (the game's have up to 20), and
        // several of them may be alive at once.
        if (++wantLists > lists) spareComponentLists_.emplace_back().reserve(std::max<size_t>(g->components_.size(), 8));
        if (++wantChildren > children)
            spareChildLists_.emplace_back().reserve(std::max<size_t>(g->transform_->children_.size(), kSpareChildren));
        if (g->name_.size() > std::string().capacity() && ++wantNames > names)
            spareNames_.emplace_back().reserve(g->name_.size());
    }
    auto twice = [](auto& list, size_t atLeast) { list.reserve(std::max(list.size() * 2, atLeast)); };
    const size_t n = objects_.size();
    twice(owned_, n);
    twice(objects_, n);
    twice(behaviours_, 0);
    twice(updating_, 0);
    twice(fixedUpdating_, 0);
    twice(pendingAwake_, 64);
    twice(awakeSpare_, 64);
    twice(pendingStart_, 64);
    twice(startSpare_, 64);
    twice(timed_, 64);
    twice(timedDue_, 64);
    // An object has one parent, so it enters each of these lists at most once in a destruction;
    // room for all present objects is enough for them.
    destroyTree_.reserve(n);
    destroyStack_.reserve(n);
    for (auto& index : indices_)
        if (index) index->items_.reserve(4 * index->items_.size() + 64);
    ReserveBlocks();
}

void World::UnloadScene() {
    // Gathered before anything is destroyed, since an OnDestroy may create objects and so change
    // objects_ during the walk.
    std::vector<GameObject*>& roots = unloadRoots_;
    roots.clear();
    roots.reserve(objects_.size());
    for (GameObject* g : objects_)
        if (g->IsAlive() && !g->transform()->parent()) roots.push_back(g);
    for (GameObject* g : roots)
        if (!g->dontDestroyOnLoad_) DestroyObjectNow(g);
    roots.clear();
    timed_.clear();
    // Frees the dead objects now, so plain pointers to them must not be used after this call.
    EndOfFrame(0);
}

void World::DestroyEverything() {
    for (GameObject* g : RootObjects()) DestroyObjectNow(g);
    // Cleared after the callbacks above, which may have added to these lists.
    timed_.clear();
    pendingStart_.clear();
    EndOfFrame(0);
    // An object created by an OnDestroy can still be alive here. The lists of plain pointers are
    // emptied before owned_ frees it.
    behaviours_.clear();
    updating_.clear();
    fixedUpdating_.clear();
    objects_.clear();
    owned_.clear();
}

// Builds the copied objects and components but doesn't fill in the components' fields; Instantiate
// does that from `comps`. Must run inside a batch, or Attach could wake a component before its
// values are there. `remap` receives each source object and component that is copied, with its
// copy.
GameObject* World::CloneTree(const GameObject& src, Transform* parent, RemapContext& remap,
                             std::vector<std::pair<const Component*, Component*>>& comps) {
    // Room for every component and child at once, not grown one by one.
    GameObject* g = MakeObject(TakeName(src.name()), src.components_.size(), src.transform()->children_.size());
    g->tag_ = src.tag_;
    g->layer_ = src.layer_;
    g->activeSelf_ = src.activeSelf_;
    // Worked out directly from the parent, which the recursion has already set up, so no
    // activation callbacks run for the copy.
    g->activeInHierarchy_ = src.activeSelf_ && (parent ? parent->gameObject()->activeInHierarchy_ : true);
    Transform* t = g->transform();
    t->localPosition_ = src.transform()->localPosition_;
    t->localRotation_ = src.transform()->localRotation_;
    t->localScale_ = src.transform()->localScale_;
    t->MarkStale();
    if (parent) {
        t->parent_ = parent;
        parent->children_.push_back(t);
        // The stamp taken when the Transform was made serves for its new parent as well, and
        // parentStamp_ starts out equal to it, so the clock isn't advanced again.
        Transform::reparentClock_ = t->stamp_;
        for (Transform* p = parent; p; p = p->parent_) p->descendantStamp_ = t->stamp_;
    }
    remap.Add(&src, g);
    remap.Add(src.transform(), t);
    for (auto& sc : src.components_) {
        // The new object already has its own Transform, whose values were copied above. Dead
        // components, and those of classes without newObject, get no copy.
        if (!sc->IsAlive() || dynamic_cast<const Transform*>(sc.get())) continue;
        if (!sc->ClassInfo().newObject) continue;
        std::unique_ptr<Component> c(dynamic_cast<Component*>(sc->ClassInfo().newObject()));
        Component* p = c.get();
        g->Attach(std::move(c));
        remap.Add(sc.get(), p);
        comps.emplace_back(sc.get(), p);
    }
    for (Transform* ch : src.transform()->children_)
        if (ch->IsAlive()) CloneTree(*ch->gameObject(), t, remap, comps);
    return g;
}

GameObject* World::Instantiate(const GameObject& source, Transform* parent) {
    Vec3 p = source.transform()->localPosition_;
    Quat r = source.transform()->localRotation_;
    GameObject* g = nullptr;
    // Holds back the awakes until the fields are copied and the parent is set, so an Awake sees
    // the finished copy.
    BeginBatch();
    RemapContext remap;
    remap.pairs.swap(clonePairs_);  // the last copy's memory
    remap.pairs.clear();
    // Done with before any callback can copy again (the awakes wait for the
    // end of the batch), so one list serves every copy.
    std::vector<std::pair<const Component*, Component*>>& comps = cloneComps_;
    comps.clear();
    g = CloneTree(source, nullptr, remap, comps);
    // All pairs are in by now. Fields are copied in a second pass because a component may refer to
    // one that is cloned after it.
    remap.Seal();
    for (auto& [s, d] : comps)
        for (const FieldInfo* f : s->ClassInfo().AllFields()) {
            // A static field belongs to the class, not to the copy. A field whose type has no copy
            // function keeps the value its constructor gave it.
            if (f->isStatic || !f->type->copy) continue;
            f->type->copy(FieldAddress(d, *f), FieldAddress(const_cast<Component*>(s), *f), remap);
        }
    clonePairs_.swap(remap.pairs);
    if (parent) {
        g->transform()->SetParent(parent, false);
        g->transform()->localPosition_ = p;
        g->transform()->localRotation_ = r;
        g->transform()->MarkStale();
    }
    // Wakes the copy's components unless a caller has a batch open; then they wait for that one.
    EndBatch();
    return g;
}

GameObject* World::Instantiate(const GameObject& source, Vec3 position, Quat rotation, Transform* parent) {
    // Keeps the inner Instantiate from waking anything: its EndBatch only lowers the depth, so
    // every Awake sees the pose set below.
    BeginBatch();
    GameObject* g = Instantiate(source, nullptr);
    // The copy has no parent yet, so these local values are its world pose, and SetParent is then
    // told to keep that pose.
    g->transform()->localPosition_ = position;
    g->transform()->localRotation_ = rotation;
    g->transform()->MarkStale();
    if (parent) g->transform()->SetParent(parent, true);
    EndBatch();
    return g;
}

}  // namespace engine
