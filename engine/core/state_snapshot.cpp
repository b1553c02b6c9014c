/*
 * Turns a world into one 64-bit hash plus a 16-bit hash per field, writes that as a line of JSON
 * holding only the changes since the snapshot before, reads such lines back, and names the first
 * field in which two snapshots differ. Take builds the full lists, AppendLine merges two of them
 * by id, and ReadCheckpoint replays the resulting counts and texts against the previous list, so
 * lines must be read in the order they were written. Writer and reader share the rule that
 * previous entries left at the end are kept without being mentioned. The only shared state is the
 * body lister, which Take calls if one is set.
 */
#include "engine/core/state_snapshot.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstring>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/line_numbers.h"
#include "engine/core/one_line.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine {

namespace {

using line_numbers::AppendInt;
using line_numbers::WholeIn;

// Lists a world's live physics bodies for Take; the physics module installs
// it (SetSnapshotBodies), and without one no object has a body.
SnapshotBodies listBodies = nullptr;

// A hash of each field's bits, so -0 and 0 differ and nothing is rounded
// away; four bytes a step (a checkpoint hashes every object of the scene).
// The same on every platform: no library hash, explicit little-endian words.
struct Hash {
    uint64_t h = 0xcbf29ce484222325ull;
    // Each step depends on all words before it, so the order of calls counts. The multiplication
    // carries changes only towards the high bits; the shift brings them back down for the next
    // word.
    void Word(uint32_t w) {
        h = (h ^ w) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
    }
    void Bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        size_t i = 0;
        for (; i + 4 <= n; i += 4) Word(uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 24);
        // For "ab" the tail is 0x00626102, for "ab\0" 0x00626103: the length sits in the low byte
        // and the leftover bytes, three at most, go above it. An empty text still mixes in one
        // word.
        uint32_t tail = static_cast<uint32_t>(n);  // the length too, so "ab" and "ab\0" differ
        for (int k = 0; i < n; ++i, k += 8) tail ^= uint32_t(b[i]) << (k + 8);
        Word(tail);
    }
    void F(float f) {
        uint32_t w;
        std::memcpy(&w, &f, sizeof w);
        Word(w);
    }
    void V(Vec3 v) {
        F(v.x);
        F(v.y);
        F(v.z);
    }
    void U64(uint64_t v) {
        Word(static_cast<uint32_t>(v));
        Word(static_cast<uint32_t>(v >> 32));
    }
};

// Objects read ahead of the one being hashed.
constexpr size_t kAhead = 8;

// XORs the four 16-bit quarters, so each bit of the hash counts: 0x0001000200030004 gives 1 ^ 2 ^
// 3 ^ 4 = 4. Different hashes can fold to the same value, which is why the whole hash is kept
// beside the folded ones.
uint16_t Fold(uint64_t h) { return static_cast<uint16_t>(h ^ (h >> 16) ^ (h >> 32) ^ (h >> 48)); }

std::string Path(const GameObject& g) {
    std::string p = g.name();
    for (Transform* t = g.transform()->parent(); t; t = t->parent()) p = t->gameObject()->name() + "/" + p;
    return p;
}

constexpr char kHexDigits[] = "0123456789abcdef";

// Grows the text once, then fills it in place, highest digit first and with leading zeros: 0x0a3f
// becomes "0a3f". The fixed width lets the reader split the text without separators.
void AppendHex16(std::string& out, const uint16_t* v, size_t n) {
    const size_t at = out.size();
    out.resize(at + 4 * n);
    char* p = out.data() + at;
    for (size_t i = 0; i < n; ++i)
        for (int d = 12; d >= 0; d -= 4) *p++ = kHexDigits[(v[i] >> d) & 15];
}

// The reverse of AppendHex16. Only lowercase digits pass, an empty text gives an empty list, and
// `what` opens the error message.
std::vector<uint16_t> ParseHex16(const std::string& s, const char* what) {
    if (s.size() % 4) throw std::runtime_error(std::string(what) + ": expected groups of 4 hex digits");
    std::vector<uint16_t> out(s.size() / 4);
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) throw std::runtime_error(std::string(what) + ": '" + Excerpt(s) + "' is not hex");
        // Shifts the digits in from the left: "0a3f" goes through 0, 0xa, 0xa3 and 0xa3f.
        out[i / 4] = static_cast<uint16_t>(out[i / 4] << 4 | d);
    }
    return out;
}

}  // namespace

// There is one slot: a later call replaces the lister, and null means no bodies again.
void SetSnapshotBodies(SnapshotBodies lister) { listBodies = lister; }

