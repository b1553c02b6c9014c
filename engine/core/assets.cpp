/*
 * Turns asset paths into files and files into objects, kept in the current engine's AssetStore.
 * Load looks in the cache first, then picks a registered loader by extension, or LoadJsonAsset for
 * JSON, which tries a quick reader before the general one. Reads by asset path go through Resolve,
 * which maps the path to a real file, then ReadChecked, which passes on the size limit and words
 * the error. The tables of loaders and JSON readers are shared by the whole process; roots, user
 * files, cache and folder listing belong to one engine.
 */
#include "engine/core/assets.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/input_file.h"
#include "engine/core/json_quick.h"
#include "engine/core/scene_loader.h"
#include "engine/core/reflection.h"

namespace engine {

namespace fs = std::filesystem;

ENGINE_REGISTER(Asset) {}
ENGINE_REGISTER(Prefab) {}

Prefab::Prefab() = default;
Prefab::~Prefab() {
    // Children before parents is not needed: prototypes have no lifecycle.
    owned_.clear();
}

const std::string& Prefab::name() const {
    // Static because the function returns a reference, which must outlive the call even without a
    // root.
    static const std::string none;
    return root_ ? root_->name() : none;
}

GameObject* Prefab::NewObject(const std::string& name) {
    // Growing the vector moves the unique_ptrs and not the objects, so root_ and pointers returned
    // earlier stay valid.
    owned_.push_back(std::make_unique<GameObject>(name));
    GameObject* g = owned_.back().get();
    if (!root_) root_ = g;
    return g;
}

AssetStore::AssetStore() {
    const char* env = std::getenv("CRUSH_ASSETS");
    // A variable that is set but empty counts as unset.
    root = env && *env ? env : "assets";
}

// Assets may refer to each other: clear the map before the members go.
AssetStore::~AssetStore() { assets.clear(); }

namespace {

using Cache = AssetStore;

Cache& cache() { return Engine::CurrentFor("Assets").assets(); }

// Code, not state: the same for every engine.
std::unordered_map<std::string, Assets::Loader>& loaders() {
    // Made on the first call and never freed, so registrations can run during static
    // initialization in whatever order, and lookups still work during shutdown.
    static auto* l = new std::unordered_map<std::string, Assets::Loader>;
    return *l;
}

std::string Extension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension, while
    // "ui/Hero.PNG" gives ".png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string e = path.substr(dot);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return e;
}

std::unordered_map<std::string, Assets::JsonReader>& jsonReaders() {
    static auto* r = new std::unordered_map<std::string, Assets::JsonReader>;
    return *r;
}

// The class a file names first ({"class": "Mesh", ...}), as written; empty
// when it does not begin so.
std::string_view LeadingClass(std::string_view text) {
    json_quick::Cursor c(text);
    std::string_view key, cls;
    if (!c.Take('{') || !c.Key(key) || key != "class" || !c.String(cls)) return {};
    // A view into the caller's text, valid only as long as that text.
    return cls;
}

// A quick reader's asset, when it takes the file and what it made passes
// the class's checks (else the general reader names the problem).
std::unique_ptr<Object> QuickRead(const std::string& text) {
    if (jsonReaders().empty()) return nullptr;
    const std::string_view cls = LeadingClass(text);
    if (cls.empty()) return nullptr;
    auto it = jsonReaders().find(std::string(cls));
    if (it == jsonReaders().end()) return nullptr;
    std::unique_ptr<Object> o = it->second(text);
    if (!o) return nullptr;
    const TypeInfo& t = o->ClassInfo();
    // An object with a problem is thrown away here, and the general reader then reads the same
    // text from the beginning.
    if (!SceneLoader::FirstProblem(t.fromObject(o.get()), t).problem.empty()) return nullptr;
    return o;
}

std::unique_ptr<Object> LoadJsonAsset(const std::string& path) {
    const std::string text = Assets::ReadText(path);
    if (std::unique_ptr<Object> quick = QuickRead(text)) return quick;
    Json j = SceneLoader::ParseJson(text, path);
    // Tested before "class", so a file with both keys is loaded as a template.
    if (j.is_object() && j.contains("object")) return SceneLoader::LoadPrefab(path, j);
    LoadContext ctx(path);
    if (!j.is_object() || !j.contains("class") || !j["class"].is_string())
        ctx.Fail("", "expected an asset with a \"class\" or a template with an \"object\"");
    std::string cls = j["class"].get<std::string>();
    const TypeInfo* t = TypeInfo::Find(cls);
    if (!t) ctx.Fail("/class", "unknown class '" + cls + "'");
    // A type without newObject can't be created from a file, so it is refused like a class that
    // isn't an asset.
    if (!t->IsA(Asset::StaticType()) || !t->newObject) ctx.Fail("/class", "'" + cls + "' is not an asset class");
    std::unique_ptr<Object> o(t->newObject());
    SceneLoader::ReadFields(t->fromObject(o.get()), *t, j, ctx, "", {"class"});
    return o;
}

}  // namespace

