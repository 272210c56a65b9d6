// Bevels and bordered controls in real windows: the editor's rounded bevel where its
// geometry puts its corners, split lines that fade, clicks passing through, and the
// classic border's widths and shades.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/toolkit/QuickControlsTestKit.h"
#include "toolkit/CommonQuickControls.h"
#include "vcl/Filer.h"

namespace {

using namespace tktest;
using vcl::TComponent;
using vcl::TObject;
using vcl::TRect;
using vcltest::Pump;
using vcltest::THostWindow;

// Registration happens during static initialisation, before RUN_ALL_TESTS, so the environment's
// SetUp has run when the first test creates a control. Googletest takes ownership of the object;
// nothing here may delete it.
const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

// The editor's bevel colour, 4604732 (red 0x3C, green 0x43, blue 0x46), as a pixel.
constexpr vcl::TColor kBevelColor = 4604732;
// The same colour in the other byte order: 4604732 is 0x46433C with red in the lowest byte, while
// a pixel keeps blue lowest and alpha on top. The two constants must change together.
constexpr TDIBColor kBevelPixel = 0xFF3C4346;

// Takes the largest difference over all four bytes, alpha included, so one bad channel cannot be
// averaged away. 0xFF3C4346 against 0xFF2C3336 gives 16.
int ChannelDistance(TDIBColor a, TDIBColor b) {
  int d = 0;
  for (int s = 0; s < 32; s += 8) d = std::max(d, std::abs(int(a >> s & 255) - int(b >> s & 255)));
  return d;
}

// Fixture that fixes the bevel's place at (10, 10): Bevel puts it there and At adds the same
// offset, so the tests speak in the bevel's own coordinates. Moving one without the other would
// shift every sample.
class Bevels : public TRootTest<400, 200> {
 protected:
  // The parent is set last, once style, colour and bounds are in place. Tests that call this in a
  // loop free each bevel before the next, or the old one would still be in the next picture.
  TVectorBevel* Bevel(TVectorBevelStyle style, int w, int h) {
    auto* b = new TVectorBevel(owner);
    b->SetStyle(style);
    b->SetColor(kBevelColor);
    b->SetBounds(10, 10, w, h);
    b->SetParent(root);
    return b;
  }
  // Coordinates just outside the bevel are valid too: x = -1 reads column 9 of the picture.
  TDIBColor At(TDIB& d, int x, int y) { return d.GetPixel(10 + x, 10 + y); }

};

TEST_F(Bevels, PlainRoundedHasItsColourAndCornersOfRadiusFourLineWidths) {
  for (int ppi : {96, 192}) {
    SCOPED_TRACE(ppi);
    TDispMetrics metrics;
    metrics.SetPPI(ppi, ppi);
    // The expected radius comes from metrics of the tested density, so the checks below scale with
    // it instead of holding pixel numbers for one resolution.
    const int u = metrics.LineWidth, r = 4 * u;
    TVectorBevel* b = Bevel(VB_PlainRounded, 160, 45);
    SetDispMetrics(b, &metrics);
    auto d_ = Picture();
    TDIB& d = *d_;
    EXPECT_EQ(ChannelDistance(At(d, 80, 22), kBevelPixel), 0) << "the fill";
    // Straight edges are full from one radius in; the corner pixel itself is outside
    // the arc; the arc passes the diagonal at r (1 - 1/sqrt 2) from the corner.
    EXPECT_LE(ChannelDistance(At(d, r, 0), kBevelPixel), 2);
    EXPECT_LE(ChannelDistance(At(d, 0, r), kBevelPixel), 2);
    // Column 159 and row 44 are the last ones of a 160 x 45 bevel, so this sample sits on the
    // bottom edge, one radius in from the right.
    EXPECT_LE(ChannelDistance(At(d, 159 - r, 44), kBevelPixel), 2);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{159, 0}, std::pair{0, 44}, std::pair{159, 44}})
      EXPECT_LE(ChannelDistance(At(d, x, y), kPanelColor), 12) << x << "," << y;
    // 1 - 1/sqrt 2 is about 0.29. With r = 4 the arc crosses the diagonal at 1.17, inside pixel 1,
    // which is therefore only partly covered, while pixel 3 is full; with r = 8 the two are pixels
    // 2 and 7.
    const int inside = r - 1, outside = int(r * 0.29);  // on the diagonal
    EXPECT_LE(ChannelDistance(At(d, inside, inside), kBevelPixel), 2);
    EXPECT_GT(ChannelDistance(At(d, outside, outside), kBevelPixel), 8);
    // Nothing outside the bevel.
    EXPECT_EQ(At(d, -1, 20), kPanelColor);
    EXPECT_EQ(At(d, 160, 20), kPanelColor);
    // Freed before metrics goes out of scope, since the bevel was handed its address.
    TObject::Free(b);
  }
}

