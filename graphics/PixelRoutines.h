// Row kernels behind the bitmaps' blends, fills and gradients.
//
// Pixels are 32-bit TDIBColor values (blue, green, red, alpha in memory order) or, where
// a name ends in 24, three bytes blue, green, red. Every kernel works in 16-bit lanes with
// SSE2, two or four pixels per step (sixteen for the 3-byte rows, a whole number of
// vectors), and finishes the row pixel by pixel with the functions of PixelScalar.h, which
// define the results exactly. Source and destination may be the same memory (not
// partially overlapping). Pointers need no alignment. Nothing allocates.
//
// The Rows kernels walk a rectangle: Rows rows of Width pixels, the row starts SrcStride
// and DstStride bytes apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/DIBFormat.h"

namespace vantor {

// d = s + (d + 1) x (255 - s.alpha) / 256 in all four channels (premultiplied over).
void OverRows(const void* Src, void* Dst, int Width, int Rows, ptrdiff_t SrcStride,
              ptrdiff_t DstStride);
// s' = s x Weight / 256 in all four channels (Weight 1..255), then over as above.
void ScaledOverRows(const void* Src, void* Dst, int Width, int Rows, ptrdiff_t SrcStride,
                    ptrdiff_t DstStride, int Weight);
// d = d + (s - d) x Weight / 256 in all four channels (Weight limited to 0..256).
void LerpRows(const void* Src, void* Dst, int Width, int Rows, ptrdiff_t SrcStride,
              ptrdiff_t DstStride, int Weight);

// d = min(255, s x Factor / 256) in all four channels (Factor limited to 0..65535).
void ScaleRow(const void* Src, void* Dst, int Count, int Factor);

// 3-byte pixels: d = s x Keep / 256 + Add per channel (Keep[0..2], Add[0..2] used).
void BlendRow24(const void* Src, void* Dst, int Count, const uint16_t Keep[4],
                const uint16_t Add[4]);
// d = (Add + Keep x s) / 256 per channel, Keep limited to 256 and the sum to 65535.
// A fill of colour c at weight w uses Keep = 256 - w and Add = c x w.
void BlendRow32(const void* Src, void* Dst, int Count, const uint16_t Keep[4],
                const uint16_t Add[4]);

// Stores Color in one pixel per row, Rows times, Stride bytes apart.
void FillColumn(void* Dst, TDIBColor Color, int Rows, ptrdiff_t Stride);
// d[i] = Pattern[i and 3].
void FillPatternRow(const TDIBColor Pattern[4], void* Dst, int Count);
// d[i] = min(255, s[i] + Pattern[i and 3]) and max(0, s[i] - Pattern[i and 3]) per byte.
void AddPatternRow(const void* Src, void* Dst, int Count, const TDIBColor Pattern[4]);
void SubtractPatternRow(const void* Src, void* Dst, int Count, const TDIBColor Pattern[4]);
// Per-pixel weights w = Weights[i]: every byte of d[i] = d + (c - d) x w / 256 (Lerp of
// PixelScalar.h) for 1 <= w <= 256, Color itself for w above 256 (a set), d[i] untouched
// for w <= 0.
void BlendWeightsRow(void* Dst, int Count, const int32_t* Weights, TDIBColor Color);
// w = Weights[i] limited to 0..255; every byte of d[i] = min(255, s[i] byte + w).
void AddGreyRow(const void* Src, void* Dst, int Count, const int32_t* Weights);

// 3-byte pixels: per byte min(255, s + c) and max(0, s - c) with c the colour's bytes.
void AddColorRow24(const void* Src, void* Dst, int Count, TDIBColor Color);
void SubtractColorRow24(const void* Src, void* Dst, int Count, TDIBColor Color);

// Colour channels become round(c x a / 255); alpha stays.
void PremultiplyRow(const void* Src, void* Dst, int Count);
// Pixels with 0 < alpha < 255: colour channels become min(255, c x 255 / alpha).
void UnpremultiplyRow(const void* Src, void* Dst, int Count);
// ORs FF000000 hex into every pixel.
void SetOpaqueRow(void* Dst, int Count);
// 3-byte to 4-byte pixels with alpha 255, and back (alpha dropped).
void Copy24To32Row(const void* Src, void* Dst, int Count);
void Copy32To24Row(const void* Src, void* Dst, int Count);

// Gradient ramps: Count (at most 256) entries of four 16-bit channel values, entry i = 128 x
// (Start + (End - Start) x t_i) per channel, rounded and limited to the int16 range,
// where t_i = i / (Count - 1) shaped by Shape and Flags:
//   Shape 0 keeps t; Shape > 0 gives t + s x (t^3 - t); Shape < 0 gives
//   1 - (u + |s| x (u^3 - u)) with u = 1 - t; Flags bit 1 (with Shape not 0) uses
//   (e^(4 s t) - 1) / (e^(4 s) - 1) instead; Flags bit 0 then applies t = (t (2 - t))^2.
// Channel k of an entry comes from byte k of the colours (Start, End in 8-bit units; they
// may lie outside 0..255).
void BuildGradientRamp(int16_t* Entries, int Count, const float Start[4], const float End[4],
                       float Shape, int Flags);
// The shaped position row alone (Count values, first 0 and last 1 unshaped).
void ShapeRampPositions(float* T, int Count, float Shape, int Flags);

}  // namespace vantor
