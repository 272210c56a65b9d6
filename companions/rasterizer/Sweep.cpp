// Scanline sweep: the edges are counted into bands of rows by their first row; each band's
// cells are accumulated into a grid as wide as the shape, with a bit per touched cell, and
// each row is read off the grid left to right. The running sum of the covers left of a
// pixel is its winding (in sub-pixel heights); the fill rule is applied only here. Reading
// a row clears what it read, so the grid and the bits are all zero between bands.
#include "companions/rasterizer/RasterCore.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <type_traits>

namespace vantor::raster {
namespace {

// Cells of one band's grid: small enough to stay in the processor's nearest caches.
constexpr int64_t kBandCells = 16384;
constexpr int kMaxBandRows = 256;
// A shape whose points are known up front goes straight into a grid of its box when the
// box has at most this many cells (2 MiB of grid: a 512 x 512 canvas). Only the cells its
// edges touch are read back, so a large grid costs memory, not time.
constexpr int64_t kDirectCells = int64_t{1} << 18;

}  // namespace

// Grid, bits, row extents and span room for bands of bandRows_ x gridWidth_ cells. The
// grid and bits are all zero between sweeps (reading a row clears it).
void CellRasterizer::PrepareGrid() {
  const size_t cells = static_cast<size_t>(bandRows_) * gridWidth_;
  if (grid_.size() < 2 * cells) grid_.assign(2 * cells, 0);
  if (touched_.size() < static_cast<size_t>(bandRows_) * bitWords_) touched_.assign(static_cast<size_t>(bandRows_) * bitWords_, 0);
  // Rows of very wide grids keep the extent of their cells, so that a row with a few cells
  // is not read whole; up to a few dozen words a whole row reads faster than the extents
  // are kept (a long stroke puts hundreds of pieces in every row).
  extents_ = bitWords_ > 32;
  if (extents_) {
    rowMin_.assign(bandRows_, INT32_MAX);
    rowMax_.assign(bandRows_, INT32_MIN);
  } else if (rowMin_.size() < static_cast<size_t>(bandRows_)) {
    rowMin_.resize(bandRows_);
    rowMax_.resize(bandRows_);
  }
  // A row alternates at most between runs of touched cells and gaps.
  if (spans_.size() < static_cast<size_t>(gridWidth_) + 2) spans_.resize(static_cast<size_t>(gridWidth_) + 2);
  // Four bytes past the last coverage stay readable (SweepPolygonsSubRuns).
  if (covers_.size() < static_cast<size_t>(gridWidth_) + 4) covers_.resize(static_cast<size_t>(gridWidth_) + 4);
}

bool CellRasterizer::BeginSweep() {
  if (edges_.empty()) return false;
  gridLeft_ = minX_ >> kShift;
  gridWidth_ = (maxX_ >> kShift) - gridLeft_ + 1;  // the last column may be the clip's right edge
  bitWords_ = (gridWidth_ + kBits - 1) / kBits;
  const int64_t rows = static_cast<int64_t>(maxY_) - minY_ + 1;
  bandRows_ = static_cast<int>(std::clamp<int64_t>(kBandCells / gridWidth_, 1, kMaxBandRows));
  bandCount_ = static_cast<int>((rows + bandRows_ - 1) / bandRows_);
  PrepareGrid();
  if (bandCount_ == 1) return true;
  // Counting sort of the edges by the band of their first row.
  bandStart_.assign(static_cast<size_t>(bandCount_) + 1, 0);
  for (const Edge& e : edges_) ++bandStart_[((e.y1 >> kShift) - minY_) / bandRows_ + 1];
  for (int b = 0; b < bandCount_; ++b) bandStart_[b + 1] += bandStart_[b];
  sorted_.resize(edges_.size());
  for (const Edge& e : edges_) sorted_[bandStart_[((e.y1 >> kShift) - minY_) / bandRows_]++] = e;
  for (int b = bandCount_; b > 0; --b) bandStart_[b] = bandStart_[b - 1];
  bandStart_[0] = 0;
  active_.clear();
  return true;
}

// Shapes whose clipped box fits the direct grid skip the edge store: the box is known from
// the points, so every side goes straight into the grid (through the clipping of
// AddLineSub where a side reaches past the clip).
bool CellRasterizer::RasterizeDirect(const int32_t* xy, const uint32_t* ends, size_t contours) {
  bool inside;
  if (!PlanDirect(xy, ends, contours, inside)) return false;
  if (direct_) AddSidesDirect(xy, ends, contours, inside);
  return true;
}

// The direct grid of a shape, when its clipped box fits one (false: it does not; true
// without direct_: nothing of it is inside the clip's rows).
bool CellRasterizer::PlanDirect(const int32_t* xy, const uint32_t* ends, size_t contours, bool& inside) {
  const uint32_t count = contours ? ends[contours - 1] : 0;
  if (count < 2) return false;
  int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
  if (pointsBox_.xy == xy && pointsBox_.count == count) {
    x0 = pointsBox_.x0;
    y0 = pointsBox_.y0;
    x1 = pointsBox_.x1;
    y1 = pointsBox_.y1;
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      x0 = std::min(x0, xy[2 * i]);
      x1 = std::max(x1, xy[2 * i]);
      y0 = std::min(y0, xy[2 * i + 1]);
      y1 = std::max(y1, xy[2 * i + 1]);
    }
  }
  pointsBox_.xy = nullptr;
  if (y1 <= y0 || clipL_ >= clipR_ || clipT_ >= clipB_) return false;
  inside = x0 >= (clipL_ << kShift) && x1 <= (clipR_ << kShift) && y0 >= (clipT_ << kShift) &&
           y1 <= (clipB_ << kShift);
  // The grid: the box's rows inside the clip, its columns clamped to the clip (parts left
  // of it fold onto its left column, parts right of it end in the column of its right edge).
  const int32_t top = std::max(y0 >> kShift, clipT_), bottom = std::min((y1 - 1) >> kShift, clipB_ - 1);
  const int32_t left = std::min(std::max(x0 >> kShift, clipL_), clipR_);
  const int32_t right = std::max(left, std::min(x1 >> kShift, clipR_));
  if (top > bottom) return true;  // above or below the clip: nothing to draw
  const int64_t rows = static_cast<int64_t>(bottom) - top + 1;
  const int64_t width = static_cast<int64_t>(right) - left + 1;
  if (rows * width > kDirectCells) return false;
  minY_ = top;
  maxY_ = bottom;
  gridLeft_ = left;
  gridWidth_ = static_cast<int>(width);
  bitWords_ = (gridWidth_ + kBits - 1) / kBits;
  bandRows_ = static_cast<int>(rows);
  bandCount_ = 1;
  bandTop_ = minY_;
  PrepareGrid();
  direct_ = true;
  return true;
}

