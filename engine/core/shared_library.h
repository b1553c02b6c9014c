#pragma once
// A shared library opened when first needed instead of linked, so a run that
// never uses it never pays for loading it (and what it pulls in) at exec.
#include <string>

namespace engine {

class SharedLibrary {
public:
    // Opens `soname` (the versioned name, which the runtime package has; the
    // bare name is only in the development package). `what` names it in the
    // failure, e.g. "the sound library". The library stays loaded for the
    // process's life: the ones opened this way keep threads and handlers of
    // their own, which unloading would leave dangling.
    static SharedLibrary Open(const char* what, const char* soname);

    // Points `slot` at the entry point `name`; a missing one becomes the
    // failure (the first one missing is the one named).
    template <class Function>
    void Resolve(Function*& slot, const char* name) {
        slot = reinterpret_cast<Function*>(Symbol(name));
        if (!slot) Missing(name);
    }

    // "" while the library and every entry point resolved so far are there,
    // else one line saying which is not and why.
    const std::string& failure() const { return failure_; }

private:
    void* Symbol(const char* name) const;
    void Missing(const char* name);

    void* handle_ = nullptr;  // not owned: never closed
    std::string what_;
    std::string failure_;
};

}  // namespace engine
