// The figures of the plot: the static curve read from the compressor core against the
// levels the gain curve must give and against a long plain render of the same tone,
// and the level trace's columns against the render they come from.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/PlotData.h"

using namespace vantorhost;

namespace {

// Hard knee (Type 0): below the threshold unchanged, above it 1/ratio of the excess;
// both shifted by the output gain.
double HardKneeOut(double in, double threshold, double ratio, double gain) {
  return (in < threshold ? in : threshold + (in - threshold) / ratio) + gain;
}

TEST(StaticCurve, FollowsTheGainCurveAndTheClipGuard) {
  struct Case {
    const char* what;
    int32_t raw[vantor::kParamCount];  // threshold, ratio, gain, attack, release, type
  } cases[] = {
      {"-20 dB 4:1", {-200, 40, 0, 150, 200, 0}},
      {"-30 dB 10:1 +6 dB, fixed release", {-300, 100, 60, 4000, 4000, 0}},
      {"-12 dB 2:1 -3 dB, program release", {-120, 20, -30, 10, 50, 4}},
  };
  for (const auto& c : cases) {
    const double t = c.raw[0] / 10.0, r = c.raw[1] / 10.0, g = c.raw[2] / 10.0;
    const TStaticCurve curve = MeasureStaticCurve(c.raw, 44100, -60, 6, 0.5);
    ASSERT_EQ(curve.Points.size(), 133u) << c.what;
    EXPECT_NEAR(curve.ThresholdDb, t, 1e-3) << c.what;
    EXPECT_NEAR(curve.KneeLowDb, t, 1e-3) << "a hard knee has no width";
    for (const TCurvePoint& p : curve.Points) {
      const double want = HardKneeOut(p.InDb, t, r, g);
      // Above full scale the guard holds the output just below it.
      const double ceiling = 20 * std::log10(0.9885531);
      if (want > ceiling)
        EXPECT_NEAR(p.OutDb, ceiling, 0.01) << c.what << " at " << p.InDb;
      else
        EXPECT_NEAR(p.OutDb, want, 0.01) << c.what << " at " << p.InDb;
    }
  }
}

TEST(StaticCurve, EqualsALongRenderOfASteadyTone) {
  // A tone rendered from a fresh compressor for two seconds, with the real attack and
  // the filters starting cold, settles where the curve says, for every knee.
  for (int32_t type = 0; type < 8; ++type) {
    const int32_t raw[vantor::kParamCount] = {-240, 60, 40, 300, 300, type};
    const TStaticCurve curve = MeasureStaticCurve(raw, 48000, -36, 0, 6);
    for (const TCurvePoint& p : curve.Points) {
      vantor::TCompressor comp;
      for (int32_t i = 0; i < vantor::kParamCount; ++i) comp.SetParam(i, raw[i]);
      comp.SetSampleRate(48000);
      comp.ResetState();
      const float a = static_cast<float>(std::pow(10.0, p.InDb / 20));
      std::vector<float> tone(2 * 96000), out(tone.size());
      for (size_t i = 0; i < tone.size() / 2; ++i) tone[2 * i] = tone[2 * i + 1] = i % 2 ? -a : a;
      for (size_t at = 0; at < tone.size(); at += 1024)
        comp.Render(tone.data() + at, out.data() + at, static_cast<int32_t>(std::min<size_t>(512, (tone.size() - at) / 2)));
      float peak = 0;
      for (size_t i = out.size() - 2000; i < out.size(); ++i) peak = std::max(peak, std::fabs(out[i]));
      EXPECT_NEAR(20 * std::log10(peak), p.OutDb, 0.02) << "type " << type << " at " << p.InDb << " dBFS";
    }
  }
}

TEST(LevelTrace, ColumnsHoldTheRenderedLevelsAndGains) {
  // A second of silence, a second at -6 dBFS, a second of silence, at 8 kHz; 30
  // columns of 800 frames. -20 dB, 4:1, fast attack: the loud second is reduced by
  // about 10.5 dB, the silence not at all.
  const int32_t raw[vantor::kParamCount] = {-200, 40, 0, 10, 50, 0};
  const int32_t rate = 8000;
  const uint64_t frames = 3 * rate;
  TLevelTrace trace(raw, rate, frames, 30);
  const float a = 0.5f;
  std::vector<float> sound(2 * frames, 0.0f);
  for (uint64_t i = rate; i < 2 * rate; ++i) sound[2 * i] = sound[2 * i + 1] = i % 2 ? -a : a;
  for (uint64_t at = 0; at < frames; at += 1000) trace.Push(sound.data() + 2 * at, 1000);
  trace.Finish();
  const auto& cols = trace.Columns();
  ASSERT_EQ(cols.size(), 30u);
  for (size_t i = 0; i < 30; ++i) {
    const bool loud = i >= 10 && i < 20;
    EXPECT_EQ(cols[i].InPeak, loud ? a : 0.0f) << i;
    if (!loud || i == 10) continue;  // the attack happens in column 10
    EXPECT_NEAR(20 * std::log10(cols[i].Gain), -(14 - 14 / 4.0), 0.3) << i;
    EXPECT_NEAR(20 * std::log10(cols[i].OutPeak / a), 20 * std::log10(cols[i].Gain), 0.3) << i;
  }
  EXPECT_EQ(cols[5].Gain, 1.0f);
  EXPECT_EQ(cols[5].OutPeak, 0.0f);
  // The output is taken back by the latency: nothing of the tone lands in column 9.
  EXPECT_EQ(cols[9].OutPeak, 0.0f);
  EXPECT_GT(cols[19].OutPeak, 0.0f);
  EXPECT_EQ(cols[29].Guard, 1.0f);
}

TEST(LevelTrace, ShortSoundsFillEveryColumn) {
  const int32_t raw[vantor::kParamCount] = {0, 10, 0, 150, 200, 0};
  TLevelTrace trace(raw, 44100, 10, 100);
  std::vector<float> sound(20);
  for (int i = 0; i < 10; ++i) sound[2 * i] = sound[2 * i + 1] = 0.1f * static_cast<float>(i + 1);
  trace.Push(sound.data(), 10);
  trace.Finish();
  for (size_t i = 0; i < 100; ++i) EXPECT_EQ(trace.Columns()[i].InPeak, 0.1f * static_cast<float>(i / 10 + 1)) << i;
}

}  // namespace
