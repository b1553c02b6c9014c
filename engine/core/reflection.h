// Per-class reflection tables.
//
// Each class lists its fields, properties, methods and constructors once, next
// to its definition. Scene loading, object copying, injection, named member
// access and the record serializer all read these tables.
//
//   class Spinner : public engine::Component {
//       ENGINE_OBJECT(Spinner, engine::Component)
//   public:
//       float speed = 90;
//   };
//   // spinner.cpp
//   ENGINE_REGISTER(Spinner) { t.Field("speed", &Spinner::speed); }
//
// Plain records (no engine::Object base) use ENGINE_RECORD(Name) in the body.
#pragma once

#include <algorithm>
#include <any>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/reflection_decl.h"

namespace engine {

using Json = nlohmann::ordered_json;

class TypeInfo;
class LoadContext;
class GameObject;
class Component;

enum class Access { Public, Protected, Private };

// A problem with one value of a data file. `path` is the JSON path below the
// value that failed ("" for the value itself); the caller prefixes its own.
class FieldError : public std::runtime_error {
public:
    explicit FieldError(const std::string& msg, std::string path = "")
        : std::runtime_error(msg), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Maps objects of a source tree to their copies while an object is cloned:
// Add each pair while copying the tree, Seal once, then Map. A sorted list
// rather than a hash map, so that a copy whose list keeps its memory from the
// last copy allocates nothing for it.
struct RemapContext {
    std::vector<std::pair<const Object*, Object*>> pairs;
    void Add(const Object* from, Object* to) { pairs.emplace_back(from, to); }
    void Seal() {
        std::sort(pairs.begin(), pairs.end(),
                  [](const auto& a, const auto& b) { return std::less<const Object*>()(a.first, b.first); });
    }
    Object* Map(Object* o) const {
        auto it = std::lower_bound(pairs.begin(), pairs.end(), o, [](const auto& p, const Object* k) {
            return std::less<const Object*>()(p.first, k);
        });
        return it != pairs.end() && it->first == o ? it->second : o;
    }
};

struct TypeDesc {
    enum class Kind { Bool, Int, Float, Double, String, Vec2, Vec3, Quat, Color, Enum, RawPtr, Ref, Record, List, Opaque };
    Kind kind = Kind::Opaque;
    std::string name;
    std::type_index cpp = typeid(void);
    const TypeInfo& (*pointeeFn)() = nullptr;  // RawPtr, Ref, Record
    const TypeDesc* element = nullptr;          // List
    std::vector<std::pair<std::string, int>> enumValues;

    void (*read)(void* p, const Json& j, LoadContext& ctx) = nullptr;
    Json (*write)(const void* p) = nullptr;
    std::any (*get)(const void* p) = nullptr;
    void (*set)(void* p, const std::any& v) = nullptr;
    void (*copy)(void* dst, const void* src, const RemapContext& remap) = nullptr;
    // Pointer kinds: store `inst` if its class fits the pointee; false otherwise.
    bool (*assign)(void* p, const Instance& inst) = nullptr;

    const TypeInfo* pointee() const { return pointeeFn ? &pointeeFn() : nullptr; }
    bool IsPointer() const { return kind == Kind::RawPtr || kind == Kind::Ref; }
    std::string EnumName(int value) const;
};

struct FieldInfo {
    std::string name;
    const TypeDesc* type = nullptr;
    Access access = Access::Public;
    bool isStatic = false;
    const TypeInfo* owner = nullptr;
    // Address of the field in an object given as a pointer to `owner`
    // (ignored for static fields).
    std::function<void*(void*)> address;

    // The values a data file may give a number field (ClassBuilder::Range),
    // both ends included; no limits when `ranged` is false.
    bool ranged = false;
    double min = 0, max = 0;

