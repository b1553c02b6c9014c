/*
 * Calls every OnUpdate first, then every OnFixedUpdate, each in list order.
 */
#include "support/plain_loop.h"

void RunPlainLoop(const std::vector<Brastel::IUpdating*>& updating, const std::vector<Brastel::IFixedUpdating*>& fixed) {
    for (auto* x : updating) x->OnUpdate();
    for (auto* x : fixed) x->OnFixedUpdate();
}
