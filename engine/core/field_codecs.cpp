/*
 * Converts fields between JSON and memory, and copies them between instances, through type-erased
 * functions that get only a void pointer. Each Fill function puts a kind, a name and read, write
 * and copy callbacks into a TypeDesc; the record functions walk a TypeInfo's fields, find each
 * field's address and call those callbacks, which is how nested values recurse. The pointer passed
 * must really address the type the descriptor was filled for, since the casts check nothing. Bad
 * input is raised as FieldError, and each enclosing record or list puts its own key or index in
 * front of the error's path. Reads write straight into the target, so a failure partway leaves the
 * fields already read changed.
 */
#include "engine/core/field_codecs.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/core/assets.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_loader.h"

namespace engine {

namespace detail {

// Phrases carry their article so they can be dropped into a sentence. The default case takes the
// library's remaining kinds, binary and discarded values.
const char* JsonKindName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a text";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        default: return "something else";
    }
}

// Compact JSON text kept to 40 bytes for messages: 40 bytes pass whole, while 41 become the first
// 37 plus three dots.
std::string Describe(const Json& j) {
    std::string s = j.dump();
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

namespace {
float ReadNumber(const Json& j, const char* what) {
    if (!j.is_number()) throw FieldError(std::string("expected ") + what + ", got " + Describe(j));
    double v = j.get<double>();
    // Beyond a float's range the value would turn into an infinity that the
    // record then can't write back (and physics can't use).
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        throw FieldError(std::string("expected ") + what + ", got " + Describe(j));
    // The range check ran on the double, before narrowing: 1e39 is finite as a double but above
    // the largest float (about 3.4e38), so it never gets here.
    return static_cast<float>(v);
}
// The length must match exactly; nothing is padded or dropped. Callers that accept several lengths
// test the size first and pick N.
template <int N>
std::array<float, N> ReadFloats(const Json& j, const char* what) {
    std::array<float, N> out{};
    if (!j.is_array() || j.size() != N) throw FieldError(std::string("expected ") + what + ", got " + Describe(j));
    // A bad element is reported with the wording for the whole list but only its own text: [1,
    // "x"] for a Vec2 gives: expected a list of 2 numbers, got "x".
    for (int i = 0; i < N; ++i) out[i] = ReadNumber(j[i], what);
    return out;
}
}  // namespace

// The pattern of the plain value types below: read checks the JSON kind before it assigns, so a
// rejected value leaves the field as it was, and copy ignores the RemapContext because the value
// refers to no other object.
void FillBool(TypeDesc& d) {
    d.kind = TypeDesc::Kind::Bool;
    d.name = "bool";
    d.read = [](void* p, const Json& j, LoadContext&) {
        if (!j.is_boolean()) throw FieldError("expected true or false, got " + Describe(j));
        *static_cast<bool*>(p) = j.get<bool>();
    };
    d.write = [](const void* p) -> Json { return *static_cast<const bool*>(p); };
    d.copy = [](void* a, const void* b, const RemapContext&) { *static_cast<bool*>(a) = *static_cast<const bool*>(b); };
}
// Goes by the JSON number's kind, not its value: 2 is accepted, but 2.0 is stored as a
// floating-point number and refused.
void FillInt(TypeDesc& d) {
    d.kind = TypeDesc::Kind::Int;
    d.name = "int";
    d.read = [](void* p, const Json& j, LoadContext&) {
        if (!j.is_number_integer()) throw FieldError("expected a whole number, got " + Describe(j));
        // An unsigned number above the signed range would wrap if read as signed.
        bool tooBig = j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX);
        // The zero only stands in so that the oversized number is never converted; the next test
        // throws before it could be stored. 3000000000 parses as unsigned, sets tooBig and ends in
        // the 32-bit error.
        auto v = tooBig ? int64_t{0} : j.get<int64_t>();
        if (tooBig || v < INT32_MIN || v > INT32_MAX)
            throw FieldError("expected a 32-bit whole number, got " + Describe(j));
        *static_cast<int*>(p) = static_cast<int>(v);
    };
    d.write = [](const void* p) -> Json { return *static_cast<const int*>(p); };
    d.copy = [](void* a, const void* b, const RemapContext&) { *static_cast<int*>(a) = *static_cast<const int*>(b); };
}
void FillFloat(TypeDesc& d) {
    d.kind = TypeDesc::Kind::Float;
    d.name = "float";
    d.read = [](void* p, const Json& j, LoadContext&) { *static_cast<float*>(p) = ReadNumber(j, "a number"); };
    d.write = [](const void* p) -> Json { return *static_cast<const float*>(p); };
    d.copy = [](void* a, const void* b, const RemapContext&) { *static_cast<float*>(a) = *static_cast<const float*>(b); };
}
// Whole numbers are accepted too and converted. There is no narrowing here, so the float range
// check of ReadNumber isn't needed.
void FillDouble(TypeDesc& d) {
    d.kind = TypeDesc::Kind::Double;
    d.name = "double";
    d.read = [](void* p, const Json& j, LoadContext&) {
        if (!j.is_number()) throw FieldError("expected a number, got " + Describe(j));
        *static_cast<double*>(p) = j.get<double>();
    };
    d.write = [](const void* p) -> Json { return *static_cast<const double*>(p); };
    d.copy = [](void* a, const void* b, const RemapContext&) { *static_cast<double*>(a) = *static_cast<const double*>(b); };
}
void FillString(TypeDesc& d) {
    d.kind = TypeDesc::Kind::String;
    d.name = "text";
    d.read = [](void* p, const Json& j, LoadContext&) {
        if (!j.is_string()) throw FieldError("expected a text, got " + Describe(j));
        *static_cast<std::string*>(p) = j.get<std::string>();
    };
    d.write = [](const void* p) -> Json { return *static_cast<const std::string*>(p); };
    d.copy = [](void* a, const void* b, const RemapContext&) {
        *static_cast<std::string*>(a) = *static_cast<const std::string*>(b);
    };
}
void FillVec2(TypeDesc& d) {
    d.kind = TypeDesc::Kind::Vec2;
    d.name = "Vec2";
    d.read = [](void* p, const Json& j, LoadContext&) {
        auto a = ReadFloats<2>(j, "a list of 2 numbers");
        *static_cast<Vec2*>(p) = {a[0], a[1]};
    };
    d.write = [](const void* p) -> Json {
        auto v = *static_cast<const Vec2*>(p);
        return Json::array({v.x, v.y});
    };
    d.copy = [](void* a, const void* b, const RemapContext&) { *static_cast<Vec2*>(a) = *static_cast<const Vec2*>(b); };
}
void FillVec3(TypeDesc& d) {
    d.kind = TypeDesc::Kind::Vec3;
    d.name = "Vec3";
    d.read = [](void* p, const Json& j, LoadContext&) {
        auto a = ReadFloats<3>(j, "a list of 3 numbers");
        *static_cast<Vec3*>(p) = {a[0], a[1], a[2]};
    };
    d.write = [](const void* p) -> Json {
        auto v = *static_cast<const Vec3*>(p);
        return Json::array({v.x, v.y, v.z});
    };
    d.copy = [](void* a, const void* b, const RemapContext&) { *static_cast<Vec3*>(a) = *static_cast<const Vec3*>(b); };
}
void FillQuat(TypeDesc& d) {
    d.kind = TypeDesc::Kind::Quat;
    d.name = "Quat";
    // Written as Euler degrees [x, y, z] (or a quaternion [x, y, z, w]).
    d.read = [](void* p, const Json& j, LoadContext&) {
        // Four numbers are raw components and are normalized, so a hand-written or rounded
        // quaternion still gives a unit rotation. Every other shape goes on to the three-angle
        // reader, whose message names both lengths.
        if (j.is_array() && j.size() == 4) {
            auto a = ReadFloats<4>(j, "a list of 3 or 4 numbers");
            *static_cast<Quat*>(p) = Quat{a[0], a[1], a[2], a[3]}.Normalized();
            return;
        }
        auto a = ReadFloats<3>(j, "a list of 3 or 4 numbers");
        *static_cast<Quat*>(p) = Quat::Euler(a[0], a[1], a[2]);
    };
    // Writes the four components rather than angles, so a saved rotation comes back through the
    // four-number branch of read without a trip through Euler angles.
    d.write = [](const void* p) -> Json {
        auto q = *static_cast<const Quat*>(p);
        return Json::array({q.x, q.y, q.z, q.w});
    };
    d.copy = [](void* a, const void* b, const RemapContext&) { *static_cast<Quat*>(a) = *static_cast<const Quat*>(b); };
}
void FillColor(TypeDesc& d) {
    d.kind = TypeDesc::Kind::Color;
    d.name = "Color";
    // [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
    d.read = [](void* p, const Json& j, LoadContext&) {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            // Length and digits are checked before any conversion, so std::stoi below can't throw
            // and the substrings stay within the text.
            if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                // Reads the two digits at position i: "#ff8800" gives ff = 255/255 = 1, 88 =
                // 136/255 = about 0.533 and 00 = 0, with alpha 1 as there is no fourth pair.
                auto hex = [&](int i) {
                    return static_cast<float>(std::stoi(s.substr(static_cast<size_t>(i), 2), nullptr, 16)) / 255.0f;
                };
                *static_cast<Color*>(p) = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
                return;
            }
            throw FieldError("expected a colour like \"#ff8800\" or [r, g, b, a], got " + Describe(j));
        }
        if (j.is_array() && j.size() == 3) {
            auto a = ReadFloats<3>(j, "a colour [r, g, b, a]");
            *static_cast<Color*>(p) = {a[0], a[1], a[2], 1.0f};
            return;
        }
        auto a = ReadFloats<4>(j, "a colour [r, g, b, a]");
        *static_cast<Color*>(p) = {a[0], a[1], a[2], a[3]};
    };
    d.write = [](const void* p) -> Json {
        auto c = *static_cast<const Color*>(p);
        return Json::array({c.r, c.g, c.b, c.a});
    };
    d.copy = [](void* a, const void* b, const RemapContext&) { *static_cast<Color*>(a) = *static_cast<const Color*>(b); };
}

