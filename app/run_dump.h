// The --dump report: the final state of a run as JSON.
#pragma once

#include <string>

#include "engine/core/reflection.h"
#include "engine/host/replay.h"

// Current and last state, the newest run and player records, the frame count.
engine::Json BuildRunDump(long long frames);

// The game's records a replay's checkpoints compare: the newest run and
// player records.
engine::StateRecords GameRecords();
