// A stand-in for dsp_ippv2.dll that lacks most routines: one under its plain name,
// one only under the "legacy90" prefix, and the two control routines. The binding
// tests load it in place of the real library.
#include <cstring>

#include "companions/dsp_ippv2/IppTypes.h"

extern "C" {

__declspec(dllexport) IppStatus __stdcall ippsCopy_32f(const Ipp32f* s, Ipp32f* d, int n) {
  std::memmove(d, s, static_cast<size_t>(n) * sizeof(Ipp32f));
  return 0;
}

__declspec(dllexport) IppStatus __stdcall legacy90ippsSet_32s(Ipp32s v, Ipp32s* d, int n) {
  for (int i = 0; i < n; ++i) d[i] = v + 1;  // recognisably this library's
  return 0;
}

__declspec(dllexport) IppStatus __stdcall ippSetFlushToZero(int, unsigned int*) { return 0; }
__declspec(dllexport) IppStatus __stdcall ippSetDenormAreZeros(int) { return 0; }

}  // extern "C"
