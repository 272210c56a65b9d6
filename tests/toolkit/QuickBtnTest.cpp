// The toolkit button on real windows under Wine: press, drag and release rules with
// mouse messages, toggles, accelerators, effects with and without animations, popup
// menus attached to an edge, buttons freed, hidden or disabled from their own handlers,
// glyph cells and what they paint, the value mirror, shape hit testing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/toolkit/QuickControlsTestKit.h"
#include "platform/TouchTools.h"
#include "vcl/Filer.h"
#include "toolkit/MyTransBtn.h"

namespace {

using namespace tktest;
using vcl::TComponent;
using vcl::TObject;
using vcl::TPoint;
using vcl::TRect;
using vcltest::Pump;
using vcltest::THostWindow;

const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

// A button whose end of loading a test can run.
class TLoadable : public TQuickBtn {
 public:
  using TQuickBtn::TQuickBtn;
  using TQuickBtn::Loaded;
};

// Restores the animation level a test changed.
struct TFancyLevel {
  explicit TFancyLevel(int Level) : saved(FancyAnimations) { SetFancyAnimations(Level); }
  ~TFancyLevel() { SetFancyAnimations(saved); }
  int saved;
};

// Buttons sit in a root panel inside a real host window; the tests send mouse messages to the
// panel, which finds the button meant. The controls hang on owner, so one Free clears up after a
// test. The saved menu procedure is read at construction, before a test can replace it.
class QuickBtn : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = new TComponent(nullptr);
    root = new TRootPanel(owner);
    root->SetBounds(0, 0, 200, 100);
    root->SetParentWindow(host.hwnd);
    Pump();
    btn = Button(10, 10, 60, 24);
  }
  void TearDown() override {
    // The global hooks are put back first, so the next test starts with the real menu code. The
    // host window is a member and so still exists while the controls in it are freed.
    vcl::SetTrackPopupMenuProc(nullptr);
    OpenButtonMenu = savedMenuProc;
    TObject::Free(owner);
    Pump();
  }
  TQuickBtn* Button(int x, int y, int w, int h) {
    auto* b = new TQuickBtn(owner);
    // A new button has tbHasDownGlyph and tbAutoSize set and stays down; clearing both option sets
    // gives a plain push button. That comes before SetBounds, so automatic sizing is off when the
    // size is given.
    b->SetOptions({});
    b->SetOptions2({});
    b->SetBounds(x, y, w, h);
    b->SetParent(root);
    b->OnClick = vcl::TNotifyEvent(&CountClick, this);
    return b;
  }
  static void CountClick(void* self, TObject*) { ++static_cast<QuickBtn*>(self)->clicks; }

  // Mouse messages as the window gets them, in the panel's client coordinates.
  void Send(UINT msg, int x, int y, WPARAM keys) {
    // SendMessage returns after the panel has handled the message, so a test can look at the
    // button on the next line. With btn at (10, 10), the panel's point (20, 20) is (10, 10) within
    // the button.
    SendMessageW(root->Handle(), msg, keys, MAKELPARAM(x, y));
  }
  void Press(int x, int y) { Send(WM_LBUTTONDOWN, x, y, MK_LBUTTON); }
  // The held button must be in the flags: a move without MK_LBUTTON is taken as a release that
  // happened elsewhere and ends the press.
  void Drag(int x, int y) { Send(WM_MOUSEMOVE, x, y, MK_LBUTTON); }
  void Release(int x, int y) { Send(WM_LBUTTONUP, x, y, 0); }
  void ClickAt(int x, int y) {
    Press(x, y);
    Release(x, y);
  }

  THostWindow host{612, 484, 240, 120};  // a place of its own: tests run side by side
  TComponent* owner;
  TRootPanel* root;
  TQuickBtn* btn;
  int clicks = 0;
  TButtonMenuProc savedMenuProc = OpenButtonMenu;
};

// ---- press, drag, release ----

struct TPressCase {
  const char* name;
  TTransBtnOptions options;
  bool stayDown;
  const char* steps;   // D press, M drag, U release, each at i(nside) or o(utside): "Di Mo Mi Ui"
  const char* downs;   // Down after each step: 1 or 0
  int clicks;
};

// In "Di Ui Di Ui" with stay down, the first press shows 1 and the release keeps it, the second
// press shows 0 and the release keeps that: 1100 and two clicks. With tbNoRelease the second press
// changes nothing, so it is 1111 and one click. Dragging a toggle out puts back the state from
// before the press.
const TPressCase kPressCases[] = {
    {"push released inside clicks", {}, false, "Di Ui", "10", 1},
    {"push released outside does not click", {}, false, "Di Mo Uo", "100", 0},
    {"dragging out and back in shows the press again", {}, false, "Di Mo Mi Mo Mi Ui", "101010", 1},
    {"direct click clicks at the press", {tbDirectClick}, false, "Di Mo Uo", "100", 1},
    {"stay down toggles on", {}, true, "Di Ui", "11", 1},
    {"stay down toggles on and off", {}, true, "Di Ui Di Ui", "1100", 2},
    {"stay down dragged out keeps its state", {}, true, "Di Mo Uo", "100", 0},
    {"stay down, direct click", {tbDirectClick}, true, "Di Ui Di Ui", "1100", 2},
    {"no lost focus stays pressed outside and clicks there", {tbNoLostFocus}, false, "Di Mo Uo", "110", 1},
    {"no release cannot be released by a click", {tbNoRelease}, true, "Di Ui Di Ui", "1111", 1},
};

TEST_F(QuickBtn, PressDragAndReleaseFollowTheRules) {
  for (const auto& c : kPressCases) {
    SCOPED_TRACE(c.name);
    TQuickBtn* b = Button(80, 10, 60, 24);
    b->SetOptions(c.options);
    b->SetStayDown(c.stayDown);
    clicks = 0;
    std::string downs;
    // A step is two characters and a separator. For "Di Ui" the first advance is 3, past the
    // space; at the last step s[2] is the terminator, so the advance is 2 and the loop ends on it
    // instead of running beyond.
    for (const char* s = c.steps; *s; s += (s[2] ? 3 : 2)) {
      // The button covers x from 80 up to 140, so 100 is inside; 170 is outside it and clear of
      // btn, which ends at 70, yet still within the 200 wide panel.
      const int x = s[1] == 'i' ? 100 : 170, y = 20;
      if (s[0] == 'D') Press(x, y);
      if (s[0] == 'M') Drag(x, y);
      if (s[0] == 'U') Release(x, y);
      downs += b->Down() ? '1' : '0';
    }
    EXPECT_EQ(downs, c.downs);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(b->PressState(), 2) << "idle after the release";
    EXPECT_EQ(QuickCaptureControl(), nullptr);
    TObject::Free(b);
  }
}

