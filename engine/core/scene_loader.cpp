#include "engine/core/scene_loader.h"

#include <set>

#include "engine/core/engine.h"
#include "engine/core/json_nesting.h"
#include "engine/core/one_line.h"
#include "engine/core/world.h"
#include "engine/core/reflection.h"

namespace engine {

void LoadContext::Fail(const std::string& jsonPath, const std::string& problem) const {
    // Keys and texts of the file appear in the path and the problem; a line
    // break in one must not split the message.
    throw LoadError(OneLine(file_ + ": " + (jsonPath.empty() ? std::string("/") : jsonPath) + ": " + problem));
}

GameObject* LoadContext::FindObject(const std::string& idOrName) const {
    if (auto it = ids_.find(idOrName); it != ids_.end()) return it->second;
    if (auto it = names_.find(idOrName); it != names_.end() && it->second.size() == 1) return it->second[0];
    return nullptr;
}

void LoadContext::AddObject(const std::string& id, const std::string& name, GameObject* g) {
    if (!id.empty()) ids_[id] = g;
    names_[name].push_back(g);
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
    if (auto deep = FirstTooDeep(text))
        throw LoadError(file + ": " + LineAndColumn(text, *deep) + ": lists and objects nested deeper than " +
                        std::to_string(kMaxJsonNesting) + " levels");
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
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

void SceneLoader::ReadFields(void* obj, const TypeInfo& type, const Json& j, LoadContext& ctx,
                             const std::string& jsonPath, std::initializer_list<const char*> skipKeys) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool skip = false;
        for (const char* k : skipKeys) skip |= it.key() == k;
        if (skip) continue;
        std::string path = jsonPath + "/" + it.key();
        const FieldInfo* f = type.FindField(it.key());
        if (!f || f->isStatic) ctx.Fail(path, "unknown field of " + type.name);
        try {
            f->type->read(f->address(type.CastTo(obj, *f->owner)), it.value(), ctx);
        } catch (const FieldError& e) {
            ctx.Fail(path + e.path(), e.what());
        } catch (const LoadError& e) {
            ctx.Fail(path, e.what());
        }
    }
    for (const TypeInfo* k = &type; k; k = k->base)
        for (auto& check : k->checks) {
            ValueProblem p = check(type.CastTo(obj, *k));
            if (!p.problem.empty()) ctx.Fail(jsonPath + p.path, p.problem);
        }
}

namespace {

// Builds object trees, then sets component fields once every object of the
// file exists (references may point forward).
class Builder {
public:
    Builder(LoadContext& ctx, World* world, Prefab* prefab) : ctx_(ctx), world_(world), prefab_(prefab) {}

    GameObject* Build(const Json& j, const std::string& path, Transform* parent) {
        static const std::set<std::string> keys = {"name", "id", "tag", "layer", "active", "position",
                                                   "rotation", "scale", "components", "children", "template",
                                                   "overrides"};
        if (!j.is_object()) ctx_.Fail(path, "expected an object description, got " + detail::Describe(j));
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!keys.count(it.key())) ctx_.Fail(path + "/" + it.key(), "unknown key of an object");

        GameObject* g = nullptr;
        if (j.contains("overrides") && !j.contains("template"))
            ctx_.Fail(path + "/overrides", "overrides need a \"template\" to apply to");
        if (j.contains("template")) {
            if (!world_) ctx_.Fail(path + "/template", "a template can't include another template");
            if (!j["template"].is_string()) ctx_.Fail(path + "/template", "expected a template path");
            Prefab* p = nullptr;
            try {
                p = Assets::Load<Prefab>(j["template"].get<std::string>());
            } catch (const LoadError& e) {
                ctx_.Fail(path + "/template", e.what());
            }
            g = world_->Instantiate(*p->root(), parent);
            created_.push_back(g);
            // Before the scene's own children join the copy: paths name the template's objects only.
            if (j.contains("overrides")) AddOverrides(g, j["overrides"], path + "/overrides", p->assetPath);
        } else {
            std::string name = "GameObject";
            if (j.contains("name")) name = Text(j["name"], path + "/name");
            g = world_ ? world_->CreateObject(name, parent) : prefab_->NewObject(name);
            if (!world_ && parent) g->transform()->SetParent(parent, false);
            created_.push_back(g);
        }
        paths_[g] = path;
        if (j.contains("name")) g->SetName(Text(j["name"], path + "/name"));
        if (j.contains("tag")) g->SetTag(Text(j["tag"], path + "/tag"));
        if (j.contains("layer")) {
            const Json& l = j["layer"];
            if (!l.is_number_integer() || l.get<int64_t>() < 0 || l.get<int64_t>() > 31)
                ctx_.Fail(path + "/layer", "expected a layer from 0 to 31, got " + detail::Describe(l));
            g->SetLayer(l.get<int>());
        }
        Transform* t = g->transform();
        if (j.contains("position")) t->SetLocalPosition(Value<Vec3>(j["position"], path + "/position"));
        if (j.contains("rotation")) t->SetLocalRotation(Value<Quat>(j["rotation"], path + "/rotation"));
        if (j.contains("scale")) t->SetLocalScale(Value<Vec3>(j["scale"], path + "/scale"));
        std::string id = j.contains("id") ? Text(j["id"], path + "/id") : "";
        ctx_.AddObject(id, g->name(), g);

