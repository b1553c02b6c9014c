#include "engine/platform/replay.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/json_nesting.h"
#include "engine/core/one_line.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

// The source tree's git revision ("unknown" outside a checkout), from a file
// the build writes (cmake/BuildRevision.cmake).
const char* BuildRevision();

namespace {

// A hash of each field's bits, so -0 and 0 differ and nothing is rounded
// away; four bytes a step (a checkpoint hashes every object of the scene).
// The same on every platform: no library hash, explicit little-endian words.
struct Hash {
    // The start value, the multiplier and the shift below all shape the hashes stored in
    // recordings: changing any of them makes old checkpoints differ from a replay that runs
    // identically.
    uint64_t h = 0xcbf29ce484222325ull;
    // A multiplication carries differences only towards the higher bits, so the shift folds the
    // high bits back into the low ones before the next word comes in.
    void Word(uint32_t w) {
        h = (h ^ w) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
    }
    // Builds words byte by byte, so the machine's byte order and the alignment of p do not matter.
    // The last word holds the length with the 1 to 3 leftover bytes above it: for 6 bytes, one
    // word from bytes 0 to 3, then 6 ^ b[4] << 8 ^ b[5] << 16. Empty input still hashes one word,
    // 0.
    void Bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        size_t i = 0;
        for (; i + 4 <= n; i += 4) Word(uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 24);
        uint32_t tail = static_cast<uint32_t>(n);  // the length too, so "ab" and "ab\0" differ
        for (int k = 0; i < n; ++i, k += 8) tail ^= uint32_t(b[i]) << (k + 8);
        Word(tail);
    }
    // Copies the bits instead of converting the value, so a NaN equals itself when its bits are
    // the same, which a float comparison would deny.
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

// One step of a lane: a whole field hash at once.
uint64_t Mix(uint64_t lane, uint64_t v) {
    lane = (lane ^ v) * 0x9e3779b97f4a7c15ull;
    return lane ^ (lane >> 29);
}

// XORs the four 16-bit quarters together: 0x0001000200030004 gives 1 ^ 2 ^ 3 ^ 4 = 0x0004.
// Different hashes can fold to the same value, so folds serve to locate a difference while the
// full hash decides whether there is one.
uint16_t Fold(uint64_t h) { return static_cast<uint16_t>(h ^ (h >> 16) ^ (h >> 32) ^ (h >> 48)); }

// Climbs from the object to its root and puts each parent's name in front, as in "Root/Arm/Hand".
// It builds new strings at each level, which is why Take does it only on request.
std::string Path(const GameObject& g) {
    std::string p = g.name();
    for (Transform* t = g.transform()->parent(); t; t = t->parent()) p = t->gameObject()->name() + "/" + p;
    return p;
}

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHex16(std::string& out, const uint16_t* v, size_t n) {
    const size_t at = out.size();
    out.resize(at + 4 * n);
    char* p = out.data() + at;
    for (size_t i = 0; i < n; ++i)
        for (int d = 12; d >= 0; d -= 4) *p++ = kHexDigits[(v[i] >> d) & 15];
}

void AppendInt(std::string& out, long long v) {
    char b[24];
    out.append(b, std::to_chars(b, b + sizeof b, v).ptr);
}

// 9 significant digits, so a float reads back to the same bits. (Not
// std::to_chars: the web build's library has no floating-point one.)
void AppendNum(std::string& out, float f) {
    // Most pointer positions are whole pixels: those are the integer's
    // digits (below 2^24 every whole float is exact, and under 10^9 "%.9g"
    // writes no exponent), without the formatter's cost. Zero goes the long
    // way, for its sign.
    if (f != 0 && std::fabs(f) < 16777216.0f && f == std::trunc(f)) {
        AppendInt(out, static_cast<long long>(f));
        return;
    }
    char b[32];
    const int n = std::snprintf(b, sizeof b, "%.9g", static_cast<double>(f));
    out.append(b, n > 0 ? static_cast<size_t>(n) : 0);
}

std::vector<uint16_t> ParseHex16(const std::string& s, const char* what) {
    if (s.size() % 4) throw std::runtime_error(std::string(what) + ": expected groups of 4 hex digits");
    std::vector<uint16_t> out(s.size() / 4);
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) throw std::runtime_error(std::string(what) + ": '" + Excerpt(s) + "' is not hex");
        out[i / 4] = static_cast<uint16_t>(out[i / 4] << 4 | d);
    }
    return out;
}

}  // namespace

