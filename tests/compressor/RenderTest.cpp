// The render loop: exact behaviour on small signals, the clip guard, the mended
// faults, and agreement with the plain extended-precision loop on real material.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "host/Signals.h"
#include "plugin/CompressorDSP.h"
#include "tests/compressor/support/CompressorFixture.h"
#include "tests/compressor/support/ReferenceCompressor.h"

using namespace vantor;
using vantor::testing::Configure;
using vantor::testing::RenderAll;
using vantor::testing::RenderBlocks;
using vantor::testing::Stereo;
using vantor::testing::TSettings;

namespace {

// A sample of settings across the types and ranges.
const TSettings kSettings[] = {
    {.Threshold = -200, .Ratio = 40, .Gain = 60, .Attack = 50, .Release = 150, .Type = 0},
    {.Threshold = -200, .Ratio = 40, .Gain = 60, .Attack = 50, .Release = 150, .Type = 1},
    {.Threshold = -200, .Ratio = 40, .Gain = 60, .Attack = 50, .Release = 150, .Type = 2},
    {.Threshold = -200, .Ratio = 40, .Gain = 60, .Attack = 50, .Release = 150, .Type = 3},
    {.Threshold = -300, .Ratio = 80, .Gain = 120, .Attack = 10, .Release = 60, .Type = 4},
    {.Threshold = -240, .Ratio = 60, .Gain = 80, .Attack = 20, .Release = 120, .Type = 5},
    {.Threshold = -120, .Ratio = 300, .Gain = 0, .Attack = 0, .Release = 1000, .Type = 6},
    {.Threshold = -450, .Ratio = 20, .Gain = 200, .Attack = 4000, .Release = 4000, .Type = 7},
    {.Threshold = -100, .Ratio = 5, .Gain = -60, .Attack = 150, .Release = 1, .Type = 1},  // upward, 0.5 : 1
    {.Threshold = 0, .Ratio = 10, .Gain = 300, .Attack = 150, .Release = 200, .Type = 0},   // all on the guard
    {.Threshold = -250, .Ratio = 60, .Gain = 60, .Attack = 0, .Release = 1, .Type = 5},    // shortest release
};

// The samples are interleaved stereo: callers take size() / 2 as the frame count, so one second at
// 44100 Hz is 88200 floats.
std::vector<float> Groove(double seconds, int32_t rate = 44100) {
  return vantorhost::GenerateGroove(rate, seconds);
}

// The arithmetic forms of the frame loops this processor runs: plain, and fused
// multiply-add where it has it.
std::vector<bool> Forms() {
  // Plain is in the list on each processor, so a loop over Forms() runs at least once and its
  // checks can't be skipped.
  std::vector<bool> forms{false};
  if (TCompressor::FusedArithmeticAvailable()) forms.push_back(true);
  return forms;
}
const char* FormName(bool fused) { return fused ? "fused" : "plain"; }

// The largest difference of two renders and how many samples differ at all.
struct TDifference {
  double Worst = 0;
  size_t Samples = 0;
};
// The loop runs over a's length and indexes b with it, so b must be at least as long as a.
TDifference Compare(const std::vector<float>& a, const std::vector<float>& b) {
  TDifference d;
  for (size_t i = 0; i < a.size(); ++i) {
    // Widening to double before the subtraction keeps the difference itself from being rounded to
    // float.
    d.Worst = std::max(d.Worst, std::fabs(static_cast<double>(a[i]) - b[i]));
    // This counts any inequality, however small. The tests put it in their failure messages and
    // judge only by Worst.
    d.Samples += a[i] != b[i];
  }
  return d;
}

TEST(Render, SilenceGivesExactZerosFromTheFirstFrame) {
  const std::vector<float> silence(2 * 3000, 0.0f);
  for (bool fused : Forms()) {
    for (const TSettings& s : kSettings) {
      TCompressor c;
      c.SetFusedArithmetic(fused);
      Configure(c, s);
      const std::vector<float> out = RenderAll(c, silence, 256);
      // Both zeros compare equal, so a sample of -0.0 passes here as well.
      for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << FormName(fused) << " type " << s.Type << " sample " << i;
    }
  }
}

TEST(Render, UsesFusedArithmeticWhereTheProcessorHasIt) {
  TCompressor c;
  // A new compressor already uses the fused form where it exists, so tests that never choose a
  // form run on it there.
  EXPECT_EQ(c.FusedArithmetic(), TCompressor::FusedArithmeticAvailable());
  c.SetFusedArithmetic(false);
  EXPECT_FALSE(c.FusedArithmetic());
  // Asking for the fused form is a request, not a command: the result must equal the availability,
  // so on a processor without it the setter has to leave the plain form on.
  c.SetFusedArithmetic(true);
  EXPECT_EQ(c.FusedArithmetic(), TCompressor::FusedArithmeticAvailable()) << "never where it is missing";
}

TEST(Render, AnImpulseLeavesSixtyFourFramesLaterThroughTheHighpass) {
  for (int32_t at : {0, 64, 100}) {
    TCompressor c;
    // A new compressor still has its coefficients pending until its first block. Working them out
    // here makes DCCoef readable before anything is rendered.
    c.UpdateCoefficients();
    const float dc = c.Coefs.DCCoef;
    const std::vector<float> in = Stereo(400, [&](int32_t i) { return i == at ? 1.0f : 0.0f; });
    // Blocks of 37 frames make the delay cross block borders: the impulse at 100 enters in the
    // third block (frames 74 to 110) and leaves at 164 in the fifth (148 to 184).
    const std::vector<float> out = RenderAll(c, in, 37);
    for (int32_t i = 0; i < at + 64; ++i) ASSERT_EQ(out[2 * i], 0.0f) << "frame " << i;
    // The formula and the constant below pin each other: DCCoef has to be about -0.99957, as 0.5 *
    // (1 + 0.99957264) = 0.99978632.
    EXPECT_NEAR(out[2 * (at + 64)], 0.5 * (1 - dc), 1e-6) << "impulse at " << at;
    EXPECT_NEAR(out[2 * (at + 64)], 0.99978632, 1e-7);
    EXPECT_EQ(out[2 * (at + 64)], out[2 * (at + 64) + 1]);
    // The impulse response of a filter that removes a constant sums to 0, so the positive peak
    // must be balanced by negative samples after it.
    EXPECT_LT(out[2 * (at + 65)], 0.0f) << "the highpass's tail follows";
    EXPECT_EQ(c.State.GuardGain, 1.0f) << "nothing reached the guard";
  }
}

TEST(Render, AStepToTwoIsFadedDownBeforeItLeaves) {
  TCompressor c;
  const std::vector<float> two(2, 2.0f);
  std::vector<float> guardOut, out;
  float frame[2];
  for (int i = 0; i < 200; ++i) {
    // The same frame goes in each time, one frame per block, so that GuardOut can be read after
    // every single frame.
    c.Render(two.data(), frame, 1);
    guardOut.push_back(c.State.GuardOut);
    out.push_back(frame[0]);
    ASSERT_EQ(frame[0], frame[1]);
  }
  // These are the 64 frames of delay. They give the guard time to fade down before the step itself
  // comes out.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], 0.0f) << "frame " << i;
  EXPECT_LT(guardOut[0], 1.0f);
  EXPECT_GT(guardOut[0], 0.999f) << "the fade starts just below 1";
  for (int i = 1; i < 64; ++i) EXPECT_LT(guardOut[i], guardOut[i - 1]) << "falls smoothly, frame " << i;
  // Dividing by the applied gain leaves the level that reached the guard. If nothing but the
  // highpass changed it, that is 2 * 0.99978632 = 1.99957, and the gain needed at frame 63 is
  // 0.9885531 / 1.99957, about 0.4944.
  const float h0 = out[64] / guardOut[64];
  EXPECT_NEAR(guardOut[63], 0.9885531f / h0, 1e-7) << "reaches the need at frame 63";
  EXPECT_NEAR(out[64], 0.9885531f, 2e-7) << "the first frame of the step leaves at the ceiling";
  // Later frames are only held below full scale, not to the ceiling that the first one meets.
  for (size_t i = 64; i < out.size(); ++i) EXPECT_LT(std::fabs(out[i]), 1.0f) << "frame " << i;
}

TEST(Render, TheGuardHoldsThenRecoversAndItsGainLeavesTheRingLater) {
  TCompressor c;
  // Only frame 0 is loud, so nothing later can renew the hold or lower the gain again.
  const std::vector<float> in = Stereo(2000, [](int32_t i) { return i == 0 ? 3.0f : 0.0f; });
  std::vector<float> gain, applied, recovery;
  std::vector<int32_t> hold;
  float frame[2];
  for (int32_t i = 0; i < 2000; ++i) {
    c.Render(&in[2 * i], frame, 1);
    gain.push_back(c.State.GuardGain);
    applied.push_back(c.State.GuardOut);
    recovery.push_back(c.State.Recovery);
    hold.push_back(c.State.HoldCount);
  }
  // The guard answers on the frame where the peak enters, not where it leaves. With only the
  // highpass in front, the need is about 0.9885531 / (3 * 0.99978632) = 0.3296, hence the limit of
  // 0.34.
  const float need = gain[0];
  EXPECT_LT(need, 0.34f);
  EXPECT_EQ(hold[0], 63) << "the frame that set the hold counts too";
  for (int i = 0; i < 64; ++i) EXPECT_EQ(gain[i], need) << "held, frame " << i;
  // The recovery rate is still 0 on the last held frame. It grows from frame 64 on, so the gain
  // leaves the hold gently and not with a jump.
  EXPECT_EQ(recovery[63], 0.0f);
  EXPECT_GT(gain[64], need) << "recovery starts when the hold has run out";
  for (int i = 65; i < 2000; ++i) {
    EXPECT_GT(gain[i], gain[i - 1]) << "towards 1, frame " << i;
    EXPECT_GT(recovery[i], recovery[i - 1]) << "at a growing rate, frame " << i;
  }
  EXPECT_LT(recovery.back(), 0.09f);
  // While the gain rises, GuardOut repeats GuardGain exactly 128 frames later: gain[64] is applied
  // at frame 192. The check starts at 64 to leave out the fade down, and stops at 1871 so that i +
  // 128 stays inside the 2000 recorded frames.
  for (int i = 64; i < 2000 - 128; ++i) EXPECT_EQ(applied[i + 128], gain[i]) << "frame " << i;
}

TEST(Render, VintageGainIsConstantAboveTheKnee) {
  for (float level : {1.5f, 8.0f, 100.0f}) {
    TCompressor c;
    Configure(c, {.Threshold = -200, .Ratio = 40, .Attack = 0, .Type = 2});
    // The sign flips on every frame because the highpass would drain a constant level away, while
    // the magnitude has to stay above the knee.
    const std::vector<float> in = Stereo(64, [&](int32_t i) { return i % 2 ? -level : level; });
    RenderAll(c, in);
    // An exact comparison needs a gain that has fully arrived after 64 frames, which is why the
    // attack is 0. The same value is expected for 1.5 and for 100.
    EXPECT_EQ(c.State.SmoothGain, c.Coefs.VintageGain) << "level " << level;
  }
}

TEST(Render, VintageWithProgramReleaseRecoversAfterALoudPassage) {
  // Loud, then quiet: with the blend left below 0 the release coefficient would pass 1
  // and the gain would settle near 0.785 for good.
  const int32_t loud = 44100 / 2, quiet = 44100 * 6;
  // The loud part is a sine of 0.05 radians per frame, about 351 Hz. Six seconds of silence
  // follow, so a gain still low at the end is stuck rather than slow.
  const std::vector<float> in =
      Stereo(loud + quiet, [&](int32_t i) { return i < loud ? 0.9f * std::sin(0.05f * i) : 0.0f; });
  for (bool fused : Forms()) {
    TCompressor c;
    c.SetFusedArithmetic(fused);
    Configure(c, {.Threshold = -200, .Ratio = 40, .Attack = 50, .Release = 1000, .Type = 6});
    RenderAll(c, in);
    EXPECT_GT(c.State.SmoothGain, 0.999f) << FormName(fused);
    // The program-dependent coefficient may shorten the release but not stretch it past the set
    // one. A smoothing coefficient of 1 or more would no longer bring the gain closer to its
    // target.
    EXPECT_LE(c.State.DynReleaseCoef, c.Coefs.ReleaseCoef) << FormName(fused);
    EXPECT_LT(c.State.DynReleaseCoef, 1.0f) << FormName(fused);
  }
}

TEST(Render, ANonFiniteSampleCountsAsSilence) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (float b : bad) {
    for (int channel : {0, 1}) {
      std::vector<float> clean = Groove(0.5);
      std::vector<float> dirty = clean;
      // Only one channel of frame 5000 is replaced. The other keeps its material in both buffers,
      // so the exact comparison also shows that a bad sample doesn't silence its neighbour.
      clean[2 * 5000 + channel] = 0.0f;
      dirty[2 * 5000 + channel] = b;
      TCompressor a, d;
      Configure(a, kSettings[5]);
      Configure(d, kSettings[5]);
      const std::vector<float> outA = RenderAll(a, clean), outD = RenderAll(d, dirty);
      for (size_t i = 0; i < outA.size(); ++i) ASSERT_EQ(outA[i], outD[i]) << "sample " << i;
      EXPECT_TRUE(d.State.Finite());
    }
  }
}

