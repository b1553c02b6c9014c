// The engine: owns the world, the modules and the scene list, and runs one
// frame at a time so a desktop loop, a headless run and a browser's animation
// frame can all drive it.
//
// Frame order: input; physics steps (fixed step of scaled time with an
// accumulator, at most maxFixedSteps a frame; in each: FixedUpdate of the
// components, then the modules' simulation and contact callbacks); Update;
// modules' after-update (tweens, animation); the main-thread task queue;
// rendering; end of frame (timed and pending destruction, a pending scene
// reload or load).
//
// The engine owns all the state the game reaches through the static facades
// (Time, Input, Screen, Tasks, Assets, Prefs, Random, Haptics, Analytics, and
// those of its modules and services: Physics, RenderService...): they work on
// Engine::Current(), so several engines can live side by side in a process.
//
// Threads: every engine of a process, with its facades and whatever the
// layers above keep for the whole process, is used only from the one thread
// that drives the frames, and nothing is locked.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/analytics.h"
#include "engine/core/assets.h"
#include "engine/core/haptics.h"
#include "engine/core/json_fwd.h"
#include "engine/core/input.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/tasks.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {

class Engine;

// An engine service hooked into the frame (physics, rendering, animation...).
// Made for one engine, which owns it and outlives it.
class Module {
public:
    explicit Module(Engine& engine) : engine_(engine) {}
    virtual ~Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    Engine& engine() const { return engine_; }

    virtual const char* Name() const = 0;
    // Lower runs first within each hook.
    virtual int Order() const { return 0; }
    virtual void BeginFrame() {}
    // After the components' FixedUpdate of one physics step; dt is the fixed step.
    virtual void PhysicsStep(float) {}
    // After Update; dt is the scaled frame time.
    virtual void AfterUpdate(float) {}
    virtual void Render() {}
    virtual void EndOfFrame() {}
    // Before the objects of a scene are destroyed, and after a new one is loaded.
    virtual void SceneUnloading() {}
    virtual void SceneLoaded() {}
    // Once after a scene's first physics step: keep room (lists, pools) for
    // as much again as the scene now holds, so that play grows into memory
    // taken here rather than from the heap in the middle of a level.
    virtual void ReserveStorage() {}

private:
    Engine& engine_;
};

// Per-engine state of the layers above the core (the render device, the UI's
// draw resources...), reached through Engine::Service<T>().
class EngineService {
public:
    virtual ~EngineService() = default;
};

// Layers register their modules once (ENGINE_MODULE in a .cpp; the class is
// made from the Engine& it serves); an app installs all of them with
// Engine::InstallModules.
class ModuleRegistry {
public:
    using Factory = std::unique_ptr<Module> (*)(Engine&);
    static void Register(const char* name, Factory f);
    static const std::vector<std::pair<const char*, Factory>>& All();
};