// Turns a reference in a file into a live object of a class the field can hold. Two forms exist:
// an object of the same file by id, or an asset by path, optionally narrowed to a component on a
// template's root. The result carries the object's actual class, not the field's declared one.
// JSON null matches neither form and is refused.
Instance ResolveReference(const Json& j, const TypeInfo& pointee, LoadContext& ctx) {
    auto asObject = [&](Object* o) {
        Instance inst;
        inst.ptr = o;
        inst.type = &o->ClassInfo();
        return inst;
    };
    // This form wins when both "object" and "asset" are present. Its errors add "/object" so the
    // path points at the id itself.
    if (j.is_object() && j.contains("object")) {
        if (!j["object"].is_string()) throw FieldError("expected an object id, got " + Describe(j["object"]), "/object");
        const std::string& id = j["object"].get_ref<const std::string&>();
        GameObject* g = ctx.FindObject(id);
        if (!g) throw FieldError("no object '" + id + "' in this file", "/object");
        // A field declared as plain Object takes the game object itself; any other class is looked
        // up on that object.
        if (pointee.IsA(GameObject::StaticType()) || &pointee == &Object::StaticType()) return asObject(g);
        if (&pointee == &Transform::StaticType()) return asObject(g->transform());
        if (Component* c = g->GetComponent(pointee)) return asObject(c);
        throw FieldError("object '" + id + "' has no " + pointee.name + " component", "/object");
    }
    // The file's own text: looked up, copied only into a message.
    const std::string* pathText = nullptr;
    // Points into j, so it is valid only as long as the JSON is.
    if (j.is_string()) pathText = &j.get_ref<const std::string&>();
    else if (j.is_object() && j.contains("asset") && j["asset"].is_string()) pathText = &j["asset"].get_ref<const std::string&>();
    else throw FieldError("expected a reference ({\"object\": id} or an asset path), got " + Describe(j));
    const std::string& path = *pathText;

    bool wantsComponent = j.is_object() && j.contains("component");
    // With "component" the path names a template, not the pointee, so the load asks for a Prefab
    // and the component's class is checked afterwards.
    const TypeInfo& assetType = wantsComponent ? Prefab::StaticType() : pointee;
    Object* asset = nullptr;
    try {
        asset = Assets::Load(path, assetType);
    } catch (const LoadError& e) {
        // Rethrown as FieldError because the record and list readers catch only that type to add
        // the place in the file.
        throw FieldError(std::string("cannot load asset: ") + e.what());
    }
    if (wantsComponent) {
        auto* prefab = dynamic_cast<Prefab*>(asset);
        // Static, so that both branches below are lasting strings and cls can bind to either
        // without a copy or a dangling reference.
        static const std::string none;
        const std::string& cls = j["component"].is_string() ? j["component"].get_ref<const std::string&>() : none;
        const TypeInfo* ct = TypeInfo::Find(cls);
        if (!ct) throw FieldError("unknown component class '" + cls + "'", "/component");
        Component* c = prefab->root()->GetComponent(*ct);
        if (!c) throw FieldError("template '" + path + "' has no " + cls + " component", "/component");
        // The file chooses the component class freely, so one that exists on the template may
        // still not fit the field.
        if (!c->ClassInfo().IsA(pointee)) throw FieldError(cls + " is not a " + pointee.name, "/component");
        return asObject(c);
    }
    if (!asset->ClassInfo().IsA(pointee))
        throw FieldError("asset '" + path + "' is a " + asset->ClassInfo().name + ", expected a " + pointee.name);
    return asObject(asset);
}

