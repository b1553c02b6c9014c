// The UI of the loaded scene as a whole: what the pointer hits and what the
// canvases draw.
//
// Screen points are pixels with the origin at the bottom left, y up (as
// engine::Input reports them). Inactive objects and disabled graphics neither
// draw nor hit. Order: canvases by sortOrder, then hierarchy order (a parent
// before its children, earlier siblings before later ones); what draws later
// is on top and is hit first.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class DrawList;
class GameObject;
class RenderDevice;
class World;

namespace ui {
class Graphic;
class UiResources;
}  // namespace ui

class UI {
public:
    // The object of the topmost raycast-target graphic under the point; null if none.
    static GameObject* Raycast(Vec2 screenPoint);
    // Every raycast-target graphic under the point, topmost first.
    static std::vector<ui::Graphic*> RaycastAll(Vec2 screenPoint);
    // Whether the primary pointer is over a raycast-target graphic.
    static bool IsPointerOverUI();
    // Whether the primary pointer went down on an interactable button and is
    // still held: the press belongs to the button, not to the game.
    static bool IsPointerOnButton();

    // Appends the 2D draws of every canvas of the current engine's world (or
    // of `world`), bottom to top, with fonts from `resources`. The UI module
    // hooks this into the render module's frame.
    static void Draw(DrawList& out, ui::UiResources& resources);
    static void Draw(World& world, DrawList& out, ui::UiResources& resources);

    // Visits every active object of every active canvas of `world`, in draw
    // order, with its place on the screen.
    static void ForEachElement(World& world, const std::function<void(GameObject&, const ui::UiSpace&)>& fn);
    static std::vector<ui::Graphic*> RaycastAll(World& world, Vec2 screenPoint);
    // The same into `hits` (emptied first), whose memory callers keep
    // between frames.
    static void RaycastAll(World& world, Vec2 screenPoint, std::vector<ui::Graphic*>& hits);
    // Room for `count` root canvases in the walks' kept list (this thread's),
    // so the first walk in play allocates nothing.
    static void KeepRoomForCanvases(size_t count);
};

}  // namespace engine