TEST_F(QuickBtn, TheRightButtonAndAnUnclickableButtonPressNothing) {
  Send(WM_RBUTTONDOWN, 20, 20, MK_RBUTTON);
  EXPECT_FALSE(btn->Down());
  Send(WM_RBUTTONUP, 20, 20, 0);
  btn->Clickable = false;
  ClickAt(20, 20);
  EXPECT_FALSE(btn->Down());
  EXPECT_EQ(clicks, 0);
}

TEST_F(QuickBtn, ACaptureTakenAwayDuringAPressEndsItWithoutAClick) {
  Press(20, 20);
  ASSERT_TRUE(btn->Down());
  // The next move comes without the button held: the release happened elsewhere.
  Send(WM_MOUSEMOVE, 20, 20, 0);
  EXPECT_FALSE(btn->Down());
  EXPECT_EQ(btn->PressState(), 2);
  Release(20, 20);
  EXPECT_EQ(clicks, 0);
}

// ---- handlers that free, hide or disable the button ----

struct TSelfHarm {
  const char* name;
  void (*act)(TQuickBtn*);
};

void FreeIt(TQuickBtn* b) { TObject::Free(b); }
void HideIt(TQuickBtn* b) { b->Hide(); }
void DisableIt(TQuickBtn* b) { b->SetEnabled(false); }

// Harm gets no data pointer, so the action to run is passed through this global; it has to be set
// before the click is sent.
TSelfHarm gHarm;
void Harm(void*, TObject* sender) { gHarm.act(static_cast<TQuickBtn*>(sender)); }

// Three actions at two moments give six runs. With tbDirectClick the handler runs during the
// press, so the button may be gone before its own release arrives; without it the handler runs
// inside the release.
TEST_F(QuickBtn, AButtonFreedHiddenOrDisabledInsideItsOnClickCrashesNothing) {
  const TSelfHarm cases[] = {{"freed", &FreeIt}, {"hidden", &HideIt}, {"disabled", &DisableIt}};
  for (bool direct : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (direct ? " at the press" : " at the release"));
      TQuickBtn* b = Button(80, 10, 60, 24);
      b->SetOptions(direct ? TTransBtnOptions{tbDirectClick} : TTransBtnOptions{});
      vcl::TControlWatch watch(b);
      gHarm = c;
      b->OnClick = vcl::TNotifyEvent(&Harm, nullptr);
      ClickAt(100, 20);
      // More mouse messages at the same place would show up a capture or a pressed control still
      // pointing at the button that went away. The forced repaint below does the same for the
      // panel's painting.
      Drag(110, 20);
      Release(110, 20);
      EXPECT_EQ(QuickCaptureControl(), nullptr);
      EXPECT_EQ(GetCapture(), nullptr);
      if (watch.Alive()) {
        EXPECT_EQ(b->PressState(), 2);
        EXPECT_FALSE(b->Down());
        TObject::Free(b);
      }
      UpdateWindow(root->Handle());
      Pump();
    }
  }
}

// ---- keyboard ----

struct TAccelCase {
  const char* name;
  int accel;
  const wchar_t* caption;
  wchar_t key;
  LPARAM keyData;
  bool enabled;
  bool handled;
  int clicks;
};

// With 255 the whole mechanism is off, even for the caption's letter: L'g' does not click "&Go".
// With a real key, that key and the caption's letter both click, in upper or lower case. Bit 30 of
// the key data, 0x40000000, says the key was already down.
const TAccelCase kAccelCases[] = {
    {"no accelerator ignores every character", 255, L"&Go", L'g', 0, true, false, 0},
    {"the accelerator key clicks", 'O', L"&Go", L'o', 0, true, true, 1},
    {"lower case matches upper case", 'O', L"Go", L'O', 0, true, true, 1},
    {"the caption's accelerator clicks too", 'O', L"&Go", L'G', 0, true, true, 1},
    {"another character goes on", 'O', L"&Go", L'x', 0, true, false, 0},
    {"an auto-repeat does not click", 'O', L"&Go", L'o', 0x40000000, true, false, 0},
    {"a disabled button takes the key without a click", 'O', L"&Go", L'o', 0, false, true, 0},
    {"a doubled ampersand is no accelerator", 'O', L"&&Go", L'g', 0, true, false, 0},
};

TEST_F(QuickBtn, DialogCharactersClickByAccelKeyOrCaption) {
  for (const auto& c : kAccelCases) {
    SCOPED_TRACE(c.name);
    clicks = 0;
    btn->SetAccelKey(c.accel);
    btn->SetCaption(c.caption);
    btn->SetEnabled(c.enabled);
    const LRESULT r = btn->Perform(vcl::CM_DIALOGCHAR, c.key, c.keyData);
    EXPECT_EQ(r != 0, c.handled);
    EXPECT_EQ(clicks, c.clicks);
    btn->SetEnabled(true);
  }
}

TEST_F(QuickBtn, AStayDownButtonTogglesByItsAccelerator) {
  btn->SetStayDown(true);
  btn->SetAccelKey('T');
  btn->Perform(vcl::CM_DIALOGCHAR, L't', 0);
  EXPECT_TRUE(btn->Down());
  EXPECT_EQ(btn->Value(), 1);
  btn->Perform(vcl::CM_DIALOGCHAR, L't', 0);
  EXPECT_FALSE(btn->Down());
  EXPECT_EQ(clicks, 2);
}

// ---- the value model ----

void RenameOnGetText(void*, TCustomQuickBtn*, bool down, vcl::String& caption) { caption = down ? L"On" : L"Off"; }

// SetValue and SetDown change the state silently; SetValueEx with true acts as a user would. Of
// the two calls with 1, the first goes from 0 to 1 and clicks, the second finds 1 already there
// and does not. The caption is asked for again on these changes, so it can be read right after.
TEST_F(QuickBtn, ValueMirrorsDownAndOnlyUserChangesClick) {
  btn->OnGetText = TOnVectorDigiGetText(&RenameOnGetText, nullptr);
  btn->SetValue(5);
  EXPECT_TRUE(btn->Down());
  EXPECT_EQ(btn->Value(), 1) << "clamped to Max 1";
  EXPECT_EQ(btn->Caption(), L"On");
  EXPECT_EQ(clicks, 0) << "a program's value is silent";
  btn->SetDown(false);
  EXPECT_EQ(btn->Value(), 0);
  EXPECT_EQ(btn->Caption(), L"Off");
  btn->SetValueEx(1, true);
  btn->SetValueEx(1, true);
  EXPECT_EQ(clicks, 1) << "a click only when the state changed";
}

