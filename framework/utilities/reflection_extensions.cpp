/*
 * Finds members by name in the engine's class tables and reads, calls or constructs through the
 * entry found. Calls on an engine::Object are first wrapped as an Instance and then follow the
 * same path as any other instance. That path checks the instance, finds the member, moves the
 * pointer to the part of the object that declares it, and only then touches it. Static access
 * skips the instance steps and passes a null object. No state is kept between calls.
 */
#include "framework/utilities/reflection_extensions.h"

#include "framework/utilities/type_name.h"

namespace Brastel {

using engine::FieldInfo;
using engine::Instance;
using engine::MethodInfo;
using engine::PropertyInfo;
using engine::TypeInfo;

namespace {

// Sets no owner, so the result merely borrows `o` and must not outlive it.
Instance AsInstance(engine::Object& o) {
    Instance inst;
    inst.type = &o.ClassInfo();
    // The pointer has to match `type`, because PartOf casts from there. With several bases the
    // Object part can lie at another address than the whole object, hence the conversion when the
    // class supplies one.
    inst.ptr = inst.type->fromObject ? inst.type->fromObject(&o) : &o;
    return inst;
}

// `fn` is the public function's name, used only in the error text.
const TypeInfo& TypeOf(const Instance& obj, const char* fn) {
    if (!obj.ptr || !obj.type) throw ReflectionError(std::string("ReflectionExtensions::") + fn + ": the instance is empty");
    return *obj.type;
}

// Pointer to the part of `obj` that is an `owner`.
void* PartOf(const Instance& obj, const TypeInfo& owner) {
    // A member's accessor expects the class that declared it. For an inherited member that is a
    // base, whose part may start at a different address than `obj.ptr`.
    void* p = obj.type->CastTo(obj.ptr, owner);
    if (!p) throw ReflectionError(obj.type->name + " is not a " + owner.name);
    return p;
}

std::string Missing(const TypeInfo& type, const char* kind, const std::string& name) {
    return "class " + type.name + " has no " + kind + " '" + name + "'";
}

// Gives readable names such as "int, float"; an empty list gives an empty string, so the caller's
// message ends in "()".
std::string DescribeTypes(const std::vector<std::type_index>& types) {
    std::string s;
    for (auto& t : types) s += (s.empty() ? "" : ", ") + detail::Demangle(t.name());
    return s;
}

// Checks the count before anything runs: one value for a two-parameter method throws "takes 2
// parameters, given 1". Converting the values is left to `invoke`.
std::any Invoke(const MethodInfo& m, void* self, const std::vector<std::any>& parameters) {
    if (parameters.size() != m.params.size())
        throw ReflectionError(m.owner->name + "::" + m.name + " takes " + std::to_string(m.params.size()) +
                              " parameters, given " + std::to_string(parameters.size()));
    return m.invoke(self, parameters);
}

}  // namespace

// The nearest class wins, so a derived field hides a base field of the same name. An entry of the
// other kind, static or instance, is passed over and the search goes on. The result points into
// the class table, and null means not found.
const FieldInfo* ReflectionExtensions::GetFieldRecursive(const TypeInfo* type, const std::string& field,
                                                         bool isStatic) {
    for (const TypeInfo* t = type; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.name == field && f.isStatic == isStatic) return &f;
    return nullptr;
}

const PropertyInfo* ReflectionExtensions::GetPropertyRecursive(const TypeInfo* type, const std::string& property,
                                                               bool isStatic) {
    for (const TypeInfo* t = type; t; t = t->base)
        for (const PropertyInfo& p : t->properties)
            if (p.name == property && p.isStatic == isStatic) return &p;
    return nullptr;
}

std::any ReflectionExtensions::FetchField(const TypeInfo& type, const std::string& field) {
    const FieldInfo* f = GetFieldRecursive(&type, field, true);
    if (!f) throw ReflectionError(Missing(type, "static field", field));
    // A static field has no object, so its address is asked for with null.
    return f->type->get(f->address(nullptr));
}

std::any ReflectionExtensions::FetchField(const Instance& obj, const std::string& field) {
    const TypeInfo& type = TypeOf(obj, "FetchField");
    const FieldInfo* f = GetFieldRecursive(&type, field, false);
    if (!f) throw ReflectionError(Missing(type, "field", field));
    return f->Get(PartOf(obj, *f->owner));
}

std::any ReflectionExtensions::FetchField(engine::Object& obj, const std::string& field) {
    return FetchField(AsInstance(obj), field);
}

std::any ReflectionExtensions::FetchProperty(const TypeInfo& type, const std::string& property) {
    const PropertyInfo* p = GetPropertyRecursive(&type, property, true);
    if (!p) throw ReflectionError(Missing(type, "static property", property));
    return p->get(nullptr);
}

std::any ReflectionExtensions::FetchProperty(const Instance& obj, const std::string& property) {
    const TypeInfo& type = TypeOf(obj, "FetchProperty");
    const PropertyInfo* p = GetPropertyRecursive(&type, property, false);
    if (!p) throw ReflectionError(Missing(type, "property", property));
    return p->get(PartOf(obj, *p->owner));
}

std::any ReflectionExtensions::FetchProperty(engine::Object& obj, const std::string& property) {
    return FetchProperty(AsInstance(obj), property);
}

std::any ReflectionExtensions::CallMethod(const TypeInfo& type, const std::string& method,
                                          const std::vector<std::any>& parameters) {
    // Unlike fields and properties, the search does not climb to the base. The first static method
    // of that name is taken before the parameters are counted, so the count never selects between
    // overloads.
    for (const MethodInfo& m : type.methods)
        if (m.isStatic && m.name == method) return Invoke(m, nullptr, parameters);
    throw ReflectionError(Missing(type, "static method", method));
}

std::any ReflectionExtensions::CallMethod(const Instance& obj, const std::string& method,
                                          const std::vector<std::any>& parameters) {
    const TypeInfo& type = TypeOf(obj, "CallMethod");
    // The method may come from a base class, so PartOf uses the method's owner rather than `type`.
    const MethodInfo* m = type.FindMethod(method);
    if (!m) throw ReflectionError(Missing(type, "method", method));
    return Invoke(*m, PartOf(obj, *m->owner), parameters);
}

std::any ReflectionExtensions::CallMethod(engine::Object& obj, const std::string& method,
                                          const std::vector<std::any>& parameters) {
    return CallMethod(AsInstance(obj), method, parameters);
}

// Derives the constructor's signature from the values themselves. The match is exact: a std::any
// made from a string literal holds a const char* and does not select a constructor taking
// std::string. Naming the types through the other overload does.
Instance ReflectionExtensions::CreateInstance(const TypeInfo& type, const std::vector<std::any>& parameters) {
    std::vector<std::type_index> types;
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (!parameters[i].has_value())
            throw ReflectionError("cannot make a " + type.name + ": parameter " + std::to_string(i) +
                                  " is empty, so it has no class to choose a constructor by");
        types.emplace_back(parameters[i].type());
    }
    return CreateInstance(type, types, parameters);
}

