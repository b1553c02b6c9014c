// A screen that belongs to one game state and can be shown and hidden.
#pragma once

#include "framework/records.h"
#include "framework/ui/iui_element.h"

namespace Brastel {

class IUIScreen : public virtual IUIElement {
public:
    virtual EGamestate Type() const = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
};

}  // namespace Brastel