TEST_F(QuickBtn, BorderStyleIsAViewOfBorderStyleEx) {
  // Each named style must survive the trip into the extended set and back. bsUnknown is skipped
  // because writing it is ignored; it is what reading gives for a set that matches no named style,
  // such as gradient with room.
  for (int s = 0; s < QuickBorderStyleInfo.Count(); ++s) {
    const auto style = static_cast<TQuickBorderStyle>(s);
    if (style == bsUnknown) continue;
    SCOPED_TRACE(QuickBorderStyleInfo.NameOf(s));
    btn->SetBorderStyle(style);
    EXPECT_EQ(btn->BorderStyle(), style);
  }
  const auto ex = btn->BorderStyleEx();
  btn->SetBorderStyle(bsUnknown);
  EXPECT_EQ(btn->BorderStyleEx(), ex) << "writing bsUnknown changes nothing";
  btn->SetBorderStyleEx({bsxGradient, bsxRoom});
  EXPECT_EQ(btn->BorderStyle(), bsUnknown);
}

// ---- effects ----

TEST_F(QuickBtn, WithoutAnimationsEffectsJumpToTheirEnds) {
  TFancyLevel level(0);
  btn->SetFXType(FX_Blend);
  Press(20, 20);
  EXPECT_EQ(btn->FXPos(), kFXFull);
  Release(20, 20);
  EXPECT_EQ(btn->FXPos(), 0);
  // A touch tap's blink goes there and back at once.
  btn->StartFX(true, true);
  EXPECT_EQ(btn->FXPos(), 0);
}

TEST_F(QuickBtn, AHiddenButtonsEffectJumpsUnlessHiddenAnimationIsAsked) {
  TFancyLevel level(2);
  btn->SetFXType(FX_Blend);
  btn->Hide();
  btn->SetDown(true);
  EXPECT_EQ(btn->FXPos(), kFXFull);
  btn->SetDown(false);
  EXPECT_EQ(btn->FXPos(), 0);
}

TEST_F(QuickBtn, AnEffectRisesAndFallsOverTheTimerTicks) {
  if (!SharedAnimTimer()) GTEST_SKIP() << "no shared animation timer";
  TFancyLevel level(2);
  UpdateWindow(root->Handle());
  btn->SetFXType(FX_Blend);
  btn->SetDown(true);
  EXPECT_GT(btn->FXPos(), 0) << "the first step runs at once";
  EXPECT_LT(btn->FXPos(), kFXFull) << "an animation, not a jump";
  // One start time serves both loops: the rise has up to 3 seconds, and the fall must end within 6
  // seconds of the same start. A timer that stops ticking thus fails the test instead of hanging
  // it.
  const DWORD start = GetTickCount();
  int last = btn->FXPos();
  while (btn->FXPos() < kFXFull && GetTickCount() - start < 3000) {
    Pump(5);
    EXPECT_GE(btn->FXPos(), last);
    last = btn->FXPos();
  }
  EXPECT_EQ(btn->FXPos(), kFXFull);
  btn->SetDown(false);
  // Set once a level strictly between 0 and full is seen. A release that jumped straight to 0
  // would end the loop at once and leave this flag false.
  bool between = false;
  while (btn->FXPos() > 0 && GetTickCount() - start < 6000) {
    Pump(5);
    between |= btn->FXPos() > 0 && btn->FXPos() < kFXFull;
  }
  EXPECT_TRUE(between) << "a release falls from full over ticks";
  EXPECT_EQ(btn->FXPos(), 0);
  // Freed while animating: the timer never calls it again.
  btn->SetDown(true);
  TObject::Free(btn);
  Pump(60);
}

TEST_F(QuickBtn, ADisabledButtonIsReleasedWithoutAnimation) {
  TFancyLevel level(2);
  UpdateWindow(root->Handle());
  btn->SetFXType(FX_Blend);
  btn->SetStayDown(true);
  btn->SetDownNoAnim(true);
  EXPECT_EQ(btn->FXPos(), kFXFull);
  btn->SetEnabled(false);
  EXPECT_FALSE(btn->Down());
  EXPECT_EQ(btn->FXPos(), 0);
}