    std::any Get(void* ownerPtr) const { return type->get(address(ownerPtr)); }
    void Set(void* ownerPtr, const std::any& v) const { type->set(address(ownerPtr), v); }
    // Why the loaded value at `p` (this field in its object) is out of its
    // range: "" when it is in, or the field has none.
    std::string RangeProblem(const void* p) const;
};

struct PropertyInfo {
    std::string name;
    const TypeDesc* type = nullptr;
    Access access = Access::Public;
    bool isStatic = false;
    const TypeInfo* owner = nullptr;
    std::function<std::any(void*)> get;
    std::function<void(void*, const std::any&)> set;  // empty when read-only
};

struct MethodInfo {
    std::string name;
    Access access = Access::Public;
    bool isStatic = false;
    const TypeInfo* owner = nullptr;
    std::vector<const TypeDesc*> params;
    std::function<std::any(void*, std::span<const std::any>)> invoke;
};

struct ConstructorInfo {
    std::vector<const TypeDesc*> params;
    std::function<Instance(std::span<const std::any>)> create;
};

// What is wrong with a value a data file gave: its JSON path below the object
// ("/fontSize", "/list/2"), and the problem. An empty problem means all is well.
struct ValueProblem {
    std::string path;
    std::string problem;
};

class TypeInfo {
public:
    std::string name;
    const TypeInfo* base = nullptr;
    bool isObject = false;    // derives from engine::Object
    bool isAbstract = false;
    int executionOrder = 0;
    bool hasExecutionOrder = false;
    std::type_index cpp = typeid(void);
    // The world indices (ComponentIndex) that list components of this class:
    // its own (ClassBuilder::Indexed, -1 when none) and its bases', bases first.
    int indexId = -1;
    std::vector<int> worldIndices;
    // Whether the class (or a base below Component) overrides the component
    // callbacks the world calls every frame; the world calls only those that
    // are overridden. True where unknown.
    bool overridesUpdate = true;
    bool overridesFixedUpdate = true;
    static constexpr size_t kMaxWorldIndices = ::engine::kMaxWorldIndices;
    // Indexed classes in the process.
    static int IndexCount();

    std::vector<FieldInfo> fields;  // declared by this class itself, in declaration order
    mutable std::vector<const FieldInfo*> allFields_;  // AllFields(), once made
    mutable bool allFieldsMade_ = false;
    std::vector<PropertyInfo> properties;
    std::vector<MethodInfo> methods;
    std::vector<ConstructorInfo> constructors;
    // Checks of the values a data file gave an object of this class, run once
    // its fields are read (a pointer to this class in, a problem out).
    std::vector<std::function<ValueProblem(const void*)>> checks;

    // Default construction: a new instance (objects are owned by the caller
    // through `owner` too; scene objects take ownership of components).
    std::function<Instance()> createDefault;
    // A new heap object of this class (objects that can be default-constructed).
    Object* (*newObject)() = nullptr;
    // Pointer to this class -> pointer to its base class.
    void* (*toBase)(void*) = nullptr;
    // Object* -> pointer to this class (objects only).
    void* (*fromObject)(Object*) = nullptr;

    bool IsA(const TypeInfo& other) const;
    // Pointer to `this` class -> pointer to `target`, or null if not a subclass.
    void* CastTo(void* p, const TypeInfo& target) const;
    int ExecutionOrder() const;

    const FieldInfo* FindOwnField(const std::string& n) const;
    // This class, then its bases (public fields first match wins).
    const FieldInfo* FindField(const std::string& n) const;
    const PropertyInfo* FindOwnProperty(const std::string& n) const;
    const MethodInfo* FindOwnMethod(const std::string& n) const;
    // Instance method on this class or a base, base classes' private ones excepted.
    const MethodInfo* FindMethod(const std::string& n) const;
    // Every field of the class and its bases, bases first.
    // Made on the first call, once the class and its bases are registered;
    // copying an object reads it for every component.
    const std::vector<const FieldInfo*>& AllFields() const;

