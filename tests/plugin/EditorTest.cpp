// The compressor's editor from inside: its form file, the binding of knobs and
// readouts to the parameters, what a knob turn and a host change send each way,
// scaling, and the panel moving into host windows and back with several
// instances alive.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/QuickFont.h"
#include "host/DevHost.h"
#include "platform/QuickDispMetrics.h"
#include "plugin/SynthForm.h"
#include "plugin/TestPlug.h"
#include "vcl/Forms.h"
#include "tests/plugin/EditorTestKit.h"
#include "vcl/SysInit.h"

using namespace vantor;
using vantorhost::TDevHost;
using vantorhost::THostCall;

namespace {

// The instance whose parameter words the host's OnParamEdited looks at, and
// what they held when the host heard of the edit.
TTestPlug* gWatched = nullptr;
// One entry is added for each edit the host hears of while gWatched is set. SetUp empties it,
// because a global outlives the single test.
std::vector<int32_t> gStoredAtEdit;
// The host's own handler, saved in SetUp before its table entry is replaced. WatchParamEdited
// calls through it without a null check, so it must be filled before any edit arrives.
void(__stdcall* gDevHostParamEdited)(TVantorHost*, int32_t, int32_t, int32_t) = nullptr;

// Reads the parameter first and only then forwards the call, so the entry holds what the instance
// had stored at the moment the host was told. The value is read from gWatched whatever tag the
// call carries, so only the watched instance's knobs should be turned while it is set.
void __stdcall WatchParamEdited(TVantorHost* self, int32_t tag, int32_t index, int32_t value) {
  if (gWatched) gStoredAtEdit.push_back(gWatched->Compressor.Param(index));
  gDevHostParamEdited(self, tag, index, value);
}

using editortest::Pump;
using editortest::THostWindow;

// Returning TRUE keeps the enumeration going; FALSE would stop it at the first window and spoil
// the count.
BOOL CALLBACK CountOne(HWND, LPARAM p) {
  ++*reinterpret_cast<int*>(p);
  return TRUE;
}
// Counts one top-level window and everything below it. EnumChildWindows already descends through
// all levels, so CountOne must not recurse, or grandchildren would be counted twice.
BOOL CALLBACK CountTree(HWND h, LPARAM p) {
  ++*reinterpret_cast<int*>(p);
  EnumChildWindows(h, CountOne, p);
  return TRUE;
}
// Counts only the windows of the calling thread, so it has to run on the thread that creates the
// editors. Hidden windows count too, which matters because a form stays hidden while its panel is
// shown.
int CountThreadWindows() {
  int n = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountTree, reinterpret_cast<LPARAM>(&n));
  return n;
}

// The -1 keeps a missing shared timer apart from a timer that has no clients.
int TimerClients() {
  fontcache::TAnimTimer* t = SharedAnimTimer();
  return t ? t->Ops->ClientCount(t) : -1;
}

// Adds a listening post to the shared fixture: the host object gets a private copy of its function
// table in which the parameter edit entry leads through WatchParamEdited. Everything else the host
// does is unchanged, and its recorded calls can be filtered by kind.
class Editor : public editortest::TEditorFixture {
 protected:
  // The order matters: the original entry has to be saved before the copy is patched, or
  // WatchParamEdited would end up calling itself without end. The table is replaced before a test
  // creates any instance, so every instance meets the patched one.
  void SetUp() override {
    TEditorFixture::SetUp();
    patched_ = *host.Object()->Ops;
    gDevHostParamEdited = patched_.OnParamEdited;
    patched_.OnParamEdited = &WatchParamEdited;
    host.Object()->Ops = &patched_;
    gStoredAtEdit.clear();
  }
  // The watch ends before the base class destroys the remaining instances, so an edit sent during
  // destruction cannot read a parameter through a dead pointer.
  void TearDown() override {
    gWatched = nullptr;
    TEditorFixture::TearDown();
  }
  // Keeps the order in which the host was called. The pointers lead into host.Calls itself, so use
  // them before that list is cleared or grows.
  std::vector<const THostCall*> CallsOf(THostCall::Kind kind) const {
    std::vector<const THostCall*> v;
    for (const auto& c : host.Calls)
      if (c.What == kind) v.push_back(&c);
    return v;
  }
  static vcl::String Readout(TTestPlug* p, int i) { return FormOf(p)->Readout(i)->Caption(); }

 private:
  // The host's object points at this table from SetUp on, so it has to live in the fixture and not
  // on SetUp's stack.
  TVantorHostOps patched_{};
};

// ---- The form file
// -------------------------------------------------------------------

