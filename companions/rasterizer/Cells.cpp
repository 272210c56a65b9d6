// Cell accumulation: lines in sub-pixel units become (cover, area) cells.
//
// Every line is first put in increasing y (its sign remembered), so that an edge shared by
// two shapes - traversed in opposite directions - is cut at exactly the same points in
// both; their coverages then add up to a whole pixel. Lines are cut at every row boundary,
// then at every column boundary inside a row, with crossing points rounded to the nearest
// sub-pixel unit from the canonical end points. Lines are stored as clipped edges; the
// sweep (Sweep.cpp) cuts them into the cells of one band of rows at a time, computing
// where an edge enters a band from the same formula as the row-by-row stepping, so the
// cells do not depend on the banding. The short sides of a whole shape may instead be cut
// in vector lanes (ShortSides_p.h), with the same arithmetic.
#include "companions/rasterizer/RasterCore.h"
#include "companions/rasterizer/PixelPath.h"
#include "companions/rasterizer/ShortSides_p.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantor::raster {
namespace {

constexpr int32_t kDefaultClip = 1 << 15;  // the clip box before SetClipBox
// Row pieces at most this many sub-pixels wide cross at most two column boundaries.
constexpr uint32_t kNarrow = 2047;

// Whether most of a shape's first sides are medium (at most three rows, under four pixels
// wide, at most four boundaries crossed) and enough of them longer than short: such
// shapes (large finely flattened curves) are cut in lanes by the medium kernel.
bool MostlyMedium(const int32_t* xy, const uint32_t* ends, size_t contours) {
  constexpr int kSample = 16;
  constexpr int32_t kShift = CellRasterizer::kShift, kOne = CellRasterizer::kOne;
  int sampled = 0, medium = 0, shortOnes = 0;
  uint32_t begin = 0;
  for (size_t c = 0; c < contours && sampled < kSample; ++c) {
    const uint32_t end = ends[c];
    for (uint32_t i = begin; end - begin >= 2 && i < end && sampled < kSample; ++i) {
      const uint32_t j = i + 1 < end ? i + 1 : begin;
      int32_t ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[2 * j], by = xy[2 * j + 1];
      if (ay == by) continue;
      if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
      }
      ++sampled;
      const int64_t adx = std::abs(static_cast<int64_t>(bx) - ax);
      const int64_t rows = ((static_cast<int64_t>(by) - 1) >> kShift) - (ay >> kShift);
      const int64_t cols = std::abs(static_cast<int64_t>(bx >> kShift) - (ax >> kShift));
      // The look ends as soon as the answer is no (most shapes of many sides have short ones).
      if (rows > 2 || adx >= 4 * kOne || rows + cols > 4) {
        if (4 * (sampled - medium) > kSample) return false;
        continue;
      }
      ++medium;
      shortOnes += rows <= 1 && adx <= kOne;
      if (2 * shortOnes > kSample) return false;
    }
    begin = end;
  }
  return sampled == kSample && 4 * medium >= 3 * kSample && 2 * (medium - shortOnes) >= kSample;
}

// Rounded a * b / c for c > 0 (the products stay far inside 64 bits).
inline int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
  int64_t p = a * b;
  return p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
}

}  // namespace

CellRasterizer::CellRasterizer() {
  clipL_ = clipT_ = -kDefaultClip;
  clipR_ = clipB_ = kDefaultClip;
  Reset();
}

void CellRasterizer::Reset() {
  edges_.clear();
  droppedRight_ = false;
  minY_ = minX_ = INT_MAX;
  maxY_ = maxX_ = INT_MIN;
}

void CellRasterizer::SetClipBox(int left, int top, int right, int bottom) {
  clipL_ = std::clamp(left, -kLimit, kLimit);
  clipT_ = std::clamp(top, -kLimit, kLimit);
  clipR_ = std::clamp(right, -kLimit, kLimit);
  clipB_ = std::clamp(bottom, -kLimit, kLimit);
}

void CellRasterizer::ClipBox(int& left, int& top, int& right, int& bottom) const {
  left = clipL_;
  top = clipT_;
  right = clipR_;
  bottom = clipB_;
}

void CellRasterizer::AddLine(double x1, double y1, double x2, double y2) {
  AddLineSub(ToSub(x1), ToSub(y1), ToSub(x2), ToSub(y2));
}

// Adds to cell ex of a row of the grid. The sums wrap instead of overflowing; only
// thousands of edges piled into one pixel get there.
inline void CellRasterizer::AddCell(const GridRow& row, int32_t ex, int32_t cover, int32_t area) {
  const int32_t x = ex - gridLeft_;
  uint32_t* c = row.cells + 2 * x;
  c[0] += static_cast<uint32_t>(cover);
  c[1] += static_cast<uint32_t>(area);
  row.bits[x / kBits] |= Bits{1} << (x % kBits);
}

inline CellRasterizer::GridRow CellRasterizer::RowOf(int32_t ey) {
  const size_t row = static_cast<size_t>(ey - bandTop_);
  return {grid_.data() + row * gridWidth_ * 2, touched_.data() + row * bitWords_, row};
}

inline void CellRasterizer::PushEdge(const Edge& e) {
  if (direct_) {  // SweepPolygonsSub's grid is set up: no storing
    AddEdge(e);
    return;
  }
  edges_.push_back(e);
  minX_ = std::min(minX_, std::min(e.x1, e.x2));
  maxX_ = std::max(maxX_, std::max(e.x1, e.x2));
  minY_ = std::min(minY_, e.y1 >> kShift);
  maxY_ = std::max(maxY_, (e.y2 - 1) >> kShift);
}

// A piece of line inside a row in canonical order: x in sub-pixels (absolute), fy local
// to the row with fy1 <= fy2; `sign` (+1 or -1) is the original direction. Column
// crossings are always computed from these canonical end points. Most pieces stay in one
// cell; the others go on in RowLineAcross.
inline void CellRasterizer::RowLine(const GridRow& row, int32_t x1, int32_t fy1, int32_t x2, int32_t fy2,
                                    int32_t sign) {
  const int32_t dy = fy2 - fy1;
  if (dy == 0) return;
  const int32_t ex1 = x1 >> kShift, ex2 = x2 >> kShift;
  // The row's extent for the sweep of a wide grid: every cell of the piece lies between
  // its end columns. (Narrow grids are read whole.)
  if (extents_) {
    rowMin_[row.index] = std::min(rowMin_[row.index], std::min(ex1, ex2) - gridLeft_);
    rowMax_[row.index] = std::max(rowMax_[row.index], std::max(ex1, ex2) - gridLeft_);
  }
  if (ex1 == ex2) {
    const int32_t base = ex1 << kShift;
    AddCell(row, ex1, sign * dy, ((x1 - base) + (x2 - base)) * (sign * dy));
    return;
  }
  RowLineAcross(row.cells, row.bits, gridLeft_, x1, fy1, x2, fy2, sign);
}