    static const TypeInfo* Find(const std::string& name);
    static void Register(const TypeInfo& t);
    static std::vector<const TypeInfo*> All();
};

// Pointer to an object's field, `o` being of a class that has the field.
void* FieldAddress(Object* o, const FieldInfo& f);

// ---------------------------------------------------------------------------
// Type descriptors for field types.

template <class T>
const TypeDesc* TypeDescOf();

namespace detail {

// Gives `t` a world index of its own (ClassBuilder::Indexed).
void MakeIndexed(TypeInfo& t);

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Elem = T;
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Elem = T;
};

template <class T, class = void>
struct HasStaticType : std::false_type {};
template <class T>
struct HasStaticType<T, std::void_t<decltype(T::StaticType())>> : std::true_type {};

const char* JsonKindName(const Json& j);
std::string Describe(const Json& j);

void FillBool(TypeDesc& d);
void FillInt(TypeDesc& d);
void FillFloat(TypeDesc& d);
void FillDouble(TypeDesc& d);
void FillString(TypeDesc& d);
void FillVec2(TypeDesc& d);
void FillVec3(TypeDesc& d);
void FillQuat(TypeDesc& d);
void FillColor(TypeDesc& d);

// Resolves a reference value of a data file ({"object": id}, {"asset": path}
// or a plain asset path) to an instance of `pointee`, or throws FieldError.
Instance ResolveReference(const Json& j, const TypeInfo& pointee, LoadContext& ctx);
Json WriteReference(const Object* o);

template <class T>
T AnyAs(const std::any& v) {
    if (auto p = std::any_cast<T>(&v)) return *p;
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        if (auto p = std::any_cast<int>(&v)) return static_cast<T>(*p);
        if (auto p = std::any_cast<float>(&v)) return static_cast<T>(*p);
        if (auto p = std::any_cast<double>(&v)) return static_cast<T>(*p);
        if (auto p = std::any_cast<bool>(&v)) return static_cast<T>(*p);
        if (auto p = std::any_cast<int64_t>(&v)) return static_cast<T>(*p);
    }
    if constexpr (std::is_pointer_v<T>) {
        if (!v.has_value()) return nullptr;
        if (auto p = std::any_cast<std::nullptr_t>(&v)) return nullptr;
        if (auto inst = std::any_cast<Instance>(&v)) {
            using P = std::remove_cv_t<std::remove_pointer_t<T>>;
            if constexpr (HasStaticType<P>::value) {
                return static_cast<T>(inst->type->CastTo(inst->ptr, P::StaticType()));
            }
        }
        if constexpr (std::is_base_of_v<Object, std::remove_pointer_t<T>>) {
            if (auto p = std::any_cast<Object*>(&v)) return dynamic_cast<T>(*p);
        }
    }
    if constexpr (std::is_same_v<T, std::string>) {
        if (auto p = std::any_cast<const char*>(&v)) return std::string(*p);
    }
    throw std::invalid_argument(std::string("value of type ") + v.type().name() + " does not convert to " +
                                typeid(T).name());
}

void ReadRecord(void* p, const TypeInfo& t, const Json& j, LoadContext& ctx);
Json WriteRecord(const void* p, const TypeInfo& t);
void CopyRecord(void* dst, const void* src, const TypeInfo& t, const RemapContext& r);

template <class T>
TypeDesc* MakeDesc() {
    auto* d = new TypeDesc;  // lives for the process
    d->cpp = typeid(T);
    d->get = [](const void* p) -> std::any { return *static_cast<const T*>(p); };
    if constexpr (std::is_copy_assignable_v<T>) {
        d->set = [](void* p, const std::any& v) { *static_cast<T*>(p) = AnyAs<T>(v); };
    }
    if constexpr (std::is_same_v<T, bool>) FillBool(*d);
    else if constexpr (std::is_same_v<T, int>) FillInt(*d);
    else if constexpr (std::is_same_v<T, float>) FillFloat(*d);
    else if constexpr (std::is_same_v<T, double>) FillDouble(*d);
    else if constexpr (std::is_same_v<T, std::string>) FillString(*d);
    else if constexpr (std::is_same_v<T, Vec2>) FillVec2(*d);
    else if constexpr (std::is_same_v<T, Vec3>) FillVec3(*d);
    else if constexpr (std::is_same_v<T, Quat>) FillQuat(*d);
    else if constexpr (std::is_same_v<T, Color>) FillColor(*d);
    else if constexpr (std::is_enum_v<T>) {
        d->kind = TypeDesc::Kind::Enum;
        if constexpr (EnumNames<T>::defined) {
            d->name = EnumNames<T>::name;
            for (auto& [n, v] : EnumNames<T>::values) d->enumValues.emplace_back(n, v);
        } else {
            d->name = "enum";
        }
        d->read = [](void* p, const Json& j, LoadContext&) {
            const TypeDesc* self = TypeDescOf<T>();
            // A number must be one of the named values (any 32-bit value for
            // an enum without names): no other would survive a cast.
            if (j.is_number_integer() && !(j.is_number_unsigned() && j.get<uint64_t>() > INT32_MAX)) {
                const int64_t n = j.get<int64_t>();
                bool known = self->enumValues.empty() && n >= INT32_MIN && n <= INT32_MAX;
                for (auto& [name, v] : self->enumValues) known |= v == n;
                if (known) {
                    *static_cast<T*>(p) = static_cast<T>(n);
                    return;
                }
            }
            if (j.is_string()) {
                for (auto& [n, v] : self->enumValues)
                    if (n == j.get<std::string>()) {
                        *static_cast<T*>(p) = static_cast<T>(v);
                        return;
                    }
            }
            std::string names;
            for (auto& [n, v] : self->enumValues) names += (names.empty() ? "" : ", ") + n;
            throw FieldError("expected one of " + names + ", got " + Describe(j));
        };
        d->write = [](const void* p) -> Json {
            int v = static_cast<int>(*static_cast<const T*>(p));
            std::string n = TypeDescOf<T>()->EnumName(v);
            return n.empty() ? Json(v) : Json(n);
        };
        d->copy = [](void* dst, const void* src, const RemapContext&) { *static_cast<T*>(dst) = *static_cast<const T*>(src); };
    } else if constexpr (std::is_pointer_v<T>) {
        using P = std::remove_cv_t<std::remove_pointer_t<T>>;
        d->kind = TypeDesc::Kind::RawPtr;
        d->pointeeFn = [] () -> const TypeInfo& { return P::StaticType(); };
        d->name = "reference";
        d->read = [](void* p, const Json& j, LoadContext& ctx) {
            if (j.is_null()) {
                *static_cast<T*>(p) = nullptr;
                return;
            }
            Instance inst = ResolveReference(j, P::StaticType(), ctx);
            *static_cast<T*>(p) = static_cast<T>(inst.type->CastTo(inst.ptr, P::StaticType()));
        };
        d->write = [](const void* p) -> Json {
            if constexpr (std::is_base_of_v<Object, P>) return WriteReference(*static_cast<P* const*>(p));
            else return nullptr;
        };
        d->copy = [](void* dst, const void* src, const RemapContext& r) {
            P* s = *static_cast<P* const*>(src);
            if constexpr (std::is_base_of_v<Object, P>) {
                *static_cast<P**>(dst) = s ? dynamic_cast<P*>(r.Map(s)) : nullptr;
            } else {
                *static_cast<P**>(dst) = s;
            }
        };
        d->assign = [](void* p, const Instance& inst) {
            void* c = inst.type ? inst.type->CastTo(inst.ptr, P::StaticType()) : nullptr;
            if (!c) return false;
            *static_cast<P**>(p) = static_cast<P*>(c);
            return true;
        };
    } else if constexpr (IsRef<T>::value) {
        using P = typename IsRef<T>::Elem;
        d->kind = TypeDesc::Kind::Ref;
        d->pointeeFn = []() -> const TypeInfo& { return P::StaticType(); };
        d->name = "reference";
        d->get = [](const void* p) -> std::any { return static_cast<const T*>(p)->get(); };
        d->set = [](void* p, const std::any& v) { static_cast<T*>(p)->Reset(AnyAs<P*>(v)); };
        d->read = [](void* p, const Json& j, LoadContext& ctx) {
            if (j.is_null()) {
                static_cast<T*>(p)->Reset();
                return;
            }
            Instance inst = ResolveReference(j, P::StaticType(), ctx);
            static_cast<T*>(p)->Reset(static_cast<P*>(inst.type->CastTo(inst.ptr, P::StaticType())));
        };
        d->write = [](const void* p) -> Json { return WriteReference(static_cast<const T*>(p)->get()); };
        d->copy = [](void* dst, const void* src, const RemapContext& r) {
            P* s = static_cast<const T*>(src)->get();
            static_cast<T*>(dst)->Reset(s ? dynamic_cast<P*>(r.Map(s)) : nullptr);
        };
        d->assign = [](void* p, const Instance& inst) {
            void* c = inst.type ? inst.type->CastTo(inst.ptr, P::StaticType()) : nullptr;
            if (!c) return false;
            static_cast<T*>(p)->Reset(static_cast<P*>(c));
            return true;
        };
    } else if constexpr (IsVector<T>::value) {
        using E = typename IsVector<T>::Elem;
        d->kind = TypeDesc::Kind::List;
        d->element = TypeDescOf<E>();
        d->name = "list";
        d->read = [](void* p, const Json& j, LoadContext& ctx) {
            if (!j.is_array()) throw FieldError("expected a list, got " + Describe(j));
            T out;
            out.resize(j.size());
            const TypeDesc* e = TypeDescOf<E>();
            for (size_t i = 0; i < j.size(); ++i) {
                try {
                    e->read(&out[i], j[i], ctx);
                } catch (const FieldError& err) {
                    throw FieldError(err.what(), "/" + std::to_string(i) + err.path());
                }
            }
            *static_cast<T*>(p) = std::move(out);
        };
        d->write = [](const void* p) -> Json {
            Json a = Json::array();
            for (auto& e : *static_cast<const T*>(p)) a.push_back(TypeDescOf<E>()->write(&e));
            return a;
        };
        d->copy = [](void* dst, const void* src, const RemapContext& r) {
            auto& s = *static_cast<const T*>(src);
            auto& o = *static_cast<T*>(dst);
            o.resize(s.size());
            for (size_t i = 0; i < s.size(); ++i) TypeDescOf<E>()->copy(&o[i], &s[i], r);
        };
    } else if constexpr (HasStaticType<T>::value) {
        d->kind = TypeDesc::Kind::Record;
        d->pointeeFn = []() -> const TypeInfo& { return T::StaticType(); };
        d->name = "record";
        d->read = [](void* p, const Json& j, LoadContext& ctx) { ReadRecord(p, T::StaticType(), j, ctx); };
        d->write = [](const void* p) -> Json { return WriteRecord(p, T::StaticType()); };
        d->copy = [](void* dst, const void* src, const RemapContext& r) { CopyRecord(dst, src, T::StaticType(), r); };
    } else {
        d->kind = TypeDesc::Kind::Opaque;
        d->name = typeid(T).name();
        d->copy = [](void* dst, const void* src, const RemapContext&) {
            if constexpr (std::is_copy_assignable_v<T>) *static_cast<T*>(dst) = *static_cast<const T*>(src);
        };
    }
    return d;
}

}  // namespace detail

