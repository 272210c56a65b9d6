// The branch-free cut of short sides with several sides in the lanes of vector registers
// (Cells.cpp for SSE2, CellsAvx2.cpp for AVX2, chosen at run time). A kernel takes the
// sides of consecutive points, cuts every one that is short (at most two rows high and one
// pixel wide) and inside the clip into the grid, and gives a bit per side it left to the
// caller (long sides, sides reaching out of the clip). Sides of no height add nothing. The
// medium kernel does the same for sides of up to three rows and five cells.
#pragma once

#include <cstdint>

namespace vantor::raster {

// Touched bits written 16 at a time: the same bits as the grid's own words (x86 is
// little-endian), through a type that may alias them.
#if defined(__GNUC__)
using TouchedWord16 = uint16_t __attribute__((may_alias));
#else
using TouchedWord16 = uint16_t;
#endif

struct ShortSidesGrid {
  uint32_t* cells;       // cover, area per cell
  TouchedWord16* bits;   // touched bits, row after row
  int32_t left, top;     // column and row of the grid's first cell
  int32_t rowCells;      // 2 x width
  int32_t rowBits;       // touched bits per row
  bool clipped;          // points may lie outside the clip below
  int32_t clipL, clipT, clipR, clipB;  // sub-pixel units; sides with a point x < clipL,
                                       // x >= clipR, y < clipT or y > clipB are left
};

// Cuts `batches` batches of sides: batch b is the sides of points p[w b] .. p[w b + w] of
// w = 4 (SSE2) or 8 (AVX2) sides, and left[b] gets its bits.
using ShortSidesKernel = void (*)(const ShortSidesGrid& g, const int32_t* p, uint32_t batches, uint8_t* left);
void CutShortSides4(const ShortSidesGrid& g, const int32_t* p, uint32_t batches, uint8_t* left);
void CutShortSides8Avx2(const ShortSidesGrid& g, const int32_t* p, uint32_t batches, uint8_t* left);
// The same for medium sides (at most three rows, under four pixels wide, at most five
// cells), eight at a time with AVX2.
void CutMediumSides8Avx2(const ShortSidesGrid& g, const int32_t* p, uint32_t batches, uint8_t* left);

}  // namespace vantor::raster
