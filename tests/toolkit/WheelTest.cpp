// Knobs on real windows under Wine: drags, wheel notches and reset gestures through
// mouse messages posted to the panel's window with the system pointer, the wrap of the
// hidden pointer and its return, a drag cut off by a lost capture, touch through fed
// contact records, gestures, smoothing of the shown position, and one-knob repaints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TouchTools.h"
#include "tests/toolkit/QuickControlsTestKit.h"
#include "tests/toolkit/WheelTestKit.h"
#include "toolkit/QuickTimers.h"

namespace {

using namespace tktest;
using namespace wheeltest;
using vcl::TComponent;
using vcl::TObject;
using vcltest::Pump;
using vcltest::THostWindow;

constexpr double kPi = 3.14159265358979323846;

const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

using Events = std::vector<std::string>;

// Records a knob's events with the value each one saw.
struct TListener {
  void Changed(TObject* s) { log.push_back("change " + std::to_string(static_cast<TCustomWheel*>(s)->Value())); }
  void Released(TObject* s) { log.push_back("release " + std::to_string(static_cast<TCustomWheel*>(s)->Value())); }
  Events log;
};

// The pointer's show count (ShowCursor's counter).
int CursorCount() {
  const int c = ShowCursor(TRUE);
  ShowCursor(FALSE);
  return c - 1;
}

// The pointer the drags read and place. Test processes run side by side and share the
// system's pointer, so each one gives the knobs a pointer of its own through the drag's
// hooks; the messages stay real ones posted to the panel's window.
POINT gPointer{};
BOOL HookGet(POINT* p) {
  *p = gPointer;
  return TRUE;
}
BOOL HookSet(int x, int y) {
  gPointer = {x, y};
  return TRUE;
}
POINT CursorPos() { return gPointer; }
void SetPointer(int x, int y) { gPointer = {x, y}; }

class Wheel : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFancyAnimations(0);  // hover and press effects jump: figures stay exact
    RelativeDragGetCursorPos = HookGet;
    RelativeDragSetCursorPos = HookSet;
    owner = new TComponent(nullptr);
    root = new TRootPanel(owner);
    root->SetBounds(0, 0, 300, 200);
    root->SetParentWindow(host.hwnd);
    knob = new TVectorWheel(owner);
    knob->SetLeft(40);
    knob->SetTop(60);
    AsThreshold(knob);
    knob->SetOptions({});  // no smoothing: the shown position follows at once
    knob->SetParent(root);
    knob->OnChange = vcl::MakeEvent<&TListener::Changed>(&events);
    knob->OnRelease = vcl::MakeEvent<&TListener::Released>(&events);
    Pump();
    UpdateWindow(root->Handle());
    Pump();
  }
  void TearDown() override {
    TObject::Free(owner);
    Pump();
    SetFancyAnimations(2);
    SetKeys(0);
    RelativeDragGetCursorPos = nullptr;
    RelativeDragSetCursorPos = nullptr;
  }
  // Client point of the knob -> screen.
  POINT Screen(int x, int y) {
    POINT p{knob->Left() + x, knob->Top() + y};
    ClientToScreen(root->Handle(), &p);
    return p;
  }
  void Post(UINT msg, WPARAM keys, POINT screen) {
    POINT c = screen;
    ScreenToClient(root->Handle(), &c);
    PostMessageW(root->Handle(), msg, keys, MAKELPARAM(c.x, c.y));
    Pump();
  }
  // Presses at the knob's centre with the pointer there.
  void Press(UINT msg = WM_LBUTTONDOWN, WPARAM keys = MK_LBUTTON, int x = 23, int y = 20) {
    const POINT p = Screen(x, y);
    SetPointer(p.x, p.y);
    Pump();
    Post(msg, keys, p);
  }
  // Moves the pointer by (dx, dy) in steps of at most Step pixels, a move message each.
  void Move(int dx, int dy, WPARAM keys = MK_LBUTTON, int step = 16) {
    while (dx || dy) {
      const int sx = std::clamp(dx, -step, step), sy = std::clamp(dy, -step, step);
      const POINT p = CursorPos();
      SetPointer(p.x + sx, p.y + sy);
      Post(WM_MOUSEMOVE, keys, {p.x + sx, p.y + sy});
      dx -= sx, dy -= sy;
    }
  }
  void Release(UINT msg = WM_LBUTTONUP, WPARAM keys = 0) { Post(msg, keys, CursorPos()); }
  // Alt as the keyboard state reports it to the messages.
  static void SetKeys(int altDown) {
    BYTE k[256];
    GetKeyboardState(k);
    k[VK_MENU] = altDown ? 0x80 : 0;
    k[VK_LMENU] = altDown ? 0x80 : 0;
    SetKeyboardState(k);
  }

  THostWindow host{200, 200, 320, 220};
  TComponent* owner;
  TRootPanel* root;
  TVectorWheel* knob;
  TListener events;
};

