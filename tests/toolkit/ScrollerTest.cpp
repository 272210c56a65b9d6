// The scroller and the number bar on real windows under Wine: the popup menu's scroll bar
// as its form file holds it, the layout that follows, mouse, key and wheel messages to the
// scroller's window, arrow repeat on the shared timer, smoothing, inertia and the elastic
// zone stepped tick by tick with a test clock (no test waits for the machine), freeing a
// scroller while its animations run, and what the drawing puts where.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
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

const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

uint32_t gNow = 1000;
uint32_t TestClock() { return gNow; }

// A visible top-level window that never takes activation: tests of other processes that
// watch the active window run beside these.
class TQuietHost {
 public:
  TQuietHost(int x, int y, int w, int h) {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"ScrollerTestHost";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    hwnd = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, L"ScrollerTestHost", L"", WS_POPUP | WS_CLIPCHILDREN,
                           x, y, w, h, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  }
  ~TQuietHost() { DestroyWindow(hwnd); }
  HWND hwnd;
};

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

// What both fixtures share: the test clock, a host panel in its own window, the input to
// the scroller under test, and the teardown that puts the real clock back.
class ScrollerFixture : public ::testing::Test {
 protected:
  ScrollerFixture(int x, int y, int w, int h) : hostWindow(x, y, w, h) {}
  void MakeHost(int w, int h, const char* formText) {
    ScrollerClock = &TestClock;
    gNow = 1000;
    host = new TScrollHost(nullptr);
    if (formText) {
      host->SetName(L"Host");
      vcl::ReadComponentText(formText, host);
    }
    host->SetBounds(0, 0, w, h);
    host->SetParentWindow(hostWindow.hwnd);
  }
  void TearDown() override {
    TObject::Free(host);
    Pump();
    ScrollerClock = savedClock;
  }

  TQuietHost hostWindow;
  TScrollHost* host = nullptr;
  TInput in{nullptr};
  uint32_t (*savedClock)() = ScrollerClock;
};

class Scroller : public ScrollerFixture {
 protected:
  Scroller() : ScrollerFixture(300, 620, 260, 100) {}
  void SetUp() override {
    MakeHost(240, 80, kMenuScrollBarText);
    bar = host->ScrollBar;
    ASSERT_NE(bar, nullptr);
    bar->SetBounds(0, 20, 171, 17);
    bar->Show();
    bar->HandleNeeded();
    Pump();
    in.bar = bar;
  }
  // The knob's middle in the scroller's coordinates.
  int KnobMiddle() const { return bar->Knob()->Left() + bar->Knob()->Width() / 2; }

  TNumBar* bar = nullptr;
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

namespace {

// A plain scroller in code: range 0..100, arrows shown, FS_GolFlat2 knob (with a border,
// so the track runs right up to the arrows): TrackStart 23, TrackLength 154, knob 22.
class PlainScroller : public ScrollerFixture {
 protected:
  PlainScroller() : ScrollerFixture(40, 690, 250, 70) {}  // on the screen, clear of other tests' windows
  void SetUp() override {
    MakeHost(250, 70, nullptr);
    bar = new TQuickScroller(host);
    bar->SetParent(host);
    bar->SetBounds(0, 10, 200, 16);
    bar->SetOptions({nbSlideKnob});
    bar->HandleNeeded();
    Pump();
    in.bar = bar;
  }
  int KnobLeft() const { return bar->Knob()->Left(); }

