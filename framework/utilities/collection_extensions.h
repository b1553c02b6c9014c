// List helpers that work on the caller's list in place.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/random.h"

namespace Brastel {

class CollectionExtensions {
public:
    CollectionExtensions() = delete;

    // A window of the last `maxCount` items, oldest first: appends while the
    // list is shorter than `maxCount`; otherwise elements 1 .. maxCount-1 move
    // down one place (element 0 drops out) and `item` goes to maxCount-1.
    // Elements beyond maxCount-1 are left alone. Throws std::invalid_argument
    // when maxCount is below 1 (the list is then unchanged).
    template <class T>
    static void Push(std::vector<T>& collection, T item, int maxCount) {
        if (maxCount < 1)
            throw std::invalid_argument("CollectionExtensions::Push: maxCount must be at least 1, got " +
                                        std::to_string(maxCount));
        size_t n = static_cast<size_t>(maxCount);
        if (collection.size() < n) {
            collection.push_back(std::move(item));
            return;
        }
        for (size_t i = 1; i < n; ++i) collection[i - 1] = std::move(collection[i]);
        collection[n - 1] = std::move(item);
    }

    // An element at an index drawn with the engine's integer draw from `min`
    // (included) to `max` (excluded), `max` 0 standing for the list's length.
    // The form with `rng` also gives the index drawn (rng may be null).
    // An empty range, or one reaching outside the list, throws
    // std::out_of_range naming the range and the length, before any draw.
    template <class T>
    static T GetRandom(const std::vector<T>& collection) {
        return GetRandom(collection, 0, 0);
    }
    template <class T>
    static T GetRandom(const std::vector<T>& collection, int min, int max = 0) {
        return GetRandom(collection, static_cast<int*>(nullptr), min, max);
    }
    template <class T>
    static T GetRandom(const std::vector<T>& collection, int* rng, int min = 0, int max = 0) {
        const int size = static_cast<int>(collection.size());
        if (max == 0) max = size;
        if (min < 0 || max > size || min >= max)
            throw std::out_of_range("CollectionExtensions::GetRandom: no index from " + std::to_string(min) +
                                    " up to " + std::to_string(max) + " in a list of " + std::to_string(size));
        int index = engine::Random::Range(min, max);
        if (rng) *rng = index;
        return collection[static_cast<size_t>(index)];
    }
};

}  // namespace Brastel
