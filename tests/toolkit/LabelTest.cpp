// Labels in real windows with real fonts: auto size growing the way the alignment says,
// the outside rectangle, transparent readouts over a strip, engraved disabled text,
// clicks passing through, captions that do not fit.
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

const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

// The weights add up to 1000, so the result stays within 0 to 255 and a grey gives its own value:
// 0x30 gives 48. Alpha is ignored.
int Luma(TDIBColor c) { return (299 * int(c >> 16 & 255) + 587 * int(c >> 8 & 255) + 114 * int(c & 255)) / 1000; }

// Fixture for labels that all start from the same rectangle, 100 x 20 at (150, 40), with Ink to
// find where a picture was drawn on. Tests compare positions after auto sizing with that start or
// with an earlier measurement.
class Labels : public TRootTest<400, 120> {
 protected:
  // Font, alignment and options are set before the caption, so that when the text arrives an
  // auto-size label already knows its font and which edge or centre to hold.
  TQuickLabel* Label(const wchar_t* caption, vcl::TAlignment align, TQuickLabelOptions options) {
    auto* l = new TQuickLabel(owner);
    l->QuickFont()->SetName(L"P_Normal");
    l->QuickFont()->SetColor(vcl::clWhite);
    l->SetAlignment(align);
    l->SetOptions(options);
    l->SetBounds(150, 40, 100, 20);
    l->SetCaption(caption);
    l->SetParent(root);
    return l;
  }
  // Columns (root coordinates) where any pixel differs from the panel.
  static TRect Ink(TDIB& d, TDIBColor ground = kPanelColor) {
    // Starts inside out, so the first differing pixel sets all four sides. Right and bottom are
    // exclusive: a lone pixel at (5, 7) gives (5, 7, 6, 8). If nothing differs, Left stays greater
    // than Right, which callers must check.
    TRect r(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (int y = 0; y < d.Height(); ++y)
      for (int x = 0; x < d.Width(); ++x)
        if (d.GetPixel(x, y) != ground)
          r = TRect(std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1));
    return r;
  }

};

TEST_F(Labels, TheFontIsFoundAndMeasures) {
  TQuickLabel* l = Label(L"RATIO", vcl::taLeftJustify, {loAutoSize});
  // An assertion, not an expectation: without the font the widths below would mean nothing.
  ASSERT_GT(l->QuickFont()->LineHeight(), 8) << "run tools/install-prefix.sh";
  EXPECT_GT(l->Width(), 20);
  // The label began 100 wide, so a width under 60 also proves that auto size shrank it.
  EXPECT_LT(l->Width(), 60);
  EXPECT_EQ(l->Left(), 150) << "left-aligned keeps its left edge";
}

TEST_F(Labels, ACentredAutoSizeLabelGrowsEquallyToBothSides) {
  TQuickLabel* l = Label(L"RATIO", vcl::taCenter, {loAutoSize, loTransparent});
  // Kept as a double because an odd width puts the centre on a half pixel: left 184 and width 31
  // give 199.5.
  const double centre = l->Left() + l->Width() / 2.0;
  const int width = l->Width();
  l->SetCaption(L"THRESHOLD AND MORE");
  EXPECT_GT(l->Width(), width + 40);
  // Half a pixel is allowed because the left edge is a whole number, so a change between odd and
  // even widths cannot keep the centre exactly.
  EXPECT_NEAR(l->Left() + l->Width() / 2.0, centre, 0.5);
  // The ink is centred too.
  auto d = Picture();
  const TRect ink = Ink(*d);
  EXPECT_NEAR((ink.Left + ink.Right) / 2.0, centre, 1.5);
  // OutsideRect is relative to the label, so its sides are moved by Left before they are compared
  // with ink in root coordinates.
  EXPECT_GE(ink.Left, l->Left() + l->OutsideRect().Left);
  EXPECT_LE(ink.Right, l->Left() + l->OutsideRect().Right);
}

