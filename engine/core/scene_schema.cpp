/*
 * Builds one JSON Schema document from the reflection tables. SceneFileSchema picks the component
 * classes, makes a throwaway object of each, and has SchemaWriter turn its fields into JSON, with
 * the object's own values as defaults. Shared types are written once under "$defs" and pointed at
 * through DefRef, so each name passed to DefRef needs an entry in `defs`. SchemaWriter gathers
 * records in a map that keeps growing while classes are described, which is why the map is copied
 * into `defs` only after the class loop.
 */
#include "engine/core/scene_schema.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/component.h"
#include "engine/core/scene_loader.h"
#include "engine/core/transform.h"

namespace engine {

namespace {

Json DefRef(const std::string& def) { return Json{{"$ref", "#/$defs/" + def}}; }

// An array of exactly `count` numbers, as both limits are the same: Numbers(3) takes [1, 2, 3] and
// refuses [1, 2].
Json Numbers(int count) {
    return Json{{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", count}, {"maxItems", count}};
}

// A float field's value as the shortest decimal that reads back as the same
// float (0.01, not 0.009999999776482582), wherever it sits in `j`.
Json ShortestFloats(Json j) {
    if (j.is_number_float()) {
        float f = static_cast<float>(j.get<double>());
        char buf[32];
        // Nine significant digits are enough to bring back any finite float, so `buf` is usable
        // even when no shorter try matched. The float 0.01 already matches at six, as "0.01".
        for (int digits = 6; digits <= 9; ++digits) {
            std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
            if (std::strtof(buf, nullptr) == f) break;
        }
        return std::strtod(buf, nullptr);
    }
    // Arrays and objects are rewritten element by element; integers, strings, booleans and null
    // pass through unchanged.
    if (j.is_structured())
        for (auto& v : j) v = ShortestFloats(std::move(v));
    return j;
}

// The JSON of one field type; records met on the way are added to `records`.
class SchemaWriter {
public:
    // Gives null for a type no file can set, which Fields takes as the sign to leave the field
    // out.
    Json TypeSchema(const TypeDesc& d) {
        switch (d.kind) {
            case TypeDesc::Kind::Bool: return {{"type", "boolean"}};
            case TypeDesc::Kind::Int: return {{"type", "integer"}, {"minimum", INT_MIN}, {"maximum", INT_MAX}};
            case TypeDesc::Kind::Float:
            case TypeDesc::Kind::Double: return {{"type", "number"}};
            case TypeDesc::Kind::String: return {{"type", "string"}};
            case TypeDesc::Kind::Vec2: return DefRef("Vec2");
            case TypeDesc::Kind::Vec3: return DefRef("Vec3");
            case TypeDesc::Kind::Quat: return DefRef("Rotation");
            case TypeDesc::Kind::Color: return DefRef("Color");
            case TypeDesc::Kind::Enum: {
                // Without names, any 32-bit number.
                if (d.enumValues.empty()) return {{"type", "integer"}, {"minimum", INT_MIN}, {"maximum", INT_MAX}};
                // A name, or the number of one.
                Json values = Json::array();
                // Names come first, then numbers: an enumeration with A = 0 and B = 1 gives ["A",
                // "B", 0, 1].
                for (auto& [n, v] : d.enumValues) values.push_back(n);
                for (auto& [n, v] : d.enumValues) values.push_back(v);
                return {{"enum", values}};
            }
            case TypeDesc::Kind::RawPtr:
            case TypeDesc::Kind::Ref: {
                Json r = DefRef("Reference");
                // Draft 2020-12 applies keywords that stand beside "$ref", so this description,
                // and the default Fields may add, hold together with the shared definition.
                if (const TypeInfo* p = d.pointee()) r["description"] = "a " + p->name;
                return r;
            }
            case TypeDesc::Kind::Record: {
                const TypeInfo& t = *d.pointee();
                // RecordSchema comes back here through Fields for nested records. For a record
                // holding a list of its own type, the inner call finds the placeholder and returns
                // just the reference, which ends the recursion.
                if (!records_.count(t.name)) {
                    records_[t.name] = Json();  // placeholder: a record may hold itself
                    records_[t.name] = RecordSchema(t);
                }
                return DefRef("record." + t.name);
            }
            case TypeDesc::Kind::List: return {{"type", "array"}, {"items", TypeSchema(*d.element)}};
            case TypeDesc::Kind::Opaque: break;
        }
        return nullptr;  // not settable from a file
    }

    // The fields a file may set on an object of `t` (a pointer to `t` in
    // `instance`, or null), by the loader's lookup: the class's own first.
    Json Fields(const TypeInfo& t, void* instance) {
        Json props = Json::object();
        for (const TypeInfo* k = &t; k; k = k->base)
            for (const FieldInfo& f : k->fields) {
                // The walk goes from the class to its bases, so a name already in `props` belongs
                // to a more derived class and hides the base's field.
                if (f.isStatic || props.contains(f.name) || !f.type->read) continue;
                Json s = TypeSchema(*f.type);
                if (s.is_null()) continue;
                // These replace the INT_MIN and INT_MAX limits TypeSchema gave an Int field. Whole
                // bounds are cast so that they are written as integers.
                if (f.ranged) {
                    const bool whole = f.type->kind == TypeDesc::Kind::Int;
                    s["minimum"] = whole ? Json(static_cast<int64_t>(f.min)) : ShortestFloats(f.min);
                    s["maximum"] = whole ? Json(static_cast<int64_t>(f.max)) : ShortestFloats(f.max);
                }
                if (instance && f.type->write) {
                    // `instance` points to a `t`, but the field may be declared in a base, and its
                    // address must be worked out from a pointer to that declaring class.
                    void* owner = t.CastTo(instance, *f.owner);
                    if (owner) s["default"] = ShortestFloats(f.type->write(f.address(owner)));
                }
                props[f.name] = std::move(s);
            }
        return props;
    }

    Json RecordSchema(const TypeInfo& t) {
        Instance inst = t.createDefault ? t.createDefault() : Instance{};
        return {{"type", "object"}, {"properties", Fields(t, inst.ptr)}, {"additionalProperties", false}};
    }

    std::map<std::string, Json>& records() { return records_; }

private:
    std::map<std::string, Json> records_;
};

// What the scene loader reads for each key of an object description.
Json ObjectKeySchema(std::string_view key) {
    if (key == "name" || key == "id" || key == "tag") return {{"type", "string"}};
    if (key == "template") return {{"type", "string"}, {"description", "path of a template file"}};
    if (key == "layer") return {{"type", "integer"}, {"minimum", 0}, {"maximum", 31}};
    if (key == "active") return {{"type", "boolean"}};
    if (key == "position" || key == "scale") return DefRef("Vec3");
    if (key == "rotation") return DefRef("Rotation");
    if (key == "components") return {{"type", "array"}, {"items", DefRef("Component")}};
    if (key == "children") return {{"type", "array"}, {"items", DefRef("Object")}};
    if (key == "overrides") return {{"type", "array"}, {"items", DefRef("Override")}};
    // Reached when kSceneObjectKeys gains a key without a branch above. Throwing stops the schema
    // from being made at all, so a new loader key needs its description here too.
    throw std::logic_error("the scene schema does not describe the object key \"" + std::string(key) + "\"");
}

}  // namespace

Json SceneFileSchema() {
    std::vector<const TypeInfo*> classes;
    // Classes that cannot be created are skipped. Transform is too: position, rotation and scale
    // are described as keys of the object itself.
    for (const TypeInfo* t : TypeInfo::All())
        if (t->IsA(Component::StaticType()) && t->newObject && t != &Transform::StaticType()) classes.push_back(t);
    // Sorting by name keeps the output independent of the order in which the table lists the
    // classes.
    std::sort(classes.begin(), classes.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });

    SchemaWriter w;
    Json defs = Json::object();
    Json names = Json::array();
    Json byClass = Json::array();
    for (const TypeInfo* t : classes) {
        // `made` must live until Fields returns, since the defaults are read straight out of it.
        // fromObject turns the Object pointer into the pointer to `t` that Fields expects.
        std::unique_ptr<Object> made(t->newObject());
        Json props = w.Fields(*t, t->fromObject(made.get()));
        props["class"] = {{"const", t->name}};
        defs["component." + t->name] = {{"type", "object"}, {"properties", std::move(props)}};
        names.push_back(t->name);
        // This condition also holds when "class" is absent, as "properties" checks only keys that
        // are present; the "required" in `component` refuses such an object.
        Json when = {{"properties", {{"class", {{"const", t->name}}}}}};
        byClass.push_back({{"if", when}, {"then", DefRef("component." + t->name)}});
    }
    // A component's keys are its class's fields: the class picks which
    // description applies, and a key no description took is refused.
    auto component = [&](bool isOverride) {
        Json props = {{"class", {{"enum", names}}}};
        if (isOverride)
            props["child"] = {{"type", "string"}, {"description", "names from the template's root, \"A/B/C\""}};
        // "unevaluatedProperties" counts keys accepted through "allOf", "then" and "$ref".
        // "additionalProperties" would see only the "properties" beside it and refuse every field
        // of the class.
        return Json{{"type", "object"},
                    {"required", Json::array({"class"})},
                    {"properties", props},
                    {"allOf", byClass},
                    {"unevaluatedProperties", false}};
    };
    defs["Component"] = component(false);
    defs["Override"] = component(true);

    Json objectProps = Json::object();
    for (std::string_view key : kSceneObjectKeys) objectProps[std::string(key)] = ObjectKeySchema(key);
    defs["Object"] = {{"type", "object"}, {"properties", objectProps}, {"additionalProperties", false}};

    defs["Vec2"] = Numbers(2);
    defs["Vec3"] = Numbers(3);
    defs["Rotation"] = {{"description", "Euler degrees [x, y, z] or a quaternion [x, y, z, w]"},
                        {"oneOf", Json::array({Numbers(3), Numbers(4)})}};
    defs["Color"] = {{"description", "[r, g, b] or [r, g, b, a] from 0 to 1, or \"#rrggbb\" / \"#rrggbbaa\""},
                     {"oneOf", Json::array({Numbers(3), Numbers(4),
                                            {{"type", "string"}, {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}}})}};
    // Exactly one form may match. An object with both "object" and "asset" fits neither object
    // form, and "component" is accepted only along with "asset".
    defs["Reference"] = {
        {"description", "{\"object\": ID} of this file, an asset path, {\"asset\": PATH} or "
                        "{\"asset\": TEMPLATE, \"component\": CLASS}; null for none"},
        {"oneOf", Json::array({{{"type", "null"}},
                               {{"type", "string"}},
                               {{"type", "object"},
                                {"properties", {{"object", {{"type", "string"}}}}},
                                {"required", Json::array({"object"})},
                                {"additionalProperties", false}},
                               {{"type", "object"},
                                {"properties", {{"asset", {{"type", "string"}}}, {"component", {{"type", "string"}}}}},
                                {"required", Json::array({"asset"})},
                                {"additionalProperties", false}}})}};
    // The "record." prefix keeps a record named like a fixed definition, say "Object", from
    // overwriting it.
    for (auto& [name, schema] : w.records()) defs["record." + name] = schema;

    Json objects = {{"type", "array"}, {"items", DefRef("Object")}};
    defs["Scene"] = {{"type", "object"},
                     {"properties", {{"objects", objects}}},
                     {"required", Json::array({"objects"})},
                     {"additionalProperties", false}};
    Json object = {{"object", DefRef("Object")}};
    defs["Template"] = {{"type", "object"},
                        {"properties", object},
                        {"required", Json::array({"object"})},
                        {"additionalProperties", false}};
    // A file holding both "objects" and "object" matches neither form, because each refuses the
    // other's key.
    return {{"$schema", "https://json-schema.org/draft/2020-12/schema"},
            {"title", "Crush scene or template file"},
            {"description", "A scene {\"objects\": [...]} or a template {\"object\": {...}}"},
            {"oneOf", Json::array({DefRef("Scene"), DefRef("Template")})},
            {"$defs", std::move(defs)}};
}

}  // namespace engine
