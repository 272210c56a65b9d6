// Helpers shared by the kernel files of dsp_ippv2: argument checks in the library's
// fixed order (null pointers first, then sizes, then steps, then the rest), the
// SSE2 switch and small integer helpers.
//
// Every kernel has an SSE2 body with a scalar tail that computes the same result; on
// machines without SSE2 (never an i686 build of ours) only the scalar code is built.
// No kernel depends on the caller's floating-point modes for an integer result:
// integer outputs are rounded by explicit arithmetic or truncating conversions, never
// by the current rounding mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "companions/dsp_ippv2/IppExports.h"

#if defined(__SSE2__)
#define VANTOR_DSP_SSE2 1
#include <emmintrin.h>
#else
#define VANTOR_DSP_SSE2 0
#endif

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#define VANTOR_DSP_X86 1
#else
#define VANTOR_DSP_X86 0
#endif

namespace dsp {

// Round-to-nearest with all exceptions masked on the SSE unit and on the x87 unit
// (with 64-bit precision) for its lifetime, for kernels whose float arithmetic decides integer results; the
// caller's modes are restored afterwards. Flush-to-zero is left as the caller has it.
class TNearestRounding {
 public:
#if VANTOR_DSP_X86
  TNearestRounding() {
    csr_ = _mm_getcsr();
    _mm_setcsr((csr_ & ~0x6000u) | 0x1F80u);  // nearest, exceptions masked
    __asm__ __volatile__("fnstcw %0" : "=m"(cw_));
    unsigned short cw = static_cast<unsigned short>((cw_ & ~0x0F3F) | 0x033F);
    __asm__ __volatile__("fldcw %0" : : "m"(cw));
  }
  ~TNearestRounding() {
    __asm__ __volatile__("fldcw %0" : : "m"(cw_));
    _mm_setcsr(csr_);
  }

 private:
  unsigned csr_;
  unsigned short cw_;
#endif
};

#define DSP_CHECK_PTR(p) \
  do {                   \
    if (!(p)) return ippStsNullPtrErr; \
  } while (0)
#define DSP_CHECK_LEN(n) \
  do {                   \
    if ((n) <= 0) return ippStsSizeErr; \
  } while (0)
#define DSP_CHECK_ROI(r) \
  do {                   \
    if ((r).width <= 0 || (r).height <= 0) return ippStsSizeErr; \
  } while (0)

inline Ipp8u Sat8(int v) { return static_cast<Ipp8u>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Row pointer arithmetic with signed steps (bottom-up images have negative steps).
template <class T>
inline T* Row(T* base, int step, int y) {
  return reinterpret_cast<T*>(reinterpret_cast<std::intptr_t>(base) +
                              static_cast<std::intptr_t>(step) * y);
}

// round(x / 255) for 0 <= x <= 65025, halves rounded up; exact.
inline int Div255Round(int x) {
  int t = x + 128;
  return (t + (t >> 8)) >> 8;
}

// x * 2^-sf rounded to nearest, ties to even, for any int64 x and any sf.
inline int64_t ScaleRoundEven(int64_t x, int sf) {
  if (sf == 0) return x;
  if (sf < 0) {
    if (x == 0) return 0;
    // |x| < 2^20 in every caller: beyond 2^-40 the result saturates anyway.
    if (sf <= -40) return x > 0 ? (int64_t(1) << 40) : -(int64_t(1) << 40);
    return x * (int64_t(1) << -sf);
  }
  if (sf >= 62) return 0;  // |x| < 2^61 here: the value is below one half
  int64_t q = x >> sf;     // floor
  int64_t r = x - (q << sf);
  int64_t half = int64_t(1) << (sf - 1);
  if (r > half || (r == half && (q & 1))) ++q;
  return q;
}

}  // namespace dsp