TEST_F(Labels, ARightAlignedAutoSizeLabelKeepsItsRightEdge) {
  TQuickLabel* l = Label(L"1.0 : 1", vcl::taRightJustify, {loAutoSize});
  // Measured after the first caption has been fitted; from then on the edge must hold exactly, as
  // only the left side may move.
  const int right = l->Left() + l->Width();
  l->SetCaption(L"20.0 : 1 and more");
  EXPECT_EQ(l->Left() + l->Width(), right);
}

TEST_F(Labels, ATransparentReadoutShowsTheStripBelowIt) {
  auto* strip = new TVectorBevel(owner);
  strip->SetStyle(VB_PlainRounded);
  strip->SetColor(0x4A5A6A);
  strip->SetBounds(100, 30, 200, 40);
  strip->SetParent(root);
  TQuickLabel* l = Label(L"-24.0 dB", vcl::taCenter, {loAutoSize, loTransparent});
  // The strip's 0x4A5A6A with red and blue exchanged, as pixels store them, and full alpha.
  const TDIBColor stripPixel = 0xFF6A5A4A;
  auto d = Picture();
  // Around the text, inside the label, the strip's colour: no background painted.
  EXPECT_EQ(d->GetPixel(l->Left(), l->Top()), stripPixel);
  EXPECT_EQ(d->GetPixel(l->Left() + l->Width() - 1, l->Top() + l->Height() - 1), stripPixel);
  int text = 0;
  // The strip's luma is 92, so only pixels above 152 count as text; faint edge blends are left
  // out.
  for (int x = l->Left(); x < l->Left() + l->Width(); ++x)
    for (int y = l->Top(); y < l->Top() + l->Height(); ++y)
      if (Luma(d->GetPixel(x, y)) > Luma(stripPixel) + 60) ++text;
  EXPECT_GT(text, 20) << "white text on the strip";
}

TEST_F(Labels, BackgroundsFollowTheStyle) {
  struct Case {
    TQuickLabelStyle style;
    bool cornerPainted;
  } cases[] = {{QL_Square, true}, {QL_Rounded, false}, {QL_RoundedSubtle, false}};
  for (const Case& c : cases) {
    // With an empty caption, the centre pixel can only show the background, and the corner pixel
    // tells square from rounded.
    TQuickLabel* l = Label(L"", vcl::taLeftJustify, {});
    l->SetStyle(c.style);
    l->SetColor(0x808080);
    auto d = Picture();
    EXPECT_EQ(d->GetPixel(l->Left() + l->Width() / 2, l->Top() + l->Height() / 2), 0xFF808080u) << c.style;
    // A rounded corner only has to differ from the fill, so a partly blended pixel passes as well.
    EXPECT_EQ(d->GetPixel(l->Left(), l->Top()) == 0xFF808080u, c.cornerPainted) << c.style;
    TObject::Free(l);
  }
}

TEST_F(Labels, EngravedDisabledTextIsDarkWithALighterCopyBelow) {
  // The label itself is never disabled here; the option alone brings the engraved look. Without
  // loTransparent it paints its own ground, against which both counts are made.
  TQuickLabel* l = Label(L"THRESHOLD", vcl::taLeftJustify, {loAutoSize, loShowDisabled});
  l->SetColor(0x303030);
  const TDIBColor ground = 0xFF303030;
  auto d = Picture();
  int darker = 0, lighter = 0;
  for (int x = l->Left(); x < l->Left() + l->Width(); ++x)
    for (int y = l->Top(); y < l->Top() + l->Height(); ++y) {
      const int v = Luma(d->GetPixel(x, y));
      // The ground's luma is 48, so darker means below 40 and lighter means above 52. Each
      // comparison adds 0 or 1.
      darker += v < Luma(ground) - 8;
      lighter += v > Luma(ground) + 4;
    }
  EXPECT_GT(darker, 20);
  EXPECT_GT(lighter, 5);
  EXPECT_LT(lighter, darker) << "the copy shows only where the dark text does not cover it";
}

