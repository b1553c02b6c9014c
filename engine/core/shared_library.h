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

// A table of entry points opened together: `library` holds one pointer per
// entry (declared with CRUSH_LIBRARY_POINTER over an X-macro list of names),
// and `failure` is "" or the one line saying what is missing.
template <class Table>
struct LoadedLibrary {
    Table library;
    std::string failure;
};

// Opens `soname` and lets `resolveAll(so, table)` point each entry (with
// CRUSH_LIBRARY_RESOLVE over the same list).
template <class Table, class ResolveAll>
LoadedLibrary<Table> LoadSharedLibrary(const char* what, const char* soname, ResolveAll resolveAll) {
    LoadedLibrary<Table> load;
    SharedLibrary so = SharedLibrary::Open(what, soname);
    resolveAll(so, load.library);
    load.failure = so.failure();
    return load;
}

}  // namespace engine

// For a table's X-macro list of entry point names: one pointer member each,
// typed as the entry point is declared, and one Resolve each (inside a
// resolveAll whose parameters are named `so` and `table`).
#define CRUSH_LIBRARY_POINTER(name) decltype(&::name) name = nullptr;
#define CRUSH_LIBRARY_RESOLVE(name) so.Resolve(table.name, #name);