TEST_F(Wheel, VerticalDragsMoveTheValueByMoveSpeedOverSixteenPerPixelAndCtrlDividesBySlowMotionDiv) {
  struct Case {
    int moveSpeed, slow, start, dy;
    WPARAM extra;
    int expect;
  } cases[] = {
      {50, 4, -600, -64, 0, -400},            // the Threshold knob: 64 pixels up give 200
      {50, 4, -600, -64, MK_CONTROL, -550},   // with Ctrl 50
      {50, 4, -300, 64, 0, -500},             // down decreases
      {50, 4, -600, -400, 0, 0},              // clamped at Max
      {10, 4, 10, -32, 0, 30},                // Ratio: 20 per 32 pixels
      {150, 4, 150, -20, MK_CONTROL, 197},    // Attack, fine: 20 x 150 / 64 = 46.875, rounded
      {1, 4, 0, -64, 0, 4},                   // Type: 1/16 per pixel
      {32, 1, 0, -8, MK_CONTROL, 16},         // SlowMotionDiv 1: fine is normal speed
  };
  for (const Case& c : cases) {
    knob->SetMin(-600);
    knob->SetMax(4000);
    knob->SetMoveSpeed(c.moveSpeed);
    knob->SetSlowMotionDiv(c.slow);
    knob->SetValue(c.start);
    if (c.start == -600 && c.dy == -400) knob->SetMax(0);
    events.log.clear();
    const POINT pressed = Screen(23, 20);
    Press(WM_LBUTTONDOWN, MK_LBUTTON | c.extra);
    EXPECT_EQ(knob->DragMode(), 1);
    Move(0, c.dy, MK_LBUTTON | c.extra);
    const int expect = c.expect;
    EXPECT_EQ(knob->Value(), expect) << c.moveSpeed << " " << c.dy << " ctrl " << (c.extra != 0);
    Release();
    EXPECT_EQ(knob->DragMode(), 0);
    const POINT back = CursorPos();
    EXPECT_EQ(back.x, pressed.x);
    EXPECT_EQ(back.y, pressed.y);
    ASSERT_FALSE(events.log.empty());
    EXPECT_EQ(events.log.back(), "release " + std::to_string(expect));
  }
}