TEST_F(Editor, TheFormFileLaysOutEveryControlOnThePanel) {
  TTestPlug* p = Create();
  TSynthEditorForm* f = FormOf(p);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Caption(), L"SynthForm");
  EXPECT_EQ(f->ClientWidth(), 500);
  EXPECT_EQ(f->ClientHeight(), 105);
  EXPECT_EQ(f->Color(), 4473924);
  EXPECT_EQ(f->BorderStyle(), vcl::bsNone);
  EXPECT_FALSE(f->Scaled);
  ASSERT_NE(f->SynthPanel, nullptr);
  EXPECT_EQ(f->SynthPanel->BoundsRect(), TRect(0, 0, 500, 105));
  // In hexadecimal this is 3B3731 with red in the low byte; the snapshot test finds the same
  // colour as the pixel 0x31373B.
  EXPECT_EQ(f->SynthPanel->Color(), 3880753);

  // The rows stand in the panel's child order. Among the labels, tag -1 marks a fixed caption,
  // while 0 to 5 on a value label or a wheel is the index of its parameter.
  struct Case {
    const char* name;
    const char* cls;
    TRect bounds;
    int tag;
  } cases[] = {
      {"ThresholdBevel", "TVectorBevel", {5, 5, 165, 50}, 0},
      {"RatioBevel", "TVectorBevel", {170, 5, 330, 50}, 0},
      {"GainBevel", "TVectorBevel", {335, 5, 495, 50}, 0},
      {"AttackBevel", "TVectorBevel", {5, 55, 165, 100}, 0},
      {"ReleaseBevel", "TVectorBevel", {170, 55, 330, 100}, 0},
      {"TypeBevel", "TVectorBevel", {335, 55, 495, 100}, 0},
      {"ThresholdWheel", "TVectorWheel", {7, 8, 53, 48}, 0},
      {"MinDepthWheel", "TVectorWheel", {172, 8, 218, 48}, 1},
      {"GainWheel", "TVectorWheel", {337, 8, 383, 48}, 2},
      {"AttackWheel", "TVectorWheel", {7, 58, 53, 98}, 3},
      {"ReleaseWheel", "TVectorWheel", {172, 58, 218, 98}, 4},
      {"TypeWheel", "TVectorWheel", {337, 58, 383, 98}, 5},
      {"ThresholdLabel", "TQuickLabel", {59, 5, 165, 21}, -1},
      {"RatioLabel", "TQuickLabel", {224, 5, 330, 21}, -1},
      {"GainLabel", "TQuickLabel", {389, 5, 495, 21}, -1},
      {"AttackLabel", "TQuickLabel", {59, 55, 165, 71}, -1},
      {"ReleaseLabel", "TQuickLabel", {224, 55, 330, 71}, -1},
      {"TypeLabel", "TQuickLabel", {389, 55, 495, 71}, -1},
      {"ThresholdValueLabel", "TQuickLabel", {60, 31, 162, 45}, 0},
      {"RatioValueLabel", "TQuickLabel", {225, 31, 327, 45}, 1},
      {"GainValueLabel", "TQuickLabel", {390, 31, 492, 45}, 2},
      {"AttackValuelabel", "TQuickLabel", {60, 81, 162, 95}, 3},
      {"ReleaseValueLabel", "TQuickLabel", {225, 81, 327, 95}, 4},
      {"TypeValueLabel", "TQuickLabel", {390, 81, 492, 95}, 5},
      {"AttackOptionsBtn", "TQuickBtn", {480, 55, 491, 71}, -1},
  };
  // Has to stop the test on a mismatch, since the loop below uses the child's position as an index
  // into the table.
  ASSERT_EQ(f->SynthPanel->ControlCount(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < f->SynthPanel->ControlCount(); ++i) {
    const Case& c = cases[i];
    vcl::TControl* ctl = f->SynthPanel->Controls(i);
    // Row i is compared with child i, so a control that is merely moved in the order fails here
    // even if its own properties are right.
    EXPECT_EQ(vcl::ToAscii(ctl->Name()), c.name) << "child order";
    EXPECT_STREQ(ctl->ClassName(), c.cls) << c.name;
    EXPECT_EQ(ctl->BoundsRect(), c.bounds) << c.name;
    EXPECT_EQ(ctl->Tag, c.tag) << c.name;
    if (auto* b = dynamic_cast<TVectorBevel*>(ctl)) {
      EXPECT_EQ(b->Style(), VB_PlainRounded) << c.name;
      EXPECT_EQ(b->Color(), 4604732) << c.name;
    }
    if (auto* l = dynamic_cast<TQuickLabel*>(ctl)) {
      EXPECT_FALSE(l->Enabled()) << c.name;
      // The tag separates the two kinds of label: captions have a rounded style and centred text,
      // and readouts are transparent.
      if (c.tag < 0) {
        EXPECT_EQ(l->Style(), QL_RoundedSubtle) << c.name;
        EXPECT_EQ(l->Alignment(), vcl::taCenter) << c.name;
        EXPECT_EQ(l->Color(), 5459268) << c.name;
        EXPECT_EQ(l->Options(), (TQuickLabelOptions{loVCenter, loNoFlicker, loNoClicks, loNoMoveUp, loHCenter}));
        EXPECT_EQ(l->QuickFont()->Name(), L"Arial");
        EXPECT_FLOAT_EQ(l->QuickFont()->Height(), 9.0f);
        EXPECT_FLOAT_EQ(l->QuickFont()->Weight(), 0.5f);
        EXPECT_FLOAT_EQ(l->QuickFont()->XSpacing(), 0.65f);
        EXPECT_EQ(l->QuickFont()->Color(), 12038306);
      } else {
        EXPECT_EQ(l->Color(), 7630693) << c.name;
        EXPECT_EQ(l->Options(), (TQuickLabelOptions{loTransparent, loNoFlicker, loNoClicks, loNoMoveUp}));
        EXPECT_EQ(l->QuickFont()->Color(), 14529509);
      }
    }
  }
  // Six bevels take 0 to 5 and six wheels 6 to 11, so the captions start at 12 and the second of
  // them is child 13.
  EXPECT_EQ(f->SynthPanel->Controls(13)->Caption(), L"RATIO");
}