StateSnapshot StateSnapshot::Take(Engine& engine, const StateRecords& records, bool paths, int version) {
    const World& world = engine.world();
    StateSnapshot s;
    s.objects.reserve(world.objects().size());
    // Each object's first body, found by one walk along the objects: the
    // bodies sorted by their object's instance id (the objects' own order,
    // creation order), then by place in the index, so the first of an
    // object's bodies comes first.
    struct BodyAt {
        int64_t id;
        size_t place;
        const Rigidbody* body;
        bool operator<(const BodyAt& o) const { return id != o.id ? id < o.id : place < o.place; }
    };
    std::vector<BodyAt> bodies;
    bodies.reserve(world.Components<Rigidbody>().size() + 1);
    for (const Rigidbody* b : world.Components<Rigidbody>())
        if (b->IsAlive()) bodies.push_back({b->gameObject()->GetInstanceID(), bodies.size(), b});
    std::sort(bodies.begin(), bodies.end());
    bodies.push_back({INT64_MAX, 0, nullptr});  // the walk's end
    size_t nextBody = 0;
    Hash all;
    // Version 2: one lane a field, the objects' hashes of one field chained
    // there, the eight chains side by side (a multiply each waits only on
    // its own lane's last), joined at the end. Version 1 chains them all in
    // `all`, each waiting on the one before.
    const bool oneChain = version == 1;
    uint64_t lanes[kObjectFieldCount];
    for (int f = 0; f < kObjectFieldCount; ++f) lanes[f] = 0x9e3779b97f4a7c15ull * static_cast<uint64_t>(f + 1);
    const std::vector<GameObject*>& live = world.objects();
    for (size_t at = 0; at < live.size(); ++at) {
        // After a frame of play little of the scene is in cache: ask for the
        // next objects ahead.
        if (at + kAhead < live.size()) __builtin_prefetch(live[at + kAhead]);
        if (at + kAhead / 2 < live.size()) {
            const GameObject* next = live[at + kAhead / 2];
            __builtin_prefetch(next->transform());
            __builtin_prefetch(next->name().data());
        }
        const GameObject* g = live[at];
        if (!g->IsAlive()) continue;
        Object& o = s.objects.emplace_back();
        if (paths) o.path = Path(*g);
        o.id = g->GetInstanceID();
        const Transform* t = g->transform();
        while (bodies[nextBody].id < o.id) ++nextBody;
        const Rigidbody* body = bodies[nextBody].id == o.id ? bodies[nextBody].body : nullptr;
        Hash h[kObjectFieldCount];
        h[0].Bytes(g->name().data(), g->name().size());
        h[1].U64(g->activeSelf());
        h[2].V(t->localPosition());
        const Quat q = t->localRotation();
        h[3].F(q.x);
        h[3].F(q.y);
        h[3].F(q.z);
        h[3].F(q.w);
        h[4].V(t->localScale());
        h[5].V(body ? body->velocity : Vec3{});
        h[6].V(body ? body->angularVelocity : Vec3{});
        h[7].U64(body ? 1 + body->isKinematic : 0);
        for (int f = 0; f < kObjectFieldCount; ++f) {
            if (oneChain)
                all.U64(h[f].h);
            else
                lanes[f] = Mix(lanes[f], h[f].h);
            o.fields[f] = Fold(h[f].h);
        }
    }
    if (!oneChain)
        for (uint64_t lane : lanes) all.U64(lane);
    all.U64(s.objects.size());
    if (records)
        for (auto& [name, json] : records()) {
            Record r;
            r.name = name;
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
    auto keep = [&](long long n) {
        if (run < 0) flush();
        run += n;
    };
    auto drop = [&] {
        if (run > 0) flush();
        --run;
    };
    auto add = [&](const Object& o) {
        flush();
        item();
        out += '"';
        AppendHex16(out, o.fields, kObjectFieldCount);
        out += '"';
    };
    size_t i = 0, k = 0;
    while (k < objects.size()) {
        const Object& o = objects[k];
        if (i < old.size() && old[i].id < o.id) {
            drop();
            ++i;
        } else if (i < old.size() && old[i].id == o.id) {
            if (std::equal(o.fields, o.fields + kObjectFieldCount, old[i].fields)) {
                keep(1);
            } else {
                drop();
                add(o);
            }
            ++i, ++k;
        } else {
            add(o);
            ++k;
        }
    }
    if (run < 0) flush();
    // Entries kept just before a dropped tail must be written: only what is
    // left at the very end is kept without a count.
    if (i < old.size()) {
        flush();
        run = -static_cast<long long>(old.size() - i);
        flush();
    }
    out += "],\"records\":{";
    for (size_t r = 0; r < records.size(); ++r) {
        if (r) out += ',';
        out += Json(records[r].name).dump();
        out += ":\"";
        AppendHex16(out, records[r].fields.data(), records[r].fields.size());
        out += '"';
    }
    out += "},\"random\":\"";
    AppendHex16(out, &random, 1);
    out += "\"}";
}

Json StateSnapshot::ToJson(long long frame, const StateSnapshot* previous) const {
    std::string text;
    AppendLine(frame, previous, text);
    return Json::parse(text);
}

namespace {

// A whole number of `v` within [lo, hi] (the file's numbers may be any
// size: nothing is converted before it is known to fit).
bool WholeIn(const Json& v, long long lo, long long hi, long long* out) {
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (hi < 0 || u > static_cast<uint64_t>(hi)) return false;
        *out = static_cast<long long>(u);
    } else if (v.is_number_integer()) {
        *out = v.get<int64_t>();
    } else {
        return false;
    }
    return *out >= lo && *out <= hi;
}

// A checkpoint line's value, read against the previous checkpoint's list of
// `previousCount` objects; returns the new list's length. The objects are
// built only with `previous` (the list itself), else just checked: reading
// a file keeps no list, so a line of a few bytes ("keep 30000") costs none.
size_t ReadCheckpoint(const Json& j, const std::vector<StateSnapshot::Object>* previous, size_t previousCount,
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

}  // namespace

StateSnapshot StateSnapshot::FromJson(const Json& j, const StateSnapshot* previous) {
    StateSnapshot s;
    const std::vector<Object> none;
    const std::vector<Object>& old = previous ? previous->objects : none;
    ReadCheckpoint(j, &old, old.size(), s);
    return s;
}

// Returns an empty text when the full hashes are equal; otherwise it narrows the difference down
// through the folds, objects first. `now` should be taken with paths, because the recorded side
// has no names. Objects are matched by position, so one that is extra in the middle is reported
// where the two lists fall out of step.
std::string FirstDifference(const StateSnapshot& rec, const StateSnapshot& now) {
    if (rec.hash == now.hash) return "";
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
        // Stops at the shorter list, so a member that differs is named before a mere difference in
        // number is.
        for (size_t m = 0; m < r.fields.size() && m < old->fields.size(); ++m)
            if (r.fields[m] != old->fields[m]) return r.name + "." + r.members[m];
        if (r.fields.size() != old->fields.size()) return r.name + ": the number of members";
    }
    // The loop above walks the replay's records, so ones that only the recording has are noticed
    // here, by their number.
    if (rec.records.size() != now.records.size()) return "the records";
    if (rec.random != now.random) return "random generator";
    // Reached when the full hashes differ but every fold compared agrees, as two different hashes
    // can fold to the same 16 bits.
    return "the state";
}

