// The compressor computes the same whatever floating-point environment its caller
// runs in, and gives the caller its environment back.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/Signals.h"
#include "plugin/CompressorDSP.h"
#include "tests/compressor/support/CompressorFixture.h"

using namespace vantor;
using vantor::testing::Configure;
using vantor::testing::TSettings;

namespace {

#if defined(__i386__) || defined(__x86_64__)

struct TEnv {
  const char* what;
  uint16_t x87;
  uint32_t mxcsr;
};

// x87: precision in bits 8-9, rounding in 10-11, exception masks in 0-5.
// MXCSR: masks in 7-12, rounding in 13-14, flush to zero bit 15, denormals are zero bit 6.
const TEnv kEnvs[] = {
    {"default", 0x037F, 0x1F80},
    {"53-bit precision (threads and other hosts)", 0x027F, 0x1F80},
    {"24-bit precision, rounding towards zero", 0x0C7F, 0x7F80},
    {"invalid and zero-divide unmasked", 0x037A, 0x1F80 & ~0x0280u},
    {"flush to zero and denormals are zero", 0x037F, 0x9FC0},
    {"everything unmasked, rounding up", 0x0B40, 0x5800 & ~0x1F80u},
};

// Runs the frames with the caller's environment set to env, in blocks so that both
// the first block (which computes the coefficients) and the later ones run in it;
// returns what the environment was right after, before anything else touched it.
TEnv RenderIn(const TEnv& env, TCompressor& c, const float* src, float* dst, int32_t n) {
  const uint16_t x87 = CurrentX87ControlWord();
  const uint32_t mxcsr = CurrentMxcsr();
  SetMxcsr(env.mxcsr);
  SetX87ControlWord(env.x87);
  for (int32_t pos = 0; pos < n; pos += 1000) c.Render(src + 2 * pos, dst + 2 * pos, std::min(1000, n - pos));
  // An x87 exception left pending by the call would fire here.
  volatile long double probe = 1.5L;
  probe = probe * 2;
  const TEnv after{"", CurrentX87ControlWord(), CurrentMxcsr()};
  SetX87ControlWord(x87);
  SetMxcsr(mxcsr);
  return after;
}

TEST(FpEnv, OutputDoesNotDependOnTheCallersEnvironmentWhichComesBack) {
  const std::vector<float> in = vantorhost::GenerateGroove(44100, 0.5);
  const int32_t frames = static_cast<int32_t>(in.size() / 2);
  const TSettings settings[] = {
      {.Threshold = 0, .Ratio = 40, .Gain = 200, .Type = 0},  // empty knee: divisions by zero
      {.Threshold = -240, .Ratio = 60, .Gain = 80, .Attack = 20, .Release = 120, .Type = 5},
      {.Threshold = -200, .Ratio = 40, .Attack = 0, .Release = 1000, .Type = 6},
  };
  for (const TSettings& s : settings) {
    std::vector<float> expected(in.size());
    {
      TCompressor c;
      Configure(c, s);
      RenderIn(kEnvs[0], c, in.data(), expected.data(), frames);
    }
    for (const TEnv& env : kEnvs) {
      TCompressor c;
      Configure(c, s);
      std::vector<float> out(in.size());
      const TEnv after = RenderIn(env, c, in.data(), out.data(), frames);
      EXPECT_EQ(out, expected) << env.what << ", type " << s.Type;
      EXPECT_EQ(after.x87, env.x87) << env.what;
      EXPECT_EQ(after.mxcsr, env.mxcsr) << env.what << ": flags raised inside do not leak out";
    }
  }
}

TEST(FpEnv, CoefficientsDoNotDependOnTheCallersEnvironment) {
  TCompressor a;
  Configure(a, {.Threshold = -200, .Ratio = 40, .Type = 2});
  a.UpdateCoefficients();
  for (const TEnv& env : kEnvs) {
    TCompressor c;
    Configure(c, {.Threshold = -200, .Ratio = 40, .Type = 2});
    const uint16_t x87 = CurrentX87ControlWord();
    const uint32_t mxcsr = CurrentMxcsr();
    SetMxcsr(env.mxcsr);
    SetX87ControlWord(env.x87);
    c.UpdateCoefficients();
    const uint16_t x87After = CurrentX87ControlWord();
    const uint32_t mxcsrAfter = CurrentMxcsr();
    SetX87ControlWord(x87);
    SetMxcsr(mxcsr);
    const float got[] = {c.Coefs.DetAttackCoef, c.Coefs.AttackCoef, c.Coefs.ReleaseCoef, c.Coefs.ThresholdLin,
                         c.Coefs.Slope, c.Coefs.KneeFactor, c.Coefs.LnKneeLow, c.Coefs.LnKneeHigh,
                         c.Coefs.VintageGain, c.Coefs.DCCoef, c.Coefs.KneeBlend, c.Coefs.VintageScale};
    const float want[] = {a.Coefs.DetAttackCoef, a.Coefs.AttackCoef, a.Coefs.ReleaseCoef, a.Coefs.ThresholdLin,
                          a.Coefs.Slope, a.Coefs.KneeFactor, a.Coefs.LnKneeLow, a.Coefs.LnKneeHigh,
                          a.Coefs.VintageGain, a.Coefs.DCCoef, a.Coefs.KneeBlend, a.Coefs.VintageScale};
    for (size_t k = 0; k < std::size(got); ++k) EXPECT_EQ(got[k], want[k]) << env.what << ", coefficient " << k;
    EXPECT_EQ(x87After, env.x87) << env.what;
    EXPECT_EQ(mxcsrAfter, env.mxcsr) << env.what;
  }
}

#endif

}  // namespace
