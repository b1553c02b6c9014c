#include "engine/host/build_identity.h"

namespace engine {

// The source tree's git revision ("unknown" outside a checkout), from a file
// the build writes (cmake/BuildRevision.cmake).
const char* BuildRevision();

const std::string& BuildIdentity() {
    static const std::string id = [] {
        std::string s = BuildRevision();
#ifdef __EMSCRIPTEN__
        s += " wasm";
#else
        s += " native";
#endif
#ifdef __VERSION__
        s += std::string(" ") + __VERSION__;
#endif
        return s;
    }();
    return id;
}
}  // namespace engine