void Assets::SetRoot(const std::string& dir) { cache().root = dir; }
void Assets::AddSearchRoot(const std::string& dir) { cache().extraRoots.push_back(dir); }

namespace {

// Opens `full` for reading; the errors name the file as `given` (and where
// it was looked for when that differs).
LoadError FileProblem(const InputFile& file, const std::string& full, const std::string& given) {
    return LoadError(given + ": " + file.problem() + (full == given ? "" : " (looked in " + full + ")"));
}

std::unique_ptr<std::istream> OpenChecked(const std::string& full, const std::string& given, uint64_t maxBytes) {
    InputFile file(full, maxBytes);
    if (!file.problem().empty()) throw FileProblem(file, full, given);
    return file.Stream();
}

std::vector<unsigned char> ReadChecked(const std::string& full, const std::string& given, uint64_t maxBytes) {
    InputFile file(full, maxBytes);
    std::vector<unsigned char> bytes = file.ReadAll();
    // Checked after ReadAll, so that a fault met while reading is reported as well as one met on
    // opening.
    if (!file.problem().empty()) throw FileProblem(file, full, given);
    return bytes;
}

}  // namespace

void Assets::AddUserFile(const std::string& path) {
    // Made absolute now, so a later change of the working directory doesn't matter; the key stays
    // the name as given.
    std::string full = fs::absolute(path).lexically_normal().string();
    // Opened only as a check, and the stream is dropped at once. When this throws, userFiles is
    // left as it was.
    OpenChecked(full, path, kDataFileLimit);
    cache().userFiles[path] = full;
}

std::unique_ptr<std::istream> Assets::OpenUserFile(const std::string& path, uint64_t maxBytes) {
    return OpenChecked(path, path, maxBytes);
}

std::string Assets::ReadUserFile(const std::string& path, uint64_t maxBytes) {
    auto bytes = ReadChecked(path, path, maxBytes);
    return std::string(bytes.begin(), bytes.end());
}
const std::string& Assets::root() { return cache().root; }

std::string Assets::Resolve(const std::string& path) {
    // User files come before the path checks, because their names may be absolute or contain "..".
    if (auto it = cache().userFiles.find(path); it != cache().userFiles.end()) return it->second;
    if (path.empty()) throw LoadError("an empty asset path");
    if (path[0] == '/' || path.find('\\') != std::string::npos || path.find(':') != std::string::npos)
        throw LoadError(path + ": asset paths are relative to the asset folder");
    for (size_t start = 0; start < path.size();) {
        size_t end = std::min(path.find('/', start), path.size());
        // Compares whole components: "ui/../x" is refused at its second one, while a name such as
        // "a..b" passes.
        if (std::string_view(path).substr(start, end - start) == "..")
            throw LoadError(path + ": asset paths may not leave the asset folder");
        start = end + 1;
    }
    fs::path main = fs::path(cache().root) / path;
    std::error_code ec;
    if (!fs::exists(main, ec))
        for (const std::string& r : cache().extraRoots)
            if (fs::exists(fs::path(r) / path, ec)) return (fs::path(r) / path).string();
    // Also the answer when no root has the file, so a returned path need not exist and the
    // reader's error then names the main root.
    return main.string();
}