void CellRasterizer::RowLineAcross(uint32_t* cells, Bits* bits, int32_t left, int32_t x1, int32_t fy1, int32_t x2,
                                   int32_t fy2, int32_t sign) {
  auto AddCell = [&](int32_t ex, int32_t cover, int32_t area) {
    PutCell(cells, bits, static_cast<uint32_t>(ex - left), cover, area);
  };
  const int32_t dy = fy2 - fy1;
  const int32_t ex1 = x1 >> kShift, ex2 = x2 >> kShift;
  // Crosses column boundaries: walk the cells from x1 towards x2. The height at each
  // boundary is fy1 + round(dy x run / |dx|), stepped exactly with quotient and remainder.
  // Unsigned 32 bits hold it all: |dx| <= 2^31 (the clip's width), dy <= one pixel, so
  // dy x run + |dx| / 2 < 2^32 (and 32-bit division is the cheap one, above all on i686).
  const bool right = x2 > x1;
  const uint32_t adx = static_cast<uint32_t>(right ? static_cast<int64_t>(x2) - x1 : static_cast<int64_t>(x1) - x2);
  const int step = right ? 1 : -1;
  const uint32_t run = right ? static_cast<uint32_t>(((ex1 + 1) << kShift) - x1) : static_cast<uint32_t>(x1 - (ex1 << kShift));
  const uint32_t num = static_cast<uint32_t>(dy) * run + adx / 2;
  if (ex2 - ex1 == step) {  // the common short line: one boundary, one division
    const int32_t xb = right ? (ex2 << kShift) : (ex1 << kShift);
    const int32_t yb = fy1 + static_cast<int32_t>(num / adx);
    const int32_t b1 = ex1 << kShift, b2 = ex2 << kShift;
    if (yb != fy1) AddCell(ex1, sign * (yb - fy1), ((x1 - b1) + (xb - b1)) * (sign * (yb - fy1)));
    if (fy2 != yb) AddCell(ex2, sign * (fy2 - yb), ((xb - b2) + (x2 - b2)) * (sign * (fy2 - yb)));
    return;
  }
  uint32_t q = num / adx, r = num % adx;
  const uint32_t lift = (static_cast<uint32_t>(dy) << kShift) / adx;
  const uint32_t rem = (static_cast<uint32_t>(dy) << kShift) % adx;
  // The height at the next boundary, stepped exactly (the carry without a branch: it comes
  // at no pattern a predictor learns). A cell of no height adds nothing and stays untouched.
  auto next = [&] {
    const int32_t yb = fy1 + static_cast<int32_t>(q);
    r += rem;
    const uint32_t carry = r >= adx;
    q += lift + carry;
    r -= carry ? adx : 0;
    return yb;
  };
  // The first cell, from x1 to its boundary.
  int32_t ya = next();
  {
    const int32_t b1 = ex1 << kShift, xb = right ? b1 + kOne : b1;
    const int32_t h = sign * (ya - fy1);
    AddCell(ex1, h, ((x1 - b1) + (xb - b1)) * h);
  }
  // Cells crossed whole: their two edges sum to one pixel, so the area is cover x kOne.
  int32_t ex = ex1 + step;
  for (; ex != ex2; ex += step) {
    const int32_t yb = next();
    const int32_t cover = sign * (yb - ya);
    AddCell(ex, cover, cover * kOne);
    ya = yb;
  }
  // The last cell, from its boundary to x2.
  const int32_t b2 = ex2 << kShift, xa = right ? b2 : b2 + kOne;
  const int32_t h = sign * (fy2 - ya);
  AddCell(ex2, h, ((xa - b2) + (x2 - b2)) * h);
}

CellRasterizer::GridView CellRasterizer::View() const {
  return {const_cast<uint32_t*>(grid_.data()), const_cast<Bits*>(touched_.data()), gridLeft_, bandTop_,
          2 * static_cast<size_t>(gridWidth_), static_cast<size_t>(bitWords_)};
}

// Edges of a finely flattened curve mostly stay in one or two rows and one or two columns,
// and whether a given one crosses a column is what a branch predictor cannot guess. An
// edge of at most two rows and at most one pixel wide is therefore cut with the arithmetic
// of EdgeRows and RowLineAcross, done whether or not a column boundary is there: an absent
// cut falls on the piece's end, whose second cell gets nothing and stays untouched.
inline bool CellRasterizer::IsShort(const Edge& e) {
  const int32_t rows = ((e.y2 - 1) >> kShift) - (e.y1 >> kShift);
  // -kOne <= dx <= kOne in 32 bits: coordinates stay within +-2^30, so the wrapped
  // difference stands for one true difference.
  const uint32_t dx = static_cast<uint32_t>(e.x2) - static_cast<uint32_t>(e.x1);
  return rows <= 1 && dx + kOne <= 2u * kOne;
}

// n / d for n < 2^21 and 0 < d <= 2^11 (the heights and widths of short edges) as a
// product: with m = 2^32 / d rounded up, n x m / 2^32 exceeds n / d by less than
// n / 2^32 < 1 / d, which never reaches the next whole number.
inline uint32_t DivShort(uint32_t n, uint32_t d) {
  struct Table {
    uint64_t m[2049];
    constexpr Table() : m{} {
      for (uint32_t i = 1; i <= 2048; ++i) m[i] = ((uint64_t{1} << 32) + i - 1) / i;
    }
  };
  static constexpr Table table;
  return static_cast<uint32_t>((n * table.m[d]) >> 32);
}

// A row piece as RowLine cuts it (x absolute, fy local to row ey, fy1 <= fy2) that spans
// at most two columns: its first cell up to the column boundary and the rest in the next.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void CellRasterizer::ShortPiece(const GridView& g, int32_t ey, int32_t x1, int32_t fy1, int32_t x2,
                                       int32_t fy2, int32_t sign) {
  const int32_t ex1 = x1 >> kShift, ex2 = x2 >> kShift;
  const int32_t b1 = ex1 << kShift, b2 = ex2 << kShift;
  const bool cross = ex1 != ex2, right = x2 > x1;
  const int32_t bound = std::max(b1, b2);  // the boundary crossed, if any
  const uint32_t adx = static_cast<uint32_t>(right ? x2 - x1 : x1 - x2);
  const uint32_t run = static_cast<uint32_t>(right ? bound - x1 : x1 - bound);
  const uint32_t num = static_cast<uint32_t>(fy2 - fy1) * run + adx / 2;
  const uint32_t q = DivShort(num, cross ? adx : 1u);
  const int32_t yb = cross ? fy1 + static_cast<int32_t>(q) : fy2;
  const int32_t xb = cross ? bound : x2;
  const int32_t h1 = sign * (yb - fy1), h2 = sign * (fy2 - yb);
  const size_t row = static_cast<size_t>(ey - g.top);
  const uint32_t p1 = static_cast<uint32_t>(ex1 - g.left), p2 = static_cast<uint32_t>(ex2 - g.left);
  uint32_t* cells = g.cells + row * g.rowCells;
  cells[2 * p1] += static_cast<uint32_t>(h1);
  cells[2 * p1 + 1] += static_cast<uint32_t>(((x1 - b1) + (xb - b1)) * h1);
  cells[2 * p2] += static_cast<uint32_t>(h2);
  cells[2 * p2 + 1] += static_cast<uint32_t>(((xb - b2) + (x2 - b2)) * h2);
  // Both cells' touched bits in one store (consecutive edges mark the same word, and each
  // store waits for the one before), unless the pair straddles two words.
  const uint32_t lo = std::min(p1, p2);
  const Bits pair = (Bits{h1 != 0} << (p1 - lo)) | (Bits{h2 != 0} << (p2 - lo));
  Bits* word = g.bits + row * g.rowWords + lo / kBits;
  const uint32_t at = lo % kBits;
  word[0] |= pair << at;
  if (at == kBits - 1 && pair > 1) word[1] |= 1;
}