TEST(Render, AnAbsurdBlockNeverLeavesTheStateBroken) {
  // Ratio 0 makes the slope infinite; inputs at the float limit overflow the highpass.
  struct Case {
    const char* what;
    int32_t ratio;
    float level;
  } cases[] = {{"ratio 0", 0, 0.5f}, {"inputs at the float limit", 40, FLT_MAX}};
  for (bool fused : Forms()) {
    for (const auto& k : cases) {
      TCompressor c;
      c.SetFusedArithmetic(fused);
      Configure(c, {.Threshold = -200, .Ratio = k.ratio, .Type = 5});
      // With the sign alternating, neighbouring samples at the limit differ by 2 * FLT_MAX, which
      // a float can't hold.
      const std::vector<float> bad = Stereo(512, [&](int32_t i) { return i % 2 ? -k.level : k.level; });
      RenderAll(c, bad);
      EXPECT_TRUE(c.State.Finite()) << FormName(fused) << " " << k.what;
      // The same compressor goes on without a reset, so the state left by the bad block has to be
      // usable with ordinary settings and material. In the second case the ratio is 40 already.
      c.SetParam(piRatio, 40);
      const std::vector<float> out = RenderAll(c, Groove(0.3));
      for (float x : out) ASSERT_TRUE(std::isfinite(x)) << FormName(fused) << " " << k.what;
      EXPECT_TRUE(c.State.Finite()) << FormName(fused) << " " << k.what;
    }
  }
}