Instance ReflectionExtensions::CreateInstance(const TypeInfo& type, const std::vector<std::type_index>& parameterTypes,
                                              const std::vector<std::any>& parameters) {
    if (type.isAbstract) throw ReflectionError("cannot make a " + type.name + ": the class is abstract");
    if (parameterTypes.size() != parameters.size())
        throw ReflectionError("cannot make a " + type.name + ": " + std::to_string(parameterTypes.size()) +
                              " parameter types for " + std::to_string(parameters.size()) + " parameters");
    for (const engine::ConstructorInfo& c : type.constructors) {
        if (c.params.size() != parameterTypes.size()) continue;
        bool same = true;
        // Types are compared for identity, with no conversion considered, and the first full match
        // in table order is used. Given the type float and an int value, the float constructor is
        // chosen here and the value is left for `create` to convert.
        for (size_t i = 0; i < c.params.size() && same; ++i) same = c.params[i]->cpp == parameterTypes[i];
        if (same) return c.create(parameters);
    }
    // Reached without parameters only when the table lists no parameterless constructor, so a
    // listed one takes precedence over `createDefault`.
    if (parameterTypes.empty() && type.createDefault) return type.createDefault();
    throw ReflectionError("class " + type.name + " has no constructor taking (" + DescribeTypes(parameterTypes) + ")");
}

}  // namespace Brastel