// A short edge (IsShort) whose rows are in the grid: its piece in the first row and the
// rest in the second.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void CellRasterizer::ShortEdge(const GridView& g, const Edge& e) {
  const int32_t x1 = e.x1, y1 = e.y1, x2 = e.x2, y2 = e.y2;
  const int32_t ey1 = y1 >> kShift, ey2 = (y2 - 1) >> kShift;
  const int32_t top1 = ey1 << kShift, top2 = ey2 << kShift;
  if (ey1 == ey2) {
    ShortPiece(g, ey1, x1, y1 - top1, x2, y2 - top1, e.sign);
    return;
  }
  const uint32_t dy = static_cast<uint32_t>(y2 - y1);
  const bool left = x2 < x1;
  const uint32_t adx = static_cast<uint32_t>(left ? x1 - x2 : x2 - x1);
  const int32_t step = static_cast<int32_t>(DivShort(adx * static_cast<uint32_t>(top2 - y1) + dy / 2, dy));
  const int32_t nx = left ? x1 - step : x1 + step;
  ShortPiece(g, ey1, x1, y1 - top1, nx, kOne, e.sign);
  ShortPiece(g, ey2, nx, 0, x2, y2 - top2, e.sign);
}

// Adds a cell's cover and area to column c of a grid row; its touched bit is set when it
// gets a height (a cell of no height is not touched, as with AddCell never called).
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void CellRasterizer::PutCell(uint32_t* cells, Bits* bits, uint32_t c, int32_t cover, int32_t area) {
  cells[2 * c] += static_cast<uint32_t>(cover);
  cells[2 * c + 1] += static_cast<uint32_t>(area);
  bits[c / kBits] |= Bits{cover != 0} << (c % kBits);
}

// A row piece at most kNarrow sub-pixels wide crossing kCross (1 or 2) column boundaries,
// cut into its cells with the arithmetic of RowLineAcross, each boundary's height from its
// own formula (no stepping) through DivShort: dy x run + adx / 2 <= 2^10 x 2047 + 1023 <
// 2^21 and adx < 2^11.
template <int kCross>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void CellRasterizer::CellsAcross(uint32_t* cells, Bits* bits, int32_t left, int32_t x1, int32_t fy1, int32_t x2,
                                        int32_t fy2, int32_t sign) {
  const int32_t ex1 = x1 >> kShift, ex2 = x2 >> kShift;
  const int32_t b1 = ex1 << kShift, b2 = ex2 << kShift;
  const bool right = x2 > x1;
  const uint32_t adx = static_cast<uint32_t>(right ? x2 - x1 : x1 - x2);
  const uint32_t dy = static_cast<uint32_t>(fy2 - fy1);
  const int32_t bound = right ? b1 + kOne : b1;  // the first boundary
  const uint32_t run = static_cast<uint32_t>(right ? bound - x1 : x1 - bound);
  int32_t y[kCross];
  for (int k = 0; k < kCross; ++k) {
    const uint32_t n = dy * (run + static_cast<uint32_t>(k) * kOne) + adx / 2;
    y[k] = fy1 + static_cast<int32_t>(DivShort(n, adx));
  }
  const uint32_t c0 = static_cast<uint32_t>(ex1 - left);
  const int32_t h0 = sign * (y[0] - fy1);
  PutCell(cells, bits, c0, h0, ((x1 - b1) + (bound - b1)) * h0);
  for (int k = 1; k < kCross; ++k) {  // cells crossed whole
    const int32_t h = sign * (y[k] - y[k - 1]);
    PutCell(cells, bits, right ? c0 + static_cast<uint32_t>(k) : c0 - static_cast<uint32_t>(k), h, h * kOne);
  }
  const int32_t hl = sign * (fy2 - y[kCross - 1]);
  PutCell(cells, bits, static_cast<uint32_t>(ex2 - left), hl, ((right ? 0 : kOne) + (x2 - b2)) * hl);
}

// RowLine for a row of the grid given by its cells and bits (the grid's left column
// `left`), with the grid in registers: a piece inside one cell, or at most kNarrow wide,
// is cut here; wider pieces go on in RowLineAcross.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void CellRasterizer::PieceCells(uint32_t* cells, Bits* bits, int32_t left, int32_t x1, int32_t fy1, int32_t x2,
                                       int32_t fy2, int32_t sign) {
  const int32_t ex1 = x1 >> kShift, ex2 = x2 >> kShift;
  const int32_t b1 = ex1 << kShift;
  const uint32_t c1 = static_cast<uint32_t>(ex1 - left);
  if (ex1 == ex2) {
    const int32_t h = sign * (fy2 - fy1);
    PutCell(cells, bits, c1, h, ((x1 - b1) + (x2 - b1)) * h);
    return;
  }
  const bool right = x2 > x1;
  const uint32_t adx = static_cast<uint32_t>(right ? x2 - x1 : x1 - x2);
  const int32_t across = right ? ex2 - ex1 : ex1 - ex2;
  if (adx <= kNarrow) {  // at most two boundaries
    if (across == 1)
      CellsAcross<1>(cells, bits, left, x1, fy1, x2, fy2, sign);
    else
      CellsAcross<2>(cells, bits, left, x1, fy1, x2, fy2, sign);
    return;
  }
  RowLineAcross(cells, bits, left, x1, fy1, x2, fy2, sign);
}

// Under 2^20 sub-pixels wide and high (a thousand pixels). Coordinates stay within
// +-2^30, so the differences are exact in unsigned 32 bits.
inline bool CellRasterizer::IsSmall(const Edge& e) {
  const uint32_t dx = static_cast<uint32_t>(e.x2) - static_cast<uint32_t>(e.x1);
  return dx + (1u << 20) - 1 < (2u << 20) - 1 && static_cast<uint32_t>(e.y2) - static_cast<uint32_t>(e.y1) < (1u << 20);
}

