// Library services: the flush-to-zero and denormals-are-zero modes of the calling
// thread's SSE control register.
//
// Flush-to-zero only takes effect while the underflow exception is masked, so
// switching it on also masks underflow; the previous underflow mask bit (0 or 1) is
// stored in *pUMask when the caller asks for it. Switching it off leaves the mask as
// it is. Both routines answer ippStsCpuNotSupportedErr on processors without SSE,
// and ippSetDenormAreZeros also on the first SSE processors, which lack the mode.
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

#if VANTOR_HAVE_MXCSR && (defined(__i386__) || defined(__x86_64__))
// The register bits this processor supports; the first SSE processors lack
// denormals-are-zero, and setting an unsupported bit faults.
unsigned SupportedMxcsrBits() {
  alignas(16) unsigned char area[512];
  std::memset(area, 0, sizeof area);
  __asm__ __volatile__("fxsave %0" : "=m"(area));
  unsigned mask;
  std::memcpy(&mask, area + 28, sizeof mask);
  return mask ? mask : 0xFFBFu;  // 0: the processor predates the field (no DAZ)
}
#else
unsigned SupportedMxcsrBits() { return 0xFFFFu; }
#endif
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
  if (value && !(SupportedMxcsrBits() & kDenormalsAreZero)) return ippStsCpuNotSupportedErr;
  unsigned csr = _mm_getcsr();
  csr = value ? (csr | kDenormalsAreZero) : (csr & ~kDenormalsAreZero);
  _mm_setcsr(csr);
  return ippStsNoErr;
#else
  return ippStsCpuNotSupportedErr;
#endif
}

}  // extern "C"
