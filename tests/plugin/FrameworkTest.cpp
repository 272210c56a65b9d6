// The framework base from inside: fields a host cannot see, progress texts, the
// instance lists.
#include <gtest/gtest.h>

#include "host/DevHost.h"
#include "plugin/TestPlug.h"
#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"
#include "toolkit/QuickControls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/Progress.h"
#include "vcl/Screen.h"
#include "vcl/SysInit.h"

using namespace vantor;
using vantorhost::TDevHost;

namespace {

// Gives each test its own development host and works without the editor fixture. Nothing keeps
// track of the instances, so a test has to destroy what it creates before the fixture, and the
// host with it, goes away.
class Framework : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vcl::InitializeUnits(); }
  TTestPlug* Create(int32_t tag) { return new TTestPlug(host.Object(), tag); }
  // Destruction goes through the function table, as it does for a host, and the pointer is dead
  // afterwards.
  static void Destroy(TTestPlug* p) { p->Ops->DestroyInstance(p); }
  TDevHost host;
};

TEST_F(Framework, ConstructionKeepsTheHostsAnswers) {
  // The answers must be in place before Create, because the constructor asks for them and the
  // instance keeps what it hears. The text is UTF-8: the bytes C3 A4 arrive as the single
  // character U+00E4.
  host.HostText = "Projekt \xc3\xa4";
  host.PathManagerValue = 4242;
  TTestPlug* p = Create(5);
  EXPECT_EQ(p->InstanceTag, 5);
  EXPECT_EQ(p->HostText29, L"Projekt \u00e4");
  EXPECT_EQ(p->PathManager->Handle, 4242);
  EXPECT_FALSE(p->KeepTimerWhenHidden);
  // No rate has been set by the host yet, so this is the renderer's starting value.
  EXPECT_EQ(p->Renderer->SampleRate, 44100);
  EXPECT_EQ(p->SideInputs->MessageId, 72);
  EXPECT_EQ(p->SideOutputs->MessageId, 73);
  // Creating an instance also hands the host's windows to objects shared by all instances, the
  // helper and the application.
  EXPECT_EQ(PlugHelper->MainWindow, host.MainWindow());
  EXPECT_EQ(vcl::Application()->Handle(), host.AppWindow());
  EXPECT_EQ(vcl::Application()->MainFormHandle(), host.MainWindow());
  EXPECT_TRUE(vcl::Application()->SuppressIdleHints);
  EXPECT_TRUE(vcl::Application()->MainFormOnTaskBar);
  EXPECT_EQ(p->GetNameFolder(), L"Vantor Compressor\\");
  Destroy(p);
}

TEST_F(Framework, HostAnswersOfZeroAreKeptAsTheyAre) {
  host.HostText.clear();
  TTestPlug* p = Create(1);
  EXPECT_TRUE(p->HostText29.empty());
  Destroy(p);
}

// Both events return 0, so the stored value is the only sign of the difference: the 9 sent with
// event 2 must not replace the 7.
TEST_F(Framework, HandleEventStoresOnlyEventOne) {
  TTestPlug* p = Create(1);
  EXPECT_EQ(p->HandleEvent(1, 7, 0), 0);
  EXPECT_EQ(p->LastEventValue, 7);
  EXPECT_EQ(p->HandleEvent(2, 9, 0), 0);
  EXPECT_EQ(p->LastEventValue, 7);
  Destroy(p);
}

TEST_F(Framework, ProgressTextsGoToTheHostAsStatusText) {
  TTestPlug* p = Create(1);
  vcl::ThreadProgress().Text = L"Loading";
  // The letter after the dot runs from a at zero to u when full, twenty steps: 5 of 10 is step 10,
  // which is k. Positions outside the range are held to its ends, and a maximum of zero or less
  // leaves out the prefix. The INT32_MAX row would overflow if the position were multiplied in 32
  // bits.
  struct Case {
    int position, max;
    const char* text;
  } cases[] = {
      {5, 10, "^.kLoading"}, {0, 10, "^.aLoading"}, {10, 10, "^.uLoading"},
      {-3, 10, "^.aLoading"}, {99, 10, "^.uLoading"}, {0, 0, "Loading"},
      {5, -1, "Loading"},     {INT32_MAX, INT32_MAX, "^.uLoading"},
  };
  for (const auto& c : cases) {
    host.Calls.clear();
    vcl::ReportProgress(c.position, c.max);
    // The pointer is read on the next line, so a missing status text has to end the test here.
    ASSERT_NE(host.LastCommand(22), nullptr);
    EXPECT_EQ(host.LastCommand(22)->Text, c.text) << c.position << "/" << c.max;
  }
  // The progress text does not belong to the instance, so it would otherwise stay behind after the
  // test.
  vcl::ThreadProgress().Text.clear();
  Destroy(p);
}

