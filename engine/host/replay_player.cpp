/*
 * Turns the text of a recorded run, one JSON value per line, into lists sorted by frame, and plays
 * them back into an engine while comparing its state with the recorded checkpoints. Parse does the
 * checking up front: it refuses lines out of order, so the playback methods can find a frame by
 * binary search. For each frame, FrameStarts applies the settings and input before the frame runs
 * and returns its frame time, and FrameEnded then compares state hashes where a checkpoint exists.
 * Callers count frames from 0, the file may begin later, and first_ is the offset between the two.
 * After a mismatch, Recorded rebuilds the expected state from the kept checkpoint lines so that
 * the difference can be described.
 */
#include "engine/host/replay.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/json_nesting.h"
#include "engine/core/line_numbers.h"
#include "engine/core/one_line.h"

namespace engine {

namespace {
using line_numbers::WholeIn;
}  // namespace

namespace {

ReplayHeader ReadHeader(const Json& j) {
    // The caller works out ok before this runs, so that expression has to test contains itself: j
    // is const, and indexing a const object by an absent key is undefined. A missing key is
    // reported first, whatever ok says.
    auto need = [&](const char* key, bool ok, const char* what) {
        if (!j.contains(key)) throw std::runtime_error(std::string("header: \"") + key + "\" is missing");
        if (!ok) throw std::runtime_error(std::string("header: \"") + key + "\" must be " + what);
    };
    if (!j.is_object() || !j.contains("replay")) throw std::runtime_error("not a replay (its first line has no \"replay\")");
    ReplayHeader h;
    long long version = 0;
    // Type and range are tested apart so that a whole number outside the range gets the message
    // naming the versions this build reads, while a text or a fraction gets the other one.
    if (!j["replay"].is_number_integer()) throw std::runtime_error("header: \"replay\" must be a version number");
    if (!WholeIn(j["replay"], 1, kReplayVersion, &version))
        throw std::runtime_error("replay format version " + Excerpt(j["replay"].dump()) + ", this build reads versions 1 to " +
                                 std::to_string(kReplayVersion));
    h.version = static_cast<int>(version);
    need("build", j.contains("build") && j["build"].is_string(), "a text");
    h.build = j["build"].get<std::string>();
    // Optional: when it is absent or not a text, the field keeps its default and no error is
    // raised.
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
    // The parser stores whole numbers without a minus sign as unsigned, so -1 and 1.0 are refused
    // here while the full 64-bit range passes, which a long long could not hold.
    need("seed", j.contains("seed") && j["seed"].is_number_unsigned(), "a whole number of at least 0");
    h.seed = j["seed"].get<uint64_t>();
    need("prefs", j.contains("prefs") && j["prefs"].is_object(), "an object of texts");
    for (auto& [k, v] : j["prefs"].items()) {
        if (!v.is_string()) throw std::runtime_error("header: prefs entry \"" + Excerpt(k) + "\" must be a text");
        h.prefs[k] = v.get<std::string>();
    }
    // A missing key gives a null value, which fails is_array below, so nothing is indexed before
    // need reports the key as missing.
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
    // Compared as a double before narrowing: 1e39 is finite as a double but above FLT_MAX, and
    // converting it to float would be undefined.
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

// A setting that holds from a frame on: a second one the same frame wins.
template <class T>
void SetFrom(std::vector<std::pair<long long, T>>& settings, long long frame, const T& value) {
    // Looking at the last entry alone is enough because Parse calls this with frames that never go
    // down. The list stays sorted with one entry per frame: values 0.016 and then 0.02 for frame 5
    // leave the single entry (5, 0.02).
    if (!settings.empty() && settings.back().first == frame) settings.back().second = value;
    else settings.emplace_back(frame, value);
}

// Keeps the full double where Float narrows, for the clock's running times and the backlog.
double Finite(const Json& v, const char* what) {
    if (!v.is_number() || !std::isfinite(v.get<double>()))
        throw std::runtime_error(std::string("level start: ") + what + " must be a finite number");
    return v.get<double>();
}

}  // namespace

// Expects an object that has "start", which Parse tests before calling. The first member that is
// missing or out of range throws, so a start that is returned has been read completely.
LevelStart LevelStart::FromJson(const Json& j) {
    // Returns a reference into j, valid as long as j is. As with the header, ok is evaluated
    // before the call and must cope with an absent key.
    auto member = [&](const char* key, bool ok, const char* what) -> const Json& {
        if (!j.contains(key)) throw std::runtime_error(std::string("level start: \"") + key + "\" is missing");
        if (!ok) throw std::runtime_error(std::string("level start: \"") + key + "\" must be " + what);
        return j[key];
    };
    auto array = [&](const char* key, size_t n) { return j.contains(key) && j[key].is_array() && j[key].size() == n; };
    LevelStart s;
    s.frame = Frame(j["start"], "\"start\"");
    // Shared by the integer reads below; each one overwrites it, so its value is copied out before
    // the next read.
    long long v = 0;
    // A null stands in for an absent key so that the range test can be evaluated before member
    // looks for the key itself.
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
    // Values are taken by position: four floats, two doubles and a whole count, so the order in
    // the file must match the indexes below.
    const Json& clock = member("clock", array("clock", 7), "[DT, UNSCALED DT, FIXED DT, TIME SCALE, TIME, REAL TIME, FRAMES]");
    s.clock.dt = Float(clock[0], "level start: the frame time");
    s.clock.unscaledDt = Float(clock[1], "level start: the unscaled frame time");
    s.clock.fixedDt = Float(clock[2], "level start: the physics step");
    s.clock.scale = Float(clock[3], "level start: the time scale");
    s.clock.time = Finite(clock[4], "the time");
    s.clock.real = Finite(clock[5], "the real time");
    if (!WholeIn(clock[6], 0, LLONG_MAX, &v)) throw std::runtime_error("level start: the clock's frames must be a count");
    s.clock.frames = v;
    // member only proves that the key exists here; Finite checks that it holds a number.
    s.backlog = Finite(member("backlog", j.contains("backlog"), "a number"), "\"backlog\"");
    member("engineFrames", WholeIn(j.value("engineFrames", Json()), 0, LLONG_MAX, &v), "a count of frames");
    s.engineFrames = v;
    long long w = 0, h = 0;
    // The array test comes first, so the two elements are indexed only when both are there.
    member("size", array("size", 2) && WholeIn(j["size"][0], 1, 16384, &w) && WholeIn(j["size"][1], 1, 16384, &h),
           "[WIDTH, HEIGHT] in pixels (1 to 16384)");
    s.width = static_cast<int>(w);
    s.height = static_cast<int>(h);
    const Json& safe = member("safe", array("safe", 4), "four insets in pixels");
    // Same order as the four numbers in the file: left, top, right, bottom.
    int* insets[] = {&s.safe.left, &s.safe.top, &s.safe.right, &s.safe.bottom};
    for (size_t i = 0; i < 4; ++i) {
        if (!WholeIn(safe[i], 0, 16384, &v)) throw std::runtime_error("level start: \"safe\" takes four insets in pixels (0 to 16384)");
        *insets[i] = static_cast<int>(v);
    }
    const Json& pointer = member("pointer", array("pointer", 3), "[X, Y, BUTTONS HELD]");
    s.pointer = {Float(pointer[0], "level start: the pointer's x"), Float(pointer[1], "level start: the pointer's y")};
    // The limit leaves one bit per button: with three buttons the range would be 0 to 7.
    if (!WholeIn(pointer[2], 0, (1 << kPointerButtons) - 1, &v))
        throw std::runtime_error("level start: the buttons held must be a whole number from 0 to " +
                                 std::to_string((1 << kPointerButtons) - 1));
    s.held = static_cast<int>(v);
    return s;
}


// Reads the text in one pass: the first line that isn't blank is the header, later objects are
// level starts, checkpoints or the end, and arrays are events. An exception from anywhere inside,
// the JSON library included, comes out as a ReplayError with the name and line number in front.
std::unique_ptr<ReplayPlayer> ReplayPlayer::Parse(const std::string& text, const std::string& name) {
    auto p = std::make_unique<ReplayPlayer>();
    long long lineNo = 0;
    // Set once the end line is read; after that only blank lines are accepted.
    std::optional<long long> end;
    // Starts at -1 so that lastFrame + 1, the number of frames the events reach, is 0 before the
    // first event.
    long long lastFrame = -1;   // of the last event line
    long long lastCheck = 0;    // frames of the last checkpoint
    size_t objects = 0;         // entries of the last checkpoint's list
    bool afresh = false;        // a level start since the last checkpoint
    bool header = false;
    // Gives each distinct name its position in names_, so an event carries a small index instead
    // of a string.
    std::unordered_map<std::string, uint32_t> nameIndex;
    try {
        for (size_t start = 0; start < text.size();) {
            size_t stop = text.find('\n', start);
            // The last line may lack a newline. For "a\nb" the second line stops at 3, start
            // becomes 4, and the loop ends.
            if (stop == std::string::npos) stop = text.size();
            std::string_view line(text.data() + start, stop - start);
            start = stop + 1;
            ++lineNo;
            if (line.size() > kReplayLineLimit)
                throw std::runtime_error("the line is longer than " + std::to_string(kReplayLineLimit) + " bytes");
            // Accepts files with CRLF line ends; a line holding only the carriage return then
            // counts as blank.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // Skipped after lineNo was raised, so the numbers in messages still match the text.
            if (line.empty()) continue;
            if (end) throw std::runtime_error("a line after the end line");
            // Tested on the raw text, before the parser builds a value from it.
            if (FirstTooDeep(line, kReplayNesting))
                throw std::runtime_error("nested deeper than " + std::to_string(kReplayNesting) + " levels");
            // With exceptions turned off the parser returns a discarded value, which lets the
            // message quote the line.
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
                    // A start may share its frame with the last checkpoint but not with an event:
                    // after an event of frame 9, the earliest start is 10.
                    if (s.frame < lastFrame + 1 || s.frame < lastCheck)
                        throw std::runtime_error("level start before frame " + std::to_string(s.frame) + " out of order");
                    if (lineNo == 2) {
                        p->first_ = s.frame;
                        lastCheck = s.frame;
                        p->start_ = std::move(s);
                    }
                    // The next checkpoint lists every object anew.
                    objects = 0;
                    // Stored with the next checkpoint, where Recorded uses it to know how far back
                    // it has to read.
                    afresh = true;
                    continue;
                }
                if (j.contains("end")) {
                    end = Frame(j["end"], "\"end\"");
                    // "end" is a count, not a frame number: with a last event in frame 9 it must
                    // be at least 10.
                    if (*end < lastFrame + 1) throw std::runtime_error("\"end\" is before the last frame given");
                    if (*end < lastCheck) throw std::runtime_error("\"end\" is before the last checkpoint");
                    continue;
                }
                if (!j.contains("check"))
                    throw std::runtime_error("expected a checkpoint {\"check\": FRAMES, ...} or {\"end\": FRAMES}");
                // Also a count: a value of 10 is the state after frame 9 and before frame 10.
                const long long at = Frame(j["check"], "\"check\"");
                if (at <= p->first_)
                    throw std::runtime_error("\"check\" must be a frame count of at least " + std::to_string(p->first_ + 1));
                if (at < lastFrame + 1) throw std::runtime_error("checkpoint of frame " + std::to_string(at) + " out of order");
                // Keeps the counts strictly rising, which the binary search in FrameEnded relies
                // on. Until a checkpoint is stored, lastCheck is only the starting frame, and the
                // test above has already covered that.
                if (at <= lastCheck && !p->checkpoints_.empty())
                    throw std::runtime_error(at == lastCheck ? "a second checkpoint of frame " + std::to_string(at)
                                                             : "checkpoint of frame " + std::to_string(at) + " out of order");
                StateSnapshot s;
                // Only the number of objects is carried from one checkpoint to the next here, not
                // the objects, hence the null pointer. Recorded passes the real list when it reads
                // the same lines again.
                objects = StateSnapshot::ReadCheckpoint(j, nullptr, objects, s);
                // The line is kept as text beside its hash; it is parsed again only when a
                // mismatch has to be explained.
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
            // Equal frames are fine: events of one frame stay in file order and are applied in
            // that order.
            if (f < lastFrame) throw std::runtime_error("frame " + std::to_string(f) + " out of order");
            // A frame equal to lastCheck passes, since a checkpoint of 10 covers the frames before
            // 10 and frame 10 comes next.
            if (f < lastCheck)
                throw std::runtime_error("frame " + std::to_string(f) + " after the checkpoint of frame " +
                                         std::to_string(lastCheck));
            lastFrame = f;
            const std::string& kind = j[1].get_ref<const std::string&>();
            // Bounds count the values after the frame and the kind, hence the 2 added: limits of 2
            // and 3 accept arrays of 4 or 5 elements.
            auto args = [&](size_t lo, size_t hi) {
                if (j.size() < lo + 2 || j.size() > hi + 2)
                    throw std::runtime_error("\"" + kind + "\" takes " + std::to_string(lo) +
                                             (hi > lo ? " to " + std::to_string(hi) : "") + " values");
            };
            auto nameOf = [&](const Json& v, const char* what) {
                // emplace leaves a known name alone and returns its old index. Names "a", "b", "a"
                // give 0, 1, 0, and names_ grows only for the first two.
                auto [it, added] = nameIndex.emplace(Text(v, what), static_cast<uint32_t>(p->names_.size()));
                if (added) p->names_.push_back(it->first);
                return it->second;
            };
            // A number from 0 to `most` that holds from this frame on.
            auto floatFrom = [&](std::vector<std::pair<long long, float>>& settings, const char* what, float most,
                                 const char* outOfRange) {
                args(1, 1);
                const float v = Float(j[2], what);
                if (!(v >= 0) || v > most) throw std::runtime_error(outOfRange);
                SetFrom(settings, f, v);
            };
            // Filled only by the input kinds. The settings go to lists of their own and continue,
            // so they never reach the push at the bottom.
            Event e;
            e.frame = f;
            if (kind == "dt") {
                floatFrom(p->dts_, "the frame time", 1, "the frame time must be from 0 to 1 seconds");
                continue;
            } else if (kind == "safe") {
                args(4, 4);
                long long v[4];
                for (size_t i = 0; i < 4; ++i)
                    if (!WholeIn(j[i + 2], 0, 16384, &v[i]))
                        throw std::runtime_error("\"safe\" takes four insets in pixels (0 to 16384)");
                const ScreenInsets insets{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                                          static_cast<int>(v[3])};
                SetFrom(p->insets_, f, insets);
                continue;
            } else if (kind == "timeScale") {
                floatFrom(p->scales_, "the time scale", 100, "the time scale must be from 0 to 100");
                continue;
            } else if (kind == "size") {
                args(2, 2);
                long long w = 0, h = 0;
                if (!WholeIn(j[2], 1, 16384, &w) || !WholeIn(j[3], 1, 16384, &h))
                    throw std::runtime_error("\"size\" takes a width and a height in pixels (1 to 16384)");
                const std::pair<int, int> size{static_cast<int>(w), static_cast<int>(h)};
                SetFrom(p->sizes_, f, size);
                continue;
            } else if (kind == "down" || kind == "up" || kind == "move") {
                // Only a press or release may carry a button as a fifth element, so the size test
                // below cannot be true for a move.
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
                // The axis value travels in x; FrameStarts puts it back into the call's value.
                e.x = Float(j[3], "the axis value");
            } else {
                throw std::runtime_error("unknown kind \"" + Excerpt(kind) + "\"");
            }
            p->input_.push_back(e);
        }
        // Also reached by a text made up of blank lines only.
        if (!header) throw std::runtime_error("empty file");
        // A file without events may omit the frame time; its frames then run with 0.
        if (lastFrame >= 0 && p->dts_.empty()) throw std::runtime_error("no frame time (\"dt\") is given");
        // Frames after the last line up to the end run on the last frame time.
        const long long last = end ? *end : std::max(lastFrame + 1, p->first_);
        // Can only fail without an end line, as that line was already held against the last
        // checkpoint. With events up to frame 9 and no end, last is 10, so a checkpoint of 12 is
        // refused.
        if (lastCheck > last) throw std::runtime_error("a checkpoint after the last frame");
        // The number of frames to play, not the last frame's number: a start at 40 and an end of
        // 100 give 60.
        p->frames_ = last - p->first_;
        // The first report of a mismatch can then name the starting frame as the lower bound.
        p->lastEqual_ = p->first_;
    } catch (const std::exception& e) {
        // For the checks after the loop, lineNo is still that of the last line read.
        throw ReplayError(name + ":" + std::to_string(lineNo) + ": " + e.what());
    }
    return p;
}

// Call it before the frame runs. Screen and time scale are set ahead of the input, so the input is
// applied with that frame's settings in place. Each lookup searches afresh, with no position kept
// between calls.
float ReplayPlayer::FrameStarts(Engine& engine, long long runFrame) {
    const long long frame = runFrame + first_;  // as the file numbers it
    auto byFrame = [](const auto& entry, long long f) { return entry.first < f; };
    // Acts only on the exact frame of the change; on other frames the engine keeps what it has.
    if (auto s = std::lower_bound(sizes_.begin(), sizes_.end(), frame, byFrame); s != sizes_.end() && s->first == frame)
        engine.screen().SetSize(s->second.first, s->second.second);
    if (auto s = std::lower_bound(insets_.begin(), insets_.end(), frame, byFrame); s != insets_.end() && s->first == frame)
        engine.screen().SetSafeInsets(s->second);
    if (auto s = std::lower_bound(scales_.begin(), scales_.end(), frame, byFrame); s != scales_.end() && s->first == frame)
        engine.clock().SetTimeScale(s->second);
    auto first = std::lower_bound(input_.begin(), input_.end(), frame,
                                  [](const Event& e, long long f) { return e.frame < f; });
    // Runs zero times when the frame has no input, as the search then lands on a later event or
    // the end.
    for (auto e = first; e != input_.end() && e->frame == frame; ++e) {
        InputCall c;
        c.kind = e->kind;
        if (c.kind == InputCall::Kind::Axis) {
            c.value = e->x;
        } else {
            c.pos = {e->x, e->y};
        }
        c.button = e->button;
        // Parse sets a name index only for keys, buttons and axes, so a pointer event must not
        // look one up.
        if (c.kind != InputCall::Kind::PointerDown && c.kind != InputCall::Kind::PointerUp &&
            c.kind != InputCall::Kind::PointerMove)
            c.name = names_[e->name];
        engine.input().Apply(c);
    }
    // The frame time given last at or before this frame (0 before the first).
    auto dt = std::upper_bound(dts_.begin(), dts_.end(), frame,
                               [](long long f, const std::pair<long long, float>& d) { return f < d.first; });
    // The search finds the first entry after this frame, so the one before it is in force. With
    // entries at 0 and 30, frame 29 uses the first and frame 30 the second.
    return dt == dts_.begin() ? 0.0f : std::prev(dt)->second;
}

// Rebuilds the state of one checkpoint by reading its line on top of the ones before it, back to
// the nearest checkpoint that lists every object, or the first of all. If number 4 is such a one,
// asking for 6 reads 4, 5 and 6.
StateSnapshot ReplayPlayer::Recorded(size_t index) const {
    StateSnapshot s;
    size_t from = index;
    while (from > 0 && !checkpoints_[from].afresh) --from;
    for (size_t i = from; i <= index; ++i) {
        // A separate target is needed because ReadCheckpoint is given the previous objects in s
        // while it fills the new state.
        StateSnapshot next;
        StateSnapshot::ReadCheckpoint(Json::parse(checkpoints_[i].line), &s.objects, s.objects.size(), next);
        s = std::move(next);
    }
    return s;
}

// Call it after a frame with the number of frames finished, so 1 after the first. True means no
// difference has been found; once one is, divergence_ stays set and each later call returns false
// without comparing.
bool ReplayPlayer::FrameEnded(Engine& engine, long long runFrames) {
    if (!divergence_.empty()) return false;
    const long long framesRun = runFrames + first_;  // as the file counts them
    auto it = std::lower_bound(checkpoints_.begin(), checkpoints_.end(), framesRun,
                               [](const Checkpoint& c, long long f) { return c.frame < f; });
    if (it == checkpoints_.end() || it->frame != framesRun) return true;
    // The whole state's hash as the file's version makes it.
    const StateHash how = header_.version == 1 ? StateHash::OneChain : StateHash::Lanes;
    // A cheaper question first: only the hash is compared here, and the recorded state is rebuilt
    // only if it differs.
    const StateSnapshot now = StateSnapshot::Take(engine, records, false, how);
    // Counts each checkpoint compared, the one that fails included.
    ++checked_;
    if (now.hash == it->hash) {
        // Being a count, this is also the number of the first frame not yet confirmed by a match.
        lastEqual_ = framesRun;
        return true;
    }
    // Taken again, as it is, with the names to report.
    std::string diff = FirstDifference(Recorded(static_cast<size_t>(it - checkpoints_.begin())),
                                       StateSnapshot::Take(engine, records, true, how));
    // The cause lies between the last match and this checkpoint: equal at 100 and different at 120
    // reads as frames 100 to 119.
    divergence_ = "diverged in frames " + std::to_string(lastEqual_) + " to " + std::to_string(framesRun - 1) +
                  " (the checkpoint after " + std::to_string(framesRun) + " frames): " + diff;
    return false;
}

}  // namespace engine
