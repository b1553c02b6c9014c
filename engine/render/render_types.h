// Small value types shared by the render device, its draw list and its users.
#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/reflection_decl.h"

namespace engine {

// An axis-aligned rectangle; origin bottom-left, y up. Screen rectangles are in
// pixels, texture rectangles in pixels or in 0..1 units as each use says.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

// Numbered as scene files and the texture helpers expect: point 0, bilinear 1, trilinear 2.
enum class FilterMode : int { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class WrapMode : int { Repeat = 0, Clamp = 1, Mirror = 2 };

struct SamplerDesc {
    FilterMode filter = FilterMode::Bilinear;
    WrapMode wrap = WrapMode::Repeat;
    bool mipmaps = true;  // keep a mip chain on the GPU (trilinear needs one)
    constexpr bool operator==(const SamplerDesc&) const = default;
};

// An axis-aligned box in 3D.
struct Aabb {
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};
    Vec3 Center() const { return (min + max) * 0.5f; }
    Vec3 Extents() const { return (max - min) * 0.5f; }
    // The box around this box after a transform.
    Aabb Transformed(const Mat4& m) const;
    void Encapsulate(Vec3 p) {
        min = Min(min, p);
        max = Max(max, p);
    }
    void Encapsulate(const Aabb& b) {
        min = Min(min, b.min);
        max = Max(max, b.max);
    }
};

inline Aabb Aabb::Transformed(const Mat4& m) const {
    Vec3 c = m.MultiplyPoint(Center());
    Vec3 e = Extents();
    Vec3 r{std::fabs(m.at(0, 0)) * e.x + std::fabs(m.at(0, 1)) * e.y + std::fabs(m.at(0, 2)) * e.z,
           std::fabs(m.at(1, 0)) * e.x + std::fabs(m.at(1, 1)) * e.y + std::fabs(m.at(1, 2)) * e.z,
           std::fabs(m.at(2, 0)) * e.x + std::fabs(m.at(2, 1)) * e.y + std::fabs(m.at(2, 2)) * e.z};
    return {c - r, c + r};
}

}  // namespace engine

ENGINE_ENUM(engine::FilterMode, {"Point", 0}, {"Bilinear", 1}, {"Trilinear", 2})
ENGINE_ENUM(engine::WrapMode, {"Repeat", 0}, {"Clamp", 1}, {"Mirror", 2})