TEST_F(QuickBtn, HoverFollowsTheMouseAndDrivesOverEffects) {
  TFancyLevel level(0);
  btn->SetFXType(FX_Color);
  btn->SetFXWhen(FX_OnOver);
  btn->Perform(vcl::CM_MOUSEENTER, 0, 0);
  EXPECT_TRUE(btn->Hover());
  EXPECT_EQ(btn->FXPos(), kFXFull);
  btn->Perform(vcl::CM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(btn->Hover());
  EXPECT_EQ(btn->FXPos(), 0);
  btn->SetEnabled(false);
  btn->Perform(vcl::CM_MOUSEENTER, 0, 0);
  EXPECT_FALSE(btn->Hover()) << "a disabled button does not hover";
}

// tbOnOver is turned into settings when loading ends: together with tbDownArrow it becomes a
// colour effect on hover, and the option itself is taken out. TLoadable lets the test run that
// step without reading a form.
TEST_F(QuickBtn, TheDropArrowDefaultsApplyAtLoad) {
  auto* b = new TLoadable(owner);
  b->SetOptions({tbDownArrow, tbOnOver});
  b->Loaded();
  EXPECT_EQ(b->FXType(), FX_Color);
  EXPECT_EQ(b->FXWhen(), FX_OnOver);
  EXPECT_FALSE(b->Options().Contains(tbOnOver));
  TObject::Free(b);
}

// ---- popup menus ----

struct TMenuSeen {
  int calls = 0;
  TPoint screen;
  bool downWhileOpen = false;
  TComponent* component = nullptr;
  vcl::TTrackButton track = vcl::tbRightButton;
  std::function<void(TCustomQuickBtn*)> during;
};
// The during member may hold references to a test's locals and stays here after that test ends, so
// each test that installs RecordMenu assigns an empty record before opening a menu. The track
// member starts as the right button, so seeing the left one proves that the button set it.
TMenuSeen gSeen;

// Takes the place of the real menu, so the time the menu is open is the length of this call. The
// button and the menu are read before during runs, because during may free either of them.
void RecordMenu(TCustomQuickBtn* b, vcl::TPopupMenu* m, TPoint screen, TPopupAlign) {
  ++gSeen.calls;
  gSeen.screen = screen;
  gSeen.downWhileOpen = b->Down();
  gSeen.component = m->PopupComponent;
  gSeen.track = m->TrackButton;
  if (gSeen.during) gSeen.during(b);
}

TEST_F(QuickBtn, TheOptionsButtonOpensItsMenuBelowItselfOnALeftPress) {
  gSeen = {};
  OpenButtonMenu = &RecordMenu;
  auto* menu = new vcl::TPopupMenu(owner);
  btn->SetBounds(10, 10, 11, 16);
  btn->SetStyle(FS_VectorTransparent);
  btn->SetOptions({tbDirectClick, tbHasDownGlyph, tbAutoSize, tbTransparent, tbDownArrow});
  btn->SetFXType(FX_Blend);
  btn->SetHotMargins(true);
  btn->SetPopupMenu(menu);
  btn->SetPopupAlign(Popup_Bottom);
  btn->SetPopupButton(vcl::mbLeft);
  Press(15, 15);
  ASSERT_EQ(gSeen.calls, 1);
  EXPECT_TRUE(gSeen.downWhileOpen);
  EXPECT_EQ(gSeen.component, btn);
  EXPECT_EQ(gSeen.track, vcl::tbLeftButton);
  EXPECT_EQ(gSeen.screen, btn->ClientToScreen({0, 16})) << "the bottom edge, from the left";
  EXPECT_FALSE(btn->Down()) << "up again after the menu";
  EXPECT_EQ(menu->PopupComponent, nullptr) << "the menu's own settings come back";
  EXPECT_EQ(menu->TrackButton, vcl::tbRightButton);
  Release(15, 15);
  EXPECT_EQ(clicks, 0) << "a menu press is no click";
  EXPECT_EQ(btn->Perform(CM_QUERYBUTTONPOPUP), 1);
  EXPECT_EQ(btn->GetPopupMenu(), nullptr) << "no standard context menu besides";
}

struct TAnchorCase {
  const char* name;
  TPopupAlign align;
  vcl::TPopupAlignment menuAlign;
  bool border;
  TPoint expected;  // in a 60 x 24 button
};

// Worked for 60 by 24. A double border takes 2 off the far side and 1 off the near one: right is
// 60 - 2 = 58 at y 1, bottom is 24 - 2 = 22 at x 1. A right-aligned menu hangs from the last
// pixel, 60 - 1 = 59, and a centred one from 60 / 2 = 30.
const TAnchorCase kAnchorCases[] = {
    {"right", Popup_Right, vcl::paLeft, false, {60, 0}},
    {"right with a double border", Popup_Right, vcl::paLeft, true, {58, 1}},
    {"bottom", Popup_Bottom, vcl::paLeft, false, {0, 24}},
    {"bottom with a double border", Popup_Bottom, vcl::paLeft, true, {1, 22}},
    {"bottom, menu aligned right", Popup_Bottom, vcl::paRight, false, {59, 24}},
    {"bottom, menu centred", Popup_Bottom, vcl::paCenter, false, {30, 24}},
    {"top", Popup_Top, vcl::paLeft, true, {1, 2}},
};

TEST_F(QuickBtn, ClassicButtonsAttachTheirMenusToTheEdge) {
  btn->SetStyle(FS_Gol3D);
  for (const auto& c : kAnchorCases) {
    SCOPED_TRACE(c.name);
    btn->SetOptions(c.border ? TTransBtnOptions{tbBorder} : TTransBtnOptions{});
    int edge = 0;
    EXPECT_EQ(btn->PopupAnchor(c.align, c.menuAlign, &edge), c.expected);
    EXPECT_EQ(edge, c.border ? 58 : 60);
  }
}

TEST_F(QuickBtn, VectorButtonsAttachTheirMenusToTheStraightPartOfTheEdge) {
  btn->SetStyle(FS_Sober);
  btn->SetAllCorners(BC_Rounded_Full);
  btn->SetBorderStyleEx({bsxSingle});
  int edge = 0;
  const TPoint p = btn->PopupAnchor(Popup_Bottom, vcl::paLeft, &edge);
  EXPECT_GT(p.X, 4) << "past the rounded corner";
  EXPECT_LT(edge, 60 - 8);
  EXPECT_EQ(p.Y, 24);
}

TEST_F(QuickBtn, FlatCornersWhileTheMenuIsOpenAndBackAfterwards) {
  gSeen = {};
  // Corners are numbered clockwise from the top left, so 2 is bottom right and 3 bottom left. They
  // are copied while the menu is open, since they have their own shapes back once ShowPopup
  // returns. Popup_Bottom squares 2 and would square 3 but for its bulge; Popup_Right squares 1
  // and 2.
  uint8_t seen[4] = {};
  gSeen.during = [&](TCustomQuickBtn* b) {
    for (int i = 0; i < 4; ++i) seen[i] = b->Corner(i);
  };
  OpenButtonMenu = &RecordMenu;
  auto* menu = new vcl::TPopupMenu(owner);
  btn->SetStyle(FS_Sober);
  btn->SetAllCorners(BC_Rounded_Medium);
  btn->SetBottomLeftCorner(BC_Bulge_H);
  btn->SetOptions({tbFlatCornersOnPopup});
  btn->ShowPopup(menu, Popup_Bottom);
  EXPECT_EQ(seen[0], BC_Rounded_Medium);
  EXPECT_EQ(seen[1], BC_Rounded_Medium);
  EXPECT_EQ(seen[2], BC_Square) << "the corners the menu attaches to";
  EXPECT_EQ(seen[3], BC_Bulge_H) << "a bulge stays";
  EXPECT_EQ(btn->Corner(2), BC_Rounded_Medium);
  btn->SetOptions2({tbKeepStateOnPopup});
  btn->ShowPopup(menu, Popup_Right);
  EXPECT_FALSE(gSeen.downWhileOpen) << "kept its state";
  EXPECT_EQ(seen[1], BC_Square);
  EXPECT_EQ(seen[2], BC_Square);
  EXPECT_EQ(seen[3], BC_Bulge_H);
}

TEST_F(QuickBtn, AButtonFreedHiddenOrDisabledWhileItsMenuIsOpenCrashesNothing) {
  OpenButtonMenu = &RecordMenu;
  auto* menu = new vcl::TPopupMenu(owner);
  // The fourth action frees the menu and leaves the button, so the button must not write the
  // borrowed settings back into it. That lambda takes menu by reference, so it frees the one of
  // the current round.
  const std::function<void(TCustomQuickBtn*)> acts[] = {
      [](TCustomQuickBtn* b) { TObject::Free(b); }, [](TCustomQuickBtn* b) { b->Hide(); },
      [](TCustomQuickBtn* b) { b->SetEnabled(false); }, [&](TCustomQuickBtn*) { TObject::Free(menu); }};
  for (const auto& act : acts) {
    SCOPED_TRACE(&act - acts);
    gSeen = {};
    gSeen.during = act;
    TQuickBtn* b = Button(80, 10, 60, 24);
    vcl::TControlWatch watch(b);
    if (!menu) menu = new vcl::TPopupMenu(owner);
    vcl::TPopupMenu* current = menu;
    vcl::TComponent* menuWatch = menu;
    (void)menuWatch;
    b->SetPopupMenu(current);
    b->SetPopupButton(vcl::mbLeft);
    b->SetPopupAlign(Popup_Bottom);
    Press(100, 20);
    Release(100, 20);
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(QuickCaptureControl(), nullptr);
    if (watch.Alive()) {
      EXPECT_FALSE(b->Down());
      TObject::Free(b);
    }
    // std::function objects cannot be compared with each other, but each lambda has its own type,
    // so the type tells whether this round freed the menu. Clearing the pointer makes a later
    // round create a new one.
    if (act.target_type() == acts[3].target_type()) menu = nullptr;
    UpdateWindow(root->Handle());
    Pump();
  }
}

TEST_F(QuickBtn, ARightPressOpensTheMenuUnlessItIsTheNormalContextMenu) {
  gSeen = {};
  OpenButtonMenu = &RecordMenu;
  auto* menu = new vcl::TPopupMenu(owner);
  btn->SetPopupMenu(menu);  // PopupAlign Popup_Right, PopupButton mbRight
  Send(WM_RBUTTONDOWN, 20, 20, MK_RBUTTON);
  Send(WM_RBUTTONUP, 20, 20, 0);
  EXPECT_EQ(gSeen.calls, 1);
  EXPECT_EQ(gSeen.screen, btn->ClientToScreen({60, 0}));
  EXPECT_EQ(btn->Perform(CM_QUERYBUTTONPOPUP), 0);
  // With Popup_Normal the button gives its menu out through GetPopupMenu and opens nothing itself.
  // The options button above, attached to an edge, withholds it there, so one press cannot open
  // two menus.
  btn->SetPopupAlign(Popup_Normal);
  EXPECT_EQ(btn->GetPopupMenu(), menu);
  Send(WM_RBUTTONDOWN, 20, 20, MK_RBUTTON);
  EXPECT_EQ(gSeen.calls, 1) << "the standard context menu takes it";
  Send(WM_RBUTTONUP, 20, 20, 0);
}

void MoveMenu(void*, TCustomQuickBtn*, TPoint& p) { p = {5, 7}; }

TEST_F(QuickBtn, BeforePopupMayMoveThePointAndTheFrameworkMenuIsShown) {
  // Static because the hook is a plain function pointer, which a lambda with captures cannot
  // become. OpenButtonMenu is left alone here, so the call goes through the real path; returning 0
  // means nothing was chosen. TearDown removes the hook.
  static TPoint tracked;
  vcl::SetTrackPopupMenuProc([](HMENU, UINT, int x, int y, HWND) -> UINT {
    tracked = {x, y};
    return 0;
  });
  auto* menu = new vcl::TPopupMenu(owner);
  btn->SetPopupMenu(menu);
  btn->BeforePopup = TBeforePopup(&MoveMenu, nullptr);
  Send(WM_RBUTTONDOWN, 20, 20, MK_RBUTTON);
  Send(WM_RBUTTONUP, 20, 20, 0);
  EXPECT_EQ(tracked, btn->ClientToScreen({5, 7}));
}

// ---- glyphs ----

struct TCellCase {
  TTransBtnOptions options;
  int down, disabled, over;
};

// Cells present in the strip are packed in the order up, down, disabled, over, and a missing one
// falls back to 0. With down and over but no disabled cell, over is 2; with all four it is 3. The
// exception is over alone, where down shares cell 1 with it.
TEST_F(QuickBtn, GlyphCellsFollowTheOptions) {
  const TCellCase cases[] = {
      {{}, 0, 0, 0},
      {{tbHasDownGlyph}, 1, 0, 0},
      {{tbHasDisabledGlyph}, 0, 1, 0},
      {{tbHasDownGlyph, tbHasDisabledGlyph}, 1, 2, 0},
      {{tbHasOnOverGlyph}, 1, 0, 1},
      {{tbHasDownGlyph, tbHasOnOverGlyph}, 1, 0, 2},
      {{tbHasDownGlyph, tbHasDisabledGlyph, tbHasOnOverGlyph}, 1, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.Mask());
    btn->SetOptions(c.options);
    EXPECT_EQ(btn->DownCell(), c.down);
    EXPECT_EQ(btn->DisabledCell(), c.disabled);
    EXPECT_EQ(btn->OverCell(), c.over);
  }
}

// A strip of solid cells, one colour each.
TDIBmp* Strip(const std::vector<TDIBColor>& colors, int cell) {
  // Cells lie side by side: four colours at 16 give a 64 by 16 bitmap, with cell i starting at i *
  // 16. The caller owns the result; the tests delete it right after SetGlyph, so the button must
  // not depend on it.
  auto* s = new TDIBmp(cell * static_cast<int>(colors.size()), cell, 32);
  for (size_t i = 0; i < colors.size(); ++i)
    s->FillRect({static_cast<int>(i) * cell, 0, static_cast<int>(i + 1) * cell, cell}, colors[i]);
  s->SetCVCount(static_cast<int>(colors.size()));
  return s;
}

// Paints the control off screen, with no paint message needed. The background is opaque black, so
// a pixel the button leaves alone reads back as exactly 0xFF000000.
TDIBColor Painted(TQuickBtn* b, int x, int y) {
  TDIB dib(b->Width(), b->Height(), 32);
  dib.FillRect({0, 0, b->Width(), b->Height()}, 0xFF000000u);
  PaintControlToDIB(b, dib, 0, 0);
  return dib.GetPixel(x, y);
}

constexpr TDIBColor kUp = 0xFF2040C0, kDown = 0xFFC04020, kOff = 0xFF808080, kOver = 0xFF20C040;

TEST_F(QuickBtn, TheGlyphShowsTheCellOfItsState) {
  TDIBmp* strip = Strip({kUp, kDown, kOff, kOver}, 16);
  btn->SetOptions({tbHasDownGlyph, tbHasDisabledGlyph, tbHasOnOverGlyph, tbAutoSize});
  btn->SetGlyph(strip);
  delete strip;
  EXPECT_EQ(btn->Width(), 16) << "sized to one cell";
  EXPECT_EQ(btn->Height(), 16);
  EXPECT_EQ(Painted(btn, 8, 8), kUp);
  btn->Perform(vcl::CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(Painted(btn, 8, 8), kOver);
  btn->SetDown(true);
  // The mouse has not left when the button goes down, so this also shows that the down cell wins
  // over the hover cell.
  EXPECT_EQ(Painted(btn, 8, 8), kDown);
  btn->SetEnabled(false);
  EXPECT_EQ(Painted(btn, 8, 8), kOff);
}

TEST_F(QuickBtn, ABlendEffectCrossFadesTheDownCellByItsLevel) {
  TFancyLevel level(0);
  TDIBmp* strip = Strip({kUp, kDown}, 16);
  btn->SetOptions({tbHasDownGlyph, tbAutoSize});
  btn->SetGlyph(strip);
  delete strip;
  btn->SetFXType(FX_Blend);
  EXPECT_EQ(Painted(btn, 8, 8), kUp);
  btn->SetDown(true);
  EXPECT_EQ(Painted(btn, 8, 8), kDown);
  // Half way: every channel half way between the cells.
  btn->SetFXPos(kFXFull / 2);
  const TDIBColor mid = Painted(btn, 8, 8);
  // The three low bytes are compared and alpha is left out. In the byte at bit 0 the cells have
  // 192 and 32, so 112 is expected; at bit 8 both have 64, which stays. The tolerance of 2 allows
  // for rounding.
  for (int s = 0; s < 24; s += 8) {
    const int a = (kUp >> s) & 255, b = (kDown >> s) & 255, m = (mid >> s) & 255;
    EXPECT_NEAR(m, (a + b) / 2, 2) << "channel at bit " << s;
  }
}

TEST_F(QuickBtn, ButtonsShareTheStripOfTheirListAndOfTheirSourceButton) {
  auto* list = new TDIBmpList(owner);
  TDIBmp* strip = Strip({kUp, kDown}, 12);
  list->SetGlyph(strip);
  delete strip;
  btn->SetOptions({tbHasDownGlyph, tbAutoSize});
  btn->SetBmpList(list);
  EXPECT_EQ(btn->Glyph(), list->Glyph()) << "shared, not copied";
  EXPECT_EQ(btn->Width(), 12);
  // The follower names btn as its source and ends up, after Loaded, with the list's strip. Three
  // objects then share one bitmap held by the list, so freeing the list must clear both buttons,
  // not just the one it was set on.
  auto* follower = new TLoadable(owner);
  follower->SetOptions({tbHasDownGlyph});
  follower->SetBounds(100, 10, 12, 12);
  follower->SetParent(root);
  follower->SetSourceButton(btn);
  follower->Loaded();
  EXPECT_EQ(follower->Glyph(), list->Glyph());
  follower->SetDown(true);
  EXPECT_EQ(Painted(follower, 6, 6), kDown);
  // The list goes first: nobody paints from a freed strip.
  TObject::Free(list);
  EXPECT_FALSE(btn->HasGlyph());
  EXPECT_FALSE(follower->HasGlyph());
  Painted(follower, 6, 6);
}

// ---- painting and hit testing ----

TEST_F(QuickBtn, VectorButtonsPaintTheirShapeAndHitTestItWhenAsked) {
  btn->SetBounds(10, 10, 40, 20);
  btn->SetStyle(FS_Sober);
  btn->SetAllCorners(BC_Rounded_Full);
  btn->SetColor(0x00C08040);
  EXPECT_EQ(btn->Perform(vcl::CM_HITTEST, 0, MAKELPARAM(0, 0)), 1) << "the rectangle without the option";
  btn->SetPreciseHitTest(true);
  // With full rounding on a height of 20 the ends are half circles of radius 10, the left one
  // about (10, 10). The corner (0, 0) is about 14 away from that centre and so outside; (1, 10) is
  // 9 away and inside.
  EXPECT_EQ(btn->Perform(vcl::CM_HITTEST, 0, MAKELPARAM(0, 0)), 0) << "just outside the rounded corner";
  EXPECT_EQ(btn->Perform(vcl::CM_HITTEST, 0, MAKELPARAM(20, 10)), 1);
  EXPECT_EQ(btn->Perform(vcl::CM_HITTEST, 0, MAKELPARAM(1, 10)), 1) << "the round end's middle";
  const TDIBColor corner = Painted(btn, 0, 0), middle = Painted(btn, 20, 10);
  EXPECT_EQ(corner, 0xFF000000u) << "nothing painted outside the shape";
  EXPECT_NE(middle, 0xFF000000u);
  btn->SetDown(true);
  EXPECT_NE(Painted(btn, 20, 10), middle) << "down looks different";
}

TEST_F(QuickBtn, TheDropArrowIsDrawnOnlyWhileEnabled) {
  btn->SetBounds(10, 10, 40, 20);
  btn->SetStyle(FS_Gol3D);
  btn->SetOptions({tbDownArrow});
  btn->Font()->SetColor(vcl::clBlack);
  // Paints the button with and without tbDownArrow and counts the pixels that differ, so frame and
  // background cancel out. The option is set again before returning, so the second call starts
  // from the same state.
  auto arrowInk = [&] {
    TDIB dib(40, 20, 32);
    dib.FillRect({0, 0, 40, 20}, 0xFF000000u);
    PaintControlToDIB(btn, dib, 0, 0);
    TDIB plain(40, 20, 32);
    plain.FillRect({0, 0, 40, 20}, 0xFF000000u);
    btn->SetOptions({});
    PaintControlToDIB(btn, plain, 0, 0);
    btn->SetOptions({tbDownArrow});
    int differ = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) differ += dib.GetPixel(x, y) != plain.GetPixel(x, y);
    return differ;
  };
  EXPECT_GT(arrowInk(), 6);
  btn->SetEnabled(false);
  EXPECT_EQ(arrowInk(), 0);
}

TEST_F(QuickBtn, StyleSetsTransparencyAndTheCanvasHandleRule) {
  const struct {
    TBtnFrameStyle style;
    bool transparentOption, transparent, keepHandle;
  } cases[] = {
      {FS_Gol3D, false, false, false},     {FS_Gol3D, true, true, false},
      {FS_Transparent, false, true, false}, {FS_VectorTransparent, false, true, true},
      {FS_Sober, false, false, true},       {FS_Pad2Color, true, true, true},
  };
  // Rows one and two share a style, so there the option alone has to change the transparency. A
  // transparent style or the option is enough for qfTransparent, while qfKeepCanvasHandle follows
  // the style.
  for (const auto& c : cases) {
    SCOPED_TRACE(FrameStyleName(c.style));
    btn->SetOptions(c.transparentOption ? TTransBtnOptions{tbTransparent} : TTransBtnOptions{});
    btn->SetStyle(c.style);
    EXPECT_EQ((btn->QuickFlags & qfTransparent) != 0, c.transparent);
    EXPECT_EQ((btn->QuickFlags & qfKeepCanvasHandle) != 0, c.keepHandle);
  }
}

// A setting equal to its default is left out of a written form, as the form file test below shows,
// so changing one of these values can also change what saved forms mean.
TEST_F(QuickBtn, ConstructionDefaults) {
  auto* b = new TQuickBtn(owner);
  EXPECT_EQ(b->Options(), (TTransBtnOptions{tbHasDownGlyph, tbAutoSize}));
  EXPECT_TRUE(b->StayDown());
  EXPECT_EQ(b->BoundsRect(), TRect(0, 0, 32, 32));
  EXPECT_EQ(b->Max(), 1);
  EXPECT_EQ(b->Style(), FS_Bitmap);
  EXPECT_EQ(b->AccelKey(), 255);
  EXPECT_EQ(b->PopupAlign(), Popup_Right);
  EXPECT_EQ(b->PopupButton(), vcl::mbRight);
  EXPECT_EQ(b->BorderStyle(), bsDouble);
  EXPECT_TRUE(b->QuickFlags & qfNoFlicker);
  EXPECT_FALSE(b->ControlStyle.Contains(vcl::csClickEvents));
  EXPECT_FALSE(b->ControlStyle.Contains(vcl::csDoubleClicks));
  TObject::Free(b);
}

}  // namespace