TEST_F(Framework, ProgressHandlerMovesToTheOldestOtherInstance) {
  TTestPlug* a = Create(1);
  TTestPlug* b = Create(2);
  TTestPlug* c = Create(3);
  // The handler belongs to the newest instance; destroying it hands it to the oldest.
  Destroy(c);
  host.Calls.clear();
  // The numbers do not matter here; the call only makes the current handler send something, and
  // its tag tells whose handler it is.
  vcl::ReportProgress(0, 0);
  ASSERT_NE(host.LastCommand(22), nullptr);
  EXPECT_EQ(host.LastCommand(22)->Tag, 1);
  Destroy(a);
  Destroy(b);
  // With the last instance gone no handler may remain, since it would call into a destroyed
  // object.
  EXPECT_FALSE(vcl::ThreadProgress().Handler);
  EXPECT_TRUE(PlugHelper->Plugins.empty());
}

TEST_F(Framework, ShownEditorsAreListedOnce) {
  TTestPlug* a = Create(1);
  TTestPlug* b = Create(2);
  HWND w = host.MainWindow();
  a->HandleCommand(0, 0, reinterpret_cast<intptr_t>(w));
  // Showing an editor again in the same window must not add it a second time. The list keeps the
  // order in which editors were shown, so a comes before b.
  a->HandleCommand(0, 0, reinterpret_cast<intptr_t>(w));
  b->HandleCommand(0, 0, reinterpret_cast<intptr_t>(w));
  EXPECT_EQ(PlugHelper->OpenEditors, (std::vector<TNativeVantorPlug*>{a, b}));
  a->HandleCommand(0, 0, 0);
  EXPECT_EQ(PlugHelper->OpenEditors, (std::vector<TNativeVantorPlug*>{b}));
  // b is destroyed while still shown; no hide request comes first.
  Destroy(b);
  EXPECT_TRUE(PlugHelper->OpenEditors.empty()) << "destruction drops the instance from the lists";
  Destroy(a);
}

TEST_F(Framework, HintTextReachesTheHostAsUtf8) {
  TTestPlug* p = Create(9);
  p->ShowHintText(L"^b^aRatio: 1.0 : 1 \u00b5");
  ASSERT_FALSE(host.Calls.empty());
  EXPECT_EQ(host.Calls.back().What, vantorhost::THostCall::HintText);
  EXPECT_EQ(host.Calls.back().Tag, 9);
  // The character U+00B5 takes two bytes in UTF-8, C2 B5; the formatting marks at the start pass
  // through unchanged.
  EXPECT_EQ(host.Calls.back().Text, "^b^aRatio: 1.0 : 1 \xc2\xb5");
  Destroy(p);
}

TEST_F(Framework, ModulePathIsTheFolderOfTheModule) {
  ASSERT_FALSE(ModulePath.empty());
  EXPECT_EQ(ModulePath.back(), L'\\');
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // program's path begins with ModulePath.
  EXPECT_EQ(vcl::String(exe).rfind(ModulePath, 0), 0u) << "units linked into the test run in its module";
}

// ---- Editor services ----

int TimerClients() {
  fontcache::TAnimTimer* t = SharedAnimTimer();
  return t ? t->Ops->ClientCount(t) : -1;
}

