#include "engine/ui/ui.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_resources.h"

namespace engine {

namespace {

void Visit(GameObject& g, const ui::UiSpace& space, const std::function<void(GameObject&, const ui::UiSpace&)>& fn) {
    fn(g, space);
    for (Transform* child : g.transform()->children()) {
        GameObject* c = child->gameObject();
        if (c->IsAlive() && c->activeInHierarchy()) Visit(*c, ui::ChildSpace(space, *c), fn);
    }
}

}  // namespace

void UI::ForEachElement(World& world, const std::function<void(GameObject&, const ui::UiSpace&)>& fn) {
    // A list kept between calls (this runs every frame of touch input); a
    // call from inside `fn` makes its own.
    static std::vector<ui::Canvas*> kept;
    static bool keptInUse = false;
    std::vector<ui::Canvas*> own;
    const bool useKept = !keptInUse;
    std::vector<ui::Canvas*>& roots = useKept ? kept : own;
    struct InUse {
        bool on;
        ~InUse() {
            if (on) {
                kept.clear();
                keptInUse = false;
            }
        }
    } inUse{useKept};
    keptInUse = true;
    roots.clear();
    for (ui::Canvas* c : world.Components<ui::Canvas>()) {
        GameObject* g = c->gameObject();
        if (!c->IsActiveAndEnabled()) continue;
        if (ui::FindCanvas(*g) != c) continue;  // part of an outer canvas
        roots.push_back(c);
    }
    std::stable_sort(roots.begin(), roots.end(), [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
    for (ui::Canvas* c : roots) Visit(*c->gameObject(), ui::CanvasSpace(*c), fn);
}

std::vector<ui::Graphic*> UI::RaycastAll(World& world, Vec2 p) {
    std::vector<ui::Graphic*> hits;
    RaycastAll(world, p, hits);
    return hits;
}

void UI::RaycastAll(World& world, Vec2 p, std::vector<ui::Graphic*>& hits) {
    hits.clear();
    ForEachElement(world, [&](GameObject& g, const ui::UiSpace& space) {
        Rect r = space.ScreenRect();
        if (!r.Contains(p)) return;
        for (auto& c : g.components())
            if (auto* gr = dynamic_cast<ui::Graphic*>(c.get()); gr && gr->raycastTarget && gr->IsActiveAndEnabled())
                hits.push_back(gr);
    });
    std::reverse(hits.begin(), hits.end());
}

std::vector<ui::Graphic*> UI::RaycastAll(Vec2 p) {
    Engine* e = Engine::Current();
    return e ? RaycastAll(e->world(), p) : std::vector<ui::Graphic*>{};
}

GameObject* UI::Raycast(Vec2 p) {
    auto hits = RaycastAll(p);
    return hits.empty() ? nullptr : hits.front()->gameObject();
}

bool UI::IsPointerOverUI() {
    Vec3 m = Input::mousePosition();
    return Raycast({m.x, m.y}) != nullptr;
}

bool UI::IsPointerOnButton() {
    Engine* e = Engine::Current();
    UIModule* m = e ? e->GetModule<UIModule>() : nullptr;
    ui::Button* b = m ? m->pressedButton() : nullptr;
    return b && b->interactable;
}

void UI::Draw(DrawList& out, ui::UiResources& resources) {
    if (Engine* e = Engine::Current()) Draw(e->world(), out, resources);
}

void UI::Draw(World& world, DrawList& out, ui::UiResources& resources) {
    ForEachElement(world, [&](GameObject& g, const ui::UiSpace& space) {
        for (auto& c : g.components())
            if (auto* gr = dynamic_cast<ui::Graphic*>(c.get()); gr && gr->IsActiveAndEnabled())
                gr->Draw(space, out, resources);
    });
}

}  // namespace engine
