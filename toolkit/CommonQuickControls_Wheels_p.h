// Colour rules of the knobs, shared by their model and their painter.
#pragma once

#include <cstdint>

#include "vcl/Colors.h"

namespace vantor {

// 0.299 R + 0.587 G + 0.114 B, 0..255.
double WheelLuma(vcl::TColor C);
// Adds D to red, green and blue, each limited to 0..255.
vcl::TColor WheelBrighten(vcl::TColor C, int D);
// A + (B - A) ... per channel: B + (A - B) x W / 256.
vcl::TColor WheelMix(vcl::TColor A, vcl::TColor B, int W);
// The rail colour darkened by its luma x 80 / 256.
vcl::TColor WheelRailShade(vcl::TColor Rail);
// The gear outline colour brightened by luma x 112 / 256, its lightness raised by half.
vcl::TColor WheelHighlightColor(vcl::TColor GearOut);
// Hue, saturation and lightness (0..1 each) to a colour.
vcl::TColor WheelHSLToColor(double H, double S, double L);
// C moved away from Background until their lumas differ by at least Need (of 256),
// brightening by Up or darkening by Down steps.
vcl::TColor WheelContrastColor(vcl::TColor C, vcl::TColor Background, int Up, int Down);

}  // namespace vantor