std::string Assets::ReadText(const std::string& path) {
    auto bytes = ReadBytes(path, kDataFileLimit);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<unsigned char> Assets::ReadBytes(const std::string& path, uint64_t maxBytes) {
    return ReadChecked(Resolve(path), path, maxBytes);
}

bool Assets::Exists(const std::string& path) {
    try {
        std::error_code ec;
        return fs::is_regular_file(Resolve(path), ec);
    } catch (const LoadError&) {
        return false;
    }
}

namespace {

// A directory's modification time, or -1 for anything else. A time within
// the last two seconds is no proof of an unchanged listing (the clock that
// stamps it is coarser than its digits), so such a listing is not reused.
long long DirectoryTime(const std::string& full, unsigned long long* inode) {
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
    *inode = static_cast<unsigned long long>(st.st_ino);
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

bool SettledLongAgo(long long modifiedNs) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The current second is cut to a whole number: at 100.9 s the limit is 98 s, so a listing must
    // be between two and three seconds old.
    return modifiedNs < (static_cast<long long>(now.tv_sec) - 2) * 1000000000LL;
}

}  // namespace

const std::vector<std::string>& Assets::List(const std::string& folder) {
    Cache& c = cache();
    AssetStore::Listing& l = c.listing;
    unsigned long long inode = 0;
    // Only a listing of the main root's folder is kept: that one is found
    // first whatever the other roots come to hold.
    if (!l.full.empty() && l.folder == folder && l.root == c.root && !c.userFiles.count(folder) &&
        DirectoryTime(l.full, &inode) == l.modifiedNs && inode == l.inode)
        return l.files;
    // An empty full marks the listing as not reusable. It is cleared before Resolve, which can
    // throw, so a half-made listing is never taken for a good one.
    l.full.clear();
    l.files.clear();
    std::error_code ec;
    std::string full = Resolve(folder);
    // A missing folder sets ec, which skips the loop and leaves the list empty.
    for (auto it = fs::directory_iterator(full, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) l.files.push_back(folder + "/" + it->path().filename().string());
    std::sort(l.files.begin(), l.files.end());
    // Read after the scan: a file added meanwhile gives the folder a fresh time, which
    // SettledLongAgo then rejects.
    const long long modified = DirectoryTime(full, &inode);
    if (!ec && modified >= 0 && SettledLongAgo(modified) && !c.userFiles.count(folder) &&
        full == (fs::path(c.root) / folder).string()) {
        l.root = c.root;
        l.folder = folder;
        l.full = std::move(full);
        l.inode = inode;
        l.modifiedNs = modified;
    }
    return l.files;
}

Object* Assets::Load(const std::string& path, const TypeInfo& expected) {
    Cache& c = cache();
    auto it = c.assets.find(path);
    if (it == c.assets.end()) {
        // A path still in loading has been reached again from its own load, as when A refers to B
        // and B back to A.
        if (c.loading.count(path)) throw LoadError(path + ": refers to itself through its references");
        c.loading.insert(path);
        std::unique_ptr<Object> o;
        try {
            std::string ext = Extension(path);
            auto lit = loaders().find(ext);
            // Registered loaders go first, so one registered for ".json" would replace
            // LoadJsonAsset.
            if (lit != loaders().end()) o = lit->second(path, expected);
            else if (ext == ".json") o = LoadJsonAsset(path);
            else throw LoadError(path + ": no loader for files ending in '" + ext + "'");
        } catch (...) {
            // Without this, a later attempt at the path would be reported as a cycle instead of
            // being tried again.
            c.loading.erase(path);
            throw;
        }
        c.loading.erase(path);
        if (!o) throw LoadError(path + ": the loader produced nothing");
        if (auto a = dynamic_cast<Asset*>(o.get())) a->assetPath = path;
        // Nested loads may have rehashed the map, so the iterator from find is replaced here. If
        // the loader itself put an asset under this path, emplace keeps that one.
        it = c.assets.emplace(path, std::move(o)).first;
    }
    Object* o = it->second.get();
    // Checked on cached assets too. A mismatch leaves the asset in the cache, where a request for
    // the right type still finds it.
    if (!o->ClassInfo().IsA(expected))
        throw LoadError(path + ": is a " + o->ClassInfo().name + ", expected a " + expected.name);
    return o;
}

std::vector<Object*> Assets::LoadAll(const std::string& folder, const TypeInfo& type) {
    List(folder);
    // Held here while the assets load, as a loader may list a folder itself.
    AssetStore::Listing& kept = cache().listing;
    AssetStore::Listing mine = std::move(kept);
    // A moved-from string or vector has no promised content, so the listing is reset for the test
    // for emptiness below.
    kept = {};
    std::vector<Object*> out;
    for (const std::string& p : mine.files) {
        // Every file in the folder is loaded before its class is known, so one that can't be
        // loaded ends the whole call with its error.
        Object* o = Load(p, Object::StaticType());
        if (o->ClassInfo().IsA(type)) out.push_back(o);
    }
    // Put back only when no nested List has stored a newer listing. After an exception it is
    // simply lost, and the next List reads the folder again.
    if (kept.files.empty() && kept.full.empty()) kept = std::move(mine);
    return out;
}

void Assets::Add(const std::string& path, std::unique_ptr<Object> asset) {
    if (auto a = dynamic_cast<Asset*>(asset.get())) a->assetPath = path;
    // Replaces and destroys an asset already under this path, so pointers to the old one end here.
    cache().assets[path] = std::move(asset);
}

void Assets::RegisterLoader(const std::string& extension, Loader loader) {
    // The key must be in lower case with its dot, as Extension returns it.
    loaders()[extension] = std::move(loader);
}

void Assets::RegisterJsonReader(const std::string& className, JsonReader reader) {
    // The key is matched against the class name exactly as the file writes it; a later
    // registration replaces an earlier one.
    jsonReaders()[className] = std::move(reader);
}

void Assets::DecodeAtFirstUse(bool on) { cache().decodeAtFirstUse = on; }
bool Assets::decodesAtFirstUse() { return cache().decodeAtFirstUse; }
uint64_t Assets::pictureDecodes() { return cache().pictureDecodes; }
void Assets::NotePictureDecoded() {
    if (Engine* e = Engine::Current()) ++e->assets().pictureDecodes;
}

void Assets::Clear() {
    cache().assets.clear();
    // The parsed scene goes too, so the next scene load parses its text afresh. Roots, user files
    // and the folder listing are kept.
    cache().parsedScene = {};
}

}  // namespace engine
