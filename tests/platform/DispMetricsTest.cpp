// Display metrics: the quantized scales, line widths and conversions, the clipping
// rule of ApplyPPI with a simulated desktop, the settings and their change hooks, and
// (Windows) the shared settings read from a sandboxed registry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/QuickDispMetrics.h"

#if defined(_WIN32)
#include "tests/platform/RegistrySandbox.h"
#endif

using namespace vantor;

namespace {

struct TScaleCase {
  int Requested;
  int Flags;  // "PPI flags"
  int PPI;
  float Scale;
  float LineScale;
  int LineWidth, ThinLineWidth, IntScale;
  float HalfLineScale;
};

TEST(DispMetrics, ScalesAreQuantizedAndLinesFollowThem) {
  const TScaleCase cases[] = {
      {96, 1, 96, 1, 1, 1, 1, 1, 1},
      {120, 1, 120, 1.25f, 1.25f, 1, 1, 1, 1},
      {144, 1, 144, 1.5f, 1.5f, 1, 1, 1, 1},
      {168, 1, 168, 1.75f, 1.75f, 1, 1, 1, 1},
      {192, 1, 192, 2, 2, 2, 1, 2, 1},
      {216, 1, 192, 2, 2, 2, 1, 2, 1},  // 2.25 -> 2.0: ties go to even (4.5 -> 4)
      {240, 1, 240, 2.5f, 2.5f, 2, 1, 2, 1.25f},
      {288, 1, 288, 3, 3, 3, 1, 3, 1.5f},
      {384, 1, 384, 4, 4, 4, 2, 4, 2},
      {110, 1, 120, 1.25f, 1.25f, 1, 1, 1, 1},  // 1.146 -> 1.25
      {100, 1, 96, 1, 1, 1, 1, 1, 1},           // 1.042 -> 1.0
      {50, 1, 96, 1, 1, 1, 1, 1, 1},            // clamped to 96
      {500, 1, 384, 4, 4, 4, 2, 4, 2},          // clamped to 384
      {192, 0, 192, 2, 1, 1, 1, 2, 1},          // half-scale lines stay one pixel
      {384, 0, 384, 4, 2, 2, 1, 4, 1},
      {144, 0, 144, 1.5f, 1, 1, 1, 1, 1},
  };
  const int savedFlags = PPIFlags;
  for (const TScaleCase& c : cases) {
    SCOPED_TRACE("PPI " + std::to_string(c.Requested) + " flags " + std::to_string(c.Flags));
    PPIFlags = c.Flags;
    TDispMetrics m;
    m.SetPPI(c.Requested, 96);
    EXPECT_EQ(m.PPI, c.PPI);
    EXPECT_EQ(m.Scale, c.Scale);
    EXPECT_EQ(m.InvScale, 1 / c.Scale);
    EXPECT_EQ(m.LineScale, c.LineScale);
    EXPECT_EQ(m.LineWidth, c.LineWidth);
    EXPECT_EQ(m.ThinLineWidth, c.ThinLineWidth);
    EXPECT_EQ(m.LineWidthF, static_cast<float>(c.LineWidth));
    EXPECT_EQ(m.ThinLineWidthF, static_cast<float>(c.ThinLineWidth));
    EXPECT_EQ(m.IntScale, c.IntScale);
    EXPECT_EQ(m.HalfLineScale, c.HalfLineScale);
  }
  PPIFlags = savedFlags;
}

TEST(DispMetrics, ConversionsFloorAsTheToolkitAlwaysHas) {
  TDispMetrics m;
  m.SetPPI(120, 150);
  EXPECT_EQ(m.ScaleFloor(8192), 10240);
  EXPECT_EQ(m.ScaleFloor(1), 1);     // 1.25
  EXPECT_EQ(m.ScaleFloor(2), 2);     // 2.5
  EXPECT_EQ(m.ScaleFloor(-1), -2);   // -1.25
  EXPECT_EQ(m.ScaleFloor(0.8), 1);   // exactly 1.0
  EXPECT_FLOAT_EQ(m.ScaleF(3), 3.75f);
  EXPECT_FLOAT_EQ(m.UnscaleF(5), 4);
  EXPECT_EQ(m.TruePPI, 150);
  EXPECT_FLOAT_EQ(m.TrueScale, 150 / 96.0f);
  EXPECT_EQ(m.TrueScaleFloor(2), 3);  // 3.125
  EXPECT_FLOAT_EQ(m.TrueScaleF(96), 150);
  EXPECT_EQ(DragThreshold, 3);        // set from the metrics last set
  TDispMetrics fresh;                 // a new one is at 96
  EXPECT_EQ(fresh.PPI, 96);
  EXPECT_EQ(fresh.TruePPI, 96);
  EXPECT_EQ(DragThreshold, 2);
}

// A simulated desktop, and the hooks counted.
struct TDesktop {
  static int ppi, height, raw, aware;
  static int ScreenPPI() { return ppi; }
  static int DesktopHeight() { return height; }
  static int RawMonitorPPI() { return raw; }
  static int Aware() { return aware; }
};
int TDesktop::ppi = 96, TDesktop::height = 1080, TDesktop::raw = 0, TDesktop::aware = 1;

int cursorUpdates = 0, menuUpdates = 0, poolFrees = 0, transparencyUpdates = 0, shadowMargin = -1;

class Metrics : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeMetrics();
    TDesktop::ppi = 96, TDesktop::height = 1080, TDesktop::raw = 0, TDesktop::aware = 1;
    DisplayQueries = {&TDesktop::ScreenPPI, &TDesktop::DesktopHeight, &TDesktop::RawMonitorPPI,
                      &TDesktop::Aware};
    InputDeviceType = 0, FancyAnimations = 2, SmoothingFactor = 128, MenuTransparency = true;
    GlobalHighVisibility = false, PPIFlags = 1, RawDisplayPPI = 0;
    cursorUpdates = menuUpdates = poolFrees = transparencyUpdates = 0, shadowMargin = -1;
    DisplayHooks.UpdateCursors = [] { ++cursorUpdates; };
    DisplayHooks.UpdatePopupMenuMetrics = [] { ++menuUpdates; };
    DisplayHooks.FreeScratchPool = [] { ++poolFrees; };
    DisplayHooks.UpdateMenuTransparency = [] { ++transparencyUpdates; };
    DisplayHooks.SetMenuShadowMargins = [](int px) { shadowMargin = px; };
  }
  void TearDown() override {
    FreeMetrics();
    DisplayHooks = TDisplayHooks{};
    DisplayQueries = SystemDisplayQueries;
    PPIFlags = 1;
    InputDeviceType = 0, FancyAnimations = 2, SmoothingFactor = 128, MenuTransparency = true;
  }
};