// Assets are written by path and objects of the scene by name; no object, or one of another kind,
// becomes null.
Json WriteReference(const Object* o) {
    if (!o) return nullptr;
    if (auto a = dynamic_cast<const Asset*>(o)) return Json{{"asset", a->assetPath}};
    if (auto g = dynamic_cast<const GameObject*>(o)) return Json{{"object", g->name()}};
    // The component's class isn't written: on reading, ResolveReference picks the component by the
    // field's declared type.
    if (auto c = dynamic_cast<const Component*>(o)) return Json{{"object", c->gameObject() ? c->gameObject()->name() : ""}};
    return nullptr;
}

// Goes by the keys in the JSON, not by the fields: a field left out keeps the value it had, and an
// unknown or static one is an error, so misspelt names don't pass silently.
void ReadRecord(void* p, const TypeInfo& t, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) throw FieldError("expected an object of " + t.name + " fields, got " + Describe(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = t.FindField(it.key());
        if (!f || f->isStatic) throw FieldError("unknown field of " + t.name, "/" + it.key());
        try {
            // A field may belong to a base class, so the record pointer is first moved to that
            // owner's part of the object; the field's address is relative to it.
            f->type->read(f->address(t.CastTo(p, *f->owner)), it.value(), ctx);
        } catch (const FieldError& e) {
            // Builds the path from the inside out: a failure at "/1" within the field points
            // leaves here as "/points/1", with the message unchanged.
            throw FieldError(e.what(), "/" + it.key() + e.path());
        }
    }
}