TEST_F(Wheel, TheHiddenPointerWrapsInsideTheMonitorAndTheValueCountsEveryPixel) {
  knob->SetMax(4000);
  knob->SetMoveSpeed(16);  // one value per pixel
  knob->SetSlowMotionDiv(1);
  knob->SetValue(0);
  const int shown = CursorCount();
  RECT clipBefore{};
  GetClipCursor(&clipBefore);
  const POINT pressed = Screen(23, 20);
  Press();
  EXPECT_EQ(CursorCount(), shown - 1);  // hidden while dragging
  RECT clip{};
  GetClipCursor(&clip);
  EXPECT_TRUE(clip.left > clipBefore.left || clip.top > clipBefore.top);  // held on the monitor
  const RECT wrap = RelativeDragWrapRect();
  ASSERT_GT(wrap.bottom - wrap.top, 64);
  // Far more than the distance to the top of the wrap rectangle, in large steps.
  const int travel = (pressed.y - wrap.top) + 3 * (wrap.bottom - wrap.top) / 2;
  bool wrapped = false;
  int moved = 0;
  while (moved < travel) {
    const int step = std::min(24, travel - moved);
    const POINT before = CursorPos();
    Move(0, -step, MK_LBUTTON, 24);  // a pointer never jumps past the screen's edge
    moved += step;
    if (CursorPos().y > before.y) wrapped = true;
    EXPECT_GE(CursorPos().y, wrap.top);
  }
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(knob->Value(), std::min(4000, travel));
  Release();
  EXPECT_EQ(CursorCount(), shown);
  EXPECT_EQ(CursorPos().x, pressed.x);
  EXPECT_EQ(CursorPos().y, pressed.y);
  EXPECT_FALSE(RelativeDragRunning());
  GetClipCursor(&clip);
  EXPECT_TRUE(EqualRect(&clip, &clipBefore));  // the clip in force before is back
}

TEST_F(Wheel, ADragEndsCleanlyWhenAnotherWindowTakesTheCapture) {
  knob->SetValue(-600);
  const int shown = CursorCount();
  const POINT pressed = Screen(23, 20);
  Press();
  Move(0, -32);
  EXPECT_EQ(knob->Value(), -500);
  THostWindow other(600, 200, 50, 50);
  SetCapture(other.hwnd);
  Pump();
  EXPECT_EQ(knob->DragMode(), 0);
  EXPECT_FALSE(knob->Pressed());
  EXPECT_FALSE(RelativeDragRunning());
  EXPECT_EQ(CursorCount(), shown);
  EXPECT_EQ(CursorPos().x, pressed.x);
  EXPECT_EQ(CursorPos().y, pressed.y);
  ASSERT_FALSE(events.log.empty());
  EXPECT_EQ(events.log.back(), "release -500");
  ReleaseCapture();
  Pump();
  // The knob takes the next press as usual.
  Press();
  EXPECT_EQ(knob->DragMode(), 1);
  Release();
}

TEST_F(Wheel, ReleaseFiresOnlyWhenTheDragChangedTheValueOrTheKnobAsksForIt) {
  struct Case {
    bool needRelease;
    int dy1, dy2;
    Events tail;
  } cases[] = {
      {false, -32, 32, {"change -600"}},           // back to the start value: no release
      {true, -32, 32, {"change -600", "release -600"}},
      {false, 0, 0, {}},                           // a click without motion: nothing
      {true, 0, 0, {"release -600"}},
      {false, -32, 0, {"change -500", "release -500"}},
  };
  for (const Case& c : cases) {
    knob->SetValue(-600);
    knob->SetOptions(c.needRelease ? TWheelOptions{wwNeedRelease} : TWheelOptions{});
    events.log.clear();
    Press();
    if (c.dy1) Move(0, c.dy1, MK_LBUTTON, 32);
    if (c.dy2) Move(0, c.dy2, MK_LBUTTON, 32);
    Release();
    Events tail(events.log.end() - std::min(events.log.size(), c.tail.size()), events.log.end());
    EXPECT_EQ(tail, c.tail) << c.needRelease << " " << c.dy1 << " " << c.dy2;
    if (c.tail.empty()) {
      EXPECT_TRUE(events.log.empty());
    }
  }
}

TEST_F(Wheel, MiddleClickAndAltClickResetToTheDefault) {
  struct Case {
    UINT down, up;
    WPARAM keys;
    bool alt;
    int32_t defaultValue, start;
    Events expect;
    int dragMode;
  } cases[] = {
      {WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, false, 0, -300, {"change 0", "release 0"}, 0},
      {WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, false, 0, 0, {"release 0"}, 0},  // already there
      {WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, false, NoDefaultValue, -300, {}, 0},
      {WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, true, -100, -300, {"change -100", "release -100"}, 0},
      {WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, true, NoDefaultValue, -300, {}, 1},  // Alt: a plain drag
  };
  for (const Case& c : cases) {
    knob->SetDefaultValue(c.defaultValue);
    knob->SetValue(c.start);
    events.log.clear();
    SetKeys(c.alt);
    Press(c.down, c.keys);
    EXPECT_EQ(knob->DragMode(), c.dragMode);
    EXPECT_FALSE(RelativeDragRunning() && c.dragMode == 0);
    SetKeys(0);
    Release(c.up);
    EXPECT_EQ(events.log, c.expect) << c.down << " alt " << c.alt << " default " << c.defaultValue;
    EXPECT_EQ(knob->DragMode(), 0);
  }
}