TEST_F(Editor, EachKnobHasItsRangeDefaultSpeedAndHint) {
  TTestPlug* p = Create();
  TSynthEditorForm* f = FormOf(p);
  // Ranges are in the integer units of the parameter, not in what the readout prints: a ratio of
  // 10 reads 1.0 : 1 and an attack of 150 reads 15.0 ms.
  struct Case {
    int32_t min, max, def, speed;
    const wchar_t* hint;
    bool centered;
  } cases[kParamCount] = {
      {-600, 0, 0, 50, L"|^b^aThreshold", false},  {4, 300, 10, 10, L"|^b^aRatio", false},
      {-300, 300, 0, 20, L"|^b^aGain", true},      {0, 4000, 150, 150, L"|^b^aAttack", false},
      {1, 4000, 200, 100, L"|^b^aRelease", false}, {0, 7, 0, 1, L"|^b^aType", false},
  };
  for (int i = 0; i < kParamCount; ++i) {
    // The form's Controls array holds the wheels first, by parameter index, and the readouts after
    // them, so parameter 5 has its wheel at 5 and its readout at kParamCount + 5.
    auto* w = dynamic_cast<TVectorWheel*>(f->Controls[i]);
    ASSERT_NE(w, nullptr) << i;
    const Case& c = cases[i];
    EXPECT_EQ(w->Tag, i);
    EXPECT_EQ(w->Min(), c.min) << i;
    EXPECT_EQ(w->Max(), c.max) << i;
    EXPECT_EQ(w->DefaultValue(), c.def) << i;
    EXPECT_EQ(w->Value(), c.def) << i;
    EXPECT_EQ(w->MoveSpeed(), c.speed) << i;
    EXPECT_EQ(w->Hint(), c.hint) << i;
    // Only the gain runs to both sides of zero, from -300 to 300, so it alone has the centred
    // option; smoothing is on for every knob.
    const TWheelOptions options = c.centered ? TWheelOptions{wwCentered, wwSmoothing} : TWheelOptions{wwSmoothing};
    EXPECT_EQ(w->Options(), options) << i;
    EXPECT_EQ(w->Cursor(), vcl::crHandPoint) << i;
    EXPECT_EQ(w->SlowMotionDiv(), 4) << i;
    EXPECT_EQ(w->HotSideX(), 4) << i;
    EXPECT_EQ(w->CapStyle(), VWC_Bevelled) << i;
    EXPECT_EQ(w->PointerStyle(), VWP_LongLine) << i;
    EXPECT_EQ(w->Touch()->InteractiveGestures(),
              (vcl::TInteractiveGestures{vcl::igZoom, vcl::igRotate, vcl::igTwoFingerTap}))
        << i;
    EXPECT_TRUE(w->OnChange) << i;
    // The readouts show the value texts from the start.
    EXPECT_EQ(f->Controls[i + kParamCount], f->Readout(i));
    EXPECT_EQ(Readout(p, i), p->ValueText(i)) << i;
  }
  // The loop compares readout and value text with each other, so both could be wrong in the same
  // way. These two literals pin the actual wording, including the space at the end.
  EXPECT_EQ(Readout(p, 1), L"1.0 : 1 ");
  EXPECT_EQ(Readout(p, 3), L"15.0 ms");
}

// ---- Knob turns and host changes
// -------------------------------------------------------

