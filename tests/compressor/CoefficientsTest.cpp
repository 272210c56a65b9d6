// Coefficients from parameters and sample rate, and when they are recomputed.
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/CompressorDSP.h"
#include "tests/compressor/support/CompressorFixture.h"

using namespace vantor;
using vantor::testing::Configure;
using vantor::testing::TSettings;

namespace {

// Uses a fresh compressor per call, so no earlier setting leaks in, and recomputes explicitly
// because a new sample rate alone does not trigger it.
TCompressorCoefs CoefsFor(const TSettings& s, int32_t rate = 44100) {
  TCompressor c;
  c.SetSampleRate(rate);
  Configure(c, s);
  c.UpdateCoefficients();
  return c.Coefs;
}

TEST(TimeCoef, NinetyPercentOfAStepInTheGivenTime) {
  TCompressor c;
  c.UpdateCoefficients();
  EXPECT_NEAR(c.TimeCoef(1), 0.949127, 1e-6);  // 0.1^(1/44.1)
  // 0.01 ms is 0.441 frames, so the value is 0.1^(1/0.441): times shorter than one frame still
  // follow the formula.
  EXPECT_NEAR(c.TimeCoef(0.01f), 0.0054004, 1e-6);
  EXPECT_EQ(c.TimeCoef(0), 0.0f);
  // A one-pole follower with the coefficient of 10 ms covers 90 % of a step in 441 frames.
  const float k = c.TimeCoef(10);
  double y = 0;
  // Each pass multiplies the distance to 1 by k, and k^441 is 0.1, which leaves y at 0.9.
  for (int i = 0; i < 441; ++i) y = 1 + k * (y - 1);
  EXPECT_NEAR(y, 0.9, 1e-4);
}

TEST(Coefficients, WorkedValuesAt44100) {
  {
    SCOPED_TRACE("hard knee at 0 dB, 4 : 1");
    // Threshold and Ratio are in tenths: 40 means 4 : 1, and -200 further down means -20 dB.
    const TCompressorCoefs c = CoefsFor({.Threshold = 0, .Ratio = 40, .Type = 0});
    EXPECT_EQ(c.ThresholdLin, 1.0f);
    EXPECT_EQ(c.LnThreshold, 0.0f);
    // The slope is 1/ratio - 1, here 1/4 - 1.
    EXPECT_EQ(c.Slope, -0.75f);
    EXPECT_EQ(c.KneeFactor, 1.0f);
    EXPECT_EQ(c.LnKneeLow, 0.0f);
    EXPECT_EQ(c.LnKneeHigh, 0.0f);
    EXPECT_TRUE(std::isinf(c.KneeQuad)) << "an empty knee divides by zero, masked";
    EXPECT_NEAR(c.DCCoef, -0.999573, 1e-6);
    EXPECT_FALSE(c.Vintage);
  }
  {
    SCOPED_TRACE("medium knee at -20 dB spans -26 to -14 dB");
    const TCompressorCoefs c = CoefsFor({.Threshold = -200, .Ratio = 40, .Type = 1});
    // A level of -20 dB is 0.1, and the factor 10^-0.3 lowers it by 6 dB; the upper end is raised
    // by the same amount.
    EXPECT_NEAR(c.LnKneeLow, std::log(0.1 * std::pow(10.0, -0.3)), 1e-6);
    EXPECT_NEAR(c.LnKneeHigh, std::log(0.1 * std::pow(10.0, 0.3)), 1e-6);
    // The knee is 12 dB wide, 1.3816 in natural logarithms, so the expected value is about 0.3619.
    EXPECT_NEAR(c.KneeQuad, 0.5 / (c.LnKneeHigh - c.LnKneeLow), 1e-6);
    EXPECT_EQ(c.FastReleaseCoef, c.ReleaseCoef) << "fixed release";
  }
  {
    SCOPED_TRACE("vintage at -20 dB, 4 : 1");
    const TCompressorCoefs c = CoefsFor({.Threshold = -200, .Ratio = 40, .Type = 2});
    EXPECT_TRUE(c.Vintage);
    EXPECT_NEAR(c.VintageGain, std::exp(1.25 * std::sqrt(2.0) * -0.75), 1e-6);  // 0.2656
    EXPECT_NEAR(c.LnKneeHigh, 0.2711, 1e-4);
    EXPECT_NEAR(c.Slope, -0.5151, 1e-4);
    EXPECT_NEAR(c.VintageScale, std::log(c.VintageGain), 1e-5);
    // This is 7 dB expressed as a natural logarithm, about 0.806.
    EXPECT_NEAR(c.KneeBlend, 7 * std::log(10.0) / 20, 1e-6);
  }
}

TEST(Coefficients, ReleaseModeAttackAndGainFollowTheirParameters) {
  TCompressor c;
  Configure(c, {.Threshold = -200, .Gain = 60, .Attack = 0, .Release = 300, .Type = 5});
  c.UpdateCoefficients();
  EXPECT_EQ(c.Coefs.AttackCoef, 0.0f) << "attack 0 follows the target at once";
  EXPECT_EQ(c.Coefs.ReleaseCoef, c.TimeCoef(300));
  // The release of 300 ms divided by ten gives 30 ms. Exact equality holds because both sides come
  // from TimeCoef.
  EXPECT_EQ(c.Coefs.FastReleaseCoef, c.TimeCoef(30)) << "the /R types release up to ten times faster";
  EXPECT_EQ(c.Coefs.HoldReleaseCoef, c.TimeCoef(300));
  // Gain is in tenths of a decibel as well: 60 is 6 dB, a factor of 10^(6/20), about 1.995.
  EXPECT_NEAR(c.Coefs.MakeupGain, std::pow(10.0, 0.3), 1e-6);
  const TCompressorCoefs medium = CoefsFor({.Threshold = -200, .Type = 1});
  EXPECT_EQ(c.Coefs.LnKneeLow, medium.LnKneeLow) << "type 5 has the knee of type 1";
  EXPECT_EQ(c.Coefs.LnKneeHigh, medium.LnKneeHigh);
}

TEST(Coefficients, TypesOutsideTheTableMapInsideIt) {
  struct Case {
    // In these cases the low two bits select the type, and values above 7 also get 4 added: 13
    // ends in binary 01, giving 1 + 4 = 5, while -1 ends in 11, giving 3. The extremes of int32_t
    // guard against arithmetic that overflows.
    int32_t type, like;
  } cases[] = {{8, 4}, {13, 5}, {-1, 3}, {-2, 2}, {-4, 0}, {INT32_MIN, 0}, {INT32_MAX, 7}};
  for (const auto& c : cases) {
    const TCompressorCoefs a = CoefsFor({.Threshold = -200, .Ratio = 40, .Type = c.type});
    const TCompressorCoefs b = CoefsFor({.Threshold = -200, .Ratio = 40, .Type = c.like});
    EXPECT_EQ(a.LnKneeLow, b.LnKneeLow) << c.type;
    EXPECT_EQ(a.LnKneeHigh, b.LnKneeHigh) << c.type;
    EXPECT_EQ(a.Vintage, b.Vintage) << c.type;
    // Tells a fixed-release type from its /R partner, which has the same knee.
    EXPECT_EQ(a.FastReleaseCoef, b.FastReleaseCoef) << c.type;
  }
}

TEST(Coefficients, FollowTheSampleRateOnlyWhenRecomputed) {
  TCompressor c;
  c.UpdateCoefficients();
  const float at44 = c.Coefs.DCCoef;
  c.SetSampleRate(48000);
  EXPECT_FALSE(c.Dirty.load()) << "a new rate alone does not mark the coefficients dirty";
  float buf[2] = {0, 0};
  c.Render(buf, buf, 1);
  // Rendering with a clean flag keeps the coefficients of the old rate.
  EXPECT_EQ(c.Coefs.DCCoef, at44);
  c.SetParam(piGain, 0);
  EXPECT_TRUE(c.Dirty.load());
  c.Render(buf, buf, 1);
  EXPECT_FALSE(c.Dirty.load()) << "the block start clears the flag";
  // At 48000 Hz t is about 0.000196, which puts the coefficient near -0.999607 instead of
  // -0.999573 at 44100 Hz.
  const double t = std::tan(3 * 3.14159265358979 / 48000);
  EXPECT_NEAR(c.Coefs.DCCoef, (t - 1) / (t + 1), 1e-7);
  EXPECT_NEAR(c.TimeCoef(1), std::pow(0.1, 1 / 48.0), 1e-6);
  // A host that hands no usable rate gets the default one.
  c.SetSampleRate(0);
  c.UpdateCoefficients();
  // Matching the first value exactly shows that the fallback rate is 44100.
  EXPECT_EQ(c.Coefs.DCCoef, at44);
}

TEST(Coefficients, RecomputingResetsTheGuardAndPeakButNotTheSignalState) {
  TCompressor c;
  // Every field gets a value different from the one a reset would leave, so a reset and an
  // untouched field cannot be confused.
  c.State.PeakGain = 0.3f;
  c.State.GuardGain = 0.4f;
  c.State.HoldCount = 17;
  c.State.Recovery = 0.05f;
  c.State.Envelope = 0.25f;
  c.State.SmoothGain = 0.5f;
  c.State.DelayLine[3] = 0.125f;
  c.State.GuardRing[5] = 0.75f;
  c.UpdateCoefficients();
  EXPECT_EQ(c.State.PeakGain, 1.0f);
  EXPECT_EQ(c.State.GuardGain, 1.0f);
  EXPECT_EQ(c.State.HoldCount, 0);
  EXPECT_EQ(c.State.Recovery, 0.01f);
  // From here on the values must survive: clearing them when a parameter changes during playback
  // would make the signal jump.
  EXPECT_EQ(c.State.Envelope, 0.25f);
  EXPECT_EQ(c.State.SmoothGain, 0.5f);
  EXPECT_EQ(c.State.DelayLine[3], 0.125f);
  EXPECT_EQ(c.State.GuardRing[5], 0.75f);
}

}  // namespace
