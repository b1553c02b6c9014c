// Reading scene and template files.
//
// A scene file: {"objects": [OBJECT, ...]}. A template file: {"object": OBJECT}.
// OBJECT: {"name", "id", "tag", "layer", "active", "position", "rotation"
// (Euler degrees), "scale", "components": [{"class": NAME, FIELD: VALUE...}],
// "children": [OBJECT...]} or {"template": PATH, ...overrides of the same keys,
// "overrides": [OVERRIDE...]}. The keys beside "template" act on the copy's
// root ("components" and "children" add to it); an OVERRIDE sets fields of a
// component below it:
//   {"child": "GameUI/GameScreen/Hint", "class": "RectTransform", "pivot": [0.5, 1]}
// "child" is the path of names from the template's root to the object ("" or
// left out: the root itself); each name must pick exactly one child, among the
// template's own children (not those the scene adds). "class" names the exact
// class of one component on that object. The fields are read like a
// component's, after the template's own values; their references resolve in
// the scene file (so a template's button can be bound to a scene object), and
// overrides are applied in list order. Only scene files use templates.
// References: {"object": ID} (an "id" in the same file, else a unique name),
// {"asset": PATH} or a plain PATH string for asset fields, and
// {"asset": PATH, "component": CLASS} for a component of a template.
// Problems are reported as LoadError "FILE: /json/path: problem".
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/reflection.h"

namespace engine {

class World;

// The keys of an object description, the one list the loader and the schema
// of scene files (scene_schema.h) both read.
inline constexpr std::string_view kSceneObjectKeys[] = {"name",     "id",       "tag",   "layer",
                                                        "active",   "position", "rotation", "scale",
                                                        "components", "children", "template", "overrides"};

class LoadContext {
public:
    explicit LoadContext(std::string file);
    ~LoadContext();
    LoadContext(const LoadContext&) = delete;
    LoadContext& operator=(const LoadContext&) = delete;
    const std::string& file() const { return file_; }
    // Throws LoadError for `jsonPath` in this file.
    [[noreturn]] void Fail(const std::string& jsonPath, const std::string& problem) const;

    // By "id" (the last object given it), else by a name only one object has.
    GameObject* FindObject(const std::string& idOrName) const;
    // Not copied: `id` and `name` must stay as they are while this context
    // lives (texts of the parsed file, the object's own name).
    void AddObject(const std::string& id, const std::string& name, GameObject* g);

private:
    struct Lookup;
    std::string file_;
    Lookup* lookup_ = nullptr;  // from a kept list; handed back at the end
};

// A scene file once its objects are built and their fields read, before any
// of them wakes: what scene-wide checks look at.
class SceneContents {
public:
    virtual ~SceneContents() = default;
    // Every object of the file, the insides of template copies included,
    // parents before children.
    virtual const std::vector<GameObject*>& objects() const = 0;
    // The JSON path where an object or component is described; for the
    // insides of a template copy, the path of the copy.
    virtual std::string PathOf(const Object* o) const = 0;
    // Refuses the file (LoadError "FILE: PATH: problem").
    [[noreturn]] virtual void Fail(const std::string& jsonPath, const std::string& problem) const = 0;
};

class SceneLoader {
public:
    // A check of whole scenes (what must be there, once): layers above the
    // engine register theirs at start-up. Each returns normally or calls Fail.
    using SceneCheck = void (*)(const SceneContents&);
    static void AddSceneCheck(SceneCheck check);

    // Builds the scene file's objects into `world`, all awoken and started
    // (in execution order) when this returns. On a problem nothing of the file
    // stays in the world and LoadError is thrown.
    static void LoadScene(World& world, const std::string& assetPath);
    // The same with the file already parsed (`parsed` is its whole text).
    static void LoadScene(World& world, const std::string& assetPath, const Json& parsed);
    // Builds the file's objects into `world` as LoadScene does, runs the
    // scene checks, then takes them all out again: none wakes or starts.
    // Throws LoadError on a problem, as LoadScene would; the templates and
    // assets the file names are loaded into the current engine's cache.
    static void CheckScene(World& world, const std::string& assetPath, const Json& parsed);
    // Parses the text of a data file; throws LoadError with line and column.
    static Json ParseJson(const std::string& text, const std::string& file);
    // Builds a template's prototype tree.
    static std::unique_ptr<Prefab> LoadPrefab(const std::string& assetPath);
    // The same from the file's text already parsed.
    static std::unique_ptr<Prefab> LoadPrefab(const std::string& assetPath, const Json& parsed);
    // The first problem the checks of `type` and its bases find in `obj`, a
    // `type` read from a file (an empty problem when there is none).
    static ValueProblem FirstProblem(const void* obj, const TypeInfo& type);
    // Sets a reflected object's fields from a JSON object (skipping `skipKeys`).
    static void ReadFields(void* obj, const TypeInfo& type, const Json& j, LoadContext& ctx,
                           const std::string& jsonPath, std::initializer_list<const char*> skipKeys);
};

}  // namespace engine