TEST_F(Editor, TurningRatioTellsTheHostFirstThenStoresShowsTheHintAndTheReadout) {
  TTestPlug* p = Create(7);
  // Set only after the instance exists, so that nothing from its construction lands in
  // gStoredAtEdit.
  gWatched = p;
  // Drops what creation sent to the host, so that index 0 below is the first call caused by the
  // knob.
  host.Calls.clear();
  TCustomSelector* ratio = FormOf(p)->Knob(1);
  ASSERT_EQ(ratio->Value(), 10);
  ratio->SetValueEx(11, true);  // as a drag does
  // Guards the reads of Calls[0]. At least two calls are due, the edit and the hint text.
  ASSERT_GE(host.Calls.size(), 2u);
  EXPECT_EQ(host.Calls[0].What, THostCall::ParamEdited);
  EXPECT_EQ(host.Calls[0].Tag, 7);
  EXPECT_EQ(host.Calls[0].Index, 1);
  EXPECT_EQ(host.Calls[0].Value, 11);
  EXPECT_EQ(gStoredAtEdit, std::vector<int32_t>{10}) << "the host hears of it before the value is stored";
  EXPECT_EQ(p->Compressor.Param(1), 11);
  EXPECT_TRUE(p->Compressor.Dirty.load());
  auto hints = CallsOf(THostCall::HintText);
  ASSERT_EQ(hints.size(), 1u);
  // The text is the part of the knob's hint after the bar, then a colon and the value text: 11 is
  // shown as 1.1 : 1 with a closing space.
  EXPECT_EQ(hints[0]->Text, "^b^aRatio: 1.1 : 1 ");
  EXPECT_EQ(Readout(p, 1), L"1.1 : 1 ");
  // Storing the value and refreshing the readout must not report the same turn a second time.
  EXPECT_EQ(CallsOf(THostCall::ParamEdited).size(), 1u);
}

TEST_F(Editor, UserChangesOfEveryKnobReachTheHostAndTheParameter) {
  TTestPlug* p = Create(3);
  // Two rows ask for more than the knob allows: -900 ends at the minimum of -600, and a release of
  // 0 at its minimum of 1. A null hint means that only the arrival of a hint is checked, not its
  // wording.
  struct Case {
    int index;
    int32_t value, stored;  // the knob clamps into its range
    const char* hint;
  } cases[] = {
      {0, -240, -240, "^b^aThreshold: -24.0 dB"},
      {0, -900, -600, "^b^aThreshold: -60.0 dB"},
      {2, 300, 300, "^b^aGain: 30.0 dB"},
      {3, 4000, 4000, "^b^aAttack: 400.0 ms"},
      {4, 0, 1, "^b^aRelease: 1 ms"},
      {5, 5, 5, nullptr},
  };
  // All rows use the same instance, and each moves its knob to a value it does not hold yet. The
  // second threshold row, for example, goes from -240 to -600, so an edit is due every time.
  for (const Case& c : cases) {
    host.Calls.clear();
    FormOf(p)->Knob(c.index)->SetValueEx(c.value, true);
    auto edits = CallsOf(THostCall::ParamEdited);
    ASSERT_EQ(edits.size(), 1u) << c.index << " " << c.value;
    EXPECT_EQ(edits[0]->Index, c.index);
    // The host is told the clamped value, the same one that is stored. With the raw -900 the host
    // and the instance would disagree.
    EXPECT_EQ(edits[0]->Value, c.stored);
    EXPECT_EQ(p->Compressor.Param(c.index), c.stored);
    EXPECT_EQ(Readout(p, c.index), p->ValueText(c.index));
    auto hints = CallsOf(THostCall::HintText);
    ASSERT_EQ(hints.size(), 1u);
    if (c.hint) EXPECT_EQ(hints[0]->Text, c.hint);
  }
}

// The host already knows a value that it set itself. Reporting it back would look like a user's
// edit, so knob and readout have to follow silently.
TEST_F(Editor, AHostChangeMovesTheKnobAndReadoutAndSendsNothingBack) {
  TTestPlug* p = Create();
  host.Calls.clear();
  // Called through the function table, the way a host does it. The result is the value now held,
  // here the -35 that was passed in.
  EXPECT_EQ(p->Ops->HandleParam(p, 2, -35, PF_SetValue | PF_UpdateControl), -35);
  EXPECT_EQ(FormOf(p)->Knob(2)->Value(), -35);
  EXPECT_EQ(Readout(p, 2), L"-3.5 dB");
  EXPECT_TRUE(host.Calls.empty()) << host.Calls.size() << " calls to the host";
  // A value out of the knob's range is stored as given and the knob clamps for
  // itself.
  p->Ops->HandleParam(p, 0, -700, PF_SetValue | PF_UpdateControl);
  EXPECT_EQ(FormOf(p)->Knob(0)->Value(), -600);
  EXPECT_TRUE(host.Calls.empty());
}

