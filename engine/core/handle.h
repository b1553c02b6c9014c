// Generation-checked handles to objects an engine service owns (physics
// bodies, GPU meshes and textures...).
//
// A handle is an index plus the generation its slot had when the object was
// made; removing the object moves the slot's generation on, so every old handle
// reads as stale from then on, even after the slot is reused. Generation 0 is
// never live, so a default handle is null. Handles are plain values.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

template <class Tag>
struct Handle {
    static constexpr uint32_t kNoIndex = UINT32_MAX;
    uint32_t index = kNoIndex;
    uint32_t generation = 0;

    constexpr bool IsNull() const { return generation == 0 || index == kNoIndex; }
    constexpr explicit operator bool() const { return !IsNull(); }
    constexpr bool operator==(const Handle&) const = default;
    constexpr uint64_t Key() const { return (uint64_t(generation) << 32) | index; }
};

}  // namespace engine

template <class Tag>
struct std::hash<engine::Handle<Tag>> {
    size_t operator()(const engine::Handle<Tag>& h) const noexcept { return std::hash<uint64_t>()(h.Key()); }
};
