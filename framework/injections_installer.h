// Writes the shared objects into the fields of every registered game system,
// once per scene start, before the first state is activated.
//
// A field receives an object when the object's class fits the field's declared
// type; every match is written in turn, so a field ends with the last match.
// Candidate fields: those the system's class declares (any access), plus the
// inherited ones that are not private to their base class.
#pragma once

#include <span>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "framework/game_system.h"

namespace Brastel {

class InjectionsInstaller : public engine::Component {
    ENGINE_OBJECT(InjectionsInstaller, engine::Component)
public:
    void Start() override;
    // Leaves the hub's event: the hub outlives this scene.
    void OnDestroy() override;
    void Process();
    void Inject(const std::vector<GameSystem*>* systems, const std::vector<engine::Instance>& injections);

    // Extra objects to inject, after the hub's items.
    std::vector<engine::Asset*> additionalInjections;

private:
    void Process(const std::vector<GameSystem*>& systems, const std::vector<engine::Instance>& injections);
};

}  // namespace Brastel