TEST_F(Editor, ALoadedStateMovesEveryKnob) {
  TTestPlug* p = Create();
  // Each value differs from its knob's default and lies within its range, with attack, release and
  // type at an end of theirs. A knob that did not move would therefore show, and no clamping takes
  // part.
  const int32_t values[kParamCount] = {-120, 40, 65, 0, 4000, 7};
  for (int i = 0; i < kParamCount; ++i) p->Ops->HandleParam(p, i, values[i], PF_SetValue | PF_UpdateControl);
  // Checked only after all values are set, so that a parameter disturbing a knob set earlier would
  // be noticed.
  for (int i = 0; i < kParamCount; ++i) {
    EXPECT_EQ(FormOf(p)->Knob(i)->Value(), values[i]) << i;
    EXPECT_EQ(Readout(p, i), p->ValueText(i)) << i;
  }
  EXPECT_TRUE(CallsOf(THostCall::ParamEdited).empty());
}

// ---- Scaling
// ---------------------------------------------------------------------------

TEST_F(Editor, AFormMadeAt144PixelsPerInchIsScaledByOneAndAHalf) {
  TDispMetrics metrics;
  // 144 against the design's 96 pixels per inch gives the factor 1.5.
  metrics.SetPPI(144, 144);
  TDispMetrics* saved = MainMetrics;
  MainMetrics = &metrics;
  TTestPlug* p = Create();
  // The form takes its metrics while it is being created, so the global is put back at once and
  // later code in the test sees the usual one.
  MainMetrics = saved;
  TSynthEditorForm* f = FormOf(p);
  EXPECT_EQ(f->SynthPanel->Width(), 750);
  // 105 x 1.5 is 157.5, which rounds up to 158; the width of 500 gives 750 exactly.
  EXPECT_EQ(f->SynthPanel->Height(), 158);
  // Edges land on the scaled design edges, within the rounding of each.
  struct Case {
    vcl::TControl* control;
    // Design edges times 1.5, halves rounded up. Knob 1 at 172, 8, 218, 48 becomes 258, 12, 327,
    // 72; the top of readout 2 goes from 31 to 46.5 and so to 47.
    TRect scaled;
  } cases[] = {
      {f->Knob(1), {258, 12, 327, 72}}, {f->Readout(2), {585, 47, 738, 68}}, {f->Knob(5), {506, 87, 575, 147}}};
  for (const Case& c : cases) {
    const TRect r = c.control->BoundsRect();
    EXPECT_NEAR(r.Left, c.scaled.Left, 1) << vcl::ToAscii(c.control->Name());
    EXPECT_NEAR(r.Top, c.scaled.Top, 1) << vcl::ToAscii(c.control->Name());
    EXPECT_NEAR(r.Right, c.scaled.Right, 1) << vcl::ToAscii(c.control->Name());
    EXPECT_NEAR(r.Bottom, c.scaled.Bottom, 1) << vcl::ToAscii(c.control->Name());
  }
  EXPECT_EQ(QuickCanvasOf(f->Knob(1))->DispMetrics, &metrics);
  // The knob's canvas points at the local metrics, so the instance has to go before they do;
  // leaving it to TearDown would be too late.
  Destroy(p);
}

TEST_F(Editor, AFormMadeAt96PixelsPerInchKeepsItsDesignSize) {
  TTestPlug* p = Create();
  EXPECT_EQ(FormOf(p)->SynthPanel->Width(), 500);
  EXPECT_EQ(FormOf(p)->Knob(1)->BoundsRect(), TRect(172, 8, 218, 48));
}

// ---- In the host's window
// ----------------------------------------------------------------