// The order in which values enter `all` is part of the recorded format: moving, adding or removing
// a step changes every hash, and earlier recordings no longer match.
StateSnapshot StateSnapshot::Take(Engine& engine, const StateRecords& records, bool paths) {
    const World& world = engine.world();
    StateSnapshot s;
    s.objects.reserve(world.objects().size());
    // Each object's first body in the bodies' index, rather than a search of
    // every object's components: the index sorted by object, then by place
    // in the index (so the first of an object's bodies comes first), one
    // allocation instead of a node per body.
    std::vector<BodyState> bodies;
    if (listBodies) listBodies(world, bodies);
    // Overwrites whatever place the lister set. std::sort may reorder equal elements, so the place
    // is what keeps an object's bodies in index order.
    for (size_t i = 0; i < bodies.size(); ++i) bodies[i].place = static_cast<uint32_t>(i);
    // Sorting by address differs from run to run, but it only serves the lookup below; the hash
    // follows the order of world.objects().
    std::sort(bodies.begin(), bodies.end(), [](const BodyState& a, const BodyState& b) {
        return a.object != b.object ? a.object < b.object : a.place < b.place;
    });
    Hash all;
    const std::vector<GameObject*>& live = world.objects();
    for (size_t at = 0; at < live.size(); ++at) {
        // After a frame of play little of the scene is in cache, and the
        // hash's one chain leaves the reads of the next objects waiting:
        // ask for them ahead.
        if (at + kAhead < live.size()) __builtin_prefetch(live[at + kAhead]);
        // Half as far ahead, because finding the transform and the name's characters means reading
        // the object itself, which was asked for four steps earlier.
        if (at + kAhead / 2 < live.size()) {
            const GameObject* next = live[at + kAhead / 2];
            __builtin_prefetch(next->transform());
            __builtin_prefetch(next->name().data());
        }
        const GameObject* g = live[at];
        // Skipped objects leave no gap, so an index into s.objects counts live objects only.
        if (!g->IsAlive()) continue;
        Object o;
        if (paths) o.path = Path(*g);
        o.id = g->GetInstanceID();
        const Transform* t = g->transform();
        // Lands on the object's entry with the lowest place, or on another object's entry or the
        // end when it has no body.
        auto found = std::lower_bound(bodies.begin(), bodies.end(), g,
                                      [](const BodyState& entry, const GameObject* key) { return entry.object < key; });
        const BodyState* body = found == bodies.end() || found->object != g ? nullptr : &*found;
        // A fresh hash per field keeps a change in one from showing in the others. The case
        // numbers must follow the order of kObjectFields, which FirstDifference uses to name them.
        for (int f = 0; f < kObjectFieldCount; ++f) {
            Hash h;
            switch (f) {
                case 0: h.Bytes(g->name().data(), g->name().size()); break;
                case 1: h.U64(g->activeSelf()); break;
                case 2: h.V(t->localPosition()); break;
                case 3: {
                    Quat q = t->localRotation();
                    h.F(q.x);
                    h.F(q.y);
                    h.F(q.z);
                    h.F(q.w);
                    break;
                }
                case 4: h.V(t->localScale()); break;
                case 5: h.V(body ? body->velocity : Vec3{}); break;
                case 6: h.V(body ? body->angularVelocity : Vec3{}); break;
                // 0 without a body, 1 for a body that isn't kinematic, 2 for a kinematic one. A
                // body at rest is thus told from no body, though the velocities hash alike.
                case 7: h.U64(body ? 1 + body->kinematic : 0); break;
            }
            // The full 64 bits go in, so a change that the folded field misses still shows in the
            // whole hash.
            all.U64(h.h);
            o.fields[f] = Fold(h.h);
        }
        s.objects.push_back(std::move(o));
    }
    all.U64(s.objects.size());
    if (records)
        for (auto& [name, json] : records()) {
            Record r;
            r.name = name;
            // A record that isn't a JSON object adds just this name and has no fields.
            all.Bytes(name.data(), name.size());
            if (json.is_object())
                for (auto& [member, value] : json.items()) {
                    Hash h;
                    const std::string text = value.dump();
                    h.Bytes(text.data(), text.size());
                    all.U64(h.h);
                    r.members.push_back(member);
                    r.fields.push_back(Fold(h.h));
                }
            s.records.push_back(std::move(r));
        }
    Hash rnd;
    for (uint32_t w : engine.random().StateWords()) rnd.Word(w);
    all.U64(rnd.h);
    s.random = Fold(rnd.h);
    s.hash = all.h;
    return s;
}

