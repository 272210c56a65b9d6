// The scroller and the number bar on real windows under Wine: the popup menu's scroll bar
// as its form file holds it, the layout that follows, mouse, key and wheel messages to the
// scroller's window, arrow repeat on the shared timer, smoothing, inertia and the elastic
// zone stepped tick by tick with a test clock (no test waits for the machine), freeing a
// scroller while its animations run, and what the drawing puts where.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "graphics/QuickFont.h"
#include "tests/toolkit/QuickControlsTestKit.h"
#include "toolkit/Numb.h"
#include "toolkit/QuickScroller.h"
#include "toolkit/QuickTimers.h"
#include "vcl/Filer.h"

namespace {

using namespace tktest;
using vcl::TComponent;
using vcl::TObject;
using vcltest::Pump;
using vcltest::THostWindow;

const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

uint32_t gNow = 1000;
uint32_t TestClock() { return gNow; }

// A paint root that owns a scroll bar the way the popup menu's window does.
class TScrollHost : public TQuickCustomControl {
  VCL_DECLARE_CLASS(TScrollHost, TQuickCustomControl)
 public:
  explicit TScrollHost(TComponent* Owner) : TQuickCustomControl(Owner) {
    ControlStyle.Include(vcl::csAcceptsControls);
    SetPaintRoot(this, true);
  }
  void Paint() override {
    if (TDIB* d = QuickCanvas()->DIB) d->FillRect(d->GetClipRect(), 0xFF404040);
  }
  void ScrollBarChange(TObject*) {
    ++changes;
    shown.push_back(ScrollBar->ShownPosition());
  }
  void ScrollBarSetKnobWidth(TObject* Sender, int& KnobWidth) {
    ++knobAsks;
    const int length = static_cast<vcl::TControl*>(Sender)->Width();
    KnobWidth = length < 504 ? length / 4 + 2 : 128;
  }
  TNumBar* ScrollBar = nullptr;
  int changes = 0;
  int knobAsks = 0;
  std::vector<int> shown;
};
VCL_DEFINE_CLASS(TScrollHost)
void TScrollHost::DeclareProperties(vcl::TClassDecl<TScrollHost>& d) {
  d.Field<&TScrollHost::ScrollBar>("ScrollBar");
  d.Method<&TScrollHost::ScrollBarChange>("ScrollBarChange");
  d.Method<&TScrollHost::ScrollBarSetKnobWidth>("ScrollBarSetKnobWidth");
}

// The popup menu window's scroll bar, with the values of its form file.
const char kMenuScrollBarText[] =
    "object Host: TScrollHost\n"
    "  object ScrollBar: TNumBar\n"
    "    Left = 0\n    Top = 303\n    Width = 171\n    Height = 17\n"
    "    Visible = False\n"
    "    Orientation = trHorizontal\n"
    "    LineSize = 50\n    PageSize = 100\n    Min = 0\n    Max = 100\n    MoveMin = 0\n    MoveMax = 5\n"
    "    MoveSpeed = 32.0\n"
    "    Options = [nbInteger, nbElastic, nbAutoElastic, nbSlideKnob, nbUpdateOnChange, nbPaint_Arrows, "
    "nbPaint_Handle]\n"
    "    SmoothingTime = 350\n    InertiaTime = 1500\n    ArrowsWidth = 23\n"
    "    BtnStyle = FS_VectorTransparent\n    Style = ssSimpleOpaque\n"
    "    QuickFont.Name = \"P_Normal\"\n"
    "    OnChange = ScrollBarChange\n    OnSetKnobWidth = ScrollBarSetKnobWidth\n"
    "  end\n"
    "end\n";

fontcache::TAnimTimer* Timer() { return SharedAnimTimer(); }
[[maybe_unused]] int ClientCount() { return Timer() ? Timer()->Ops->ClientCount(Timer()) : 0; }
[[maybe_unused]] double Period() { return Timer() ? Timer()->Ops->GetPeriod(Timer()) : 16; }

// Mouse and key messages to a scroller's window.
struct TInput {
  TQuickScroller* bar;
  void Send(UINT msg, int x, int y, WPARAM keys) { SendMessageW(bar->Handle(), msg, keys, MAKELPARAM(x, y)); }
  void Press(int x, int y, WPARAM extra = 0) { Send(WM_LBUTTONDOWN, x, y, MK_LBUTTON | extra); }
  void Drag(int x, int y) { Send(WM_MOUSEMOVE, x, y, MK_LBUTTON); }
  void Release(int x, int y) { Send(WM_LBUTTONUP, x, y, 0); }
  void Key(WORD vk) {
    SendMessageW(bar->Handle(), WM_KEYDOWN, vk, 1);
    SendMessageW(bar->Handle(), WM_KEYUP, vk, 0xC0000001);
  }
  void Wheel(int delta) {
    const vcl::TPoint s = bar->ClientToScreen({bar->Width() / 2, bar->Height() / 2});
    SendMessageW(bar->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(s.X, s.Y));
  }
};

class Scroller : public ::testing::Test {
 protected:
  void SetUp() override {
    ScrollerClock = &TestClock;
    gNow = 1000;
    host = new TScrollHost(nullptr);
    host->SetName(L"Host");
    vcl::ReadComponentText(kMenuScrollBarText, host);
    host->SetBounds(0, 0, 240, 80);
    host->SetParentWindow(hostWindow.hwnd);
    bar = host->ScrollBar;
    ASSERT_NE(bar, nullptr);
    bar->SetBounds(0, 20, 171, 17);
    bar->Show();
    bar->HandleNeeded();
    Pump();
    in.bar = bar;
  }
  void TearDown() override {
    TObject::Free(host);
    Pump();
    ScrollerClock = savedClock;
  }
  // The knob's middle in the scroller's coordinates.
  int KnobMiddle() const { return bar->Knob()->Left() + bar->Knob()->Width() / 2; }

