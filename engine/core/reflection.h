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
//
// This header builds the tables (ClassBuilder, ENGINE_REGISTER); what they
// hold is type_table.h, how each field type is read, written and copied is
// field_codecs.h, and the map from a cloned tree to its copy clone_remap.h.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/clone_remap.h"
#include "engine/core/field_codecs.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/reflection_decl.h"
#include "engine/core/type_table.h"

namespace engine {

class GameObject;
class Component;

namespace detail {
// Gives `t` a world index of its own (ClassBuilder::Indexed).
void MakeIndexed(TypeInfo& t);
}  // namespace detail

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
        f.addressOf = &MemberAddress<F>;
        f.member = MemberBytes::Of(member);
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
        f.addressOf = &VariableAddress;
        f.member = MemberBytes::Of(const_cast<void*>(static_cast<const void*>(variable)));
        t_.fields.push_back(std::move(f));
        return *this;
    }
    template <class R>
    ClassBuilder& Property(const char* name, R (C::*getter)() const) {
        PropertyInfo p;
        p.name = name;
        p.type = TypeDescOf<std::decay_t<R>>();
        p.owner = &t_;
        p.getter = &GetVia<R>;
        p.getFn = MemberBytes::Of(getter);
        t_.properties.push_back(std::move(p));
        return *this;
    }
    template <class R, class V>
    ClassBuilder& Property(const char* name, R (C::*getter)() const, void (C::*setter)(V)) {
        Property(name, getter);
        t_.properties.back().setter = &SetVia<V>;
        t_.properties.back().setFn = MemberBytes::Of(setter);
        return *this;
    }
    template <class R>
    ClassBuilder& StaticProperty(const char* name, R (*getter)()) {
        PropertyInfo p;
        p.name = name;
        p.type = TypeDescOf<std::decay_t<R>>();
        p.owner = &t_;
        p.isStatic = true;
        p.getter = &GetStatic<R>;
        p.getFn = MemberBytes::Of(getter);
        t_.properties.push_back(std::move(p));
        return *this;
    }

    template <class R, class... A>
    ClassBuilder& Method(const char* name, R (C::*fn)(A...), Access access = Access::Public) {
        return AddMethod<A...>(name, access, &InvokeVia<R (C::*)(A...), R, A...>, MemberBytes::Of(fn));
    }
    template <class R, class... A>
    ClassBuilder& Method(const char* name, R (C::*fn)(A...) const, Access access = Access::Public) {
        return AddMethod<A...>(name, access, &InvokeVia<R (C::*)(A...) const, R, A...>, MemberBytes::Of(fn));
    }
    template <class R, class... A>
    ClassBuilder& StaticMethod(const char* name, R (*fn)(A...), Access access = Access::Public) {
        AddMethod<A...>(name, access, &InvokeStatic<R, A...>, MemberBytes::Of(fn));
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
        ValueCheck c;
        c.run = &RunCheck;
        c.fn = MemberBytes::Of(check);
        t_.checks.push_back(c);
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
    template <class... A>
    ClassBuilder& AddMethod(const char* name, Access access,
                            std::any (*invoker)(void*, std::span<const std::any>, const MemberBytes&), MemberBytes fn) {
        MethodInfo m;
        m.name = name;
        m.access = access;
        m.owner = &t_;
        (m.params.push_back(TypeDescOf<std::decay_t<A>>()), ...);
        m.invoker = invoker;
        m.fn = fn;
        t_.methods.push_back(std::move(m));
        return *this;
    }

    // The functions behind the tables' entries, each taking its member back
    // out of the entry's bytes (MemberBytes).
    template <class F>
    static void* MemberAddress(void* o, const MemberBytes& m) {
        return &(static_cast<C*>(o)->*m.As<F C::*>());
    }
    static void* VariableAddress(void*, const MemberBytes& m) { return m.As<void*>(); }
    template <class R>
    static std::any GetVia(void* o, const MemberBytes& m) {
        return std::any(std::decay_t<R>((static_cast<C*>(o)->*m.As<R (C::*)() const>())()));
    }
    template <class R>
    static std::any GetStatic(void*, const MemberBytes& m) {
        return std::any(std::decay_t<R>(m.As<R (*)()>()()));
    }
    template <class V>
    static void SetVia(void* o, const std::any& v, const MemberBytes& m) {
        (static_cast<C*>(o)->*m.As<void (C::*)(V)>())(detail::AnyAs<std::decay_t<V>>(v));
    }
    template <class P, class R, class... A>
    static std::any InvokeVia(void* o, std::span<const std::any> args, const MemberBytes& m) {
        const P fn = m.As<P>();
        return Call<R, A...>([&](auto&&... xs) -> R { return (static_cast<C*>(o)->*fn)(xs...); }, args,
                             std::index_sequence_for<A...>{});
    }
    template <class R, class... A>
    static std::any InvokeStatic(void*, std::span<const std::any> args, const MemberBytes& m) {
        const auto fn = m.As<R (*)(A...)>();
        return Call<R, A...>([&](auto&&... xs) -> R { return fn(xs...); }, args, std::index_sequence_for<A...>{});
    }
    static ValueProblem RunCheck(const void* p, const MemberBytes& m) {
        return m.As<ValueProblem (*)(const C&)>()(*static_cast<const C*>(p));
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
