// The inline logarithm and exponential of the render loop, against the library's
// extended-precision ones, rounded to floats as the loop uses them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "plugin/CompressorDSP.h"
#include "plugin/FastMath_p.h"

using namespace vantor;

namespace {

float Ulps(float a, float b) {
  if (a == b) return 0;
  return std::fabs(a - b) / (std::nextafter(std::fabs(b), INFINITY) - std::fabs(b));
}

TEST(FastMath, LnOfFloatsRoundsLikeTheExtendedOne) {
  TFpEnvGuard env;
  std::mt19937 rng(7);
  std::uniform_int_distribution<uint32_t> bits(0x00800000u, 0x7F7FFFFFu);  // every positive normal float
  int differ = 0;
  const int n = 400000;
  for (int i = 0; i < n; ++i) {
    uint32_t b = bits(rng);
    float f;
    std::memcpy(&f, &b, 4);
    const float fast = static_cast<float>(fastmath::LnF(f));
    const float exact = static_cast<float>(std::log(static_cast<long double>(f)));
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
  const float denormal = std::numeric_limits<float>::denorm_min() * 12345;
  EXPECT_NEAR(fastmath::LnF(denormal), std::log(static_cast<double>(denormal)), 1e-12);
  EXPECT_EQ(fastmath::LnF(0.0f), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(fastmath::LnF(-0.0f), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(fastmath::LnF(-1.0f)));
  EXPECT_TRUE(std::isnan(fastmath::LnF(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_EQ(fastmath::LnF(std::numeric_limits<float>::infinity()), std::numeric_limits<double>::infinity());
}

TEST(FastMath, ExpRoundsLikeTheExtendedOne) {
  TFpEnvGuard env;
  std::mt19937 rng(11);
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
  EXPECT_EQ(fastmath::Exp(1000.0), inf);
  EXPECT_EQ(fastmath::Exp(inf), inf);
  EXPECT_EQ(fastmath::Exp(-1000.0), 0.0);
  EXPECT_EQ(fastmath::Exp(-inf), 0.0);
  EXPECT_TRUE(std::isnan(fastmath::Exp(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