template <class T>
const TypeDesc* TypeDescOf() {
    static const TypeDesc* d = detail::MakeDesc<std::remove_cv_t<T>>();
    return d;
}

// ---------------------------------------------------------------------------
// Building a class table.

template <class C>
class ClassBuilder {
public:
    explicit ClassBuilder(TypeInfo& t) : t_(t) {}

    template <class F>
    ClassBuilder& Field(const char* name, F C::*member, Access access = Access::Public) {
        FieldInfo f;
        f.name = name;
        f.type = TypeDescOf<F>();
        f.access = access;
        f.owner = &t_;
        f.address = [member](void* o) -> void* { return &(static_cast<C*>(o)->*member); };
        t_.fields.push_back(std::move(f));
        return *this;
    }
    // The range of the field just added (an int, float or double): a data
    // file's value outside [min, max] is refused at load with the field's path.
    ClassBuilder& Range(double min, double max) {
        FieldInfo& f = t_.fields.back();
        f.ranged = true;
        f.min = min;
        f.max = max;
        return *this;
    }
    template <class F>
    ClassBuilder& StaticField(const char* name, F* variable, Access access = Access::Public) {
        FieldInfo f;
        f.name = name;
        f.type = TypeDescOf<F>();
        f.access = access;
        f.isStatic = true;
        f.owner = &t_;
        f.address = [variable](void*) -> void* { return variable; };
        t_.fields.push_back(std::move(f));
        return *this;
    }
    template <class R>
    ClassBuilder& Property(const char* name, R (C::*getter)() const) {
        PropertyInfo p;
        p.name = name;
        p.type = TypeDescOf<std::decay_t<R>>();
        p.owner = &t_;
        p.get = [getter](void* o) -> std::any { return std::any(std::decay_t<R>((static_cast<C*>(o)->*getter)())); };
        t_.properties.push_back(std::move(p));
        return *this;
    }
    template <class R, class V>
    ClassBuilder& Property(const char* name, R (C::*getter)() const, void (C::*setter)(V)) {
        Property(name, getter);
        t_.properties.back().set = [setter](void* o, const std::any& v) {
            (static_cast<C*>(o)->*setter)(detail::AnyAs<std::decay_t<V>>(v));
        };
        return *this;
    }
    template <class R>
    ClassBuilder& StaticProperty(const char* name, R (*getter)()) {
        PropertyInfo p;
        p.name = name;
        p.type = TypeDescOf<std::decay_t<R>>();
        p.owner = &t_;
        p.isStatic = true;
        p.get = [getter](void*) -> std::any { return std::any(std::decay_t<R>(getter())); };
        t_.properties.push_back(std::move(p));
        return *this;
    }