const std::string& BuildIdentity() {
    static const std::string id = [] {
        std::string s = BuildRevision();
#ifdef __EMSCRIPTEN__
        s += " wasm";
#else
        s += " native";
#endif
#ifdef __VERSION__
        s += std::string(" ") + __VERSION__;
#endif
        return s;
    }();
    return id;
}

std::optional<LevelStart> LevelStart::Take(Engine& engine, long long frame, int scene) {
    for (const GameObject* g : engine.world().objects())
        if (g->IsAlive()) return std::nullopt;
    if (engine.tasks().PendingCount() > 0) return std::nullopt;
    EngineScope scope(engine);
    LevelStart s;
    s.frame = frame;
    s.scene = scene;
    s.random = engine.random().StateWords();
    s.prefs = Prefs::All();
    s.clock = engine.clock().state();
    s.backlog = engine.stepBacklog();
    s.engineFrames = engine.framesRun();
    s.width = engine.screen().width();
    s.height = engine.screen().height();
    s.safe = engine.screen().safeInsets();
    const Vec3 p = engine.input().mousePosition();
    s.pointer = {p.x, p.y};
    for (int b = 0; b < kPointerButtons; ++b)
        if (engine.input().GetMouseButton(b)) s.held |= 1 << b;
    return s;
}

void LevelStart::Apply(Engine& engine) const {
    EngineScope scope(engine);
    for (const auto& [key, value] : prefs) Prefs::SetString(key, value);
    engine.random().SetStateWords(random);
    engine.clock().SetState(clock);
    engine.SetFrameState(engineFrames, backlog);
    engine.screen().SetSize(width, height);
    engine.screen().SetSafeInsets(safe);
    InputState& input = engine.input();
    input.PointerMove(pointer);
    for (int b = 0; b < kPointerButtons; ++b)
        if (held & (1 << b)) input.PointerDown(pointer, b);
    // Held, not pressed in the first frame.
    input.EndFrame();
}

std::string LevelStart::Line() const {
    // Once a level: built as a JSON value, whose numbers read back to the same bits.
    Json j = Json::object();
    j["start"] = frame;
    j["scene"] = scene;
    j["random"] = random;
    Json p = Json::object();
    for (const auto& [k, v] : prefs) p[k] = v;
    j["prefs"] = std::move(p);
    j["clock"] = {clock.dt, clock.unscaledDt, clock.fixedDt, clock.scale, clock.time, clock.real, clock.frames};
    j["backlog"] = backlog;
    j["engineFrames"] = engineFrames;
    j["size"] = {width, height};
    j["safe"] = {safe.left, safe.top, safe.right, safe.bottom};
    j["pointer"] = {pointer.x, pointer.y, held};
    return j.dump();
}

ReplayRecorder::ReplayRecorder(Engine& engine, const ReplayHeader& h, StateRecords records,
                               std::function<void(const std::string&)> write, std::function<void()> flush)
    : engine_(engine),
      records_(std::move(records)), write_(std::move(write)), flush_(std::move(flush)), width_(h.width), height_(h.height) {
    Json j = Json::object();
    j["replay"] = h.version;
    j["build"] = h.build;
    j["platform"] = h.platform;
    j["sceneFile"] = h.sceneFile;
    j["scenes"] = h.scenes;
    j["seed"] = h.seed;
    Json prefs = Json::object();
    for (auto& [k, v] : h.prefs) prefs[k] = v;
    j["prefs"] = std::move(prefs);
    j["size"] = {h.width, h.height};
    Line(j.dump());
    engine_.input().SetObserver([this](const InputCall& c) { OnInput(c); });
    engine_.SetSceneLoadObserver([this](int index) { OnSceneLoad(index); });
}

ReplayRecorder::~ReplayRecorder() {
    // After End the observers are gone already (and the engine may be too).
    if (!ended_) {
        engine_.input().SetObserver({});
        engine_.SetSceneLoadObserver({});
    }
}

