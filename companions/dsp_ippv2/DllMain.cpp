// dsp_ippv2.dll: the signal-processing routines (see IppTypes.h) and the rasterizer
// factory, exported by plain name. The library keeps no global state of its own;
// loading and unloading need no work.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