Json WriteRecord(const void* p, const TypeInfo& t) {
    Json j = Json::object();
    for (const FieldInfo* f : t.AllFields()) {
        // Only public fields are saved, whereas CopyRecord below also copies the others.
        if (f->isStatic || f->access != Access::Public) continue;
        // The const is cast away only because CastTo takes a plain pointer; write receives it as
        // const again.
        void* owner = t.CastTo(const_cast<void*>(p), *f->owner);
        j[f->name] = f->type->write(f->address(owner));
    }
    return j;
}

// Both pointers must address objects of class t. Types without a copy function are skipped, so dst
// keeps its own value there.
void CopyRecord(void* dst, const void* src, const TypeInfo& t, const RemapContext& r) {
    for (const FieldInfo* f : t.AllFields()) {
        if (f->isStatic || !f->type->copy) continue;
        void* d = f->address(t.CastTo(dst, *f->owner));
        void* s = f->address(t.CastTo(const_cast<void*>(src), *f->owner));
        f->type->copy(d, s, r);
    }
}

int64_t ReadEnumValue(const TypeDesc& d, const Json& j) {
    // A number must be one of the named values (any 32-bit value for an enum
    // without names): no other would survive a cast.
    if (j.is_number_integer() && !(j.is_number_unsigned() && j.get<uint64_t>() > INT32_MAX)) {
        const int64_t n = j.get<int64_t>();
        // With named values 0, 1 and 2, the number 2 is returned and 5 falls through to the error
        // that lists the names. Without names any 32-bit number passes.
        bool known = d.enumValues.empty() && n >= INT32_MIN && n <= INT32_MAX;
        for (auto& [name, v] : d.enumValues) known |= v == n;
        if (known) return n;
    }
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        for (auto& [n, v] : d.enumValues)
            if (n == s) return v;
    }
    std::string names;
    for (auto& [n, v] : d.enumValues) names += (names.empty() ? "" : ", ") + n;
    throw FieldError("expected one of " + names + ", got " + Describe(j));
}