  TQuickScroller* bar = nullptr;
};

TEST_F(PlainScroller, LayoutOfAScrollerWithArrowsAndABorderedKnob) {
  EXPECT_EQ(bar->TrackStart(), 23);
  EXPECT_EQ(bar->TrackLength(), 154);
  EXPECT_EQ(bar->KnobLength(), 22);
  EXPECT_EQ(bar->KnobExtra(), 20);
  EXPECT_EQ(KnobLeft(), 22);
  bar->SetValue(100, 0);
  EXPECT_EQ(KnobLeft(), 22 + 134);
  // Vertical: the same along Y.
  bar->SetOrientation(trVertical);
  bar->SetBounds(0, 0, 16, 200);
  EXPECT_EQ(bar->DecArrow()->Tag, 2);
  EXPECT_EQ(bar->IncArrow()->Tag, 3);
  EXPECT_EQ(bar->IncArrow()->BoundsRect(), (vcl::TRect{0, 177, 16, 200}));
  EXPECT_EQ(bar->Knob()->Top(), 22 + 134);
  EXPECT_EQ(bar->Knob()->Width(), 16);
}

TEST_F(PlainScroller, DraggingTheKnobKeepsThePointersOffsetOrCentresIt) {
  struct {
    const char* name;
    bool slide;
    int grabAt;  // pixel inside the knob
    double valueAtPress;
  } const cases[] = {
      {"slide, grabbed near the left end: no jump", true, 3, 0},
      {"slide, grabbed near the right end: no jump", true, 19, 0},
      {"centred, grabbed near the right end: the middle jumps there", false, 19, 8 * 100.0 / 134},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bar->SetOptions(c.slide ? TNumBarOptions{nbSlideKnob} : TNumBarOptions{});
    bar->SetValue(0, 0);
    const int x = KnobLeft() + c.grabAt;
    in.Press(x, 8);
    EXPECT_EQ(bar->TrackMode(), 1);
    EXPECT_TRUE(bar->Knob()->Down());
    EXPECT_NEAR(bar->Position(), c.valueAtPress, 1e-9);
    in.Drag(x + 67, 8);
    EXPECT_NEAR(bar->Position(), c.valueAtPress + 50, 1e-9);
    in.Drag(x + 400, 30);  // far past the end: the end
    EXPECT_EQ(bar->Position(), 100);
    in.Release(x + 400, 30);
    EXPECT_EQ(bar->TrackMode(), -1);
    EXPECT_FALSE(bar->Knob()->Down());
  }
}

TEST_F(PlainScroller, APressOnTheTrackPutsTheKnobsMiddleUnderThePointer) {
  in.Press(150, 8);
  EXPECT_NEAR(bar->Position(), (140 - 23) * 100.0 / 134, 1e-9);
  EXPECT_EQ(KnobLeft() + bar->KnobLength() / 2, 150);
  in.Drag(100, 8);
  EXPECT_EQ(KnobLeft() + bar->KnobLength() / 2, 100);
  in.Release(100, 8);
  // With nbSlideKnobOnly the knob stays where it is and follows the pointer's motion.
  bar->SetOptions({nbSlideKnob, nbSlideKnobOnly});
  const double before = bar->Position();
  in.Press(170, 8);
  EXPECT_NEAR(bar->Position(), before, 1e-9);
  in.Drag(170 - 67, 8);
  EXPECT_NEAR(bar->Position(), before - 50, 1e-9);
  in.Release(170 - 67, 8);
}

TEST_F(PlainScroller, KeysStepByLineAndPageAndJumpToTheEnds) {
  bar->SetLineSize(7);
  bar->SetPageSize(30);
  struct {
    WORD vk;
    double after;
  } const cases[] = {
      {VK_PRIOR, 20}, {VK_NEXT, 80}, {VK_END, 100}, {VK_HOME, 0}, {VK_LEFT, 43},
      {VK_RIGHT, 57}, {VK_INSERT, 50}, {VK_UP, 50},  {VK_DOWN, 50},
  };
  int releases = 0;
  bar->OnRelease = vcl::TNotifyEvent([](void* n, TObject*) { ++*static_cast<int*>(n); }, &releases);
  for (const auto& c : cases) {
    bar->SetValue(50, 0);
    const int before = releases;
    SendMessageW(bar->Handle(), WM_KEYDOWN, c.vk, 1);
    EXPECT_EQ(bar->Position(), c.after) << c.vk;
    const bool handled = c.vk != VK_UP && c.vk != VK_DOWN;
    EXPECT_EQ(bar->KeyHeld(), handled) << c.vk;
    SendMessageW(bar->Handle(), WM_KEYUP, c.vk, 0xC0000001);
    EXPECT_FALSE(bar->KeyHeld());
    EXPECT_EQ(releases - before, handled ? 1 : 0) << c.vk;  // the key's release ends the interaction
  }
  // A negative line size steps by its magnitude.
  bar->SetLineSize(-4);
  bar->SetValue(50, 0);
  in.Key(VK_RIGHT);
  EXPECT_EQ(bar->Position(), 54);
  EXPECT_EQ(SendMessageW(bar->Handle(), WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(PlainScroller, TheWheelMovesByTheSystemsLinesOrOneLinePerNotch) {
  UINT lines = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  ASSERT_NE(lines, WHEEL_PAGESCROLL);
  struct {
    double lineSize;
    int delta;
    double moved;
  } const cases[] = {
      {1, -120, 1.0 * lines},    // small steps: the system's lines per notch
      {1, 240, -2.0 * lines},    // wheel up moves back
      {6.25, -120, 6.25},        // a line of at least a sixteenth of Max: one line per notch
      {10, -360, 10},            // however far the notch
      {10, 120, -10},
  };
  for (const auto& c : cases) {
    bar->SetLineSize(c.lineSize);
    bar->SetValue(50, 0);
    in.Wheel(c.delta);
    EXPECT_DOUBLE_EQ(bar->Position(), 50 + c.moved) << c.lineSize << " " << c.delta;
  }
}

TEST_F(Scroller, TheMenusWheelMovesOneLinePerNotch) {
  bar->SetMinMax(400, 0);
  bar->SetSmoothingTime(0);
  bar->SetValue(100, 0);
  in.Wheel(-120);
  EXPECT_EQ(bar->Position(), 150);
  in.Wheel(120);
  EXPECT_EQ(bar->Position(), 100);
}

TEST_F(PlainScroller, HoldingAnArrowStepsAndRepeatsOnTheSharedTimer) {
  bar->SetValue(50, 0);
  const int x = 188, y = 8;  // on the right arrow
  in.Press(x, y);
  EXPECT_TRUE(bar->IncArrow()->Down());
  EXPECT_EQ(bar->Position(), 51);
  EXPECT_EQ(bar->RepeatDir(), 1);
  EXPECT_EQ(SharedTimerControl(), bar);
  EXPECT_EQ(SharedTimer()->Interval(), 240);  // the first repeat after 240 ms
  bar->ArrowRepeatTick(nullptr);
  EXPECT_EQ(SharedTimer()->Interval(), 30);  // then every 30 ms
  EXPECT_EQ(bar->Position(), 52);
  bar->ArrowRepeatTick(nullptr);
  EXPECT_EQ(bar->Position(), 53);
  in.Release(x, y);
  EXPECT_FALSE(bar->IncArrow()->Down());
  EXPECT_EQ(bar->RepeatDir(), 0);
  EXPECT_EQ(SharedTimerControl(), nullptr);
  // The left arrow steps back; nbReversed turns both around.
  in.Press(10, y);
  EXPECT_EQ(bar->Position(), 52);
  in.Release(10, y);
  bar->SetOptions({nbSlideKnob, nbReversed});
  in.Press(10, y);
  EXPECT_EQ(bar->Position(), 53);
  in.Release(10, y);
  // Releasing an arrow never stops a repeat that serves another control.
  TQuickScroller other(host);
  StartSharedTimer(240, vcl::MakeEvent<&TQuickScroller::ArrowRepeatTick>(&other), &other);
  bar->ArrowPressed(1, false);
  EXPECT_EQ(SharedTimerControl(), &other);
  StopSharedTimerFor(&other);
}

TEST_F(PlainScroller, TheFirstRepeatComesNoSoonerThan240Milliseconds) {
  // Real time: only lower bounds, which a slow machine cannot break.
  bar->SetValue(0, 0);
  in.Press(188, 8);
  const DWORD start = GetTickCount();
  while (bar->Position() < 2 && GetTickCount() - start < 5000) Pump(1);
  const DWORD first = GetTickCount() - start;
  while (bar->Position() < 6 && GetTickCount() - start < 10000) Pump(1);
  const DWORD five = GetTickCount() - start - first;
  in.Release(188, 8);
  ASSERT_GE(bar->Position(), 6) << "the repeat never came";
  EXPECT_GE(first, 235u);
  EXPECT_GE(five, 4 * 30u - 15);  // four more repeats, 30 ms apart
  std::printf("arrow repeat: first step after %lu ms, then 4 steps in %lu ms\n", first, five);
}

TEST_F(PlainScroller, EndlessStepsWrapButDragsStopAtTheEnds) {
  bar->SetOptions({nbSlideKnob, nbEndless});
  bar->SetValue(0, 0);
  in.Press(10, 8);  // the left arrow below Min
  in.Release(10, 8);
  EXPECT_EQ(bar->Position(), 100);  // Max - SelLength
  in.Press(188, 8);
  in.Release(188, 8);
  EXPECT_EQ(bar->Position(), 0);  // above Max: Min
  bar->SetValue(90, 0);
  const int x = KnobLeft() + 11;
  in.Press(x, 8);
  in.Drag(x + 300, 8);
  EXPECT_EQ(bar->Position(), 100);
  in.Drag(x - 300, 8);
  EXPECT_EQ(bar->Position(), 0);
  in.Release(x - 300, 8);
  bar->SetValue(-5, 0);  // outside a drag, wrapping again
  EXPECT_EQ(bar->Position(), 100);
}

// ---- smoothing ----

TEST_F(Scroller, SmoothingTimeBecomesAFilterTimeInTicks) {
  if (!Timer()) GTEST_SKIP() << "no animation timer";
  // SmoothingTime 350 at SmoothingFactor 128: 175 ms, in ticks of the timer's period.
  EXPECT_EQ(SmoothingFactor, 128);
  EXPECT_DOUBLE_EQ(bar->FilterTime(), 175.0 / Period());
  const int saved = SmoothingFactor;
  SetSmoothingFactor(64);
  bar->SetSmoothingTime(100);
  EXPECT_DOUBLE_EQ(bar->FilterTime(), 25.0 / Period());
  SetSmoothingFactor(saved);
  bar->SetSmoothingTime(-350);  // negative: the same time, the selection smoothed too
  EXPECT_DOUBLE_EQ(bar->FilterTime(), 175.0 / Period());
}

TEST_F(Scroller, ASmoothedChangeGlidesTickByTickAndLeavesTheTimerWhenSettled) {
  if (!Timer()) GTEST_SKIP() << "no animation timer";
  bar->SetMinMax(400, 0);
  bar->SetValue(0, 0);
  const int clients = ClientCount();
  host->shown.clear();
  bar->SetValue(300, 1);
  EXPECT_EQ(bar->Position(), 300);  // the value is there at once
  ASSERT_TRUE(bar->Smoothing());
  EXPECT_EQ(ClientCount(), clients + 1);
  EXPECT_GT(bar->DisplayValue(), 0);  // the first tick ran at once
  EXPECT_LT(bar->DisplayValue(), 300);
  int ticks = 1;
  while (bar->Smoothing() && ticks < 1000) {
    bar->SmoothTick();
    ++ticks;
  }
  EXPECT_FALSE(bar->Smoothing());
  EXPECT_EQ(ClientCount(), clients);
  EXPECT_EQ(bar->DisplayValue(), 300);
  // OnChange came from the ticks, the shown position rising to the value.
  ASSERT_GE(host->shown.size(), 3u);
  for (size_t i = 1; i < host->shown.size(); ++i) EXPECT_GE(host->shown[i], host->shown[i - 1]);
  EXPECT_EQ(host->shown.back(), 300);
  // Settled (within half a unit for whole numbers) in about 1.5 filter times.
  const double t = bar->FilterTime();
  EXPECT_GT(ticks, t / 2);
  EXPECT_LT(ticks, 3 * t);
  std::printf("smoothing 350 ms: filter time %.2f ticks of %.0f ms, a 300-unit jump settles in %d ticks (%.0f ms)\n",
              t, Period(), ticks, ticks * Period());
  // A change without the smoothing flag jumps, and stops a running glide.
  bar->SetValue(0, 1);
  ASSERT_TRUE(bar->Smoothing());
  bar->SetValue(100, 0);
  EXPECT_FALSE(bar->Smoothing());
  EXPECT_EQ(bar->DisplayValue(), 100);
  EXPECT_EQ(ClientCount(), clients);
}

// ---- the elastic zone ----

TEST_F(Scroller, TheElasticOvershootNeverShowsMoreThanPiOver16OfTheZone) {
  bar->SetMinMax(400, 0);
  const double zone = bar->Max() - bar->MoveMax();
  ASSERT_EQ(zone, 300);
  double previous = 400, largest = 0;
  for (int v = 400; v <= 700; v += 5) {
    bar->SetValue(v, 0);
    const double shown = bar->DisplayValue();
    EXPECT_GE(shown, previous);
    EXPECT_LT(shown - 400, std::numbers::pi / 16 * zone);
    previous = shown;
    largest = std::max(largest, shown - 400);
  }
  // The same below MoveMin.
  bar->SetValue(-300, 0);
  EXPECT_GT(bar->DisplayValue(), -std::numbers::pi / 16 * zone);
  EXPECT_LT(bar->DisplayValue(), 0);
  std::printf("elastic zone %.0f: largest shown overshoot %.2f (bound %.2f)\n", zone, largest,
              std::numbers::pi / 16 * zone);
}

TEST_F(Scroller, DraggingPastTheEndEntersTheZoneAndTheReleaseGlidesBack) {
  if (!Timer()) GTEST_SKIP() << "no animation timer";
  bar->SetMinMax(400, 0);
  bar->SetValue(0, 0);
  const int endLeft = 23 + 81;  // the knob's left at MoveMax
  const int x = KnobMiddle();
  in.Press(x, 8);
  in.Drag(x + 250, 8);
  EXPECT_GT(bar->Position(), 400);
  EXPECT_EQ(bar->Position(), 700);
  EXPECT_EQ(bar->Knob()->Left(), endLeft);  // the knob stays at the end
  while (bar->Smoothing()) bar->SmoothTick();
  const double over = bar->DisplayValue() - 400;
  EXPECT_GT(over, 0);
  EXPECT_LE(over, std::numbers::pi / 16 * 300);
  in.Release(x + 250, 8);
  // Back to MoveMax: the position at once, what is shown smoothly.
  EXPECT_EQ(bar->Position(), 400);
  ASSERT_TRUE(bar->Smoothing());
  double shown = bar->DisplayValue();
  EXPECT_GT(shown, 400);
  int ticks = 0;
  while (bar->Smoothing() && ticks < 1000) {
    bar->SmoothTick();
    EXPECT_LE(bar->DisplayValue(), shown);
    shown = bar->DisplayValue();
    ++ticks;
  }
  EXPECT_EQ(bar->DisplayValue(), 400);
  EXPECT_FALSE(bar->InertiaRunning());
}

// ---- inertia ----

TEST_F(PlainScroller, AThrowKeepsMovingWithASpeedThatFallsToOnePercentInInertiaTime) {
  if (!Timer()) GTEST_SKIP() << "no animation timer";
  bar->SetMinMax(10000, 0);
  bar->SetInertiaTime(1500);
  const int clients = ClientCount();
  const int x = KnobLeft() + 11;
  in.Press(x, 8);
  gNow += 10;
  in.Drag(x + 10, 8);  // the first sample
  const double p1 = bar->Position();
  gNow += 30;
  in.Drag(x + 20, 8);  // more than 23 ms later: the second
  gNow += 10;
  in.Release(x + 20, 8);
  ASSERT_TRUE(bar->InertiaRunning());
  EXPECT_EQ(ClientCount(), clients + 1);
  // Velocity against the previous sample, 40 ms old, in units per tick (one tick already
  // ran at the release).
  const double perTick = (bar->Position() - bar->Velocity() - p1) / 40 * Period();
  const double r = std::pow(0.01, Period() / 1500);
  EXPECT_NEAR(bar->Velocity(), perTick * r, 1e-6 * perTick);
  const double v0 = bar->Velocity();
  int ticks = 0;
  while (std::fabs(bar->Velocity()) > 0.01 * v0 && ticks < 10000) {
    const double before = bar->Position(), v = bar->Velocity();
    bar->InertiaTick();
    EXPECT_NEAR(bar->Velocity(), v * r, 1e-9 * v0);
    EXPECT_NEAR(bar->Position(), before + bar->Velocity(), 1e-6);
    ++ticks;
  }
  EXPECT_NEAR(ticks * Period(), 1500, Period());
  std::printf("inertia 1500 ms: speed down to 1 %% after %d ticks (%.0f ms)\n", ticks, ticks * Period());
  while (bar->InertiaRunning() && ticks < 10000) {
    bar->InertiaTick();
    ++ticks;
  }
  EXPECT_FALSE(bar->InertiaRunning());
  EXPECT_EQ(ClientCount(), clients);
}

TEST_F(PlainScroller, OnlyASampleOlderThan23MillisecondsGivesAThrow) {
  if (!Timer()) GTEST_SKIP() << "no animation timer";
  bar->SetMinMax(10000, 0);
  bar->SetInertiaTime(1500);
  const int x = KnobLeft() + 11;
  in.Press(x, 8);
  gNow += 10;
  in.Drag(x + 10, 8);
  gNow += 20;
  in.Drag(x + 20, 8);
  gNow += 3;  // 23 ms since the first sample: too recent
  const double at = bar->Position();
  in.Release(x + 20, 8);
  EXPECT_FALSE(bar->InertiaRunning());
  EXPECT_EQ(bar->Position(), at);
}

TEST_F(Scroller, InsideTheElasticZoneInertiaDecaysIn250Milliseconds) {
  if (!Timer()) GTEST_SKIP() << "no animation timer";
  bar->SetMinMax(400, 0);
  bar->SetValue(300, 0);
  const int x = KnobMiddle();
  in.Press(x, 8);
  gNow += 10;
  in.Drag(x + 2, 8);
  gNow += 30;
  in.Drag(x + 6, 8);
  gNow += 5;
  in.Release(x + 6, 8);
  ASSERT_TRUE(bar->InertiaRunning());
  const double inside = std::pow(0.01, Period() / 1500), zone = std::pow(0.01, Period() / 250);
  int zoneTicks = 0;
  double entry = 0;
  for (int i = 0; i < 2000 && bar->InertiaRunning(); ++i) {
    const double v = bar->Velocity();
    const bool inZone = bar->Position() > bar->MoveMax();
    bar->InertiaTick();
    if (!bar->InertiaRunning()) break;
    EXPECT_NEAR(bar->Velocity(), v * (inZone ? zone : inside), 1e-9 * std::fabs(v) + 1e-12);
    if (inZone) {
      if (entry == 0) entry = v;
      if (std::fabs(bar->Velocity()) > 0.01 * std::fabs(entry)) ++zoneTicks;
    }
  }
  ASSERT_NE(entry, 0) << "the throw never reached the zone";
  EXPECT_LE(zoneTicks * Period(), 250 + Period());
  std::printf("inertia in the elastic zone: 1 %% after %d ticks (%.0f ms)\n", zoneTicks + 1,
              (zoneTicks + 1) * Period());
  // The end of the throw brings the position back out of the zone.
  EXPECT_FALSE(bar->InertiaRunning());
  EXPECT_EQ(bar->Position(), 400);
}

// ---- lifetime ----

TEST_F(PlainScroller, FreeingAScrollerWhileItsAnimationsRunIsSafe) {
  if (!Timer()) GTEST_SKIP() << "no animation timer";
  const int clients = ClientCount();
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    auto* s = new TQuickScroller(host);
    s->SetParent(host);
    s->SetBounds(0, 40, 200, 16);
    s->SetOptions({nbSlideKnob});
    s->SetSmoothingTime(200);
    s->SetInertiaTime(1000);
    s->SetMinMax(10000, 0);
    TInput i{s};
    if (kind == 0) {
      s->SetValue(5000, 1);
      ASSERT_TRUE(s->Smoothing());
    } else if (kind == 1) {
      const int x = s->Knob()->Left() + 11;
      i.Press(x, 8);
      gNow += 10;
      i.Drag(x + 10, 8);
      gNow += 30;
      i.Drag(x + 30, 8);
      gNow += 5;
      i.Release(x + 30, 8);
      ASSERT_TRUE(s->InertiaRunning());
    } else {
      i.Press(188, 8);  // an arrow repeating
      ASSERT_EQ(SharedTimerControl(), s);
    }
    EXPECT_GT(ClientCount() + (kind == 2), clients);
    TObject::Free(s);
    EXPECT_EQ(ClientCount(), clients);
    EXPECT_EQ(SharedTimerControl(), nullptr);
    Pump(100);  // ticks that were on their way find nothing
  }
}

}  // namespace

namespace {

// ---- pictures ----

// What the root shows, as a snapshot takes it.
std::unique_ptr<TDIB> Picture(TScrollHost* host) {
  auto dib = std::make_unique<TDIB>(host->Width(), host->Height(), 32);
  PaintWindowToDIB(host, *dib, 0, 0);
  return dib;
}
TDIBColor Opaque(vcl::TColor c) { return shapecolor::ToDIB(shapecolor::Opaque(static_cast<uint32_t>(c) & 0xFFFFFF)); }

TEST_F(Scroller, TheMenusBarIsATrackOfItsColourWithAKnobBarInTheGlyphColour) {
  bar->SetMinMax(400, 0);
  bar->SetValue(0, 0);
  const auto p = Picture(host);
  const int top = bar->Top();
  const vcl::TColor silver = vcl::ColorToRGB(bar->Color());
  EXPECT_EQ(p->GetPixel(120, top + 8), Opaque(silver));  // the track beside the knob
  EXPECT_EQ(p->GetPixel(120, top + 1), Opaque(silver));
  // The knob: a bar across the middle third of the thickness, in Color less half its luma.
  const vcl::TColor glyph = bar->GlyphColor(0);
  EXPECT_EQ(glyph & 0xFFFFFF, 0x606060);  // silver 192 less 96
  const int mid = KnobMiddle();
  for (int y : {7, 8, 9}) EXPECT_EQ(p->GetPixel(mid, top + y), Opaque(glyph)) << y;
  for (int y : {0, 4, 12, 16}) EXPECT_EQ(p->GetPixel(mid, top + y), Opaque(silver)) << y;
  // The chevrons: the left one points left, so its darkest column lies left of its middle.
  auto darkness = [&](int x0, int x1) {
    int dark = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = 0; y < 17; ++y) dark += 192 - int(p->GetPixel(x, top + y) & 0xFF);
    return dark;
  };
  EXPECT_GT(darkness(0, 11), 0);
  EXPECT_GT(darkness(160, 171), darkness(148, 159));  // the right chevron's apex is on the right
  EXPECT_GT(darkness(0, 11), darkness(12, 23));
  // Hovered, the knob moves toward the font colour (black): darker.
  bar->Knob()->SetFXPos(kFXFull);
  const auto q = Picture(host);
  EXPECT_LT(q->GetPixel(mid, top + 8) & 0xFF, p->GetPixel(mid, top + 8) & 0xFF);
}

TEST_F(PlainScroller, TheDefaultTrackIsFramedInBlackAndFilledInTheDarkShade) {
  bar->SetValue(0, 0);
  const auto p = Picture(host);
  const int top = bar->Top();
  const uint32_t q = bar->Shades().Dark & 0xFFFFFF;
  const uint32_t q2 = (q & 255) * 220 / 256 | ((q >> 8 & 255) * 220 / 256) << 8 | ((q >> 16 & 255) * 220 / 256) << 16;
  EXPECT_EQ(p->GetPixel(100, top), 0xFF000000u);       // the outer frame
  EXPECT_EQ(p->GetPixel(100, top + 15), 0xFF000000u);
  EXPECT_EQ(p->GetPixel(100, top + 1), Opaque(q2));   // the groove's own frame
  EXPECT_EQ(p->GetPixel(100, top + 8), Opaque(q));    // and its fill
  // The knob is drawn over the track where its bounds say.
  const int k = bar->Knob()->Left();
  EXPECT_NE(p->GetPixel(k + 5, top + 3), Opaque(q));
  EXPECT_EQ(p->GetPixel(k + bar->KnobLength() + 2, top + 8), Opaque(q));
}

}  // namespace

namespace {

TEST_F(PlainScroller, TheSelectionsEdgesAndANewRangeAreDraggedOnTheKnob) {
  bar->SetOptions({nbSlideKnob, nbCanSelect});
  EXPECT_EQ(bar->SelMax(), kScrollerIdle);
  bar->SetSelection(60, 20, 0);
  ASSERT_EQ(bar->Position(), 20);
  ASSERT_EQ(bar->SelLength(), 40);
  // With a selection the knob spans it: from the start's pixel to the end's.
  const double unit = 154 / 100.0;  // no knob travel is lost: KnobExtra is 0
  EXPECT_EQ(bar->KnobExtra(), 0);
  EXPECT_EQ(bar->Knob()->Left(), 23 + static_cast<int>(std::nearbyint(20 * unit)) - 1);
  const int left = bar->Knob()->Left(), right = left + bar->Knob()->Width();
  struct {
    const char* name;
    int pressAt;
    WPARAM keys;
    int dragBy;
    int mode;
    bool startMoves, endMoves;
  } const cases[] = {
      {"the start edge", left + 2, 0, -15, 4, true, false},
      {"the end edge", right - 2, 0, 15, 5, false, true},
      {"the middle moves the whole selection", (left + right) / 2, 0, 15, 1, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bar->SetSelection(60, 20, 0);
    ASSERT_EQ(bar->Knob()->Left(), left);
    const int at = c.pressAt;
    in.Press(at, 8, c.keys);
    EXPECT_EQ(bar->TrackMode(), c.mode);
    in.Drag(at + c.dragBy, 8);
    in.Release(at + c.dragBy, 8);
    EXPECT_EQ(bar->Position() != 20, c.startMoves) << bar->Position();
    EXPECT_EQ(bar->Position() + bar->SelLength() != 60, c.endMoves) << bar->Position() + bar->SelLength();
  }
  // Ctrl and a press: a new selection from the press point to the pointer.
  bar->SetSelection(60, 20, 0);
  in.Press(150, 8, MK_CONTROL);
  EXPECT_EQ(bar->TrackMode(), 3);
  in.Drag(100, 8);
  in.Release(100, 8);
  EXPECT_NEAR(bar->Position(), (100 - 23) / unit, 1e-9);
  EXPECT_NEAR(bar->Position() + bar->SelLength(), (150 - 23) / unit, 1e-9);
  // Without nbCanSelect there is no selection at all.
  bar->SetOptions({nbSlideKnob});
  EXPECT_EQ(bar->SelMin(), 0);
  EXPECT_EQ(bar->SelMax(), 0);
}

TEST_F(PlainScroller, IncrementalScrollHandsThePressToTheArrowOnThePointersSide) {
  bar->SetOptions({nbSlideKnob, nbIncrementalScroll});
  bar->SetValue(50, 0);
  in.Press(190 - 30, 8);  // on the track right of the knob
  EXPECT_TRUE(bar->IncArrow()->Down());
  EXPECT_EQ(bar->Position(), 51);
  EXPECT_EQ(bar->TrackMode(), -1);  // the scroller's own drag ended with the hand-over
  EXPECT_EQ(SharedTimerControl(), bar);
  EXPECT_EQ(QuickCaptureControl(), bar->IncArrow());
  in.Release(190 - 30, 8);
  EXPECT_FALSE(bar->IncArrow()->Down());
  EXPECT_EQ(SharedTimerControl(), nullptr);
  // Shift inverts the option: the ordinary jump to the pointer.
  in.Press(30, 8, MK_SHIFT);
  EXPECT_FALSE(bar->DecArrow()->Down());
  EXPECT_LT(bar->Position(), 50);
  in.Release(30, 8);
}

}  // namespace

namespace {

POINT gCursor{500, 500};
BOOL FakeGetCursorPos(POINT* p) {
  *p = gCursor;
  return TRUE;
}
BOOL FakeSetCursorPos(int x, int y) {
  gCursor = {x, y};
  return TRUE;
}

TEST_F(PlainScroller, ARightButtonDragMovesRelativelyAndDrivesTheLinkedScroller) {
  const auto savedGet = RelativeDragGetCursorPos;
  const auto savedSet = RelativeDragSetCursorPos;
  RelativeDragGetCursorPos = &FakeGetCursorPos;
  RelativeDragSetCursorPos = &FakeSetCursorPos;
  auto* linked = new TQuickScroller(host);
  linked->SetParent(host);
  linked->SetOrientation(trVertical);
  linked->SetBounds(225, 0, 16, 60);
  linked->SetMoveSpeed(2);
  linked->SetValue(10, 0);
  bar->SetMoveSpeed(0.5f);
  bar->SetValue(40, 0);
  const vcl::TPoint start = bar->ClientToScreen({100, 8});  // where the pointer is at the press
  gCursor = {start.X, start.Y};
  in.Send(WM_RBUTTONDOWN, 100, 8, MK_RBUTTON);
  EXPECT_EQ(bar->TrackMode(), 2);
  EXPECT_TRUE(RelativeDragRunning());
  gCursor = {start.X + 10, start.Y};  // 10 pixels right
  in.Send(WM_MOUSEMOVE, 100, 8, MK_RBUTTON);
  EXPECT_DOUBLE_EQ(bar->Position(), 45);
  gCursor = {start.X + 4, start.Y};
  in.Send(WM_MOUSEMOVE, 100, 8, MK_RBUTTON);
  EXPECT_DOUBLE_EQ(bar->Position(), 42);
  in.Send(WM_RBUTTONUP, 100, 8, 0);
  EXPECT_EQ(bar->TrackMode(), -1);
  EXPECT_FALSE(RelativeDragRunning());
  EXPECT_EQ(gCursor.x, start.X);  // the pointer is back where the drag began
  // With a linked scroller the motion across the axis drives that one.
  bar->SetLinkedScroller(linked);
  gCursor = {start.X, start.Y};
  in.Send(WM_MBUTTONDOWN, 100, 8, MK_MBUTTON);
  gCursor = {start.X + 6, start.Y + 7};
  in.Send(WM_MOUSEMOVE, 100, 8, MK_MBUTTON);
  EXPECT_DOUBLE_EQ(bar->Position(), 45);
  EXPECT_DOUBLE_EQ(linked->Position(), 24);
  in.Send(WM_MBUTTONUP, 100, 8, 0);
  TObject::Free(linked);  // the link is dropped with it
  EXPECT_EQ(bar->LinkedScroller(), nullptr);
  RelativeDragGetCursorPos = savedGet;
  RelativeDragSetCursorPos = savedSet;
}

TEST_F(PlainScroller, TheExtraButtonsPressTheArrows) {
  bar->SetValue(50, 0);
  in.Send(WM_XBUTTONDOWN, 100, 8, MAKEWPARAM(0, XBUTTON1));
  EXPECT_TRUE(bar->DecArrow()->Down());
  EXPECT_EQ(bar->Position(), 49);
  EXPECT_EQ(SharedTimerControl(), bar);
  in.Send(WM_XBUTTONUP, 100, 8, MAKEWPARAM(0, XBUTTON1));
  EXPECT_FALSE(bar->DecArrow()->Down());
  EXPECT_EQ(SharedTimerControl(), nullptr);
  in.Send(WM_XBUTTONDOWN, 100, 8, MAKEWPARAM(0, XBUTTON2));
  EXPECT_TRUE(bar->IncArrow()->Down());
  EXPECT_EQ(bar->Position(), 50);
  in.Send(WM_XBUTTONUP, 100, 8, MAKEWPARAM(0, XBUTTON2));
  EXPECT_FALSE(bar->IncArrow()->Down());
}

}  // namespace

namespace {

TEST_F(PlainScroller, PagesAndSnappingEndOnWholePages) {
  // nbSnapToPage: the end of a drag lands on a whole multiple of the page.
  bar->SetOptions({nbSlideKnob, nbSnapToPage});
  bar->SetPageSize(25);
  bar->SetValue(0, 0);
  const int x = KnobLeft() + 11;
  in.Press(x, 8);
  in.Drag(x + 54, 8);  // about 40
  EXPECT_NEAR(bar->Position(), 54 * 100.0 / 134, 1e-9);
  in.Release(x + 54, 8);
  EXPECT_EQ(bar->Position(), 50);
  // nbPages: one page per knob, a wheel notch is one line (here a page) however far.
  bar->SetOptions({nbPages, nbHideArrows});
  bar->SetLineSize(25);
  EXPECT_EQ(bar->PageCount(), 5);
  EXPECT_EQ(bar->PagePixels(), 16);
  EXPECT_EQ(bar->KnobLength(), 16);
  bar->SetValue(50, 0);
  in.Wheel(-360);
  EXPECT_EQ(bar->Position(), 75);
  bar->SetLineSize(10);
  in.Wheel(-120);
  EXPECT_EQ(bar->Position(), 75);  // 85 snaps back to its page
}

}  // namespace

namespace {

TEST_F(PlainScroller, TheNumberOnTheKnobShowsThePositionAndSetsTheKnobsLength) {
  bar->SetOptions({nbSlideKnob, nbShowNumber});
  bar->QuickFont()->SetName(L"P_Normal");  // the knob takes its parent's font
  int w = 0, h = 0;
  bar->QuickFont()->TextExtent(L"100", 0, w, h);
  ASSERT_GT(w, 0) << "no font";
  EXPECT_EQ(bar->KnobLength(), w + 16);  // as long as the widest number and a margin
  bar->SetValue(42.4, 0);
  EXPECT_EQ(bar->KnobText(), L"42");
  bar->SetValue(57.5, 0);
  EXPECT_EQ(bar->KnobText(), L"58");
  bar->SetOptions({nbSlideKnob});
  EXPECT_EQ(bar->KnobText(), L"");
}

}  // namespace

namespace {

TEST_F(PlainScroller, ReversedDragsMoveAgainstThePointerOneUnitPerPixel) {
  bar->SetOptions({nbSlideKnob, nbReversed});
  bar->SetValue(50, 0);
  in.Press(150, 8);  // on the track: no jump, the knob is not put under the pointer
  EXPECT_EQ(bar->Position(), 50);
  in.Drag(160, 8);
  EXPECT_EQ(bar->Position(), 40);
  in.Drag(153, 8);
  EXPECT_EQ(bar->Position(), 47);
  in.Release(153, 8);
}

TEST_F(PlainScroller, LosingTheFocusWithAKeyHeldEndsTheInteraction) {
  int releases = 0;
  bar->OnRelease = vcl::TNotifyEvent([](void* n, TObject*) { ++*static_cast<int*>(n); }, &releases);
  SendMessageW(bar->Handle(), WM_KEYDOWN, VK_RIGHT, 1);
  ASSERT_TRUE(bar->KeyHeld());
  SendMessageW(bar->Handle(), WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(bar->KeyHeld());
  EXPECT_EQ(releases, 1);
  SendMessageW(bar->Handle(), WM_KILLFOCUS, 0, 0);  // nothing held: nothing ends
  EXPECT_EQ(releases, 1);
}

}  // namespace
