// A replay file of --replay: read whole, or refused with "NAME:LINE: problem"
// on one line. An accepted replay is played at the frames it names, and its
// last checkpoint compared against an empty world, which rebuilds the
// recorded objects from every checkpoint's changes.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/host/replay.h"
#include "fuzz_contract.h"
#include "fuzz_setup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name = "run.replay";
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<engine::ReplayPlayer> replay;
    try {
        replay = engine::ReplayPlayer::Parse(text, name);
    } catch (const engine::ReplayError& e) {
        fuzz::ExpectFileError(e.what(), name);
        if (std::string(e.what()).size() > 400) fuzz::Broken("an error message of more than a line's worth", e.what());
        return 0;
    }
    if (replay->frames() < 0 || replay->frames() > engine::kReplayFrameLimit) fuzz::Broken("a frame count out of range", text);
    engine::Engine eng;
    for (long long f : {0LL, 1LL, replay->frames() / 2, replay->frames() - 1}) {
        if (f < 0) continue;
        const float dt = replay->FrameStarts(eng, f);
        if (!(dt >= 0 && dt <= 1)) fuzz::Broken("a frame time out of range", text);
        eng.input().EndFrame();
    }
    // The last checkpoint, when it is near the end as a recording's is.
    for (long long f = replay->frames(); f >= 0 && f > replay->frames() - 1000 && replay->checkpoints() > 0; --f)
        if (!replay->FrameEnded(eng, f)) {
            fuzz::ExpectOneLine(replay->divergence());
            break;
        }
    return 0;
}
