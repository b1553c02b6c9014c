/*
 * Collects the registered systems and the objects to share, then writes matching objects into the
 * systems' pointer fields through reflection. Start only subscribes; the work happens when the hub
 * raises its pre-start event, by which time the registry must already hold the systems.
 */
#include "framework/injections_installer.h"

#include "framework/bootstrap.h"
#include "engine/core/reflection.h"

namespace Brastel {

ENGINE_REGISTER(InjectionsInstaller) {
    t.Field("additionalInjections", &InjectionsInstaller::additionalInjections);
    t.ExecutionOrder(100);
}

void InjectionsInstaller::Start() { Bootstrap::registry().OnGamePreStartEvent.Add(this, &InjectionsInstaller::Process); }

void InjectionsInstaller::OnDestroy() {
    // Process is overloaded; the typed variable selects the version without parameters.
    void (InjectionsInstaller::*process)() = &InjectionsInstaller::Process;
    Bootstrap::registry().OnGamePreStartEvent.Remove(this, process);
}

void InjectionsInstaller::Process() {
    auto& r = Bootstrap::registry();
    std::vector<GameSystem*> systems;
    systems.reserve(r.systems.size());
    for (auto& [k, s] : r.systems) systems.push_back(s);
    std::vector<engine::Instance> injections;
    injections.reserve(r.itemsToInject.size() + additionalInjections.size());
    // The hub's items come first, so an additional asset that fits the same field replaces them.
    injections = r.itemsToInject;
    // An empty asset is kept as an empty instance, so that Process reports it instead of passing
    // over it.
    for (engine::Asset* a : additionalInjections) {
        engine::Instance inst;
        if (a) {
            inst.ptr = a;
            inst.type = &a->ClassInfo();
        }
        injections.push_back(inst);
    }
    Inject(&systems, injections);
}

void InjectionsInstaller::Inject(const std::vector<GameSystem*>* systems, const std::vector<engine::Instance>& injections) {
    // A null system list or an empty injection list is accepted and does nothing.
    if (systems && !injections.empty()) Process(*systems, injections);
}

void InjectionsInstaller::Process(const std::vector<GameSystem*>& systems, const std::vector<engine::Instance>& injections) {
    // One list for every system's fields: a scene start has dozens of systems.
    std::vector<const engine::FieldInfo*> candidates;
    candidates.reserve(32);
    for (GameSystem* s : systems) {
        const engine::TypeInfo& cls = s->ClassInfo();
        candidates.clear();
        // Walks from the system's own class up through its bases; a base's private field is a
        // candidate only for systems of exactly that class.
        for (const engine::TypeInfo* t = &cls; t; t = t->base)
            for (auto& f : t->fields)
                if (!f.isStatic && (t == &cls || f.access != engine::Access::Private)) candidates.push_back(&f);
        for (const engine::FieldInfo* f : candidates) {
            if (!f->type->IsPointer()) continue;
            void* slot = engine::FieldAddress(s, *f);
            for (const engine::Instance& x : injections) {
                if (!x.ptr) throw NullReferenceException("an empty entry in the injection list (is the hub's config set?)");
                f->type->assign(slot, x);
            }
        }
    }
}

}  // namespace Brastel
