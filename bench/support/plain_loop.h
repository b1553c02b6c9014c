// The baseline of the dispatch benchmark, compiled apart from the benchmark
// so the compiler can't see the concrete class and must make real virtual calls.
#pragma once

#include <vector>

#include "framework/contracts.h"

void RunPlainLoop(const std::vector<Brastel::IUpdating*>& updating, const std::vector<Brastel::IFixedUpdating*>& fixed);