        if (j.contains("components")) {
            const Json& cs = j["components"];
            if (!cs.is_array()) ctx_.Fail(path + "/components", "expected a list of components");
            for (size_t i = 0; i < cs.size(); ++i) AddComponent(g, cs[i], path + "/components/" + std::to_string(i));
        }
        if (j.contains("children")) {
            const Json& ch = j["children"];
            if (!ch.is_array()) ctx_.Fail(path + "/children", "expected a list of objects");
            for (size_t i = 0; i < ch.size(); ++i) Build(ch[i], path + "/children/" + std::to_string(i), t);
        }
        if (j.contains("active")) {
            if (!j["active"].is_boolean())
                ctx_.Fail(path + "/active", "expected true or false, got " + detail::Describe(j["active"]));
            g->SetActive(j["active"].get<bool>());
        }
        return g;
    }

    // The file's objects as a scene check sees them.
    class Contents : public SceneContents {
    public:
        explicit Contents(const Builder& b) : b_(b) {
            for (GameObject* g : b.created_) Walk(g->transform());
        }
        const std::vector<GameObject*>& objects() const override { return all_; }
        std::string PathOf(const Object* o) const override {
            for (auto& p : b_.pending_)
                if (p.component == o) return p.path;
            const GameObject* g = dynamic_cast<const GameObject*>(o);
            if (auto* c = dynamic_cast<const Component*>(o)) g = c->gameObject();
            for (const Transform* t = g ? g->transform() : nullptr; t; t = t->parent())
                if (auto it = b_.paths_.find(t->gameObject()); it != b_.paths_.end()) return it->second;
            return "";
        }
        [[noreturn]] void Fail(const std::string& jsonPath, const std::string& problem) const override {
            b_.ctx_.Fail(jsonPath, problem);
        }

    private:
        void Walk(Transform* t) {
            if (!seen_.insert(t).second) return;
            all_.push_back(t->gameObject());
            for (int i = 0; i < t->childCount(); ++i) Walk(t->GetChild(i));
        }
        const Builder& b_;
        std::vector<GameObject*> all_;
        std::set<const Transform*> seen_;
    };

    void ApplyFields() {
        for (auto& p : pending_) {
            void* obj = p.type->fromObject(p.component);
            if (p.isOverride)
                SceneLoader::ReadFields(obj, *p.type, *p.json, ctx_, p.path, {"class", "child"});
            else
                SceneLoader::ReadFields(obj, *p.type, *p.json, ctx_, p.path, {"class"});
        }
    }

    // Takes back what was built (the file was bad).
    void Discard() {
        if (!world_) return;
        for (GameObject* g : created_)
            if (g->IsAlive() && !g->transform()->parent()) world_->Destroy(g);
        for (GameObject* g : created_)
            if (g->IsAlive()) world_->Destroy(g);
    }

private:
    void AddComponent(GameObject* g, const Json& c, const std::string& path) {
        if (!c.is_object() || !c.contains("class") || !c["class"].is_string())
            ctx_.Fail(path, "expected a component {\"class\": NAME, fields...}");
        std::string cls = c["class"].get<std::string>();
        const TypeInfo* t = TypeInfo::Find(cls);
        if (!t) ctx_.Fail(path + "/class", "unknown component class '" + cls + "'");
        if (t == &Transform::StaticType())
            ctx_.Fail(path + "/class", "the transform is set with the object's position, rotation and scale");
        if (!t->IsA(Component::StaticType()) || !t->newObject)
            ctx_.Fail(path + "/class", "'" + cls + "' is not a component class that can be created");
        Component* comp = g->AddComponent(*t);
        pending_.push_back({comp, t, &c, path, false});
    }

