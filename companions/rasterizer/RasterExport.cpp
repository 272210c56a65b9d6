// The factory export of the signal-processing library (Windows tree only): the library
// links the rasterizer whole, so this symbol lands in its export table.
#include "companions/rasterizer/RasterObject.h"

extern "C" __declspec(dllexport) TRasterObject* __stdcall AggCreateInstance(void) {
  return VantorCreateRasterObject();
}
