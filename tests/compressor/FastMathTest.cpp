// The inline logarithm and exponential of the render loop, against the library's
// extended-precision ones, rounded to floats as the loop uses them.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <cstring>
#include <limits>
#include <random>

#include "plugin/CompressorDSP.h"
#include "plugin/FastMath_p.h"

using namespace vantor;

namespace {

// Measures the difference in steps between neighbouring floats at the size of b: for b = 1 the
// step is 2^-23, so a = 1 + 2^-22 gives 2. The equality test comes first because two equal
// infinities would otherwise subtract to NaN.
float Ulps(float a, float b) {
  if (a == b) return 0;
  return std::fabs(a - b) / (std::nextafter(std::fabs(b), INFINITY) - std::fabs(b));
}

TEST(FastMath, LnOfFloatsRoundsLikeTheExtendedOne) {
  TFpEnvGuard env;
  // The fixed seed draws the same inputs on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  // Drawing bit patterns instead of values gives every exponent the same weight; a uniform draw of
  // values would almost never reach small numbers.
  std::uniform_int_distribution<uint32_t> bits(0x00800000u, 0x7F7FFFFFu);  // every positive normal float
  int differ = 0;
  const int n = 400000;
  for (int i = 0; i < n; ++i) {
    uint32_t b = bits(rng);
    float f;
    std::memcpy(&f, &b, 4);
    const float fast = static_cast<float>(fastmath::LnF(f));
    const float exact = static_cast<float>(std::log(static_cast<long double>(f)));
    // Two limits work together: no single result may be off by more than one step, and at most 2
    // of the 400000 may be off at all.
    ASSERT_LE(Ulps(fast, exact), 1.0f) << f;
    differ += fast != exact;
  }
  EXPECT_LE(differ, 2) << "of " << n;
  // Near 1, where the result is small, and the edges of the table.
  for (float f : {1.0f, std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 2.0f), 1.5f, std::nextafter(1.5f, 0.0f),
                  0.75f, 2.0f, 1e-30f, 3.4e38f})
    EXPECT_EQ(static_cast<float>(fastmath::LnF(f)), static_cast<float>(std::log(static_cast<long double>(f)))) << f;
}

