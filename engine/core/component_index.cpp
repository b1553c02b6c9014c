/*
 * Closes the gaps that removed components leave in an index, sliding the rest down in order: slots
 * A, null, B become A, B.
 */
#include "engine/core/component_index.h"

#include "engine/core/component.h"
#include "engine/core/reflection.h"

namespace engine {

void ComponentIndex::Compact() {
    if (holes_ == 0) return;
    size_t n = 0;
    for (Component* c : items_) {
        if (!c) continue;
        const auto& ids = c->ClassInfo().worldIndices;
        // The component's own slot must follow, since Remove clears by it.
        for (size_t k = 0; k < ids.size(); ++k)
            if (ids[k] == id_) c->indexSlots_[k] = static_cast<uint32_t>(n);
        items_[n++] = c;
    }
    items_.resize(n);
    holes_ = 0;
}

}  // namespace engine
