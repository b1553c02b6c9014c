// The framework's state that lives for the whole process rather than for one
// scene or one engine: the registries of the hub (Bootstrap), the screens
// (UIManager) and the pools (PoolingSystem). The game keeps them across
// scenes on purpose; whatever starts over as a new process would (a test, a
// benchmark run, a fuzzing input) resets them here, all at once.
#pragma once

namespace Brastel {

// Every static registry of the framework back to the state of a new process.
// Destroys no scene object: call it with no scene loaded, or before loading
// the next one.
void ResetRegistries();

}  // namespace Brastel
