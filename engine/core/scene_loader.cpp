/*
 * Turns scene and template JSON into trees of GameObjects in two passes. Builder::Build walks the
 * descriptions from the top down, creates objects and components, lists ids and names in the
 * LoadContext and queues each component's JSON; ApplyFields then reads the queued fields, so a
 * reference may name an object described later. The queue and the lookup hold plain pointers into
 * the parsed document, which has to outlive both. A scene is built inside one World batch, checked
 * as a whole and taken out again on an exception, while a template is built into a Prefab without
 * a world. Problems end in LoadContext::Fail, which puts the file and the JSON path before the
 * message.
 */
#include "engine/core/scene_loader.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/json_nesting.h"
#include "engine/core/one_line.h"
#include "engine/core/world.h"
#include "engine/core/reflection.h"

namespace engine {

// An empty path stands for the whole document and is shown as "/": file "a.json" with problem
// "bad" gives "a.json: /: bad".
void LoadContext::Fail(const std::string& jsonPath, const std::string& problem) const {
    // Keys and texts of the file appear in the path and the problem; a line
    // break in one must not split the message.
    throw LoadError(OneLine(file_ + ": " + (jsonPath.empty() ? std::string("/") : jsonPath) + ": " + problem));
}

namespace {

// A T from a free list of its kind, cleared and handed back when the lease
// ends: a reload finds the lists of the last load with their memory. Loads
// nest (a scene's template is read while the scene is), hence a list.
template <class T>
class Lease {
public:
    // T needs a default constructor and a Clear() that drops contents but may keep memory. Copying
    // is deleted because two leases on one pointer would hand it back twice.
    Lease() : p_(Take()) {}
    ~Lease() { Give(p_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }

    // Ownership passes to the caller as a raw pointer, to be ended by Give. LoadContext uses this
    // pair directly, because its Lookup is taken only when a first object is added.
    static T* Take() {
        auto& f = spare();
        if (f.empty()) return new T;
        T* p = f.back().release();
        f.pop_back();
        return p;
    }
    // Runs from destructors, so no exception may leave it. If the list can't grow, no unique_ptr
    // has taken `p` yet, and deleting it here frees it exactly once.
    static void Give(T* p) {
        p->Clear();
        try {
            spare().emplace_back(p);
        } catch (...) {
            delete p;
        }
    }

private:
    // One list per T and per thread, so no lock is needed. An item joins the list of the thread
    // that gives it back, and the list's items are freed when that thread ends.
    static std::vector<std::unique_ptr<T>>& spare() {
        thread_local std::vector<std::unique_ptr<T>> f;
        return f;
    }
    T* p_;
};

}  // namespace

// Ids and names sorted once all objects are in (references are resolved after
// that), so a lookup is a binary search and adding an object no map node.
struct LoadContext::Lookup {
    // `key` is borrowed, not owned. `seq` is the position at insertion and breaks ties between
    // equal keys, because std::sort alone doesn't keep their order.
    struct Entry {
        const std::string* key;
        size_t seq;
        GameObject* g;
        bool operator<(const Entry& o) const {
            int c = key->compare(*o.key);
            return c != 0 ? c < 0 : seq < o.seq;
        }
    };
    std::vector<Entry> ids, names;
    // False from each AddObject until the next FindObject, which sorts both lists together.
    bool sorted = true;
    void Clear() {
        ids.clear();
        names.clear();
        sorted = true;
    }
    // The entries under `key`, in the order they were added.
    static std::pair<const Entry*, const Entry*> Range(const std::vector<Entry>& list, const std::string& key) {
        // Needs a sorted list. For keys a, b, b, c and key "b", lo is index 1 and hi is index 3; a
        // key that is absent gives lo == hi.
        auto lo = std::partition_point(list.begin(), list.end(), [&](const Entry& e) { return e.key->compare(key) < 0; });
        auto hi = std::partition_point(lo, list.end(), [&](const Entry& e) { return e.key->compare(key) == 0; });
        return {list.data() + (lo - list.begin()), list.data() + (hi - list.begin())};
    }
};

LoadContext::LoadContext(std::string file) : file_(std::move(file)) {}

// No object added means no Lookup was taken, so there is nothing to hand back.
LoadContext::~LoadContext() {
    if (lookup_) Lease<Lookup>::Give(lookup_);
}

// Returns null for an unknown text and also for a name that several objects share; the caller
// can't tell the two apart. An id wins over an equal name. The method is const yet sorts, since
// only the pointer lookup_ is const here, not what it points to.
GameObject* LoadContext::FindObject(const std::string& idOrName) const {
    if (!lookup_) return nullptr;
    Lookup& l = *lookup_;
    if (!l.sorted) {
        std::sort(l.ids.begin(), l.ids.end());
        std::sort(l.names.begin(), l.names.end());
        l.sorted = true;
    }
    // A repeated id: the last object with it.
    if (auto [lo, hi] = Lookup::Range(l.ids, idOrName); lo != hi) return (hi - 1)->g;
    // Ids may repeat, but a name has to be unique to count: with two objects named "Door" this
    // range has length 2 and the search ends in null.
    if (auto [lo, hi] = Lookup::Range(l.names, idOrName); hi - lo == 1) return lo->g;
    return nullptr;
}

void LoadContext::AddObject(const std::string& id, const std::string& name, GameObject* g) {
    if (!lookup_) lookup_ = Lease<Lookup>::Take();
    Lookup& l = *lookup_;
    // The list's size serves as the sequence number. It stays above all earlier ones even if the
    // list has been sorted in between, so "last added" keeps its meaning.
    if (!id.empty()) l.ids.push_back({&id, l.ids.size(), g});
    l.names.push_back({&name, l.names.size(), g});
    l.sorted = false;
}

namespace {
std::string LineAndColumn(const std::string& text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}
}  // namespace

Json SceneLoader::ParseJson(const std::string& text, const std::string& file) {
    // The depth is checked on the raw text, before the parser runs. Build calls itself for nested
    // children, so this limit also bounds its recursion for documents parsed here.
    if (auto deep = FirstTooDeep(text))
        throw LoadError(file + ": " + LineAndColumn(text, *deep) + ": lists and objects nested deeper than " +
                        std::to_string(kMaxJsonNesting) + " levels");
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        // Cuts the library's own prefix off the message, if the expected words are found;
        // otherwise the whole text is kept.
        if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
        // The parser counts bytes from 1 while LineAndColumn takes an offset from 0, hence the
        // minus one. A byte of 0 is left at the start of the text.
        throw LoadError(OneLine(file + ": " + LineAndColumn(text, e.byte ? e.byte - 1 : 0) + ": not valid JSON: " + what));
    } catch (const Json::out_of_range& e) {
        // A number too large for a double ("1e400"): the parser names the
        // number but not where it stands, so look for its first appearance.
        std::string what = e.what();
        if (auto p = what.find("number overflow"); p != std::string::npos) what = what.substr(p);
        size_t q = what.find('\'');
        size_t at = std::string::npos;
        if (q != std::string::npos && what.size() > q + 2) at = text.find(what.substr(q + 1, what.size() - q - 2));
        throw LoadError(OneLine(file + ": " + LineAndColumn(text, at == std::string::npos ? 0 : at) +
                                ": not valid JSON: " + what));
    }
    return {};
}

namespace {

// `jsonPath()` makes the path's text, asked for only when a message needs it.
template <class PathFn>
void ReadFieldsAt(void* obj, const TypeInfo& type, const Json& j, LoadContext& ctx, const PathFn& jsonPath,
                  std::initializer_list<const char*> skipKeys) {
    // `j` should be an object, as its keys are read through the iterator. Fields are set in the
    // order the document yields them, and keys that are left out keep the value the object already
    // has.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool skip = false;
        for (const char* k : skipKeys) skip |= it.key() == k;
        if (skip) continue;
        const FieldInfo* f = type.FindField(it.key());
        // A static field exists in the table but doesn't belong to one object, so a file naming it
        // gets the same answer as for an unknown key.
        if (!f || f->isStatic) ctx.Fail(jsonPath() + "/" + it.key(), "unknown field of " + type.name);
        // FindField can return a field declared in a base class. Its address has to be worked out
        // from a pointer to that class, which may differ from `obj`.
        void* field = f->address(type.CastTo(obj, *f->owner));
        try {
            f->type->read(field, it.value(), ctx);
        } catch (const FieldError& e) {
            // A FieldError carries the path inside the value, which is added after the key; a
            // LoadError has none to add.
            ctx.Fail(jsonPath() + "/" + it.key() + e.path(), e.what());
        } catch (const LoadError& e) {
            ctx.Fail(jsonPath() + "/" + it.key(), e.what());
        }
        // The range is tested on the stored value, so a bad value is already in the object when
        // this fails. The object is not restored here.
        if (f->ranged)
            if (std::string why = f->RangeProblem(field); !why.empty()) ctx.Fail(jsonPath() + "/" + it.key(), why);
    }
    // Class checks run after the last field, because they may compare several fields. They run
    // even if `j` names no field at all.
    if (ValueProblem p = SceneLoader::FirstProblem(obj, type); !p.problem.empty())
        ctx.Fail(jsonPath() + p.path, p.problem);
}

}  // namespace

