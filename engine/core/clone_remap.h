// Maps the objects of a tree being cloned to their copies, so that a copied
// reference to an object inside the tree points at the copy (one outside it
// keeps pointing where it did).
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine {

// Maps objects of a source tree to their copies while an object is cloned:
// Add each pair while copying the tree, Seal once, then Map. A sorted list
// rather than a hash map, so that a copy whose list keeps its memory from the
// last copy allocates nothing for it.
struct RemapContext {
    std::vector<std::pair<const Object*, Object*>> pairs;
    void Add(const Object* from, Object* to) { pairs.emplace_back(from, to); }
    void Seal() {
        std::sort(pairs.begin(), pairs.end(),
                  [](const auto& a, const auto& b) { return std::less<const Object*>()(a.first, b.first); });
    }
    Object* Map(Object* o) const {
        auto it = std::lower_bound(pairs.begin(), pairs.end(), o, [](const auto& p, const Object* k) {
            return std::less<const Object*>()(p.first, k);
        });
        return it != pairs.end() && it->first == o ? it->second : o;
    }
};

}  // namespace engine
