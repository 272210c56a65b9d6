// The figures behind `vantorhost plot`, all taken from the compressor core itself:
//
// - the static curve: for each input level, a steady full-band tone of that peak
//   level (a square wave at half the sample rate, which the 3 Hz highpass passes
//   unchanged) is rendered through a TCompressor until its gain, its clip guard and
//   its output have settled, and the output's peak level is read. The detector and
//   the DC filter start from the tone's steady state and the attack is made instant,
//   so a few hundred frames settle it; nothing of the gain curve is computed here.
// - the levels over time: a sound rendered through a TCompressor in short blocks,
//   with per picture column the input's and the output's peak (the output taken back
//   by the 64 frames of latency, as the host does) and the lowest gain of the
//   compressor and of its clip guard, read from the render state.
//
// Platform-independent: no window system, builds in the native tree as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugin/CompressorDSP.h"

namespace vantorhost {

struct TCurvePoint {
  double InDb = 0, OutDb = 0;
};

struct TStaticCurve {
  std::vector<TCurvePoint> Points;  // rising input levels
  double ThresholdDb = 0;
  double KneeLowDb = 0, KneeHighDb = 0;  // where the gain curve starts and ends its knee
};

// The curve from `fromDb` to `toDb` (input peak level, dBFS) every `stepDb`, for the
// raw parameter values and the sample rate.
TStaticCurve MeasureStaticCurve(const int32_t (&raw)[vantor::kParamCount], int32_t rate, double fromDb, double toDb,
                                double stepDb);

// Linear values; Gain and Guard are 1 where nothing was reduced.
struct TLevelColumn {
  float InPeak = 0, OutPeak = 0;
  float Gain = 1, Guard = 1;
};

class TLevelTrace {
 public:
  TLevelTrace(const int32_t (&raw)[vantor::kParamCount], int32_t rate, uint64_t frames, int32_t columns);
  // The next interleaved stereo frames of the sound.
  void Push(const float* stereo, size_t frames);
  // After the last frame: renders the latency's silence, so that every column is
  // complete, and gives columns no frame fell into the values of their left neighbour.
  void Finish();
  const std::vector<TLevelColumn>& Columns() const { return columns_; }
  uint64_t Frames() const { return frames_; }

 private:
  // Columns of frames met in rising order, without a division per frame.
  struct TCursor {
    size_t Column = 0;
    uint64_t Next = 0;  // the first frame of the next column
  };
  size_t ColumnOf(uint64_t frame) const;
  size_t Advance(TCursor& cursor, uint64_t frame) const;
  void RenderBlock();

  static constexpr size_t kBlock = 16;  // the gain is read once per block
  vantor::TCompressor comp_;
  uint64_t frames_;
  std::vector<TLevelColumn> columns_;
  std::vector<uint8_t> touched_;
  float in_[2 * kBlock] = {}, out_[2 * kBlock] = {};
  size_t fill_ = 0;
  uint64_t rendered_ = 0;  // frames given to the compressor
  TCursor inCursor_, outCursor_;
};

}  // namespace vantorhost
