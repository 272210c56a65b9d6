// Vector forms and the glass form in real windows: the border as padding, the client
// that is the whole window, the activity colour and its fades, the colour broadcast,
// the animation registration, and the glass form's opacity on the bitmap it hands to
// the window system.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/TouchTools.h"
#include "tests/toolkit/QuickControlsTestKit.h"
#include "toolkit/GlassForm.h"
#include "toolkit/WPControl.h"
#include "vcl/Filer.h"

namespace {

using namespace tktest;
using vcl::TComponent;
using vcl::TObject;
using vcl::TPoint;
using vcl::TRect;
using vcltest::Pump;

// The initializer runs before main, so the environment is registered before gtest runs any test.
// gtest owns the object from then on and must be the one to delete it.
const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

// Restores the animation level a test changed.
struct TFancyLevel {
  // The member initializer copies the level in force before the body changes it. With the two
  // swapped, the destructor would "restore" the test's own level.
  explicit TFancyLevel(int level) : saved(FancyAnimations) { SetFancyAnimations(level); }
  // Being a destructor, this also runs when an ASSERT leaves the test early. The test's locals die
  // before TearDown, so the fixture frees its forms with the old level back in place.
  ~TFancyLevel() { SetFancyAnimations(saved); }
  int saved;
};

// A windowless child that records the colour broadcasts it hears.
class TColorProbe : public TQuickGraphicControl {
 public:
  explicit TColorProbe(TComponent* owner) : TQuickGraphicControl(owner) {}
  // Records first and then passes the message on, so the probe still behaves like an ordinary
  // control.
  void Dispatch(vcl::TMessage& m) override {
    // The colour travels in LParam. A message with a zero WParam is left out of the record.
    if (m.Msg == vcl::CM_PARENTCOLORCHANGED && m.WParam) Colors.push_back(static_cast<vcl::TColor>(m.LParam));
    // The activity arrives as a fixed-point number with 65536 for 1, so an activity of 0.1 is
    // recorded as 6554.
    if (m.Msg == CM_CAPTIONACTIVITY) Activities.push_back(static_cast<int>(m.LParam));
    TQuickGraphicControl::Dispatch(m);
  }
  std::vector<vcl::TColor> Colors;
  std::vector<int> Activities;
};

// Event handlers here are a plain function plus a data pointer. The data is the address of the
// test's int counter.
void Count(void* data, TObject*) { ++*static_cast<int*>(data); }

// A translucent spot the glass form paints itself, counting its paints.
struct TSpotPainter {
  TBaseGlassForm* Form = nullptr;
  int Paints = 0;
  int Offset = 0;  // content scrolled to the right
  static void Paint(void* data, TObject*) {
    auto* self = static_cast<TSpotPainter*>(data);
    ++self->Paints;
    const int o = self->Offset;
    // Without a bitmap the paint is counted but draws nothing. The colour has its channels already
    // multiplied by its alpha: none of 0x40, 0x20 and 0x10 exceeds 0x80. The opacity test reads
    // exactly this value back, so the fill replaces what was under it instead of blending.
    if (TDIB* d = QuickCanvasOf(self->Form)->DIB) d->FillRect({10 + o, 10, 20 + o, 20}, 0x80402010, 256);
  }
};

// The shift binds tighter than the mask, so this takes byte i of the colour. For 0xFF4080C8,
// channel 0 is 0xC8 (blue, 200) and channel 3 is 0xFF (alpha).
uint32_t Channel(TDIBColor c, int i) { return c >> (8 * i) & 255; }

// Each test gets a new fixture and with it a new owner. Every form and child is created with that
// owner, so tests need no cleanup of their own, even when an ASSERT stops them halfway.
class VectorForms : public ::testing::Test {
 protected:
  // Freeing the owner frees the components it still owns. The Pump comes afterwards so that
  // messages left in the queue are dealt with here and not in the next test.
  void TearDown() override {
    TObject::Free(owner);
    Pump();
  }
  // Makes a borderless form whose window exists but is not shown. Style and bounds are set before
  // HandleNeeded, so the window is created with its final geometry. F selects another form class
  // when a test needs one.
  template <class F = TVectorForm>
  F* Form(int l, int t, int w, int h) {
    auto* f = new F(owner);
    f->SetBorderStyle(vcl::bsNone);
    f->SetBounds(l, t, w, h);
    f->HandleNeeded();
    return f;
  }
  TComponent* owner = new TComponent(nullptr);
};

TEST_F(VectorForms, CreationPresets) {
  auto* f = new TVectorForm(owner);
  // -2 is the idle state. The drag tests below show the others: 0 is a press waiting for the
  // threshold, -1 a move, and 1 to 8 the border zone being sized.
  EXPECT_EQ(f->DragState, -2);
  // 1 is the finished state of the border sweep, so a new form has no sweep pending. Showing a
  // form with a top border sets it back to 0.
  EXPECT_EQ(f->BorderAnim, 1.0f);
  // The number of levels added to each colour channel when the form is fully inactive; see
  // ActivityColourAndBackgroundOpacity.
  EXPECT_EQ(f->InactiveLift, 4);
  EXPECT_EQ(f->PixelsPerInch(), 96);
  EXPECT_EQ(f->Style(), fsSober);
  EXPECT_TRUE(f->CanvasFlags() & qfClipRects);
  EXPECT_FALSE(f->Touch()->ParentTabletOptions());
  EXPECT_TRUE(f->Touch()->InteractiveGestures().Empty());
  EXPECT_FALSE(f->TabStop);
  auto* c = new TChildVectorForm(owner);
  EXPECT_TRUE(c->TabStop);
  EXPECT_TRUE(c->Options().Contains(wpNoFlickerSizing));
  EXPECT_TRUE(c->Options().Contains(wpMovable));
  auto* g = new TBaseGlassForm(owner);
  EXPECT_EQ(g->Alpha, 255);
  EXPECT_EQ(g->AlphaF, 1.0f);
}

TEST_F(VectorForms, FormFilesCarryTheStyleAndAClientSizeIsTheWindowsSize) {
  auto* f = new TVectorForm(owner);
  f->SetName(L"Pane");
  f->SetBorderStyle(vcl::bsNone);
  // No window has been created yet, so the size has to come out right without asking the system
  // for a frame.
  f->SetClientSize(186, 330);
  EXPECT_EQ(f->Width(), 186) << "no frame: the client is the whole window, also before it exists";
  EXPECT_EQ(f->Height(), 330);
  std::string text = vcl::WriteComponentText(f);
  EXPECT_EQ(text.find(" Style ="), std::string::npos) << "the default is not stored\n" << text;
  f->SetStyle(fsFlat);
  text = vcl::WriteComponentText(f);
  EXPECT_NE(text.find(" Style = fsFlat"), std::string::npos) << text;
  // A second form reads the text back. Its width of 186 shows that the size survives the round
  // trip along with the style.
  auto* again = new TVectorForm(owner);
  vcl::ReadComponentText(text, again);
  EXPECT_EQ(again->Style(), fsFlat);
  EXPECT_EQ(again->Width(), 186);
}

TEST_F(VectorForms, TheBorderIsPaddingInsideAClientAreaThatIsTheWholeWindow) {
  TVectorForm* f = Form(100, 100, 200, 150);
  auto* child = new TColorProbe(owner);
  child->SetBounds(10, 10, 20, 20);
  child->SetParent(f);
  auto* filler = new TColorProbe(owner);
  filler->SetAlign(vcl::alClient);
  filler->SetParent(f);
  // The sides are left, top, right, bottom. The form stood at (100, 100, 300, 250), so its edges
  // go out to 100 - 4, 100 - 20, 300 + 6 and 250 + 8.
  f->SetWindowBorder({4, 20, 6, 8});
  EXPECT_EQ(f->NCBorder(), TRect(4, 20, 6, 8));
  EXPECT_EQ(f->Padding()->AsRect(), TRect(4, 20, 6, 8));
  // The inner area kept its place and size: the window grew around it.
  EXPECT_EQ(f->BoundsRect(), TRect(96, 80, 306, 258));
  // The inner rectangle is in window coordinates: the 210 x 178 window less the border gives (4,
  // 20, 210 - 6, 178 - 8), which is still 200 x 150.
  TRect inner;
  f->GetInnerRect(inner);
  EXPECT_EQ(inner, TRect(4, 20, 204, 170));
  EXPECT_EQ(f->ClientRect(), TRect(0, 0, 210, 178));
  RECT sys;
  GetClientRect(f->Handle(), &sys);
  EXPECT_EQ(sys.right, 210) << "the system's client is the whole window too";
  EXPECT_EQ(sys.bottom, 178);
  // The point is a screen position one pixel inside the top-left corner, well within the border.
  // Because the answer is HTCLIENT, presses on the border arrive as ordinary client mouse
  // messages, and the drag tests below rely on that.
  EXPECT_EQ(SendMessageW(f->Handle(), WM_NCHITTEST, 0, vcl::PointToLParam({f->Left() + 1, f->Top() + 1})),
            HTCLIENT);
  // Children keep their place inside the border; aligned ones fill the padded area.
  EXPECT_EQ(child->BoundsRect(), TRect(14, 30, 34, 50));
  // The child went from (10, 10) to (10 + 4, 10 + 20). The filler is aligned, so it gets its
  // rectangle from the padding and not from a shift.
  EXPECT_EQ(filler->BoundsRect(), TRect(4, 20, 204, 170));
  // A smaller border moves them back by the difference.
  f->SetWindowBorder({1, 1, 1, 1});
  // The border's origin went from (4, 20) to (1, 1), so the child moves by (-3, -19), from (14,
  // 30) to (11, 11).
  EXPECT_EQ(child->BoundsRect(), TRect(11, 11, 31, 31));
  EXPECT_EQ(filler->BoundsRect(), TRect(1, 1, 201, 151));
  EXPECT_EQ(f->BoundsRect(), TRect(99, 99, 301, 251));
}

TEST_F(VectorForms, ActivityColourAndBackgroundOpacity) {
  TVectorForm* f = Form(100, 100, 100, 100);
  f->SetColor(0x00304050);
  f->Activity = 0;
  // The lift is InactiveLift times (1 - Activity), added to each channel: 4 at activity 0 turns
  // 0x30 into 0x34, and 2 at activity 0.5 turns it into 0x32.
  EXPECT_EQ(f->GetBackColor(), 0x00344454) << "inactive: four levels lighter";
  f->Activity = 1;
  EXPECT_EQ(f->GetBackColor(), 0x00304050);
  f->Activity = 0.5f;
  EXPECT_EQ(f->GetBackColor(), 0x00324252);
  f->SetColor(0x00FFFEFD);
  f->Activity = 0;
  // 0xFF, 0xFE and 0xFD plus 4 would all pass 255. Without the clamp a channel would carry into
  // its neighbour.
  EXPECT_EQ(f->GetBackColor(), 0x00FFFFFF) << "channels clamp";
  struct {
    int glass;
    float activity;
    int opacity;
  } const cases[] = {{0, 0, 256}, {1, 1, 250}, {1, 0, 242}, {2, 0, 256}, {3, 1, 234}, {3, 0, 214}, {3, 0.5f, 224}};
  for (const auto& c : cases) {
    f->GlassState = c.glass;
    f->Activity = c.activity;
    EXPECT_EQ(f->BackgroundOpacity(), c.opacity) << c.glass << " " << c.activity;
  }
}

TEST_F(VectorForms, HighlightAndGlowFollowTheColour) {
  TVectorForm* f = Form(100, 100, 100, 100);
  f->SetColor(0x00FF0000);  // blue, full saturation
  // Hue and saturation are kept and the lightness is replaced. At full saturation, lightness 0.7
  // puts the strongest channel at 1 and the others at 0.4, which is 102 or 0x66. Lightness 0.8
  // gives 0.6, or 0x99. Colours are written blue, green, red.
  EXPECT_EQ(f->HighlightColor, 0x00FF6666);  // lightness 0.7
  EXPECT_EQ(f->GlowColor, 0x00FF9999);       // lightness 0.8
  f->SetColor(0x00808080);  // grey: no hue, the saturation floors take over
  // Lightness 0.7 at saturation 0.9 spreads the channels by 0.27 either way: 0.97 gives 0xF7 for
  // red and 0.43 gives 0x6E for the other two.
  EXPECT_EQ(f->HighlightColor, 0x006E6EF7) << "hue 0 (red) at saturation 0.9";
  EXPECT_EQ(f->GlowColor, 0x00A3A3F5) << "hue 0 (red) at saturation 0.8";
}

TEST_F(VectorForms, ActivityFadesAndBroadcastsItsColour) {
  TFancyLevel level(2);
  TVectorForm* f = Form(100, 100, 100, 100);
  f->SetColor(0x00304050);
  auto* probe = new TColorProbe(owner);
  // The probe joins after the colour is set, so the single colour counted below comes from the
  // first animation step.
  probe->SetParent(f);
  auto* caption = new TColorProbe(owner);
  caption->SetParent(f);
  f->SetCaptionControl(caption);
  int fx = 0;
  f->OnFocusFX = vcl::TNotifyEvent(&Count, &fx);
  // Not active: the activity falls from 1 to 1 % in 600 ms.
  f->Activity = 1;
  // The fade is exponential: the activity is multiplied by 0.01^(ms / 600). 300 ms gives a factor
  // of 0.1 and the next 300 ms another. The true result means the fade has further to go.
  EXPECT_TRUE(f->AnimationStep(300));
  EXPECT_NEAR(f->Activity, 0.1f, 1e-4);
  ASSERT_EQ(probe->Colors.size(), 1u);
  EXPECT_EQ(probe->Colors[0], f->GetBackColor());
  ASSERT_FALSE(caption->Activities.empty());
  EXPECT_EQ(caption->Activities.back(), std::lround(0.1 * 65536));
  EXPECT_EQ(fx, 1);
  f->AnimationStep(300);
  EXPECT_NEAR(f->Activity, 0.01f, 1e-5);
  // Another 600 ms would give 0.01 * 0.01 = 0.0001, which is under 1/4096 (about 0.00024).
  // Snapping to 0 is what lets the fade end, as a pure exponential would not get there.
  EXPECT_FALSE(f->AnimationStep(600)) << "below 1/4096 it settles at 0";
  EXPECT_EQ(f->Activity, 0.0f);
  EXPECT_EQ(probe->Colors.back(), 0x00344454);
  const size_t heard = probe->Colors.size();
  EXPECT_FALSE(f->AnimationStep(100));
  EXPECT_EQ(probe->Colors.size(), heard) << "no broadcast without a change";
  // With wpNoFocusAnim the activity jumps.
  TWPControlOptions o = f->Options();
  o.Include(wpNoFocusAnim);
  // The changed set is a local copy, so it takes SetOptions to make the new option count.
  f->SetOptions(o);
  f->Activity = 1;
  f->AnimationStep(1);
  EXPECT_EQ(f->Activity, 0.0f);
}

TEST_F(VectorForms, TheShowSweepAndTheGlowRunOnTheTimerAndStopWhenSettled) {
  TFancyLevel level(3);
  TVectorForm* f = Form(100, 100, 120, 80);
  // The top side has to be there: the show sweep is tied to a top border.
  f->SetWindowBorder({3, 3, 3, 3});
  f->ShowNoActivate = true;
  f->Show();
  EXPECT_EQ(f->BorderAnim, 0.0f) << "a form with a top border sweeps when it shows";
  // The shared timer may be missing, so everything that depends on it is checked conditionally.
  // The explicit AnimationStep calls drive the values either way.
  fontcache::TAnimTimer* t = SharedAnimTimer();
  if (t) {
    EXPECT_TRUE(f->Animating());
  }
  f->AnimationStep(450);
  // The sweep is linear over 900 ms, so 450 ms is half of it and the second 450 ms below completes
  // it.
  EXPECT_NEAR(f->BorderAnim, 0.5f, 1e-5);
  f->SetBorderHot(true);
  f->AnimationStep(200);
  // The glow covers 99 % of its way in 200 ms. After 450 ms more the remainder is far too small to
  // matter and the value snaps to exactly 1.
  EXPECT_NEAR(f->BorderGlow, 0.99f, 1e-4);
  f->AnimationStep(450);
  EXPECT_EQ(f->BorderAnim, 1.0f);
  EXPECT_EQ(f->BorderGlow, 1.0f);
  EXPECT_FALSE(f->Animating()) << "everything settled: the registration ends";
  f->Hide();
  // Hiding finishes all three animations at once: glow and activity go to 0 and the sweep to its
  // end state, so nothing is left half done for the next showing.
  EXPECT_EQ(f->BorderGlow, 0.0f);
  EXPECT_EQ(f->Activity, 0.0f);
  EXPECT_EQ(f->BorderAnim, 1.0f);
  // Freed while its ticks run: the timer never calls it again.
  f->Show();
  // Switching off and then on makes a real change whatever the flag held, so the glow is running
  // again when the form is freed.
  f->SetBorderHot(false);
  f->SetBorderHot(true);
  const int clients = t ? t->Ops->ClientCount(t) : 0;
  TObject::Free(f);
  if (t) {
    // The count has to drop as part of freeing the form. A registration left behind would have the
    // timer call a deleted object during the Pump below.
    EXPECT_LT(t->Ops->ClientCount(t), clients);
  }
  Pump(50);
}

TEST_F(VectorForms, GlassOpacityMultipliesEveryChannelOfTheWindowsBitmap) {
  TFancyLevel level(2);
  auto* g = new TBaseGlassForm(owner);
  g->SetBorderStyle(vcl::bsNone);
  g->SetBounds(300, 300, 60, 40);
  g->SetColor(0x00C88040);  // blue 200, green 128, red 64
  g->Activity = 1;
  // Only Form is given; the counter and the offset keep their default of 0.
  TSpotPainter spot{g};
  g->OnPaint = vcl::TNotifyEvent(&TSpotPainter::Paint, &spot);
  g->ShowNoActivate = true;
  g->Show();
  ASSERT_TRUE(g->HandleAllocated());
  if (!HasUpdateLayeredWindow) GTEST_SKIP() << "no layered windows";
  ASSERT_TRUE(g->Layered());
  EXPECT_TRUE(GetWindowLongW(g->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
  // UpdateWindow delivers a pending paint before it returns, so the bitmap can be read straight
  // afterwards.
  UpdateWindow(g->Handle());
  ASSERT_NE(g->WindowDIB(), nullptr);
  EXPECT_GT(spot.Paints, 0);
  EXPECT_FALSE(g->Active()) << "shown without taking the activation";
  EXPECT_NE(GetForegroundWindow(), g->Handle());
  // The reference is kept through all the paints below, so this test depends on the form painting
  // into the same bitmap object each time.
  TDIB& d = *g->WindowDIB();
  ASSERT_EQ(d.Width(), 60);
  ASSERT_EQ(d.Height(), 40);
  // Form colours are written blue, green, red and bitmap pixels alpha, red, green, blue.
  // 0x00C88040 therefore becomes 0x4080C8 with a full alpha in front.
  EXPECT_EQ(d.GetPixel(0, 0), 0xFF4080C8u);
  EXPECT_EQ(d.GetPixel(59, 39), 0xFF4080C8u);
  EXPECT_EQ(d.GetPixel(15, 15), 0x80402010u);
  g->SetAlpha(128);
  EXPECT_EQ(g->Alpha, 128);
  EXPECT_FLOAT_EQ(g->AlphaF, 128.0f / 255.0f);
  UpdateWindow(g->Handle());
  // Every channel, alpha included, at 128/255 of what was painted.
  for (auto [x, y, before] : {std::tuple{0, 0, 0xFF4080C8u}, {59, 39, 0xFF4080C8u}, {30, 5, 0xFF4080C8u},
                              {15, 15, 0x80402010u}}) {
    const TDIBColor p = d.GetPixel(x, y);
    for (int i = 0; i < 4; ++i) {
      const double want = Channel(before, i) * 128.0 / 255.0;
      // The tolerance of just over a half allows for rounding to a whole level. The background's
      // blue goes from 200 to 100.39, and the spot's alpha from 128 to 64.25, so its own
      // translucency is kept and reduced in proportion.
      EXPECT_NEAR(Channel(p, i), want, 0.51) << x << "," << y << " channel " << i;
    }
  }
  EXPECT_EQ(Channel(d.GetPixel(0, 0), 3), 128u) << "opaque becomes half";
  // A scroll moves no pixels of a layered window: the next picture is whole and current.
  g->SetAlpha(255);
  UpdateWindow(g->Handle());
  spot.Offset = 8;
  ScrollArea(g, {0, 0, 60, 40}, 8, 0, 1);
  UpdateWindow(g->Handle());
  // The spot moved from columns 10 to 20 to columns 18 to 28. Column 12 lay only in the old place
  // and column 26 lies only in the new one, so together they catch both a leftover and a missing
  // repaint.
  EXPECT_EQ(d.GetPixel(12, 15), 0xFF4080C8u) << "nothing left where the spot was";
  EXPECT_EQ(d.GetPixel(26, 15), 0x80402010u);
  spot.Offset = 0;
  // Once more from full: nothing accumulates between paints.
  g->SetAlpha(255);
  UpdateWindow(g->Handle());
  EXPECT_EQ(d.GetPixel(0, 0), 0xFF4080C8u);
}

TEST_F(VectorForms, AGlassFormInsideAParentPaintsLikeAnyForm) {
  auto* host = new TVectorForm(owner);
  host->SetBorderStyle(vcl::bsNone);
  host->SetBounds(100, 100, 200, 200);
  auto* g = new TBaseGlassForm(owner);
  g->SetBounds(10, 10, 50, 50);
  // The parent is set before either window is made, so the glass form's window is created as a
  // child from the start.
  g->SetParent(host);
  host->HandleNeeded();
  g->HandleNeeded();
  EXPECT_FALSE(g->Layered());
  EXPECT_FALSE(GetWindowLongW(g->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
  // With no layered window there is no bitmap to hand to the window system, so code that reads
  // WindowDIB has to expect null here.
  EXPECT_EQ(g->WindowDIB(), nullptr);
}

// The glass form's picture holds a windowed child whatever came first: the form's window,
// the child's, or the showing.
TEST_F(VectorForms, AWindowedChildIsInTheGlassPictureHoweverItsWindowCameAbout) {
  TFancyLevel level(2);
  if (!HasUpdateLayeredWindow) GTEST_SKIP() << "no layered windows";
  // The orders differ in which step first makes the child's window. Each should end in the same
  // picture, so the checks after the setup are shared.
  enum TOrder { kChildThenShow, kFormWindowThenChildThenShow, kChildWindowThenShow, kShowThenChild, kShowThenChildWindowAgain };
  struct Case {
    TOrder order;
    const char* what;
  } cases[] = {
      {kChildThenShow, "the child's window made while the form shows"},
      {kFormWindowThenChildThenShow, "the form's window made first, the child's at the showing"},
      {kChildWindowThenShow, "both windows made before the showing"},
      {kShowThenChild, "the child put on the shown form"},
      {kShowThenChildWindowAgain, "the child's window made again on the shown form"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* g = new TBaseGlassForm(owner);
    g->SetBorderStyle(vcl::bsNone);
    g->SetBounds(300, 300, 60, 40);
    g->ShowNoActivate = true;
    auto* child = new TInnerPanel(owner);
    child->SetBounds(10, 10, 20, 20);
    // At this point the child has no parent yet, so only the form's window comes into being.
    if (c.order == kFormWindowThenChildThenShow) g->HandleNeeded();
    if (c.order == kShowThenChild || c.order == kShowThenChildWindowAgain) g->Show();
    child->SetParent(g);
    if (c.order == kChildWindowThenShow) g->HandleNeeded();
    // For the two orders that showed the form earlier this is a repeated Show on a visible form,
    // and it must change nothing.
    g->Show();
    if (c.order == kShowThenChildWindowAgain) {
      // Paints once with the child's first window, so that the new window has to take its place in
      // a picture that already exists.
      UpdateWindow(g->Handle());
      child->DestroyHandle();
      child->HandleNeeded();
    }
    ASSERT_TRUE(child->HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(child->Handle()));
    UpdateWindow(g->Handle());
    ASSERT_NE(g->WindowDIB(), nullptr);
    // The child covers 10 to 30 both ways, so (15, 15) lies inside it. The points (5, 5) and (55,
    // 35) used below lie outside and show the form's own background.
    EXPECT_EQ(g->WindowDIB()->GetPixel(15, 15), child->Fill) << "the first picture";
    g->Invalidate();
    UpdateWindow(g->Handle());
    EXPECT_EQ(g->WindowDIB()->GetPixel(15, 15), child->Fill) << "a later one";
    EXPECT_EQ(g->WindowDIB()->GetPixel(5, 5), g->WindowDIB()->GetPixel(55, 35)) << "the form around it";
    // Without its window the child is no longer part of the picture.
    child->DestroyHandle();
    g->Invalidate();
    UpdateWindow(g->Handle());
    EXPECT_EQ(g->WindowDIB()->GetPixel(15, 15), g->WindowDIB()->GetPixel(5, 5)) << "the child's window gone";
    // Both go before the next case so that no window of this round stays on screen. The child is
    // freed while its parent still exists.
    TObject::Free(child);
    TObject::Free(g);
  }
}


// ---- Moving and sizing ----

class Dragging : public VectorForms {
 protected:
  // A sizeable form with a 6-pixel border in the middle of the work area.
  void SetUp() override {
    f = Form(300, 200, 200, 150);
    f->SetWindowBorder({6, 6, 6, 6});
    // Setting the border grew the window to 212 x 162 at (294, 194). Setting the bounds again
    // makes the outer size 200 x 150, which the coordinates in these tests count on.
    f->SetBounds(300, 200, 200, 150);
    f->ShowNoActivate = true;
    f->Show();
    Pump();
  }
  // Mouse messages as the system posts them, at a screen point (the form moves under
  // the mouse, so each is placed from where the form is now).
  void Post(UINT msg, TPoint screen, WPARAM keys) {
    // The client area starts at the window's own corner, border included, so subtracting Left and
    // Top is all the conversion needed.
    const TPoint c{screen.X - f->Left(), screen.Y - f->Top()};
    PostMessageW(f->Handle(), msg, keys, vcl::PointToLParam(c));
    // The message is handled before Post returns, so a test can check the form right after each
    // mouse step.
    Pump();
  }
  void Press(TPoint p, WPARAM keys = 0) { Post(WM_LBUTTONDOWN, p, MK_LBUTTON | keys); }
  // The left button is reported as held. Tests that need a plain hover call Post with no keys
  // instead.
  void Move(TPoint p, WPARAM keys = 0) { Post(WM_MOUSEMOVE, p, MK_LBUTTON | keys); }
  void Release(TPoint p) { Post(WM_LBUTTONUP, p, 0); }
  TVectorForm* f = nullptr;
};

// Zones are numbered 1 left, 2 right, 3 top, 4 top-left, 5 top-right, 6 bottom, 7 bottom-left and
// 8 bottom-right. 0 moves the form and -2 does nothing. The bottom-right grip has 256 added, so
// 264 is zone 8 on the grip.
TEST_F(Dragging, ZonesOfTheBorder) {
  // Inner area 188 x 138 at (6, 6); corners reach min(188 div 4, 12) = 12 along the
  // sides, measured inside the inner area.
  struct {
    int x, y, zone;
  } const cases[] = {
      {100, 75, 0}, {6, 6, 0},      {193, 143, 0},  {2, 75, 1},   {198, 75, 2},   {100, 2, 3},         {100, 148, 6},
      {2, 2, 4},    {2, 17, 4},     {2, 18, 1},     {17, 2, 4},   {18, 2, 3},     {198, 2, 5},         {2, 148, 7},
      {182, 2, 5},  {181, 2, 3},    {198, 148, 264}, {182, 145, 264}, {181, 145, 6}, {194, 131, 2},  {194, 132, 264},
  };
  // The neighbouring cases pin the corner limits. The top-left corner ends at 6 + 12 = 18, so x 17
  // is zone 4 and x 18 is zone 3. On the right it starts at 194 - 12 = 182, and at the bottom at
  // 144 - 12 = 132.
  for (const auto& c : cases) EXPECT_EQ(f->BorderZoneAt(c.x, c.y), c.zone) << c.x << "," << c.y;
  TWPControlOptions o = f->Options();
  o.Include(wpNoMoveFromClient);
  f->SetOptions(o);
  EXPECT_EQ(f->BorderZoneAt(100, 75), -2) << "the client area does not move this form";
  EXPECT_EQ(f->BorderZoneAt(2, 75), 1);
  f->SetDirectMinMax({100, 0, 100, 800});  // fixed width: no left, right or corner zones
  EXPECT_EQ(f->BorderZoneAt(2, 75), 0) << "the side border only moves the form";
  // With the width fixed, a corner falls back to the direction that can still change: top-left
  // becomes top and the grip becomes bottom. The 256 stays on the grip.
  EXPECT_EQ(f->BorderZoneAt(2, 2), 3);
  EXPECT_EQ(f->BorderZoneAt(198, 148), 6 + 256);
  f->SetDirectMinMax({100, 100, 100, 100});  // fixed both ways: not resizable
  EXPECT_EQ(f->BorderZoneAt(2, 2), -2);
  // The cursor for each zone.
  const vcl::TCursor cursors[] = {vcl::crDefault, vcl::crSizeWE,   vcl::crSizeWE,   vcl::crSizeNS,  vcl::crSizeNWSE,
                                  vcl::crSizeNESW, vcl::crSizeNS,  vcl::crSizeNESW, vcl::crSizeNWSE};
  for (int z = 0; z <= 8; ++z) EXPECT_EQ(TVectorForm::ZoneCursor(z), cursors[z]) << z;
  // The added 256 has no influence on the cursor.
  EXPECT_EQ(TVectorForm::ZoneCursor(8 + 256), vcl::crSizeNWSE);
}

TEST_F(Dragging, TheMouseOverTheBorderShowsTheZonesCursor) {
  const TPoint o{f->Left(), f->Top()};
  Post(WM_MOUSEMOVE, {o.X + 2, o.Y + 75}, 0);
  EXPECT_EQ(f->Cursor(), vcl::crSizeWE);
  Post(WM_MOUSEMOVE, {o.X + 198, o.Y + 148}, 0);
  EXPECT_EQ(f->Cursor(), vcl::crSizeNWSE);
  Post(WM_MOUSEMOVE, {o.X + 100, o.Y + 75}, 0);
  EXPECT_EQ(f->Cursor(), vcl::crDefault);
}

TEST_F(Dragging, APressInTheClientWaitsForTheDragThreshold) {
  // The distances below are chosen for a threshold of 2, so another setting should stop the test
  // here instead of failing in confusing places.
  ASSERT_EQ(DragThreshold, 2);
  const TPoint o{f->Left(), f->Top()};
  const TPoint p{o.X + 100, o.Y + 75};
  Press(p);
  EXPECT_EQ(f->DragState, 0);
  Move({p.X + 1, p.Y + 1});
  EXPECT_EQ(f->DragState, 0) << "one pixel is below the threshold";
  EXPECT_EQ(f->Left(), o.X);
  Move({p.X, p.Y - 2});
  EXPECT_EQ(f->DragState, -1) << "two pixels start the move";
  EXPECT_EQ(f->Top(), o.Y) << "the form moves from the next step on";
  // Movement is measured from the press point and not from the step that passed the threshold, so
  // the form ends up the full 30 and 20 pixels away.
  Move({p.X + 30, p.Y + 20});
  EXPECT_EQ(f->Left(), o.X + 30);
  EXPECT_EQ(f->Top(), o.Y + 20);
  EXPECT_EQ(f->Width(), 200);
  Move({p.X - 15, p.Y + 5});
  EXPECT_EQ(f->Left(), o.X - 15);
  EXPECT_EQ(f->Top(), o.Y + 5);
  Release({p.X - 15, p.Y + 5});
  EXPECT_EQ(f->DragState, -2);
  // The message still claims a held button. Without a press that the form accepted, that is not
  // enough to move it.
  Move({p.X + 50, p.Y + 50});
  EXPECT_EQ(f->Left(), o.X - 15) << "no drag after the release";
  // A form that is not movable does not follow.
  TWPControlOptions opts = f->Options();
  opts.Exclude(wpMovable);
  f->SetOptions(opts);
  const TPoint q{f->Left() + 100, f->Top() + 75};
  Press(q);
  EXPECT_EQ(f->DragState, -2);
  Move({q.X + 40, q.Y});
  // q.X is 100 pixels from the left edge, so this says the form has not moved.
  EXPECT_EQ(f->Left(), q.X - 100);
  Release({q.X + 40, q.Y});
}

TEST_F(Dragging, ATouchPressMovesAtOnce) {
  const TPoint o{f->Left(), f->Top()};
  // Calls the handler directly because the touch flag is what matters here. Coordinates are
  // relative to the form.
  f->MouseDown(vcl::mbLeft, {vcl::ssLeft, vcl::ssTouch}, 100, 75);
  EXPECT_EQ(f->DragState, -1);
  f->MouseMove({vcl::ssLeft, vcl::ssTouch}, 101, 75);
  EXPECT_EQ(f->Left(), o.X + 1) << "no threshold for a finger";
  // The form has moved one pixel to the right under the finger, so the same screen point is now at
  // 100 again.
  f->MouseUp(vcl::mbLeft, {vcl::ssTouch}, 100, 75);
  EXPECT_EQ(f->DragState, -2);
  // A touch double tap starts nothing.
  f->MouseDown(vcl::mbLeft, {vcl::ssLeft, vcl::ssTouch, vcl::ssDouble}, 100, 75);
  EXPECT_EQ(f->DragState, -2);
}

TEST_F(Dragging, EdgesAndCornersSizeTheForm) {
  TFancyLevel level(0);
  struct {
    int x, y, dx, dy;
    TRect want;  // relative to the old bounds: left, top, right, bottom moves
  } const cases[] = {
      {2, 75, -20, 7, {-20, 0, 0, 0}},   {198, 75, 25, 7, {0, 0, 25, 0}},  {100, 2, 3, -10, {0, -10, 0, 0}},
      {100, 148, 3, 12, {0, 0, 0, 12}}, {2, 2, -5, -6, {-5, -6, 0, 0}},  {198, 2, 5, -6, {0, -6, 5, 0}},
      {2, 148, -5, 6, {-5, 0, 0, 6}},   {198, 148, 9, 11, {0, 0, 9, 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // Every case starts from the same bounds, as the one before has just resized the form.
    f->SetBounds(300, 200, 200, 150);
    const TRect before = f->BoundsRect();
    const TPoint p{before.Left + c.x, before.Top + c.y};
    Press(p);
    EXPECT_GE(f->DragState, 1);
    EXPECT_TRUE(f->BorderHot);
    EXPECT_EQ(f->BorderGlow, 1.0f) << "without animations the glow is there at once";
    // Each case also moves along the edge's own direction, which must have no effect: the left
    // edge dragged by (-20, 7) changes the left side alone.
    Move({p.X + c.dx, p.Y + c.dy});
    const TRect want{before.Left + c.want.Left, before.Top + c.want.Top, before.Right + c.want.Right,
                     before.Bottom + c.want.Bottom};
    EXPECT_EQ(f->BoundsRect(), want);
    EXPECT_EQ(f->Cursor(), TVectorForm::ZoneCursor(f->DragZone));
    Release({p.X + c.dx, p.Y + c.dy});
    EXPECT_EQ(f->DragState, -2);
    EXPECT_FALSE(f->BorderHot);
    EXPECT_EQ(f->BorderGlow, 0.0f);
    EXPECT_EQ(f->Cursor(), vcl::crDefault);
    TRect inner;
    f->GetInnerRect(inner);
    // The stored size is without the border. A form widened by 25 remembers 225 - 12 = 213 by 138.
    EXPECT_EQ(f->RestoreSize(), TPoint(inner.Width(), inner.Height())) << "the new size is the one to come back to";
  }
}

TEST_F(Dragging, ShiftKeepsACornerDragSquare) {
  const TRect before = f->BoundsRect();
  const TPoint grip{before.Right - 2, before.Bottom - 2};
  Press(grip, MK_SHIFT);
  ASSERT_EQ(f->DragState, 8);
  // The pointer alone would give 240 x 120. Shift takes the width and applies it to both sides.
  Move({grip.X + 40, grip.Y - 30}, MK_SHIFT);
  EXPECT_EQ(f->Width(), 240);
  EXPECT_EQ(f->Height(), 240) << "the height follows the width";
  EXPECT_EQ(f->Left(), before.Left);
  EXPECT_EQ(f->Top(), before.Top);
  Move({grip.X + 10, grip.Y + 90}, 0);
  EXPECT_EQ(f->Width(), 210);
  EXPECT_EQ(f->Height(), 240) << "without Shift the pointer decides both";
  Release({grip.X + 10, grip.Y + 90});
  // The top-left corner keeps the bottom edge and squares upward.
  f->SetBounds(300, 200, 200, 150);
  Press({302, 202}, MK_SHIFT);
  ASSERT_EQ(f->DragState, 4);
  Move({292, 232}, MK_SHIFT);
  // The left edge follows the pointer from 300 to 290, which makes the width 210. The height
  // becomes 210 as well, and with the bottom held at 350 the top goes to 140, although the pointer
  // moved down.
  EXPECT_EQ(f->BoundsRect(), TRect(290, 140, 500, 350));
  Release({292, 232});
}

TEST_F(Dragging, SizeLimitsHoldWhileDragging) {
  f->SetMinMax({100, 80, 250, 200});
  const TRect before = f->BoundsRect();
  const TPoint grip{before.Right - 2, before.Bottom - 2};
  Press(grip);
  Move({grip.X + 300, grip.Y + 300});
  EXPECT_EQ(f->Width(), 262) << "MinMax is the inner size: 250 + the border";
  EXPECT_EQ(f->Height(), 212);
  Move({grip.X - 300, grip.Y - 300});
  // The lower limit works the same way: 100 + 12 and 80 + 12. The left edge stays put, so a drag
  // that hits the limit does not start pushing the form along.
  EXPECT_EQ(f->Width(), 112);
  EXPECT_EQ(f->Height(), 92);
  EXPECT_EQ(f->Left(), before.Left);
  Release({grip.X - 300, grip.Y - 300});
}

TEST_F(Dragging, LosingTheCaptureEndsTheDrag) {
  const TPoint p{f->Left() + 2, f->Top() + 75};
  Press(p);
  ASSERT_EQ(f->DragState, 1);
  vcltest::THostWindow other(0, 0, 50, 50);
  // Taking the capture makes the system tell the form that it lost it. No button-up will reach the
  // form after that, so the drag has to end on this notice.
  SetCapture(other.hwnd);
  Pump();
  EXPECT_EQ(f->DragState, -2);
  EXPECT_FALSE(f->BorderHot);
  // Gives the capture back so that later tests do not have their mouse input sent to this window.
  ReleaseCapture();
}

TEST_F(Dragging, AGripPressExpandsACollapsedForm) {
  f->SetMinMax({100, 100, 8192, 8192});
  f->SetCaptionSize({100, 20});
  f->SetCaptionized(true);
  ASSERT_TRUE(f->Captionized());
  // The caption height of 20 plus 6 pixels of border above and below. The grip below is worked out
  // after the collapse because the corner has moved.
  EXPECT_EQ(f->Height(), 32);
  const TPoint grip{f->Left() + f->Width() - 2, f->Top() + f->Height() - 2};
  Press(grip);
  EXPECT_EQ(f->DragState, -2) << "no drag: the press expands";
  EXPECT_FALSE(f->Captionized());
  EXPECT_EQ(f->Height(), 150);
  Release(grip);
}


// ---- Gestures, focus, state changes ----

vcl::TGestureEventInfo Gesture(int id, TPoint at, vcl::TInteractiveGestureFlags flags = {}, int distance = 0) {
  vcl::TGestureEventInfo g;
  g.GestureID = id;
  g.Location = at;
  g.Flags = flags;
  g.Distance = distance;
  return g;
}

// Stands for a user handler that claims the gesture for itself.
void TakeGesture(void*, TObject*, const vcl::TGestureEventInfo&, bool& handled) { handled = true; }

bool SendGesture(TControl* c, const vcl::TGestureEventInfo& g) {
  // The message carries a pointer to the caller's gesture. Perform returns after the message is
  // handled, so the pointer stays valid for long enough. A nonzero result means the gesture was
  // taken.
  return c->Perform(vcl::CM_GESTURE, 0, reinterpret_cast<LPARAM>(&g)) != 0;
}

TEST_F(Dragging, ATwoFingerTapMaximizesOrCloses) {
  // The limit between a close tap and a wide one scales with the display. The distances 124 and
  // 125 below sit on either side of it only when it is exactly 125.
  ASSERT_EQ(MainMetrics ? MainMetrics->TrueScaleFloor(125) : 125, 125);
  // Close together on a form whose maximum size is unlimited: maximize and back.
  EXPECT_TRUE(SendGesture(f, Gesture(vcl::igiTwoFingerTap, {100, 75}, {}, 124)));
  Pump();
  EXPECT_TRUE(f->Maximized());
  EXPECT_EQ(f->NCBorder(), TRect()) << "no border while maximized";
  SendGesture(f, Gesture(vcl::igiTwoFingerTap, {100, 75}, {}, 60));
  Pump();
  EXPECT_FALSE(f->Maximized());
  EXPECT_TRUE(f->Visible());
  // A limited maximum: a close tap does nothing, a wide one closes the form.
  f->SetMinMax({0, 0, 600, 8192});
  SendGesture(f, Gesture(vcl::igiTwoFingerTap, {100, 75}, {}, 10));
  Pump();
  EXPECT_FALSE(f->Maximized());
  EXPECT_TRUE(f->Visible());
  SendGesture(f, Gesture(vcl::igiTwoFingerTap, {100, 75}, {}, 125));
  Pump();
  EXPECT_FALSE(f->Visible()) << "closed";
}

TEST_F(Dragging, APanMovesTheFormOrSizesItFromTheTopCorners) {
  const TRect before = f->BoundsRect();
  // In the middle: a move that follows the finger at once.
  EXPECT_TRUE(SendGesture(f, Gesture(vcl::igiPan, {100, 75}, {vcl::gfBegin})));
  EXPECT_EQ(f->DragState, -1);
  // The finger went from (100, 75) to (110, 70), so the form moves by (10, -5) with no threshold.
  SendGesture(f, Gesture(vcl::igiPan, {110, 70}));
  EXPECT_EQ(f->BoundsRect(), TRect(before.Left + 10, before.Top - 5, before.Right + 10, before.Bottom - 5));
  SendGesture(f, Gesture(vcl::igiPan, {100, 75}, {vcl::gfEnd}));
  EXPECT_EQ(f->DragState, -2);
  // Within min(96, width div 3) = 66 pixels of the left edge: the top-left corner.
  f->SetBounds(300, 200, 200, 150);
  SendGesture(f, Gesture(vcl::igiPan, {65, 75}, {vcl::gfBegin}));
  EXPECT_EQ(f->DragState, 4);
  SendGesture(f, Gesture(vcl::igiPan, {55, 70}));
  // The top-left corner follows by (-10, -5), while the right and bottom edges stay at 500 and
  // 350.
  EXPECT_EQ(f->BoundsRect(), TRect(290, 195, 500, 350));
  SendGesture(f, Gesture(vcl::igiPan, {55, 70}, {vcl::gfEnd}));
  EXPECT_EQ(f->DragState, -2);
  // And the top-right corner from the last third on the right.
  f->SetBounds(300, 200, 200, 150);
  SendGesture(f, Gesture(vcl::igiPan, {134, 75}, {vcl::gfBegin}));
  EXPECT_EQ(f->DragState, 5);
  // The right-hand zone begins at 200 - 66 = 134. The ending gesture carries a new position too,
  // and it is applied before the drag closes: right 500 + 10, top 200 - 10.
  SendGesture(f, Gesture(vcl::igiPan, {144, 65}, {vcl::gfEnd}));
  EXPECT_EQ(f->BoundsRect(), TRect(300, 190, 510, 350));
  EXPECT_EQ(f->DragState, -2);
  // Other gestures are left to the form's handler.
  EXPECT_FALSE(SendGesture(f, Gesture(vcl::igiZoom, {100, 75})));
  // A pan the form's handler takes moves nothing.
  f->OnGesture = vcl::TGestureEvent(&TakeGesture, nullptr);
  f->SetBounds(300, 200, 200, 150);
  // The gesture is reported as taken, but by the handler. The form must then not begin a drag of
  // its own.
  EXPECT_TRUE(SendGesture(f, Gesture(vcl::igiPan, {100, 75}, {vcl::gfBegin})));
  SendGesture(f, Gesture(vcl::igiPan, {140, 95}));
  EXPECT_EQ(f->DragState, -2);
  EXPECT_EQ(f->BoundsRect(), TRect(300, 200, 500, 350));
}

TEST_F(Dragging, TheTabletAsksForNoSystemGesturesOverTheBorderOnly) {
  constexpr UINT kQuery = 0x02CC;
  auto* child = new TColorProbe(owner);
  child->SetBounds(1, 50, 10, 10);  // a child reaching into the left border
  child->SetParent(f);
  const auto ask = [&](int x, int y) {
    return SendMessageW(f->Handle(), kQuery, 0, vcl::PointToLParam({f->Left() + x, f->Top() + y}));
  };
  EXPECT_EQ(ask(2, 20), 1671961) << "the left border";
  EXPECT_EQ(ask(198, 148), 1671961) << "the grip";
  EXPECT_EQ(ask(100, 75), 0) << "the client area answers as any window";
  // The child covers x 1 to 11 and y 50 to 60. This point and the first one have the same x inside
  // the 6-pixel border, and the child alone makes the difference.
  EXPECT_EQ(ask(2, 55), 0) << "a child in the border answers as any window";
}

TEST_F(Dragging, MaximizingTakesTheBorderAwayAndTheChildrenFollow) {
  auto* child = new TColorProbe(owner);
  child->SetBounds(10, 10, 20, 20);
  child->SetParent(f);
  f->SetMaximized(true);
  Pump();
  ASSERT_TRUE(f->Maximized());
  EXPECT_EQ(f->Padding()->AsRect(), TRect());
  // The border's origin goes from (6, 6) to (0, 0), so the child moves from (10, 10) to (4, 4).
  // Restoring adds the 6 again, and nothing may drift on the way there and back.
  EXPECT_EQ(child->BoundsRect(), TRect(4, 4, 24, 24)) << "moved with the border's origin";
  EXPECT_EQ(f->BorderZoneAt(2, 2), 0) << "a maximized form has no sizing zones";
  f->SetMaximized(false);
  Pump();
  EXPECT_EQ(f->Padding()->AsRect(), TRect(6, 6, 6, 6));
  EXPECT_EQ(child->BoundsRect(), TRect(10, 10, 30, 30));
  EXPECT_EQ(f->Width(), 200);
}

TEST_F(VectorForms, ScalingScalesTheDensityCaptionOffsetsAndBorder) {
  TVectorForm* f = Form(100, 100, 200, 100);
  f->SetWindowBorder({2, 3, 4, 5});
  f->CaptionOffset[0] = {4, 6};
  f->CaptionOffset[1] = {1, 2};
  f->ChangeScale(3, 2);
  // The factor is 3/2, so 96 becomes 144. Halves are dropped: the top border 3 gives 4.5 and
  // becomes 4, the bottom 5 gives 7.5 and becomes 7, and the caption offset 1 becomes 1.
  EXPECT_EQ(f->PixelsPerInch(), 144);
  EXPECT_EQ(f->CaptionOffset[0], TPoint(6, 9));
  EXPECT_EQ(f->CaptionOffset[1], TPoint(1, 3));
  EXPECT_EQ(f->NCBorder(), TRect(3, 4, 6, 7));
  EXPECT_EQ(f->Padding()->AsRect(), TRect(3, 4, 6, 7));
}

TEST_F(VectorForms, AChildFormTakesTheActivationFromItsSiblings) {
  TFancyLevel level(2);
  auto* host = new TVectorForm(owner);
  host->SetBorderStyle(vcl::bsNone);
  host->SetBounds(100, 100, 300, 200);
  auto* a = new TChildVectorForm(owner);
  a->SetBounds(10, 10, 100, 80);
  a->SetParent(host);
  auto* b = new TChildVectorForm(owner);
  b->SetBounds(150, 10, 100, 80);
  b->SetParent(host);
  host->ShowNoActivate = true;
  host->Show();
  Pump();
  // The focus message is delivered by hand, since the host was shown without activation and the
  // test does not depend on getting the real focus.
  a->Perform(WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(a->Active());
  EXPECT_EQ(host->ActiveControl(), a);
  b->Perform(WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(b->Active());
  EXPECT_FALSE(a->Active()) << "the sibling was deactivated";
  EXPECT_EQ(host->ActiveControl(), b);
  // The activities fade toward the new states.
  a->AnimationStep(1e6);
  b->AnimationStep(1e6);
  EXPECT_EQ(a->Activity, 0.0f);
  EXPECT_EQ(b->Activity, 1.0f);
  EXPECT_EQ(b->GetBackColor(), vcl::ColorToRGB(b->Color()));
  EXPECT_NE(a->GetBackColor(), vcl::ColorToRGB(a->Color()));
  // A maximized child form keeps to all four sides of its parent.
  PostMessageW(b->Handle(), WM_SIZE, SIZE_MAXIMIZED, 0);
  Pump();
  EXPECT_EQ(b->Anchors(), vcl::TAnchors({vcl::akLeft, vcl::akTop, vcl::akRight, vcl::akBottom}));
  PostMessageW(b->Handle(), WM_SIZE, SIZE_RESTORED, 0);
  Pump();
  EXPECT_EQ(b->Anchors(), vcl::TAnchors({vcl::akLeft, vcl::akTop}));
}

TEST_F(VectorForms, APlainFormPaintsItsActivityColour) {
  TVectorForm* f = Form(100, 100, 120, 90);
  f->SetWindowBorder({3, 3, 3, 3});
  f->SetColor(0x00405060);
  f->ShowNoActivate = true;
  f->Show();
  f->AnimationStep(1e6);
  ASSERT_FALSE(f->Active());
  f->Invalidate();
  UpdateWindow(f->Handle());
  EXPECT_EQ(WindowPixel(f->Handle(), 60, 45), RGB(0x64, 0x54, 0x44)) << "inactive: four levels lighter";
  EXPECT_NE(WindowPixel(f->Handle(), 0, 45), WindowPixel(f->Handle(), 60, 45)) << "a border line";
  f->Activity = 1;
  // The activity field was written directly, so the test asks for the repaint itself.
  f->Invalidate();
  UpdateWindow(f->Handle());
  EXPECT_EQ(WindowPixel(f->Handle(), 60, 45), RGB(0x60, 0x50, 0x40));
}


// A windowless child that takes touch and records the contacts it is handed.
class TTouchChild : public TQuickGraphicControl {
 public:
  // csTouch is what marks the control as a receiver of contacts.
  explicit TTouchChild(TComponent* owner) : TQuickGraphicControl(owner) { ControlStyle.Include(vcl::csTouch); }
  void DoTouch() override {
    Groups.push_back(TouchEngine->GroupCount());
    // Walks the engine's contacts until it returns null. They are copied by value so that the test
    // can check them after the engine has moved on.
    for (int i = 0; TTouchContact* c = TouchEngine->Contact(i); ++i) Seen.push_back(*c);
  }
  std::vector<int> Groups;
  std::vector<TTouchContact> Seen;
};

TOUCHINPUT Touch(DWORD id, DWORD flags, TPoint screen) {
  TOUCHINPUT in{};
  // Touch input counts in hundredths of a pixel, so 25 is a quarter.
  in.x = screen.X * 100 + 25;  // a quarter pixel to the right
  in.y = screen.Y * 100;
  in.dwID = id;
  in.dwFlags = flags;
  return in;
}

TEST_F(Dragging, TouchContactsReachChildrenInsideTheBorderAtTheirOwnCoordinates) {
  ASSERT_NE(TouchEngine, nullptr);
  // Keeps other windows from covering the form, so the screen points used below belong to it.
  SetWindowPos(f->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  auto* child = new TTouchChild(owner);
  child->SetBounds(16, 16, 50, 40);  // inside the 6-pixel border, in window coordinates
  child->SetParent(f);
  constexpr DWORD kDown = TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY;
  constexpr DWORD kUp = TOUCHEVENTF_UP;
  const TPoint o{f->Left(), f->Top()};
  // Two fingers on the child, one on the form's border (which takes no contacts).
  std::vector<TOUCHINPUT> in = {Touch(1, kDown, {o.X + 20, o.Y + 30}), Touch(2, kDown, {o.X + 60, o.Y + 50}),
                                Touch(3, kDown, {o.X + 2, o.Y + 75})};
  TouchEngine->ProcessInputs(f, in.data(), static_cast<int>(in.size()));
  // One entry means the batch led to a single call, and its value 2 means that the finger on the
  // border was not counted in.
  ASSERT_EQ(child->Groups, std::vector<int>{2});
  ASSERT_EQ(child->Seen.size(), 2u);
  // The first finger is at window position (20.25, 30) and the child starts at (16, 16), which
  // leaves (4.25, 14).
  EXPECT_FLOAT_EQ(child->Seen[0].X, 4.25f) << "the child's own coordinates, with the fraction";
  EXPECT_FLOAT_EQ(child->Seen[0].Y, 14.0f);
  EXPECT_TRUE(child->Seen[0].IsFirstOnControl());
  EXPECT_FALSE(child->Seen[1].IsFirstOnControl());
  EXPECT_FLOAT_EQ(child->Seen[1].X, 44.25f);
  EXPECT_EQ(f->DragState, -2) << "contacts alone move nothing: the form moves by touch presses and pans";
  in = {Touch(1, kUp, {o.X + 20, o.Y + 30}), Touch(2, kUp, {o.X + 60, o.Y + 50}), Touch(3, kUp, {o.X + 2, o.Y + 75})};
  TouchEngine->ProcessInputs(f, in.data(), static_cast<int>(in.size()));
  // The engine is shared between tests, so the contacts have to be lifted again and none may
  // remain.
  EXPECT_EQ(TouchEngine->ContactCount(), 0);
}

}  // namespace
