// The scroller's smoothing filter as plain arithmetic: inactive filters pass values
// through, a step settles in the time the filter was designed for without overshoot, the
// state works relative to its base, and a reset starts from the value given.
#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/SmoothFilter.h"

namespace {

using namespace vantor;

TEST(SmoothFilter, NonPositiveTimesGiveAnInactiveFilter) {
  for (double t : {0.0, -5.0, std::nan("")}) {
    TSmoothFilter f;
    DesignFilter(f, t);
    EXPECT_FALSE(f.Active) << t;
    TSmoothState s;
    ResetFilter(s, 3);
    EXPECT_EQ(FilterStep(f, s, 42.5), 42.5);
  }
}

TEST(SmoothFilter, EachStageCoversNinetyNinePercentInTOverRootTwoTicks) {
  struct {
    double t, h;
  } const cases[] = {{20, 20 / std::sqrt(2.0)}, {10.9375, 10.9375 / std::sqrt(2.0)}, {1, 1}, {0.5, 1}};
  for (const auto& c : cases) {
    TSmoothFilter f;
    DesignFilter(f, c.t);
    ASSERT_TRUE(f.Active);
    EXPECT_DOUBLE_EQ(f.C0, std::pow(0.01, 1 / c.h)) << c.t;
    EXPECT_DOUBLE_EQ(f.C1, f.C0);
  }
}

TEST(SmoothFilter, AStepRisesMonotonicallyAndSettlesWithoutOvershoot) {
  TSmoothFilter f;
  DesignFilter(f, 20);
  TSmoothState s;
  ResetFilter(s, 100);
  double prev = 100, y = 100;
  int ticks = 0;
  while (std::fabs(y - 300) > 0.5 && ticks < 1000) {
    y = FilterStep(f, s, 300);
    EXPECT_GE(y, prev);
    EXPECT_LE(y, 300);
    prev = y;
    ++ticks;
  }
  // Two stages of 99 % in 14.1 ticks each: within 0.25 % of the step after about 1.6 T.
  EXPECT_GT(ticks, 14);
  EXPECT_LT(ticks, 40);
  // A reset starts over from the value given, whatever the state held.
  ResetFilter(s, 7);
  EXPECT_EQ(s.S0, 0);
  EXPECT_EQ(s.S1, 0);
  EXPECT_NEAR(FilterStep(f, s, 7), 7, 1e-12);
}

TEST(SmoothFilter, LargeBaseValuesKeepTheirPrecision) {
  TSmoothFilter f;
  DesignFilter(f, 8);
  TSmoothState s;
  ResetFilter(s, 1e12);
  double y = 0;
  for (int i = 0; i < 200; ++i) y = FilterStep(f, s, 1e12 + 1);
  EXPECT_NEAR(y - 1e12, 1.0, 1e-6);
}

}  // namespace