// Goes from the class itself up through its bases and stops at the first problem, so a derived
// class's finding hides those of its bases. A null `type.base` ends the walk.
ValueProblem SceneLoader::FirstProblem(const void* obj, const TypeInfo& type) {
    for (const TypeInfo* k = &type; k; k = k->base)
        for (auto& check : k->checks) {
            // Each check expects a pointer to the class that registered it, hence the cast per
            // level. The const_cast is there because CastTo takes a plain void pointer.
            ValueProblem p = check(type.CastTo(const_cast<void*>(obj), *k));
            if (!p.problem.empty()) return p;
        }
    return {};
}

void SceneLoader::ReadFields(void* obj, const TypeInfo& type, const Json& j, LoadContext& ctx,
                             const std::string& jsonPath, std::initializer_list<const char*> skipKeys) {
    ReadFieldsAt(obj, type, j, ctx, [&] { return jsonPath; }, skipKeys);
}

namespace {

// Where a description stands in the file, as steps up to the top rather than
// text: the text ("/objects/3/children/2") is made only for a message.
struct PathStep {
    int up;           // the step above; -1 at the top
    const char* key;  // "objects", "children", "components", "overrides", "object"
    size_t index;     // npos: the key alone
};

struct Pending {
    Component* component;
    const TypeInfo* type;
    // Points into the parsed document; the callers keep that document until ApplyFields is done.
    const Json* json;
    int step;
    bool isOverride;  // an entry of "overrides": its "child" key is no field
};

// What a Builder lists while it reads a file, kept for the next file.
struct BuildLists {
    std::vector<PathStep> steps;
    std::vector<Pending> pending;
    // One entry per description. A template copy adds its root alone; the objects inside it are
    // found by walking the tree.
    std::vector<GameObject*> created;
    std::vector<int> createdStep;  // the step of created[i]'s description
    std::vector<GameObject*> all;  // Contents' objects
    void Clear() {
        steps.clear();
        pending.clear();
        created.clear();
        createdStep.clear();
        all.clear();
    }
};

// Passing this test only means that the key is known. A key added to kSceneObjectKeys also needs
// code in Build, or it would be accepted and ignored.
bool IsObjectKey(const std::string& k) {
    for (std::string_view key : kSceneObjectKeys)
        if (k == key) return true;
    return false;
}

// Builds object trees, then sets component fields once every object of the
// file exists (references may point forward).
class Builder {
public:
    // Either `world` or `prefab` is given, the other is null: a scene builds into a world, a
    // template into a prefab. Build and Discard choose by world_.
    Builder(LoadContext& ctx, World* world, Prefab* prefab) : ctx_(ctx), world_(world), prefab_(prefab) {}

