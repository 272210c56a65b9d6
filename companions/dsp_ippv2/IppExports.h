// The library's side of IppTypes.h: declarations of the exported routines, for the
// kernels that define them and for code linked with the kernels directly (the native
// tree's binding and tests). Users inside the plugin call them through DSP_IPP.
#pragma once

#include "companions/dsp_ippv2/IppTypes.h"

#if defined(_WIN32)
#define IPP_EXPORT __declspec(dllexport)
#else
#define IPP_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
#define VANTOR_IPP_DECLARE(name, params) IPP_EXPORT IppStatus IPP_STDCALL name params;
VANTOR_IPP_ROUTINES(VANTOR_IPP_DECLARE)
#undef VANTOR_IPP_DECLARE
}
