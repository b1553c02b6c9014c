// What the UI needs from the render device while it builds its draws: fonts
// by asset path and the textures of sprites. Works without a device (headless
// tests): every handle is then null and the draws still carry their layout.
#pragma once

#include <set>
#include <string>
#include <unordered_map>

#include "engine/render/handles.h"

namespace engine {
class RenderDevice;
}

namespace engine::ui {

class UiResources {
public:
    explicit UiResources(RenderDevice* device = nullptr) : device_(device) {}

    RenderDevice* device() const { return device_; }
    // The font of an asset path, or the default regular or bold font for an
    // empty path. A font that fails to load is reported once and replaced by
    // the default.
    FontHandle Font(const std::string& assetPath, bool bold);

private:
    RenderDevice* device_;
    std::unordered_map<std::string, FontHandle> fonts_;
    std::set<std::string> failed_;
};

}  // namespace engine::ui
