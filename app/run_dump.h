// The --dump report: the final state of a run as JSON.
#pragma once

#include <string>

#include "engine/core/reflection.h"

// Current and last state, the newest run and player records, the frame count.
engine::Json BuildRunDump(long long frames);