TEST_F(Metrics, APlainDesktopGivesScaleOneEverywhere) {
  EnsureMetrics();
  for (TDispMetrics* m : {DefaultMetrics, MainMetrics, PopupMetrics, ToolbarMetrics, RoundedMetrics}) {
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Scale, 1);
    EXPECT_EQ(m->LineWidth, 1);
    EXPECT_EQ(m->ThinLineWidth, 1);
  }
  EXPECT_EQ(DragThreshold, 2);
  EXPECT_TRUE(ScalingNotice.empty());
  TDispMetrics* main = MainMetrics;
  EnsureMetrics();  // only once
  EXPECT_EQ(MainMetrics, main);
}

TEST_F(Metrics, TheDragThresholdFollowsTheRawDisplayDensity) {
  const int cases[][2] = {{0, 2}, {120, 2}, {143, 2}, {144, 3}, {150, 3}, {300, 6}, {500, 8}};
  for (const auto& c : cases) {
    FreeMetrics();
    TDesktop::raw = c[0];
    EnsureMetrics();
    EXPECT_EQ(DragThreshold, c[1]) << "raw " << c[0];
    EXPECT_EQ(RawDisplayPPI, c[0] == 0 ? 0 : std::min(400, std::max(96, c[0])));
  }
}

struct TApplyCase {
  int Height, Screen, Main, Popups, Toolbars, Rounded, True;
  int WantMain, WantPopups, WantToolbars, WantRounded, WantTrue;
  bool Clipped;
};