namespace {

// Buttons painted one after another into one bitmap at their places, as a root paints
// its controls: each shape lands where its button is.
TEST_F(QuickBtn, VectorButtonsPaintedSideBySideIntoOneBitmapEachShowTheirShape) {
  TDIB page(200, 100, 32);
  page.FillRect({0, 0, 200, 100}, 0xFF000000u);
  std::vector<TQuickBtn*> row;
  for (int i = 0; i < 3; ++i) {
    // The buttons start at x 10, 70 and 130 and are 50 wide, with gaps of 10. The point tested
    // later is a centre, (35, 60) for the first; a shape drawn at another button's place would
    // leave its own centre black.
    TQuickBtn* b = Button(10 + 60 * i, 50, 50, 20);
    b->SetStyle(FS_Sober);
    b->SetColor(0x00C08040);
    b->SetCaption(L"Text");
    b->SetParentFont(false);
    b->QuickFont()->SetSize(9);
    b->SetAllCorners(BC_Rounded_Medium);
    b->SetBorderStyleEx({bsxSingle});
    b->SetFXType(FX_Blend);
    row.push_back(b);
  }
  for (TQuickBtn* b : row) PaintControlToDIB(b, page, b->Left(), b->Top());
  for (TQuickBtn* b : row) {
    SCOPED_TRACE(b->Left());
    EXPECT_NE(page.GetPixel(b->Left() + 25, b->Top() + 10), 0xFF000000u);
  }
}

}  // namespace

