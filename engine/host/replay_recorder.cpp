#include "engine/host/replay.h"

#include <cmath>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/line_numbers.h"

namespace engine {

namespace {
using line_numbers::AppendInt;
using line_numbers::AppendNum;
}  // namespace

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
    if (ended_ || framesRun % kCheckpointFrames != 0) return;
    StateSnapshot now = StateSnapshot::Take(engine_, records_);
    line_.clear();
    now.AppendLine(framesRun, lastCheck_ ? &*lastCheck_ : nullptr, line_);
    EndLine();
    lastCheck_ = std::move(now);
    if (flush_) flush_();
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
    if (flush_) flush_();
}
}  // namespace engine