  THostWindow hostWindow{300, 620, 260, 100};
  TScrollHost* host = nullptr;
  TNumBar* bar = nullptr;
  TInput in{nullptr};
  uint32_t (*savedClock)() = ScrollerClock;
};

// ---- form file, defaults, option rules ----

TEST_F(Scroller, TheMenusScrollBarReadsFromItsFormFile) {
  EXPECT_EQ(bar->LineSize(), 50);
  EXPECT_EQ(bar->PageSize(), 100);
  EXPECT_EQ(bar->Min(), 0);
  EXPECT_EQ(bar->Max(), 100);
  EXPECT_EQ(bar->MoveMin(), 0);
  EXPECT_EQ(bar->MoveMax(), 5);
  EXPECT_FLOAT_EQ(bar->MoveSpeed(), 32.0f);
  EXPECT_EQ(bar->Orientation(), trHorizontal);
  EXPECT_EQ(bar->Options(), (TNumBarOptions{nbInteger, nbElastic, nbAutoElastic, nbSlideKnob, nbUpdateOnChange,
                                            nbPaint_Arrows, nbPaint_Handle}));
  EXPECT_EQ(bar->SmoothingTime(), 350);
  EXPECT_EQ(bar->InertiaTime(), 1500);
  EXPECT_EQ(bar->ArrowsWidth(), 23);
  EXPECT_EQ(bar->BtnStyle(), FS_VectorTransparent);
  EXPECT_EQ(bar->Style(), ssSimpleOpaque);
  EXPECT_EQ(bar->QuickFont()->Name(), L"P_Normal");
  EXPECT_TRUE(bar->OnChange);
  EXPECT_TRUE(bar->OnSetKnobWidth);
  EXPECT_GT(host->knobAsks, 0);
  // The arrows exist (nbHideArrows is off) and carry their tags; the knob is tagged -2.
  ASSERT_NE(bar->DecArrow(), nullptr);
  ASSERT_NE(bar->IncArrow(), nullptr);
  EXPECT_EQ(bar->DecArrow()->Tag, 0);
  EXPECT_EQ(bar->IncArrow()->Tag, 1);
  EXPECT_EQ(bar->Knob()->Tag, -2);
  // The children look like the menu's: transparent vector buttons without a border.
  EXPECT_EQ(bar->Knob()->Style(), FS_VectorTransparent);
  EXPECT_EQ(bar->Knob()->BorderStyle(), bsNone);
  EXPECT_EQ(bar->Knob()->FXWhen(), FX_OnOver);
  EXPECT_TRUE(bar->Knob()->QuickFlags & qfTransparent);
  EXPECT_FALSE(bar->Transparent());  // ssSimpleOpaque paints its whole area
}

TEST(ScrollerDefaults, AFreshScrollerHasTheDocumentedValues) {
  TQuickScroller s(nullptr);
  EXPECT_EQ(s.LineSize(), 1);
  EXPECT_EQ(s.PageSize(), 10);
  EXPECT_EQ(s.Min(), 0);
  EXPECT_EQ(s.Max(), 100);
  EXPECT_EQ(s.SelMin(), 0);  // 2^-16 asked for, but no selection without nbCanSelect
  EXPECT_EQ(s.MoveMin(), 0);
  EXPECT_EQ(s.MoveMax(), 100);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.SelLength(), 0);
  EXPECT_FLOAT_EQ(s.MoveSpeed(), 1.0f);
  EXPECT_EQ(s.Orientation(), trHorizontal);
  EXPECT_EQ(s.Options(), (TNumBarOptions{nbHideArrows, nbSlideKnob}));
  EXPECT_EQ(s.SmoothingTime(), 0);
  EXPECT_EQ(s.InertiaTime(), 0);
  EXPECT_EQ(s.ArrowsWidth(), 23);
  EXPECT_EQ(s.BtnStyle(), FS_GolFlat2);
  EXPECT_EQ(s.Style(), ssDefault);
  EXPECT_EQ(s.Color(), vcl::clSilver);
  EXPECT_FALSE(s.TabStop);
  EXPECT_EQ(s.TrackMode(), -1);
  EXPECT_FALSE(s.Smoothing());
  EXPECT_EQ(s.DisplayPos(), kScrollerIdle);
  EXPECT_TRUE(s.QuickFlags & qfNoFlicker);
  EXPECT_TRUE(s.QuickFlags & qfTouchTarget);
  EXPECT_EQ(s.DecArrow(), nullptr);  // made when arrows are first needed
  EXPECT_EQ(s.Knob()->Tag, -2);
  EXPECT_EQ(s.Knob()->BorderStyle(), bsBlack);  // FS_GolFlat2
  // Written out, nothing but what differs from those defaults.
  s.SetName(L"Bar");
  const std::string text = vcl::WriteComponentText(&s);
  for (const char* absent : {"\n  LineSize", "\n  PageSize", "\n  Options", "\n  BtnStyle", "\n  Style =",
                             "\n  SmoothingTime", "\n  ArrowsWidth", "\n  MoveMax", "\n  object"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
}

TEST(NumBarOptions, AlwaysIntegerAndNeverSelecting) {
  const TNumBarOptions cases[] = {
      {},
      {nbCanSelect},
      {nbCanSelect, nbInteger, nbEndless},
      {nbElastic, nbAutoElastic, nbHideArrows},
  };
  for (const TNumBarOptions& o : cases) {
    TNumBar b(nullptr);
    b.SetOptions(o);
    EXPECT_TRUE(b.Options().Contains(nbInteger));
    EXPECT_FALSE(b.Options().Contains(nbCanSelect));
    EXPECT_EQ(b.Options() - TNumBarOptions{nbInteger}, (o - TNumBarOptions{nbInteger, nbCanSelect}));
    b.SetSelLength(20);
    EXPECT_EQ(b.SelLength(), 0);
  }
  // A fresh bar and one read from a form file that asks for a selection.
  TNumBar fresh(nullptr);
  EXPECT_TRUE(fresh.Options().Contains(nbInteger));
  TNumBar read(nullptr);
  vcl::ReadComponentText("object B: TNumBar\n  Options = [nbCanSelect]\n  Position = 7\nend\n", &read);
  EXPECT_TRUE(read.Options().Contains(nbInteger));
  EXPECT_FALSE(read.Options().Contains(nbCanSelect));
  EXPECT_TRUE(read.Options().Contains(nbPaint_Arrows));  // loading adds the paint options
  EXPECT_TRUE(read.Options().Contains(nbPaint_Handle));
  EXPECT_EQ(read.PositionInt(), 7);
  // Whole numbers only: a position between two is rounded, ties to even.
  read.SetValue(12.5, 0);
  EXPECT_EQ(read.Position(), 12);
  read.SetValue(13.5, 0);
  EXPECT_EQ(read.Position(), 14);
}

// ---- layout ----

TEST_F(Scroller, TheMenuLayoutPutsArrowsTrackAndKnobWhereTheRangeSays) {
  bar->SetMinMax(400, 0);  // as the menu does for content 400 pixels wider than its window
  // nbAutoElastic widens the range by 300 pixels each way; the knob moves in the old one.
  EXPECT_EQ(bar->Min(), -300);
  EXPECT_EQ(bar->Max(), 700);
  EXPECT_EQ(bar->MoveMin(), 0);
  EXPECT_EQ(bar->MoveMax(), 400);
  EXPECT_TRUE(bar->Enabled());
  ASSERT_TRUE(bar->DecArrow()->Visible());
  EXPECT_EQ(bar->DecArrow()->BoundsRect(), (vcl::TRect{0, 0, 23, 17}));
  EXPECT_EQ(bar->IncArrow()->BoundsRect(), (vcl::TRect{148, 0, 171, 17}));
  // A borderless knob keeps one line of room at each end of the track.
  EXPECT_EQ(bar->TrackStart(), 24);
  EXPECT_EQ(bar->TrackLength(), 123);
  // The knob width comes from the menu's handler: a quarter of the bar plus 2.
  EXPECT_EQ(bar->KnobLength(), 171 / 4 + 2);
  EXPECT_EQ(bar->Knob()->Width(), 44);
  EXPECT_EQ(bar->Knob()->Height(), 17);
  const int travel = bar->TrackLength() - bar->KnobExtra();
  struct {
    int position, left;
  } const cases[] = {{0, 23}, {200, 23 + static_cast<int>(std::nearbyint(travel / 2.0))}, {400, 23 + travel}};
  for (const auto& c : cases) {
    bar->SetValue(c.position, 0);
    EXPECT_EQ(bar->Knob()->Left(), c.left) << c.position;
  }
  // An empty range disables the bar and hides knob and arrows.
  bar->SetMinMax(0, 0);
  EXPECT_FALSE(bar->Enabled());
  EXPECT_FALSE(bar->Knob()->Visible());
  EXPECT_FALSE(bar->DecArrow()->Visible());
}

}  // namespace