namespace {

// The caption reaches the bitmap: a captioned button differs from a blank one only
// inside its text rectangle.
TEST_F(QuickBtn, TheCaptionIsDrawnInsideTheButton) {
  btn->SetBounds(10, 10, 80, 24);
  btn->SetStyle(FS_Gol3D);
  btn->Font()->SetColor(vcl::clBlack);
  btn->QuickFont()->SetName(L"P_Normal");
  int w = 0, h = 0;
  btn->QuickFont()->TextExtent(L"Caption", 0, w, h);
  ASSERT_GT(w, 0) << "the font measures";
  TDIB blank(80, 24, 32), text(80, 24, 32);
  blank.FillRect({0, 0, 80, 24}, 0xFF000000u);
  text.FillRect({0, 0, 80, 24}, 0xFF000000u);
  PaintControlToDIB(btn, blank, 0, 0);
  btn->SetCaption(L"Caption");
  PaintControlToDIB(btn, text, 0, 0);
  TRect ink;
  // Grows a box around the pixels that differ; Right and Bottom lie one past the last such pixel.
  // The box's middle is then compared with 40, half the width of 80.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 80; ++x)
      if (blank.GetPixel(x, y) != text.GetPixel(x, y)) ink = ink.IsEmpty() ? TRect(x, y, x + 1, y + 1)
                                                                          : TRect(std::min(ink.Left, x), std::min(ink.Top, y),
                                                                                  std::max(ink.Right, x + 1), std::max(ink.Bottom, y + 1));
  ASSERT_FALSE(ink.IsEmpty()) << "text was drawn";
  EXPECT_GE(ink.Left, 2) << "inside the spacing";
  EXPECT_LE(ink.Right, 78);
  EXPECT_NEAR((ink.Left + ink.Right) / 2.0, 40, 3) << "centred";
}

}  // namespace

