// Assets: data files under the asset root, loaded once and cached by path.
//
// Every file the game reads goes through here (and the preference store), so
// the same code runs from a folder on the desktop and from the packed files of
// a web page. Paths are relative to the root, with '/' separators; paths that
// climb out of the root ("..") or are absolute are refused.
//
// Formats: JSON files with "class" are configuration assets of that registered
// class (fields by name); JSON files with "object" are templates (Prefab);
// other extensions go to loaders registered by the layers (PNG textures...).
// Each engine has its own cache (Engine::assets()); Assets works on the
// current engine's. Assets live until Assets::Clear or the end of their engine;
// pointers to them stay valid until then.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/input_file.h"
#include "engine/core/json_fwd.h"
#include "engine/core/object.h"
#include "engine/core/reflection_decl.h"

namespace engine {

// A data file that can't be used: the message names the file, the place and the problem.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Asset : public Object {
    ENGINE_OBJECT(Asset, Object)
public:
    // Asset path this was loaded from (empty for assets made in code).
    std::string assetPath;
};

// A template object: a prototype tree that is copied into the scene.
class Prefab final : public Asset {
    ENGINE_OBJECT(Prefab, Asset)
public:
    Prefab();
    ~Prefab() override;
    // The prototype's root; never awoken, never part of a scene.
    GameObject* root() const { return root_; }
    const std::string& name() const;
    // A new prototype object owned by this template; the first one made is the root.
    GameObject* NewObject(const std::string& name);

private:
    GameObject* root_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> owned_;
};

// One engine's asset root and cache.
struct AssetStore {
    // $CRUSH_ASSETS, else "assets" next to the working directory.
    AssetStore();
    ~AssetStore();
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;

    std::string root;
    std::vector<std::string> extraRoots;
    // Files the user named, by the name as given -> the file itself.
    std::unordered_map<std::string, std::string> userFiles;
    std::unordered_map<std::string, std::unique_ptr<Object>> assets;
    std::set<std::string> loading;  // paths being loaded (cycles)
    // Pictures are decoded when first used rather than at load (see
    // Assets::DecodeAtFirstUse), and how many have been decoded so far.
    bool decodeAtFirstUse = false;
    uint64_t pictureDecodes = 0;
    // The scene file last parsed, with the text it was parsed from: a reload
    // of the same text reuses the document (SceneLoader::LoadScene).
    struct ParsedScene {
        std::string path;
        std::string text;
        std::unique_ptr<Json> document;
    } parsedScene;
    // The folder last listed, reused while its directory is the same one,
    // unchanged since (every load of a scene lists its pools' folder twice).
    struct Listing {
        std::string root, folder, full;
        unsigned long long inode = 0;
        long long modifiedNs = 0;
        std::vector<std::string> files;
    } listing;
};

class Assets {
public:
    // Where assets are read from. Default: $CRUSH_ASSETS, else "assets" next to
    // the working directory.
    static void SetRoot(const std::string& dir);
    static const std::string& root();

    // Further folders searched after the root (a scene named on the command line).
    static void AddSearchRoot(const std::string& dir);
    // Files the user named (command-line arguments), by their own path
    // (relative to the working folder). Errors name the path as given.
    // AddUserFile makes the file an asset under that very name (until the
    // process ends), so whatever reads it, now or after a restart, names it
    // the way the user wrote it; throws LoadError when it can't be read.
    // Every file read here is a regular file of at most its reader's limit
    // in bytes (input_file.h); anything else throws LoadError naming it.
    static void AddUserFile(const std::string& path);
    static std::string ReadUserFile(const std::string& path, uint64_t maxBytes);
    // The open file, read as the caller goes (nothing is read in advance).
    static std::unique_ptr<std::istream> OpenUserFile(const std::string& path, uint64_t maxBytes);

    // Throws LoadError("PATH: cannot read the file: REASON (looked in ...)").
    // Text files are JSON data of at most kDataFileLimit bytes.
    static std::string ReadText(const std::string& path);
    static std::vector<unsigned char> ReadBytes(const std::string& path, uint64_t maxBytes = kDataFileLimit);
    static bool Exists(const std::string& path);
    // Files directly in `folder` (sorted asset paths); empty when the folder
    // is missing. Valid until the next call.
    static const std::vector<std::string>& List(const std::string& folder);

    // The asset at `path` as an instance of `expected` (cached).
    static Object* Load(const std::string& path, const TypeInfo& expected);
    template <class T>
    static T* Load(const std::string& path) {
        return dynamic_cast<T*>(Load(path, T::StaticType()));
    }
    // Every asset in `folder` whose class is T or derived; others are skipped.
    template <class T>
    static std::vector<T*> LoadAll(const std::string& folder) {
        std::vector<T*> out;
        for (Object* o : LoadAll(folder, T::StaticType())) out.push_back(dynamic_cast<T*>(o));
        return out;
    }
    static std::vector<Object*> LoadAll(const std::string& folder, const TypeInfo& type);

    // Registers an asset made in code under a path, so data files can refer to it.
    static void Add(const std::string& path, std::unique_ptr<Object> asset);

    using Loader = std::function<std::unique_ptr<Object>(const std::string& path, const TypeInfo& expected)>;
    // Loader for files ending in `extension` (".png"), for every engine of the
    // process. A later registration wins.
    static void RegisterLoader(const std::string& extension, Loader loader);
    // A quick reader for ".json" asset files of the class `className` that
    // name it first ({"class": "Mesh", ...}), for every engine of the
    // process: it gets the file's text and returns the asset, made exactly
    // as the general reader would make it, or null to leave the file to that
    // reader (which then reads it or names its fault). The class's checks
    // run on what it returns as on any asset read from a file.
    using JsonReader = std::function<std::unique_ptr<Object>(std::string_view text)>;
    static void RegisterJsonReader(const std::string& className, JsonReader reader);

    // Off (the default): a picture's pixels and a sound's samples are
    // decoded when it loads, so a frame never decodes. On: the loader checks
    // only what is cheap (the file's size, its format's headers, the
    // picture's size, the sound's length) and the pixels are decoded when
    // first read or sent to a render device, a sound that names its peak
    // when a sound device first plays it, for a run that may never draw or
    // sound (headless without a screenshot or a sound device). A fault the
    // check misses is then the same LoadError, thrown at that first use.
    static void DecodeAtFirstUse(bool on);
    static bool decodesAtFirstUse();
    // Pictures decoded by the current engine; NotePictureDecoded counts one
    // (nothing without a current engine).
    static uint64_t pictureDecodes();
    static void NotePictureDecoded();

    // Drops every cached asset of the current engine.
    static void Clear();

    // Checked path: throws LoadError when it escapes the root.
    static std::string Resolve(const std::string& path);
};

}  // namespace engine