    // Steps are referred to by index, since the vector may move when it grows. Only the pointer
    // `key` is stored, so it must outlive the Builder; the callers pass literals.
    int Step(int up, const char* key, size_t index = std::string::npos) {
        l_->steps.push_back({up, key, index});
        return static_cast<int>(l_->steps.size()) - 1;
    }
    // Recurses up to -1, which yields the empty text. Steps {-1, "objects", 3} and {0, "children",
    // 2} give "/objects/3/children/2".
    std::string PathText(int step) const {
        if (step < 0) return "";
        const PathStep& s = l_->steps[static_cast<size_t>(step)];
        std::string out = PathText(s.up) + "/" + s.key;
        if (s.index != std::string::npos) out += "/" + std::to_string(s.index);
        return out;
    }
    // `suffix` is either empty or starts with '/', as it is joined on without a separator.
    [[noreturn]] void Fail(int step, std::string_view suffix, const std::string& problem) const {
        ctx_.Fail(PathText(step) + std::string(suffix), problem);
    }

    // Makes the object and its whole subtree, parent before children; a null `parent` means a top
    // object. Component fields are not set here but queued, while name, tag, layer and transform
    // values take effect at once.
    GameObject* Build(const Json& j, int step, Transform* parent) {
        if (!j.is_object()) Fail(step, "", "expected an object description, got " + detail::Describe(j));
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!IsObjectKey(it.key())) Fail(step, "/" + it.key(), "unknown key of an object");

