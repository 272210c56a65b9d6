// vantorhost plot as a user runs it, checked on measured facts of the picture: its
// size, the curve where the settings put it, the knee band, text in the title, the
// gain reduction where the sound is loud, a clean border (nothing drawn off the edge).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/Signals.h"
#include "host/Wav.h"
#include "tests/host/HostPicture.h"

using namespace vantorhost;
using vantorhost::testing::Slurp;
using vantorhost::testing::Spit;
using vantorhost::testing::TRun;
using HostPlot = vantorhost::testing::HostRun;

namespace {

using vantorhost::testing::LoadPicture;
using vantorhost::testing::TPicture;

int R(uint32_t c) { return c >> 16 & 255; }
int G(uint32_t c) { return c >> 8 & 255; }
int B(uint32_t c) { return c & 255; }
bool Bluish(uint32_t c) { return B(c) > 150 && R(c) < 120 && B(c) - R(c) > 80; }
bool LightBlue(uint32_t c) { return B(c) > 200 && B(c) - R(c) > 60; }
bool Reddish(uint32_t c) { return R(c) > 180 && G(c) < 140 && B(c) < 140; }
bool Dark(uint32_t c) { return R(c) + G(c) + B(c) < 3 * 140; }

// The geometry of the curve's plot: 512 pixels square from (80, 106), -60 to 0 dBFS.
constexpr int kTop = 106, kBottom = kTop + 512;
double CurveX(double db) { return 80 + (db + 60) / 60 * 511; }
double CurveY(double db) { return kTop + 511 - (db + 60) / 60 * 511; }

// The row of the curve's line in a column: the middle of its bluish pixels.
double CurveRow(const TPicture& pic, int x) {
  double sum = 0;
  int count = 0;
  for (int y = kTop; y < kBottom; ++y)
    if (Bluish(pic.At(x, y))) sum += y, ++count;
  return count ? sum / count : -1;
}

TEST_F(HostPlot, TheCurveLiesWhereTheSettingsPutIt) {
  const TRun r = Run({L"plot", Path(L"hard.png"), L"--set", L"Threshold=-24", L"--set", L"Ratio=4", L"--set",
                      L"Type=Hard", L"--set", L"Gain=-6"});
  ASSERT_EQ(r.Code, 0u) << r.Err;
  EXPECT_NE(r.Out.find("hard.png: 616 x 682, static curve from -60 to 0 dBFS"), std::string::npos) << r.Out;
  const TPicture pic = LoadPicture(Path(L"hard.png"));
  ASSERT_EQ(pic.W, 616);
  ASSERT_EQ(pic.H, 682);
  // Below the threshold: output = input - 6; above: -24 + (in + 24) / 4 - 6. Columns
  // away from the legend in the upper left.
  for (double in : {-54.0, -42.0, -30.0, -12.0, -3.0}) {
    const double out = (in < -24 ? in : -24 + (in + 24) / 4) - 6;
    const int x = static_cast<int>(std::lround(CurveX(in)));
    EXPECT_NEAR(CurveRow(pic, x), CurveY(out), 1.5) << "input " << in << " dBFS";
  }
  // A hard knee: no band. The title and the axis labels carry text.
  const uint32_t plainArea = pic.At(static_cast<int>(CurveX(-21)), static_cast<int>(CurveY(-50)));
  EXPECT_EQ(plainArea, 0xFFFFFFu);
  int ink = 0;
  for (int y = 18; y < 44; ++y)
    for (int x = 24; x < 200; ++x) ink += Dark(pic.At(x, y));
  EXPECT_GT(ink, 100) << "the title is drawn";
  ink = 0;
  for (int y = kBottom + 6; y < kBottom + 50; ++y)
    for (int x = 80; x < 592; ++x) ink += Dark(pic.At(x, y));
  EXPECT_GT(ink, 200) << "tick labels and the axis title under the plot";
  // Nothing reaches the picture's edge.
  const uint32_t background = pic.At(0, 0);
  for (int x = 0; x < pic.W; ++x)
    for (int y : {0, 1, 2, pic.H - 3, pic.H - 2, pic.H - 1}) ASSERT_EQ(pic.At(x, y), background) << x << "," << y;
  for (int y = 0; y < pic.H; ++y)
    for (int x : {0, 1, 2, pic.W - 3, pic.W - 2, pic.W - 1}) ASSERT_EQ(pic.At(x, y), background) << x << "," << y;
}

TEST_F(HostPlot, KneeBandAndTheLevelsOfASound) {
  // Three seconds of the groove: quiet at first, loud from 0.75 s on.
  WriteGroove(L"in.wav", 3.0, TWavOutput::Pcm16);
  // A medium knee of 12 dB around -14 dB: the quiet part's peaks stay below it.
  const TRun r = Run({L"plot", Path(L"both.png"), L"--set", L"Threshold=-14", L"--set", L"Ratio=8", L"--set",
                      L"Type=Medium", Path(L"in.wav")});
  ASSERT_EQ(r.Code, 0u) << r.Err;
  EXPECT_NE(r.Out.find("levels and gain reduction of"), std::string::npos) << r.Out;
  const TPicture pic = LoadPicture(Path(L"both.png"));
  ASSERT_EQ(pic.W, 616 + 72 + 56 + 760);
  ASSERT_EQ(pic.H, 682);
  // The knee is shaded from 6 dB below the threshold to 6 dB above, and nowhere else.
  const int bandY = static_cast<int>(CurveY(-58));
  for (double in : {-19.0, -15.0, -9.0}) {
    const uint32_t inBand = pic.At(static_cast<int>(CurveX(in)), bandY);
    EXPECT_GT(R(inBand), B(inBand) + 10) << in << ": " << std::hex << inBand;
  }
  for (double in : {-21.0, -7.0, -40.0}) EXPECT_EQ(pic.At(static_cast<int>(CurveX(in)), bandY), 0xFFFFFFu) << in;

  // The time plots: levels from (744, 106) 760 wide and 300 high, the gain reduction
  // from y 450 to 618. The quiet quarter is left alone, the loud part reduced.
  auto redIn = [&](int x0, int x1) {
    int red = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = 452; y < 616; ++y) red += Reddish(pic.At(x, y));
    return red;
  };
  const int left = 616 + 72 + 56;
  EXPECT_LT(redIn(left + 20, left + 170), redIn(left + 300, left + 450) / 10);
  EXPECT_GT(redIn(left + 300, left + 450), 150 * 4);
  int blue = 0;
  for (int x = left + 300; x < left + 450; ++x)
    for (int y = 118; y < 405; ++y) blue += LightBlue(pic.At(x, y));
  EXPECT_GT(blue, 150 * 100) << "the output level is filled";
}

TEST_F(HostPlot, FailuresSayWhyAndLeaveNothing) {
  Spit(Path(L"text.wav"), {'h', 'e', 'l', 'l', 'o'});
  struct Case {
    const char* what;
    std::vector<std::wstring> args;
    DWORD code;
    const char* says;
  } cases[] = {
      {"not a WAV file", {L"plot", Path(L"a.png"), Path(L"text.wav")}, 1, "not a WAV file"},
      {"missing input", {L"plot", Path(L"a.png"), Path(L"none.wav")}, 1, "none.wav"},
      {"unknown parameter", {L"plot", Path(L"a.png"), L"--set", L"Knee=3"}, 2, "unknown parameter"},
      {"no output", {L"plot"}, 2, "usage"},
      {"missing folder", {L"plot", Path(L"nowhere\\a.png")}, 1, "a.png"},
  };
  for (const auto& c : cases) {
    const TRun r = Run(c.args);
    EXPECT_EQ(r.Code, c.code) << c.what << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.says), std::string::npos) << c.what << ": " << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << c.what << ": " << r.Err;
    EXPECT_EQ(Files(), std::vector<std::wstring>{L"text.wav"}) << c.what;
  }
}

}  // namespace