    // Queues each override's fields for the component it names in the copy `root`.
    void AddOverrides(GameObject* root, const Json& list, const std::string& path, const std::string& templatePath) {
        if (!list.is_array())
            ctx_.Fail(path, "expected a list of overrides [{\"child\": PATH, \"class\": NAME, fields...}]");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = path + "/" + std::to_string(i);
            const Json& o = list[i];
            if (!o.is_object() || !o.contains("class") || !o["class"].is_string())
                ctx_.Fail(at, "expected an override {\"child\": PATH, \"class\": NAME, fields...}");
            std::string child = o.contains("child") ? Text(o["child"], at + "/child") : "";
            GameObject* target = FindChild(root, child, at + "/child", templatePath);
            std::string cls = o["class"].get<std::string>();
            const TypeInfo* t = TypeInfo::Find(cls);
            if (!t) ctx_.Fail(at + "/class", "unknown component class '" + cls + "'");
            Component* found = nullptr;
            int count = 0;
            for (auto& c : target->components())
                if (&c->ClassInfo() == t) {
                    if (!found) found = c.get();
                    ++count;
                }
            std::string where = child.empty() ? "the root" : "'" + child + "'";
            where += " of template '" + templatePath + "'";
            if (count == 0) ctx_.Fail(at + "/class", where + " has no " + cls + " component");
            if (count > 1)
                ctx_.Fail(at + "/class", where + " has " + std::to_string(count) + " " + cls +
                                             " components; an override can't tell them apart");
            pending_.push_back({found, t, &o, at, true});
        }
    }

    // The object at `childPath` ("A/B/C", names from the root; "" is the root).
    GameObject* FindChild(GameObject* root, const std::string& childPath, const std::string& jsonPath,
                          const std::string& templatePath) {
        GameObject* at = root;
        std::string walked;
        size_t start = 0;
        while (!childPath.empty() && start <= childPath.size()) {
            size_t end = childPath.find('/', start);
            if (end == std::string::npos) end = childPath.size();
            std::string name = childPath.substr(start, end - start);
            std::string under = walked.empty() ? "the root" : "'" + walked + "'";
            if (name.empty())
                ctx_.Fail(jsonPath, "child path '" + childPath + "' has an empty name (a '/' too many)");
            GameObject* next = nullptr;
            int count = 0;
            for (Transform* c : at->transform()->children())
                if (c->gameObject()->name() == name) {
                    if (!next) next = c->gameObject();
                    ++count;
                }
            if (count == 0)
                ctx_.Fail(jsonPath, "template '" + templatePath + "' has no child '" + name + "' under " + under);
            if (count > 1)
                ctx_.Fail(jsonPath, "template '" + templatePath + "' has " + std::to_string(count) +
                                        " children named '" + name + "' under " + under +
                                        "; the path must pick one");
            at = next;
            walked += (walked.empty() ? "" : "/") + name;
            start = end + 1;
        }
        return at;
    }
    std::string Text(const Json& v, const std::string& path) {
        if (!v.is_string()) ctx_.Fail(path, "expected a text, got " + detail::Describe(v));
        return v.get<std::string>();
    }
    template <class T>
    T Value(const Json& v, const std::string& path) {
        T out{};
        try {
            TypeDescOf<T>()->read(&out, v, ctx_);
        } catch (const FieldError& e) {
            ctx_.Fail(path + e.path(), e.what());
        }
        return out;
    }

    struct Pending {
        Component* component;
        const TypeInfo* type;
        const Json* json;
        std::string path;
        bool isOverride;  // an entry of "overrides": its "child" key is no field
    };
    LoadContext& ctx_;
    World* world_;
    Prefab* prefab_;
    std::vector<Pending> pending_;
    std::vector<GameObject*> created_;
    std::unordered_map<const GameObject*, std::string> paths_;
};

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
        kept.document.reset();
        auto parsed = std::make_unique<Json>(ParseJson(text, assetPath));
        kept.path = assetPath;
        kept.text = std::move(text);
        kept.document = std::move(parsed);
    }
    LoadScene(world, assetPath, *kept.document);
}

void SceneLoader::LoadScene(World& world, const std::string& assetPath, const Json& j) {
    LoadContext ctx(assetPath);
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        ctx.Fail("", "expected a scene {\"objects\": [...]}");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects") ctx.Fail("/" + it.key(), "unknown key of a scene");
    Builder b(ctx, &world, nullptr);
    world.BeginBatch();
    try {
        const Json& objs = j["objects"];
        for (size_t i = 0; i < objs.size(); ++i) b.Build(objs[i], "/objects/" + std::to_string(i), nullptr);
        b.ApplyFields();
        Builder::Contents contents(b);
        for (SceneLoader::SceneCheck check : sceneChecks()) check(contents);
    } catch (...) {
        b.Discard();
        world.EndBatch();
        world.EndOfFrame(0);
        throw;
    }
    world.EndBatch();
    world.RunPendingStarts();
}

std::unique_ptr<Prefab> SceneLoader::LoadPrefab(const std::string& assetPath) {
    Json j = ParseJson(Assets::ReadText(assetPath), assetPath);
    LoadContext ctx(assetPath);
    if (!j.is_object() || !j.contains("object")) ctx.Fail("", "expected a template {\"object\": {...}}");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "object") ctx.Fail("/" + it.key(), "unknown key of a template");
    auto prefab = std::make_unique<Prefab>();
    Builder b(ctx, nullptr, prefab.get());
    b.Build(j["object"], "/object", nullptr);
    b.ApplyFields();
    return prefab;
}

}  // namespace engine
