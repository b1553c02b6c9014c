/*
 * Runs an engine: its world, modules, services, assets and main loop. Frame goes through pending
 * starts, fixed steps with physics, updates, rendering and end-of-frame work, and only then
 * carries out a reload or scene load asked for meanwhile. Either way DoSceneLoad tells the modules
 * before the world unloads the old scene and again once the new one stands. Live engines sit in a
 * list shared by the whole process; EngineScope makes one of them current for a stretch of code,
 * and the free functions at the end act on the current engine's world.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/scene_loader.h"

namespace engine {

namespace {
// Live engines, oldest first: the newest is current when no scope says otherwise.
std::vector<Engine*>& live() {
    // Never freed, so an engine destroyed during program exit can still take itself off the list.
    static auto* v = new std::vector<Engine*>;
    return *v;
}
bool IsLive(Engine* e) {
    auto& v = live();
    return std::find(v.begin(), v.end(), e) != v.end();
}
}  // namespace

Engine::Engine() : world_(std::make_unique<World>(*this)) {
    live().push_back(this);
    current_ = this;
}

Engine::~Engine() {
    {
        // Components, assets and services that go now still reach this engine.
        EngineScope scope(*this);
        Shutdown();
        // Modules go before assets and services, so their destructors can still use both.
        modules_.clear();
        joining_.clear();
        assets_.assets.clear();
        // Newest first: a service being destroyed can still reach those added before it.
        for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_[*it].reset();
    }
    auto& v = live();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (current_ == this || !current_) current_ = v.empty() ? nullptr : v.back();
}

void Engine::NoEngine(const char* facade) {
    throw std::logic_error(std::string(facade) + ": there is no engine; create an engine::Engine first");
}

size_t Engine::NewServiceId() {
    // One counter for the process, so an id means the same service in every engine. An engine that
    // first adds id 5 grows its table to 6 slots, and unused ones stay null.
    static size_t next = 0;
    return next++;
}

EngineService& Engine::AddService(size_t id, std::unique_ptr<EngineService> s) {
    if (id >= services_.size()) services_.resize(id + 1);
    services_[id] = std::move(s);
    serviceOrder_.push_back(id);
    return *services_[id];
}

EngineScope::EngineScope(Engine& engine) : previous_(Engine::current_) { Engine::current_ = &engine; }

EngineScope::~EngineScope() {
    // The engine that was current may have gone meanwhile.
    if (previous_ && !IsLive(previous_)) previous_ = live().empty() ? nullptr : live().back();
    Engine::current_ = previous_;
}

namespace {
std::vector<std::pair<const char*, ModuleRegistry::Factory>>& factories() {
    // Built on first use, so registrations made by static initialisers find the list ready
    // whatever order they run in.
    static std::vector<std::pair<const char*, ModuleRegistry::Factory>> f;
    return f;
}
}  // namespace

void ModuleRegistry::Register(const char* name, Factory f) { factories().emplace_back(name, f); }
const std::vector<std::pair<const char*, ModuleRegistry::Factory>>& ModuleRegistry::All() { return factories(); }

void Engine::InstallModules(const std::function<bool(const std::string&)>& accept) {
    for (auto& [name, f] : ModuleRegistry::All())
        if (!accept || accept(name)) AddModule(f(*this));
}

Module* Engine::AddModule(std::unique_ptr<Module> m) {
    Module* p = m.get();
    if (hooksRunning_ > 0)
        joining_.push_back(std::move(m));  // the list being walked must not change under it
    else
        Insert(std::move(m));
    return p;
}

void Engine::Insert(std::unique_ptr<Module> m) {
    // The upper bound puts a module behind those of equal Order(): with 0, 10, 10 present, another
    // 10 goes last.
    auto pos = std::upper_bound(modules_.begin(), modules_.end(), m.get(),
                                [](Module* a, const std::unique_ptr<Module>& b) { return a->Order() < b->Order(); });
    modules_.insert(pos, std::move(m));
}

template <class F>
void Engine::EachModule(F&& hook) {
    // Counts nested walks; only when the outermost ends, by return or exception, do waiting
    // modules join. A module added from within a hook therefore gets its first hook in a later
    // walk.
    struct Running {
        Engine& e;
        explicit Running(Engine& engine) : e(engine) { ++e.hooksRunning_; }
        ~Running() {
            if (--e.hooksRunning_ > 0) return;
            // In the order they came, each to its place by Order().
            std::vector<std::unique_ptr<Module>> joined;
            joined.swap(e.joining_);
            for (auto& m : joined) e.Insert(std::move(m));
        }
    } running(*this);
    for (auto& m : modules_) hook(*m);
}

void Engine::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(sceneList_.size())) {
        Log::Error("no scene with build index " + std::to_string(buildIndex));
        return;
    }
    // Only noted here and loaded at the end of Frame, so the calling component is not destroyed
    // while its code runs. A second call in the same frame replaces the first.
    pendingScene_ = buildIndex;
}

void Engine::LoadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(sceneList_.size()))
        throw LoadError("no scene with build index " + std::to_string(buildIndex));
    DoSceneLoad(sceneList_[static_cast<size_t>(buildIndex)], buildIndex);
}

void Engine::LoadSceneNow(int buildIndex, const Json& parsed) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(sceneList_.size()))
        throw LoadError("no scene with build index " + std::to_string(buildIndex));
    DoSceneLoad(sceneList_[static_cast<size_t>(buildIndex)], buildIndex, &parsed);
}

void Engine::LoadScenePathNow(const std::string& assetPath) { DoSceneLoad(assetPath, -1); }

void Engine::DoSceneLoad(const std::string& path, int index, const Json* parsed) {
    EngineScope scope(*this);
    EachModule([&](Module& m) { m.SceneUnloading(); });
    world_->UnloadScene();
    if (sceneLoadObserver_) sceneLoadObserver_(index);
    if (parsed)
        SceneLoader::LoadScene(*world_, path, *parsed);
    else
        SceneLoader::LoadScene(*world_, path);
    // Set only after the loader returns: if it throws, index and path still name the previous
    // scene, although that one is already unloaded.
    activeScene_ = index;
    activeScenePath_ = path;
    ++sceneLoads_;
    reserveDue_ = true;
    EachModule([&](Module& m) { m.SceneLoaded(); });
}

bool Engine::ReloadSceneNow(std::string* error) {
    EngineScope scope(*this);
    const std::string path = activeScenePath_;
    if (path.empty()) {
        if (error) *error = "no scene is loaded";
        return false;
    }
    // Every file is read again, not taken from the cache: the cache is set
    // aside while the new copies are checked and comes back if they fail.
    auto kept = std::move(assets_.assets);
    // A moved-from container may hold anything, so it is emptied explicitly before the check fills
    // it afresh.
    assets_.assets.clear();
    AssetStore::ParsedScene keptParsed = std::move(assets_.parsedScene);
    assets_.parsedScene = {};
    assets_.listing = {};
    Json parsed;
    try {
        parsed = SceneLoader::ParseJson(Assets::ReadText(path), path);
        // The check runs in a world of its own, leaving the running scene untouched if the new
        // files are bad.
        World scratch(*this);
        SceneLoader::CheckScene(scratch, path, parsed);
    } catch (const std::exception& e) {
        assets_.assets = std::move(kept);
        assets_.parsedScene = std::move(keptParsed);
        if (error) *error = e.what();
        return false;
    }
    // The old assets are retired rather than destroyed, because the old scene is still standing
    // until DoSceneLoad unloads it.
    for (auto& entry : kept) retiredAssets_.push_back(std::move(entry.second));
    DoSceneLoad(path, activeScene_, &parsed);
    return true;
}

void Engine::Frame(float unscaledDeltaTime) {
    EngineScope scope(*this);
    clock_.BeginFrame(unscaledDeltaTime);
    EachModule([&](Module& m) { m.BeginFrame(); });
    World& w = *world_;
    w.RunPendingStarts();

    const double fixed = clock_.fixedDeltaTime();
    accumulator_ += clock_.deltaTime();
    int steps = 0;
    // Simulation time is paid out in whole fixed steps and the rest carried over: with a step of
    // 0.02, an accumulator of 0.05 gives two steps and leaves 0.01. The 1e-9 lets a sum that
    // rounding left just short of a step still count. If the step limit were 5, an accumulator of
    // 1.0 would fall to 0.9 and then be cut to 0.02.
    while (accumulator_ + 1e-9 >= fixed && steps < maxFixedSteps) {
        clock_.SetInFixedStep(true);
        // Components created by an earlier step of this frame get their Start before their first
        // FixedUpdate.
        w.RunPendingStarts();
        w.FixedUpdateAll();
        EachModule([&](Module& m) { m.PhysicsStep(static_cast<float>(fixed)); });
        clock_.SetInFixedStep(false);
        accumulator_ -= fixed;
        ++steps;
    }
    // A long stall drops the backlog instead of spiralling.
    if (steps == maxFixedSteps && accumulator_ > fixed) accumulator_ = fixed;

    w.RunPendingStarts();
    w.UpdateAll();
    EachModule([&](Module& m) { m.AfterUpdate(clock_.deltaTime()); });
    tasks_.Drain();
    EachModule([&](Module& m) { m.Render(); });
    w.EndOfFrame(clock_.deltaTime());
    EachModule([&](Module& m) { m.EndOfFrame(); });
    input_.EndFrame();
    ++frames_;
    // Once the new scene has run a physics step (its bodies exist too), the
    // memory it took is kept once more in reserve for the play to come.
    if (reserveDue_ && steps > 0) {
        reserveDue_ = false;
        EachModule([&](Module& m) { m.ReserveStorage(); });
        w.ReserveStorage();
    }

    // A pending scene load takes precedence, and the reload request is then dropped below.
    if (reloadPending_ && pendingScene_ < 0) {
        reloadPending_ = false;
        std::string error;
        try {
            if (ReloadSceneNow(&error))
                Log::Info("reloaded " + activeScenePath_);
            else
                Log::Error("the scene was not reloaded: " + error);
        } catch (const std::exception& e) {
            // The files passed their check but the scene failed as it woke:
            // the old one is gone, as after a failed load.
            Log::Error(e.what());
            quit_ = true;
        }
    }
    reloadPending_ = false;
    if (pendingScene_ >= 0) {
        int index = pendingScene_;
        // Cleared before loading, so that a LoadScene called while the new scene wakes is kept for
        // the end of the next frame.
        pendingScene_ = -1;
        try {
            DoSceneLoad(sceneList_[static_cast<size_t>(index)], index);
        } catch (const std::exception& e) {
            Log::Error(e.what());
            quit_ = true;
        }
    }
}

void Engine::Shutdown() {
    if (shutdown_) return;
    // Set before any callback runs, so a Shutdown called from a quit handler returns at once, as
    // does the destructor's call after an explicit one.
    shutdown_ = true;
    EngineScope scope(*this);
    // Quit callbacks come first, while the scene's objects still exist.
    world_->QuitAll();
    EachModule([&](Module& m) { m.SceneUnloading(); });
    world_->DestroyEverything();
}

// Inside Frame or a scene load the current engine is the one doing that work, since both open an
// EngineScope.
GameObject* Find(const std::string& name) { return Engine::CurrentFor("Find").world().Find(name); }
GameObject* Instantiate(const GameObject& source, Vec3 position, Quat rotation, Transform* parent) {
    return Engine::CurrentFor("Instantiate").world().Instantiate(source, position, rotation, parent);
}
GameObject* Instantiate(const GameObject& source, Transform* parent) {
    return Engine::CurrentFor("Instantiate").world().Instantiate(source, parent);
}
void Destroy(Object* o, float delaySeconds) { Engine::CurrentFor("Destroy").world().Destroy(o, delaySeconds); }
void DontDestroyOnLoad(GameObject* o) { Engine::CurrentFor("DontDestroyOnLoad").world().DontDestroyOnLoad(o); }

}  // namespace engine
