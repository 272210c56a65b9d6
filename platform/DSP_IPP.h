// The signal-processing routines, bound by name from dsp_ippv2.dll.
//
// Each routine the system calls has a process-wide pointer of the same name in
// namespace vantor, with the routine's standard signature (see IppTypes.h):
//   vantor::ippiCopy_8u_C4R(src, srcStep, dst, dstStep, size);
// LoadIPP loads the library from the shared folders and binds every pointer once, at
// unit start-up, before any graphics unit starts; callers then call the pointers
// without testing them. A routine the library lacks leaves its pointer empty and is
// named on the debugger output. In the Windows tree, after binding, the library start
// sets the calling thread's floating-point modes: flush-to-zero and
// denormals-are-zero, all x87 exceptions masked with 64-bit precision, and the SSE
// control register 9F80 hex (unless StoredSSEControl is FFFFFFFF hex). Nothing of ours
// relies on those modes later: the library's kernels give the same integer results
// under any modes.
//
// In the native tree (no DLL) the same pointers are bound to the kernels linked into
// the program, and the floating-point modes are left alone.
#pragma once

#include <cstdint>

#include "companions/dsp_ippv2/IppTypes.h"

namespace vantor {

#define VANTOR_IPP_POINTER(name, params) extern ::name##_fn name;
VANTOR_IPP_ROUTINES(VANTOR_IPP_POINTER)
#undef VANTOR_IPP_POINTER

// True when the library is loaded and every routine was found. Returns at once when
// the library is already loaded.
bool LoadIPP();

// Pointer = the library's export Name, else its export "legacy90" + Name. When both
// are missing: frees the library when UnloadOnFailure is set, writes
// "IPP function not found: " + Name to the debugger output and returns false.
bool BindIPP(void*& Pointer, const char* Name, bool UnloadOnFailure);
template <class F>
bool BindIPP(F*& Pointer, const char* Name, bool UnloadOnFailure) {
  void* p = reinterpret_cast<void*>(Pointer);
  bool ok = BindIPP(p, Name, UnloadOnFailure);
  Pointer = reinterpret_cast<F*>(p);
  return ok;
}

// Frees the library and clears its handle (unit finalization). The pointers are left
// as they are: nothing may call them afterwards.
void UnloadIPP();

// The library's module handle (an HMODULE), or nullptr when it is not loaded. The
// rasterizer factory AggCreateInstance is looked up in the same library.
void* IPPLibraryHandle();
// An export of the loaded library by name, or nullptr.
void* IPPLibraryProc(const char* Name);

// The SSE control value the library start loads; FFFFFFFF hex leaves the register
// as the host set it.
extern uint32_t StoredSSEControl;

// Where the debugger-output line of a missing routine goes (tests replace it).
using TIPPDebugOutput = void (*)(const char* text);
extern TIPPDebugOutput IPPDebugOutput;

}  // namespace vantor
