// The anti-aliased primitives of the bitmaps: discs and rings, soft rings and glows, thick
// lines with round ends, the angular pattern ring, rounded rectangles (filled, gradient
// filled, framed), the ordered-dither gradient and the 4 x 4 pattern fills, and the
// gradient ramps written for the vector rasterizer's paints. Free of any platform header:
// TDIB forwards its members here, and tests, benchmarks and the gallery draw on plain
// surfaces.
//
// Coordinates are floats relative to the origin with pixel centres on integer values;
// alphas are 0..1 and become weights of 256 x alpha. Everything is clipped to the
// surface's clip rectangle and written through its bound accessors, so the pixel mode
// holds (a weight above 255 goes to the set accessor where a primitive says so).
//
// Hot path: per row, the coverage is computed on float work rows with the vector routines
// of the signal-processing library (LoadIPP must have bound them) and only the final
// integer weights are applied pixel by pixel. Only the rows and columns of the clip are
// computed. Large discs compute coverage only on their edge spans and fill the covered
// middle of each row as a rectangle; glows and thin rings compute only the spans between
// their radii. Work rows of control-sized shapes allocate nothing.
#pragma once

#include <cstdint>

#include "graphics/DIBSurface.h"

namespace vantor {

// ---- Discs, rings and glows ----
// A disc of Radius, or a ring when InnerRadius > 1; both edges are one-pixel ramps ending at
// their radius.
void FillDisc(TDIBSurface& S, TDIBColor Color, float CX, float CY, float Radius, float InnerRadius,
              float Alpha);
// A ring whose opacity rises from InnerRadius to the outer edge (Steep: to the 4th power).
void FillSoftRing(TDIBSurface& S, TDIBColor Color, float CX, float CY, float Radius, float InnerRadius,
                  float Alpha, bool Steep);
// A ring whose opacity falls exponentially from 1 at InnerRadius to 0 at Radius; Curve
// bends it (0 is a straight ramp).
void FillGlow(TDIBSurface& S, TDIBColor Color, float CX, float CY, float Radius, float InnerRadius,
              float Alpha, float Curve);
// The same profile from the centre outwards on an ellipse Radius wide and Radius x YScale
// high.
void FillEllipseGlow(TDIBSurface& S, TDIBColor Color, float CX, float CY, float Radius, float YScale,
                     float Alpha, float Curve);

// ---- Lines ----
// A segment of half width HalfWidth with round ends. Trims bits 8-15 and 24-31 shorten the
// start and the end by (byte / 255) x HalfWidth, each at most half the segment.
void DrawLine(TDIBSurface& S, TDIBColor Color, uint32_t Trims, float Alpha, float HalfWidth, float X1,
              float Y1, float X2, float Y2);
inline constexpr uint32_t LineTrims(int StartByte, int EndByte) {
  return (static_cast<uint32_t>(StartByte & 255) << 8) | (static_cast<uint32_t>(EndByte & 255) << 24);
}

// ---- The angular ring ----
// A disc or ring (the edges of FillDisc) whose opacity follows a triangle wave of Cycles
// periods around the centre. Flags: bit 0 keeps the wave linear (else squared), bit 1
// squares it, bit 2 applies (v (2 - v))^2, bit 3 fades it towards the centre, bit 4
// ripples it along the radius (WaveAmount, WaveSize), bit 5 folds the angle into quadrants.
// Contrast below 0 lowers and rescales the wave, above 0 lifts it.
enum : int {
  arLinear = 1,
  arSquare = 2,
  arSmooth = 4,
  arCentreFade = 8,
  arRipple = 16,
  arQuadrants = 32,
};
void FillAngularRing(TDIBSurface& S, TDIBColor Color, float Cycles, float Contrast, float WaveAmount,
                     float WaveSize, float StartAngle, int Flags, float Alpha, float Radius, float InnerRadius,
                     float CX, float CY);

// ---- Rounded rectangles ----
// Radius is limited to half the smaller side; corners not rounded are square.
void FillRoundRect(TDIBSurface& S, const TRect& Rect, int Radius, TDIBColor Color, int Weight, bool RoundTL,
                   bool RoundTR, bool RoundBL, bool RoundBR);
void FillRoundRectGradient(TDIBSurface& S, const TRect& Rect, int Radius, TDIBColor TopColor, int Weight,
                           TDIBColor BottomColor, bool RoundTL, bool RoundTR, bool RoundBL, bool RoundBR);
void FrameRoundRect(TDIBSurface& S, const TRect& Rect, int Radius, TDIBColor Color, int Weight, int Thickness,
                    bool RoundTL, bool RoundTR, bool RoundBL, bool RoundBR);

// ---- Gradients and patterns ----
// A vertical gradient, ordered-dithered in 4 x 4 blocks. Flags: bit 0 starts it one row
// above the rectangle, bit 1 squares the position, bit 2 keeps the pattern origin (else it
// is the rectangle's top-left for the call, and cleared afterwards).
enum : int { gfFromAbove = 1, gfSquared = 2, gfKeepPattern = 4 };
void GradientFill(TDIBSurface& S, const TRect& Rect, TDIBColor TopColor, int Flags, int Weight,
                  TDIBColor BottomColor);
// The gradient's colour (before the weight) at row Y of a fill of Rect with those flags.
TDIBColor GradientColorAt(const TRect& Rect, TDIBColor TopColor, int Flags, TDIBColor BottomColor, int Y);
// 4 x 4 repeating patterns of three colours: Kind 0 a checkerboard of Color1 and Color3,
// 1 a diagonal hatch Color1, Color2, Color3, Color2, 2 to 4 fixed tiles.
void PatternFill(TDIBSurface& S, const TRect& Rect, TDIBColor Color1, int Kind, TDIBColor Color2,
                 TDIBColor Color3);

// ---- Gradient ramps of the rasterizer's paints ----
// Ramp: 256 entries of four 16-bit values, channel k from byte k of the colours (red,
// green, blue, alpha for the rasterizer's colour order), each 8-bit value x 128.
using TGradientRamp = uint16_t[256][4];
void WriteGradient(TGradientRamp& Ramp, uint32_t Color1, uint32_t Color2, float Shape, int Flags);
// Entries 0..Split-1 from Color1 to Color2 (Shape1), Split..255 from Color2 to Color3 (Shape2).
void WriteGradient3(TGradientRamp& Ramp, uint32_t Color1, uint32_t Color2, uint32_t Color3, int Split,
                    float Shape1, float Shape2, int Flags);
// One colour brightened from From to To (8-bit units, added to bytes 0-2, unclamped).
void WriteShadeGradient(TGradientRamp& Ramp, uint32_t Color, int Flags, float From, float To, float Shape);
// As WriteShadeGradient over entries Start..255 with Flags 2; entries below Start copy
// entry Start.
void WriteShadeGradientFrom(TGradientRamp& Ramp, uint32_t Color, int Start, float From, float To, float Shape);

}  // namespace vantor