// The counts follow one rule: each shown editor has a tick, and all of them share one hint tick.
// One editor makes base + 2, two make base + 3, and hiding one of the two brings it back to base +
// 2.
TEST_F(Framework, TheHintTimerRunsWhileAnyEditorIsShownAndEachEditorTicksOnce) {
  TTestPlug* a = Create(1);
  TTestPlug* b = Create(2);
  HWND w = host.MainWindow();
  const int base = TimerClients();
  // Also catches the -1 of TimerClients, with which every later comparison would be meaningless.
  ASSERT_GE(base, 0) << "the font cache library (shared timer) was not found";
  a->HandleCommand(0, 0, reinterpret_cast<intptr_t>(w));
  EXPECT_EQ(TimerClients(), base + 2) << "the hint tick and a's editor tick";
  a->HandleCommand(0, 0, reinterpret_cast<intptr_t>(w));
  EXPECT_EQ(TimerClients(), base + 2) << "shown twice, registered once";
  b->HandleCommand(0, 0, reinterpret_cast<intptr_t>(w));
  EXPECT_EQ(TimerClients(), base + 3);
  a->HandleCommand(0, 0, 0);
  EXPECT_EQ(TimerClients(), base + 2) << "b keeps the hint timer running";
  // Has to be set before the hide request, which is where the instance decides whether to drop its
  // tick.
  b->KeepTimerWhenHidden = true;
  b->HandleCommand(0, 0, 0);
  EXPECT_EQ(TimerClients(), base + 1) << "the hint tick stops; b keeps its own tick as asked";
  Destroy(b);
  EXPECT_EQ(TimerClients(), base) << "destruction drops every registration";
  a->HandleCommand(0, 0, reinterpret_cast<intptr_t>(w));
  Destroy(a);  // destroyed while shown
  EXPECT_EQ(TimerClients(), base);
  EXPECT_TRUE(PlugHelper->OpenEditors.empty());
}

TEST_F(Framework, HostMenuItemsFollowTheFixedItemsOnceWithTheirFlags) {
  TTestPlug* p = Create(4);
  // The second member holds flags: 2 stands for checked, and 3 for checked and disabled.
  host.MenuItems[2] = {{"Learn MIDI CC", 0}, {"Automation: read", 2}, {"Locked \xc3\xa4", 3}};
  vcl::TMenuItem root(nullptr);
  auto* reset = new vcl::TMenuItem(nullptr);
  reset->SetCaption(L"&Reset");
  root.Add(reset);
  auto* line = new vcl::TMenuItem(nullptr);
  line->SetCaption(L"-");
  root.Add(line);
  int clicks = 0;
  // An event needs an object and a method, so this small struct carries the click counter for the
  // menu items.
  struct TClicks {
    int* n;
    void Click(vcl::TObject*) { ++*n; }
  } counter{&clicks};
  const auto onClick = vcl::MakeEvent<&TClicks::Click>(&counter);
  for (int popup = 0; popup < 2; ++popup) {
    // The second round must replace the items of the first: two fixed and three from the host make
    // 5, where adding them again would make 8.
    p->AddHostMenuItems(&root, 2, onClick, 2);
    ASSERT_EQ(root.Count(), 5) << "the host's items once, however often the menu opens";
  }
  EXPECT_FALSE(root.Items(1)->Visible()) << "the separator closing the fixed items is hidden";
  EXPECT_EQ(root.Items(2)->Caption(), L"Learn MIDI CC");
  EXPECT_EQ(root.Items(2)->Tag, 0);
  EXPECT_TRUE(root.Items(3)->Checked());
  EXPECT_TRUE(root.Items(3)->Enabled());
  EXPECT_EQ(root.Items(4)->Caption(), L"Locked \u00e4");
  EXPECT_TRUE(root.Items(4)->Checked() && !root.Items(4)->Enabled()) << "flags 3: checked and disabled";
  // The tag is the item's place in the host's list, not in the menu: the fifth menu item is the
  // host's third, so its tag is 2.
  EXPECT_EQ(root.Items(4)->Tag, 2);
  root.Items(3)->Click();
  EXPECT_EQ(clicks, 1);
  host.MenuItems.clear();
  p->AddHostMenuItems(&root, 2, onClick, 2);
  EXPECT_EQ(root.Count(), 2) << "a host with no items leaves only the fixed ones";
  Destroy(p);
}

