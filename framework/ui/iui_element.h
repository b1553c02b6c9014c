// Something on screen that can redraw its contents.
#pragma once

namespace Brastel {

class IUIElement {
public:
    virtual ~IUIElement() = default;
    virtual void Refresh() = 0;
};

}  // namespace Brastel