TEST(Render, AbsurdParametersNeverGiveTheHostANonFiniteSample) {
  // Far outside the knobs: a threshold of 0 amplitude, an infinite output gain, a
  // ratio of 0, a negative ratio, negative times.
  const TSettings absurd[] = {
      {.Threshold = -1000000000, .Ratio = 40, .Type = 1},
      {.Threshold = -200, .Ratio = 40, .Gain = 1000000, .Type = 0},
      {.Threshold = -200, .Ratio = 0, .Type = 5},
      {.Threshold = -200, .Ratio = -40, .Type = 2},
      {.Threshold = 5000, .Ratio = 40, .Attack = -100, .Release = -1, .Type = 6},
  };
  // The input is ordinary material, so a non-finite sample in the output can come only from the
  // settings.
  const std::vector<float> in = Groove(1.0);
  for (bool fused : Forms()) {
    for (const TSettings& s : absurd) {
      TCompressor c;
      c.SetFusedArithmetic(fused);
      Configure(c, s);
      const std::vector<float> out = RenderAll(c, in);
      for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE(std::isfinite(out[i])) << FormName(fused) << " threshold " << s.Threshold << " gain " << s.Gain
                                           << " ratio " << s.Ratio << ", sample " << i;
    }
  }
}

TEST(Render, BlockSizesAndInPlaceBuffersDoNotChangeTheOutput) {
  const std::vector<float> in = Groove(1.0);
  for (bool fused : Forms()) {
    for (const TSettings& s : {kSettings[0], kSettings[5], kSettings[6]}) {
      TCompressor whole;
      whole.SetFusedArithmetic(fused);
      Configure(whole, s);
      // The reference is a single block over the whole signal, which has no inner block borders at
      // all.
      const std::vector<float> expected = RenderAll(whole, in, static_cast<int32_t>(in.size() / 2));
      // The sizes run from single frames to thousands, with 127, 128 and 129 on both sides of the
      // 128 frames by which GuardOut trails GuardGain. A size such as 1000 leaves a short last
      // block of 100 out of 44100 frames.
      for (int32_t block : {1, 7, 64, 127, 128, 129, 256, 1000, 4096}) {
        TCompressor c;
        c.SetFusedArithmetic(fused);
        Configure(c, s);
        EXPECT_EQ(RenderAll(c, in, block), expected) << FormName(fused) << " type " << s.Type << " block " << block;
      }
      TCompressor inPlace;
      inPlace.SetFusedArithmetic(fused);
      Configure(inPlace, s);
      std::vector<float> buf = in;
      for (size_t pos = 0; pos < buf.size() / 2; pos += 300) {
        const int32_t n = static_cast<int32_t>(std::min<size_t>(300, buf.size() / 2 - pos));
        // Source and destination are the same memory, so Render must not overwrite an input frame
        // it has yet to read.
        inPlace.Render(buf.data() + 2 * pos, buf.data() + 2 * pos, n);
      }
      EXPECT_EQ(buf, expected) << FormName(fused) << " type " << s.Type << " in place";
    }
  }
}

