// The timing loop the benchmarks share: the best of a few rounds, each repeating the
// work until it has run for a given time, so that short and long operations are timed
// alike and a busy machine shows less in the best round than in an average.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

namespace benchtiming {

// Seconds per call of F, the best of Rounds rounds of at least RoundSeconds each.
inline double BestSecondsPerCall(const std::function<void()>& F, double RoundSeconds, int Rounds) {
  using clock = std::chrono::steady_clock;
  double best = 1e30;
  for (int round = 0; round < Rounds; ++round) {
    int calls = 0;
    const auto start = clock::now();
    double elapsed = 0;
    do {
      F();
      ++calls;
      elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < RoundSeconds);
    best = std::min(best, elapsed / calls);
  }
  return best;
}

// Microseconds per call of F, the best of Rounds rounds of Reps calls each: for work whose
// calls must come in a fixed number (a popup opened and closed, a paint per frame).
inline double BestMicroseconds(int Rounds, int Reps, const std::function<void()>& F) {
  using clock = std::chrono::steady_clock;
  double best = 1e30;
  for (int round = 0; round < Rounds; ++round) {
    const auto start = clock::now();
    for (int i = 0; i < Reps; ++i) F();
    best = std::min(best, std::chrono::duration<double, std::micro>(clock::now() - start).count() / Reps);
  }
  return best;
}

}  // namespace benchtiming