// `previous` should come from Take: entries are matched by id, and a snapshot read from a file has
// 0 for all of them. With old ids 1, 2, 3, 4 and new ids 1, 2, 4, 5, nothing else changed, the
// list reads 2, -1, 1 and the text of object 5.
void StateSnapshot::AppendLine(long long frame, const StateSnapshot* previous, std::string& out) const {
    // The text the JSON value's compact dump gives, written straight: a
    // checkpoint is written at a frame's end and should cost little more
    // than its hash.
    out += "{\"check\":";
    AppendInt(out, frame);
    out += ",\"hash\":\"";
    for (int d = 60; d >= 0; d -= 4) out += kHexDigits[(hash >> d) & 15];
    out += "\",\"objects\":[";
    // Both lists are in creation order, so ids only grow along each: one merge.
    const std::vector<Object> none;
    const std::vector<Object>& old = previous ? previous->objects : none;
    bool first = true;
    auto item = [&] {
        if (!first) out += ',';
        first = false;
    };
    long long run = 0;  // kept (> 0) or dropped (< 0) entries not yet written
    auto flush = [&] {
        if (!run) return;
        item();
        AppendInt(out, run);
        run = 0;
    };
    // Neighbouring entries with the same fate share one number; a change of sign writes out the
    // run before it.
    auto keep = [&](long long n) {
        if (run < 0) flush();
        run += n;
    };
    auto drop = [&] {
        if (run > 0) flush();
        --run;
    };
    auto add = [&](const Object& o) {
        // The pending count must come first, as the reader takes entries strictly in order.
        flush();
        item();
        out += '"';
        AppendHex16(out, o.fields, kObjectFieldCount);
        out += '"';
    };
    size_t i = 0, k = 0;
    while (k < objects.size()) {
        const Object& o = objects[k];
        // The old id is behind the new one, so that object is gone.
        if (i < old.size() && old[i].id < o.id) {
            drop();
            ++i;
        } else if (i < old.size() && old[i].id == o.id) {
            if (std::equal(o.fields, o.fields + kObjectFieldCount, old[i].fields)) {
                keep(1);
            } else {
                // There is no entry for "changed": the old one is dropped and the new text put in
                // its place.
                drop();
                add(o);
            }
            ++i, ++k;
        } else {
            add(o);
            ++k;
        }
    }
    // A run still positive here stays unwritten unless old entries remain, so a scene that stands
    // still gives an empty list.
    if (run < 0) flush();
    // Entries kept just before a dropped tail must be written: only what is
    // left at the very end is kept without a count.
    if (i < old.size()) {
        // With five old entries and the last two gone this writes 3, -2. Without the 3, the reader
        // would drop the first two instead.
        flush();
        run = -static_cast<long long>(old.size() - i);
        flush();
    }
    out += "],\"records\":{";
    for (size_t r = 0; r < records.size(); ++r) {
        if (r) out += ',';
        // Dumped as JSON so that quotes and backslashes in a name are escaped.
        out += Json(records[r].name).dump();
        out += ":\"";
        AppendHex16(out, records[r].fields.data(), records[r].fields.size());
        out += '"';
    }
    out += "},\"random\":\"";
    AppendHex16(out, &random, 1);
    out += "\"}";
}