        const Json* components = j.contains("components") ? &j["components"] : nullptr;
        const Json* children = j.contains("children") ? &j["children"] : nullptr;
        // Runs before the lists are known to be arrays. Anything else counts as 0 here and is
        // refused further down.
        auto listSize = [](const Json* list) { return list && list->is_array() ? list->size() : 0; };

        GameObject* g = nullptr;
        if (j.contains("overrides") && !j.contains("template"))
            Fail(step, "/overrides", "overrides need a \"template\" to apply to");
        if (j.contains("template")) {
            if (!world_) Fail(step, "/template", "a template can't include another template");
            if (!j["template"].is_string()) Fail(step, "/template", "expected a template path");
            Prefab* p = nullptr;
            try {
                p = Assets::Load<Prefab>(j["template"].get_ref<const std::string&>());
            } catch (const LoadError& e) {
                // The template's own message, with its file and path, becomes the problem at this
                // place, so the final text names both files.
                Fail(step, "/template", e.what());
            }
            // The shared prefab stays as it is; overrides and the keys below change only this
            // copy.
            g = world_->Instantiate(*p->root(), parent);
            // Recorded before anything that can fail, because Discard only knows the objects
            // listed here.
            Created(g, step);
            // Before the scene's own children join the copy: paths name the template's objects only.
            if (j.contains("overrides")) AddOverrides(g, j["overrides"], Step(step, "overrides"), p->assetPath);
            if (j.contains("name")) g->SetName(Text(j["name"], step, "/name"));
        } else {
            static const std::string unnamed = "GameObject";
            const std::string& name = j.contains("name") ? Text(j["name"], step, "/name") : unnamed;
            // Room for what the description adds, so the lists are taken once.
            g = world_ ? world_->CreateObject(name, parent, 1 + listSize(components), listSize(children))
                       : prefab_->NewObject(name);
            // CreateObject was given the parent, NewObject was not, so a template's child is
            // linked here.
            if (!world_ && parent) g->transform()->SetParent(parent, false);
            Created(g, step);
        }
        if (j.contains("tag")) g->SetTag(Text(j["tag"], step, "/tag"));
        if (j.contains("layer")) {
            const Json& l = j["layer"];
            // The value is compared as 64 bits before it is narrowed: 4294967296 would turn into 0
            // as a 32-bit int and pass. A fraction such as 3.0 is refused too, not being an
            // integer in JSON.
            if (!l.is_number_integer() || l.get<int64_t>() < 0 || l.get<int64_t>() > 31)
                Fail(step, "/layer", "expected a layer from 0 to 31, got " + detail::Describe(l));
            g->SetLayer(l.get<int>());
        }
        Transform* t = g->transform();
        if (j.contains("position")) t->SetLocalPosition(Value<Vec3>(j["position"], step, "/position"));
        if (j.contains("rotation")) t->SetLocalRotation(Value<Quat>(j["rotation"], step, "/rotation"));
        if (j.contains("scale")) t->SetLocalScale(Value<Vec3>(j["scale"], step, "/scale"));
        // A named string rather than "" below. With lvalues on both sides, ?: yields a reference
        // to the document's own text; with a temporary it would yield a copy, and AddObject would
        // keep the address of a string about to vanish.
        static const std::string noId;
        // Comes after SetName, so the name listed is the final one.
        ctx_.AddObject(j.contains("id") ? Text(j["id"], step, "/id") : noId, g->name(), g);

        if (components) {
            if (!components->is_array()) Fail(step, "/components", "expected a list of components");
            for (size_t i = 0; i < components->size(); ++i)
                AddComponent(g, (*components)[i], Step(step, "components", i));
        }
        if (children) {
            if (!children->is_array()) Fail(step, "/children", "expected a list of objects");
            for (size_t i = 0; i < children->size(); ++i) Build((*children)[i], Step(step, "children", i), t);
        }
        if (j.contains("active")) {
            if (!j["active"].is_boolean())
                Fail(step, "/active", "expected true or false, got " + detail::Describe(j["active"]));
            // Applied last, so the components and children above are attached while the object
            // still has the active state it was created with.
            g->SetActive(j["active"].get<bool>());
        }
        return g;
    }