// An edge under 2^20 sub-pixels wide and high whose rows are all in the grid, cut as
// EdgeRows does with the grid in registers and the arithmetic in 32 bits: the boundary
// below the first row has |dx| x (at most 2^10) + dy / 2 < 2^30.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void CellRasterizer::SmallEdge(const GridView& g, const Edge& e) {
  const int32_t x1 = e.x1, y1 = e.y1, x2 = e.x2, y2 = e.y2, sign = e.sign;
  const int32_t ey1 = y1 >> kShift, ey2 = (y2 - 1) >> kShift;
  const int32_t top = ey1 << kShift;
  const size_t row = static_cast<size_t>(ey1 - g.top);
  uint32_t* cells = g.cells + row * g.rowCells;
  Bits* bits = g.bits + row * g.rowWords;
  if (ey1 == ey2) {
    PieceCells(cells, bits, g.left, x1, y1 - top, x2, y2 - top, sign);
    return;
  }
  const bool left = x2 < x1;
  const uint32_t adx = static_cast<uint32_t>(left ? x1 - x2 : x2 - x1), dy = static_cast<uint32_t>(y2 - y1);
  const uint32_t num = adx * static_cast<uint32_t>(top + kOne - y1) + dy / 2;
  if (ey2 == ey1 + 1) {  // the common short edge: one division
    const int32_t q = static_cast<int32_t>(num / dy);
    const int32_t nx = left ? x1 - q : x1 + q;
    PieceCells(cells, bits, g.left, x1, y1 - top, nx, kOne, sign);
    PieceCells(cells + g.rowCells, bits + g.rowWords, g.left, nx, 0, x2, y2 - top - kOne, sign);
    return;
  }
  if (ey2 == ey1 + 2) {  // two boundaries, each from the formula
    const int32_t qa = static_cast<int32_t>(num / dy), qb = static_cast<int32_t>((num + (adx << kShift)) / dy);
    const int32_t xa = left ? x1 - qa : x1 + qa, xb = left ? x1 - qb : x1 + qb;
    PieceCells(cells, bits, g.left, x1, y1 - top, xa, kOne, sign);
    PieceCells(cells + g.rowCells, bits + g.rowWords, g.left, xa, 0, xb, kOne, sign);
    PieceCells(cells + 2 * g.rowCells, bits + 2 * g.rowWords, g.left, xb, 0, x2, y2 - top - 2 * kOne, sign);
    return;
  }
  SmallRows(g, e, ey1, ey2);
}

// Rows from..to of a small edge (IsSmall), the rows crossed whole stepped exactly from the
// boundary below row `from`. An edge entering the band part way gets its x there, and that
// boundary, from the formula of EdgeRows in 64 bits.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void CellRasterizer::SmallRows(const GridView& g, const Edge& e, int32_t from, int32_t to) {
  const int32_t x1 = e.x1, y1 = e.y1, x2 = e.x2, y2 = e.y2, sign = e.sign;
  const int32_t ey1 = y1 >> kShift, ey2 = (y2 - 1) >> kShift;
  const bool left = x2 < x1;
  const uint32_t adx = static_cast<uint32_t>(left ? x1 - x2 : x2 - x1), dy = static_cast<uint32_t>(y2 - y1);
  const int32_t top = from << kShift;
  int32_t cx = x1, fy = y1 - top;
  uint32_t q, r;
  if (from == ey1) {
    const uint32_t num = adx * static_cast<uint32_t>(top + kOne - y1) + dy / 2;
    q = num / dy;
    r = num % dy;
  } else {
    const uint64_t t = static_cast<uint64_t>(top - y1);
    const int32_t enter = static_cast<int32_t>((adx * t + dy / 2) / dy);
    cx = left ? x1 - enter : x1 + enter;
    fy = 0;
    const uint64_t num = adx * (t + kOne) + dy / 2;
    q = static_cast<uint32_t>(num / dy);
    r = static_cast<uint32_t>(num % dy);
  }
  const uint32_t lift = (adx << kShift) / dy, rem = (adx << kShift) % dy;
  const size_t row = static_cast<size_t>(from - g.top);
  uint32_t* cells = g.cells + row * g.rowCells;
  Bits* bits = g.bits + row * g.rowWords;
  const int32_t full = std::min(to, ey2 - 1);  // rows left through their lower boundary
  int32_t ey = from;
  for (; ey <= full; ++ey) {
    const int32_t nx = left ? x1 - static_cast<int32_t>(q) : x1 + static_cast<int32_t>(q);
    PieceCells(cells, bits, g.left, cx, fy, nx, kOne, sign);
    // The carry without a branch: on a long edge it comes at no pattern a predictor learns.
    r += rem;
    const uint32_t carry = r >= dy;
    q += lift + carry;
    r -= carry ? dy : 0;
    cx = nx;
    fy = 0;
    cells += g.rowCells;
    bits += g.rowWords;
  }
  if (ey == ey2 && ey <= to) PieceCells(cells, bits, g.left, cx, fy, x2, y2 - (ey2 << kShift), sign);
}

#ifdef __SSE2__
namespace {

// Four sides in the lanes of SSE2 registers, one 32-bit value of each per lane.
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// -v where the mask is all ones, v where it is zero.
inline __m128i Negate(__m128i v, __m128i mask) { return _mm_sub_epi32(_mm_xor_si128(v, mask), mask); }

inline __m128i Abs(__m128i v) { return Negate(v, _mm_srai_epi32(v, 31)); }

// a x b for 0 <= a < 2^15 and -2^15 < b < 2^15: pmaddwd of the 16-bit halves, where the
// high half of a is zero (so the high half of b is multiplied by nothing).
inline __m128i MulSmall(__m128i a, __m128i b) { return _mm_madd_epi16(a, b); }

// The low 32 bits of a x b.
inline __m128i MulLow(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b), odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}

// n / d rounded down, for 0 <= n < 2^21 and 0 < d <= 2^11, as a division of floats: both
// are exact in 24 bits, and the rounded quotient of k - j / d (j = 1 .. d - 1) stays
// below k, since its error, at most k 2^-24, is less than 1 / d while k d < n + d < 2^24.
// A whole quotient is exact.
inline __m128i DivShortLanes(__m128i n, __m128i d) {
  return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(n), _mm_cvtepi32_ps(d)));
}

// 1 << n for 0 <= n < 16, from the exponent of a float.
inline __m128i PowerOfTwo(__m128i n) {
  return _mm_cvttps_epi32(_mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(n, _mm_set1_epi32(127)), 23)));
}

// ShortPiece in lanes: the covers and areas of a row piece's two cells (the second
// nothing where the piece stays in one column). `neg`: the side runs upwards; `keep`: the
// lanes whose results count (the others divide nothing).
struct PieceLanes {
  __m128i h1, a1, h2, a2, cross;
};

