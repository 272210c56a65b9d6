/*
 * Binds a fixed list of routines to process-wide pointers by name, from a DLL on Windows and from
 * linked-in kernels elsewhere. LoadIPP obtains the handle first, because FindExport finds nothing
 * on Windows without it, then binds the pointers and finally sets the floating-point modes through
 * two of them. The shared handle marks the loaded state: a second LoadIPP returns at once until
 * UnloadIPP clears it.
 */
#include "platform/DSP_IPP.h"

#include <string>

#if defined(_WIN32)
#include <windows.h>

#include "platform/CVLibrary.h"
#include "vcl/SysInit.h"
#include "vcl/System.h"
#else
#include "companions/dsp_ippv2/IppExports.h"
#endif

namespace vantor {

#define VANTOR_IPP_DEFINE(name, params) ::name##_fn name = nullptr;
VANTOR_IPP_ROUTINES(VANTOR_IPP_DEFINE)
#undef VANTOR_IPP_DEFINE

// The library's start sets FTZ and masks all exceptions with round-to-nearest.
uint32_t StoredSSEControl = 0x9F80;

namespace {

void DefaultDebugOutput(const char* text) {
#if defined(_WIN32)
  vcl::DebugOutput(text);
#else
  (void)text;
#endif
}

void* libraryHandle = nullptr;

void* FindExport(const char* name) {
#if defined(_WIN32)
  if (!libraryHandle) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(libraryHandle), name));
#else
  // The kernels are linked in: the table below stands for the library's exports.
  struct TEntry {
    const char* Name;
    void* Proc;
  };
// The leading :: picks the linked-in kernel; without it the name would mean the pointer of the
// same name in this namespace.
#define VANTOR_IPP_ENTRY(n, params) {#n, reinterpret_cast<void*>(&::n)},
  static const TEntry entries[] = {VANTOR_IPP_ROUTINES(VANTOR_IPP_ENTRY)};
#undef VANTOR_IPP_ENTRY
  for (const TEntry& e : entries)
    if (std::string(e.Name) == name) return e.Proc;
  return nullptr;
#endif
}

void FreeLibraryHandle() {
#if defined(_WIN32)
  if (libraryHandle) FreeLibrary(static_cast<HMODULE>(libraryHandle));
#endif
  libraryHandle = nullptr;
}

#if defined(_WIN32) && (defined(__i386__) || defined(__x86_64__))
// Runs after binding because it calls two of the bound pointers; each is tested, since a missing
// routine leaves its pointer null.
void LoadControlWords() {
  if (ippSetFlushToZero) ippSetFlushToZero(1, nullptr);
  if (ippSetDenormAreZeros) ippSetDenormAreZeros(1);
  // All x87 exceptions masked, 64-bit precision, round to nearest.
  const unsigned short x87 = 0x033F;
  // Pending x87 exceptions are cleared first, so that none of them fires when the new control word
  // is loaded.
  __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(x87));
  if (StoredSSEControl != 0xFFFFFFFFu) {
    unsigned int sse = 0x9F80;
    __asm__ __volatile__("ldmxcsr %0" : : "m"(sse));
  }
}
#else
void LoadControlWords() {}
#endif

#if defined(_WIN32)
void InitUnit() { LoadIPP(); }
void FiniUnit() { UnloadIPP(); }
vcl::TUnitRegistration registration("DSP_IPP", vcl::urRuntime, &InitUnit, &FiniUnit);
#endif

}  // namespace

TIPPDebugOutput IPPDebugOutput = &DefaultDebugOutput;

bool BindIPP(void*& Pointer, const char* Name, bool UnloadOnFailure) {
  Pointer = FindExport(Name);
  if (!Pointer) Pointer = FindExport((std::string("legacy90") + Name).c_str());
  if (Pointer) return true;
  if (UnloadOnFailure) FreeLibraryHandle();
  IPPDebugOutput((std::string("IPP function not found: ") + Name + "\n").c_str());
  return false;
}

bool LoadIPP() {
  if (libraryHandle) return true;
#if defined(_WIN32)
  // LoadSharedLibrary computes the shared folders itself, so this does not depend on the order in
  // which the two units start.
  libraryHandle = LoadSharedLibrary(L"dsp_ippv2.dll", true);
  if (!libraryHandle) return false;
#else
  static int linkedIn;  // any non-null value: the kernels are part of the program
  libraryHandle = &linkedIn;
#endif
  bool all = true;
// &= does not short-circuit, and false keeps the library loaded, so one missing routine does not
// stop the rest from being bound.
#define VANTOR_IPP_BIND(name, params) all &= BindIPP(name, #name, false);
  VANTOR_IPP_ROUTINES(VANTOR_IPP_BIND)
#undef VANTOR_IPP_BIND
  LoadControlWords();
  return all;
}

void UnloadIPP() { FreeLibraryHandle(); }

void* IPPLibraryHandle() { return libraryHandle; }

void* IPPLibraryProc(const char* Name) { return Name ? FindExport(Name) : nullptr; }

}  // namespace vantor
