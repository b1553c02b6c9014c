// What a class's header needs to declare itself reflected: ENGINE_OBJECT,
// ENGINE_RECORD and ENGINE_ENUM, without the table builder.
//
// The builder (engine/core/reflection.h) brings the JSON library, <any> and
// <functional>; only the .cpp files that fill or read tables include it, so
// headers stay cheap to parse.
#pragma once

#include <cstddef>
#include <utility>

#include "engine/core/object.h"

namespace engine {

class TypeInfo;
class LoadContext;
struct RemapContext;
struct TypeDesc;
struct FieldInfo;
struct PropertyInfo;
struct MethodInfo;
template <class C>
class ClassBuilder;
// The descriptor of a field type (a specialisation may be declared in a header
// and defined in its .cpp).
template <class T>
const TypeDesc* TypeDescOf();

// A live object of a reflected class: the pointer is to the class `type`.
struct Instance {
    std::shared_ptr<void> owner;  // keeps a record alive; empty for objects owned elsewhere
    void* ptr = nullptr;
    const TypeInfo* type = nullptr;
    explicit operator bool() const { return ptr != nullptr; }
};

// The most world indices (ComponentIndex) one class can be listed in: its own
// and its bases'.
inline constexpr std::size_t kMaxWorldIndices = 4;

// Name/value table of a reflected enumeration (filled by ENGINE_ENUM).
template <class E>
struct EnumNames {
    static constexpr bool defined = false;
};

}  // namespace engine

// In the body of a class derived from engine::Object.
#define ENGINE_OBJECT(Class, BaseClass)                                     \
public:                                                                     \
    using ReflectBase = BaseClass;                                          \
    static const ::engine::TypeInfo& StaticType();                          \
    const ::engine::TypeInfo& ClassInfo() const override { return StaticType(); } \
    static void Reflect(::engine::ClassBuilder<Class>& t);                  \
                                                                            \
private:

// In the body of a plain record (no engine::Object base, no virtual ClassInfo()).
#define ENGINE_RECORD(Class)                               \
public:                                                    \
    using ReflectBase = void;                              \
    static const ::engine::TypeInfo& StaticType();         \
    static void Reflect(::engine::ClassBuilder<Class>& t);

// After an enumeration, at global scope: ENGINE_ENUM(EGamestate, {"Loading", 1}, ...)
#define ENGINE_ENUM(Enum, ...)                                                   \
    template <>                                                                  \
    struct engine::EnumNames<Enum> {                                             \
        static constexpr bool defined = true;                                    \
        static constexpr const char* name = #Enum;                               \
        static constexpr std::pair<const char*, int> values[] = {__VA_ARGS__};  \
    };

// Pastes two tokens after expanding them: unique names for the registrars.
#define ENGINE_CONCAT_(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_(a, b)
