// Generated test material: a deterministic stereo groove (kick, snare, hats, bass and
// a pad) with a quiet intro, a loud part that peaks just below full scale and a
// breakdown, so that a compressor meets soft and loud passages and transients (and,
// with some output gain, overs for its clip guard). Used by the
// development host's demo and bench commands, the benchmarks and the tests.
//
// Platform-independent; the same seed gives the same samples on every machine.
#pragma once

#include <cstdint>
#include <vector>

namespace vantorhost {

// Interleaved stereo, `seconds` long at `rate`.
std::vector<float> GenerateGroove(int32_t rate, double seconds, uint32_t seed = 1);

}  // namespace vantorhost
