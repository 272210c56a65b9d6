// Library services: the flush-to-zero and denormals-are-zero modes of the calling
// thread's SSE control register.
//
// Flush-to-zero only takes effect while the underflow exception is masked, so
// switching it on also masks underflow; the previous underflow mask bit (0 or 1) is
// stored in *pUMask when the caller asks for it. Switching it off leaves the mask as
// it is. Both routines answer ippStsCpuNotSupportedErr on processors without SSE.
#include "companions/dsp_ippv2/Kernels_p.h"

#if defined(__SSE__) || defined(__SSE2__) || defined(_M_IX86) || defined(_M_X64)
#include <xmmintrin.h>
#define VANTOR_HAVE_MXCSR 1
#else
#define VANTOR_HAVE_MXCSR 0
#endif

namespace {
constexpr unsigned kFlushToZero = 0x8000;   // bit 15
constexpr unsigned kUnderflowMask = 0x0800;  // bit 11
constexpr unsigned kDenormalsAreZero = 0x0040;  // bit 6
}  // namespace

extern "C" {

IPP_EXPORT IppStatus IPP_STDCALL ippSetFlushToZero(int value, unsigned int* pUMask) {
#if VANTOR_HAVE_MXCSR
  unsigned csr = _mm_getcsr();
  if (value) {
    if (pUMask) *pUMask = (csr & kUnderflowMask) ? 1u : 0u;
    csr |= kFlushToZero | kUnderflowMask;
  } else {
    csr &= ~kFlushToZero;
  }
  _mm_setcsr(csr);
  return ippStsNoErr;
#else
  return ippStsCpuNotSupportedErr;
#endif
}

IPP_EXPORT IppStatus IPP_STDCALL ippSetDenormAreZeros(int value) {
#if VANTOR_HAVE_MXCSR
  unsigned csr = _mm_getcsr();
  csr = value ? (csr | kDenormalsAreZero) : (csr & ~kDenormalsAreZero);
  _mm_setcsr(csr);
  return ippStsNoErr;
#else
  return ippStsCpuNotSupportedErr;
#endif
}

}  // extern "C"
