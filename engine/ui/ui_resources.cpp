/*
 * Hands out font handles by asset path. Loaded fonts are kept in one map and paths that failed in
 * a set, and both are consulted before the device is asked to load.
 */
#include "engine/ui/ui_resources.h"

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/render/render_device.h"

namespace engine::ui {

FontHandle UiResources::Font(const std::string& assetPath, bool bold) {
    if (!device_) return {};
    if (assetPath.empty() || failed_.count(assetPath)) return device_->DefaultFont(bold);
    // A replaced device's fonts are foreign to this one: loaded again.
    if (auto it = fonts_.find(assetPath); it != fonts_.end() && device_->Contains(it->second)) return it->second;
    std::string error;
    FontHandle h;
    // A throw leaves h null, so both kinds of failure meet in the check below.
    try {
        h = device_->LoadFont(Assets::Resolve(assetPath), &error);
    } catch (const LoadError& e) {
        error = e.what();
    }
    if (!h) {
        Log::Error("UI text font " + assetPath + ": " + (error.empty() ? "cannot load it" : error) +
                   "; using the default font");
        // Stops later calls from retrying and logging again.
        failed_.insert(assetPath);
        return device_->DefaultFont(bold);
    }
    fonts_[assetPath] = h;
    return h;
}

}  // namespace engine::ui