TEST_F(Framework, HintsGoToTheInstanceWhoseEditorHoldsTheHintControl) {
  TTestPlug* a = Create(1);
  TTestPlug* b = Create(2);
  // Editors of their own: a component owning one control each.
  auto* editorA = new vcl::TComponent(nullptr);
  auto* editorB = new vcl::TComponent(nullptr);
  a->Editor = editorA;
  b->Editor = editorB;
  // The knob's owner is what links it to an instance, as a->Editor is the same component. No
  // visible editor form is needed for that.
  auto* knobA = new vcl::TControl(editorA);
  knobA->SetHint(L"Ratio|^b^aRatio");
  auto* knobB = new vcl::TControl(editorB);
  knobB->SetHint(L"Gain");
  HWND w = host.MainWindow();
  a->HandleCommand(0, 0, reinterpret_cast<intptr_t>(w));
  b->HandleCommand(0, 0, reinterpret_cast<intptr_t>(w));
  auto* app = vcl::Application();
  // When a hint has a bar, only the part after it goes to the host; without one the whole text is
  // sent.
  struct Case {
    vcl::TControl* control;
    const char* hint;
    int32_t tag;
    const char* text;
  } cases[] = {
      {knobA, "Ratio|^b^aRatio: 1.1 : 1 ", 1, "^b^aRatio: 1.1 : 1 "},  // the long part
      {knobB, "Gain: -3.0 dB", 2, "Gain: -3.0 dB"},
      {nullptr, "nobody's", 1, "nobody's"},  // no hint control: the first open editor
  };
  for (const Case& c : cases) {
    host.Calls.clear();
    // The control has to be set first, because setting the hint sends it at once and the receiver
    // is chosen by the control of that moment.
    app->SetHintControl(c.control);
    app->SetHint(vcl::FromUtf8(c.hint));
    ASSERT_FALSE(host.Calls.empty()) << c.hint;
    EXPECT_EQ(host.Calls.back().What, vantorhost::THostCall::HintText);
    EXPECT_EQ(host.Calls.back().Tag, c.tag) << c.hint;
    EXPECT_EQ(host.Calls.back().Text, c.text);
  }
  a->HandleCommand(0, 0, 0);
  b->HandleCommand(0, 0, 0);
  host.Calls.clear();
  app->SetHint(L"after");
  EXPECT_TRUE(host.Calls.empty()) << "no open editor, no hint";
  app->SetHintControl(nullptr);
  Destroy(a);
  Destroy(b);
}

// A paint root standing for an editor panel: a left half and a right half, a bottom band.
class TSnapshotPanel : public TQuickCustomControl {
 public:
  explicit TSnapshotPanel(vcl::TComponent* owner) : TQuickCustomControl(owner) { SetPaintRoot(this, true); }
  // The band is drawn last and covers the bottom five rows of both halves. The halves tell left
  // from right and the band tells bottom from top, so a mirrored or flipped picture is noticed.
  void Paint() override {
    TDIB* d = QuickCanvas()->DIB;
    if (!d) return;
    d->FillRect({0, 0, Width() / 2, Height()}, 0xFF102030);
    d->FillRect({Width() / 2, 0, Width(), Height()}, 0xFFC0B0A0);
    d->FillRect({0, Height() - 5, Width(), Height()}, 0xFF00FF00);
  }
};

