#include "engine/core/scene_preload.h"

#include <utility>

#include "engine/core/assets.h"

namespace engine {

ScenePreload::ScenePreload(std::string scenePath) : scene_(std::move(scenePath)) {
    stack_.push_back({scene_});
}

std::vector<std::string_view> ScenePreload::DataFileNames(std::string_view text) {
    constexpr std::string_view kExtension = ".json";
    std::vector<std::string_view> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"') continue;
        size_t end = i + 1;
        bool escaped = false;
        while (end < text.size() && text[end] != '"') {
            if (text[end] == '\\') {
                escaped = true;
                ++end;
            }
            ++end;
        }
        if (end >= text.size()) break;
        std::string_view s = text.substr(i + 1, end - i - 1);
        if (!escaped && s.size() > kExtension.size() && s.ends_with(kExtension)) out.push_back(s);
        i = end;
    }
    return out;
}

bool ScenePreload::Next() {
    while (!stack_.empty()) {
        Pending& top = stack_.back();
        if (finished_.count(top.path)) {
            // Named again by a file read later, and loaded before it then.
            stack_.pop_back();
            continue;
        }
        if (!top.searched) {
            top.searched = true;
            std::string text;
            try {
                text = Assets::ReadText(top.path);
            } catch (const LoadError&) {
                // Missing or unreadable: whoever names it reports that.
                finished_.insert(top.path);
                const bool counted = top.path != scene_;
                stack_.pop_back();
                if (counted) ++done_;
                continue;
            }
            open_.insert(top.path);
            // Pushed in reverse, so files load in the order they are named.
            // A file already waiting further down comes up to load before
            // this one; one being read further up (a file that names its
            // namer) is left to the asset cache, which refuses the cycle.
            std::vector<std::string> named;
            for (std::string_view name : DataFileNames(text)) {
                std::string path(name);
                if (finished_.count(path) || open_.count(path)) continue;
                if (foundSet_.insert(path).second) ++found_;
                named.push_back(std::move(path));
            }
            for (auto it = named.rbegin(); it != named.rend(); ++it) stack_.push_back({std::move(*it)});
            continue;
        }
        const std::string path = std::move(top.path);
        stack_.pop_back();
        open_.erase(path);
        finished_.insert(path);
        // The scene itself is built by the scene loader, not loaded as an asset.
        if (path == scene_) continue;
        try {
            Assets::Load(path, Object::StaticType());
        } catch (const LoadError&) {
            // Not an asset (another scene, say) or a bad one: the scene's own
            // load reports a bad file it needs, with the place that names it.
        }
        ++done_;
        return true;
    }
    return false;
}

}  // namespace engine
