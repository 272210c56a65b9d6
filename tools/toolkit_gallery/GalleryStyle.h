// Colours shared by the gallery's pages: a dark page, light labels and a mid blue-grey
// for the shapes (framework colours are red-low, bitmap colours blue-low).
#pragma once

#include "graphics/DIBSurface.h"
#include "vcl/Colors.h"

namespace toolkit_gallery {

inline constexpr vcl::TColor kPageColor = 0x302A26;         // red 38, green 42, blue 48
inline constexpr vantor::TDIBColor kPageDIBColor = 0xFF262A30;
inline constexpr vantor::TDIBColor kLabelColor = 0xFFB4BAC4;
inline constexpr vcl::TColor kShapeColor = 0x8E6E58;        // red 88, green 110, blue 142
inline constexpr vcl::TColor kClassicColor = 0xB4A696;      // red 150, green 166, blue 180
inline constexpr vcl::TColor kAccentColor = 0x3C8CD2;       // red 210, green 140, blue 60

}  // namespace toolkit_gallery