// Prefers the name, so files stay readable and survive renumbering; the number is the fallback for
// a value that has no name.
Json WriteEnumValue(const TypeDesc& d, int v) {
    std::string n = d.EnumName(v);
    return n.empty() ? Json(v) : Json(n);
}

// Gives the caller the length to make room for, and rejects anything that isn't a list, which
// ReadListElements doesn't check.
size_t ListSize(const Json& j) {
    if (!j.is_array()) throw FieldError("expected a list, got " + Describe(j));
    return j.size();
}

// The caller must already hold j.size() constructed elements from first on, stride bytes apart:
// with a stride of 12, element 2 is read into byte 24.
void ReadListElements(const TypeDesc& e, const Json& j, LoadContext& ctx, void* first, size_t stride) {
    auto* at = static_cast<unsigned char*>(first);
    for (size_t i = 0; i < j.size(); ++i) {
        try {
            e.read(at + i * stride, j[i], ctx);
        } catch (const FieldError& err) {
            throw FieldError(err.what(), "/" + std::to_string(i) + err.path());
        }
    }
}

Json WriteListElements(const TypeDesc& e, const void* first, size_t n, size_t stride) {
    Json a = Json::array();
    auto* at = static_cast<const unsigned char*>(first);
    for (size_t i = 0; i < n; ++i) a.push_back(e.write(at + i * stride));
    return a;
}

// Both ranges must hold n constructed elements. Unlike CopyRecord, this calls copy without testing
// it, so the element type must have one.
void CopyListElements(const TypeDesc& e, void* dst, const void* src, size_t n, size_t stride, const RemapContext& r) {
    auto* d = static_cast<unsigned char*>(dst);
    auto* s = static_cast<const unsigned char*>(src);
    for (size_t i = 0; i < n; ++i) e.copy(d + i * stride, s + i * stride, r);
}


}  // namespace detail
// Returns the problem as text, empty when there is none, and leaves it to the caller to act.
// Fields without a range, or of a kind that isn't a number, have no problem to report.
std::string FieldInfo::RangeProblem(const void* p) const {
    if (!ranged) return "";
    double v = 0;
    switch (type->kind) {
        case TypeDesc::Kind::Int: v = *static_cast<const int*>(p); break;
        case TypeDesc::Kind::Float: v = *static_cast<const float*>(p); break;
        case TypeDesc::Kind::Double: v = *static_cast<const double*>(p); break;
        default: return "";
    }
    // Both ends are allowed. A NaN fails both comparisons and so counts as out of range.
    if (v >= min && v <= max) return "";
    // Whole numbers print without a decimal part: 12 in a range of 1 to 10 gives "expected a whole
    // number from 1 to 10, got 12". Others print as JSON does, 0.5 rather than 0.500000.
    auto text = [&](double x) { return type->kind == TypeDesc::Kind::Int ? std::to_string(static_cast<long long>(x)) : detail::Describe(Json(x)); };
    return "expected a " + std::string(type->kind == TypeDesc::Kind::Int ? "whole number" : "number") + " from " +
           text(min) + " to " + text(max) + ", got " + text(v);
}

}  // namespace engine