TEST_F(Metrics, ApplyPPIFillsInAndClipsToTheDesktop) {
  const TApplyCase cases[] = {
      // 1080 high: E = 202, nothing clipped.
      {1080, 96, 144, 0, 0, 0, 0, 144, 144, 144, 192, 144, false},
      // 768 high: E = 144; main, popups and toolbars clipped, rounded from the clipped main.
      {768, 96, 384, 0, 200, 0, 0, 144, 144, 144, 192, 144, true},
      // Automatic main from a 120-PPI screen; rounded to a multiple of 96.
      {1080, 120, 0, 0, 0, 0, 0, 120, 120, 120, 96, 120, false},
      {1080, 96, 0, 168, 0, 300, 110, 96, 168, 96, 288, 110, false},
      // A screen below 96 counts as 96; an explicit true density is kept.
      {1080, 72, 0, 0, 0, 0, 250, 96, 96, 96, 96, 250, false},
      // A desktop under 512 pixels clips below 96, which the metrics clamp back.
      {400, 96, 96, 0, 0, 0, 0, 96, 96, 96, 96, 75, true},
  };
  EnsureMetrics();
  for (const TApplyCase& c : cases) {
    SCOPED_TRACE("desktop " + std::to_string(c.Height) + " main " + std::to_string(c.Main));
    TDesktop::height = c.Height;
    TDesktop::ppi = c.Screen;
    ScalingNotice.clear();
    int cursorsBefore = cursorUpdates, poolBefore = poolFrees;
    ApplyPPI(c.Main, c.Popups, c.Toolbars, c.Rounded, c.True);
    EXPECT_EQ(MainMetrics->PPI, c.WantMain);
    EXPECT_EQ(PopupMetrics->PPI, c.WantPopups);
    EXPECT_EQ(ToolbarMetrics->PPI, c.WantToolbars);
    EXPECT_EQ(RoundedMetrics->PPI, c.WantRounded);
    EXPECT_EQ(MainMetrics->TruePPI, c.WantTrue);
    EXPECT_EQ(ScalingNotice, c.Clipped ? String(ScalingNoticeText) : String());
    EXPECT_EQ(DefaultMetrics->PPI, 96);
    // Cursors and menus follow, and the scratch layers of the old scale go.
    EXPECT_EQ(cursorUpdates, cursorsBefore + 1);
    EXPECT_EQ(poolFrees, poolBefore + 1);
  }
  EXPECT_EQ(ScalingNotice, String(ScalingNoticeText));
  EXPECT_EQ(String(ScalingNoticeText), L"The GUI scaling factor has been clipped for safety on this desktop.");
}

TEST_F(Metrics, MainAt144OnAFullHDDesktop) {
  EnsureMetrics();
  ApplyPPI(144, 0, 0, 0, 0);
  EXPECT_EQ(MainMetrics->Scale, 1.5f);
  EXPECT_EQ(MainMetrics->LineWidth, 1);
  EXPECT_EQ(MainMetrics->ThinLineWidth, 1);
  EXPECT_EQ(MainMetrics->IntScale, 1);
  EXPECT_TRUE(ScalingNotice.empty());
}

TEST_F(Metrics, ADesktopThatIsNotDPIAwareSkipsTheScreenPass) {
  TDesktop::ppi = 144;
  TDesktop::aware = 0;
  EnsureMetrics();  // the registry pass still applies the automatic value
  EXPECT_EQ(MainMetrics->PPI, 144);
  EXPECT_EQ(poolFrees, 1);  // one ApplyPPI instead of two
  FreeMetrics();
  TDesktop::aware = -1;  // an unavailable query counts as aware
  EnsureMetrics();
  EXPECT_EQ(poolFrees, 3);
}

TEST_F(Metrics, SettingsRunTheirHooks) {
  EnsureMetrics();
  const int base = transparencyUpdates;  // the start-up read ran the handler once
  SetFancyAnimations(3);
  EXPECT_EQ(shadowMargin, 2);
  EXPECT_EQ(transparencyUpdates, base + 1);
  SetFancyAnimations(3);  // unchanged: nothing
  EXPECT_EQ(transparencyUpdates, base + 1);
  SetFancyAnimations(0);
  EXPECT_EQ(shadowMargin, 0);
  SetMenuTransparency(false);
  EXPECT_FALSE(MenuTransparency);
  EXPECT_EQ(transparencyUpdates, base + 3);

  int cursors = cursorUpdates, menus = menuUpdates;
  SetInputDeviceType(1, true);  // quiet: no cursors, but the menu metrics
  EXPECT_EQ(InputDeviceType, 1);
  EXPECT_EQ(cursorUpdates, cursors);
  EXPECT_EQ(menuUpdates, menus + 1);
  SetInputDeviceType(0, false);
  EXPECT_EQ(cursorUpdates, cursors + 1);
  SetInputDeviceType(0, false);  // unchanged: the menu metrics only
  EXPECT_EQ(cursorUpdates, cursors + 1);
  EXPECT_EQ(menuUpdates, menus + 3);
}

