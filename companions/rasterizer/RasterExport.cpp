// The factory export of the signal-processing library (Windows tree only): the library
// links the rasterizer whole, so this object and its export directive land in it.
//
// A __stdcall function is named AggCreateInstance@0 by the 32-bit linker; hosts look the
// factory up by its plain name, so the export directive below publishes it undecorated.
#include "companions/rasterizer/RasterObject.h"

extern "C" TRasterObject* __stdcall AggCreateInstance(void) {
  return VantorCreateRasterObject();
}

#if defined(__i386__)
__asm__(".section .drectve\n\t.ascii \" -export:AggCreateInstance=AggCreateInstance@0\"\n\t.text");
#else
__asm__(".section .drectve\n\t.ascii \" -export:AggCreateInstance\"\n\t.text");
#endif
