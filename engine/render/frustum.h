// The six planes of a camera's view volume, for visibility tests.
#pragma once

#include "engine/core/math.h"
#include "engine/render/render_types.h"

namespace engine {

// A plane n·p + d = 0 with n pointing into the inside (n has unit length).
struct Plane {
    Vec3 normal{0, 1, 0};
    float distance = 0;
    float SignedDistance(Vec3 p) const { return Dot(normal, p) + distance; }
};

struct Frustum {
    // Left, right, bottom, top, near, far.
    Plane planes[6];

    // From a projection * view matrix mapping onto GL clip space (-w..w on every axis).
    static Frustum FromMatrix(const Mat4& viewProjection) {
        Frustum f;
        const Mat4& m = viewProjection;
        auto row = [&](int r, float* out) {
            for (int c = 0; c < 4; ++c) out[c] = m.at(r, c);
        };
        float r0[4], r1[4], r2[4], r3[4];
        row(0, r0);
        row(1, r1);
        row(2, r2);
        row(3, r3);
        auto make = [](const float* a, const float* b, float sign) {
            float p[4];
            for (int i = 0; i < 4; ++i) p[i] = a[i] + sign * b[i];
            Vec3 n{p[0], p[1], p[2]};
            float len = n.Length();
            if (len < 1e-12f) return Plane{};
            return Plane{n / len, p[3] / len};
        };
        f.planes[0] = make(r3, r0, 1);
        f.planes[1] = make(r3, r0, -1);
        f.planes[2] = make(r3, r1, 1);
        f.planes[3] = make(r3, r1, -1);
        f.planes[4] = make(r3, r2, 1);
        f.planes[5] = make(r3, r2, -1);
        return f;
    }

    bool Contains(Vec3 p) const {
        for (const Plane& pl : planes)
            if (pl.SignedDistance(p) < 0) return false;
        return true;
    }

    // False only when the box is entirely outside one plane (may keep a few
    // boxes near the corners that are not really visible).
    bool Intersects(const Aabb& b) const {
        Vec3 c = b.Center(), e = b.Extents();
        for (const Plane& pl : planes) {
            float r = e.x * std::fabs(pl.normal.x) + e.y * std::fabs(pl.normal.y) + e.z * std::fabs(pl.normal.z);
            if (pl.SignedDistance(c) < -r) return false;
        }
        return true;
    }
};

}  // namespace engine
