// The simulation state at one moment, as hashes: what a replay's checkpoints
// hold and compare (engine/host/replay.h).
//
// A checkpoint holds a 64-bit hash of the whole simulation state ("hash",
// 16 hex digits) and, to find the first difference, a 16-bit hash of each
// field. Each live scene object, in creation order, has one hex text of 4
// digits for each of kObjectFields; "objects" gives that list as its
// changes since the previous checkpoint (most of a scene stands still):
// read in order, a number N > 0 keeps the next N entries of the previous
// list, -N drops the next N, a text is the next entry of the new list; the
// previous entries left at the end are kept. "records" has one hex text per
// game record, 4 digits per member; "random" the generator's state.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/json_fwd.h"
#include "engine/core/math.h"

namespace engine {

class Engine;
class GameObject;
class World;

// The fields compared for each scene object, in the order of a checkpoint's
// digits. Transforms are local; the body fields read zero without a body.
inline constexpr const char* kObjectFields[] = {"name",  "active",   "position",        "rotation",
                                                "scale", "velocity", "angularVelocity", "kinematic"};
constexpr int kObjectFieldCount = 8;

// The game's own records for the state hash, by name (members compared one by one).
using StateRecords = std::function<std::vector<std::pair<std::string, Json>>()>;

// The simulation state at one moment, as hashes.
struct StateSnapshot {
    uint64_t hash = 0;
    struct Object {
        std::string path;  // names from the root, "/" between (empty in a snapshot read from a file)
        int64_t id = 0;    // the object's instance id (0 in a snapshot read from a file)
        uint16_t fields[kObjectFieldCount] = {};
    };
    std::vector<Object> objects;
    struct Record {
        std::string name;
        std::vector<std::string> members;  // member names (empty in a snapshot read from a file)
        std::vector<uint16_t> fields;
    };
    std::vector<Record> records;
    uint16_t random = 0;

    // Hashes the live scene objects of `engine`'s world (transforms, the
    // bodies SetSnapshotBodies lists), `records` and its random generator; with `paths`, also keeps
    // each object's path, to name it (a recording needs none).
    static StateSnapshot Take(Engine& engine, const StateRecords& records, bool paths = false);
    // As a checkpoint line's value; the objects as changes since `previous`
    // (null: since an empty list).
    Json ToJson(long long frame, const StateSnapshot* previous) const;
    // The same as that value's compact text (no newline), appended to `out`.
    void AppendLine(long long frame, const StateSnapshot* previous, std::string& out) const;
    // Throws std::runtime_error naming the problem.
    static StateSnapshot FromJson(const Json& checkpoint, const StateSnapshot* previous);
    // A checkpoint line's value, read against the previous checkpoint's list of
    // `previousCount` objects, into `out`; returns the new list's length. The objects are
    // built only with `previous` (the list itself), else just checked: reading
    // a file keeps no list, so a line of a few bytes ("keep 30000") costs none.
    // Throws std::runtime_error naming the problem.
    static size_t ReadCheckpoint(const Json& checkpoint, const std::vector<Object>* previous, size_t previousCount,
                                 StateSnapshot& out);
};

// Where `replayed` first differs from `recorded` (read from a file): "object
// 12 'Plates/Plate (3)': position", "GameData.progress", "random generator",
// or, when only the whole hash tells them apart, "the state". Empty when
// they agree.
std::string FirstDifference(const StateSnapshot& recorded, const StateSnapshot& replayed);

// What a snapshot hashes of an object's physics body: its first live one,
// in the order of the world's index of bodies.
struct BodyState {
    const GameObject* object = nullptr;
    Vec3 velocity;         // m/s
    Vec3 angularVelocity;  // rad/s
    bool kinematic = false;
    uint32_t place = 0;  // in the index (Take's own; beside `kinematic`, so a body takes 40 bytes to sort)
};
// Appends the live bodies of `world` to `out`, in the index's order.
using SnapshotBodies = void (*)(const World& world, std::vector<BodyState>& out);
// The physics module's lister, installed once as the program starts (the
// core knows no bodies); without one, no object has a body.
void SetSnapshotBodies(SnapshotBodies lister);

}  // namespace engine
