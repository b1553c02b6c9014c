// The board as a player sees it, read between frames off the framework's
// records and the scene: the state and its name, the newest run and player
// records, what lies on the conveyor in line with the hips, and where a
// button is on the screen. The built-in player, the page's status and the
// run dump all look through here. Nothing here changes the game.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"
#include "engine/render/render_types.h"
#include "framework/records.h"

namespace board_view {

// The newest record of `type` handed to the systems, or null before any (a
// scene start makes a fresh GameData; PlayerData is the one loaded from the
// save). Owned by the hub; valid until the next scene start.
void* NewestRecord(const engine::TypeInfo& type);
template <class T>
T* Newest() {
    return static_cast<T*>(NewestRecord(T::StaticType()));
}

// The current and the last state: its name, its number when it has none,
// null when there is none yet.
engine::Json CurrentStateName();
engine::Json LastStateName();
// The current state; nullopt when none is active.
std::optional<Brastel::EGamestate> CurrentState();

enum class ItemKind {
    Good,     // fills the progress bar
    Harmful,  // costs a life
    Spiked,   // touching it loses the level
};
// "good", "harmful", "spiky".
const char* ItemKindName(ItemKind kind);

struct NearItem {
    ItemKind kind;
    // Metres still to go along the conveyor before it reaches the hips
    // (objects arrive from lower z); negative once past.
    float ahead;
    // Half its depth along the conveyor (metres): how far its box reaches
    // before and behind its position.
    float halfDepth;
};

// What lies on the conveyor within `halfWidth` metres across the belt of the
// hips and from `behind` metres past them to `before` metres before them
// (bounds included), nearest first; crushed objects are left out. Empty
// when the scene has no hips.
// Sideways reach of the hips (metres either side) unless told otherwise.
inline constexpr float kNearHalfWidth = 0.5f;
std::vector<NearItem> ItemsNearHips(engine::World& world, float before, float behind, float halfWidth = kNearHalfWidth);
// The same into `out` (cleared first), whose storage is kept: for callers
// that look every frame.
void ItemsNearHips(engine::World& world, float before, float behind, float halfWidth, std::vector<NearItem>& out);
// The same around `hips` (null: nothing is near), for a caller that keeps it.
// Only objects with a collider are seen: without one nothing can be sat on
// nor hurt her.
void ItemsNearHips(engine::World& world, const engine::GameObject* hips, float before, float behind, float halfWidth,
                   std::vector<NearItem>& out);

// Her seat along the conveyor, in metres from the hips bone (the trigger
// fitted to her seat reaches this far before and behind it), and her timing:
// seconds to sit down and to stand up, with some slack for a thumb. Every
// player of the conveyor (the built-in one, the page's) times itself by these.
inline constexpr float kSeatFront = 0.11f;
inline constexpr float kSeatBack = 0.21f;
inline constexpr float kSitSeconds = 0.45f;
inline constexpr float kStandSeconds = 0.45f;

// Metres still to go before `item` reaches her seat, and before it has left
// it (<= 0: gone past).
inline float ToEnterSeat(const NearItem& item) { return item.ahead - kSeatFront - item.halfDepth; }
inline float ToLeaveSeat(const NearItem& item) { return item.ahead + kSeatBack + item.halfDepth; }

// The player's rule on the conveyor, given what is near (ItemsNearHips), the
// plates' speed (metres per game second) and how late the answer will act
// (game seconds on top of her own timing): stand when anything but a good item
// would reach the seat before she is up again, sit when a good one reaches it
// before she is down.
bool WantsToSit(const std::vector<NearItem>& near, float metresPerSecond, float lateSeconds = 0);

// The conveyor's speed in metres per game second, from the newest run record
// (0 before one).
float ConveyorSpeed(engine::Engine& engine);

// The screen rectangle (pixels, origin bottom left) that takes the touches
// of the active, interactable button named `name` (Button::TouchRect);
// nullopt when none is shown.
std::optional<engine::Rect> ButtonScreenRect(engine::World& world, const std::string& name);

// The screen rectangle of the level label ("Level N"); nullopt when none is shown.
std::optional<engine::Rect> LevelLabelScreenRect(engine::World& world);

}  // namespace board_view