void ReplayRecorder::OnSceneLoad(int buildIndex) {
    // The load ends the frame running: the level starts before the next.
    levelStart_ = LevelStart::Take(engine_, frame_ + 1, buildIndex);
}

void ReplayRecorder::Line(const std::string& text) {
    if (ended_) return;
    line_.assign(text);
    EndLine();
}

void ReplayRecorder::StartEvent(long long frame, const char* kind) {
    line_ = '[';
    AppendInt(line_, frame);
    line_ += ",\"";
    line_ += kind;
    line_ += '"';
}

void ReplayRecorder::EndLine() {
    if (ended_) return;
    line_ += '\n';
    write_(line_);
}

void ReplayRecorder::FrameStarts(long long frame, float dt) {
    frame_ = frame;
    auto number = [this](float v) {
        line_ += ',';
        AppendNum(line_, v);
    };
    auto whole = [this](long long v) {
        line_ += ',';
        AppendInt(line_, v);
    };
    if (!lastDt_ || std::memcmp(&*lastDt_, &dt, sizeof dt) != 0) {
        StartEvent(frame, "dt");
        number(dt);
        line_ += ']';
        EndLine();
        lastDt_ = dt;
    }
    if (const ScreenInsets& s = engine_.screen().safeInsets(); !(s == safe_)) {
        safe_ = s;
        StartEvent(frame, "safe");
        for (int v : {s.left, s.top, s.right, s.bottom}) whole(v);
        line_ += ']';
        EndLine();
    }
    if (float scale = engine_.clock().timeScale(); std::memcmp(&scale, &lastScale_, sizeof scale) != 0) {
        StartEvent(frame, "timeScale");
        number(scale);
        line_ += ']';
        EndLine();
    }
    const ScreenState& screen = engine_.screen();
    if (screen.width() != width_ || screen.height() != height_) {
        width_ = screen.width();
        height_ = screen.height();
        StartEvent(frame, "size");
        whole(width_);
        whole(height_);
        line_ += ']';
        EndLine();
    }
}

void ReplayRecorder::OnInput(const InputCall& c) {
    auto pointer = [&](const char* kind, bool withButton) {
        StartEvent(frame_, kind);
        line_ += ',';
        AppendNum(line_, c.pos.x);
        line_ += ',';
        AppendNum(line_, c.pos.y);
        if (withButton && c.button != 0) {
            line_ += ',';
            AppendInt(line_, c.button);
        }
    };
    auto named = [&](const char* kind) {
        StartEvent(frame_, kind);
        line_ += ',';
        line_ += Json(c.name).dump();
    };
    switch (c.kind) {
        case InputCall::Kind::PointerDown: pointer("down", true); break;
        case InputCall::Kind::PointerUp: pointer("up", true); break;
        case InputCall::Kind::PointerMove: pointer("move", false); break;
        case InputCall::Kind::KeyDown: named("key"); break;
        case InputCall::Kind::KeyUp: named("keyup"); break;
        case InputCall::Kind::Axis:
            named("axis");
            line_ += ',';
            AppendNum(line_, c.value);
            break;
        case InputCall::Kind::ButtonDown: named("button"); break;
        case InputCall::Kind::ButtonUp: named("buttonup"); break;
    }
    line_ += ']';
    EndLine();
}

void ReplayRecorder::FrameEnded(long long framesRun) {
    // Input made between frames (the platform's, fed before the next one) is the next frame's.
    frame_ = framesRun;
    lastScale_ = engine_.clock().timeScale();
    if (ended_) return;
    if (framesRun % kCheckpointFrames == 0) {
        StateSnapshot now = StateSnapshot::Take(engine_, records_);
        line_.clear();
        now.AppendLine(framesRun, lastCheck_ ? &*lastCheck_ : nullptr, line_);
        EndLine();
        lastCheck_ = std::move(now);
        if (flush_) flush_();
    }
    // After the checkpoint of this frame count, which closes the level
    // before: a window that starts here compares checkpoints after its start.
    if (levelStart_) {
        if (levelStart_->frame == framesRun) {
            if (onLevelStart) onLevelStart(framesRun);
            line_ = levelStart_->Line();
            EndLine();
            // What follows reads without the lines before: the next
            // checkpoint lists every object, the next frame states its time.
            lastCheck_.reset();
            lastDt_.reset();
        }
        levelStart_.reset();
    }
}

std::string ReplayRecorder::ClosingLines(long long framesRun) const {
    std::string out;
    if (framesRun > 0 && framesRun % kCheckpointFrames != 0) {
        StateSnapshot now = StateSnapshot::Take(engine_, records_);
        now.AppendLine(framesRun, lastCheck_ ? &*lastCheck_ : nullptr, out);
        out += '\n';
    }
    out += "{\"end\":" + std::to_string(framesRun) + "}\n";
    return out;
}

void ReplayRecorder::End(long long framesRun) {
    if (ended_) return;
    write_(ClosingLines(framesRun));
    ended_ = true;
    engine_.input().SetObserver({});
    engine_.SetSceneLoadObserver({});
    if (flush_) flush_();
}

ReplayWindow::ReplayWindow(long long keepFrames, size_t byteLimit) : keepFrames_(keepFrames), byteLimit_(byteLimit) {}

