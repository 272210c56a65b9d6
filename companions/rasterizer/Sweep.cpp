// Scanline sweep: sorts the cells by row (counting sort) and by column inside each row,
// merges cells of the same pixel and turns each row into spans. The running sum of the
// covers left of a pixel is its winding (in sub-pixel heights); the fill rule is applied
// only here.
#include "companions/rasterizer/RasterCore.h"

#include <algorithm>
#include <climits>

namespace vantor::raster {

bool CellRasterizer::PrepareSweep() {
  const int64_t rows = static_cast<int64_t>(maxY_) - minY_ + 1;
  const int32_t left = std::max(minX_, clipL_), right = std::min(maxX_, clipR_ - 1);
  const int64_t width = static_cast<int64_t>(right) - left + 1;
  const int64_t area = rows * std::max<int64_t>(width, 1);
  // The grid costs a read of every pixel of the box; sorting costs about log2(cells per
  // row) moves per cell.
  if (width > 0 && area <= 8 * static_cast<int64_t>(cells_.size()) && area <= (int64_t{1} << 22)) {
    gridLeft_ = left;
    gridWidth_ = static_cast<int>(width);
    ScatterCells();
    return true;
  }
  SortCells();
  return false;
}

void CellRasterizer::ScatterCells() {
  const int rows = maxY_ - minY_ + 1;
  // The grid is all zero between sweeps: BuildDenseRow clears what it read.
  if (grid_.size() < static_cast<size_t>(rows) * gridWidth_ * 2) grid_.assign(static_cast<size_t>(rows) * gridWidth_ * 2, 0);
  rowMin_.assign(rows, INT32_MAX);
  rowMax_.assign(rows, INT32_MIN);
  for (const Cell& c : cells_) {
    const int r = c.y - minY_;
    // Cells right of the clip are never seen; cells left of it do not exist.
    const int32_t x = c.x - gridLeft_;
    if (x >= gridWidth_) continue;
    int32_t* g = grid_.data() + (static_cast<size_t>(r) * gridWidth_ + x) * 2;
    // Saturating sums: only a pathological pile of edges in one pixel gets near the limits.
    g[0] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{g[0]} + c.cover, INT32_MIN / 2, INT32_MAX / 2));
    g[1] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{g[1]} + c.area, INT32_MIN / 2, INT32_MAX / 2));
    rowMin_[r] = std::min(rowMin_[r], x);
    rowMax_[r] = std::max(rowMax_[r], x);
  }
}

void CellRasterizer::SortCells() {
  const int rows = maxY_ - minY_ + 1;
  rowStart_.assign(static_cast<size_t>(rows) + 1, 0);
  for (const Cell& c : cells_) ++rowStart_[c.y - minY_ + 1];
  for (int r = 0; r < rows; ++r) rowStart_[r + 1] += rowStart_[r];
  sorted_.resize(cells_.size());
  // Place each cell using a moving cursor per row (rowStart_[r] is restored afterwards).
  for (const Cell& c : cells_) sorted_[rowStart_[c.y - minY_]++] = c;
  for (int r = rows; r > 0; --r) rowStart_[r] = rowStart_[r - 1];
  rowStart_[0] = 0;
  for (int r = 0; r < rows; ++r) {
    Cell* b = sorted_.data() + rowStart_[r];
    Cell* e = sorted_.data() + rowStart_[r + 1];
    if (e - b < 24) {
      for (Cell* i = b + 1; i < e; ++i) {
        Cell v = *i;
        Cell* j = i;
        while (j > b && (j - 1)->x > v.x) {
          *j = *(j - 1);
          --j;
        }
        *j = v;
      }
    } else {
      std::sort(b, e, [](const Cell& a, const Cell& c) { return a.x < c.x; });
    }
  }
}