TEST_F(Labels, NoClicksLetsTheMouseReachTheControlBelow) {
  auto* below = new TBox(owner, 0xFF808080);
  below->SetBounds(140, 30, 150, 40);
  below->SetParent(root);
  TQuickLabel* l = Label(L"RATIO", vcl::taLeftJustify, {loAutoSize});
  // The hit test the mouse routing asks, in the root's coordinates (windows of other
  // test processes on the same desktop cannot come between).
  const vcl::TPoint p{l->Left() + 3, l->Top() + 3};
  // Establishes first that the label is on top and takes the hit, so the change of result below
  // can come only from the added option.
  EXPECT_EQ(root->ControlAtPos(p, false), l);
  l->SetOptions(l->Options() + loNoClicks);
  EXPECT_EQ(root->ControlAtPos(p, false), below);
}

TEST_F(Labels, ACaptionThatDoesNotFitNeverDrawsOutsideTheLabel) {
  for (TQuickLabelOptions o : {TQuickLabelOptions{loEndEllipsis}, TQuickLabelOptions{loWordWrap},
                               TQuickLabelOptions{loPathEllipsis}}) {
    TQuickLabel* l = Label(L"C:\\A very long folder name\\and another one\\file.wav", vcl::taLeftJustify, o);
    auto d = Picture();
    const TRect ink = Ink(*d);
    // Needed before the two bounds checks: an empty ink rectangle has Left at the largest and
    // Right at the smallest integer, and would pass both of them.
    ASSERT_LT(ink.Left, ink.Right) << "something is drawn";
    EXPECT_GE(ink.Left, l->Left() - 1);
    EXPECT_LE(ink.Right, l->Left() + l->Width() + 1);
    TObject::Free(l);
  }
}

TEST_F(Labels, HCenterStoresCentredAlignmentAndFlagsFollowTheOptions) {
  TQuickLabel* l = Label(L"x", vcl::taLeftJustify, {loHCenter});
  EXPECT_EQ(l->Alignment(), vcl::taCenter);
  // The low two bits hold the horizontal alignment: 2 for centred here, 1 for right-aligned
  // further down.
  EXPECT_EQ(l->TextFlags() & 3u, 2u);
  l->SetOptions({loWordWrap, loEndEllipsis, loVCenter, loKeepInside});
  // The 2 remains although loHCenter is no longer among the options, because that option changed
  // the stored alignment itself.
  EXPECT_EQ(l->TextFlags(), 32768u + 2 + 2048 + 64 + 24) << "keep-inside is dropped for centred text";
  l->SetAlignment(vcl::taRightJustify);
  // Right alignment turns the 2 into a 1 and lets the keep-inside value, 33554432, appear from the
  // same options.
  EXPECT_EQ(l->TextFlags(), 32768u + 1 + 2048 + 64 + 24 + 33554432);
  l->SetOptions({loVCenterUpper, loVCenter});
  EXPECT_EQ(l->TextFlags(), 32768u + 1 + 32) << "upper centring wins";
}

TEST_F(Labels, FormFilesRoundTrip) {
  TQuickLabel* l = Label(L"THRESHOLD", vcl::taCenter, {loAutoSize, loTransparent});
  l->SetName(L"Caption1");
  l->SetStyle(QL_RoundedSubtle);
  const std::string text = vcl::WriteComponentText(l);
  EXPECT_NE(text.find("Options = [loAutoSize, loTransparent]"), std::string::npos) << text;
  EXPECT_NE(text.find("Alignment = taCenter"), std::string::npos) << text;
  EXPECT_NE(text.find("QuickFont.Name = \"P_Normal\""), std::string::npos) << text;
  // Layout was never set, and a property at its default must not be written.
  EXPECT_EQ(text.find("Layout"), std::string::npos) << text;
  // Reading into a fresh label without a window shows that the values come from the text alone.
  TQuickLabel again(nullptr);
  vcl::ReadComponentText(text, &again);
  EXPECT_EQ(again.Options(), (TQuickLabelOptions{loAutoSize, loTransparent}));
  EXPECT_EQ(again.Style(), QL_RoundedSubtle);
  EXPECT_EQ(again.Caption(), L"THRESHOLD");
  EXPECT_EQ(again.QuickFont()->Name(), L"P_Normal");
}

}  // namespace