namespace {

// (Input through the system's queue is left out: the cursor is shared by the test
// processes that run side by side.)
}  // namespace

namespace {

// Touch contacts from the engine: a tap clicks once (the mouse messages the system makes
// of it are ignored), ends with no hover, and a tap's blink of a blend effect comes back.
TEST_F(QuickBtn, ATouchTapClicksOnceAndLeavesNoHover) {
  ASSERT_NE(TouchEngine, nullptr);
  // Contacts find their control by screen position: this window must be the one there.
  SetWindowPos(host.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  TFancyLevel level(0);
  btn->ControlStyle.Include(vcl::csTouch);
  btn->SetFXType(FX_Blend);
  const TPoint p = btn->ClientToScreen({20, 12});
  auto input = [&](DWORD flags) {
    TOUCHINPUT in{};
    // TOUCHINPUT positions are in hundredths of a pixel, hence the factor 100. The same dwID in
    // both calls makes the down and the up one contact.
    in.x = p.X * 100, in.y = p.Y * 100;
    in.dwID = 7;
    in.dwFlags = flags;
    TouchEngine->ProcessInputs(root, &in, 1);
  };
  input(TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY);
  EXPECT_TRUE(btn->Down());
  EXPECT_TRUE(btn->Hover());
  // What Windows makes of the touch: mouse events marked as touch, without the toolkit's mark.
  btn->MouseDown(vcl::mbLeft, {vcl::ssLeft, vcl::ssTouch}, 20, 12);
  btn->MouseUp(vcl::mbLeft, {vcl::ssTouch}, 20, 12);
  EXPECT_TRUE(btn->Down()) << "the system's own release is ignored";
  EXPECT_EQ(clicks, 0);
  input(TOUCHEVENTF_UP | TOUCHEVENTF_PRIMARY);
  EXPECT_FALSE(btn->Down());
  EXPECT_FALSE(btn->Hover());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(btn->FXPos(), 0);
}

TEST_F(QuickBtn, MadeUpGlyphsForDisabledAndHoverStates) {
  TDIBmp* strip = Strip({kUp}, 16);
  btn->SetOptions({tbAutoSize, tbAutoDisabledGlyph, tbAutoOnOverGlyph});
  btn->SetGlyph(strip);
  delete strip;
  btn->Perform(vcl::CM_MOUSEENTER, 0, 0);
  const TDIBColor over = Painted(btn, 8, 8);
  // Worked for kUp: a channel of 32 becomes 32 + 223 / 4 = 87, and one of 192 becomes 192 + 63 / 4
  // = 207.
  for (int s = 0; s < 24; s += 8) {
    const int up = (kUp >> s) & 255;
    EXPECT_NEAR((over >> s) & 255, up + (255 - up) / 4, 2) << "a quarter of the way to white, bit " << s;
  }
  btn->Perform(vcl::CM_MOUSELEAVE, 0, 0);
  btn->SetEnabled(false);
  const TDIBColor off = Painted(btn, 8, 8);
  // Painted fills with black first, so fading to 100 / 256 simply scales the channel: 32 gives 12
  // and 192 gives 75.
  for (int s = 0; s < 24; s += 8)
    EXPECT_NEAR((off >> s) & 255, ((kUp >> s) & 255) * 100 / 256, 2) << "faded over black, bit " << s;
  // The button is still disabled here, so the base cell appears because the option is gone, not
  // because the state changed.
  btn->SetOptions({tbAutoSize});
  EXPECT_EQ(Painted(btn, 8, 8), kUp) << "without the options the base cell shows";
}

}  // namespace

namespace {

// A panel that form files can name as their root.
class TBtnPanel : public TQuickCustomControl {
  VCL_DECLARE_CLASS(TBtnPanel, TQuickCustomControl)
 public:
  explicit TBtnPanel(vcl::TComponent* owner) : TQuickCustomControl(owner) {
    ControlStyle.Include(vcl::csAcceptsControls);
    SetPaintRoot(this, true);
  }
  TQuickBtn* OptionsBtn = nullptr;
};
VCL_DEFINE_CLASS(TBtnPanel)
void TBtnPanel::DeclareProperties(vcl::TClassDecl<TBtnPanel>& d) {
  // Links the name OptionsBtn in the form text to the member, so that reading a form sets the
  // pointer; without it the test would find nullptr.
  d.Field<&TBtnPanel::OptionsBtn>("OptionsBtn");
}

// The editor's options button as its form file gives it (its menu lives in another
// module and is bound by the editor).
constexpr const char* kOptionsForm = R"(object Panel: TBtnPanel
  object OptionsBtn: TQuickBtn
    Left = 480
    Top = 55
    Width = 11
    Height = 16
    Color = 14473424
    Options = [tbDirectClick, tbHasDownGlyph, tbAutoSize, tbTransparent, tbDownArrow]
    Style = FS_VectorTransparent
    Spacing = 1
    FXType = FX_Blend
    FXWhen = FX_OnOver
    HotMargins = True
    PopupAlign = Popup_Bottom
    PopupButton = mbLeft
  end
end
)";

TEST_F(QuickBtn, TheOptionsButtonReadFromItsFormFileKeepsEverySettingAndWritesOnlyThose) {
  TBtnPanel panel(nullptr);
  vcl::ReadComponentText(kOptionsForm, &panel);
  TQuickBtn* b = panel.OptionsBtn;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->BoundsRect(), TRect(480, 55, 491, 71));
  EXPECT_EQ(b->Options(),
            (TTransBtnOptions{tbDirectClick, tbHasDownGlyph, tbAutoSize, tbTransparent, tbDownArrow}));
  EXPECT_EQ(b->Style(), FS_VectorTransparent);
  EXPECT_TRUE(b->QuickFlags & qfTransparent);
  EXPECT_EQ(b->Spacing(), 1);
  EXPECT_EQ(b->FXType(), FX_Blend) << "an effect set in the file is kept by the arrow defaults";
  EXPECT_EQ(b->FXWhen(), FX_OnOver);
  EXPECT_TRUE(b->HotMargins());
  EXPECT_EQ(b->PopupAlign(), Popup_Bottom);
  EXPECT_EQ(b->PopupButton(), vcl::mbLeft);
  EXPECT_TRUE(b->StayDown()) << "Options2 keeps its default";
  EXPECT_FALSE(b->GlyphTrimmed()) << "nothing to trim to without a glyph";

