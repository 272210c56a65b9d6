// Small types of the bitmap cores: the framework's rectangle (left, top, right, bottom;
// right and bottom exclusive; a header without platform dependencies) and the pixel
// write modes.
#pragma once

#include "vcl/Types.h"

namespace vantor {

using vcl::Intersect;
using vcl::TPoint;
using vcl::TRect;

// How the set and blend accessors write a pixel.
enum TPixelMode : int { pmNormal = 0, pmAdd = 1, pmSubtract = 2, pmChannel = 3 };

}  // namespace vantor