inline int CellRasterizer::CoverageOf(int64_t raw, FillRule rule) const {
  constexpr int64_t full = int64_t{1} << (2 * kShift + 1);
  // Cells count a contour running clockwise on screen negatively.
  if (rule == FillRule::Positive) raw = raw > 0 ? raw : 0;
  if (rule == FillRule::Negative) raw = raw < 0 ? -raw : 0;
  int64_t a = raw < 0 ? -raw : raw;
  if (rule == FillRule::EvenOdd) {
    a &= 2 * full - 1;
    if (a > full) a = 2 * full - a;
  } else if (a >= full) {
    return 255;
  }
  return static_cast<int>((a * 255 + full / 2) >> (2 * kShift + 1));
}

void CellRasterizer::BuildRow(int rowIndex, FillRule rule) {
  const Cell* c = sorted_.data() + rowStart_[rowIndex];
  const Cell* e = sorted_.data() + rowStart_[rowIndex + 1];
  spans_.clear();
  covers_.resize(static_cast<size_t>(e - c));
  uint8_t* out = covers_.data();
  int64_t acc = 0;
  const int32_t right = clipR_;
  while (c < e) {
    const int32_t x = c->x;
    int64_t cover = 0, area = 0;
    while (c < e && c->x == x) {
      cover += c->cover;
      area += c->area;
      ++c;
    }
    if (x >= right) break;
    int cov = CoverageOf(((acc + cover) << (kShift + 1)) - area, rule);
    acc += cover;
    if (cov) {
      if (!spans_.empty() && spans_.back().covers && spans_.back().x + spans_.back().len == x) {
        ++spans_.back().len;
      } else {
        spans_.push_back({x, 1, out, 0});
      }
      *out++ = static_cast<uint8_t>(cov);
    }
    const int32_t next = c < e ? std::min(c->x, right) : right;
    if (acc != 0 && next > x + 1) {
      int solid = CoverageOf(acc << (kShift + 1), rule);
      if (solid) spans_.push_back({x + 1, next - x - 1, nullptr, static_cast<uint8_t>(solid)});
    }
  }
}

}  // namespace vantor::raster

namespace vantor::raster {

void CellRasterizer::BuildDenseRow(int rowIndex, FillRule rule) {
  spans_.clear();
  const int32_t first = rowMin_[rowIndex], last = rowMax_[rowIndex];
  if (covers_.size() < static_cast<size_t>(gridWidth_)) covers_.resize(gridWidth_);
  uint8_t* out = covers_.data();
  int32_t* g = grid_.data() + static_cast<size_t>(rowIndex) * gridWidth_ * 2;
  const int32_t right = clipR_ - gridLeft_;  // a winding left open runs to the clip's edge
  int64_t acc = 0;
  int32_t x = first;
  while (x <= last) {
    // A run of touched cells: per-pixel coverages.
    const int32_t runStart = x;
    uint8_t* runOut = out;
    while (x <= last && (g[2 * x] | g[2 * x + 1]) != 0) {
      const int64_t cover = g[2 * x], area = g[2 * x + 1];
      g[2 * x] = g[2 * x + 1] = 0;
      *out++ = static_cast<uint8_t>(CoverageOf(((acc + cover) << (kShift + 1)) - area, rule));
      acc += cover;
      ++x;
    }
    if (x > runStart) {
      // Trim zero coverages at both ends so that spans stay tight.
      int32_t b = runStart, e = x;
      uint8_t* p = runOut;
      while (b < e && *p == 0) ++b, ++p;
      while (e > b && runOut[e - 1 - runStart] == 0) --e;
      if (e > b) spans_.push_back({gridLeft_ + b, e - b, p, 0});
    }
    // Untouched pixels up to the next touched one carry the running winding.
    const int32_t gapStart = x;
    while (x <= last && (g[2 * x] | g[2 * x + 1]) == 0) ++x;
    const int32_t gapEnd = x <= last ? x : right;
    if (acc != 0 && gapEnd > gapStart) {
      const int solid = CoverageOf(acc << (kShift + 1), rule);
      if (solid) spans_.push_back({gridLeft_ + gapStart, gapEnd - gapStart, nullptr, static_cast<uint8_t>(solid)});
    }
  }
}

}  // namespace vantor::raster