    template <class R, class... A>
    ClassBuilder& Method(const char* name, R (C::*fn)(A...), Access access = Access::Public) {
        return AddMethod<R, A...>(name, access, [fn](void* o, std::span<const std::any> args) -> std::any {
            return Call<R, A...>([&](auto&&... xs) -> R { return (static_cast<C*>(o)->*fn)(xs...); }, args,
                                 std::index_sequence_for<A...>{});
        });
    }
    template <class R, class... A>
    ClassBuilder& Method(const char* name, R (C::*fn)(A...) const, Access access = Access::Public) {
        return AddMethod<R, A...>(name, access, [fn](void* o, std::span<const std::any> args) -> std::any {
            return Call<R, A...>([&](auto&&... xs) -> R { return (static_cast<C*>(o)->*fn)(xs...); }, args,
                                 std::index_sequence_for<A...>{});
        });
    }
    template <class R, class... A>
    ClassBuilder& StaticMethod(const char* name, R (*fn)(A...), Access access = Access::Public) {
        AddMethod<R, A...>(name, access, [fn](void*, std::span<const std::any> args) -> std::any {
            return Call<R, A...>([&](auto&&... xs) -> R { return fn(xs...); }, args, std::index_sequence_for<A...>{});
        });
        t_.methods.back().isStatic = true;
        return *this;
    }
    template <class... A>
    ClassBuilder& Constructor() {
        ConstructorInfo c;
        (c.params.push_back(TypeDescOf<std::decay_t<A>>()), ...);
        c.create = [](std::span<const std::any> args) -> Instance {
            if (args.size() != sizeof...(A)) throw std::invalid_argument("wrong number of constructor arguments");
            return Construct<A...>(args, std::index_sequence_for<A...>{});
        };
        t_.constructors.push_back(std::move(c));
        return *this;
    }
    // A check of the loaded values (limits, required entries); a problem
    // refuses the file with its path.
    ClassBuilder& Check(ValueProblem (*check)(const C&)) {
        t_.checks.push_back([check](const void* p) { return check(*static_cast<const C*>(p)); });
        return *this;
    }
    ClassBuilder& ExecutionOrder(int order) {
        t_.executionOrder = order;
        t_.hasExecutionOrder = true;
        return *this;
    }
    // Every world keeps a ComponentIndex of this class's components (with
    // those of its subclasses) for the modules to walk.
    ClassBuilder& Indexed() {
        detail::MakeIndexed(t_);
        return *this;
    }

private:
    template <class R, class... A, class F>
    ClassBuilder& AddMethod(const char* name, Access access, F&& invoke) {
        MethodInfo m;
        m.name = name;
        m.access = access;
        m.owner = &t_;
        (m.params.push_back(TypeDescOf<std::decay_t<A>>()), ...);
        m.invoke = [inv = std::forward<F>(invoke)](void* o, std::span<const std::any> args) -> std::any {
            if (args.size() != sizeof...(A)) throw std::invalid_argument("wrong number of arguments");
            return inv(o, args);
        };
        t_.methods.push_back(std::move(m));
        return *this;
    }
    template <class R, class... A, class F, size_t... I>
    static std::any Call(F&& f, std::span<const std::any> args, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            f(detail::AnyAs<std::decay_t<A>>(args[I])...);
            return {};
        } else {
            return std::any(f(detail::AnyAs<std::decay_t<A>>(args[I])...));
        }
    }
    template <class... A, size_t... I>
    static Instance Construct(std::span<const std::any> args, std::index_sequence<I...>) {
        auto sp = std::make_shared<C>(detail::AnyAs<std::decay_t<A>>(args[I])...);
        Instance inst;
        inst.ptr = sp.get();
        inst.owner = std::move(sp);
        inst.type = &C::StaticType();
        return inst;
    }
    TypeInfo& t_;
};