// Both forms stay within 1e-6 of the extended-precision loop on rich material: the
// groove through every type, the guard working, upward and downward slopes, attack
// 0 and long times.
TEST(Render, AgreesWithThePlainExtendedPrecisionLoop) {
  const std::vector<float> in = Groove(3.0);
  for (bool fused : Forms()) {
    for (const TSettings& s : kSettings) {
      // Each loop needs its own compressor, because the reference also works on the compressor it
      // is given. A shared one would mix the two histories.
      TCompressor fast, plain;
      fast.SetFusedArithmetic(fused);
      Configure(fast, s);
      Configure(plain, s);
      const std::vector<float> a = RenderAll(fast, in, 500);
      // The reference gets the same blocks of 500 frames as the fast loop, so both pass the same
      // block borders.
      const std::vector<float> b = RenderBlocks(
          in, 500, [&](const float* src, float* dst, int32_t n) { reference::RenderBlock(plain, src, dst, n); });
      const TDifference d = Compare(a, b);
      EXPECT_LE(d.Worst, 1e-6) << FormName(fused) << " type " << s.Type << " threshold " << s.Threshold << ": "
                               << d.Samples << " samples differ";
    }
  }
}

TEST(Render, AgreesWithThePlainLoopAcrossParameterChangesAndRates) {
  // Parameters change between blocks, as automation does, at a high rate and at a low
  // one (where the ends of the shortest program-dependent release lie far apart).
  for (const int32_t rate : {96000, 8000}) {
    for (bool fused : Forms()) {
      const std::vector<float> in = Groove(2.0, rate);
      TCompressor fast, plain;
      fast.SetFusedArithmetic(fused);
      for (TCompressor* c : {&fast, &plain}) {
        c->SetSampleRate(rate);
        c->ResetState();
      }
      const int32_t frames = static_cast<int32_t>(in.size() / 2);
      std::vector<float> a(in.size()), b(in.size());
      int step = 0;
      // Nothing is reset between blocks, so each setting starts from the state the previous one
      // left. At 8000 Hz the 16000 frames make 21 blocks, enough to reach all 11 settings; the
      // last block has 460 frames.
      for (int32_t pos = 0; pos < frames; pos += 777, ++step) {
        const TSettings& s = kSettings[step % std::size(kSettings)];
        Configure(fast, s);
        Configure(plain, s);
        const int32_t n = std::min(777, frames - pos);
        fast.Render(&in[2 * pos], &a[2 * pos], n);
        reference::RenderBlock(plain, &in[2 * pos], &b[2 * pos], n);
      }
      EXPECT_LE(Compare(a, b).Worst, 1e-6) << FormName(fused) << " at " << rate << " Hz";
    }
  }
}