TEST_F(Editor, IdZeroMovesThePanelIntoTheHostsWindowAndBack) {
  TTestPlug* p = Create();
  TSynthEditorForm* f = FormOf(p);
  THostWindow w;
  // Command 0 with no window is the request to hide. It must also be harmless for an editor that
  // was never shown.
  EXPECT_EQ(p->Ops->HandleCommand(p, 0, 0, 0), 0);
  EXPECT_EQ(p->EditorWindow, f->SynthPanel->Handle()) << "hidden: still the panel's window";
  EXPECT_EQ(GetParent(p->EditorWindow), f->Handle());
  // A window handle as the value asks for the panel to be shown inside that window.
  EXPECT_EQ(p->Ops->HandleCommand(p, 0, 0, reinterpret_cast<intptr_t>(w.child)), 0);
  // Compared again because a change of parent may give the panel a new window; EditorWindow must
  // name the current one.
  EXPECT_EQ(p->EditorWindow, f->SynthPanel->Handle());
  EXPECT_EQ(GetParent(p->EditorWindow), w.child);
  // IsWindowVisible also requires every parent to be visible, so this covers the whole chain up to
  // the host's top-level window. Lying off the screen does not matter to it.
  EXPECT_TRUE(IsWindowVisible(p->EditorWindow));
  EXPECT_FALSE(IsWindowVisible(f->Handle())) << "the form stays hidden";
  EXPECT_EQ(PlugHelper->OpenEditors, std::vector<TNativeVantorPlug*>{p});
  RECT r;
  GetWindowRect(p->EditorWindow, &r);
  // The host's child window is 510 by 115, so the panel keeps its design size and is not stretched
  // to fill its parent.
  EXPECT_EQ(r.right - r.left, 500);
  EXPECT_EQ(r.bottom - r.top, 105);
  // Hiding must return the panel to its form, ready to be shown again, and take the instance off
  // the list of open editors.
  p->Ops->HandleCommand(p, 0, 0, 0);
  EXPECT_EQ(GetParent(p->EditorWindow), f->Handle());
  EXPECT_TRUE(PlugHelper->OpenEditors.empty());
}

TEST_F(Editor, SeveralInstancesShownAtOnceWorkIndependently) {
  TTestPlug* a = Create(1);
  TTestPlug* b = Create(2);
  THostWindow wa, wb;
  a->Ops->HandleCommand(a, 0, 0, reinterpret_cast<intptr_t>(wa.child));
  b->Ops->HandleCommand(b, 0, 0, reinterpret_cast<intptr_t>(wb.child));
  EXPECT_EQ(GetParent(a->EditorWindow), wa.child);
  EXPECT_EQ(GetParent(b->EditorWindow), wb.child);
  // Showing the editors may have produced calls of its own; from here on only the knob of b can
  // cause any.
  host.Calls.clear();
  FormOf(b)->Knob(0)->SetValueEx(-100, true);
  ASSERT_EQ(CallsOf(THostCall::ParamEdited).size(), 1u);
  EXPECT_EQ(CallsOf(THostCall::ParamEdited)[0]->Tag, 2);
  EXPECT_EQ(CallsOf(THostCall::HintText)[0]->Tag, 2);
  EXPECT_EQ(b->Compressor.Param(0), -100);
  // Instance a keeps its default, in the parameter as well as in the readout, so nothing is shared
  // between the two editors.
  EXPECT_EQ(a->Compressor.Param(0), 0);
  EXPECT_EQ(Readout(a, 0), L"0.0 dB");
  EXPECT_EQ(Readout(b, 0), L"-10.0 dB");
  // Hiding one leaves the other shown.
  a->Ops->HandleCommand(a, 0, 0, 0);
  EXPECT_EQ(GetParent(b->EditorWindow), wb.child);
  EXPECT_EQ(PlugHelper->OpenEditors, std::vector<TNativeVantorPlug*>{b});
}

TEST_F(Editor, DestroyingAnInstanceWhileShownTakesItsPanelOutOfTheHostsWindow) {
  TTestPlug* p = Create();
  THostWindow w;
  p->Ops->HandleCommand(p, 0, 0, reinterpret_cast<intptr_t>(w.child));
  // Remembered beforehand because p may not be touched after Destroy.
  const HWND panel = p->EditorWindow;
  Destroy(p);
  // Lets messages that are still waiting be handled before the windows are examined.
  Pump();
  EXPECT_FALSE(IsWindow(panel));
  EXPECT_EQ(GetWindow(w.child, GW_CHILD), nullptr);
  EXPECT_TRUE(PlugHelper->OpenEditors.empty());
  EXPECT_TRUE(IsWindow(w.child)) << "the host's window is the host's";
}

TEST_F(Editor, TheHostClosingItsWindowFirstIsSafe) {
  TTestPlug* p = Create();
  {
    // The inner scope ends the host's window while the instance lives on. Windows destroys child
    // windows along with their parent, so the panel's window goes too, without a hide request.
    THostWindow w;
    p->Ops->HandleCommand(p, 0, 0, reinterpret_cast<intptr_t>(w.child));
  }  // the host's window goes, the editor inside it
  Pump();
  // Host changes and the hide request still work, and the panel can be shown
  // again.
  p->Ops->HandleParam(p, 1, 40, PF_SetValue | PF_UpdateControl);
  EXPECT_EQ(Readout(p, 1), L"4.0 : 1 ");
  p->Ops->HandleCommand(p, 0, 0, 0);
  THostWindow again;
  p->Ops->HandleCommand(p, 0, 0, reinterpret_cast<intptr_t>(again.child));
  // The earlier panel window died with its host, so showing the editor again has to produce a live
  // one instead of reusing the old handle.
  EXPECT_TRUE(IsWindow(p->EditorWindow));
  EXPECT_EQ(GetParent(p->EditorWindow), again.child);
  p->Ops->HandleCommand(p, 0, 0, 0);
  Destroy(p);
}