    // The file's objects as a scene check sees them.
    class Contents : public SceneContents {
    public:
        // Appends to the Builder's list `all` without clearing it, so one Builder should have one
        // Contents; a second would list the objects twice.
        explicit Contents(const Builder& b) : b_(b) {
            // From the file's top objects down: that reaches every object
            // built and every inside of a copy, each once.
            for (GameObject* g : b.l_->created)
                if (!g->transform()->parent()) Walk(g->transform());
        }
        const std::vector<GameObject*>& objects() const override { return b_.l_->all; }
        // A component from the queue gets its own path, which for an overridden one is that of its
        // first override. Otherwise the search climbs the parents to the nearest described object,
        // so a part inside a copy reports the copy. Null or a foreign object gives "".
        std::string PathOf(const Object* o) const override {
            for (auto& p : b_.l_->pending)
                if (p.component == o) return b_.PathText(p.step);
            const GameObject* g = dynamic_cast<const GameObject*>(o);
            if (auto* c = dynamic_cast<const Component*>(o)) g = c->gameObject();
            const auto& created = b_.l_->created;
            for (const Transform* t = g ? g->transform() : nullptr; t; t = t->parent())
                for (size_t i = 0; i < created.size(); ++i)
                    if (created[i] == t->gameObject()) return b_.PathText(b_.l_->createdStep[i]);
            return "";
        }
        [[noreturn]] void Fail(const std::string& jsonPath, const std::string& problem) const override {
            b_.ctx_.Fail(jsonPath, problem);
        }

    private:
        // Lists the object before descending, which gives the parents-first order that objects()
        // promises.
        void Walk(Transform* t) {
            b_.l_->all.push_back(t->gameObject());
            for (int i = 0; i < t->childCount(); ++i) Walk(t->GetChild(i));
        }
        const Builder& b_;
    };

    // Must run after the last Build. Entries are read in queue order, so of two overrides setting
    // the same field the later one wins.
    void ApplyFields() {
        for (auto& p : l_->pending) {
            // The queue holds a Component pointer, while the field reader expects one to the class
            // `type`; fromObject converts between them.
            void* obj = p.type->fromObject(p.component);
            auto path = [&] { return PathText(p.step); };
            if (p.isOverride)
                ReadFieldsAt(obj, *p.type, *p.json, ctx_, path, {"class", "child"});
            else
                ReadFieldsAt(obj, *p.type, *p.json, ctx_, path, {"class"});
        }
    }

    // Takes back what was built (the file was bad).
    void Discard() {
        // Without a world there is nothing to take back; the unfinished prefab goes with its
        // owner.
        if (!world_) return;
        // Top objects go first, then whatever is still alive. IsAlive is asked of objects already
        // destroyed, so this relies on Destroy leaving their memory in place for now.
        for (GameObject* g : l_->created)
            if (g->IsAlive() && !g->transform()->parent()) world_->Destroy(g);
        for (GameObject* g : l_->created)
            if (g->IsAlive()) world_->Destroy(g);
    }

private:
    void Created(GameObject* g, int step) {
        l_->created.push_back(g);
        l_->createdStep.push_back(step);
    }

    void AddComponent(GameObject* g, const Json& c, int step) {
        if (!c.is_object() || !c.contains("class") || !c["class"].is_string())
            Fail(step, "", "expected a component {\"class\": NAME, fields...}");
        const std::string& cls = c["class"].get_ref<const std::string&>();
        const TypeInfo* t = TypeInfo::Find(cls);
        if (!t) Fail(step, "/class", "unknown component class '" + cls + "'");
        // Compares with Transform itself, so a class derived from it is not stopped by this test.
        if (t == &Transform::StaticType())
            Fail(step, "/class", "the transform is set with the object's position, rotation and scale");
        if (!t->IsA(Component::StaticType()) || !t->newObject)
            Fail(step, "/class", "'" + cls + "' is not a component class that can be created");
        // The component exists from here on with its initial values, which lets others refer to it
        // before its fields are read.
        Component* comp = g->AddComponent(*t);
        l_->pending.push_back({comp, t, &c, step, false});
    }

