// An asset file read two ways, for tests that hold a quick reader to the
// general one: what the general reader (the JSON document and the reflected
// fields) makes of it, and what the asset layer (which takes the quick reader
// when it can) makes of it. Each gives the asset or the load error's text.
#pragma once

#include <memory>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/scene_loader.h"

namespace test_support {

template <class T>
struct AssetRead {
    std::unique_ptr<T> owned;  // the general reader's asset; the asset layer keeps its own
    const T* asset = nullptr;  // null when the read failed
    std::string error;
};

template <class T>
AssetRead<T> ReadTheGeneralWay(const std::string& path, const std::string& text) {
    AssetRead<T> r;
    try {
        engine::Json j = engine::SceneLoader::ParseJson(text, path);
        engine::LoadContext ctx(path);
        r.owned = std::make_unique<T>();
        engine::SceneLoader::ReadFields(r.owned.get(), T::StaticType(), j, ctx, "", {"class"});
        r.asset = r.owned.get();
    } catch (const engine::LoadError& e) {
        r.error = e.what();
    }
    return r;
}

// `path` must be written to the test's asset folder first.
template <class T>
AssetRead<T> ReadThroughTheAssets(const std::string& path) {
    AssetRead<T> r;
    try {
        r.asset = engine::Assets::Load<T>(path);
    } catch (const engine::LoadError& e) {
        r.error = e.what();
    }
    return r;
}

}  // namespace test_support
