// The JSON field codecs: how a field of each type is read from a data file,
// written back, got, set and copied, made once per type (TypeDescOf) for the
// type table's descriptors. A value a data file gives wrong throws FieldError
// with the JSON path of the value.
#pragma once

#include <any>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/clone_remap.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/reflection_decl.h"
#include "engine/core/type_table.h"

namespace engine {

using Json = nlohmann::ordered_json;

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

// Type descriptors for field types.

template <class T>
const TypeDesc* TypeDescOf();

namespace detail {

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

// What every enum's and every list's codec shares, written once so that each
// type adds only the few instructions that know its size: the page carries
// one copy of the checks and messages instead of one per type.
// An enum's value from a data file: a named value's number or name (any
// 32-bit number for an enum without names), or throws FieldError.
int64_t ReadEnumValue(const TypeDesc& d, const Json& j);
Json WriteEnumValue(const TypeDesc& d, int v);
// The length of a list in a data file, or throws FieldError if `j` is none.
size_t ListSize(const Json& j);
// The elements of a list, `stride` bytes apart from `first` (as many as
// ListSize gave), each read by `e`; a failing element's error gets its index
// in its path.
void ReadListElements(const TypeDesc& e, const Json& j, LoadContext& ctx, void* first, size_t stride);
Json WriteListElements(const TypeDesc& e, const void* first, size_t n, size_t stride);
void CopyListElements(const TypeDesc& e, void* dst, const void* src, size_t n, size_t stride, const RemapContext& r);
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
            *static_cast<T*>(p) = static_cast<T>(ReadEnumValue(*TypeDescOf<T>(), j));
        };
        d->write = [](const void* p) -> Json {
            return WriteEnumValue(*TypeDescOf<T>(), static_cast<int>(*static_cast<const T*>(p)));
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
            T out;
            out.resize(ListSize(j));
            ReadListElements(*TypeDescOf<E>(), j, ctx, out.data(), sizeof(E));
            *static_cast<T*>(p) = std::move(out);
        };
        d->write = [](const void* p) -> Json {
            auto& v = *static_cast<const T*>(p);
            return WriteListElements(*TypeDescOf<E>(), v.data(), v.size(), sizeof(E));
        };
        d->copy = [](void* dst, const void* src, const RemapContext& r) {
            auto& s = *static_cast<const T*>(src);
            auto& o = *static_cast<T*>(dst);
            o.resize(s.size());
            CopyListElements(*TypeDescOf<E>(), o.data(), s.data(), s.size(), sizeof(E), r);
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

}  // namespace engine
