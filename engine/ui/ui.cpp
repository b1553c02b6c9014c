#include "engine/ui/ui.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_resources.h"

namespace engine {

namespace {

template <class F>
void Visit(GameObject& g, const ui::UiSpace& space, F& fn) {
    fn(g, space);
    for (Transform* child : g.transform()->children()) {
        GameObject* c = child->gameObject();
        if (c->IsAlive() && c->activeInHierarchy()) Visit(*c, ui::ChildSpace(space, *c), fn);
    }
}

// The walk itself, over any callable: the draw and the hit test run it every
// frame and pass their lambdas straight in, with no std::function to build.
// The walk's list of root canvases, kept between calls.
std::vector<ui::Canvas*>& KeptRoots() {
    thread_local std::vector<ui::Canvas*> kept;
    return kept;
}

template <class F>
void ForEach(World& world, F& fn) {
    // A list kept between calls; a call from inside `fn` makes its own.
    std::vector<ui::Canvas*>& kept = KeptRoots();
    thread_local bool keptInUse = false;
    std::vector<ui::Canvas*> own;
    const bool useKept = !keptInUse;
    std::vector<ui::Canvas*>& roots = useKept ? kept : own;
    struct InUse {
        bool on;
        ~InUse() {
            if (on) keptInUse = false;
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
    // Stable, by sort order; an insertion sort, as std::stable_sort takes a
    // buffer from the heap and there are a handful of canvases.
    for (size_t i = 1; i < roots.size(); ++i)
        for (size_t j = i; j > 0 && roots[j]->sortOrder < roots[j - 1]->sortOrder; --j) std::swap(roots[j], roots[j - 1]);
    for (ui::Canvas* c : roots) Visit(*c->gameObject(), ui::CanvasSpace(*c), fn);
}

}  // namespace

void UI::KeepRoomForCanvases(size_t count) {
    if (KeptRoots().capacity() < count) KeptRoots().reserve(count);
}

void UI::ForEachElement(World& world, const std::function<void(GameObject&, const ui::UiSpace&)>& fn) {
    ForEach(world, fn);
}

std::vector<ui::Graphic*> UI::RaycastAll(World& world, Vec2 p) {
    std::vector<ui::Graphic*> hits;
    RaycastAll(world, p, hits);
    return hits;
}

void UI::RaycastAll(World& world, Vec2 p, std::vector<ui::Graphic*>& hits) {
    hits.clear();
    auto hit = [&](GameObject& g, const ui::UiSpace& space) {
        Rect r = space.ScreenRect();
        if (g.GetComponent<ui::Button>()) r = ui::Button::TouchRect(r);
        if (!r.Contains(p)) return;
        for (auto& c : g.components())
            if (auto* gr = dynamic_cast<ui::Graphic*>(c.get()); gr && gr->raycastTarget && gr->IsActiveAndEnabled())
                hits.push_back(gr);
    };
    ForEach(world, hit);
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
    auto draw = [&](GameObject& g, const ui::UiSpace& space) {
        for (auto& c : g.components())
            if (auto* gr = dynamic_cast<ui::Graphic*>(c.get()); gr && gr->IsActiveAndEnabled())
                gr->Draw(space, out, resources);
    };
    ForEach(world, draw);
}

}  // namespace engine
