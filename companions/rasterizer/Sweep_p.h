// Scanline sweep of the cell rasterizer: cells are sorted by row and column once, then
// each row is turned into coverage spans (see RasterCore.h for the arithmetic).
#pragma once

namespace vantor::raster {

template <class RowFn>
void CellRasterizer::Sweep(FillRule rule, RowFn&& row) {
  FlushCell();
  if (cells_.empty()) return;
  const bool dense = PrepareSweep();
  const int rows = maxY_ - minY_ + 1;
  for (int r = 0; r < rows; ++r) {
    if (dense) {
      if (rowMin_[r] > rowMax_[r]) continue;
      BuildDenseRow(r, rule);
    } else {
      if (rowStart_[r] == rowStart_[r + 1]) continue;
      BuildRow(r, rule);
    }
    if (!spans_.empty()) row(minY_ + r, spans_.data(), static_cast<int>(spans_.size()));
  }
}

}  // namespace vantor::raster
