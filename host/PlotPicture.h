// The picture of `vantorhost plot`: the static curve of the settings (input level
// against output level, the knee shaded, the threshold marked, the 1 : 1 line for
// reference) and, with a sound, beside it the input's and the output's level and the
// gain reduction over time, on labelled axes and a common grid of decibels.
//
// Drawn by the toolkit itself: a TDIB, its anti-aliased lines and fills, TQuickFont
// text through the font cache library. The units must be started and the font cache
// library loaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/PlotData.h"

namespace vantorhost {

struct TPlotLabels {
  std::wstring Settings;  // "Threshold -24.0 dB   Ratio 6.0 : 1 ..."
  std::wstring Sound;     // the input file's name; empty without one
  int32_t SampleRate = 44100;
};

class TPlotPicture {
 public:
  // The size of the time plot's data area: one column of the trace per pixel.
  static constexpr int32_t kTraceWidth = 760;
  // The input levels the curve spans, in dBFS, for a threshold.
  static double CurveFloorDb(double thresholdDb);
  static constexpr double kCurveTopDb = 0;

  // The picture's pixels (0x00RRGGBB, top row first); `trace` may be null (then the
  // curve alone).
  static void Draw(const TStaticCurve& curve, const TLevelTrace* trace, const TPlotLabels& labels,
                   std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
};

}  // namespace vantorhost
