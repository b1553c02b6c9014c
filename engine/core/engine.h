// The engine: owns the world, the modules and the scene list, and runs one
// frame at a time so a desktop loop, a headless run and a browser's animation
// frame can all drive it.
//
// Frame order: input; physics steps (fixed step of scaled time with an
// accumulator, at most maxFixedSteps a frame; in each: FixedUpdate of the
// components, then the modules' simulation and contact callbacks); Update;
// modules' after-update (tweens, animation); the main-thread task queue;
// rendering; end of frame (timed and pending destruction, a pending scene load).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace engine {

class Engine;

// An engine service hooked into the frame (physics, rendering, animation...).
class Module {
public:
    virtual ~Module() = default;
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
};

// Layers register their modules once (ENGINE_MODULE in a .cpp); an app
// installs all of them with Engine::InstallModules.
class ModuleRegistry {
public:
    using Factory = std::unique_ptr<Module> (*)();
    static void Register(const char* name, Factory f);
    static const std::vector<std::pair<const char*, Factory>>& All();
};

#define ENGINE_MODULE(Class)                                                                       \
    static const bool ENGINE_CONCAT(moduleReg_, __LINE__) = (::engine::ModuleRegistry::Register( \
        #Class, []() -> std::unique_ptr<::engine::Module> { return std::make_unique<Class>(); }), true)

class Engine {
public:
    // Adds one instance of every registered module (those `accept` takes, by
    // class name, when given).
    void InstallModules(const std::function<bool(const std::string&)>& accept = {});
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (the most recently constructed live one).
    static Engine* Current();
    World& world() { return *world_; }

    // Takes ownership; modules are kept sorted by Order().
    Module* AddModule(std::unique_ptr<Module> m);
    template <class M>
    M* GetModule() const {
        for (auto& m : modules_)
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
    int activeSceneIndex() const { return activeScene_; }
    const std::string& activeScenePath() const { return activeScenePath_; }
    bool sceneLoadPending() const { return pendingScene_ >= 0; }
    // Scenes loaded so far in this engine's life.
    int64_t sceneLoads() const { return sceneLoads_; }

    void Frame(float unscaledDeltaTime);

    int maxFixedSteps = 8;
    int64_t framesRun() const { return frames_; }

    void Quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }
    // OnApplicationQuit to every component, then destroys everything.
    void Shutdown();

private:
    void DoSceneLoad(const std::string& path, int index, const Json* parsed = nullptr);

    std::unique_ptr<World> world_;
    std::vector<std::unique_ptr<Module>> modules_;
    std::vector<std::string> sceneList_;
    int activeScene_ = -1;
    std::string activeScenePath_;
    int pendingScene_ = -1;
    int64_t sceneLoads_ = 0;
    double accumulator_ = 0;
    int64_t frames_ = 0;
    bool quit_ = false;
    bool shutdown_ = false;
    Engine* previous_ = nullptr;
};

// Shorthands on the current engine's world.
GameObject* Find(const std::string& name);
GameObject* Instantiate(const GameObject& source, Vec3 position, Quat rotation, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& source, Transform* parent = nullptr);
void Destroy(Object* o, float delaySeconds = 0.0f);
void DontDestroyOnLoad(GameObject* o);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return Engine::Current()->world().FindObjectsOfType<T>(includeInactive);
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    return Engine::Current()->world().FindObjectOfType<T>(includeInactive);
}

}  // namespace engine