TEST_F(Metrics, SmoothingCoefficientFollowsFactorAndInterval) {
  EnsureMetrics();
  SetAnimationInterval(16);
  SetSmoothingFactor(128);
  EXPECT_NEAR(SmoothingCoefficient, 1 - std::pow(0.01, 16 / (1.07421875 * 128)), 1e-6);
  SetSmoothingFactor(0);  // no smoothing
  EXPECT_EQ(SmoothingCoefficient, 1);
  SetSmoothingFactor(-5);
  EXPECT_EQ(SmoothingCoefficient, 1);
  SetSmoothingFactor(64);
  SetAnimationInterval(1.07421875 * 64);  // one tick is the whole time constant: 99 %
  EXPECT_NEAR(SmoothingCoefficient, 0.99, 1e-6);
  SetAnimationInterval(16);
}

#if defined(_WIN32)
using platformtest::TRegistrySandbox;

TEST_F(Metrics, SharedSettingsComeFromTheRegistry) {
  TRegistrySandbox sandbox;
  ASSERT_TRUE(sandbox.Ok());
  auto set = [](const wchar_t* name, DWORD v) {
    TRegistrySandbox::SetDword(HKEY_CURRENT_USER, GeneralSettingsKey, name, v);
  };
  set(L"Input device type", 1);
  set(L"Fancy animations", 3);
  set(L"Smoothing factor", 0);
  set(L"Menu transparency", 0);
  set(L"Main PPI", 192);
  set(L"Popups PPI", 120);
  set(L"Rounded PPI", 200);
  set(L"True PPI", 130);
  set(L"PPI flags", 0);
  set(L"Cursors PPI", 144);
  set(L"High Visibility", 1);
  // A text value counts as missing: the default stays.
  TRegistrySandbox::SetText(HKEY_CURRENT_USER, GeneralSettingsKey, L"Toolbars PPI", L"168");
  EnsureMetrics();
  EXPECT_EQ(InputDeviceType, 1);
  EXPECT_EQ(FancyAnimations, 3);
  EXPECT_EQ(shadowMargin, 2);
  EXPECT_EQ(SmoothingCoefficient, 1);
  EXPECT_FALSE(MenuTransparency);
  EXPECT_EQ(MainMetrics->PPI, 192);
  EXPECT_EQ(MainMetrics->LineScale, 1);  // "PPI flags" 0: half of 2
  EXPECT_EQ(PopupMetrics->PPI, 120);
  EXPECT_EQ(ToolbarMetrics->PPI, 192);   // automatic: the main value
  EXPECT_EQ(RoundedMetrics->PPI, 192);   // (200 + 48) div 96 * 96
  EXPECT_EQ(MainMetrics->TruePPI, 130);
  EXPECT_EQ(CursorsPPI, 144);
  EXPECT_TRUE(GlobalHighVisibility);
  EXPECT_EQ(cursorUpdates, 2);  // both ApplyPPI passes; the quiet read itself does not
}

TEST_F(Metrics, WithoutSettingsTheDefaultsHold) {
  TRegistrySandbox sandbox;
  ASSERT_TRUE(sandbox.Ok());
  InputDeviceType = 0;
  EnsureMetrics();
  EXPECT_EQ(InputDeviceType, 0);
  EXPECT_EQ(FancyAnimations, 2);
  EXPECT_EQ(SmoothingFactor, 128);
  EXPECT_TRUE(MenuTransparency);
  EXPECT_FALSE(GlobalHighVisibility);
  EXPECT_EQ(PPIFlags, 1);
  EXPECT_EQ(MainMetrics->PPI, 96);
}

TEST(UserInterfaceFolders, EndInABackslash) {
  String temp = TempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), L'\\');
  String fonts = ShellFolder(0x0014);  // CSIDL_FONTS
  ASSERT_FALSE(fonts.empty());
  EXPECT_EQ(fonts.back(), L'\\');
  EXPECT_EQ(ShellFolder(0x7FFF), temp);  // an unknown folder: the temporary one
}
#endif

}  // namespace