inline PieceLanes CutPieceLanes(__m128i xa, __m128i fa, __m128i xb, __m128i fb, __m128i neg, __m128i keep) {
  constexpr int kShift = CellRasterizer::kShift;
  const __m128i ea = _mm_srai_epi32(xa, kShift), eb = _mm_srai_epi32(xb, kShift);
  const __m128i ba = _mm_slli_epi32(ea, kShift), bb = _mm_slli_epi32(eb, kShift);
  const __m128i inside = _mm_cmpeq_epi32(ea, eb);
  const __m128i bound = Select(_mm_cmpgt_epi32(ba, bb), ba, bb);
  const __m128i adx = Abs(_mm_sub_epi32(xb, xa)), run = Abs(_mm_sub_epi32(bound, xa));
  const __m128i num = _mm_add_epi32(MulSmall(_mm_sub_epi32(fb, fa), run), _mm_srli_epi32(adx, 1));
  const __m128i q = DivShortLanes(_mm_and_si128(num, keep), Select(inside, _mm_set1_epi32(1), adx));
  const __m128i yb = Select(inside, fb, _mm_add_epi32(fa, q)), xb2 = Select(inside, xb, bound);
  PieceLanes p;
  p.h1 = Negate(_mm_sub_epi32(yb, fa), neg);
  p.h2 = Negate(_mm_sub_epi32(fb, yb), neg);
  p.a1 = MulSmall(_mm_add_epi32(_mm_sub_epi32(xa, ba), _mm_sub_epi32(xb2, ba)), p.h1);
  p.a2 = MulSmall(_mm_add_epi32(_mm_sub_epi32(xb2, bb), _mm_sub_epi32(xb, bb)), p.h2);
  p.cross = _mm_andnot_si128(inside, _mm_set1_epi32(-1));
  return p;
}

// ShortEdge for four sides, one in each lane: the same cuts, rounded the same way. A short
// side has at most three cells with something in them: its first, its last, and the one
// where it crosses the column (in its first row) or the row (in its first column) before
// the other. Their offsets, bits, covers and areas go to out, to be added one by one.
inline unsigned Cut4(const ShortSidesGrid& g, const int32_t* p, int32_t (*out)[4]) {
  constexpr int kShift = CellRasterizer::kShift, kOne = CellRasterizer::kOne;
  auto load = [](const int32_t* q) { return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))); };
  const __m128 p01 = load(p), p23 = load(p + 4), p12 = load(p + 2), p34 = load(p + 6);
  const __m128i ax = _mm_castps_si128(_mm_shuffle_ps(p01, p23, 0x88)), ay = _mm_castps_si128(_mm_shuffle_ps(p01, p23, 0xDD));
  const __m128i bx = _mm_castps_si128(_mm_shuffle_ps(p12, p34, 0x88)), by = _mm_castps_si128(_mm_shuffle_ps(p12, p34, 0xDD));
  // Canonical order, y1 <= y2.
  const __m128i neg = _mm_cmpgt_epi32(ay, by);
  const __m128i x1 = Select(neg, bx, ax), y1 = Select(neg, by, ay), x2 = Select(neg, ax, bx), y2 = Select(neg, ay, by);
  const __m128i one = _mm_set1_epi32(1), ones = _mm_set1_epi32(-1);
  const __m128i dy = _mm_sub_epi32(y2, y1), dx = _mm_sub_epi32(x2, x1);
  const __m128i ey1 = _mm_srai_epi32(y1, kShift), ey2 = _mm_srai_epi32(_mm_sub_epi32(y2, one), kShift);
  // Lanes not short (IsShort: the wrapped dx + kOne above 2 kOne, or more than two rows)
  // or reaching out of the clip are left to the caller.
  const __m128i flip = _mm_set1_epi32(INT32_MIN);
  const __m128i wide = _mm_cmpgt_epi32(_mm_xor_si128(_mm_add_epi32(dx, _mm_set1_epi32(kOne)), flip),
                                       _mm_xor_si128(_mm_set1_epi32(2 * kOne), flip));
  __m128i other = _mm_or_si128(wide, _mm_cmpgt_epi32(_mm_sub_epi32(ey2, ey1), one));
  if (g.clipped) {
    const __m128i L = _mm_set1_epi32(g.clipL), R = _mm_set1_epi32(g.clipR);
    const __m128i T = _mm_set1_epi32(g.clipT), B = _mm_set1_epi32(g.clipB);
    auto outside = [&](__m128i x, __m128i y) {
      return _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(L, x), _mm_andnot_si128(_mm_cmpgt_epi32(R, x), ones)),
                          _mm_or_si128(_mm_cmpgt_epi32(T, y), _mm_cmpgt_epi32(y, B)));
    };
    other = _mm_or_si128(other, _mm_or_si128(outside(ax, ay), outside(bx, by)));
  }
  const __m128i flat = _mm_cmpeq_epi32(dy, _mm_setzero_si128());
  other = _mm_andnot_si128(flat, other);
  const __m128i skip = _mm_or_si128(flat, other), keep = _mm_andnot_si128(skip, ones);
  // The row boundary, as ShortEdge: nx = x1 +- round(|dx| (top2 - y1) / dy).
  const __m128i top1 = _mm_slli_epi32(ey1, kShift), top2 = _mm_slli_epi32(ey2, kShift);
  const __m128i oneRow = _mm_cmpeq_epi32(ey1, ey2);
  const __m128i left = _mm_srai_epi32(dx, 31), adx = Negate(dx, left);
  const __m128i numR = _mm_add_epi32(MulSmall(adx, _mm_sub_epi32(top2, y1)), _mm_srli_epi32(dy, 1));
  const __m128i stepR = DivShortLanes(_mm_and_si128(numR, keep), Select(_mm_or_si128(oneRow, skip), one, dy));
  const __m128i nx = _mm_add_epi32(x1, Negate(Select(oneRow, adx, stepR), left));
  const __m128i ny = Select(oneRow, y2, top2);
  const PieceLanes a = CutPieceLanes(x1, _mm_sub_epi32(y1, top1), nx, _mm_sub_epi32(ny, top1), neg, keep);
  const PieceLanes b = CutPieceLanes(nx, _mm_sub_epi32(ny, top2), x2, _mm_sub_epi32(y2, top2), neg, keep);
  // The three cells: offsets into the grid, bit positions, covers and areas.
  const __m128i gl = _mm_set1_epi32(g.left);
  const __m128i c1 = _mm_sub_epi32(_mm_srai_epi32(x1, kShift), gl), c2 = _mm_sub_epi32(_mm_srai_epi32(x2, kShift), gl);
  const __m128i rowCells = _mm_set1_epi32(g.rowCells), rowBits = _mm_set1_epi32(g.rowBits);
  const __m128i r1 = _mm_sub_epi32(ey1, _mm_set1_epi32(g.top));
  const __m128i off1 = MulLow(r1, rowCells), bit1 = MulLow(r1, rowBits);
  const __m128i off2 = _mm_add_epi32(off1, _mm_andnot_si128(oneRow, rowCells));
  const __m128i bit2 = _mm_add_epi32(bit1, _mm_andnot_si128(oneRow, rowBits));
  const __m128i c1c = _mm_add_epi32(c1, c1), c2c = _mm_add_epi32(c2, c2);
  auto put = [&](int i, __m128i off, __m128i bit, __m128i h, __m128i area) {
    // The bit as a 16-bit word and a mask in it (none where nothing is added).
    const __m128i mask = _mm_andnot_si128(_mm_cmpeq_epi32(h, _mm_setzero_si128()),
                                          PowerOfTwo(_mm_and_si128(bit, _mm_set1_epi32(15))));
    const __m128i word = _mm_srli_epi32(bit, 4);
    _mm_store_si128(reinterpret_cast<__m128i*>(out[i]), _mm_and_si128(off, keep));
    _mm_store_si128(reinterpret_cast<__m128i*>(out[i + 1]), _mm_and_si128(_mm_or_si128(_mm_slli_epi32(word, 16), mask), keep));
    _mm_store_si128(reinterpret_cast<__m128i*>(out[i + 2]), _mm_and_si128(h, keep));
    _mm_store_si128(reinterpret_cast<__m128i*>(out[i + 3]), _mm_and_si128(area, keep));
  };
  put(0, _mm_add_epi32(off1, c1c), _mm_add_epi32(bit1, c1), a.h1, a.a1);
  put(4, Select(a.cross, _mm_add_epi32(off1, c2c), _mm_add_epi32(off2, c1c)),
      Select(a.cross, _mm_add_epi32(bit1, c2), _mm_add_epi32(bit2, c1)), Select(a.cross, a.h2, b.h1),
      Select(a.cross, a.a2, b.a1));
  put(8, _mm_add_epi32(off2, c2c), _mm_add_epi32(bit2, c2), _mm_add_epi32(b.h2, _mm_and_si128(a.cross, b.h1)),
      _mm_add_epi32(b.a2, _mm_and_si128(a.cross, b.a1)));
  return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(other)));
}