#define ENGINE_MODULE(Class)                                                                       \
    static const bool ENGINE_CONCAT(moduleReg_, __COUNTER__) = (::engine::ModuleRegistry::Register( \
        #Class, [](::engine::Engine& e) -> std::unique_ptr<::engine::Module> { return std::make_unique<Class>(e); }), true)

class Engine {
public:
    // Adds one instance of every registered module (those `accept` takes, by
    // class name, when given).
    void InstallModules(const std::function<bool(const std::string&)>& accept = {});
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the facades work on: the most recently constructed live one,
    // or the one an EngineScope (a frame, a scene load) has made current.
    // Null when no engine exists.
    static Engine* Current() { return current_; }
    // Current(), for the facades: throws std::logic_error naming `facade`
    // when there is no engine.
    static Engine& CurrentFor(const char* facade) {
        if (!current_) [[unlikely]]
            NoEngine(facade);
        return *current_;
    }

    World& world() { return *world_; }
    Clock& clock() { return clock_; }
    InputState& input() { return input_; }
    ScreenState& screen() { return screen_; }
    TaskQueue& tasks() { return tasks_; }
    RandomGenerator& random() { return random_; }
    PrefsStore& prefs() { return prefs_; }
    HapticsState& haptics() { return haptics_; }
    AnalyticsState& analytics() { return analytics_; }
    AssetStore& assets() { return assets_; }

    // This engine's one T (an EngineService made from the engine, or
    // default-made), created on first use. Services go with the engine after
    // its scene, modules and assets, newest first.
    template <class T>
    T& Service() {
        static_assert(std::is_base_of_v<EngineService, T>, "a service derives from EngineService");
        static const size_t id = NewServiceId();
        if (id < services_.size() && services_[id]) return static_cast<T&>(*services_[id]);
        if constexpr (std::is_constructible_v<T, Engine&>)
            return static_cast<T&>(AddService(id, std::make_unique<T>(*this)));
        else
            return static_cast<T&>(AddService(id, std::make_unique<T>()));
    }

    // Takes ownership; modules are kept sorted by Order(). One added while
    // the engine runs a hook of its modules (from a callback inside one)
    // joins them once that hook is over: GetModule finds it at once, its own
    // hooks run from the next one on.
    Module* AddModule(std::unique_ptr<Module> m);
    template <class M>
    M* GetModule() const {
        for (auto& m : modules_)
            if (auto p = dynamic_cast<M*>(m.get())) return p;
        for (auto& m : joining_)
            if (auto p = dynamic_cast<M*>(m.get())) return p;
        return nullptr;
    }

    // Scenes by build index: asset paths of scene files.
    void SetSceneList(std::vector<std::string> scenes) { sceneList_ = std::move(scenes); }
    const std::vector<std::string>& sceneList() const { return sceneList_; }
    // Replaces the current scene at the end of this frame.
    void LoadScene(int buildIndex);
    // Replaces the current scene now (start-up, tests). Throws LoadError on bad data.
    void LoadSceneNow(int buildIndex);
    // The same with the scene file already parsed (`parsed` is its whole
    // text), so a file read to find out what it is is not read again.
    void LoadSceneNow(int buildIndex, const Json& parsed);
    void LoadScenePathNow(const std::string& assetPath);
    // Reads the current scene's file again, with fresh copies of every asset
    // (templates, materials, textures...), and replaces the scene with it at
    // the end of this frame. The new files are built and checked first: when
    // one can't be used the problem is logged and the current scene plays on.
    void ReloadScene() { reloadPending_ = true; }
    // The same now; false with *error set ("FILE: place: problem") and the
    // current scene untouched when the files can't be used. The copies the
    // scene used before are kept until the engine goes: what outlives the
    // scene (objects kept across loads, the modules' lists) may point at them.
    // A scene whose files pass the check but that fails as it wakes throws,
    // as LoadSceneNow does (the deferred reload then logs it and quits).
    bool ReloadSceneNow(std::string* error = nullptr);
    int activeSceneIndex() const { return activeScene_; }
    const std::string& activeScenePath() const { return activeScenePath_; }
    bool sceneLoadPending() const { return pendingScene_ >= 0; }
    // Scenes loaded so far in this engine's life.
    int64_t sceneLoads() const { return sceneLoads_; }
    // A scene was loaded and has not run its first physics step yet: the
    // frame that runs it also keeps the scene's storage once more in reserve.
    bool storageReserveDue() const { return reserveDue_; }

    void Frame(float unscaledDeltaTime);

    int maxFixedSteps = 8;
    int64_t framesRun() const { return frames_; }
    // Scaled seconds not yet run as physics steps.
    double stepBacklog() const { return accumulator_; }
    // Goes on from another run's moment between frames: its frame count
    // and physics backlog (a replay that starts mid-run).
    void SetFrameState(int64_t framesRun, double stepBacklog) {
        frames_ = framesRun;
        accumulator_ = stepBacklog;
    }
    // Called at each scene load, with the build index loaded (-1: a scene by
    // path), once the old scene is gone and before the new one is made
    // (what outlives a load is all there is then); one observer, an empty
    // function removes it.
    void SetSceneLoadObserver(std::function<void(int buildIndex)> observer) { sceneLoadObserver_ = std::move(observer); }

    void Quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }
    // OnApplicationQuit to every component, then destroys everything.
    void Shutdown();

private:
    friend class EngineScope;
    [[noreturn]] static void NoEngine(const char* facade);
    static size_t NewServiceId();
    EngineService& AddService(size_t id, std::unique_ptr<EngineService> s);
    void DoSceneLoad(const std::string& path, int index, const Json* parsed = nullptr);
    // Runs `hook` on every module in order; modules added meanwhile join after.
    template <class F>
    void EachModule(F&& hook);
    void Insert(std::unique_ptr<Module> m);

    static inline Engine* current_ = nullptr;

    // Declared in the order they may rely on each other (destroyed in reverse).
    Clock clock_;
    InputState input_;
    ScreenState screen_;
    TaskQueue tasks_{clock_};
    RandomGenerator random_;
    PrefsStore prefs_;
    HapticsState haptics_;
    AnalyticsState analytics_;
    std::vector<std::unique_ptr<EngineService>> services_;  // by service id
    std::vector<size_t> serviceOrder_;                      // ids, oldest first
    AssetStore assets_;
    std::vector<std::unique_ptr<Object>> retiredAssets_;  // what a reload replaced
    std::unique_ptr<World> world_;
    std::vector<std::unique_ptr<Module>> modules_;
    std::vector<std::unique_ptr<Module>> joining_;  // added during a hook, oldest first
    int hooksRunning_ = 0;
    std::vector<std::string> sceneList_;
    int activeScene_ = -1;
    std::string activeScenePath_;
    int pendingScene_ = -1;
    bool reloadPending_ = false;
    int64_t sceneLoads_ = 0;
    bool reserveDue_ = false;  // a scene loaded: keep storage in reserve after its first step
    double accumulator_ = 0;
    int64_t frames_ = 0;
    std::function<void(int)> sceneLoadObserver_;
    bool quit_ = false;
    bool shutdown_ = false;
};

// Makes `engine` the current one until the scope ends. The engine does this
// itself around its frames, scene loads and teardown, so the game code they
// run reaches this engine's state; code that drives one engine among several
// does it to use the facades on a chosen one.
class EngineScope {
public:
    explicit EngineScope(Engine& engine);
    ~EngineScope();
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;

private:
    Engine* previous_;
};

// Shorthands on the current engine's world; std::logic_error when there is no engine.
GameObject* Find(const std::string& name);
GameObject* Instantiate(const GameObject& source, Vec3 position, Quat rotation, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& source, Transform* parent = nullptr);
void Destroy(Object* o, float delaySeconds = 0.0f);
void DontDestroyOnLoad(GameObject* o);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return Engine::CurrentFor("FindObjectsOfType").world().FindObjectsOfType<T>(includeInactive);
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    return Engine::CurrentFor("FindObjectOfType").world().FindObjectOfType<T>(includeInactive);
}

}  // namespace engine
