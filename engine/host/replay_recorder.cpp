#include "engine/host/replay.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/line_numbers.h"

namespace engine {

namespace {
using line_numbers::AppendInt;
using line_numbers::AppendNum;
}  // namespace

std::optional<LevelStart> LevelStart::Take(Engine& engine, long long frame, int scene) {
    for (const GameObject* g : engine.world().objects())
        if (g->IsAlive()) return std::nullopt;
    if (engine.tasks().PendingCount() > 0 || engine.input().KeysButtonsOrAxesHeld()) return std::nullopt;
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
    // Written straight, the text a JSON value's compact dump gives (the web
    // build then carries no code to build one), its numbers reading back to
    // the same bits: floats with 9 digits, doubles with 17.
    std::string out = "{\"start\":";
    AppendInt(out, frame);
    out += ",\"scene\":";
    AppendInt(out, scene);
    out += ",\"random\":[";
    for (size_t i = 0; i < random.size(); ++i) {
        if (i) out += ',';
        AppendInt(out, random[i]);
    }
    out += "],\"prefs\":{";
    bool first = true;
    for (const auto& [k, v] : prefs) {
        if (!first) out += ',';
        first = false;
        out += Json(k).dump();
        out += ':';
        out += Json(v).dump();
    }
    auto number = [&out](double v) {
        char b[32];
        const int n = std::snprintf(b, sizeof b, "%.17g", v);
        out.append(b, n > 0 ? static_cast<size_t>(n) : 0);
    };
    out += "},\"clock\":[";
    for (float f : {clock.dt, clock.unscaledDt, clock.fixedDt, clock.scale}) {
        AppendNum(out, f);
        out += ',';
    }
    number(clock.time);
    out += ',';
    number(clock.real);
    out += ',';
    AppendInt(out, clock.frames);
    out += "],\"backlog\":";
    number(backlog);
    out += ",\"engineFrames\":";
    AppendInt(out, engineFrames);
    out += ",\"size\":[";
    AppendInt(out, width);
    out += ',';
    AppendInt(out, height);
    out += "],\"safe\":[";
    AppendInt(out, safe.left);
    out += ',';
    AppendInt(out, safe.top);
    out += ',';
    AppendInt(out, safe.right);
    out += ',';
    AppendInt(out, safe.bottom);
    out += "],\"pointer\":[";
    AppendNum(out, pointer.x);
    out += ',';
    AppendNum(out, pointer.y);
    out += ',';
    AppendInt(out, held);
    out += "]}";
    return out;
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
            lastLevelStart_ = framesRun;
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
    // Not where a level start was just written: a window from it would
    // hold a checkpoint before its first frame, which nothing compares.
    if (framesRun > 0 && framesRun % kCheckpointFrames != 0 && framesRun != lastLevelStart_) {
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

}  // namespace engine