TEST_F(Bevels, RoundedTopAndBottomRoundOnlyTheirCorners) {
  TVectorBevel* b = Bevel(VB_PlainRoundedTop, 60, 30);
  auto top_ = Picture();
    TDIB& top = *top_;
  EXPECT_GT(ChannelDistance(At(top, 0, 0), kBevelPixel), 8);
  EXPECT_EQ(ChannelDistance(At(top, 0, 29), kBevelPixel), 0);
  // The same live bevel is restyled, so the second picture also shows that a style change reaches
  // the painting.
  b->SetStyle(VB_PlainRoundedBottom);
  auto bottom_ = Picture();
    TDIB& bottom = *bottom_;
  EXPECT_EQ(ChannelDistance(At(bottom, 0, 0), kBevelPixel), 0);
  EXPECT_GT(ChannelDistance(At(bottom, 59, 29), kBevelPixel), 8);
}

TEST_F(Bevels, FramesLeaveTheInsideToWhatLiesBelow) {
  struct Case {
    TVectorBevelStyle style;
    int thickness;
  } cases[] = {{VB_OpaqueSingle, 1}, {VB_OpaqueDouble, 2}};
  for (const Case& c : cases) {
    TVectorBevel* b = Bevel(c.style, 50, 30);
    auto d_ = Picture();
    TDIB& d = *d_;
    // The last row of the frame and the first row inside it: rows 0 and 1 for the single frame, 1
    // and 2 for the double one. Column 25 is the middle, clear of the side lines.
    EXPECT_EQ(At(d, 25, c.thickness - 1), kBevelPixel) << c.style;
    EXPECT_EQ(At(d, 25, c.thickness), kPanelColor) << c.style;
    EXPECT_EQ(At(d, 25, 15), kPanelColor) << c.style;
    TObject::Free(b);
  }
  TVectorBevel* none = Bevel(VB_Single, 50, 30);
  auto d_ = Picture();
    TDIB& d = *d_;
  EXPECT_EQ(At(d, 0, 0), kPanelColor) << "VB_Single draws nothing";
  TObject::Free(none);
}

TEST_F(Bevels, GradientRunsFromTheColourToSixteenDarker) {
  Bevel(VB_PlainRoundedGradient, 60, 40);
  auto d_ = Picture();
    TDIB& d = *d_;
  EXPECT_LE(ChannelDistance(At(d, 30, 0), kBevelPixel), 1);
  // Each channel is 16 lower in the last row: 3C to 2C, 43 to 33, 46 to 36. Column 30 keeps clear
  // of the rounded corners.
  EXPECT_LE(ChannelDistance(At(d, 30, 39), 0xFF2C3336), 1);
}

TEST_F(Bevels, SplitLinesFadeTowardsBothEndsOverASoftShadow) {
  for (TVectorBevelStyle style : {VB_ShadowSplit_Up, VB_ShadowSplit_Down}) {
    SCOPED_TRACE(style);
    TVectorBevel* b = Bevel(style, 200, 20);
    b->SetColor(vcl::clWhite);
    auto d_ = Picture();
    TDIB& d = *d_;
    // The up style has its line in the last row with the shadow above it, the down style in the
    // first row with the shadow below. Stepping by step always moves from the line into the
    // shadow.
    const int line = style == VB_ShadowSplit_Up ? 19 : 0;
    const int step = style == VB_ShadowSplit_Up ? -1 : 1;
    // Green alone stands for lightness, for the picture and for the panel in base alike.
    auto light = [&](int x, int y) { return int(At(d, x, y) >> 8 & 255); };
    const int base = int(kPanelColor >> 8 & 255);
    EXPECT_GT(light(100, line), base + 20) << "the line";
    EXPECT_GT(light(100, line), light(20, line)) << "fades to the left";
    EXPECT_GT(light(100, line), light(180, line)) << "and to the right";
    EXPECT_GE(light(100, line + step), light(100, line + 10 * step)) << "the shadow softens away from it";
    // One step the other way leaves the bevel: row 20 for the up style, row -1 for the down style.
    EXPECT_EQ(At(d, 100, line - step), kPanelColor) << "nothing beyond the line";
    TObject::Free(b);
  }
}

TEST_F(Bevels, ClicksPassThroughToTheControlBelow) {
  auto* below = new TBox(owner, 0xFF808080);
  // The box has the same rectangle as the bevel added after it, so the tested point lies in both
  // and only skipping the bevel can yield the box.
  below->SetBounds(10, 10, 100, 40);
  below->SetParent(root);
  Bevel(VB_PlainRounded, 100, 40);
  // The hit test the mouse routing asks (in the root's coordinates, so that windows of
  // other test processes on the same desktop cannot come between).
  EXPECT_EQ(root->ControlAtPos({50, 30}, false), below);
}