TEST(Render, AResetRequestTakesEffectAtTheNextBlock) {
  TCompressor c;
  Configure(c, kSettings[1]);
  RenderAll(c, Groove(0.5));
  const std::vector<float> silence(2 * 256, 0.0f);
  c.RequestReset();
  EXPECT_TRUE(c.Dirty.load());
  // The groove filled the delay line, so without the reset the first 64 frames here would still
  // carry its end.
  const std::vector<float> out = RenderAll(c, silence);
  for (float x : out) ASSERT_EQ(x, 0.0f) << "the delay line was cleared";
  EXPECT_EQ(c.State.SmoothGain, 1.0f);
  // A second compressor without the reset is the control: frame 10 lies inside the 64 delayed
  // frames and must sound, or the zeros above would prove nothing.
  TCompressor kept;
  Configure(kept, kSettings[1]);
  RenderAll(kept, Groove(0.5));
  const std::vector<float> tail = RenderAll(kept, silence);
  EXPECT_NE(tail[2 * 10], 0.0f) << "without a reset the delayed material comes out";
}

TEST(Render, NothingHappensForEmptyBlocks) {
  TCompressor c;
  float buf[2] = {1, 1};
  // A count of 0 or less must return before the pending coefficients are taken up and before the
  // buffer is touched.
  c.Render(buf, buf, 0);
  c.Render(buf, buf, -5);
  EXPECT_TRUE(c.Dirty.load()) << "an empty block leaves the coefficients for the next one";
  EXPECT_EQ(buf[0], 1.0f);
}

}  // namespace
