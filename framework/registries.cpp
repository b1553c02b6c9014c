/*
 * Resets the framework's static registries by delegating to each owner; a new registry needs its
 * call here.
 */
#include "framework/registries.h"

#include "framework/bootstrap.h"
#include "framework/pooling/pooling_system.h"
#include "framework/ui/ui_manager.h"

namespace Brastel {

void ResetRegistries() {
    Bootstrap::ResetRegistry();
    UIManager::ResetRegistry();
    Pooling::PoolingSystem::ResetRegistry();
}

}  // namespace Brastel
