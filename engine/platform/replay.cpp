#include "engine/platform/replay.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"

#ifndef CRUSH_BUILD_REVISION
#define CRUSH_BUILD_REVISION "unknown"
#endif

namespace engine {

namespace {

// A hash of each field's bits, so -0 and 0 differ and nothing is rounded
// away; four bytes a step (a checkpoint hashes every object of the scene).
// The same on every platform: no library hash, explicit little-endian words.
struct Hash {
    uint64_t h = 0xcbf29ce484222325ull;
    void Word(uint32_t w) {
        h = (h ^ w) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
    }
    void Bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        size_t i = 0;
        for (; i + 4 <= n; i += 4) Word(uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 24);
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

uint16_t Fold(uint64_t h) { return static_cast<uint16_t>(h ^ (h >> 16) ^ (h >> 32) ^ (h >> 48)); }

std::string Path(const GameObject& g) {
    std::string p = g.name();
    for (Transform* t = g.transform()->parent(); t; t = t->parent()) p = t->gameObject()->name() + "/" + p;
    return p;
}

std::string Hex16(const uint16_t* v, size_t n) {
    std::string s(n * 4, '0');
    static const char* digits = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i)
        for (int d = 0; d < 4; ++d) s[i * 4 + d] = digits[(v[i] >> (12 - 4 * d)) & 15];
    return s;
}

std::vector<uint16_t> ParseHex16(const std::string& s, const char* what) {
    if (s.size() % 4) throw std::runtime_error(std::string(what) + ": expected groups of 4 hex digits");
    std::vector<uint16_t> out(s.size() / 4);
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) throw std::runtime_error(std::string(what) + ": '" + s + "' is not hex");
        out[i / 4] = static_cast<uint16_t>(out[i / 4] << 4 | d);
    }
    return out;
}

std::string Num(float f) {
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(f));
    return b;
}

}  // namespace

