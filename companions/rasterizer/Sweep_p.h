// Scanline sweep of the cell rasterizer: band by band, the band's cells are accumulated
// into the grid, then each row is turned into coverage spans, or handed run by run to a
// sink (see RasterCore.h for the arithmetic).
#pragma once

#include <bit>
#include <climits>
#include <type_traits>

namespace vantor::raster {

template <FillRule rule>
inline int CellRasterizer::CoverageOf(int64_t raw) {
  constexpr int64_t full = int64_t{1} << (2 * kShift + 1);
  // Cells count a contour running clockwise on screen negatively.
  if (rule == FillRule::Positive) raw = raw > 0 ? raw : 0;
  if (rule == FillRule::Negative) raw = raw < 0 ? -raw : 0;
  int64_t a = raw < 0 ? -raw : raw;
  if (rule == FillRule::EvenOdd) {
    a &= 2 * full - 1;
    if (a > full) a = 2 * full - a;
  } else {
    a = a < full ? a : full;  // full and beyond give 255, without a branch
  }
  return static_cast<int>((a * 255 + full / 2) >> (2 * kShift + 1));
}

// CoverageOf of a raw value that wrapped to 32 bits: even-odd folds it modulo 2^22, which
// the wrap keeps (and the fold does not care for its sign); the other rules are only asked
// for values that fit.
template <FillRule rule>
inline int CellRasterizer::CoverageOf32(int32_t raw) {
  constexpr uint32_t full = uint32_t{1} << (2 * kShift + 1);
  const uint32_t magnitude = raw < 0 ? 0u - static_cast<uint32_t>(raw) : static_cast<uint32_t>(raw);
  uint32_t a = magnitude;
  if (rule == FillRule::Positive) a = raw > 0 ? magnitude : 0;
  if (rule == FillRule::Negative) a = raw < 0 ? magnitude : 0;
  if (rule == FillRule::EvenOdd) {
    a &= 2 * full - 1;
    if (a > full) a = 2 * full - a;
  } else {
    a = a < full ? a : full;
  }
  return static_cast<int>((a * 255 + full / 2) >> (2 * kShift + 1));
}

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
  // The spans gain from 32-bit sums only where 64-bit ones take two registers.
  sums32_ = sizeof(void*) < sizeof(int64_t) && SumsFit32(xy, ends, contours);
  if (RasterizeDirect(xy, ends, contours)) {
    for (int r = 0; r < bandRows_; ++r)
      if (BuildRow(r, rule)) row(bandTop_ + r, spans_.data(), spanCount_);
    direct_ = false;
  } else {
    AddPolygonsSub(xy, ends, contours);
    Sweep(rule, row);
  }
  sums32_ = false;
  Reset();
}

// Calls run(start, end) for every run of touched cells of a row between columns first and
// last, left to right, clearing the bits it reads; runs end at column `right` (the clip's
// edge), and none starts there or beyond.
template <class Run>
inline void CellRasterizer::ForEachRun(Bits* bits, int32_t first, int32_t last, int32_t right, Run&& run) {
  for (int32_t w = first / kBits, lastWord = last / kBits; w <= lastWord; ++w) {
    Bits word = bits[w];
    bits[w] = 0;
    while (word) {
      // Adding the lowest set bit carries through the lowest run of ones: the sum's lowest
      // set bit is where the run ends (none, and countr_zero gives kBits, when the run
      // reaches the top bit), and the sum masks the run out.
      const Bits carried = word + (word & (Bits{0} - word));
      const int b = std::countr_zero(word), e = std::countr_zero(carried);
      word &= carried;
      const int32_t start = w * kBits + b, end = w * kBits + e < right ? w * kBits + e : right;
      if (start >= right) break;
      run(start, end);
    }
  }
}

// CoverageOf of a row sum kept in Acc: int64_t, or uint32_t where it may have wrapped.
template <FillRule rule, class Acc>
inline int CellRasterizer::CoverageOfSum(Acc raw) {
  static_assert(std::is_same_v<Acc, int64_t> || std::is_same_v<Acc, uint32_t>);
  if constexpr (std::is_same_v<Acc, int64_t>)
    return CoverageOf<rule>(raw);
  else
    return CoverageOf32<rule>(static_cast<int32_t>(raw));
}