  const std::string text = vcl::WriteComponentText(&panel);
  for (const char* line : {"Options = [tbDirectClick, tbHasDownGlyph, tbAutoSize, tbTransparent, tbDownArrow]",
                           "Style = FS_VectorTransparent", "Spacing = 1", "FXType = FX_Blend", "FXWhen = FX_OnOver",
                           "PopupAlign = Popup_Bottom", "PopupButton = mbLeft", "HotMargins = True"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // The exact spellings matter: a bare Down would be found in tbHasDownGlyph on the Options line,
  // and BorderStyle without its blank would match longer names that begin with it.
  for (const char* absent : {"Options2", "AccelKey", "FXAttack", "BorderStyle ", "AllCorners", "NumGlyphs",
                             "StayDown", "Down ="})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " is at its default\n" << text;

  // Read back, the same button.
  TBtnPanel again(nullptr);
  vcl::ReadComponentText(text, &again);
  EXPECT_EQ(again.OptionsBtn->Options(), b->Options());
  EXPECT_EQ(again.OptionsBtn->PopupAlign(), Popup_Bottom);
}

}  // namespace

namespace {

// A quick second click arrives as a double click; the button takes it as a press, so a
// toggle quickly clicked twice ends where it started.
TEST_F(QuickBtn, ADoubleClickIsASecondPress) {
  btn->SetStayDown(true);
  ClickAt(20, 20);
  // Windows sends this in place of the second WM_LBUTTONDOWN. If the button ignored it, the toggle
  // would stay down after one click; taken as a press it goes 1, 1, 0, 0 over the four messages,
  // with two clicks.
  Send(WM_LBUTTONDBLCLK, 20, 20, MK_LBUTTON);
  Release(20, 20);
  EXPECT_FALSE(btn->Down());
  EXPECT_EQ(clicks, 2);
}

}  // namespace
