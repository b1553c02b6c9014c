// The identity of this build, as a replay's header and --version give it.
#pragma once

#include <string>

namespace engine {

// Version control revision, compiler, target; made once, lives for the process.
const std::string& BuildIdentity();

}  // namespace engine