StateSnapshot StateSnapshot::Take(Engine& engine, const StateRecords& records, bool paths) {
    const World& world = engine.world();
    StateSnapshot s;
    s.objects.reserve(world.objects().size());
    // Each object's first body, from the bodies' index rather than a search
    // of every object's components.
    std::unordered_map<const GameObject*, const Rigidbody*> bodies;
    for (const Rigidbody* b : world.Components<Rigidbody>())
        if (b->IsAlive()) bodies.emplace(b->gameObject(), b);
    Hash all;
    for (const GameObject* g : world.objects()) {
        if (!g->IsAlive()) continue;
        Object o;
        if (paths) o.path = Path(*g);
        o.id = g->GetInstanceID();
        const Transform* t = g->transform();
        auto found = bodies.find(g);
        const Rigidbody* body = found == bodies.end() ? nullptr : found->second;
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
                case 7: h.U64(body ? 1 + body->isKinematic : 0); break;
            }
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

Json StateSnapshot::ToJson(long long frame, const StateSnapshot* previous) const {
    Json j = Json::object();
    j["check"] = frame;
    char b[24];
    std::snprintf(b, sizeof b, "%016" PRIx64, hash);
    j["hash"] = b;
    // Both lists are in creation order, so ids only grow along each: one merge.
    Json ops = Json::array();
    const std::vector<Object> none;
    const std::vector<Object>& old = previous ? previous->objects : none;
    long long run = 0;  // kept (> 0) or dropped (< 0) entries not yet written
    auto flush = [&] {
        if (run) ops.push_back(run);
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
        ops.push_back(Hex16(o.fields, kObjectFieldCount));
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
    if (i < old.size()) ops.push_back(-static_cast<long long>(old.size() - i));
    j["objects"] = std::move(ops);
    Json recs = Json::object();
    for (const Record& r : records) recs[r.name] = Hex16(r.fields.data(), r.fields.size());
    j["records"] = std::move(recs);
    j["random"] = Hex16(&random, 1);
    return j;
}

StateSnapshot StateSnapshot::FromJson(const Json& j, const StateSnapshot* previous) {
    StateSnapshot s;
    if (!j.contains("hash") || !j["hash"].is_string() || j["hash"].get<std::string>().size() != 16)
        throw std::runtime_error("checkpoint: \"hash\" must be 16 hex digits");
    const std::string h = j["hash"].get<std::string>();
    for (uint16_t part : ParseHex16(h, "checkpoint hash")) s.hash = s.hash << 16 | part;
    if (!j.contains("objects") || !j["objects"].is_array())
        throw std::runtime_error("checkpoint: \"objects\" must be an array");
    const std::vector<Object> none;
    const std::vector<Object>& old = previous ? previous->objects : none;
    size_t at = 0;  // next entry of the previous list
    for (const Json& o : j["objects"]) {
        if (o.is_number_integer()) {
            const long long n = o.get<long long>();
            const size_t count = static_cast<size_t>(n < 0 ? -n : n);
            if (n == 0 || count > old.size() - at)
                throw std::runtime_error("checkpoint: \"objects\" keeps or drops " + std::to_string(n) + " of the " +
                                         std::to_string(old.size() - at) + " entries left of the previous checkpoint");
            if (n > 0) s.objects.insert(s.objects.end(), old.begin() + at, old.begin() + at + count);
            at += count;
            continue;
        }
        if (!o.is_string()) throw std::runtime_error("checkpoint: each object is a hex text or a count");
        auto fields = ParseHex16(o.get<std::string>(), "checkpoint object");
        if (fields.size() != kObjectFieldCount)
            throw std::runtime_error("checkpoint: an object has " + std::to_string(fields.size()) +
                                     " fields, expected " + std::to_string(kObjectFieldCount));
        Object obj;
        std::copy(fields.begin(), fields.end(), obj.fields);
        s.objects.push_back(std::move(obj));
    }
    s.objects.insert(s.objects.end(), old.begin() + at, old.end());
    if (!j.contains("records") || !j["records"].is_object())
        throw std::runtime_error("checkpoint: \"records\" must be an object");
    for (auto& [name, v] : j["records"].items()) {
        if (!v.is_string()) throw std::runtime_error("checkpoint: record " + name + " is not a hex text");
        s.records.push_back({name, {}, ParseHex16(v.get<std::string>(), "checkpoint record")});
    }
    if (!j.contains("random") || !j["random"].is_string())
        throw std::runtime_error("checkpoint: \"random\" must be a hex text");
    auto rnd = ParseHex16(j["random"].get<std::string>(), "checkpoint random");
    if (rnd.size() != 1) throw std::runtime_error("checkpoint: \"random\" must be 4 hex digits");
    s.random = rnd[0];
    return s;
}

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
        for (size_t m = 0; m < r.fields.size() && m < old->fields.size(); ++m)
            if (r.fields[m] != old->fields[m]) return r.name + "." + r.members[m];
        if (r.fields.size() != old->fields.size()) return r.name + ": the number of members";
    }
    if (rec.records.size() != now.records.size()) return "the records";
    if (rec.random != now.random) return "random generator";
    return "the state";
}