    // Queues each override's fields for the component it names in the copy
    // `root`; `step` is that of the "overrides" list.
    void AddOverrides(GameObject* root, const Json& list, int step, const std::string& templatePath) {
        if (!list.is_array())
            Fail(step, "", "expected a list of overrides [{\"child\": PATH, \"class\": NAME, fields...}]");
        // A copy, not a reference: Step() below appends to the same vector and may move its
        // elements.
        const PathStep listStep = l_->steps[static_cast<size_t>(step)];
        for (size_t i = 0; i < list.size(); ++i) {
            // Hangs the entry on the step above the list, as the list's step already contains
            // "overrides". This gives "/objects/0/overrides/1" and not
            // "/objects/0/overrides/overrides/1".
            const int at = Step(listStep.up, "overrides", i);
            const Json& o = list[i];
            if (!o.is_object() || !o.contains("class") || !o["class"].is_string())
                Fail(at, "", "expected an override {\"child\": PATH, \"class\": NAME, fields...}");
            static const std::string theRoot;
            const std::string& child = o.contains("child") ? Text(o["child"], at, "/child") : theRoot;
            GameObject* target = FindChild(root, child, at, templatePath);
            const std::string& cls = o["class"].get_ref<const std::string&>();
            const TypeInfo* t = TypeInfo::Find(cls);
            if (!t) Fail(at, "/class", "unknown component class '" + cls + "'");
            Component* found = nullptr;
            int count = 0;
            // Matches the exact class, so a component of a derived class doesn't count. The loop
            // goes on after the first match to learn whether the class is unique.
            for (auto& c : target->components())
                if (&c->ClassInfo() == t) {
                    if (!found) found = c.get();
                    ++count;
                }
            if (count != 1) {
                std::string where = child.empty() ? "the root" : "'" + child + "'";
                where += " of template '" + templatePath + "'";
                if (count == 0) Fail(at, "/class", where + " has no " + cls + " component");
                Fail(at, "/class", where + " has " + std::to_string(count) + " " + cls +
                                       " components; an override can't tell them apart");
            }
            l_->pending.push_back({found, t, &o, at, true});
        }
    }

    // The object at `childPath` ("A/B/C", names from the root; "" is the root).
    GameObject* FindChild(GameObject* root, const std::string& childPath, int step, const std::string& templatePath) {
        GameObject* at = root;
        size_t start = 0;
        // An empty path skips the loop and yields the root. The `<=` catches a trailing slash: for
        // "A/" the second round has start 2 and size 2, finds an empty name and fails, whereas "A"
        // leaves start at 2 with size 1 and ends.
        while (!childPath.empty() && start <= childPath.size()) {
            size_t end = childPath.find('/', start);
            if (end == std::string::npos) end = childPath.size();
            const std::string_view name(childPath.data() + start, end - start);
            // The names walked so far, for a message.
            auto under = [&] { return start == 0 ? std::string("the root") : "'" + childPath.substr(0, start - 1) + "'"; };
            if (name.empty()) Fail(step, "/child", "child path '" + childPath + "' has an empty name (a '/' too many)");
            GameObject* next = nullptr;
            int count = 0;
            // Only direct children are compared, and all of them, so that a repeated name is
            // reported instead of the first being taken silently.
            for (Transform* c : at->transform()->children())
                if (c->gameObject()->name() == name) {
                    if (!next) next = c->gameObject();
                    ++count;
                }
            if (count == 0)
                Fail(step, "/child", "template '" + templatePath + "' has no child '" + std::string(name) +
                                         "' under " + under());
            if (count > 1)
                Fail(step, "/child", "template '" + templatePath + "' has " + std::to_string(count) +
                                         " children named '" + std::string(name) + "' under " + under() +
                                         "; the path must pick one");
            at = next;
            start = end + 1;
        }
        return at;
    }
    // The reference is into the document, so it can be kept as a lookup key for as long as the
    // document lives.
    const std::string& Text(const Json& v, int step, std::string_view key) {
        if (!v.is_string()) Fail(step, key, "expected a text, got " + detail::Describe(v));
        return v.get_ref<const std::string&>();
    }
    template <class T>
    T Value(const Json& v, int step, std::string_view key) {
        T out{};
        try {
            // Reads through the same descriptor that a reflected field of type T uses, so
            // "position" is written like any Vec3 field.
            TypeDescOf<T>()->read(&out, v, ctx_);
        } catch (const FieldError& e) {
            Fail(step, std::string(key) + e.path(), e.what());
        }
        return out;
    }

