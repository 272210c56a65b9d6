// The smoothing filter of the scroller's shown position: two cascaded one-pole low-pass
// stages, time measured in animation ticks. Both stages share one coefficient chosen so
// that each covers 99 % of a step in h = T / sqrt(2) ticks, which gives the pair a step
// response that settles in about T ticks without overshoot.
//
// The state works relative to BaseValue (the value at the last reset), so a filter that
// runs for a long time at a large value keeps its precision near the target. Free of any
// platform header.
#pragma once

namespace vantor {

struct TSmoothFilter {
  double C0 = 0, C1 = 0;  // stage coefficients
  bool Active = false;    // false: the output is the input
};

struct TSmoothState {
  double S0 = 0, S1 = 0;  // stage values, relative to BaseValue
  double BaseValue = 0;
};

// T <= 0 (or not a number) makes the filter inactive.
void DesignFilter(TSmoothFilter& Filter, double T);
void ResetFilter(TSmoothState& State, double Value);
// One tick towards X; the new output.
double FilterStep(const TSmoothFilter& Filter, TSmoothState& State, double X);

}  // namespace vantor