const std::string& BuildIdentity() {
    static const std::string id = [] {
        std::string s = CRUSH_BUILD_REVISION;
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
}

ReplayRecorder::~ReplayRecorder() {
    // After End the observer is gone already (and the engine may be too).
    if (!ended_) engine_.input().SetObserver({});
}

void ReplayRecorder::Line(const std::string& text) {
    if (ended_) return;
    write_(text + "\n");
}

void ReplayRecorder::FrameStarts(long long frame, float dt) {
    frame_ = frame;
    auto f = [frame] { return "[" + std::to_string(frame) + ","; };
    if (!lastDt_ || std::memcmp(&*lastDt_, &dt, sizeof dt) != 0) {
        Line(f() + "\"dt\"," + Num(dt) + "]");
        lastDt_ = dt;
    }
    if (const ScreenInsets& s = engine_.screen().safeInsets(); !(s == safe_)) {
        safe_ = s;
        Line(f() + "\"safe\"," + std::to_string(s.left) + "," + std::to_string(s.top) + "," + std::to_string(s.right) +
             "," + std::to_string(s.bottom) + "]");
    }
    if (float scale = engine_.clock().timeScale(); std::memcmp(&scale, &lastScale_, sizeof scale) != 0)
        Line(f() + "\"timeScale\"," + Num(scale) + "]");
    const ScreenState& screen = engine_.screen();
    if (screen.width() != width_ || screen.height() != height_) {
        width_ = screen.width();
        height_ = screen.height();
        Line(f() + "\"size\"," + std::to_string(width_) + "," + std::to_string(height_) + "]");
    }
}

void ReplayRecorder::OnInput(const InputCall& c) {
    std::string l = "[" + std::to_string(frame_) + ",";
    auto pointer = [&](const char* kind, bool withButton) {
        l += std::string("\"") + kind + "\"," + Num(c.pos.x) + "," + Num(c.pos.y);
        if (withButton && c.button != 0) l += "," + std::to_string(c.button);
    };
    const std::string name = Json(c.name).dump();
    switch (c.kind) {
        case InputCall::Kind::PointerDown: pointer("down", true); break;
        case InputCall::Kind::PointerUp: pointer("up", true); break;
        case InputCall::Kind::PointerMove: pointer("move", false); break;
        case InputCall::Kind::KeyDown: l += "\"key\"," + name; break;
        case InputCall::Kind::KeyUp: l += "\"keyup\"," + name; break;
        case InputCall::Kind::Axis: l += "\"axis\"," + name + "," + Num(c.value); break;
        case InputCall::Kind::ButtonDown: l += "\"button\"," + name; break;
        case InputCall::Kind::ButtonUp: l += "\"buttonup\"," + name; break;
    }
    Line(l + "]");
}

void ReplayRecorder::FrameEnded(long long framesRun) {
    // Input made between frames (the platform's, fed before the next one) is the next frame's.
    frame_ = framesRun;
    lastScale_ = engine_.clock().timeScale();
    if (ended_ || framesRun % kCheckpointFrames != 0) return;
    StateSnapshot now = StateSnapshot::Take(engine_, records_);
    Line(now.ToJson(framesRun, lastCheck_ ? &*lastCheck_ : nullptr).dump());
    lastCheck_ = std::move(now);
    if (flush_) flush_();
}

void ReplayRecorder::End(long long framesRun) {
    if (ended_) return;
    Line("{\"end\":" + std::to_string(framesRun) + "}");
    ended_ = true;
    engine_.input().SetObserver({});
    if (flush_) flush_();
}

namespace {

ReplayHeader ReadHeader(const Json& j) {
    auto need = [&](const char* key, bool ok, const char* what) {
        if (!j.contains(key)) throw std::runtime_error(std::string("header: \"") + key + "\" is missing");
        if (!ok) throw std::runtime_error(std::string("header: \"") + key + "\" must be " + what);
    };
    if (!j.is_object() || !j.contains("replay")) throw std::runtime_error("not a replay (its first line has no \"replay\")");
    if (!j["replay"].is_number_integer()) throw std::runtime_error("header: \"replay\" must be a version number");
    ReplayHeader h;
    h.version = j["replay"].get<int>();
    if (h.version != kReplayVersion)
        throw std::runtime_error("replay format version " + std::to_string(h.version) + ", this build reads version " +
                                 std::to_string(kReplayVersion));
    need("build", j.contains("build") && j["build"].is_string(), "a text");
    h.build = j["build"].get<std::string>();
    if (j.contains("platform") && j["platform"].is_string()) h.platform = j["platform"].get<std::string>();
    need("sceneFile", j.contains("sceneFile") && j["sceneFile"].is_string(), "a text");
    h.sceneFile = j["sceneFile"].get<std::string>();
    need("scenes", j.contains("scenes") && j["scenes"].is_array(), "an array of texts");
    for (const Json& s : j["scenes"]) {
        if (!s.is_string()) throw std::runtime_error("header: \"scenes\" must be an array of texts");
        h.scenes.push_back(s.get<std::string>());
    }
    need("seed", j.contains("seed") && j["seed"].is_number_unsigned(), "a whole number of at least 0");
    h.seed = j["seed"].get<uint64_t>();
    need("prefs", j.contains("prefs") && j["prefs"].is_object(), "an object of texts");
    for (auto& [k, v] : j["prefs"].items()) {
        if (!v.is_string()) throw std::runtime_error("header: prefs entry \"" + k + "\" must be a text");
        h.prefs[k] = v.get<std::string>();
    }
    const Json& size = j.contains("size") ? j["size"] : Json();
    need("size", size.is_array() && size.size() == 2 && size[0].is_number_integer() && size[1].is_number_integer() &&
                     size[0].get<long long>() > 0 && size[1].get<long long>() > 0 &&
                     size[0].get<long long>() <= 16384 && size[1].get<long long>() <= 16384,
         "[WIDTH, HEIGHT] in pixels (1 to 16384)");
    h.width = size[0].get<int>();
    h.height = size[1].get<int>();
    return h;
}

float Float(const Json& v, const char* what) {
    if (!v.is_number()) throw std::runtime_error(std::string(what) + " must be a number");
    double d = v.get<double>();
    if (!std::isfinite(d)) throw std::runtime_error(std::string(what) + " must be finite");
    return static_cast<float>(d);
}

std::string Text(const Json& v, const char* what) {
    if (!v.is_string()) throw std::runtime_error(std::string(what) + " must be a text");
    return v.get<std::string>();
}

}  // namespace

std::unique_ptr<ReplayPlayer> ReplayPlayer::Parse(const std::string& text, const std::string& name) {
    auto p = std::make_unique<ReplayPlayer>();
    std::istringstream in(text);
    std::string line;
    long long lineNo = 0;
    std::optional<float> dt;
    std::optional<long long> end;
    bool header = false;
    try {
        while (std::getline(in, line)) {
            ++lineNo;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            if (end) throw std::runtime_error("a line after the end line");
            Json j = Json::parse(line, nullptr, false);
            if (j.is_discarded()) throw std::runtime_error("not valid JSON");
            if (!header) {
                p->header_ = ReadHeader(j);
                header = true;
                continue;
            }
            if (j.is_object()) {
                if (j.contains("end")) {
                    if (!j["end"].is_number_unsigned()) throw std::runtime_error("\"end\" must be a frame count");
                    end = j["end"].get<long long>();
                    if (*end < p->frames()) throw std::runtime_error("\"end\" is before the last frame given");
                    continue;
                }
                if (!j.contains("check") || !j["check"].is_number_unsigned() || j["check"].get<long long>() == 0)
                    throw std::runtime_error("expected a checkpoint {\"check\": FRAMES, ...} or {\"end\": FRAMES}");
                const long long at = j["check"].get<long long>();
                if (at < p->frames()) throw std::runtime_error("checkpoint of frame " + std::to_string(at) + " out of order");
                if (p->checkpoints_.count(at)) throw std::runtime_error("a second checkpoint of frame " + std::to_string(at));
                const StateSnapshot* previous = p->checkpoints_.empty() ? nullptr : &p->checkpoints_.rbegin()->second;
                p->checkpoints_[at] = StateSnapshot::FromJson(j, previous);
                continue;
            }
            if (!j.is_array() || j.size() < 2 || !j[0].is_number_unsigned() || !j[1].is_string())
                throw std::runtime_error("expected [FRAME, \"KIND\", ...]");
            const long long f = j[0].get<long long>();
            if (f + 1 < p->frames()) throw std::runtime_error("frame " + std::to_string(f) + " out of order");
            // A frame seen for the first time starts with the frame time so far.
            while (p->frames() <= f) {
                ReplayFrame fr;
                fr.dt = dt.value_or(0);
                p->frames_.push_back(std::move(fr));
            }
            for (const auto& [k, cp] : p->checkpoints_)
                if (k > f) throw std::runtime_error("frame " + std::to_string(f) + " after the checkpoint of frame " + std::to_string(k));
            ReplayFrame& fr = p->frames_.back();
            const std::string kind = j[1].get<std::string>();
            auto args = [&](size_t lo, size_t hi) {
                if (j.size() < lo + 2 || j.size() > hi + 2)
                    throw std::runtime_error("\"" + kind + "\" takes " + std::to_string(lo) +
                                             (hi > lo ? " to " + std::to_string(hi) : "") + " values");
            };
            InputCall c;
            if (kind == "dt") {
                args(1, 1);
                float v = Float(j[2], "the frame time");
                if (!(v >= 0) || v > 1) throw std::runtime_error("the frame time must be from 0 to 1 seconds");
                dt = v;
                fr.dt = v;
                continue;
            } else if (kind == "safe") {
                args(4, 4);
                int v[4];
                for (int i = 0; i < 4; ++i) {
                    const Json& n = j[static_cast<size_t>(i) + 2];
                    if (!n.is_number_integer() || n.get<long long>() < 0 || n.get<long long>() > 16384)
                        throw std::runtime_error("\"safe\" takes four insets in pixels (0 to 16384)");
                    v[i] = n.get<int>();
                }
                fr.safe = ScreenInsets{v[0], v[1], v[2], v[3]};
                continue;
            } else if (kind == "timeScale") {
                args(1, 1);
                float v = Float(j[2], "the time scale");
                if (!(v >= 0) || v > 100) throw std::runtime_error("the time scale must be from 0 to 100");
                fr.timeScale = v;
                continue;
            } else if (kind == "size") {
                args(2, 2);
                if (!j[2].is_number_integer() || !j[3].is_number_integer() || j[2].get<long long>() < 1 ||
                    j[3].get<long long>() < 1 || j[2].get<long long>() > 16384 || j[3].get<long long>() > 16384)
                    throw std::runtime_error("\"size\" takes a width and a height in pixels (1 to 16384)");
                fr.size = {j[2].get<int>(), j[3].get<int>()};
                continue;
            } else if (kind == "down" || kind == "up" || kind == "move") {
                args(2, kind == "move" ? 2 : 3);
                c.kind = kind == "down" ? InputCall::Kind::PointerDown
                         : kind == "up" ? InputCall::Kind::PointerUp
                                        : InputCall::Kind::PointerMove;
                c.pos = {Float(j[2], "x"), Float(j[3], "y")};
                if (j.size() == 5) {
                    if (!j[4].is_number_integer()) throw std::runtime_error("the button must be a whole number");
                    c.button = j[4].get<int>();
                }
            } else if (kind == "key" || kind == "keyup" || kind == "button" || kind == "buttonup") {
                args(1, 1);
                c.kind = kind == "key" ? InputCall::Kind::KeyDown
                         : kind == "keyup" ? InputCall::Kind::KeyUp
                         : kind == "button" ? InputCall::Kind::ButtonDown
                                            : InputCall::Kind::ButtonUp;
                c.name = Text(j[2], "the name");
            } else if (kind == "axis") {
                args(2, 2);
                c.kind = InputCall::Kind::Axis;
                c.name = Text(j[2], "the axis name");
                c.value = Float(j[3], "the axis value");
            } else {
                throw std::runtime_error("unknown kind \"" + kind + "\"");
            }
            fr.input.push_back(std::move(c));
        }
        if (!header) throw std::runtime_error("empty file");
        if (!p->frames_.empty() && !dt) throw std::runtime_error("no frame time (\"dt\") is given");
        // Frames after the last line up to the end run on the last frame time.
        if (end)
            while (p->frames() < *end) p->frames_.push_back({dt.value_or(0), {}, {}, {}, {}});
        if (!p->checkpoints_.empty() && p->checkpoints_.rbegin()->first > p->frames())
            throw std::runtime_error("a checkpoint after the last frame");
    } catch (const std::runtime_error& e) {
        throw ReplayError(name + ":" + std::to_string(lineNo) + ": " + e.what());
    }
    return p;
}

float ReplayPlayer::FrameStarts(Engine& engine, long long frame) {
    const ReplayFrame& f = frames_.at(static_cast<size_t>(frame));
    if (f.size) engine.screen().SetSize(f.size->first, f.size->second);
    if (f.safe) engine.screen().SetSafeInsets(*f.safe);
    if (f.timeScale) engine.clock().SetTimeScale(*f.timeScale);
    for (const InputCall& c : f.input) engine.input().Apply(c);
    return f.dt;
}

bool ReplayPlayer::FrameEnded(Engine& engine, long long framesRun) {
    if (!divergence_.empty()) return false;
    auto it = checkpoints_.find(framesRun);
    if (it == checkpoints_.end()) return true;
    const StateSnapshot now = StateSnapshot::Take(engine, records);
    ++checked_;
    if (now.hash == it->second.hash) {
        lastEqual_ = framesRun;
        return true;
    }
    // Taken again, as it is, with the names to report.
    std::string diff = FirstDifference(it->second, StateSnapshot::Take(engine, records, true));
    divergence_ = "diverged in frames " + std::to_string(lastEqual_) + " to " + std::to_string(framesRun - 1) +
                  " (the checkpoint after " + std::to_string(framesRun) + " frames): " + diff;
    return false;
}

}  // namespace engine