TEST_F(Bevels, StyleIsStoredUnlessItIsTheDefault) {
  TVectorBevel* b = Bevel(VB_OpaqueSingle, 10, 10);
  b->SetName(L"Bevel1");
  // The search is for the bare word, so a stored property with Style anywhere in its name would
  // fail here too.
  EXPECT_EQ(vcl::WriteComponentText(b).find("Style"), std::string::npos);
  b->SetStyle(VB_PlainRounded);
  const std::string text = vcl::WriteComponentText(b);
  EXPECT_NE(text.find("Style = VB_PlainRounded"), std::string::npos) << text;
  EXPECT_NE(text.find("Color = 4604732"), std::string::npos) << text;
  TVectorBevel again(nullptr);
  vcl::ReadComponentText(text, &again);
  EXPECT_EQ(again.Style(), VB_PlainRounded);
  EXPECT_EQ(again.Color(), kBevelColor);
}

// ---- The bordered control ----

class Bordered : public ::testing::Test {
 protected:
  // The panel gets its window before the control is parented to it, and HandleNeeded then creates
  // the control's own window; BorderWidth and FramePixel both work on that handle.
  void SetUp() override {
    owner = new TComponent(nullptr);
    parent = new TInnerPanel(owner);  // not a root: the border is the window's own
    parent->SetColor(0x808080);
    parent->SetBounds(0, 0, 200, 100);
    parent->SetParentWindow(host.hwnd);
    control = new TQuickBorderedControl(owner);
    control->SetBounds(20, 20, 60, 40);
    control->SetParent(parent);
    control->HandleNeeded();
    Pump();
  }
  // Freeing the owner takes the panel and the control with it. The host is a member of the
  // fixture, so its window is still there while they go.
  void TearDown() override {
    TObject::Free(owner);
    Pump();
  }
  int BorderWidth() {
    RECT c;
    ::GetClientRect(control->Handle(), &c);
    // Half of what the client area lacks of the 60 pixels given in SetUp: a client width of 56
    // means a border of 2. This relies on both sides being equally wide.
    return (60 - c.right) / 2;
  }
  COLORREF FramePixel(int x, int y) {
    // The border lies outside the client area, so the frame is repainted at once and read through
    // a window DC, whose origin is the window's corner. Without the immediate update the pixel
    // could still show the previous style.
    RedrawWindow(control->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetWindowDC(control->Handle());
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(control->Handle(), dc);
    return c;
  }
  THostWindow host{40, 560, 220, 120};
  TComponent* owner;
  TInnerPanel* parent;
  TQuickBorderedControl* control;
};

TEST_F(Bordered, BorderWidthFollowsTheStyle) {
  struct Case {
    TQuickBorderStyle style;
    int width;
  } cases[] = {{bsNone, 0},        {bsRaised, 0},  {bsRounded, 1}, {bsSingle, 1},
               {bsRoomSingle, 1}, {bsDouble, 2},  {bsFlatDouble, 2}, {bsOpaqueDoubleAlt, 2}};
  for (const Case& c : cases) {
    control->SetBorderStyle(c.style);
    // The measured window and the width function must both agree with the table, so neither can
    // drift alone.
    EXPECT_EQ(BorderWidth(), c.width) << c.style;
    EXPECT_EQ(QuickBorderWidth(c.style), c.width) << c.style;
  }
}

TEST_F(Bordered, ShadesComeFromTheParentsColourAndTheDepth) {
  const TColorShades& s = control->BorderColors();
  EXPECT_EQ(s.Base, 0x808080);
  // luma 128, depth 86: 43 either way.
  EXPECT_FLOAT_EQ(s.ShadeAmount, 43.0f);
  // 128 - 43 = 85, which is 0x55, and 128 + 43 = 171, which is 0xAB.
  EXPECT_EQ(s.Dark, 0x555555);
  EXPECT_EQ(s.Light, 0xABABAB);
  control->SetBevelDepth(0);
  EXPECT_EQ(control->BorderColors().Dark, 0x808080);
  EXPECT_EQ(control->BorderColors().Light, 0x808080);
  parent->SetColor(0x204060);
  EXPECT_EQ(control->BorderColors().Base, 0x204060) << "follows the parent's colour";
}

TEST_F(Bordered, SingleBorderIsDarkTopLeftAndLightBottomRight) {
  control->SetBorderStyle(bsSingle);
  EXPECT_EQ(FramePixel(10, 0), 0x555555u);
  EXPECT_EQ(FramePixel(0, 10), 0x555555u);
  // Row 39 and column 59 are the last ones of the 60 x 40 control.
  EXPECT_EQ(FramePixel(10, 39), 0xABABABu);
  EXPECT_EQ(FramePixel(59, 10), 0xABABABu);
  EXPECT_EQ(FramePixel(59, 39), 0xCBCBCBu) << "the corner: 128 + round(1.75 x 43)";
  control->SetBorderStyle(bsDouble);
  EXPECT_EQ(FramePixel(10, 1), 0u) << "a black frame one pixel inside";
}

}  // namespace