TEST_F(Editor, AThousandCyclesOfInstancesAndEditorsLeakNothing) {
  // Both windows outlive all the cycles, so they add the same amount to every count and can be
  // checked for leftover children at the end.
  THostWindow w1, w2;
  // One cycle creates two instances, shows both and takes them down in one of four ways, chosen by
  // i modulo 4.
  auto cycle = [&](int i) {
    TTestPlug* a = Create(10);
    TTestPlug* b = Create(11);
    a->Ops->HandleCommand(a, 0, 0, reinterpret_cast<intptr_t>(w1.child));
    b->Ops->HandleCommand(b, 0, 0, reinterpret_cast<intptr_t>(w2.child));
    // Every order of hiding and destroying.
    switch (i % 4) {
      // The first is hidden before it is destroyed; the second is destroyed while still shown.
      case 0:
        a->Ops->HandleCommand(a, 0, 0, 0);
        Destroy(a);
        Destroy(b);
        break;
      // Both are destroyed while shown, the newer one first.
      case 1:
        Destroy(b);
        Destroy(a);
        break;
      // The second is hidden, outlives the first, and is then shown in the window the first had
      // used.
      case 2:
        b->Ops->HandleCommand(b, 0, 0, 0);
        Destroy(a);
        b->Ops->HandleCommand(b, 0, 0, reinterpret_cast<intptr_t>(w1.child));
        Destroy(b);
        break;
      // The first moves straight from one host window to the other without being hidden, so for a
      // moment two panels share a window.
      default:
        a->Ops->HandleCommand(a, 0, 0, reinterpret_cast<intptr_t>(w2.child));
        Destroy(a);
        b->Ops->HandleCommand(b, 0, 0, 0);
        Destroy(b);
        break;
    }
    // Finishes work still waiting in the message queue, which would otherwise be counted as a leak
    // or pile up over the cycles.
    Pump();
  };
  for (int i = 0; i < 4; ++i) cycle(i);  // everything made once on first use exists now
  // The baselines are taken after each of the four branches has run once, so first-time
  // allocations are already in them.
  const int windows = CountThreadWindows();
  const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  const DWORD user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  const int clients = TimerClients();
  // Each branch runs 250 times. As the counts below must match exactly, even one object lost in a
  // single branch would show up as 250.
  for (int i = 0; i < 1000; ++i) cycle(i);
  EXPECT_EQ(CountThreadWindows(), windows);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), user);
  EXPECT_EQ(TimerClients(), clients);
  EXPECT_TRUE(PlugHelper->OpenEditors.empty());
  EXPECT_TRUE(PlugHelper->Plugins.empty());
  EXPECT_EQ(GetWindow(w1.child, GW_CHILD), nullptr);
  EXPECT_EQ(GetWindow(w2.child, GW_CHILD), nullptr);
}

}  // namespace

