// Plain per-pixel loops of the results the bitmap operations give, the benchmark's
// baselines (compiled without vectorisation).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor::dibbench {

// 32-bit rows, Stride bytes apart; Color and Weight as TDIB::FillRect in pmNormal.
void PlainFill(uint8_t* Bits, int Width, int Height, ptrdiff_t Stride, uint32_t Color, int Weight);
// Premultiplied over of Src onto Dst (Weight 256), the source scaled first (1..255).
void PlainAlphaBlend(const uint8_t* Src, uint8_t* Dst, int Width, int Height, ptrdiff_t SrcStride,
                     ptrdiff_t DstStride, int Weight);
void PlainCopy(const uint8_t* Src, uint8_t* Dst, int Width, int Height, ptrdiff_t SrcStride, ptrdiff_t DstStride);
void PlainPremultiply(uint8_t* Bits, int Width, int Height, ptrdiff_t Stride);
// Nearest-neighbour enlargement by 2 (each source pixel becomes a 2 x 2 block).
void PlainDouble(const uint8_t* Src, uint8_t* Dst, int Width, int Height, ptrdiff_t SrcStride, ptrdiff_t DstStride);
// Separable cubic enlargement by 2 (Catmull-Rom, edges replicated): a speed reference.
void PlainCubicDouble(const uint8_t* Src, uint8_t* Dst, int Width, int Height, ptrdiff_t SrcStride,
                      ptrdiff_t DstStride);

}  // namespace vantor::dibbench