// A row read off the grid for SweepPolygonsSubRuns: the arithmetic of BuildRowFor, each run
// handed over whole as it is read (no trimming of zero coverages, no spans). With Acc =
// uint32_t the sums wrap; the caller vouches that no value the rule reads lost anything.
template <FillRule rule, class Acc, class Sink>
inline void CellRasterizer::ReadRow(int bandRow, Sink& sink) {
  static_assert(std::is_same_v<Acc, int64_t> || std::is_same_v<Acc, uint32_t>);
  int32_t first = 0, last = gridWidth_ - 1;
  if (extents_) {
    first = rowMin_[bandRow];
    last = rowMax_[bandRow];
    if (first > last) return;
    rowMin_[bandRow] = INT32_MAX;
    rowMax_[bandRow] = INT32_MIN;
  }
  const int y = bandTop_ + bandRow;
  uint32_t* g = grid_.data() + static_cast<size_t>(bandRow) * gridWidth_ * 2;
  Bits* bits = touched_.data() + static_cast<size_t>(bandRow) * bitWords_;
  uint8_t* covers = covers_.data();
  const int32_t right = clipR_ - gridLeft_;  // a winding left open runs to the clip's edge
  Acc acc = 0;
  int32_t x = first;  // first pixel not yet handed out
  auto solid = [&](int32_t from, int32_t to) {
    if (acc == 0 || to <= from) return;
    const int cov = CoverageOfSum<rule>(acc << (kShift + 1));
    if (cov) sink.Fill(y, gridLeft_ + from, to - from, cov);
  };
  ForEachRun(bits, first, last, right, [&](int32_t start, int32_t end) {
    solid(x, start);
    auto coverage = [&](int32_t c) {
      const Acc cover = static_cast<Acc>(static_cast<int32_t>(g[2 * c]));
      const Acc area = static_cast<Acc>(static_cast<int32_t>(g[2 * c + 1]));
      g[2 * c] = g[2 * c + 1] = 0;
      const int cov = CoverageOfSum<rule>(((acc + cover) << (kShift + 1)) - area);
      acc += cover;
      return static_cast<uint32_t>(cov);
    };
    if (end - start <= 4) {
      // Packed in a register: bytes just stored and read back whole would wait for the
      // stores to drain.
      uint32_t four = 0;
      for (int32_t c = start; c < end; ++c) four |= coverage(c) << (8 * (c - start));
      sink.Covers4(y, gridLeft_ + start, end - start, four);
    } else {
      for (int32_t c = start; c < end; ++c) covers[c - start] = static_cast<uint8_t>(coverage(c));
      sink.Covers(y, gridLeft_ + start, end - start, covers);
    }
    x = end;
  });
  for (int32_t c = right > first ? right : first; c <= last; ++c) g[2 * c] = g[2 * c + 1] = 0;
  solid(x, right);
}

template <FillRule rule, class Acc, class Sink>
void CellRasterizer::ReadRows(Sink& sink) {
  if (direct_) {
    for (int r = 0; r < bandRows_; ++r) ReadRow<rule, Acc>(r, sink);
    return;
  }
  if (!BeginSweep()) return;
  for (int band = 0; band < bandCount_; ++band) {
    const int rows = RasterizeBand(band);
    for (int r = 0; r < rows; ++r) ReadRow<rule, Acc>(r, sink);
  }
}

template <class Sink>
void CellRasterizer::SweepPolygonsSubRuns(const int32_t* xy, const uint32_t* ends, size_t contours, FillRule rule,
                                          Sink& sink) {
  Reset();
  bandRows_ = 0;
  bool inside = false;
  const bool direct = PlanDirect(xy, ends, contours, inside);
  if (direct && direct_) {
    sink.Box(gridLeft_, bandTop_, gridWidth_, bandRows_);
    AddSidesDirect(xy, ends, contours, inside);
  }
  if (!direct) AddPolygonsSub(xy, ends, contours);
  // Even-odd never minds the wrap (SumsFit32).
  auto read = [&](auto accType) {
    using Acc = decltype(accType);
    switch (rule) {
      case FillRule::NonZero: ReadRows<FillRule::NonZero, Acc>(sink); break;
      case FillRule::EvenOdd: ReadRows<FillRule::EvenOdd, uint32_t>(sink); break;
      case FillRule::Positive: ReadRows<FillRule::Positive, Acc>(sink); break;
      default: ReadRows<FillRule::Negative, Acc>(sink); break;
    }
  };
  if (SumsFit32(xy, ends, contours))
    read(uint32_t{});
  else
    read(int64_t{});
  direct_ = false;
  Reset();
}

}  // namespace vantor::raster