// A panel that hands wheel notches to the control under the pointer, as the toolkit's
// panels do.
class TWheelPanel : public TRootPanel {
 public:
  using TRootPanel::TRootPanel;
  void Dispatch(vcl::TMessage& m) override {
    if (m.Msg == vcl::CM_MOUSEWHEEL && ForwardMouseWheel(this, m, true)) return;
    TRootPanel::Dispatch(m);
  }
};

TEST_F(Wheel, WheelNotchesStepByMoveSpeedAndAlwaysRelease) {
  auto* panel = new TWheelPanel(owner, false);
  panel->SetBounds(0, 0, 300, 200);
  panel->SetParent(root);
  knob->SetParent(panel);
  Pump();
  struct Case {
    int32_t min, max, start, moveSpeed;
    TWheelOptions options;
    int delta;
    bool alt;
    int32_t expect;
    Events events;
  } cases[] = {
      {0, 65536, 1000, 32, {}, 120, false, 1240, {"change 1240", "release 1240"}},  // one notch, 240
      {-600, 0, -100, 50, {}, -120, false, -475, {"change -475", "release -475"}},
      {-600, 0, 0, 50, {}, 120, false, 0, {"release 0"}},  // at the end: still a release
      {0, 9, 9, 1, {wwEndless}, 15, false, 0, {"change 0", "release 0"}},  // one step wraps
      {0, 9, 0, 1, {wwEndless}, -15, false, 9, {"change 9", "release 9"}},
      {0, 9, 9, 1, {wwEndless}, 120, false, 6, {"change 6", "release 6"}},  // a notch: 7 steps
      {0, 100, 10, 32, {wwPause}, 120, false, 50, {"change 50", "release 50"}},  // stops at the pause
      {0, 100, 10, 32, {wwPause}, 120, true, 50, {"change 50", "release 50"}},   // Alt: to the next pause
      {0, 100, 50, 32, {wwPause}, 120, true, 100, {"change 100", "release 100"}},
  };
  for (const Case& c : cases) {
    knob->SetOptions(c.options);
    knob->SetMin(c.min);
    knob->SetMax(c.max);
    knob->SetDefaultValue(50);
    knob->SetValue(c.start);
    knob->SetMoveSpeed(c.moveSpeed);
    events.log.clear();
    SetKeys(c.alt);
    const POINT p = Screen(23, 20);
    SetPointer(p.x, p.y);
    Pump();
    SendMessageW(panel->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)), MAKELPARAM(p.x, p.y));
    Pump();
    SetKeys(0);
    EXPECT_EQ(knob->Value(), c.expect) << c.min << ".." << c.max << " from " << c.start << " delta " << c.delta;
    EXPECT_EQ(events.log, c.events) << c.start << " delta " << c.delta;
  }
}

