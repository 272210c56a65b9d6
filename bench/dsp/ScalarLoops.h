// Plain scalar loops with the same results as the library's paint-path kernels: the
// baselines of the benchmark. Compiled without auto-vectorization, as one pixel at a
// time.
#pragma once

#include <cstdint>

namespace dspbench {

void ScalarCopyC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int w, int h);
void ScalarSetC3(const uint8_t value[3], uint8_t* dst, int step, int w, int h);
void ScalarOverPremulC4(const uint8_t* a, const uint8_t* b, uint8_t* dst, int step, int w, int h,
                        int alpha1);
void ScalarPremulAC4(uint8_t* p, int step, int w, int h);
// Mask mw x mh centred (anchor (mw-1)/2, (mh-1)/2); src has the border around the region.
void ScalarBoxC4(const uint8_t* src, uint8_t* dst, int step, int w, int h, int mw, int mh);
// Bilinear with the square-pixel convention, edges replicated; dst is dw x dh.
void ScalarLinearResizeC4(const uint8_t* src, int sw, int sh, int srcStep, uint8_t* dst, int dw,
                          int dh, int dstStep, double fx, double fy);
void ScalarMulC(const float* src, float c, float* dst, int n);
void ScalarSqrt(const float* src, float* dst, int n);

}  // namespace dspbench