// Parses AppendLine's own text, so the two forms can't drift apart.
Json StateSnapshot::ToJson(long long frame, const StateSnapshot* previous) const {
    std::string text;
    AppendLine(frame, previous, text);
    return Json::parse(text);
}
// Expects a fresh `s`: objects and records are appended to it, and it stays partly filled on a
// throw. `previous` must not be s.objects itself, since a vector can't insert a range of its own
// elements.
size_t StateSnapshot::ReadCheckpoint(const Json& j, const std::vector<Object>* previous, size_t previousCount,
                                     StateSnapshot& s) {
    if (!j.contains("hash") || !j["hash"].is_string() || j["hash"].get<std::string>().size() != 16)
        throw std::runtime_error("checkpoint: \"hash\" must be 16 hex digits");
    const std::string h = j["hash"].get<std::string>();
    for (uint16_t part : ParseHex16(h, "checkpoint hash")) s.hash = s.hash << 16 | part;
    if (!j.contains("objects") || !j["objects"].is_array())
        throw std::runtime_error("checkpoint: \"objects\" must be an array");
    size_t at = 0, count = 0;  // next entry of the previous list; entries of the new one
    for (const Json& o : j["objects"]) {
        if (o.is_number()) {
            // N keeps the next N entries, -N drops them.
            const size_t left = previousCount - at;
            // Clamped before the cast so the cap stays positive and -cap can't overflow. With
            // nothing left the range is 0 to 0, and the zero check then refuses any count.
            const unsigned long long wide = left;
            const long long cap = wide > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(wide);
            long long n = 0;
            if (!WholeIn(o, -cap, cap, &n) || n == 0)
                throw std::runtime_error("checkpoint: \"objects\" keeps or drops " + Excerpt(o.dump()) + " of the " +
                                         std::to_string(left) + " entries left of the previous checkpoint");
            const size_t k = static_cast<size_t>(n < 0 ? -n : n);
            if (n > 0) {
                if (previous)
                    s.objects.insert(s.objects.end(), previous->begin() + static_cast<std::ptrdiff_t>(at),
                                     previous->begin() + static_cast<std::ptrdiff_t>(at + k));
                count += k;
            }
            // Kept or dropped, the entries are used up. For 3, -2 on five entries `at` goes 3, 5
            // and `count` ends at 3.
            at += k;
            continue;
        }
        if (!o.is_string()) throw std::runtime_error("checkpoint: each object is a hex text or a count");
        auto fields = ParseHex16(o.get<std::string>(), "checkpoint object");
        if (fields.size() != kObjectFieldCount)
            throw std::runtime_error("checkpoint: an object has " + std::to_string(fields.size()) +
                                     " fields, expected " + std::to_string(kObjectFieldCount));
        if (previous) {
            StateSnapshot::Object obj;
            std::copy(fields.begin(), fields.end(), obj.fields);
            s.objects.push_back(std::move(obj));
        }
        ++count;
    }
    if (previous)
        s.objects.insert(s.objects.end(), previous->begin() + static_cast<std::ptrdiff_t>(at), previous->end());
    // The unmentioned tail counts as kept even when no list is built, so the next line can be
    // checked against the right length.
    count += previousCount - at;
    if (!j.contains("records") || !j["records"].is_object())
        throw std::runtime_error("checkpoint: \"records\" must be an object");
    for (auto& [name, v] : j["records"].items()) {
        if (!v.is_string()) throw std::runtime_error("checkpoint: record " + Excerpt(name) + " is not a hex text");
        s.records.push_back({name, {}, ParseHex16(v.get<std::string>(), "checkpoint record")});
    }
    if (!j.contains("random") || !j["random"].is_string())
        throw std::runtime_error("checkpoint: \"random\" must be a hex text");
    auto rnd = ParseHex16(j["random"].get<std::string>(), "checkpoint random");
    if (rnd.size() != 1) throw std::runtime_error("checkpoint: \"random\" must be 4 hex digits");
    s.random = rnd[0];
    return count;
}

// Without a previous snapshot it passes an empty list rather than null, because null would make
// ReadCheckpoint check the objects without building them.
StateSnapshot StateSnapshot::FromJson(const Json& j, const StateSnapshot* previous) {
    StateSnapshot s;
    const std::vector<Object> none;
    const std::vector<Object>& old = previous ? previous->objects : none;
    ReadCheckpoint(j, &old, old.size(), s);
    return s;
}

// `now` must come from Take, with paths if the message is to name the object: paths and member
// names are taken from it, as `rec` has none.
std::string FirstDifference(const StateSnapshot& rec, const StateSnapshot& now) {
    if (rec.hash == now.hash) return "";
    // Fields are compared by position before the counts, so an object added or lost midway usually
    // shows as a field of the first one shifted by it.
    const size_t n = std::min(rec.objects.size(), now.objects.size());
    for (size_t i = 0; i < n; ++i)
        for (int f = 0; f < kObjectFieldCount; ++f)
            if (rec.objects[i].fields[f] != now.objects[i].fields[f])
                return "object " + std::to_string(i) + " '" + now.objects[i].path + "': " + kObjectFields[f];
    if (rec.objects.size() != now.objects.size())
        return "the number of objects: recorded " + std::to_string(rec.objects.size()) + ", replayed " +
               std::to_string(now.objects.size());
    for (const StateSnapshot::Record& r : now.records) {
        const StateSnapshot::Record* old = nullptr;
        for (const auto& c : rec.records)
            if (c.name == r.name) old = &c;
        if (!old) return "record " + r.name + ": not in the recording";
        for (size_t m = 0; m < r.fields.size() && m < old->fields.size(); ++m)
            if (r.fields[m] != old->fields[m]) return r.name + "." + r.members[m];
        if (r.fields.size() != old->fields.size()) return r.name + ": the number of members";
    }
    // The loop above goes through the records of `now`, so one found only in the recording shows
    // up here, by the count.
    if (rec.records.size() != now.records.size()) return "the records";
    if (rec.random != now.random) return "random generator";
    // Reached when the folded values all agree, for example after two hashes folded alike or when
    // the same records came in another order.
    return "the state";
}

}  // namespace engine