inline void AddCells4(const ShortSidesGrid& g, const int32_t (*out)[4]) {
  uint32_t* const cells = g.cells;
  TouchedWord16* const bits = g.bits;
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 12; c += 4) {
      uint32_t* cell = cells + static_cast<uint32_t>(out[c][k]);
      cell[0] += static_cast<uint32_t>(out[c + 2][k]);
      cell[1] += static_cast<uint32_t>(out[c + 3][k]);
      const uint32_t bit = static_cast<uint32_t>(out[c + 1][k]);
      bits[bit >> 16] |= static_cast<uint16_t>(bit);
    }
  }
}

}  // namespace

// Each batch's cells are worked out before the previous batch's are added: the adds, bound
// by memory, run while the next divisions are under way.
void CutShortSides4(const ShortSidesGrid& g, const int32_t* p, uint32_t batches, uint8_t* left) {
  alignas(16) int32_t out[2][12][4];
  left[0] = static_cast<uint8_t>(Cut4(g, p, out[0]));
  for (uint32_t b = 1; b < batches; ++b) {
    left[b] = static_cast<uint8_t>(Cut4(g, p + 8 * b, out[b & 1]));
    AddCells4(g, out[(b - 1) & 1]);
  }
  AddCells4(g, out[(batches - 1) & 1]);
}
#endif

// The sides a kernel of ShortSides_p.h left, one by one.
void CellRasterizer::AddLeftSides(const int32_t* p, unsigned left, bool clipped) {
  for (; left; left &= left - 1) {
    const int k = std::countr_zero(left);
    const int32_t sx = p[2 * k], sy = p[2 * k + 1], ex = p[2 * k + 2], ey = p[2 * k + 3];
    if (clipped) {
      const int64_t L = static_cast<int64_t>(clipL_) << kShift, R = static_cast<int64_t>(clipR_) << kShift;
      const int64_t T = static_cast<int64_t>(clipT_) << kShift, B = static_cast<int64_t>(clipB_) << kShift;
      auto within = [&](int32_t x, int32_t y) { return x >= L && x < R && y >= T && y <= B; };
      if (!(within(sx, sy) && within(ex, ey))) {
        AddLineSub(sx, sy, ex, ey);
        continue;
      }
    }
    AddEdgeCut(sy < ey ? Edge{sx, sy, ex, ey, 1} : Edge{ex, ey, sx, sy, -1});
  }
}

// Every side of the shape through a kernel of ShortSides_p.h, `lanes` sides a batch.
void CellRasterizer::AddShortSides(const int32_t* xy, const uint32_t* ends, size_t contours, bool clipped,
                                   ShortSidesKernel cut, int lanes) {
  const ShortSidesGrid g{grid_.data(), reinterpret_cast<TouchedWord16*>(touched_.data()), gridLeft_, bandTop_,
                         2 * gridWidth_, bitWords_ * kBits, clipped,
                         clipL_ * kOne, clipT_ * kOne, clipR_ * kOne, clipB_ * kOne};
  uint32_t begin = 0;
  for (size_t c = 0; c < contours; ++c) {
    const uint32_t end = ends[c];
    if (end - begin >= 2) {
      // The batches that read points of the contour only, then the rest.
      const uint32_t batches = (end - 1 - begin) / static_cast<uint32_t>(lanes);
      if (batches) {
        if (leftSides_.size() < batches) leftSides_.resize(batches);
        cut(g, xy + 2 * begin, batches, leftSides_.data());
        for (uint32_t b = 0; b < batches; ++b)
          if (leftSides_[b]) AddLeftSides(xy + 2 * (begin + b * lanes), leftSides_[b], clipped);
      }
      // The last sides, closed back to the first point; copies of the first point after
      // them make sides of no height.
      int32_t rest[2 * 9];
      int n = 0;
      for (uint32_t i = begin + batches * lanes; i < end; ++i, ++n) {
        rest[2 * n] = xy[2 * i];
        rest[2 * n + 1] = xy[2 * i + 1];
      }
      for (; n <= lanes; ++n) {
        rest[2 * n] = xy[2 * begin];
        rest[2 * n + 1] = xy[2 * begin + 1];
      }
      uint8_t left;
      cut(g, rest, 1, &left);
      if (left) AddLeftSides(rest, left, clipped);
    }
    begin = end;
  }
}

