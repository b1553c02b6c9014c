// Readable C++ class names for error messages and class tables of templates.
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/core/reflection.h"

namespace Brastel::detail {

// `mangled` as std::type_info::name() and std::type_index::name() give it.
inline std::string Demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

inline std::string Demangle(const std::type_info& type) { return Demangle(type.name()); }

template <class T>
std::string TypeName() {
    return Demangle(typeid(T));
}

// The class table of one instantiation of a component base template (the
// singletons): lists nothing of its own, links T's table to its C++ base and
// stays out of the by-name registry, so no scene file can name it.
template <class Self, class Base>
const engine::TypeInfo& TemplateTypeInfo() {
    static const engine::TypeInfo* info = [] {
        auto* t = new engine::TypeInfo;  // lives for the process, like every class table
        std::string name = TypeName<Self>();
        engine::detail::InitTypeInfo<Self, Base>(*t, name.c_str());
        return t;
    }();
    return *info;
}

}  // namespace Brastel::detail
