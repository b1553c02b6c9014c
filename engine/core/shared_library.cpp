/*
 * Wraps dlopen and dlsym, turning what goes wrong into one line of text kept in the object.
 */
#include "engine/core/shared_library.h"

#include <dlfcn.h>

namespace engine {

SharedLibrary SharedLibrary::Open(const char* what, const char* soname) {
    SharedLibrary library;
    library.what_ = std::string(what) + " " + soname;
    library.handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library.handle_) {
        const char* why = ::dlerror();
        library.failure_ = library.what_ + " could not be loaded";
        if (why) library.failure_ += std::string(" (") + why + ")";
    }
    return library;
}

void* SharedLibrary::Symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

void SharedLibrary::Missing(const char* name) {
    // After a failed open every lookup gives null and ends here; the check keeps the open's own
    // message.
    if (failure_.empty()) failure_ = what_ + " lacks " + name;
}

}  // namespace engine