// Rows firstRow..lastRow of a canonical edge (y1 < y2) inside the clip, cut at every row
// boundary. The x at the boundary above row ey is x1 + round(dx x (ey - y1) / dy) (rounded
// away from zero at halves, so the result does not depend on the sign of dx); it is
// computed directly for the first row asked for and stepped exactly from there.
void CellRasterizer::EdgeRows(const Edge& e, int32_t firstRow, int32_t lastRow) {
  const int32_t x1 = e.x1, y1 = e.y1, x2 = e.x2, y2 = e.y2, sign = e.sign;
  const int32_t ey1 = y1 >> kShift, ey2 = (y2 - 1) >> kShift;
  if (ey1 == ey2) {
    const int32_t top = ey1 << kShift;
    RowLine(RowOf(ey1), x1, y1 - top, x2, y2 - top, sign);
    return;
  }
  const int32_t from = std::max(ey1, firstRow), to = std::min(ey2, lastRow);
  if (IsSmall(e) && !extents_) {
    if (from == ey1 && to == ey2)
      SmallEdge(View(), e);
    else
      SmallRows(View(), e, from, to);
    return;
  }
  const int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
  const int64_t adx = dx < 0 ? -dx : dx;
  const int32_t xs = dx < 0 ? -1 : 1;
  // Edges under 2^20 sub-pixels wide and high (a thousand pixels) step in 32 bits.
  const bool small = adx < (int64_t{1} << 20) && dy < (int64_t{1} << 20);
  if (small && ey2 == ey1 + 1 && from == ey1 && to == ey2) {  // the common short edge: one division
    const uint32_t num = static_cast<uint32_t>(adx) * static_cast<uint32_t>((ey2 << kShift) - y1) +
                         static_cast<uint32_t>(dy / 2);
    const int32_t nx = x1 + xs * static_cast<int32_t>(num / static_cast<uint32_t>(dy));
    RowLine(RowOf(ey1), x1, y1 - (ey1 << kShift), nx, kOne, sign);
    RowLine(RowOf(ey2), nx, 0, x2, y2 - (ey2 << kShift), sign);
    return;
  }
  // q: whole sub-pixels of |dx| from the start to the boundary below row `from`; it stays
  // below |dx| and r below dy.
  const int64_t num = adx * ((static_cast<int64_t>(from + 1) << kShift) - y1) + dy / 2;
  int32_t cx = x1, cy = y1;
  if (from > ey1) {
    cy = from << kShift;
    cx = x1 + xs * static_cast<int32_t>((adx * (static_cast<int64_t>(cy) - y1) + dy / 2) / dy);
  }
  auto walk = [&](auto q, auto r, auto lift, auto rem, auto div) {
    for (int32_t ey = from; ey <= to; ++ey) {
      const int32_t top = ey << kShift;
      int32_t nx, ny;
      if (ey == ey2) {
        nx = x2;
        ny = y2;
      } else {
        ny = top + kOne;
        nx = x1 + xs * static_cast<int32_t>(q);
        q += lift;
        r += rem;
        if (r >= div) {
          r -= div;
          ++q;
        }
      }
      RowLine(RowOf(ey), cx, cy - top, nx, ny - top, sign);
      cx = nx;
      cy = ny;
    }
  };
  if (small) {
    // From the edge's first row num < 2^30; entering a band further down it may not be.
    const uint32_t d = static_cast<uint32_t>(dy), lifted = static_cast<uint32_t>(adx) << kShift;
    if (from == ey1) {
      const uint32_t n = static_cast<uint32_t>(num);
      walk(n / d, n % d, lifted / d, lifted % d, d);
    } else {
      walk(static_cast<uint32_t>(num / dy), static_cast<uint32_t>(num % dy), lifted / d, lifted % d, d);
    }
  } else {
    walk(num / dy, num % dy, (adx << kShift) / dy, (adx << kShift) % dy, dy);
  }
}

// An edge of the direct grid (all its rows are in it); pieces of one row go straight to
// the row.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void CellRasterizer::AddEdge(const Edge& e) {
  if (branchFree_ && IsShort(e)) {
    ShortEdge(View(), e);
    return;
  }
  AddEdgeCut(e);
}

// AddEdge through RowLine and EdgeRows alone.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void CellRasterizer::AddEdgeCut(const Edge& e) {
  const int32_t ey1 = e.y1 >> kShift;
  if (ey1 == (e.y2 - 1) >> kShift) {
    const int32_t top = ey1 << kShift;
    RowLine(RowOf(ey1), e.x1, e.y1 - top, e.x2, e.y2 - top, e.sign);
    return;
  }
  if (IsSmall(e) && !extents_) {
    SmallEdge(View(), e);
    return;
  }
  EdgeRows(e, minY_, maxY_);
}

// Which cut suits a shape's short edges: where most of them stay inside one cell (as along
// the outlines of glyphs) the branches of RowLine are cheaper, where they cross cells at
// random (finely flattened curves) the branch-free cut is. The first short sides decide:
// under a third of them inside one cell takes the branch-free cut (up to five eighths
// where it runs in vector lanes).
bool CellRasterizer::ChooseBranchFree(const int32_t* xy, const uint32_t* ends, size_t contours, bool vectors) const {
  constexpr int kSample = 16;
  // A shape of a few dozen points (a glyph, a small curve) is not worth the look.
  if (extents_ || contours == 0 || ends[contours - 1] < 3 * kSample) return false;
  int sampled = 0, inCell = 0, seen = 0;  // a shape of mostly long sides is not searched through
  uint32_t begin = 0;
  for (size_t c = 0; c < contours && sampled < kSample && seen < 2 * kSample; ++c) {
    const uint32_t end = ends[c];
    for (uint32_t i = begin; end - begin >= 2 && i < end && sampled < kSample && seen < 2 * kSample; ++i, ++seen) {
      const uint32_t j = i + 1 < end ? i + 1 : begin;
      const int32_t ay = xy[2 * i + 1], by = xy[2 * j + 1];
      if (ay == by) continue;
      const Edge e = ay < by ? Edge{xy[2 * i], ay, xy[2 * j], by, 1} : Edge{xy[2 * j], by, xy[2 * i], ay, -1};
      if (!IsShort(e)) continue;
      inCell += (e.y1 >> kShift) == ((e.y2 - 1) >> kShift) && (e.x1 >> kShift) == (e.x2 >> kShift);
      ++sampled;
    }
    begin = end;
  }
  // Cut in vector lanes, short sides cost the same whether they cross cells or not: only
  // shapes where most of them stay in one cell keep the branches.
  return sampled == kSample && (vectors ? 8 * inCell <= 5 * kSample : 3 * inCell < kSample);
}

template <bool branchFree>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void CellRasterizer::AddSide(const GridView& g, const Edge& e) {
  if (branchFree && IsShort(e))
    ShortEdge(g, e);
  else
    AddEdgeCut(e);
}

