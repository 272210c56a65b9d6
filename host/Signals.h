// Generated test material: a deterministic stereo groove (kick, snare, hats, bass and
// a pad) with a quiet intro, a loud part that peaks just below full scale and a
// breakdown, so that a compressor meets soft and loud passages and transients (and,
// with some output gain, overs for its clip guard). Used by the
// development host's demo and bench commands, the benchmarks and the tests.
//
// Platform-independent; the same seed gives the same samples on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantorhost {

// Interleaved stereo, `seconds` long at `rate`.
std::vector<float> GenerateGroove(int32_t rate, double seconds, uint32_t seed = 1);

// The same groove piece by piece, for material too long to hold: the frames of
// successive Next calls are those of GenerateGroove with the same arguments.
class TGrooveGenerator {
 public:
  TGrooveGenerator(int32_t rate, double seconds, uint32_t seed = 1);
  int64_t Frames() const { return frames_; }
  int64_t Position() const { return pos_; }
  // Up to `frames` interleaved stereo frames into `out`; returns how many (0 at the end).
  size_t Next(float* out, size_t frames);

 private:
  int32_t rate_;
  double seconds_;
  int64_t frames_;
  int64_t pos_ = 0;
  uint32_t noise_;
  double hatState_ = 0, snareState_ = 0;
};

}  // namespace vantorhost
