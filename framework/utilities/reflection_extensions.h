// Member access by name, through the engine's class tables (ENGINE_REGISTER):
// fields, properties, methods and constructors a class lists there are the
// ones found here.
//
// Values travel as std::any holding the member's own C++ type (a float field
// gives a float). Instances are engine::Instance (pointer plus class table),
// or any engine::Object, whose most derived registered class is used.
// Every look-up that finds nothing throws ReflectionError naming the class
// and the member; nothing is called then.
#pragma once

#include <any>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace Brastel {

class ReflectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ReflectionExtensions {
public:
    ReflectionExtensions() = delete;

    // Fields and properties: declared on the class itself (any access, static
    // or instance as asked), else on its base, and so on up to the root.

    // A static field of `type`.
    static std::any FetchField(const engine::TypeInfo& type, const std::string& field);
    // An instance field, looked up from obj's own class.
    static std::any FetchField(const engine::Instance& obj, const std::string& field);
    static std::any FetchField(engine::Object& obj, const std::string& field);

    static std::any FetchProperty(const engine::TypeInfo& type, const std::string& property);
    static std::any FetchProperty(const engine::Instance& obj, const std::string& property);
    static std::any FetchProperty(engine::Object& obj, const std::string& property);

    // Methods (any access) by name: a static one of `type` itself only; an
    // instance one of obj's class or inherited, base classes' private ones
    // excepted. A wrong number of parameters throws ReflectionError; a
    // parameter that does not convert to its parameter's type throws
    // std::invalid_argument, before the call. The result is empty for a
    // method returning nothing.
    static std::any CallMethod(const engine::TypeInfo& type, const std::string& method,
                               const std::vector<std::any>& parameters = {});
    static std::any CallMethod(const engine::Instance& obj, const std::string& method,
                               const std::vector<std::any>& parameters = {});
    static std::any CallMethod(engine::Object& obj, const std::string& method,
                               const std::vector<std::any>& parameters = {});

    // A new `type` from the registered constructor whose parameter types are
    // exactly the C++ types the parameters hold, in order (no parameters: the
    // default constructor). An empty std::any has no type and throws. The
    // instance owns the new object through Instance::owner.
    static engine::Instance CreateInstance(const engine::TypeInfo& type, const std::vector<std::any>& parameters);
    // The same with the constructor chosen by `parameterTypes`; the parameters
    // are converted to those types.
    static engine::Instance CreateInstance(const engine::TypeInfo& type,
                                           const std::vector<std::type_index>& parameterTypes,
                                           const std::vector<std::any>& parameters);

private:
    static const engine::FieldInfo* GetFieldRecursive(const engine::TypeInfo* type, const std::string& field,
                                                      bool isStatic);
    static const engine::PropertyInfo* GetPropertyRecursive(const engine::TypeInfo* type, const std::string& property,
                                                            bool isStatic);
};

}  // namespace Brastel