// Every side in canonical order; with `clipped`, sides reaching out of the clip go
// through AddLineSub (whose edges come back through AddEdge).
template <bool branchFree, bool clipped>
inline void CellRasterizer::AddSides(const int32_t* xy, const uint32_t* ends, size_t contours) {
  const GridView g = View();
  // Points strictly left of the clip's right edge and within its rows need no clipping.
  const int64_t L = static_cast<int64_t>(clipL_) << kShift, R = static_cast<int64_t>(clipR_) << kShift;
  const int64_t T = static_cast<int64_t>(clipT_) << kShift, B = static_cast<int64_t>(clipB_) << kShift;
  auto within = [&](int32_t x, int32_t y) { return x >= L && x < R && y >= T && y <= B; };
  uint32_t begin = 0;
  for (size_t c = 0; c < contours; ++c) {
    const uint32_t end = ends[c];
    if (end - begin >= 2) {
      for (uint32_t i = begin; i < end; ++i) {
        const uint32_t j = i + 1 < end ? i + 1 : begin;
        const int32_t ay = xy[2 * i + 1], by = xy[2 * j + 1];
        if (clipped && !(within(xy[2 * i], ay) && within(xy[2 * j], by))) {
          AddLineSub(xy[2 * i], ay, xy[2 * j], by);
          continue;
        }
        if (ay < by)
          AddSide<branchFree>(g, {xy[2 * i], ay, xy[2 * j], by, 1});
        else if (ay > by)
          AddSide<branchFree>(g, {xy[2 * j], by, xy[2 * i], ay, -1});
      }
    }
    begin = end;
  }
}

void CellRasterizer::AddSidesInside(const int32_t* xy, const uint32_t* ends, size_t contours, bool clipped) {
  ShortSidesKernel cut = nullptr;
  int lanes = 0;
#ifdef __SSE2__
  const PixelPath path = ActivePixelPath();
  if (path == PixelPath::Avx2 && Avx2Kernels()) {
    cut = CutShortSides8Avx2;
    lanes = 8;
  } else if (path != PixelPath::Scalar) {
    cut = CutShortSides4;
    lanes = 4;
  }
#endif
  // The kernels write the touched bits as 16-bit words with their index in the upper half
  // of 32 bits.
  if (static_cast<int64_t>(bandRows_) * bitWords_ * kBits > (int64_t{1} << 20)) cut = nullptr;
  branchFree_ = ChooseBranchFree(xy, ends, contours, cut != nullptr);
  // Shapes of many sides not short enough for that cut may be medium ones.
  if (!branchFree_ && cut == CutShortSides8Avx2 && !extents_ && contours > 0 && ends[contours - 1] >= 48 &&
      MostlyMedium(xy, ends, contours)) {
    AddShortSides(xy, ends, contours, clipped, CutMediumSides8Avx2, 8);
    return;
  }
  if (branchFree_ && cut) {
    AddShortSides(xy, ends, contours, clipped, cut, lanes);
    return;
  }
  if (branchFree_)
    clipped ? AddSides<true, true>(xy, ends, contours) : AddSides<true, false>(xy, ends, contours);
  else
    clipped ? AddSides<false, true>(xy, ends, contours) : AddSides<false, false>(xy, ends, contours);
}

void CellRasterizer::AddLineSub(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (y1 == y2 || clipL_ >= clipR_ || clipT_ >= clipB_) return;
  // Canonical direction: increasing y; `neg` restores the original orientation.
  bool neg = false;
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
    neg = true;
  }
  const int64_t top = static_cast<int64_t>(clipT_) << kShift;
  const int64_t bottom = static_cast<int64_t>(clipB_) << kShift;
  if (y2 <= top || y1 >= bottom) return;
  const int64_t L = static_cast<int64_t>(clipL_) << kShift;
  const int64_t R = static_cast<int64_t>(clipR_) << kShift;
  if (x1 >= R && x2 >= R) {  // only pixels right of the clip would see it
    droppedRight_ = true;
    return;
  }
  if (y1 >= top && y2 <= bottom && std::min(x1, x2) >= L && std::max(x1, x2) <= R) {
    PushEdge({x1, y1, x2, y2, neg ? -1 : 1});
    return;
  }

  // Pieces of the canonical line, each with its own y-range; x is clipped to [L, R].
  struct Piece { int64_t xa, ya, xb, yb; };
  Piece pieces[3];
  int count = 0;
  const int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
  auto xAt = [&](int64_t y) { return x1 + MulDivRound(dx, y - y1, dy); };
  auto yAt = [&](int64_t x) { return y1 + (dx > 0 ? MulDivRound(dy, x - x1, dx) : MulDivRound(dy, x1 - x, -dx)); };
  // Y-range inside the clip rows.
  int64_t ya = std::max<int64_t>(y1, top), yb = std::min<int64_t>(y2, bottom);
  int64_t xa = ya == y1 ? x1 : xAt(ya), xb = yb == y2 ? x2 : xAt(yb);
  // Split where the line crosses x = L and x = R (in increasing y order).
  int64_t cuts[2];
  int ncuts = 0;
  for (int64_t cx : {L, R}) {
    if ((xa < cx && xb > cx) || (xa > cx && xb < cx)) {
      int64_t cy = std::clamp(yAt(cx), ya, yb);
      cuts[ncuts++] = cy;
    }
  }
  if (ncuts == 2 && cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
  int64_t py = ya, px = xa;
  for (int i = 0; i <= ncuts; ++i) {
    int64_t ny = i < ncuts ? cuts[i] : yb;
    int64_t nx = i < ncuts ? xAt(ny) : xb;
    if (ny > py) pieces[count++] = {px, py, nx, ny};
    py = ny;
    px = nx;
  }

  for (int p = 0; p < count; ++p) {
    Piece pc = pieces[p];
    int64_t mid = (pc.xa + pc.xb) / 2;
    if (mid >= R) {  // right of the clip
      droppedRight_ = true;
      continue;
    }
    if (mid <= L) {
      pc.xa = pc.xb = L;     // left of the clip: only its winding matters
    } else {
      pc.xa = std::clamp(pc.xa, L, R);
      pc.xb = std::clamp(pc.xb, L, R);
    }
    PushEdge({static_cast<int32_t>(pc.xa), static_cast<int32_t>(pc.ya), static_cast<int32_t>(pc.xb),
              static_cast<int32_t>(pc.yb), neg ? -1 : 1});
  }
}

bool CellRasterizer::Bounds(int& left, int& top, int& right, int& bottom) const {
  if (edges_.empty()) return false;
  // Coverage lies in the columns the edges pass through, and to their right until the
  // row's winding returns to zero: right of the last edge it is zero for closed contours,
  // unless edges right of the clip were left out (then it reaches the clip's edge).
  left = std::max(minX_ >> kShift, clipL_);
  top = minY_;
  right = droppedRight_ ? clipR_ : std::min(clipR_, static_cast<int>((static_cast<int64_t>(maxX_) + kOne - 1) >> kShift));
  bottom = maxY_ + 1;
  return left < right && top < bottom;
}

}  // namespace vantor::raster
