// The classic, bitmap-era frame styles of buttons (FS_Gol3D to FS_GolFlatOld of
// TBtnFrameStyle): each is one routine of one-pixel bevel lines, fills and row gradients
// over a pixel surface, from the shades of the button colour and the down state. Free of
// any platform header.
//
// Every pixel these routines write is opaque (alpha 255), so the result is a valid
// premultiplied 32-bit picture whatever was below. Rectangles are left, top, right,
// bottom with right and bottom exclusive; everything is clipped to the surface's clip.
#pragma once

#include "graphics/DIBSurface.h"
#include "platform/QuickDispMetrics.h"
#include "vcl/Colors.h"

namespace vantor {

using vcl::TColor;

// Shades of one colour for bevels: Dark and Light are Base brightened by -round and
// +round of ShadeAmount = Depth x luma(Base) / 256 (luma 0..255). Colours are red-low
// (the framework's colour order, no system colours).
struct TColorShades {
  TColor Base = 0;
  TColor Dark = 0;
  TColor Light = 0;
  float ShadeAmount = 0;
};
TColorShades MakeColorShades(TColor Base, int Depth = 86);

// Paints the classic frame Style (a TBtnFrameStyle) into Rect; FS_Bitmap, FS_Transparent
// and the vector styles paint nothing. Down is the button's down state. FS_FlatBorder
// takes its line width from Metrics (MainMetrics when null, 1 without either).
void PaintClassicFrame(int Style, TDIBSurface& S, const TRect& Rect, bool Down, const TColorShades& Shades,
                       const TDispMetrics* Metrics = nullptr);

// The row gradient of FS_GolGradient: row k of n gets, per channel,
// Top + (((Bottom - Top) x (k x 256 div (n - 1))) asr 8); nothing for one row or fewer.
void ClassicVerticalGradient(TDIBSurface& S, const TRect& Rect, TColor Top, TColor Bottom);

}  // namespace vantor