void CellRasterizer::AddSidesDirect(const int32_t* xy, const uint32_t* ends, size_t contours, bool inside) {
  AddSidesInside(xy, ends, contours, !inside);
}

// Shapes too large for the direct grid: every side stored as edges for the banded sweep.
void CellRasterizer::AddPolygonsSub(const int32_t* xy, const uint32_t* ends, size_t contours) {
  uint32_t begin = 0;
  for (size_t c = 0; c < contours; ++c) {
    const uint32_t end = ends[c];
    if (end - begin >= 2) {
      for (uint32_t i = begin; i + 1 < end; ++i) AddLineSub(xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3]);
      AddLineSub(xy[2 * end - 2], xy[2 * end - 1], xy[2 * begin], xy[2 * begin + 1]);
    }
    begin = end;
  }
}

// A side adds at most one pixel height (2^kShift) of cover to a row and an area of at most
// 2^(2 kShift + 1) to a cell, so with n sides |raw| <= n 2^(2 kShift + 2): under 2^31 for
// fewer than 512 sides. The same holds for a run of sides going one way in y, whose
// pieces in a row (clipped or not) share one row height and whose covers all have one
// sign: a shape of many sides but fewer than 512 such runs (an ellipse has two) fits too.
bool CellRasterizer::SumsFit32(const int32_t* xy, const uint32_t* ends, size_t contours) {
  const uint32_t sides = contours ? ends[contours - 1] : 0;
  // Counting the runs costs about what 64-bit sums cost where they fit one register.
  constexpr bool wideSumsCost = sizeof(void*) < sizeof(int64_t);
  return sides < 512 || (wideSumsCost && MonotoneRuns(xy, ends, contours) < 512);
}

// Side k runs from point k to point k + 1; a run ends at side k when side k + 1 does not go
// the same way. The last run of each contour is counted whether or not it goes on into
// the first one, so the count may be one too high, never too low.
uint32_t CellRasterizer::MonotoneRuns(const int32_t* xy, const uint32_t* ends, size_t contours) {
  uint32_t runs = 0, begin = 0;
  for (size_t c = 0; c < contours; ++c) {
    const uint32_t end = ends[c];
    if (end - begin >= 2) {
      const int32_t* y = xy + 2 * begin + 1;
      const uint32_t n = end - begin;  // sides, the closing one included
      auto endsAt = [](int32_t y0, int32_t y1, int32_t y2) {
        return static_cast<uint32_t>(((y1 > y0) & (y2 <= y1)) | ((y1 < y0) & (y2 >= y1)));
      };
      for (uint32_t k = 0; k + 2 < n; ++k) runs += endsAt(y[2 * k], y[2 * k + 2], y[2 * k + 4]);
      runs += endsAt(y[2 * n - 4], y[2 * n - 2], y[0]) + 1;
    }
    begin = end;
  }
  return runs;
}

