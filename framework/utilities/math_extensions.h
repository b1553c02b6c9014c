// Room for the framework's numeric helpers; it has none yet.
#pragma once

namespace Brastel {

class MathExtensions {
public:
    MathExtensions() = delete;
};

}  // namespace Brastel