namespace detail {

// True unless C's Update / FixedUpdate is provably the one Component declares
// (a pointer to member has the type of the class that declared the member).
template <class C>
constexpr bool OverridesUpdate() {
    if constexpr (requires { &C::Update; })
        return !std::is_same_v<decltype(&C::Update), void (Component::*)()>;
    return true;
}
template <class C>
constexpr bool OverridesFixedUpdate() {
    if constexpr (requires { &C::FixedUpdate; })
        return !std::is_same_v<decltype(&C::FixedUpdate), void (Component::*)()>;
    return true;
}

template <class C, class B>
void InitTypeInfo(TypeInfo& t, const char* name) {
    t.name = name;
    if constexpr (std::is_base_of_v<Object, C>) {
        t.overridesUpdate = OverridesUpdate<C>();
        t.overridesFixedUpdate = OverridesFixedUpdate<C>();
    }
    t.cpp = typeid(C);
    t.isAbstract = std::is_abstract_v<C>;
    if constexpr (!std::is_void_v<B>) {
        t.base = &B::StaticType();
        t.worldIndices = t.base->worldIndices;
        t.toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<C*>(p)); };
    }
    if constexpr (std::is_base_of_v<Object, C>) {
        t.isObject = true;
        t.fromObject = [](Object* o) -> void* { return dynamic_cast<C*>(o); };
        if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>) {
            t.newObject = []() -> Object* { return new C(); };
        }
    }
    if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>) {
        t.createDefault = []() -> Instance {
            auto sp = std::make_shared<C>();
            Instance inst;
            inst.ptr = sp.get();
            inst.owner = std::move(sp);
            inst.type = &C::StaticType();
            return inst;
        };
    }
}

struct Registrar {
    explicit Registrar(const TypeInfo& t) { TypeInfo::Register(t); }
};

}  // namespace detail
}  // namespace engine

// In the class's .cpp: defines its table; the braces that follow fill it.
#define ENGINE_REGISTER(Class)                                                    \
    const ::engine::TypeInfo& Class::StaticType() {                               \
        static const ::engine::TypeInfo* info = [] {                              \
            auto* t = new ::engine::TypeInfo;                                     \
            ::engine::detail::InitTypeInfo<Class, Class::ReflectBase>(*t, #Class); \
            ::engine::ClassBuilder<Class> b(*t);                                  \
            Class::Reflect(b);                                                    \
            return t;                                                             \
        }();                                                                      \
        return *info;                                                             \
    }                                                                             \
    static const ::engine::detail::Registrar ENGINE_CONCAT(reg_, __COUNTER__){Class::StaticType()}; \
    void Class::Reflect([[maybe_unused]] ::engine::ClassBuilder<Class>& t)

namespace engine {
// Name of an enumeration constant; empty when no constant has the value.
template <class E>
std::string EnumName(E value) {
    return TypeDescOf<E>()->EnumName(static_cast<int>(value));
}
}  // namespace engine