    LoadContext& ctx_;
    World* world_;
    Prefab* prefab_;
    // Its own set of lists for each Builder: a template loaded in the middle of a scene takes
    // another one and leaves these alone.
    Lease<BuildLists> l_;
};

// A local static is built at first use, so a check can be registered during static initialisation
// of another source file.
std::vector<SceneLoader::SceneCheck>& sceneChecks() {
    static std::vector<SceneLoader::SceneCheck> checks;
    return checks;
}

}  // namespace

void SceneLoader::AddSceneCheck(SceneCheck check) { sceneChecks().push_back(check); }

void SceneLoader::LoadScene(World& world, const std::string& assetPath) {
    // A restart loads the same file again: parsing it is half of a reload's
    // work, so the document is kept while the file's text stays the same.
    AssetStore::ParsedScene& kept = Engine::CurrentFor("SceneLoader").assets().parsedScene;
    std::string text = Assets::ReadText(assetPath);
    if (!kept.document || kept.path != assetPath || kept.text != text) {
        // Dropped before parsing: if ParseJson throws, no document is left, and the next load
        // parses again whatever the stored path and text say.
        kept.document.reset();
        auto parsed = std::make_unique<Json>(ParseJson(text, assetPath));
        kept.path = assetPath;
        // Only after parsing, which still needs `text`; the move leaves it unusable.
        kept.text = std::move(text);
        kept.document = std::move(parsed);
    }
    // Builder points into this document, so it must not be replaced while the load runs.
    LoadScene(world, assetPath, *kept.document);
}

namespace {
// Builds the scene file's objects into `world` and runs the scene checks; on
// a problem, or when only checking, they are all taken out again unwoken.
void BuildScene(World& world, const std::string& assetPath, const Json& j, bool keep) {
    LoadContext ctx(assetPath);
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        ctx.Fail("", "expected a scene {\"objects\": [...]}");
    // The outer shape is checked before the batch begins, so a failure up to here has nothing to
    // undo.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects") ctx.Fail("/" + it.key(), "unknown key of a scene");
    Builder b(ctx, &world, nullptr);
    world.BeginBatch();
    try {
        const Json& objs = j["objects"];
        for (size_t i = 0; i < objs.size(); ++i) b.Build(objs[i], b.Step(-1, "objects", i), nullptr);
        // The scene checks below look at finished values, so fields come first.
        b.ApplyFields();
        Builder::Contents contents(b);
        for (SceneLoader::SceneCheck check : sceneChecks()) check(contents);
    } catch (...) {
        // Discard comes before EndBatch, so the objects are already destroyed when the batch
        // closes. The original exception then goes on to the caller.
        b.Discard();
        world.EndBatch();
        world.EndOfFrame(0);
        throw;
    }
    if (!keep) {
        // The same clean-up as after a failure, but with a normal return: the scene was good and
        // only the answer was wanted.
        b.Discard();
        world.EndBatch();
        world.EndOfFrame(0);
        return;
    }
    world.EndBatch();
    world.RunPendingStarts();
}
}  // namespace

void SceneLoader::LoadScene(World& world, const std::string& assetPath, const Json& j) {
    BuildScene(world, assetPath, j, true);
}

void SceneLoader::CheckScene(World& world, const std::string& assetPath, const Json& j) {
    BuildScene(world, assetPath, j, false);
}

std::unique_ptr<Prefab> SceneLoader::LoadPrefab(const std::string& assetPath) {
    // The parsed temporary lives until the end of this full expression, so it outlasts the Builder
    // that points into it.
    return LoadPrefab(assetPath, ParseJson(Assets::ReadText(assetPath), assetPath));
}

std::unique_ptr<Prefab> SceneLoader::LoadPrefab(const std::string& assetPath, const Json& j) {
    LoadContext ctx(assetPath);
    if (!j.is_object() || !j.contains("object")) ctx.Fail("", "expected a template {\"object\": {...}}");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "object") ctx.Fail("/" + it.key(), "unknown key of a template");
    auto prefab = std::make_unique<Prefab>();
    // Declared after `prefab`, so the Builder is destroyed first. If anything throws, the
    // unique_ptr frees the unfinished prefab and Discard isn't needed.
    Builder b(ctx, nullptr, prefab.get());
    // The key has no index, so paths read "/object/children/0". The null world also makes Build
    // refuse a template inside a template.
    b.Build(j["object"], b.Step(-1, "object"), nullptr);
    b.ApplyFields();
    return prefab;
}

}  // namespace engine