TEST_F(Wheel, RightClickAndCtrlClickOnTheCtrlKeySetTheValueFromTheAngle) {
  struct Case {
    double angle;  // of the point, counter-clockwise from the right
    int32_t expect;
  } cases[] = {
      {kPi / 2, -300},                 // straight up: the middle of the range
      {4.263589859008789 - 0.05, -594},        // just inside the start of the sweep
      {5.161188125610352 - 2 * kPi + 0.05, -6},  // just inside its end
      {3 * kPi / 2, 0},                // in the gap below: past the end, limited to Max
  };
  for (const Case& c : cases) {
    knob->SetValue(-150);
    events.log.clear();
    const double x = knob->CentreX() + 15 * std::cos(c.angle), y = knob->CentreY() - 15 * std::sin(c.angle);
    Press(WM_RBUTTONDOWN, MK_RBUTTON, int(std::lround(x)), int(std::lround(y)));
    Release(WM_RBUTTONUP);
    int32_t v = 0;
    ASSERT_EQ(knob->ValueFromPoint(int(std::lround(x)), int(std::lround(y)), v), 1);
    EXPECT_NEAR(knob->Value(), c.expect, 12) << c.angle;  // the point is rounded to a pixel
    EXPECT_EQ(knob->Value(), v);
    ASSERT_FALSE(events.log.empty());
    EXPECT_EQ(events.log.back(), "release " + std::to_string(v));
  }
  knob->SetOptions({wwNoRightClick});
  knob->SetValue(-150);
  int32_t v = 0;
  EXPECT_EQ(knob->ValueFromPoint(23, 0, v), 0);
}

TEST_F(Wheel, TheHotBandsOfAnIncModeKnobRepeatTowardsTheirSideAndStopAtTheStartValue) {
  knob->SetOptions({wwIncMode});
  knob->SetMoveSpeed(16);
  knob->SetValue(-300);
  // The top band steps up while pressed.
  const POINT top = Screen(23, 1);
  SetPointer(top.x, top.y);
  Pump();
  Post(WM_MOUSEMOVE, 0, top);
  EXPECT_GT(knob->HotDirection(), 0);
  Post(WM_LBUTTONDOWN, MK_LBUTTON, top);
  EXPECT_GE(knob->DragMode(), 2);
  const int32_t first = knob->Value();
  EXPECT_GT(first, -300);  // one step at once
  // And more on the repeat timer (waited for, however slow the machine).
  for (const DWORD start = GetTickCount(); knob->Value() == first && GetTickCount() - start < 3000;) Pump(5);
  EXPECT_GT(knob->Value(), first);
  Post(WM_LBUTTONUP, 0, top);
  EXPECT_EQ(knob->DragMode(), 0);
  EXPECT_EQ(knob->HotDirection(), 0);
  EXPECT_EQ(events.log.back(), "release " + std::to_string(knob->Value()));
  const int32_t after = knob->Value();
  Pump(100);
  EXPECT_EQ(knob->Value(), after);  // the timer stopped
  EXPECT_EQ(SharedTimerControl(), nullptr);
  // The middle band does nothing.
  EXPECT_EQ(knob->HotDirectionAt(20), 0);
  EXPECT_LT(knob->HotDirectionAt(39), 0);
}

TEST_F(Wheel, TouchContactsDriveTheKnobAndItsSynthesizedMouseMessagesAreIgnored) {
  ASSERT_NE(TouchEngine, nullptr);
  knob->ControlStyle.Include(vcl::csTouch);
  knob->SetValue(-600);
  events.log.clear();
  const POINT p = Screen(23, 20);
  auto input = [&](int dy, DWORD flags) {
    TOUCHINPUT t{};
    t.x = p.x * 100;
    t.y = (p.y + dy) * 100;
    t.dwID = 7;
    t.dwFlags = flags | TOUCHEVENTF_PRIMARY;
    t.dwTime = GetTickCount();
    TouchEngine->ProcessInputs(root, &t, 1);
  };
  // The press the system makes from a touch starts no mouse drag (the pointer would hide).
  vcltest::MouseInput(p.x, p.y, MOUSEEVENTF_LEFTDOWN, vcltest::kTouchExtra);
  EXPECT_EQ(knob->DragMode(), 0);
  EXPECT_FALSE(RelativeDragRunning());
  vcltest::MouseInput(p.x, p.y, MOUSEEVENTF_LEFTUP, vcltest::kTouchExtra);
  input(0, TOUCHEVENTF_DOWN);
  EXPECT_EQ(knob->DragMode(), -1);
  EXPECT_TRUE(knob->Pressed());
  // The system's mouse message made from the same touch changes nothing.
  PostMessageW(root->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(knob->Left() + 23, knob->Top() + 4));
  Pump();
  input(-16, TOUCHEVENTF_MOVE);
  // 16 pixels at twice the mouse's gain: 32 x 50 / 16 = 100.
  EXPECT_EQ(knob->Value(), -500);
  input(-32, TOUCHEVENTF_MOVE);
  EXPECT_EQ(knob->Value(), -400);
  input(-32, TOUCHEVENTF_UP);
  EXPECT_EQ(knob->DragMode(), 0);
  EXPECT_FALSE(knob->Pressed());
  EXPECT_EQ(events.log, (Events{"change -500", "change -400", "release -400"}));
}