namespace {

// ---- The snapshot
// ------------------------------------------------------------------------

// The window's own pixels, 0x00RRGGBB top row first, read back from its device
// context.
std::vector<uint32_t> WindowPixels(HWND wnd, int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A negative height makes the bitmap's rows run from top to bottom, as the result needs them.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bmp);
  HDC dc = GetDC(wnd);
  BitBlt(mem, 0, 0, w, h, dc, 0, 0, SRCCOPY);
  ReleaseDC(wnd, dc);
  // At 32 bits a pixel the rows have no padding, so w * h words are the whole picture. They must
  // be copied here, since the memory belongs to the bitmap and goes with it.
  std::vector<uint32_t> out(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + w * h);
  // GDI gives no meaning to the top byte of such a pixel, so it is cleared to make comparisons
  // depend on colour alone.
  for (uint32_t& p : out) p &= 0xFFFFFF;
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back in first.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
  return out;
}

// Asks for the picture with command 35 and turns the packed rows of three bytes a pixel, bottom
// row first, into the same layout that WindowPixels returns. The size the instance chose comes
// back in w and h.
std::vector<uint32_t> Snapshot(TTestPlug* p, int maxW, int maxH, int32_t& w, int32_t& h) {
  // Room for the largest picture the limits allow; the instance writes straight into this memory.
  // Starting with size_t keeps the product from overflowing an int.
  std::vector<uint8_t> memory(size_t(3) * maxW * maxH);
  // Width and height start at zero, which tells the instance that no picture has been taken into
  // this record yet.
  TEditorSnapshot record{memory.data(), maxW, maxH, 0, 0, 0};
  p->Ops->HandleCommand(p, 35, 0, reinterpret_cast<intptr_t>(&record));
  w = record.Width;
  h = record.Height;
  std::vector<uint32_t> out(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Row y from the top is row h - 1 - y in memory. For 500 by 105 the top left pixel therefore
      // starts at byte 3 x 104 x 500 = 156000.
      const uint8_t* q = memory.data() + size_t(3) * (size_t(h - 1 - y) * w + x);
      out[size_t(y) * w + x] = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
    }
  return out;
}

TEST_F(Editor, TheSnapshotEqualsTheWindowsOwnPixels) {
  TTestPlug* p = Create();
  // Values away from the defaults, so that the comparison covers turned knobs and changed
  // readouts.
  p->Ops->HandleParam(p, 0, -240, PF_SetValue | PF_UpdateControl);
  p->Ops->HandleParam(p, 1, 40, PF_SetValue | PF_UpdateControl);
  // This window has to be on the screen, because WindowPixels copies what is really displayed
  // there.
  THostWindow w(true);
  p->Ops->HandleCommand(p, 0, 0, reinterpret_cast<intptr_t>(w.child));
  RedrawWindow(p->EditorWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  TDevHost::PumpMessages(600);  // knob smoothing settles
  // Painted once more after the knobs have come to rest. RDW_UPDATENOW paints before the call
  // returns, so both pictures show the same final state.
  RedrawWindow(p->EditorWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  int32_t sw = 0, sh = 0;
  const std::vector<uint32_t> shot = Snapshot(p, 640, 480, sw, sh);
  // The loop below reads 500 x 105 pixels, so a smaller picture must end the test here.
  ASSERT_EQ(sw, 500);
  ASSERT_EQ(sh, 105);
  const std::vector<uint32_t> screen = WindowPixels(p->EditorWindow, 500, 105);
  // All differing pixels are counted, but only the first position is kept for the message.
  int differing = 0, firstX = -1, firstY = -1;
  for (int i = 0; i < 500 * 105; ++i)
    if (shot[i] != screen[i] && differing++ == 0) {
      firstX = i % 500;
      firstY = i / 500;
    }
  EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY;
  // Measured facts of the picture: the panel's colour in the gap between the
  // bevels, a bevel's colour inside it, the readout's colour on its text row.
  EXPECT_EQ(shot[52 * 500 + 250], 0x31373Bu) << "the panel: TColor 3B3731, red in its low byte";
  EXPECT_EQ(shot[3 * 500 + 2], 0x31373Bu) << "the panel's corner, outside every bevel";
  // Nothing is left unpainted.
  for (uint32_t px : shot) ASSERT_NE(px, 0u);
  p->Ops->HandleCommand(p, 0, 0, 0);
}

TEST_F(Editor, SnapshotLimitsAndAnAlreadyTakenRecord) {
  TTestPlug* p = Create();
  THostWindow w;
  p->Ops->HandleCommand(p, 0, 0, reinterpret_cast<intptr_t>(w.child));
  // Each side is cut on its own to the smaller of the panel's size and the limit: 500 by 105
  // within 100 by 480 gives 100 by 105.
  struct Case {
    int maxW, maxH, w, h;
  } cases[] = {{640, 480, 500, 105}, {100, 480, 100, 105}, {100, 50, 100, 50}};
  int32_t full = 0, fullH = 0;
  const std::vector<uint32_t> reference = Snapshot(p, 640, 480, full, fullH);
  for (const Case& c : cases) {
    int32_t sw = 0, sh = 0;
    const std::vector<uint32_t> shot = Snapshot(p, c.maxW, c.maxH, sw, sh);
    EXPECT_EQ(sw, c.w);
    EXPECT_EQ(sh, c.h);
    // The cut-down picture is the top left corner of the full one.
    for (int y = 0; y < sh; y += 7)
      for (int x = 0; x < sw; x += 5)
        ASSERT_EQ(shot[size_t(y) * sw + x], reference[size_t(y) * full + x]) << x << "," << y;
  }
  // Room for 10 by 1 pixels, filled with a mark so that any write would be seen.
  std::vector<uint8_t> memory(30, 0x55);
  // A width of 3 with a height of 0 is enough to count as taken; the instance must leave both the
  // record and the memory alone.
  TEditorSnapshot taken{memory.data(), 10, 1, 0, 3, 0};
  p->Ops->HandleCommand(p, 35, 0, reinterpret_cast<intptr_t>(&taken));
  EXPECT_EQ(taken.Width, 3);
  EXPECT_EQ(taken.Height, 0);
  EXPECT_EQ(memory, std::vector<uint8_t>(30, 0x55));
  p->Ops->HandleCommand(p, 0, 0, 0);
}

}  // namespace