void ReplayWindow::Write(const std::string& line) {
    if (headerBytes_ == 0) {
        text_ = line;
        headerBytes_ = text_.size();
        return;
    }
    if (full_) return;
    if (text_.size() + line.size() > byteLimit_) {
        // The level runs on past what the window holds: the older levels
        // make room first; the one that still doesn't fit is cut short.
        Trim(LLONG_MAX);
        if (text_.size() + line.size() > byteLimit_) {
            full_ = true;
            return;
        }
    }
    text_ += line;
}

void ReplayWindow::LevelStarts(long long frame) {
    // A level cut short ends where its lines stopped; the next one starts whole.
    if (full_) {
        DropBefore(starts_.size());
        full_ = false;
    }
    starts_.emplace_back(frame, text_.size());
    Trim(frame);
}

void ReplayWindow::Trim(long long framesRun) {
    // The newest level start at least keepFrames_ back is where the window
    // begins (the session's start while there is none).
    size_t keep = 0;
    while (keep < starts_.size() && starts_[keep].first <= framesRun - keepFrames_) ++keep;
    if (keep > 0) DropBefore(keep - 1);
}

void ReplayWindow::DropBefore(size_t start) {
    const size_t to = start < starts_.size() ? starts_[start].second : text_.size();
    const size_t gone = to - headerBytes_;
    if (gone == 0) return;
    text_.erase(headerBytes_, gone);
    starts_.erase(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(start));
    for (auto& s : starts_) s.second -= gone;
}