TEST(FastMath, LnSpecialValues) {
  // An integer multiple of the smallest denormal is exact. This one is about 1.7e-41, well below
  // the smallest normal float of about 1.2e-38.
  const float denormal = std::numeric_limits<float>::denorm_min() * 12345;
  EXPECT_NEAR(fastmath::LnF(denormal), std::log(static_cast<double>(denormal)), 1e-12);
  EXPECT_EQ(fastmath::LnF(0.0f), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(fastmath::LnF(-0.0f), -std::numeric_limits<double>::infinity());
  // NaN compares unequal even to itself, so these cases need isnan, whereas infinities can be
  // compared directly.
  EXPECT_TRUE(std::isnan(fastmath::LnF(-1.0f)));
  EXPECT_TRUE(std::isnan(fastmath::LnF(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_EQ(fastmath::LnF(std::numeric_limits<float>::infinity()), std::numeric_limits<double>::infinity());
}

TEST(FastMath, ExpRoundsLikeTheExtendedOne) {
  TFpEnvGuard env;
  std::mt19937 rng(11);
  // As a float the result overflows above about 88.7 and rounds to zero below about -104, so both
  // infinity and 0 occur among the samples. Ulps counts matching infinities as equal.
  std::uniform_real_distribution<double> arg(-110.0, 95.0);  // beyond both ends of the float range
  int differ = 0;
  const int n = 400000;
  for (int i = 0; i < n; ++i) {
    const double x = arg(rng);
    const float fast = static_cast<float>(fastmath::Exp(x));
    const float exact = static_cast<float>(std::exp(static_cast<long double>(x)));
    ASSERT_LE(Ulps(fast, exact), 1.0f) << x;
    differ += fast != exact;
  }
  EXPECT_LE(differ, 2) << "of " << n;
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(fastmath::Exp(0.0), 1.0);
  // Beyond the double range too, which ends near 709.8 at the top and near -745 at the bottom.
  EXPECT_EQ(fastmath::Exp(1000.0), inf);
  EXPECT_EQ(fastmath::Exp(inf), inf);
  EXPECT_EQ(fastmath::Exp(-1000.0), 0.0);
  EXPECT_EQ(fastmath::Exp(-inf), 0.0);
  EXPECT_TRUE(std::isnan(fastmath::Exp(std::numeric_limits<double>::quiet_NaN())));
}

#if defined(__SSE2__)
// Demands equality to the last bit, so a result does not depend on whether a sample went through
// the four-lane or the scalar path.
TEST(FastMath, FourLanesOfTheLogarithmAreTheScalarOne) {
  std::mt19937 rng(13);
  std::uniform_int_distribution<uint32_t> bits(0x00800000u, 0x7F7FFFFFu);
  for (int i = 0; i < 50000; ++i) {
    alignas(16) float f[4];
    for (float& x : f) {
      const uint32_t b = bits(rng);
      std::memcpy(&x, &b, 4);
    }
    if (i == 0) {  // the edges of the table and of the range
      f[0] = 1.0f;
      f[1] = std::nextafter(1.5f, 0.0f);
      f[2] = std::numeric_limits<float>::min();
      f[3] = std::numeric_limits<float>::max();
    }
    // LnF4 is meant for inputs that pass this check, so it is confirmed before the call.
    ASSERT_TRUE(fastmath::AllPositiveNormal(_mm_load_ps(f)));
    __m128d lo, hi;
    fastmath::LnF4(_mm_load_ps(f), lo, hi);
    alignas(16) double got[4];
    // The results are doubles, two to a register: lo holds lanes 0 and 1, hi lanes 2 and 3.
    _mm_store_pd(got, lo);
    _mm_store_pd(got + 2, hi);
    for (int k = 0; k < 4; ++k) ASSERT_EQ(got[k], fastmath::LnF(f[k])) << f[k] << " in lane " << k;
  }
}

TEST(FastMath, OnlyPositiveNormalFloatsTakeTheFourLanePath) {
  const float normal = 0.5f;
  // Includes the nearest misses: the largest denormal, just below the smallest normal float, and
  // NaN with either sign, since a check of the sign alone would let one of them through.
  const float bad[] = {0.0f, -0.0f, -1.0f, std::numeric_limits<float>::denorm_min(),
                       std::nextafter(std::numeric_limits<float>::min(), 0.0f), std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                       -std::numeric_limits<float>::min()};
  for (float b : bad) {
    // A single bad value must reject the whole group in whichever lane it sits, so each lane is
    // tried with three good neighbours.
    for (int lane = 0; lane < 4; ++lane) {
      alignas(16) float f[4] = {normal, normal, normal, normal};
      f[lane] = b;
      EXPECT_FALSE(fastmath::AllPositiveNormal(_mm_load_ps(f))) << b << " in lane " << lane;
    }
  }
  // Both ends of the accepted range are inclusive.
  alignas(16) const float edges[4] = {std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), 1e-30f,
                                      1.0f};
  EXPECT_TRUE(fastmath::AllPositiveNormal(_mm_load_ps(edges)));
}

TEST(FastMath, TwoLanesOfTheExponentialAreTheScalarOne) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> arg(-250.0, 250.0);  // past the direct range on both sides
  // Holds the limits of the direct range, 200 and -200, and the first double past the upper one.
  const double special[] = {0.0, 200.0, -200.0, std::nextafter(200.0, 300.0), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (int i = 0; i < 100000; ++i) {
    double x[2] = {arg(rng), arg(rng)};
    // Alternates lanes, so 0.0 goes to lane 0 and 200.0 to lane 1. The other lane keeps its random
    // value, which shows that a special input does not disturb its neighbour.
    if (i < static_cast<int>(std::size(special))) x[i % 2] = special[i];
    alignas(16) double got[2];
    _mm_store_pd(got, fastmath::Exp2(_mm_setr_pd(x[0], x[1])));
    for (int k = 0; k < 2; ++k) {
      const double want = fastmath::Exp(x[k]);
      // An expected NaN needs its own branch, as ASSERT_EQ would fail on two NaNs.
      if (std::isnan(want))
        ASSERT_TRUE(std::isnan(got[k])) << x[k];
      else
        ASSERT_EQ(got[k], want) << x[k] << " in lane " << k;
    }
  }
}
#endif

}  // namespace
