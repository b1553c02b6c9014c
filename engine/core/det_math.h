// The transcendental functions the simulation calls, the same to the bit on
// every platform.
//
// The C libraries round sin, cos, atan2, exp and pow differently in the last
// bit (glibc on the desktop, the browser build's own library), and a run
// replayed on the other platform then drifts apart. These are computed in
// double precision from + - * / and sqrt alone, which IEEE 754 rounds the same
// everywhere (the build keeps the compiler from fusing multiply-adds:
// -ffp-contract=off), and rounded to float once at the end: within an ulp of
// the exact value, usually the nearest float.
//
// Plain C entry points (crush_sinf...) too: the physics library is compiled
// with its calls of sinf, cosf and the rest renamed to these (cmake/Bullet.cmake).
#pragma once

namespace engine::det {

float Sin(float x);
float Cos(float x);
float Tan(float x);
float Asin(float x);  // x clamped to [-1, 1]
float Acos(float x);  // x clamped to [-1, 1]
float Atan(float x);
float Atan2(float y, float x);
float Exp(float x);
float Log(float x);
float Pow(float x, float y);

}  // namespace engine::det

extern "C" {
float crush_sinf(float x);
float crush_cosf(float x);
float crush_tanf(float x);
float crush_asinf(float x);
float crush_acosf(float x);
float crush_atanf(float x);
float crush_atan2f(float y, float x);
float crush_expf(float x);
float crush_logf(float x);
float crush_powf(float x, float y);
}