namespace {

ReplayHeader ReadHeader(const Json& j) {
    auto need = [&](const char* key, bool ok, const char* what) {
        if (!j.contains(key)) throw std::runtime_error(std::string("header: \"") + key + "\" is missing");
        if (!ok) throw std::runtime_error(std::string("header: \"") + key + "\" must be " + what);
    };
    if (!j.is_object() || !j.contains("replay")) throw std::runtime_error("not a replay (its first line has no \"replay\")");
    ReplayHeader h;
    long long version = 0;
    if (!j["replay"].is_number_integer()) throw std::runtime_error("header: \"replay\" must be a version number");
    if (!WholeIn(j["replay"], 1, kReplayVersion, &version))
        throw std::runtime_error("replay format version " + Excerpt(j["replay"].dump()) + ", this build reads versions 1 to " +
                                 std::to_string(kReplayVersion));
    h.version = static_cast<int>(version);
    need("build", j.contains("build") && j["build"].is_string(), "a text");
    h.build = j["build"].get<std::string>();
    if (j.contains("platform") && j["platform"].is_string()) h.platform = j["platform"].get<std::string>();
    need("sceneFile", j.contains("sceneFile") && j["sceneFile"].is_string(), "a text");
    h.sceneFile = j["sceneFile"].get<std::string>();
    // A path the run names in its messages: short, and nothing a terminal acts on.
    if (h.sceneFile.size() > 4096 ||
        std::any_of(h.sceneFile.begin(), h.sceneFile.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        throw std::runtime_error("header: \"sceneFile\" must be a path of printable characters (up to 4096 bytes), not \"" +
                                 Excerpt(h.sceneFile) + "\"");
    need("scenes", j.contains("scenes") && j["scenes"].is_array(), "an array of texts");
    for (const Json& s : j["scenes"]) {
        if (!s.is_string()) throw std::runtime_error("header: \"scenes\" must be an array of texts");
        h.scenes.push_back(s.get<std::string>());
    }
    need("seed", j.contains("seed") && j["seed"].is_number_unsigned(), "a whole number of at least 0");
    h.seed = j["seed"].get<uint64_t>();
    need("prefs", j.contains("prefs") && j["prefs"].is_object(), "an object of texts");
    for (auto& [k, v] : j["prefs"].items()) {
        if (!v.is_string()) throw std::runtime_error("header: prefs entry \"" + Excerpt(k) + "\" must be a text");
        h.prefs[k] = v.get<std::string>();
    }
    const Json& size = j.contains("size") ? j["size"] : Json();
    long long w = 0, hh = 0;
    need("size", size.is_array() && size.size() == 2 && WholeIn(size[0], 1, 16384, &w) && WholeIn(size[1], 1, 16384, &hh),
         "[WIDTH, HEIGHT] in pixels (1 to 16384)");
    h.width = static_cast<int>(w);
    h.height = static_cast<int>(hh);
    return h;
}

// A coordinate or value: a finite number that fits a float.
float Float(const Json& v, const char* what) {
    if (!v.is_number()) throw std::runtime_error(std::string(what) + " must be a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(FLT_MAX))
        throw std::runtime_error(std::string(what) + " must be a finite number");
    return static_cast<float>(d);
}

std::string Text(const Json& v, const char* what) {
    if (!v.is_string()) throw std::runtime_error(std::string(what) + " must be a text");
    return v.get<std::string>();
}

// A frame number or frame count of the file.
long long Frame(const Json& v, const char* what) {
    long long f = 0;
    if (!WholeIn(v, 0, kReplayFrameLimit, &f))
        throw std::runtime_error(std::string(what) + " must be a whole number from 0 to " +
                                 std::to_string(kReplayFrameLimit) + ", not " + Excerpt(v.dump()));
    return f;
}

// Lines are JSON values one or two levels deep.
constexpr int kReplayNesting = 8;

double Finite(const Json& v, const char* what) {
    if (!v.is_number() || !std::isfinite(v.get<double>()))
        throw std::runtime_error(std::string("level start: ") + what + " must be a finite number");
    return v.get<double>();
}

}  // namespace

LevelStart LevelStart::FromJson(const Json& j) {
    auto member = [&](const char* key, bool ok, const char* what) -> const Json& {
        if (!j.contains(key)) throw std::runtime_error(std::string("level start: \"") + key + "\" is missing");
        if (!ok) throw std::runtime_error(std::string("level start: \"") + key + "\" must be " + what);
        return j[key];
    };
    auto array = [&](const char* key, size_t n) { return j.contains(key) && j[key].is_array() && j[key].size() == n; };
    LevelStart s;
    s.frame = Frame(j["start"], "\"start\"");
    long long v = 0;
    member("scene", WholeIn(j.value("scene", Json()), 0, INT_MAX, &v), "a build index");
    s.scene = static_cast<int>(v);
    const Json& random = member("random", array("random", 4), "four words of the generator's state");
    for (size_t i = 0; i < 4; ++i) {
        if (!WholeIn(random[i], 0, UINT32_MAX, &v))
            throw std::runtime_error("level start: \"random\" must be four whole numbers from 0 to " +
                                     std::to_string(UINT32_MAX));
        s.random[i] = static_cast<uint32_t>(v);
    }
    const Json& prefs = member("prefs", j.contains("prefs") && j["prefs"].is_object(), "an object of texts");
    for (auto& [k, text] : prefs.items()) {
        if (!text.is_string()) throw std::runtime_error("level start: prefs entry \"" + Excerpt(k) + "\" must be a text");
        s.prefs[k] = text.get<std::string>();
    }
    const Json& clock = member("clock", array("clock", 7), "[DT, UNSCALED DT, FIXED DT, TIME SCALE, TIME, REAL TIME, FRAMES]");
    s.clock.dt = Float(clock[0], "level start: the frame time");
    s.clock.unscaledDt = Float(clock[1], "level start: the unscaled frame time");
    s.clock.fixedDt = Float(clock[2], "level start: the physics step");
    s.clock.scale = Float(clock[3], "level start: the time scale");
    s.clock.time = Finite(clock[4], "the time");
    s.clock.real = Finite(clock[5], "the real time");
    if (!WholeIn(clock[6], 0, LLONG_MAX, &v)) throw std::runtime_error("level start: the clock's frames must be a count");
    s.clock.frames = v;
    s.backlog = Finite(member("backlog", j.contains("backlog"), "a number"), "\"backlog\"");
    member("engineFrames", WholeIn(j.value("engineFrames", Json()), 0, LLONG_MAX, &v), "a count of frames");
    s.engineFrames = v;
    long long w = 0, h = 0;
    member("size", array("size", 2) && WholeIn(j["size"][0], 1, 16384, &w) && WholeIn(j["size"][1], 1, 16384, &h),
           "[WIDTH, HEIGHT] in pixels (1 to 16384)");
    s.width = static_cast<int>(w);
    s.height = static_cast<int>(h);
    const Json& safe = member("safe", array("safe", 4), "four insets in pixels");
    int* insets[] = {&s.safe.left, &s.safe.top, &s.safe.right, &s.safe.bottom};
    for (size_t i = 0; i < 4; ++i) {
        if (!WholeIn(safe[i], 0, 16384, &v)) throw std::runtime_error("level start: \"safe\" takes four insets in pixels (0 to 16384)");
        *insets[i] = static_cast<int>(v);
    }
    const Json& pointer = member("pointer", array("pointer", 3), "[X, Y, BUTTONS HELD]");
    s.pointer = {Float(pointer[0], "level start: the pointer's x"), Float(pointer[1], "level start: the pointer's y")};
    if (!WholeIn(pointer[2], 0, (1 << kPointerButtons) - 1, &v))
        throw std::runtime_error("level start: the buttons held must be a whole number from 0 to " +
                                 std::to_string((1 << kPointerButtons) - 1));
    s.held = static_cast<int>(v);
    return s;
}

std::unique_ptr<ReplayPlayer> ReplayPlayer::Parse(const std::string& text, const std::string& name) {
    auto p = std::make_unique<ReplayPlayer>();
    long long lineNo = 0;
    std::optional<long long> end;
    long long lastFrame = -1;   // of the last event line
    long long lastCheck = 0;    // frames of the last checkpoint
    size_t objects = 0;         // entries of the last checkpoint's list
    bool afresh = false;        // a level start since the last checkpoint
    bool header = false;
    std::unordered_map<std::string, uint32_t> nameIndex;
    try {
        for (size_t start = 0; start < text.size();) {
            size_t stop = text.find('\n', start);
            if (stop == std::string::npos) stop = text.size();
            std::string_view line(text.data() + start, stop - start);
            start = stop + 1;
            ++lineNo;
            if (line.size() > kReplayLineLimit)
                throw std::runtime_error("the line is longer than " + std::to_string(kReplayLineLimit) + " bytes");
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty()) continue;
            if (end) throw std::runtime_error("a line after the end line");
            if (FirstTooDeep(line, kReplayNesting))
                throw std::runtime_error("nested deeper than " + std::to_string(kReplayNesting) + " levels");
            Json j = Json::parse(line, nullptr, false);
            if (j.is_discarded()) throw std::runtime_error("not valid JSON: " + Excerpt(line));
            if (!header) {
                p->header_ = ReadHeader(j);
                header = true;
                continue;
            }
            if (j.is_object()) {
                if (j.contains("start")) {
                    LevelStart s = LevelStart::FromJson(j);
                    if (s.frame < lastFrame + 1 || s.frame < lastCheck)
                        throw std::runtime_error("level start before frame " + std::to_string(s.frame) + " out of order");
                    if (lineNo == 2) {
                        p->first_ = s.frame;
                        lastCheck = s.frame;
                        p->start_ = std::move(s);
                    }
                    // The next checkpoint lists every object anew.
                    objects = 0;
                    afresh = true;
                    continue;
                }
                if (j.contains("end")) {
                    end = Frame(j["end"], "\"end\"");
                    if (*end < lastFrame + 1) throw std::runtime_error("\"end\" is before the last frame given");
                    if (*end < lastCheck) throw std::runtime_error("\"end\" is before the last checkpoint");
                    continue;
                }
                if (!j.contains("check"))
                    throw std::runtime_error("expected a checkpoint {\"check\": FRAMES, ...} or {\"end\": FRAMES}");
                const long long at = Frame(j["check"], "\"check\"");
                if (at <= p->first_)
                    throw std::runtime_error("\"check\" must be a frame count of at least " + std::to_string(p->first_ + 1));
                if (at < lastFrame + 1) throw std::runtime_error("checkpoint of frame " + std::to_string(at) + " out of order");
                if (at <= lastCheck && !p->checkpoints_.empty())
                    throw std::runtime_error(at == lastCheck ? "a second checkpoint of frame " + std::to_string(at)
                                                             : "checkpoint of frame " + std::to_string(at) + " out of order");
                StateSnapshot s;
                objects = ReadCheckpoint(j, nullptr, objects, s);
                p->checkpoints_.push_back({at, s.hash, std::string(line), afresh});
                afresh = false;
                lastCheck = at;
                continue;
            }
            if (!j.is_array() || j.size() < 2 || !j[1].is_string())
                throw std::runtime_error("expected [FRAME, \"KIND\", ...]");
            const long long f = Frame(j[0], "the frame");
            if (f < p->first_)
                throw std::runtime_error("frame " + std::to_string(f) + " before the level start the file begins at (frame " +
                                         std::to_string(p->first_) + ")");
            if (f < lastFrame) throw std::runtime_error("frame " + std::to_string(f) + " out of order");
            if (f < lastCheck)
                throw std::runtime_error("frame " + std::to_string(f) + " after the checkpoint of frame " +
                                         std::to_string(lastCheck));
            lastFrame = f;
            const std::string& kind = j[1].get_ref<const std::string&>();
            auto args = [&](size_t lo, size_t hi) {
                if (j.size() < lo + 2 || j.size() > hi + 2)
                    throw std::runtime_error("\"" + kind + "\" takes " + std::to_string(lo) +
                                             (hi > lo ? " to " + std::to_string(hi) : "") + " values");
            };
            auto nameOf = [&](const Json& v, const char* what) {
                auto [it, added] = nameIndex.emplace(Text(v, what), static_cast<uint32_t>(p->names_.size()));
                if (added) p->names_.push_back(it->first);
                return it->second;
            };
            Event e;
            e.frame = f;
            if (kind == "dt") {
                args(1, 1);
                float v = Float(j[2], "the frame time");
                if (!(v >= 0) || v > 1) throw std::runtime_error("the frame time must be from 0 to 1 seconds");
                if (!p->dts_.empty() && p->dts_.back().first == f) p->dts_.back().second = v;
                else p->dts_.emplace_back(f, v);
                continue;
            } else if (kind == "safe") {
                args(4, 4);
                long long v[4];
                for (size_t i = 0; i < 4; ++i)
                    if (!WholeIn(j[i + 2], 0, 16384, &v[i]))
                        throw std::runtime_error("\"safe\" takes four insets in pixels (0 to 16384)");
                const ScreenInsets insets{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                                          static_cast<int>(v[3])};
                if (!p->insets_.empty() && p->insets_.back().first == f) p->insets_.back().second = insets;
                else p->insets_.emplace_back(f, insets);
                continue;
            } else if (kind == "timeScale") {
                args(1, 1);
                float v = Float(j[2], "the time scale");
                if (!(v >= 0) || v > 100) throw std::runtime_error("the time scale must be from 0 to 100");
                if (!p->scales_.empty() && p->scales_.back().first == f) p->scales_.back().second = v;
                else p->scales_.emplace_back(f, v);
                continue;
            } else if (kind == "size") {
                args(2, 2);
                long long w = 0, h = 0;
                if (!WholeIn(j[2], 1, 16384, &w) || !WholeIn(j[3], 1, 16384, &h))
                    throw std::runtime_error("\"size\" takes a width and a height in pixels (1 to 16384)");
                const std::pair<int, int> size{static_cast<int>(w), static_cast<int>(h)};
                if (!p->sizes_.empty() && p->sizes_.back().first == f) p->sizes_.back().second = size;
                else p->sizes_.emplace_back(f, size);
                continue;
            } else if (kind == "down" || kind == "up" || kind == "move") {
                args(2, kind == "move" ? 2 : 3);
                e.kind = kind == "down" ? InputCall::Kind::PointerDown
                         : kind == "up" ? InputCall::Kind::PointerUp
                                        : InputCall::Kind::PointerMove;
                e.x = Float(j[2], "x");
                e.y = Float(j[3], "y");
                if (j.size() == 5) {
                    long long b = 0;
                    if (!WholeIn(j[4], 0, kPointerButtons - 1, &b))
                        throw std::runtime_error("the button must be a whole number from 0 to " +
                                                 std::to_string(kPointerButtons - 1));
                    e.button = static_cast<int>(b);
                }
            } else if (kind == "key" || kind == "keyup" || kind == "button" || kind == "buttonup") {
                args(1, 1);
                e.kind = kind == "key" ? InputCall::Kind::KeyDown
                         : kind == "keyup" ? InputCall::Kind::KeyUp
                         : kind == "button" ? InputCall::Kind::ButtonDown
                                            : InputCall::Kind::ButtonUp;
                e.name = nameOf(j[2], "the name");
            } else if (kind == "axis") {
                args(2, 2);
                e.kind = InputCall::Kind::Axis;
                e.name = nameOf(j[2], "the axis name");
                e.x = Float(j[3], "the axis value");
            } else {
                throw std::runtime_error("unknown kind \"" + Excerpt(kind) + "\"");
            }
            p->input_.push_back(e);
        }
        if (!header) throw std::runtime_error("empty file");
        if (lastFrame >= 0 && p->dts_.empty()) throw std::runtime_error("no frame time (\"dt\") is given");
        // Frames after the last line up to the end run on the last frame time.
        const long long last = end ? *end : std::max(lastFrame + 1, p->first_);
        if (lastCheck > last) throw std::runtime_error("a checkpoint after the last frame");
        p->frames_ = last - p->first_;
        p->lastEqual_ = p->first_;
    } catch (const std::exception& e) {
        throw ReplayError(name + ":" + std::to_string(lineNo) + ": " + e.what());
    }
    return p;
}

float ReplayPlayer::FrameStarts(Engine& engine, long long runFrame) {
    const long long frame = runFrame + first_;  // as the file numbers it
    auto byFrame = [](const auto& entry, long long f) { return entry.first < f; };
    if (auto s = std::lower_bound(sizes_.begin(), sizes_.end(), frame, byFrame); s != sizes_.end() && s->first == frame)
        engine.screen().SetSize(s->second.first, s->second.second);
    if (auto s = std::lower_bound(insets_.begin(), insets_.end(), frame, byFrame); s != insets_.end() && s->first == frame)
        engine.screen().SetSafeInsets(s->second);
    if (auto s = std::lower_bound(scales_.begin(), scales_.end(), frame, byFrame); s != scales_.end() && s->first == frame)
        engine.clock().SetTimeScale(s->second);
    auto first = std::lower_bound(input_.begin(), input_.end(), frame,
                                  [](const Event& e, long long f) { return e.frame < f; });
    for (auto e = first; e != input_.end() && e->frame == frame; ++e) {
        InputCall c;
        c.kind = e->kind;
        if (c.kind == InputCall::Kind::Axis) {
            c.value = e->x;
        } else {
            c.pos = {e->x, e->y};
        }
        c.button = e->button;
        if (c.kind != InputCall::Kind::PointerDown && c.kind != InputCall::Kind::PointerUp &&
            c.kind != InputCall::Kind::PointerMove)
            c.name = names_[e->name];
        engine.input().Apply(c);
    }
    // The frame time given last at or before this frame (0 before the first).
    auto dt = std::upper_bound(dts_.begin(), dts_.end(), frame,
                               [](long long f, const std::pair<long long, float>& d) { return f < d.first; });
    return dt == dts_.begin() ? 0.0f : std::prev(dt)->second;
}

StateSnapshot ReplayPlayer::Recorded(size_t index) const {
    StateSnapshot s;
    size_t from = index;
    while (from > 0 && !checkpoints_[from].afresh) --from;
    for (size_t i = from; i <= index; ++i) {
        StateSnapshot next;
        ReadCheckpoint(Json::parse(checkpoints_[i].line), &s.objects, s.objects.size(), next);
        s = std::move(next);
    }
    return s;
}

bool ReplayPlayer::FrameEnded(Engine& engine, long long runFrames) {
    if (!divergence_.empty()) return false;
    const long long framesRun = runFrames + first_;  // as the file counts them
    auto it = std::lower_bound(checkpoints_.begin(), checkpoints_.end(), framesRun,
                               [](const Checkpoint& c, long long f) { return c.frame < f; });
    if (it == checkpoints_.end() || it->frame != framesRun) return true;
    const StateSnapshot now = StateSnapshot::Take(engine, records, false, header_.version);
    ++checked_;
    if (now.hash == it->hash) {
        lastEqual_ = framesRun;
        return true;
    }
    // Taken again, as it is, with the names to report.
    std::string diff = FirstDifference(Recorded(static_cast<size_t>(it - checkpoints_.begin())),
                                       StateSnapshot::Take(engine, records, true, header_.version));
    divergence_ = "diverged in frames " + std::to_string(lastEqual_) + " to " + std::to_string(framesRun - 1) +
                  " (the checkpoint after " + std::to_string(framesRun) + " frames): " + diff;
    return false;
}

}  // namespace engine
