// The type table: what each registered class is (its base, fields,
// properties, methods, constructors, world indices) and the descriptor of
// each field's type, looked up by name. The tables are built by ClassBuilder
// (engine/core/reflection.h) and live for the process.
#pragma once

#include <any>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/json_fwd.h"
#include "engine/core/object.h"
#include "engine/core/reflection_decl.h"

namespace engine {

class TypeInfo;
class LoadContext;
struct RemapContext;

enum class Access { Public, Protected, Private };

// A member pointer, function pointer or variable address of a registration,
// kept as bytes beside the plain function that takes it back out as its own
// type (ClassBuilder writes both). A std::function per member brought a set
// of functions of its own into the program for every field, property and
// method of every class; this way there is one small function per kind of
// member, most of them alike (which the optimiser merges).
struct MemberBytes {
    alignas(void*) unsigned char bytes[2 * sizeof(void*)] = {};

    template <class P>
    static MemberBytes Of(P p) {
        static_assert(sizeof(P) <= sizeof(bytes) && std::is_trivially_copyable_v<P>);
        MemberBytes m;
        std::memcpy(m.bytes, &p, sizeof p);
        return m;
    }
    template <class P>
    P As() const {
        P p;
        std::memcpy(&p, bytes, sizeof p);
        return p;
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
    void* address(void* ownerPtr) const { return addressOf(ownerPtr, member); }
    void* (*addressOf)(void* ownerPtr, const MemberBytes& member) = nullptr;
    MemberBytes member;  // the pointer to member, or the static variable's address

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
    std::any get(void* ownerPtr) const { return getter(ownerPtr, getFn); }
    // Only when writable().
    void set(void* ownerPtr, const std::any& v) const { setter(ownerPtr, v, setFn); }
    bool writable() const { return setter != nullptr; }
    std::any (*getter)(void* ownerPtr, const MemberBytes& fn) = nullptr;
    void (*setter)(void* ownerPtr, const std::any& v, const MemberBytes& fn) = nullptr;  // null when read-only
    MemberBytes getFn, setFn;
};

struct MethodInfo {
    std::string name;
    Access access = Access::Public;
    bool isStatic = false;
    const TypeInfo* owner = nullptr;
    std::vector<const TypeDesc*> params;
    // Throws std::invalid_argument when `args` are not one per parameter.
    std::any invoke(void* ownerPtr, std::span<const std::any> args) const;
    std::any (*invoker)(void* ownerPtr, std::span<const std::any> args, const MemberBytes& fn) = nullptr;
    MemberBytes fn;
};

struct ConstructorInfo {
    std::vector<const TypeDesc*> params;
    Instance (*create)(std::span<const std::any> args) = nullptr;
};

// What is wrong with a value a data file gave: its JSON path below the object
// ("/fontSize", "/list/2"), and the problem. An empty problem means all is well.
struct ValueProblem {
    std::string path;
    std::string problem;
};

// A check of a class's loaded values (ClassBuilder::Check): a pointer to the
// class in, a problem out.
struct ValueCheck {
    ValueProblem operator()(const void* object) const { return run(object, fn); }
    ValueProblem (*run)(const void* object, const MemberBytes& fn) = nullptr;
    MemberBytes fn;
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
    std::vector<ValueCheck> checks;

    // Default construction: a new instance (objects are owned by the caller
    // through `owner` too; scene objects take ownership of components).
    Instance (*createDefault)() = nullptr;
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

}  // namespace engine
