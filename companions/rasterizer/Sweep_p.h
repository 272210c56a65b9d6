// Scanline sweep of the cell rasterizer: band by band, the band's cells are accumulated
// into the grid, then each row is turned into coverage spans (see RasterCore.h for the
// arithmetic).
#pragma once

namespace vantor::raster {

template <class RowFn>
void CellRasterizer::Sweep(FillRule rule, RowFn&& row) {
  if (!BeginSweep()) return;
  for (int band = 0; band < bandCount_; ++band) {
    const int rows = RasterizeBand(band);
    for (int r = 0; r < rows; ++r)
      if (BuildRow(r, rule)) row(bandTop_ + r, spans_.data(), spanCount_);
  }
}

template <class RowFn>
void CellRasterizer::SweepPolygonsSub(const int32_t* xy, const uint32_t* ends, size_t contours, FillRule rule,
                                      RowFn&& row) {
  Reset();
  bandRows_ = 0;
  if (RasterizeDirect(xy, ends, contours)) {
    for (int r = 0; r < bandRows_; ++r)
      if (BuildRow(r, rule)) row(bandTop_ + r, spans_.data(), spanCount_);
    direct_ = false;
  } else {
    uint32_t begin = 0;
    for (size_t c = 0; c < contours; ++c) {
      const uint32_t end = ends[c];
      if (end - begin >= 2) {
        for (uint32_t i = begin; i + 1 < end; ++i) AddLineSub(xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3]);
        AddLineSub(xy[2 * end - 2], xy[2 * end - 1], xy[2 * begin], xy[2 * begin + 1]);
      }
      begin = end;
    }
    Sweep(rule, row);
  }
  Reset();
}

}  // namespace vantor::raster
