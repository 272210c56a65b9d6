// Scanline sweep: sorts the cells by row (counting sort) and by column inside each row,
// merges cells of the same pixel and turns each row into spans. The running sum of the
// covers left of a pixel is its winding (in sub-pixel heights); the fill rule is applied
// only here.
#include "companions/rasterizer/RasterCore.h"

#include <algorithm>

namespace vantor::raster {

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
