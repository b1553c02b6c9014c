// Included before every source of the physics library (cmake/Bullet.cmake):
// its calls of the C library's float functions go to ours, which round the
// same on every platform. The system's headers come first, untouched, so
// only the library's own calls are renamed.
#pragma once

#include <math.h>

#ifdef __cplusplus
#include <cmath>
#endif

#include "engine/core/det_math.h"

#define sinf crush_sinf
#define cosf crush_cosf
#define tanf crush_tanf
#define asinf crush_asinf
#define acosf crush_acosf
#define atanf crush_atanf
#define atan2f crush_atan2f
#define expf crush_expf
#define logf crush_logf
#define powf crush_powf