TEST_F(Framework, TheSnapshotFillsTheHostsBottomUpMemoryAndHonoursItsLimits) {
  TTestPlug* p = Create(1);
  auto* owner = new vcl::TComponent(nullptr);
  auto* panel = new TSnapshotPanel(owner);
  panel->SetBounds(0, 0, 500, 105);
  // The panel needs a parent window before its own handle can be created on the next line.
  panel->SetParentWindow(host.MainWindow());
  // Set by hand in place of a show request; the snapshot is taken from whatever window stands
  // here.
  p->EditorWindow = panel->Handle();
  // The limits cut the picture and do not shrink it. At a width of 100 only the left half is seen,
  // as it reaches to 250; at a height of 50 the band, rows 100 to 104, is missing.
  struct Case {
    int maxW, maxH, w, h;
  } cases[] = {{640, 480, 500, 105}, {100, 480, 100, 105}, {640, 50, 500, 50}};
  for (const Case& c : cases) {
    // The mark 0x55 shows later whether anything was written past the picture. For 500 by 105 the
    // first untouched byte is number 157500.
    std::vector<uint8_t> memory(size_t(3) * c.maxW * c.maxH, 0x55);
    TEditorSnapshot record{memory.data(), c.maxW, c.maxH, 0, 0, 0};
    EXPECT_EQ(p->HandleCommand(35, 0, reinterpret_cast<intptr_t>(&record)), 0);
    ASSERT_EQ(record.Width, c.w);
    ASSERT_EQ(record.Height, c.h);
    EXPECT_TRUE(p->SnapshotTaken);
    // Rows of exactly 3 x Width bytes, the picture's bottom row first.
    auto pixel = [&](int x, int y) {
      const uint8_t* q = memory.data() + size_t(3) * (size_t(c.h - 1 - y) * c.w + x);
      return uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
    };
    EXPECT_EQ(pixel(0, 0), 0x102030u);
    // The bottom row is green only when the full height of 105 fits; otherwise the last row still
    // belongs to the left half.
    EXPECT_EQ(pixel(0, c.h - 1), c.h == 105 ? 0x00FF00u : 0x102030u);
    if (c.w > 250) EXPECT_EQ(pixel(c.w - 1, 0), 0xC0B0A0u);
    if (c.w * c.h < c.maxW * c.maxH) EXPECT_EQ(memory[size_t(3) * c.w * c.h], 0x55) << "nothing past the snapshot";
  }
  // A record that already holds a size is not touched.
  std::vector<uint8_t> memory(3 * 10 * 10, 0x55);
  // The width of 7 alone marks the record as used, even though the height is 0.
  TEditorSnapshot taken{memory.data(), 10, 10, 0, 7, 0};
  p->HandleCommand(35, 0, reinterpret_cast<intptr_t>(&taken));
  EXPECT_EQ(taken.Width, 7);
  EXPECT_EQ(taken.Height, 0);
  EXPECT_EQ(memory[0], 0x55);
  // The panel's window goes with its owner, so the instance must forget the handle before it is
  // destroyed itself.
  p->EditorWindow = nullptr;
  vcl::TObject::Free(owner);
  Destroy(p);
}

// A host scanning its plugins creates one instance of each and destroys it: that instance
// loads no font library and draws no cursor. Each test runs in a process of its own.
TEST_F(Framework, AnInstanceThatNeverDrawsLoadsNoFontsAndDrawsNoCursors) {
  TTestPlug* p = Create(1);
  // GetModuleHandleW finds only libraries that are already loaded and loads none, so the check
  // does not disturb what it measures.
  EXPECT_EQ(GetModuleHandleW(L"ZavivUrezAvoro.dll"), nullptr);
  // The first use of a cursor draws it (through the font library).
  EXPECT_NE(vcl::Screen()->Cursors(vcl::crArrow), LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_NE(GetModuleHandleW(L"ZavivUrezAvoro.dll"), nullptr);
  Destroy(p);
}

// For 48000 the ratio to 44100 is 0.91875 and the limit just below half the rate is 23995.2. All
// three values have to be worked out again whenever the rate is set.
TEST(AudioRenderer, DerivedQuantitiesFollowTheRate) {
  TAudioRenderer r;
  EXPECT_EQ(r.SampleRate, 44100);
  r.SetSampleRate(48000);
  EXPECT_DOUBLE_EQ(r.InvRate, 1.0 / 48000);
  EXPECT_DOUBLE_EQ(r.Ratio44100, 44100.0 / 48000);
  EXPECT_DOUBLE_EQ(r.NearNyquist, 0.4999 * 48000);
  // A renderer made from another one takes over its rate and does not start again at 44100.
  TAudioRenderer copy(&r);
  EXPECT_EQ(copy.SampleRate, 48000);
}

}  // namespace