TEST_F(Wheel, GesturesZoomAndRotateDragAndATwoFingerTapResets) {
  knob->SetValue(-600);
  events.log.clear();
  bool handled = false;
  vcl::TGestureEventInfo g;
  g.GestureID = vcl::igiZoom;
  g.Flags = {vcl::gfBegin};
  g.Distance = 100;
  knob->DoGesture(g, handled);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(knob->Pressed());
  g.Flags = {};
  g.Distance = 164;  // 32 of motion: 32 x 50 x 4 / 64 = 100
  knob->DoGesture(g, handled);
  EXPECT_EQ(knob->Value(), -500);
  g.Flags = {vcl::gfEnd};
  knob->DoGesture(g, handled);
  EXPECT_FALSE(knob->Pressed());
  g = {};
  g.GestureID = vcl::igiRotate;
  g.Flags = {vcl::gfBegin};
  knob->DoGesture(g, handled);
  g.Flags = {vcl::gfEnd};
  g.Angle = -0.5;  // clockwise half a radian: 32 of motion
  knob->DoGesture(g, handled);
  EXPECT_EQ(knob->Value(), -400);
  g = {};
  g.GestureID = vcl::igiTwoFingerTap;
  knob->DoGesture(g, handled);
  EXPECT_EQ(knob->Value(), 0);
  EXPECT_EQ(events.log,
            (Events{"change -500", "release -500", "change -400", "release -400", "change 0", "release 0"}));
}

TEST_F(Wheel, SmoothingConvergesToTheExactValueAndStopsItsTimer) {
  if (!SharedAnimTimer()) GTEST_SKIP() << "no animation timer";
  knob->SetOptions({wwSmoothing});
  knob->SetValue(-300);
  EXPECT_TRUE(knob->Smoothing());
  EXPECT_EQ(knob->DisplayPosition(), 1);  // glides from the end of the range: nothing moved yet
  const DWORD start = GetTickCount();
  while (knob->Smoothing() && GetTickCount() - start < 2000) Pump(5);
  EXPECT_FALSE(knob->Smoothing());
  EXPECT_EQ(knob->DisplayPosition(), 0.5);
  EXPECT_LT(GetTickCount() - start, 1000u);  // 1 % left after about 140 ms; 0.05 % soon after
}

TEST_F(Wheel, AHostSettingValuesAThousandTimesASecondLeavesTheKnobOnTheLastValueWithNoTimer) {
  fontcache::TAnimTimer* timer = SharedAnimTimer();
  if (!timer) GTEST_SKIP() << "no animation timer";
  knob->SetOptions({wwSmoothing});
  const int clients = timer->Ops->ClientCount(timer);
  const DWORD start = GetTickCount();
  int i = 0;
  while (GetTickCount() - start < 300) {
    knob->SetValue(-600 + (i++ * 37) % 600);
    EXPECT_LE(timer->Ops->ClientCount(timer), clients + 1);  // one registration, however many calls
    Pump();
    Sleep(1);
  }
  knob->SetValue(-123);
  const DWORD stop = GetTickCount();
  while (knob->Smoothing() && GetTickCount() - stop < 2000) Pump(5);
  EXPECT_FALSE(knob->Smoothing());
  EXPECT_LE(timer->Ops->ClientCount(timer), clients);
  EXPECT_DOUBLE_EQ(knob->DisplayPosition(), (600 - 123) / 600.0);
  EXPECT_LT(GetTickCount() - stop, 1000u);
}

