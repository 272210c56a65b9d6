/*
 * Turns a settling time in ticks into one shared stage coefficient, then moves the state one tick
 * per call towards the input, measured from the last reset.
 */
#include "toolkit/SmoothFilter.h"

#include <algorithm>
#include <cmath>

namespace vantor {

void DesignFilter(TSmoothFilter& Filter, double T) {
  if (!(T > 0)) {
    Filter.Active = false;
    return;
  }
  // T = 10 gives h of about 7.07 and coefficients of about 0.52. The floor of 1 keeps them at 0.01
  // or more.
  const double h = std::max(1.0, T * (1 / std::sqrt(2.0)));
  Filter.C0 = Filter.C1 = std::pow(0.01, 1 / h);
  Filter.Active = true;
}

void ResetFilter(TSmoothState& State, double Value) {
  State.S0 = State.S1 = 0;
  State.BaseValue = Value;
}

double FilterStep(const TSmoothFilter& Filter, TSmoothState& State, double X) {
  if (!Filter.Active) return X;
  const double d = X - State.BaseValue;
  State.S0 = d + Filter.C0 * (State.S0 - d);
  State.S1 = State.S0 + Filter.C1 * (State.S1 - State.S0);
  return State.BaseValue + State.S1;
}

}  // namespace vantor
