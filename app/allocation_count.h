// How many times the program has taken memory through operator new, for the
// figures overlay. Only the game's executables count (allocation_count.cpp
// replaces the operator new family there); the tests have their own probe.
#pragma once

#include <cstddef>

// Every thread's allocations through operator new since the program started.
size_t AllocationsSoFar();