TEST_F(Wheel, HoverEffectRisesOnEnterAndFallsOnLeave) {
  SetFancyAnimations(2);
  if (!SharedAnimTimer()) GTEST_SKIP() << "no animation timer";
  // The pointer is parked away from the window: were it over the window, the system's own
  // moves and leave notices would end the hover this test gives by hand.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
  Pump();
  knob->Perform(vcl::CM_MOUSEENTER, 0, 0);
  EXPECT_TRUE(knob->Hovering());
  DWORD start = GetTickCount();
  while (knob->FXLevel() < 1 && GetTickCount() - start < 3000) Pump(5);
  EXPECT_EQ(knob->FXLevel(), 1.0f);
  EXPECT_DOUBLE_EQ(knob->Geometry().Rc, 13);  // the cap has shrunk by DentSize
  knob->Perform(vcl::CM_MOUSELEAVE, 0, 0);
  start = GetTickCount();
  while (knob->FXLevel() > 0 && GetTickCount() - start < 5000) Pump(5);
  EXPECT_EQ(knob->FXLevel(), 0.0f);
  EXPECT_DOUBLE_EQ(knob->Geometry().Rc, 15);
}

TEST_F(Wheel, EndlessDragsWrapAroundTheRange) {
  knob->SetOptions({wwEndless});
  knob->SetMin(0);
  knob->SetMax(9);
  knob->SetMoveSpeed(16);
  knob->SetSlowMotionDiv(1);
  knob->SetValue(8);
  Press();
  Move(0, -3, MK_LBUTTON, 1);  // 9, 0, 1
  EXPECT_EQ(knob->Value(), 1);
  Move(0, 4, MK_LBUTTON, 1);  // 0, 9, 8, 7
  EXPECT_EQ(knob->Value(), 7);
  Release();
}

TEST_F(Wheel, APauseHoldsTheDragForTwentyPixels) {
  knob->SetMin(0);
  knob->SetMax(100);
  knob->SetMoveSpeed(16);  // one value per pixel
  knob->SetOptions({wwPause});
  knob->SetDefaultValue(50);
  ASSERT_EQ(knob->Pauses(), std::vector<int32_t>{50});
  knob->SetValue(40);
  Press();
  Move(0, -10, MK_LBUTTON, 1);
  EXPECT_EQ(knob->Value(), 50);
  Move(0, -19, MK_LBUTTON, 1);
  EXPECT_EQ(knob->Value(), 50);  // inside the pause
  Move(0, -2, MK_LBUTTON, 1);
  EXPECT_EQ(knob->Value(), 51);
  Release();
  // Shift ignores pauses: their marks hide, but keep their room.
  knob->SetPauseStepStyle(VWPS_Dot);
  const vcl::TRect room = knob->OutsideRect();
  EXPECT_LT(room.Left, 0);
  EXPECT_EQ(knob->PauseMarksShown(), 2);
  knob->SetValue(40);
  Press(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(knob->PauseMarksShown(), 1);
  EXPECT_EQ(knob->OutsideRect(), room);
  Move(0, -20, MK_LBUTTON | MK_SHIFT, 4);
  EXPECT_EQ(knob->Value(), 60);
  Release();
}

TEST_F(Wheel, ARepaintOfTheKnobTouchesOnlyItsRectangle) {
  UpdateWindow(root->Handle());
  Pump();
  const int rootPaints = root->Paints;
  knob->SetValue(-250);
  const vcl::TRect box = PendingBox(root->Handle());
  EXPECT_EQ(box, knob->OutsideRect().Offset(knob->Left(), knob->Top()));
  QuickPaintStats() = {};
  UpdateWindow(root->Handle());
  Pump();
  EXPECT_LE(QuickPaintStats().Pixels, int64_t(box.Width()) * box.Height() * 2);  // panel under it and the knob
  EXPECT_EQ(root->Paints, rootPaints + 1);
}

}  // namespace
