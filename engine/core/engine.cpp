#include "engine/core/engine.h"

#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "engine/core/tasks.h"
#include "engine/core/time.h"

namespace engine {

namespace {
Engine* current = nullptr;
}

Engine::Engine() : world_(std::make_unique<World>()), previous_(current) { current = this; }

Engine::~Engine() {
    Shutdown();
    modules_.clear();
    if (current == this) current = previous_;
}

Engine* Engine::Current() { return current; }

namespace {
std::vector<std::pair<const char*, ModuleRegistry::Factory>>& factories() {
    static std::vector<std::pair<const char*, ModuleRegistry::Factory>> f;
    return f;
}
}  // namespace

void ModuleRegistry::Register(const char* name, Factory f) { factories().emplace_back(name, f); }
const std::vector<std::pair<const char*, ModuleRegistry::Factory>>& ModuleRegistry::All() { return factories(); }

void Engine::InstallModules(const std::function<bool(const std::string&)>& accept) {
    for (auto& [name, f] : ModuleRegistry::All())
        if (!accept || accept(name)) AddModule(f());
}

Module* Engine::AddModule(std::unique_ptr<Module> m) {
    Module* p = m.get();
    auto pos = std::upper_bound(modules_.begin(), modules_.end(), p,
                                [](Module* a, const std::unique_ptr<Module>& b) { return a->Order() < b->Order(); });
    modules_.insert(pos, std::move(m));
    return p;
}

void Engine::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(sceneList_.size())) {
        Log::Error("no scene with build index " + std::to_string(buildIndex));
        return;
    }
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
    for (auto& m : modules_) m->SceneUnloading();
    world_->UnloadScene();
    if (parsed)
        SceneLoader::LoadScene(*world_, path, *parsed);
    else
        SceneLoader::LoadScene(*world_, path);
    activeScene_ = index;
    activeScenePath_ = path;
    ++sceneLoads_;
    for (auto& m : modules_) m->SceneLoaded();
}

void Engine::Frame(float unscaledDeltaTime) {
    Time::BeginFrame(unscaledDeltaTime);
    for (auto& m : modules_) m->BeginFrame();
    World& w = *world_;
    w.RunPendingStarts();

    const double fixed = Time::fixedDeltaTime();
    accumulator_ += Time::deltaTime();
    int steps = 0;
    while (accumulator_ + 1e-9 >= fixed && steps < maxFixedSteps) {
        Time::SetInFixedStep(true);
        w.RunPendingStarts();
        w.FixedUpdateAll();
        for (auto& m : modules_) m->PhysicsStep(static_cast<float>(fixed));
        Time::SetInFixedStep(false);
        accumulator_ -= fixed;
        ++steps;
    }
    // A long stall drops the backlog instead of spiralling.
    if (steps == maxFixedSteps && accumulator_ > fixed) accumulator_ = fixed;

    w.RunPendingStarts();
    w.UpdateAll();
    for (auto& m : modules_) m->AfterUpdate(Time::deltaTime());
    Tasks::Drain();
    for (auto& m : modules_) m->Render();
    w.EndOfFrame(Time::deltaTime());
    for (auto& m : modules_) m->EndOfFrame();
    Input::EndFrame();
    ++frames_;

    if (pendingScene_ >= 0) {
        int index = pendingScene_;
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
    shutdown_ = true;
    world_->QuitAll();
    for (auto& m : modules_) m->SceneUnloading();
    world_->DestroyEverything();
}

GameObject* Find(const std::string& name) { return Engine::Current()->world().Find(name); }
GameObject* Instantiate(const GameObject& source, Vec3 position, Quat rotation, Transform* parent) {
    return Engine::Current()->world().Instantiate(source, position, rotation, parent);
}
GameObject* Instantiate(const GameObject& source, Transform* parent) {
    return Engine::Current()->world().Instantiate(source, parent);
}
void Destroy(Object* o, float delaySeconds) { Engine::Current()->world().Destroy(o, delaySeconds); }
void DontDestroyOnLoad(GameObject* o) { Engine::Current()->world().DontDestroyOnLoad(o); }

}  // namespace engine
