// The compressor's render loop written out plainly in extended precision: each
// expression evaluated in long double with the library's logarithm and exponential,
// each stored value rounded to a float, no shortcuts. Tests compare the real render
// with it, and the benchmark uses it as the baseline.
#pragma once

#include <cstdint>

#include "plugin/CompressorDSP.h"

namespace vantor::reference {

// One block as TCompressor::Render runs it (coefficients when dirty, the frames, the
// recovery of a non-finite state), with the loop replaced by the plain one.
void RenderBlock(TCompressor& comp, const float* source, float* dest, int32_t length);

// Only the frames, on the given coefficients and state.
void RenderFrames(const TCompressorCoefs& c, TCompressorState& s, const float* source, float* dest,
                  int32_t length);

}  // namespace vantor::reference