int CellRasterizer::RasterizeBand(int band) {
  bandTop_ = minY_ + band * bandRows_;
  const int32_t bandLast = std::min(bandTop_ + bandRows_ - 1, maxY_);
  if (bandCount_ == 1) {  // the whole shape in one band: no sorting
    for (const Edge& e : edges_) EdgeRows(e, bandTop_, bandLast);
    return bandLast - bandTop_ + 1;
  }
  for (int32_t i = bandStart_[band]; i < bandStart_[band + 1]; ++i) active_.push_back(i);
  size_t keep = 0;
  for (size_t k = 0; k < active_.size(); ++k) {
    const Edge& e = sorted_[active_[k]];
    EdgeRows(e, bandTop_, bandLast);
    if (((e.y2 - 1) >> kShift) > bandLast) active_[keep++] = active_[k];
  }
  active_.resize(keep);
  return bandLast - bandTop_ + 1;
}

// Runs of touched cells become per-pixel coverages (zero coverages trimmed at their ends),
// the untouched pixels between and after them carry the running winding.
// With sums32_ the rows are read in wrapping 32-bit sums, as ReadRow does.
bool CellRasterizer::BuildRow(int bandRow, FillRule rule) {
  if (sums32_) {
    switch (rule) {
      case FillRule::NonZero: return BuildRowFor<FillRule::NonZero, uint32_t>(bandRow);
      case FillRule::EvenOdd: return BuildRowFor<FillRule::EvenOdd, uint32_t>(bandRow);
      case FillRule::Positive: return BuildRowFor<FillRule::Positive, uint32_t>(bandRow);
      default: return BuildRowFor<FillRule::Negative, uint32_t>(bandRow);
    }
  }
  switch (rule) {
    case FillRule::NonZero: return BuildRowFor<FillRule::NonZero>(bandRow);
    case FillRule::EvenOdd: return BuildRowFor<FillRule::EvenOdd>(bandRow);
    case FillRule::Positive: return BuildRowFor<FillRule::Positive>(bandRow);
    default: return BuildRowFor<FillRule::Negative>(bandRow);
  }
}

template <FillRule rule, class Acc>
bool CellRasterizer::BuildRowFor(int bandRow) {
  int32_t first = 0, last = gridWidth_ - 1;
  if (extents_) {
    first = rowMin_[bandRow];
    last = rowMax_[bandRow];
    if (first > last) return false;
    rowMin_[bandRow] = INT32_MAX;
    rowMax_[bandRow] = INT32_MIN;
  }
  // Spans are written field by field into the preallocated array (no temporaries).
  CoverSpan* spans = spans_.data();
  int count = 0;
  auto push = [&](int32_t sx, int32_t len, const uint8_t* covers, int cover) {
    CoverSpan& sp = spans[count++];
    sp.x = sx;
    sp.len = len;
    sp.covers = covers;
    sp.cover = static_cast<uint8_t>(cover);
  };
  uint32_t* g = grid_.data() + static_cast<size_t>(bandRow) * gridWidth_ * 2;
  Bits* bits = touched_.data() + static_cast<size_t>(bandRow) * bitWords_;
  const int32_t right = clipR_ - gridLeft_;  // a winding left open runs to the clip's edge
  Acc acc = 0;
  int32_t x = first;    // first pixel not yet handed out
  int32_t runEnd = -1;  // end of the last run of touched cells
  int runSpan = -1;     // its span, when it has one
  auto solid = [&](int32_t from, int32_t to) {
    if (acc == 0 || to <= from) return;
    const int cov = CoverageOfSum<rule>(acc << (kShift + 1));
    if (cov) push(gridLeft_ + from, to - from, nullptr, cov);
  };
  ForEachRun(bits, first, last, right, [&](int32_t start, int32_t end) {
    solid(x, start);
    uint8_t* out = covers_.data() + start;
    for (int32_t c = start; c < end; ++c) {
      const Acc cover = static_cast<Acc>(static_cast<int32_t>(g[2 * c]));
      const Acc area = static_cast<Acc>(static_cast<int32_t>(g[2 * c + 1]));
      g[2 * c] = g[2 * c + 1] = 0;
      *out++ = static_cast<uint8_t>(CoverageOfSum<rule>(((acc + cover) << (kShift + 1)) - area));
      acc += cover;
    }
    // Zero coverages at the ends of the run are left out; a run continuing the previous
    // one (across a word boundary) extends its span.
    int32_t s = start, e = end;
    const uint8_t* cv = covers_.data();
    while (e > s && cv[e - 1] == 0) --e;
    if (runEnd == start && runSpan >= 0) {
      if (e > s) spans[runSpan].len = e - (spans[runSpan].x - gridLeft_);
    } else {
      while (s < e && cv[s] == 0) ++s;
      runSpan = -1;
      if (e > s) {
        runSpan = count;
        push(gridLeft_ + s, e - s, cv + s, 0);
      }
    }
    runEnd = end;
    x = end;
  });
  // Cells at or right of the clip's edge are never shown; clear them all the same.
  for (int32_t c = std::max(right, first); c <= last; ++c) g[2 * c] = g[2 * c + 1] = 0;
  solid(x, right);
  spanCount_ = count;
  return count > 0;
}

}  // namespace vantor::raster
