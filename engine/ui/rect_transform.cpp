/*
 * Works out where UI objects lie by walking from the outermost canvas down to them, one parent at
 * a time. CanvasSpace starts the chain from the screen, and ChildSpace places each object inside
 * the result for its parent. Queries through RectTransform repeat the walk and keep no result, so
 * a changed anchor, scale or canvas shows in the next call.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/core/reflection.h"

namespace engine::ui {

ENGINE_REGISTER(RectTransform) {
    t.Field("anchorMin", &RectTransform::anchorMin);
    t.Field("anchorMax", &RectTransform::anchorMax);
    t.Field("pivot", &RectTransform::pivot);
    t.Field("anchoredPosition", &RectTransform::anchoredPosition);
    t.Field("sizeDelta", &RectTransform::sizeDelta);
}

Rect UiSpace::ScreenRect() const {
    // A negative scale swaps the corners: with scale.x -1 and offset.x 300, x from 100 to 200 maps
    // to 200 and 100, and min and abs still give x 100, width 100.
    Vec2 a = ToScreen({rect.x, rect.y});
    Vec2 b = ToScreen({rect.xMax(), rect.yMax()});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

UiSpace CanvasSpace(const Canvas& canvas) {
    float s = canvas.scaleFactor();
    Rect screen = canvas.screenRect();
    UiSpace sp;
    sp.rect = {0, 0, screen.width / s, screen.height / s};
    sp.scale = {s, s};
    sp.offset = {screen.x, screen.y};
    return sp;
}

UiSpace ChildSpace(const UiSpace& parent, const GameObject& child) {
    // Without a RectTransform a child stretches over its parent.
    Vec2 anchorMin{0, 0}, anchorMax{1, 1}, pivot{0.5f, 0.5f}, position{0, 0}, sizeDelta{0, 0};
    if (const RectTransform* rt = child.GetComponent<RectTransform>()) {
        anchorMin = rt->anchorMin;
        anchorMax = rt->anchorMax;
        pivot = rt->pivot;
        position = rt->anchoredPosition;
        sizeDelta = rt->sizeDelta;
    }
    const Rect& p = parent.rect;
    Vec2 amin{p.x + anchorMin.x * p.width, p.y + anchorMin.y * p.height};
    Vec2 amax{p.x + anchorMax.x * p.width, p.y + anchorMax.y * p.height};
    // Equal anchors leave just sizeDelta; anchors 0 and 1 in a parent 800 wide with sizeDelta.x
    // -20 give 780.
    Vec2 size{amax.x - amin.x + sizeDelta.x, amax.y - amin.y + sizeDelta.y};
    Vec2 pivotPos{amin.x + (amax.x - amin.x) * pivot.x + position.x, amin.y + (amax.y - amin.y) * pivot.y + position.y};
    UiSpace sp;
    sp.rect = {pivotPos.x - size.x * pivot.x, pivotPos.y - size.y * pivot.y, size.x, size.y};
    sp.pivot = pivot;
    // The local scale works about the pivot, and on everything below.
    Vec3 ls = child.transform()->localScale();
    sp.scale = {parent.scale.x * ls.x, parent.scale.y * ls.y};
    // Keeps the pivot at the screen point the parent gives it: parent scale 2, offset 0,
    // pivotPos.x 100 and local scale 0.5 make scale 1 and offset 100, so the pivot stays at 200.
    sp.offset = {parent.offset.x + parent.scale.x * pivotPos.x * (1 - ls.x),
                 parent.offset.y + parent.scale.y * pivotPos.y * (1 - ls.y)};
    return sp;
}

Canvas* FindCanvas(const GameObject& object) {
    Canvas* found = nullptr;
    // No early exit: a later find is further out and replaces the nearer canvas.
    for (Transform* t = object.transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

Canvas* RectTransform::canvas() const { return gameObject() ? FindCanvas(*gameObject()) : nullptr; }

namespace {
// The space of `t` below the canvas, from the canvas down (recursion instead
// of a list of the chain: hit tests ask every frame).
UiSpace SpaceBelow(const Canvas& c, const Transform* t) {
    // The canvas's own object takes the canvas space as it is, so its RectTransform and local
    // scale have no effect here.
    if (!t || t->gameObject() == c.gameObject()) return CanvasSpace(c);
    return ChildSpace(SpaceBelow(c, t->parent()), *t->gameObject());
}
}  // namespace

UiSpace RectTransform::Space() const {
    Canvas* c = canvas();
    if (!c) return {};
    return SpaceBelow(*c, transform());
}

Rect RectTransform::ScreenRect() const { return Space().ScreenRect(); }

Vec2 RectTransform::size() const {
    Rect r = Space().rect;
    return {r.width, r.height};
}

}  // namespace engine::ui
