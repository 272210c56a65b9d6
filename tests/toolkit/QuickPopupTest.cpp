// Toolkit popup menus in real windows: each test opens a menu and drives its modal loop
// with posted key and mouse messages from a timer that ticks inside the loop; a
// watchdog step closes any menu a failing test would leave open.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/QuickControlsTestKit.h"
#include "toolkit/MyTransBtn.h"
#include "toolkit/QuickPopup.h"
#include "vcl/Application.h"
#include "vcl/Filer.h"
#include "vcl/Screen.h"

namespace {

using namespace tktest;
using vcl::TColor;
using vcl::TComponent;
using vcl::TMenuItem;
using vcl::TObject;
using vcl::TPoint;
using vcl::TRect;
using vcltest::Pump;

// Registered during static initialisation, so the units are started before the first test and
// finished after the last. GoogleTest takes ownership of the environment, so nothing here frees
// it.
const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

// Steps run one per timer tick while a menu's loop runs.
struct TScript {
  // Each step usually posts one input and returns. The menu's loop handles that input before a
  // later step looks at the result.
  std::vector<std::function<void()>> Steps;
  // Index of the step the next tick will run. It is also the number of steps started so far,
  // unless a step has moved it back.
  size_t Next = 0;
  // Ticks counted after the steps ran out. A test that expects 0 here proves that the menu closed
  // by its own input.
  int Idle = 0;
};
// A timer callback gets no user data, so it finds the running script here. While this is null,
// ticks do nothing.
TScript* gScript = nullptr;

// Runs on the test's own thread, called from whichever message loop dispatches the timer message.
// A step may therefore free menus or use the fixture's locals without locking.
VOID CALLBACK ScriptTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!gScript) return;
  if (gScript->Next < gScript->Steps.size()) {
    // Next moves on before the call, so a step can rewind it, or can run a nested loop whose ticks
    // continue with the following step. The copy keeps the callable alive if Steps changes
    // meanwhile.
    auto step = gScript->Steps[gScript->Next++];
    step();
  } else if (++gScript->Idle > 40) {
    // Reached on the 41st idle tick, about 0.6 s at 15 ms per tick. Idle is not reset, so later
    // ticks close again, which also ends a second menu opened after the first.
    CloseActiveMenu();  // the watchdog: no test hangs in a loop
  }
}

// Gives each test an empty menu, an owner for its components and a running timer. Popup blocks
// until the menu closes, so a test has to queue its input and checks as steps beforehand.
class Menus : public ::testing::Test {
 public:
  void SetUp() override {
    owner = new TComponent(nullptr);
    menu = new TQuickPopupMenu(owner);
    // With no window the timer message goes to the thread's queue, and dispatching it calls
    // ScriptTick, also from inside the modal loop. Windows produces WM_TIMER only when no posted
    // message is waiting, so input posted by one step is normally handled before the next step
    // runs.
    timer = SetTimer(nullptr, 0, 15, &ScriptTick);
  }
  // The timer and the script go first, so that no tick reaches a step whose objects are being
  // freed. A timer message still queued after KillTimer finds gScript null and does nothing.
  void TearDown() override {
    KillTimer(nullptr, timer);
    gScript = nullptr;
    TObject::Free(owner);
    // Handles messages still queued by this test, so they do not run in the next one.
    Pump();
    // Tests replace this function to simulate small screens. Restoring it here also covers a test
    // that an ASSERT ended early.
    MenuWorkArea = saved;
    // The key state set by SetKeys belongs to the thread and outlives the test. A button left down
    // would change how the next menu treats a release.
    SetKeys(VK_RBUTTON, false);
    SetKeys(VK_LBUTTON, false);
  }
  // Puts a new item at the end of parent, or of the menu's top level when parent is null. The
  // component owner is the fixture's owner in both cases, so items a test leaves behind are freed
  // in TearDown.
  TQuickMenuItem* Add(const wchar_t* caption, TMenuItem* parent = nullptr) {
    auto* i = new TQuickMenuItem(owner);
    i->SetCaption(caption);
    (parent ? parent : menu->Items())->Add(i);
    return i;
  }
  // Runs Popup with the steps ticking inside its loop.
  void Run(std::vector<std::function<void()>> steps, int x = 200, int y = 150) {
    script.Steps = std::move(steps);
    script.Next = 0;
    script.Idle = 0;
    // Set only for the duration of Popup. A test can then pump messages afterwards without
    // leftover steps or the watchdog running.
    gScript = &script;
    // Returns when the loop has ended, so variables the steps wrote by reference can be read after
    // Run. A normal item's OnClick is still only posted at that point and needs a Pump.
    menu->Popup(x, y);
    gScript = nullptr;
  }
  // Changes the thread's key table, which GetKeyState reads, and not the physical state of the
  // button. The table is read first so the other 255 entries keep their values; the high bit 0x80
  // means down.
  static void SetKeys(int vk, bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[vk] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }
  // Steps ask again each time because the top window changes as submenus open and close.
  TQuickPopupMenuWindow* Top() const { return menu->TopWindow(); }
  // Posts to the window of this fixture's menu, so that menu must be open. When a different menu
  // runs the loop, use ThreadKey.
  void Key(int vk) { PostMessageW(Top()->Handle(), WM_KEYDOWN, vk, 0); }
  // A key for whatever menu runs its loop.
  static void ThreadKey(int vk) { PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, vk, 0); }
  // A mouse message at the centre of item Index of window W.
  static void Mouse(TQuickPopupMenuWindow* w, UINT msg, int index, int dx = 0, int dy = 0) {
    // The rectangle is in the window's client coordinates, as mouse messages expect. With an item
    // from 4 to 104 and dx 12, x becomes 54 + 12 = 66.
    const TRect r = w->ItemWindowRect(index);
    PostMessageW(w->Handle(), msg, 0, MAKELPARAM((r.Left + r.Right) / 2 + dx, (r.Top + r.Bottom) / 2 + dy));
  }
  // A step that repeats (for at most 2 s) until Condition holds.
  static std::function<void()> Until(std::function<bool()> Condition) {
    // Shared through a pointer because ScriptTick copies the step on each tick. A counter held by
    // value would start again at 0 in each copy.
    auto tries = std::make_shared<int>(0);
    return [Condition, tries] {
      // ScriptTick has already advanced Next, so stepping it back makes the next tick run this
      // same step. After 130 failed tries the script goes on, and the checks that follow report
      // the failure.
      if (!Condition() && ++*tries < 130) --gScript->Next;
    };
  }

  // Owns the menu, the items and the forms of a test. Freeing it in TearDown cleans up whatever
  // the test did not free itself.
  TComponent* owner = nullptr;
  // Tests that free the menu from a handler set this to null, so a later step must not call Top or
  // Key before a new menu is assigned.
  TQuickPopupMenu* menu = nullptr;
  UINT_PTR timer = 0;
  // Lives in the fixture, so gScript stays valid during the loop and a test can read Next and Idle
  // afterwards.
  TScript script;
  std::vector<std::string> log;
  // Taken when the fixture is constructed, before the test body can replace the function.
  TRect (*saved)(TPoint) = MenuWorkArea;
};

// ---- The loop -----------------------------------------------------------------------------

TEST_F(Menus, EscapeClosesTheMenuAndPopupReturns) {
  Add(L"One");
  Add(L"Two");
  bool closed = false, frameworkClose = false;
  // An event pairs a plain function with a data pointer, so the lambda cannot capture. The address
  // of the flag travels as the void pointer instead.
  menu->OnCloseMenu = vcl::TNotifyEvent([](void* d, TObject*) { *static_cast<bool*>(d) = true; }, &closed);
  menu->OnClose = vcl::TNotifyEvent([](void* d, TObject*) { *static_cast<bool*>(d) = true; }, &frameworkClose);
  int windows = 0;
  Run({[&] {
         windows = static_cast<int>(menu->OpenWindows.size());
         EXPECT_TRUE(IsMenuActive());
         EXPECT_TRUE(menu->Tracking);
         Key(VK_ESCAPE);
       }});
  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(frameworkClose);
  EXPECT_FALSE(IsMenuActive());
  EXPECT_TRUE(menu->OpenWindows.empty());
  // A menu that ignored Escape would be closed by the watchdog and pass the checks above, but with
  // Idle at 41.
  EXPECT_EQ(script.Idle, 0) << "closed by the key, not by the watchdog";
}

TEST_F(Menus, TheOpenWindowIsAGlassFormWhosePictureReachesTheScreenWithItsAlpha) {
  Add(L"One");
  Add(L"Two");
  // activated starts as true, the wrong answer, so the test also fails if the second step never
  // runs.
  bool layered = false, activated = true, topmost = false;
  TDIBColor corner = 0, inside = 0;
  TColor frame = 0, back = 0;
  Run({[&] { Key(VK_DOWN); },
       [&] {
         TQuickPopupMenuWindow* w = Top();
         // Brings the window's bitmap up to date before its pixels are read, so the test does not
         // depend on when the next paint comes.
         w->UpdateLayered();
         layered = w->Layered();
         activated = GetActiveWindow() == w->Handle();
         topmost = GetWindowLongW(w->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST;
         if (TDIB* d = w->WindowDIB()) {
           corner = d->GetPixel(0, 0);
           // The topmost, rightmost pixel inside the frame, where no item covers the background.
           inside = d->GetPixel(w->Width() - w->Prop->BorderWidth - 1, w->Prop->BorderWidth);
         }
         frame = w->Prop->FrameColor;
         back = w->Prop->BackColor;
         Key(VK_ESCAPE);
       }});
  EXPECT_FALSE(activated) << "menu windows never take the activation";
  EXPECT_TRUE(topmost);
  if (!layered) GTEST_SKIP() << "no layered windows here";
  // TColor keeps red in the low byte and the bitmap keeps blue there, so the outer bytes swap and
  // alpha becomes opaque: 0x00CC8844 turns into 0xFF4488CC.
  const TDIBColor f = 0xFF000000u | ((frame & 0xFF) << 16) | (frame & 0xFF00) | ((frame >> 16) & 0xFF);
  const TDIBColor b = 0xFF000000u | ((back & 0xFF) << 16) | (back & 0xFF00) | ((back >> 16) & 0xFF);
  EXPECT_EQ(corner, f);
  EXPECT_EQ(inside, b);
}

// Callback for EnumThreadWindows. The LPARAM carries the address of the result vector, and hidden
// menu windows are left out because tests ask what the user can see.
BOOL CALLBACK CollectMenuWindow(HWND h, LPARAM l) {
  wchar_t name[64] = {};
  GetClassNameW(h, name, 64);
  if (IsWindowVisible(h) && std::wstring(name) == L"TQuickPopupMenuWindow")
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
  // TRUE continues the enumeration; FALSE would stop it at the first window.
  return TRUE;
}

// The visible menu windows of this thread.
std::vector<HWND> MenuWindowsShown() {
  std::vector<HWND> found;
  EnumThreadWindows(GetCurrentThreadId(), &CollectMenuWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST_F(Menus, WithCompositionTheExecutedItemFadesOutAfterTheMenuClosed) {
  // This local hides the fixture's saved, which holds the work-area function. TearDown does not
  // restore the composition query, so the test must do it itself.
  auto saved = MenuCompositionQuery;
  MenuCompositionQuery = [] { return 1; };
  // The mode is worked out again from the replaced query. The same call is needed after the query
  // is put back.
  UpdateMenuTransparencyMode();
  Add(L"One");
  Add(L"Two");
  TRect item;
  Run({[&] { Key(VK_DOWN); }, [&] { Key(VK_DOWN); },
       [&] {
         // Two Downs from no selection reach item 1. Its rectangle is taken now because the window
         // is gone once Enter has closed the menu.
         item = Top()->ItemWindowRect(1);
         Key(VK_RETURN);
       }});
  // Restored before the checks, because a skip or a failed ASSERT leaves the test at that line.
  MenuCompositionQuery = saved;
  UpdateMenuTransparencyMode();
  EXPECT_FALSE(IsMenuActive());
  const std::vector<HWND> left = MenuWindowsShown();
  if (!HasUpdateLayeredWindow) GTEST_SKIP() << "no layered windows";
  ASSERT_EQ(left.size(), 1u) << "the flash stays after the menu";
  RECT r{};
  GetWindowRect(left[0], &r);
  // The expected size is the item's Right and Bottom, not its Width and Height, so it is measured
  // from the corner of the menu window.
  EXPECT_EQ(r.right - r.left, item.Right);
  EXPECT_EQ(r.bottom - r.top, item.Bottom);
  EXPECT_TRUE(GetWindowLongW(left[0], GWL_EXSTYLE) & WS_EX_TRANSPARENT) << "clicks go through it";
  Pump(600);
  EXPECT_EQ(MenuWindowsShown().size(), 1u) << "still fading after 0.6 s";
  // Together with the 600 ms before, 1500 ms have passed, which is beyond the 1152 ms of the fade.
  Pump(900);
  EXPECT_TRUE(MenuWindowsShown().empty()) << "gone after 1152 ms";
  EXPECT_FALSE(IsWindow(left[0]));
}

TEST_F(Menus, PageDownOnFiveItemsMakesEightStepsWrappingAndEnterRunsTheItemAfterPopup) {
  std::vector<TQuickMenuItem*> items;
  for (const wchar_t* c : {L"A1", L"A2", L"A3", L"A4", L"A5"}) items.push_back(Add(c));
  int clicked = -1;
  // The five items share one handler that stores its sender's index, so -1 means that none has run
  // yet.
  for (int i = 0; i < 5; ++i)
    items[i]->OnClick = vcl::TNotifyEvent(
        [](void* d, TObject* s) { *static_cast<int*>(d) = static_cast<int>(static_cast<TMenuItem*>(s)->MenuIndex()); },
        &clicked);
  TMenuItem* afterPage = nullptr;
  Run({[&] { Key(VK_NEXT); },
       [&] {
         afterPage = Top()->Highlighted;
         Key(VK_RETURN);
       }});
  // Eight steps from index -1 reach 7, and 7 modulo 5 is 2.
  EXPECT_EQ(afterPage, items[2]) << "from nothing: 0 1 2 3 4 0 1 2";
  EXPECT_EQ(clicked, -1) << "the command is posted: OnClick runs after the loop";
  Pump();
  EXPECT_EQ(clicked, 2);
}

TEST_F(Menus, ArrowsHomeEndAndPageUpSkipSeparatorsAndDisabledItems) {
  Add(L"First");
  Add(L"-");
  Add(L"Off")->SetEnabled(false);
  Add(L"Third");
  // A separator with a title, which the keys must skip just like the plain one.
  Add(L"-Title");
  Add(L"Last");
  std::vector<int> seen;
  // Used as a step of its own after each key, so it reads the highlight once the key has been
  // handled.
  auto note = [&] { seen.push_back(Top()->IndexOf(Top()->Highlighted)); };
  // Down wraps from 5 to 0 and Up from 0 to 5, so the list is treated as a ring of the three
  // selectable items.
  Run({[&] { Key(VK_DOWN); }, note, [&] { Key(VK_DOWN); }, note, [&] { Key(VK_DOWN); }, note,
       [&] { Key(VK_DOWN); }, note, [&] { Key(VK_END); }, note, [&] { Key(VK_HOME); }, note,
       [&] { Key(VK_UP); }, note, [&] { Key(VK_PRIOR); }, note, [&] { Key(VK_ESCAPE); }});
  // Selectable: 0, 3, 5. Page Up from 5 makes 8 steps back: 3 0 5 3 0 5 3 0.
  EXPECT_EQ(seen, (std::vector<int>{0, 3, 5, 0, 5, 0, 5, 0}));
}

TEST_F(Menus, TheAcceleratorLetterExecutesTheOnlyMatchAtOnce) {
  Add(L"&Reset");
  Add(L"-");
  Add(L"Learn MIDI");
  Add(L"Rename");  // starts with R, but an accelerator match comes first
  bool reset = false;
  menu->Items()->Items(0)->OnClick =
      vcl::TNotifyEvent([](void* d, TObject*) { *static_cast<bool*>(d) = true; }, &reset);
  // No Escape follows. If the letter merely selected the item, the watchdog would have to close
  // the menu and the Idle check would fail.
  Run({[&] { Key('R'); }});
  EXPECT_EQ(script.Idle, 0);
  Pump();
  EXPECT_TRUE(reset);
}

TEST_F(Menus, SeveralFirstLetterMatchesSelectTheNextOneWithoutExecuting) {
  Add(L"Alpha");
  Add(L"Beta");
  Add(L"Apex");
  std::vector<int> seen;
  // Neither match has an accelerator. The first A selects Alpha; the second starts behind it,
  // passes Beta and stops at Apex. The menu stays open, hence the Escape.
  Run({[&] { Key('A'); }, [&] { seen.push_back(Top()->IndexOf(Top()->Highlighted)); },
       [&] { Key('A'); }, [&] { seen.push_back(Top()->IndexOf(Top()->Highlighted)); },
       [&] { Key(VK_ESCAPE); }});
  EXPECT_EQ(seen, (std::vector<int>{0, 2}));
}

TEST_F(Menus, ReleasingAltClosesTheMenuAndTheWheelWalksTheItemsWithTheCursor) {
  Add(L"One");
  Add(L"Two");
  Add(L"Three");
  std::vector<int> seen;
  POINT cursor{};
  TRect two;
  Run({[&] {
         // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages, so the
         // client point is converted. The notch sits in the high word, and -120 is one notch down.
         const TPoint s = Top()->ClientToScreen({5, 5});
         PostMessageW(Top()->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(s.X, s.Y));
       },
       [&] {
         seen.push_back(Top()->IndexOf(Top()->Highlighted));
         const TPoint s = Top()->ClientToScreen({5, 5});
         PostMessageW(Top()->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(s.X, s.Y));
       },
       [&] {
         seen.push_back(Top()->IndexOf(Top()->Highlighted));
         GetCursorPos(&cursor);
         // Moved to screen coordinates so it can be compared with GetCursorPos. It is taken while
         // item 1 is highlighted, before the next notch moves back to item 0.
         two = Top()->ItemWindowRect(1).Offset(Top()->ClientToScreen({0, 0}));
         // This notch comes from the screen's corner, away from the menu opened at 200, 150, and
         // still has to move the highlight.
         PostMessageW(Top()->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(0, 0));
       },
       [&] {
         seen.push_back(Top()->IndexOf(Top()->Highlighted));
         PostMessageW(Top()->Handle(), WM_SYSKEYUP, VK_MENU, 0);
       }});
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(cursor.y, (two.Top + two.Bottom) / 2) << "the cursor follows onto the item";
  EXPECT_TRUE(two.Contains({cursor.x, cursor.y}));
  EXPECT_EQ(script.Idle, 0) << "Alt closed it";
}

TEST_F(Menus, OnPopupAddsItemsToTheSamePopup) {
  // The handler swaps the items while Popup is already starting. Two entries in the window show
  // that the layout is made after OnPopup has run.
  menu->OnPopup = vcl::TNotifyEvent(
      [](void* d, TObject*) {
        auto* self = static_cast<Menus*>(d);
        self->menu->Items()->Clear();
        self->Add(L"Added 1");
        self->Add(L"Added 2");
      },
      this);
  Add(L"Old");
  int shown = 0;
  Run({[&] {
    shown = static_cast<int>(Top()->Infos.size());
    Key(VK_ESCAPE);
  }});
  EXPECT_EQ(shown, 2);
}

TEST_F(Menus, AMenuWithoutVisibleItemsOpensNoWindowAndReturnsAtOnce) {
  Add(L"Hidden")->SetVisible(false);
  bool popped = false;
  // OnPopup has to run even when nothing is visible, since its handler may be what fills the menu,
  // as in the test before this one.
  menu->OnPopup = vcl::TNotifyEvent([](void* d, TObject*) { *static_cast<bool*>(d) = true; }, &popped);
  Run({});
  EXPECT_TRUE(popped);
  EXPECT_FALSE(IsMenuActive());
  EXPECT_EQ(script.Next, 0u) << "no loop ran";
}

TEST_F(Menus, WMQuitEndsTheMenuAndIsPostedAgainForTheHost) {
  Add(L"One");
  // The menu's loop receives the WM_QUIT meant for the host's main loop. It must end itself and
  // post the message again, or the host would never quit.
  Run({[&] { PostQuitMessage(7); }});
  EXPECT_FALSE(IsMenuActive());
  MSG m;
  // Removing the message matters as much as finding it: left in the queue, it would reach
  // TearDown's Pump and the following tests.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 7u);
}

TEST_F(Menus, TheHostWindowClosingOrGoingAwayEndsTheMenu) {
  // The first round closes the host with a message, the second frees it while the menu's loop is
  // running.
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "WM_CLOSE");
    auto* host = new TCustomWPForm(owner);
    host->SetBorderStyle(vcl::bsNone);
    host->SetBounds(0, 0, 100, 100);
    // Creates the window handle without showing the form; the test needs only something to post
    // to.
    host->HandleNeeded();
    menu->PopupComponent = host;
    Add(L"Item");
    bool received = false;
    Run({[&] {
      if (destroy)
        TObject::Free(host);
      else
        PostMessageW(host->Handle(), WM_CLOSE, 0, 0);
      received = true;
    }});
    EXPECT_TRUE(received);
    EXPECT_FALSE(IsMenuActive());
    // Allows a tick or two between the step and the end of the loop, far below the 41 at which the
    // watchdog acts.
    EXPECT_LE(script.Idle, 2) << "ended by the host, not by the watchdog";
    // In the second round the step has already freed the host, so freeing it here would be a
    // second time.
    if (!destroy) TObject::Free(host);
    // The menu is reused, so the next round would otherwise start with two items.
    menu->Items()->Clear();
  }
}

TEST_F(Menus, NavigationCodesOfTheHostDriveTheOpenMenu) {
  Add(L"One");
  Add(L"Two");
  Add(L"Three");
  bool three = false;
  menu->Items()->Items(2)->OnClick =
      vcl::TNotifyEvent([](void* d, TObject*) { *static_cast<bool*>(d) = true; }, &three);
  EXPECT_EQ(NavigateByCommand(14, 1), 0) << "no menu open";
  std::vector<int> answers, seen;
  auto note = [&] { seen.push_back(Top()->IndexOf(Top()->Highlighted)); };
  // From no selection, code 0 goes to item 0, then code 7 with -1 wraps back to item 2. Code 13
  // leaves the highlight there, and code 10 executes that item, Three.
  Run({[&] { answers.push_back(NavigateByCommand(0, 1)); }, note,   // down
       [&] { answers.push_back(NavigateByCommand(7, -1)); }, note,  // up: wraps
       [&] { answers.push_back(NavigateByCommand(13, 0)); }, note,  // not used
       [&] { answers.push_back(NavigateByCommand(99, 1)); },
       [&] { answers.push_back(NavigateByCommand(10, 1)); }});
  // The answer tells the host whether the menu took the code. The two zeros are for 13 and 99,
  // which have no effect here.
  EXPECT_EQ(answers, (std::vector<int>{1, 1, 0, 0, 1}));
  EXPECT_EQ(seen, (std::vector<int>{0, 2, 2}));
  Pump();
  EXPECT_TRUE(three);
}

// A global because the replacement procedure is a plain function and cannot capture a local
// counter.
UINT gSystemMenus = 0;

TEST_F(Menus, ButtonsOpenToolkitMenusAsToolkitMenusOnTheButtonsSide) {
  gSystemMenus = 0;
  // Stands in for the system menu: it counts the call and returns 0, as if nothing was chosen, so
  // no real system menu can block the test.
  vcl::SetTrackPopupMenuProc([](HMENU, UINT, int, int, HWND) -> UINT {
    ++gSystemMenus;
    return 0;
  });
  Add(L"One");
  Add(L"Two");
  TRect left, below;
  // Filled by hand because Run would call Popup itself, while here OpenButtonMenu opens the menu.
  script.Steps = {[&] {
                    left = Top()->BoundsRect();
                    Key(VK_ESCAPE);
                  }};
  script.Next = 0;
  gScript = &script;
  OpenButtonMenu(nullptr, menu, {300, 200}, Popup_Left);
  // Next stands at 1 after the first menu, so the step appended now is the one the second menu's
  // first tick runs.
  script.Steps.push_back([&] {
    below = Top()->BoundsRect();
    Key(VK_ESCAPE);
  });
  OpenButtonMenu(nullptr, menu, {300, 200}, Popup_Bottom);
  gScript = nullptr;
  vcl::SetTrackPopupMenuProc(nullptr);
  EXPECT_EQ(gSystemMenus, 0u) << "the framework's system menu is never used";
  // With Popup_Left the anchor is the menu's top right corner; with Popup_Bottom it is the top
  // left corner.
  EXPECT_EQ(left.Right, 300) << "left of the anchor";
  EXPECT_EQ(left.Top, 200);
  EXPECT_EQ(below.TopLeft(), TPoint(300, 200)) << "right and below";
  // OpenButtonMenu takes the direction as an argument, and the menu's own setting must be
  // unchanged afterwards.
  EXPECT_EQ(menu->PopupDirection, 0) << "the menu's own direction comes back";
}

// ---- Freeing things from handlers ---------------------------------------------------------

TEST_F(Menus, ItemsAndTheMenuFreedInsideOnClickCrashNothing) {
  TQuickMenuItem* a = Add(L"Free me");
  Add(L"Other");
  // The handler frees its own sender, so the code that called OnClick must not touch the item
  // afterwards.
  a->OnClick = vcl::TNotifyEvent([](void*, TObject* s) { TObject::Free(s); }, nullptr);
  Run({[&] { Key(VK_DOWN); }, [&] { Key(VK_RETURN); }});
  // The click was posted when Enter closed the menu. It is delivered here, outside the loop.
  Pump();
  EXPECT_EQ(menu->Items()->Count(), 1);
  // Now the whole menu from its own item's handler.
  menu->Items()->Items(0)->OnClick = vcl::TNotifyEvent(
      [](void* d, TObject*) {
        auto* self = static_cast<Menus*>(d);
        TObject::Free(self->menu);
        self->menu = nullptr;
      },
      this);
  Run({[&] { Key(VK_DOWN); }, [&] { Key(VK_RETURN); }});
  Pump();
  EXPECT_EQ(menu, nullptr);
  menu = new TQuickPopupMenu(owner);  // for TearDown's sake
}

TEST_F(Menus, TheMenuFreedInsideOnPopupOrWhileItsLoopRunsCrashesNothing) {
  Add(L"One");
  // Frees the menu while its Popup call is still on the stack and before the loop has started.
  // Popup must notice this and return without touching its members.
  menu->OnPopup = vcl::TNotifyEvent(
      [](void* d, TObject*) {
        auto* self = static_cast<Menus*>(d);
        TObject::Free(self->menu);
        self->menu = nullptr;
      },
      this);
  Run({});
  EXPECT_EQ(menu, nullptr);
  EXPECT_FALSE(IsMenuActive());
  menu = new TQuickPopupMenu(owner);
  Add(L"Two");
  // Here the menu goes away from a timer tick inside its own loop, while its window is open. Both
  // the loop and Popup must unwind without the object.
  script.Steps = {[&] {
    TObject::Free(menu);
    menu = nullptr;
  }};
  script.Next = 0;
  gScript = &script;
  TQuickPopupMenu* m = menu;
  m->Popup(100, 100);
  gScript = nullptr;
  EXPECT_EQ(menu, nullptr);
  EXPECT_FALSE(IsMenuActive());
  Pump();
  menu = new TQuickPopupMenu(owner);
}

TEST_F(Menus, AKeepOpenItemFreeingItsMenuInsideTheLoopCrashesNothing) {
  TQuickMenuItem* keep = Add(L"Keep open");
  keep->SetFlags({qmfNoClose});
  // A right click on a no-close item runs OnClick directly inside the loop instead of posting it.
  // The handler thus frees the menu while the mouse message is still being handled.
  keep->OnClick = vcl::TNotifyEvent(
      [](void* d, TObject*) {
        auto* self = static_cast<Menus*>(d);
        TObject::Free(self->menu);  // runs inside the menu's own loop
        self->menu = nullptr;
      },
      this);
  TQuickPopupMenuWindow* w = nullptr;
  script.Steps = {[&] {
                    w = Top();
                    Mouse(w, WM_MOUSEMOVE, 0);
                  },
                  [&] { Mouse(w, WM_RBUTTONDOWN, 0); }, [&] { Mouse(w, WM_RBUTTONUP, 0); }};
  script.Next = 0;
  gScript = &script;
  menu->Popup(200, 150);
  gScript = nullptr;
  EXPECT_EQ(menu, nullptr);
  EXPECT_FALSE(IsMenuActive());
  Pump();
  // Freeing the menu has to take its window off the screen too.
  EXPECT_TRUE(MenuWindowsShown().empty());
  menu = new TQuickPopupMenu(owner);
}

TEST_F(Menus, AnItemFreedWhileItsWindowIsOpenLeavesTheWindowConsistent) {
  Add(L"One");
  TQuickMenuItem* two = Add(L"Two");
  Add(L"Three");
  size_t after = 0;
  Run({[&] { Key(VK_DOWN); }, [&] { Key(VK_DOWN); },
       [&] {
         EXPECT_EQ(Top()->Highlighted, two);
         // The item freed is the highlighted one, so the window must drop both its entry in Infos
         // and the highlight that points to it.
         TObject::Free(two);
         after = Top()->Infos.size();
         EXPECT_EQ(Top()->Highlighted, nullptr);
       },
       [&] { Key(VK_DOWN); }, [&] { Key(VK_ESCAPE); }});
  // The Down and Escape after the removal show that navigation still works with the shorter list.
  EXPECT_EQ(after, 2u);
}

TEST_F(Menus, AMenuOpenedFromAnotherMenusClickHandlerWorks) {
  TQuickPopupMenu* second = new TQuickPopupMenu(owner);
  auto* inner = new TQuickMenuItem(owner);
  inner->SetCaption(L"Inner");
  second->Items()->Add(inner);
  bool innerClicked = false;
  inner->OnClick = vcl::TNotifyEvent([](void* d, TObject*) { *static_cast<bool*>(d) = true; }, &innerClicked);
  // Carries the second menu and the result through the event's single data pointer.
  struct TCtx {
    TQuickPopupMenu* second;
    bool opened = false;
  } ctx{second};
  Add(L"Open another")->OnClick = vcl::TNotifyEvent(
      [](void* d, TObject*) {
        auto* c = static_cast<TCtx*>(d);
        c->opened = true;
        c->second->Popup(300, 300);  // the script goes on inside this loop
      },
      &ctx);
  // One script serves two menus. The first two steps run in the first menu's loop, the other three
  // in the second's. Keys for the second go to the thread, because Key would look for a window of
  // the first menu.
  script.Steps = {[&] { Key(VK_DOWN); }, [&] { Key(VK_RETURN); },
                  // the first loop has returned; Pump runs the handler and the second loop
                  [&] { EXPECT_EQ(ActivePopupMenu(), second); }, [&] { ThreadKey(VK_DOWN); },
                  [&] { ThreadKey(VK_RETURN); }};
  // Set by hand and kept across the Pump below. Run would clear it when the first Popup returns,
  // and the second loop would then have no steps.
  gScript = &script;
  menu->Popup(200, 150);
  EXPECT_FALSE(ctx.opened);
  // Delivers the posted click, whose handler calls Popup on the second menu. This Pump therefore
  // returns only after that menu has closed.
  Pump(100);
  gScript = nullptr;
  EXPECT_TRUE(ctx.opened);
  // The inner item's click is posted as well, so it needs a Pump of its own after the second loop.
  Pump();
  EXPECT_TRUE(innerClicked);
  EXPECT_FALSE(IsMenuActive());
}

// ---- Mouse --------------------------------------------------------------------------------

TEST_F(Menus, ARightClickOnANoCloseItemRunsItAndKeepsTheMenuOpenALeftClickCloses) {
  TQuickMenuItem* keep = Add(L"Keep open");
  keep->SetFlags({qmfNoClose});
  // Makes the executed clicks visible in Checked: the right click turns it on, the left click
  // turns it off again.
  keep->AutoCheck = true;
  Add(L"Other");
  bool openAfterRight = false;
  Run({[&] { Mouse(Top(), WM_MOUSEMOVE, 0); }, [&] { Mouse(Top(), WM_RBUTTONDOWN, 0); },
       [&] { Mouse(Top(), WM_RBUTTONUP, 0); }, [&] { openAfterRight = IsMenuActive(); },
       [&] { Mouse(Top(), WM_LBUTTONDOWN, 0); }, [&] { Mouse(Top(), WM_LBUTTONUP, 0); }});
  EXPECT_TRUE(openAfterRight);
  EXPECT_FALSE(IsMenuActive());
  Pump();
  EXPECT_FALSE(keep->Checked()) << "toggled twice: by the right click, inside the loop, then by the left";
}

TEST_F(Menus, RightPressMoveReleaseExecutesButAReleaseAtTheOpeningPointDoesNot) {
  Add(L"One");
  Add(L"Two");
  int clicked = 0;
  menu->Items()->Items(1)->OnClick =
      vcl::TNotifyEvent([](void* d, TObject*) { ++*static_cast<int*>(d); }, &clicked);
  // The menu opens with the right button down and the cursor at the popup point, as when a control
  // opens its menu on the press. The release that follows belongs to that press.
  SetKeys(VK_RBUTTON, true);
  SetCursorPos(200, 150);
  bool stillOpen = false;
  Run({[&] {
         // released where it opened: ignored
         EXPECT_TRUE(menu->IgnoreRelease);
         // Client point 1, 1 lies next to the point where the menu opened, so this release must
         // not execute the item below it.
         PostMessageW(Top()->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(1, 1));
       },
       [&] { stillOpen = IsMenuActive(); }, [&] {
         // After the pointer has moved onto an item, the same release message does execute it.
         SetKeys(VK_RBUTTON, false);
         Mouse(Top(), WM_MOUSEMOVE, 1);
       },
       [&] { Mouse(Top(), WM_RBUTTONUP, 1); }},
      200, 150);
  EXPECT_TRUE(stillOpen);
  Pump();
  EXPECT_EQ(clicked, 1);
}

TEST_F(Menus, DraggingADraggableItemExecutesItWithItsPicture) {
  Add(L"Still");
  TQuickMenuItem* drag = Add(L"Drag me");
  drag->SetFlags({qmfDraggable});
  bool dragged = false;
  drag->OnClick = vcl::TNotifyEvent([](void* d, TObject*) { *static_cast<bool*>(d) = true; }, &dragged);
  TRect item;
  Run({[&] {
         // Taken while the window is open, to be compared with the drag picture after the menu has
         // closed.
         item = Top()->ItemWindowRect(1);
         Mouse(Top(), WM_MOUSEMOVE, 1);
       },
       [&] { Mouse(Top(), WM_LBUTTONDOWN, 1); }, [&] { Mouse(Top(), WM_MOUSEMOVE, 1, 5, 0); },
       [&] { EXPECT_FALSE(menu->DragStarted) << "not past 8 pixels yet"; },
       [&] { Mouse(Top(), WM_MOUSEMOVE, 1, 12, 0); }});
  EXPECT_TRUE(menu->DragStarted);
  ASSERT_NE(menu->DragImage, nullptr);
  EXPECT_EQ(menu->DragImage->Width(), item.Width());
  EXPECT_EQ(menu->DragImage->Height(), item.Height());
  // The press was at the item's centre, so the distance from the item's corner to the press is
  // half its size.
  EXPECT_EQ(menu->DragOffset, TPoint(item.Width() / 2, item.Height() / 2));
  EXPECT_NE(menu->DragSourceWindow, nullptr);
  Pump();
  EXPECT_TRUE(dragged);
  // The next popup starts without the old drag.
  Add(L"More");
  // Popup has to clear the state of the last drag, or the host would take a plain Escape for
  // another one.
  Run({[&] { Key(VK_ESCAPE); }});
  EXPECT_FALSE(menu->DragStarted);
  EXPECT_EQ(menu->DragSourceWindow, nullptr);
}

TEST_F(Menus, AClickOutsideClosesTheMenu) {
  Add(L"One");
  auto* host = new TCustomWPForm(owner);
  host->SetBorderStyle(vcl::bsNone);
  host->SetBounds(600, 500, 50, 50);
  host->HandleNeeded();
  // The message goes to a different window of the same thread. The menu's loop sees it because it
  // takes messages for the whole thread.
  Run({[&] { PostMessageW(host->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); }});
  EXPECT_FALSE(IsMenuActive());
  // The single step was enough, so the click closed the menu.
  EXPECT_EQ(script.Next, 1u);
}

// A form that counts the presses it gets.
class TCountingForm : public TCustomWPForm {
 public:
  using TCustomWPForm::TCustomWPForm;
  // Counts button presses that were really delivered to the form, as opposed to those the menu
  // took from the queue.
  int Presses = 0;

 protected:
  // Counts first and then passes the message on, so the form still behaves as usual.
  void Dispatch(vcl::TMessage& m) override {
    if (m.Msg == WM_LBUTTONDOWN) ++Presses;
    TCustomWPForm::Dispatch(m);
  }
};

TEST_F(Menus, AClickOutsideReachesWhatItHitUnlessItIsThePopupComponentOrEaten) {
  Add(L"One");
  auto* host = new TCountingForm(owner);
  host->SetBorderStyle(vcl::bsNone);
  host->SetBounds(600, 420, 60, 40);
  // The form must be visible without taking the activation from the test's windows.
  host->ShowNoActivate = true;
  host->Show();
  // One press is posted in each case, and presses says how many should reach the host. A press on
  // the popup component itself just closes the menu unless poClickAnyOutside is set; poEatClicks
  // holds it back from other windows too.
  struct {
    const char* name;
    bool component;
    TQuickPopupOptions options;
    int presses;
  } const cases[] = {
      {"another window", false, {}, 1},
      {"the popup component", true, {}, 0},
      {"the popup component, any outside", true, {poClickAnyOutside}, 1},
      {"eaten", false, {poEatClicks}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host->Presses = 0;
    menu->PopupComponent = c.component ? host : nullptr;
    menu->SetOptions(c.options);
    Run({[&] { PostMessageW(host->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)); }});
    EXPECT_FALSE(IsMenuActive());
    // The press may arrive after the menu has closed, so the count is read once the queue has been
    // emptied.
    Pump();
    EXPECT_EQ(host->Presses, c.presses);
  }
}

TEST_F(Menus, WithHighVisibilityEveryItemGetsItsCaptionAsHint) {
  Add(L"&Reset");
  Add(L"-");
  Add(L"X");
  TQuickMenuItem* hinted = Add(L"Own");
  hinted->Hint = L"Kept";
  // The setting is global, so it is switched off again right after the popup. The hints written
  // during the popup stay in the items.
  GlobalHighVisibility = true;
  Run({[&] { Key(VK_ESCAPE); }});
  GlobalHighVisibility = false;
  // The hint is the caption without its accelerator mark. An item with a hint of its own keeps it.
  EXPECT_EQ(menu->Items()->Items(0)->Hint, L"Reset");
  EXPECT_EQ(menu->Items()->Items(1)->Hint, L"");
  EXPECT_EQ(menu->Items()->Items(2)->Hint, L"") << "one character is too short";
  EXPECT_EQ(hinted->Hint, L"Kept");
}

// ---- Submenus and layout ------------------------------------------------------------------

TEST_F(Menus, SubmenusOpenByHoverAndKeysAndOnTheLeftNearTheRightEdge) {
  // A fixed work area makes the sides on which submenus open independent of the monitor the test
  // runs on.
  MenuWorkArea = [](TPoint) { return TRect{0, 0, 640, 480}; };
  // The chain More, Deeper, Leaf gives three windows, enough for the last one to run out of room
  // on the right.
  TQuickMenuItem* sub = Add(L"More");
  TQuickMenuItem* deeper = Add(L"Deeper", sub);
  Add(L"Leaf", deeper);
  Add(L"Plain");
  TRect first, second, third;
  bool leftFirst = true, leftSecond = false;
  // Left closes the third window, the first Escape closes the second and the next Escape ends the
  // menu, so each key takes back one level.
  Run({[&] { Mouse(Top(), WM_MOUSEMOVE, 0); },
       // the hover timer: 300 ms for an item with children
       Until([&] { return menu->OpenWindows.size() == 2; }),
       [&] {
         // ASSERT leaves just this lambda, not the test. The remaining steps still run and close
         // the menu.
         ASSERT_EQ(menu->OpenWindows.size(), 2u);
         first = menu->OpenWindows[0]->BoundsRect();
         second = menu->OpenWindows[1]->BoundsRect();
         leftFirst = menu->OpenWindows[1]->Prop->OpenLeft;
         Key(VK_DOWN);
       },
       [&] { Key(VK_RIGHT); },
       [&] {
         ASSERT_EQ(menu->OpenWindows.size(), 3u);
         third = menu->OpenWindows[2]->BoundsRect();
         leftSecond = menu->OpenWindows[2]->Prop->OpenLeft;
         Key(VK_LEFT);  // single column: closes the third window
       },
       [&] { EXPECT_EQ(menu->OpenWindows.size(), 2u); }, [&] { Key(VK_ESCAPE); },
       [&] { EXPECT_EQ(menu->OpenWindows.size(), 1u); }, [&] { Key(VK_ESCAPE); }},
      480, 100);
  EXPECT_FALSE(leftFirst);
  EXPECT_GE(second.Left, first.Right - 4) << "room enough on the right at first";
  // 560 plus two windows does not fit 640: the third opens on the left of its parent.
  EXPECT_TRUE(leftSecond);
  // Its right edge touches the parent item's left edge (border 2 and shadow margin 2 in).
  EXPECT_EQ(third.Right, second.Left + 2 + 2 + 1);
}

TEST_F(Menus, TranslucentWindowsBelowTheHotOneLoseOpacityLevelByLevel) {
  auto saved = MenuCompositionQuery;
  MenuCompositionQuery = [] { return 1; };
  UpdateMenuTransparencyMode();
  TQuickMenuItem* a = Add(L"A");
  TQuickMenuItem* b = Add(L"B", a);
  Add(L"C", b);
  Add(L"Other");
  std::vector<int> hotTop, hotFirst;
  // Reads the opacity each window is heading for, not its present one, so the test need not wait
  // for the fades.
  auto targets = [&](std::vector<int>& out) {
    for (TQuickPopupMenuWindow* w : menu->OpenWindows) out.push_back(static_cast<int>(w->AlphaTarget));
  };
  Run({[&] { Key(VK_DOWN); }, [&] { Key(VK_RIGHT); }, [&] { Key(VK_DOWN); }, [&] { Key(VK_RIGHT); },
       [&] { Mouse(menu->OpenWindows.back(), WM_MOUSEMOVE, 0); },
       [&] {
         targets(hotTop);
         Mouse(menu->OpenWindows.front(), WM_MOUSEMOVE, 0, 0, 1);
       },
       [&] {
         targets(hotFirst);
         Key(VK_ESCAPE);
       },
       [&] { Key(VK_ESCAPE); }, [&] { Key(VK_ESCAPE); }});
  MenuCompositionQuery = saved;
  UpdateMenuTransparencyMode();
  // The third window is hot at 251. One level below it is 251 - 40 = 211, two levels below 251 -
  // 80 = 171.
  EXPECT_EQ(hotTop, (std::vector<int>{171, 211, 251})) << "AlphaStep 40 per level below the hot window";
  EXPECT_EQ(hotFirst, (std::vector<int>{251, 251, 251})) << "from the top down to the hot window";
}

TEST_F(Menus, ManyItemsWrapIntoColumnsAndWideOnesScrollWithTheWheel) {
  // Small enough that 40 items need several columns, and more width than the screen has, so the
  // window must scroll sideways.
  MenuWorkArea = [](TPoint) { return TRect{0, 0, 300, 200}; };
  for (int i = 0; i < 40; ++i) Add((L"Item number " + std::to_wstring(i)).c_str());
  // The starting values are ones the checks reject, so a step that did not run makes the test
  // fail.
  int columns = 0, range = 0, width = 0, height = 0, offset = -1;
  bool bar = false, barShown = false, barAtBottom = false;
  unsigned barAlpha = 0, firstBarAlpha = 0;
  int nextColumn = -1, secondFirst = -2, backLeft = -1;
  Run({[&] {
         TQuickPopupMenuWindow* w = Top();
         columns = w->ColumnCount;
         bar = w->ScrollBarVisible;
         range = w->ScrollRange;
         width = w->Width();
         height = w->Height();
         // The bar got its window while the menu showed: it is in the picture from the start.
         w->UpdateLayered();
         if (TDIB* d = w->WindowDIB(); d && w->ScrollBar) {
           const TRect b = w->ScrollBar->BoundsRect();
           // Looks at a point in the middle of the bar, two pixels above its bottom. The shift
           // leaves the alpha byte, where 255 means the bar was painted and is opaque.
           firstBarAlpha = d->GetPixel((b.Left + b.Right) / 2, b.Bottom - 2) >> 24;
         }
         const TPoint s = w->ClientToScreen({100, 40});
         PostMessageW(w->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(s.X, s.Y));
       },
       // the bar glides there (smoothing)
       Until([&] { return Top()->ScrollOffset == 50; }),
       [&] {
         offset = Top()->ScrollOffset;
         barShown = Top()->ScrollBar && Top()->ScrollBar->Visible();
         // The bar's bottom must meet the inner edge of the frame.
         barAtBottom = Top()->ScrollBar && Top()->ScrollBar->BoundsRect().Bottom == Top()->Height() - Top()->Prop->BorderWidth;
         Top()->UpdateLayered();
         if (TDIB* d = Top()->WindowDIB()) {
           const TRect b = Top()->ScrollBar->BoundsRect();
           barAlpha = d->GetPixel((b.Left + b.Right) / 2, b.Bottom - 2) >> 24;
         }
       },
       [&] { Key(VK_HOME); }, [&] { Key(VK_RIGHT); },
       [&] {
         nextColumn = Top()->IndexOf(Top()->Highlighted);
         secondFirst = Top()->Columns[1].FirstIndex;
         Key(VK_LEFT);
       },
       [&] {
         backLeft = Top()->IndexOf(Top()->Highlighted);
         Key(VK_ESCAPE);
       }},
      10, 10);
  // Home goes to item 0, Right to the item in the same row of the second column, which is that
  // column's first, and Left returns to 0.
  EXPECT_GT(columns, 2);
  EXPECT_TRUE(bar);
  EXPECT_LE(width, 298);
  EXPECT_LE(height, 200);
  EXPECT_GT(range, 0);
  EXPECT_EQ(offset, 50) << "one line per notch";
  EXPECT_TRUE(barShown);
  EXPECT_TRUE(barAtBottom);
  EXPECT_EQ(firstBarAlpha, 255u) << "the bar is painted into the window's first picture";
  EXPECT_EQ(barAlpha, 255u) << "the bar is painted into the window's picture";
  EXPECT_EQ(nextColumn, secondFirst) << "Right: the item beside it in the next column";
  EXPECT_EQ(backLeft, 0);
}

// ---- Pictures of the windows' bitmaps ------------------------------------------------------

// A window laid out for a root's children and painted into a bitmap, as a menu shows it.
class MenuPictures : public ::testing::Test {
 protected:
  // These tests run no menu loop. Freeing the owner frees the root, its items and the windows made
  // by Window.
  void TearDown() override { TObject::Free(owner); }
  TQuickMenuItem* Add(const wchar_t* caption, TMenuItem* parent = nullptr) {
    auto* i = new TQuickMenuItem(owner);
    i->SetCaption(caption);
    (parent ? parent : root)->Add(i);
    return i;
  }
  // Builds a window without a popup menu behind it. Layout measures the items present at the time,
  // so add them first or call Layout again afterwards.
  TQuickPopupMenuWindow* Window(int level = 0) {
    auto* w = vcl::Create<TQuickPopupMenuWindow>(owner);
    w->RootItem = root;
    w->Level = level;
    // The window works with a copy of the shared defaults. A test that changes the defaults must
    // do so before it calls this.
    w->Prop->Assign(*DefaultMenuProp());
    w->Layout(50, 50, 0);
    return w;
  }
  // Paints into a new bitmap on each call, so a test can change the window's state and compare two
  // pictures.
  static std::unique_ptr<TDIB> Picture(TQuickPopupMenuWindow* w) {
    auto d = std::make_unique<TDIB>(w->Width(), w->Height(), 32);
    w->PaintContent(*d);
    return d;
  }
  // Pixels of a rectangle that differ from a colour.
  static int Differing(const TDIB& d, const TRect& r, TDIBColor c) {
    // Compares whole pixels, alpha included, so 0 means the rectangle is filled with exactly this
    // colour.
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += d.GetPixel(x, y) != c;
    return n;
  }
  // The strongest channel difference from a colour inside a rectangle.
  static int Contrast(const TDIB& d, const TRect& r, TDIBColor c) {
    // The shifts 0, 8 and 16 visit blue, green and red and leave out alpha. A pixel 0xFF102030
    // against black gives 48, from its blue 0x30.
    int best = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        for (int s = 0; s < 24; s += 8)
          best = std::max(best, std::abs(int((d.GetPixel(x, y) >> s) & 255) - int((c >> s) & 255)));
    return best;
  }
  // The strip at the item's left where its glyph is drawn. It means something only while the
  // window shows a gutter.
  TRect Gutter(TQuickPopupMenuWindow* w, int i) const {
    const TRect r = w->ItemWindowRect(i);
    return {r.Left, r.Top, r.Left + w->Prop->GutterWidth, r.Bottom};
  }
  // Must be declared before root: members are initialised in this order, and root's initialiser
  // uses owner.
  TComponent* owner = new TComponent(nullptr);
  TMenuItem* root = new TMenuItem(owner);
};

// Turns a menu colour into the opaque pixel a bitmap holds by swapping red and blue: 0x0000FF,
// red, becomes 0xFFFF0000.
TDIBColor Px(TColor c) {
  const uint32_t v = static_cast<uint32_t>(c);
  return 0xFF000000u | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

TEST_F(MenuPictures, FrameBackgroundHighlightAndSeparatorsLieWhereTheLayoutPutsThem) {
  Add(L"Plain");
  Add(L"-");
  Add(L"-Section");
  TQuickMenuItem* lit = Add(L"Lit");
  TQuickPopupMenuWindow* w = Window();
  // Set directly, since without a loop there is no key or mouse to select the item.
  w->Highlighted = lit;
  const TQuickMenuProp& p = *w->Prop;
  const auto d = Picture(w);
  const int bw = p.BorderWidth;
  EXPECT_EQ(d->GetPixel(0, 0), Px(p.FrameColor));
  // The last column of the frame, halfway down; the next column to the right is inside.
  EXPECT_EQ(d->GetPixel(bw - 1, w->Height() / 2), Px(p.FrameColor));
  EXPECT_EQ(d->GetPixel(bw, bw), Px(p.BackColor)) << "the shadow margin above the first item";
  // The separator: LineThickness rows of LineColor, LineMargin below the item's top.
  const TRect line = w->ItemWindowRect(1);
  EXPECT_EQ(line.Height(), 2 * p.LineMargin + p.LineThickness);
  const int mid = (line.Left + line.Right) / 2;
  // With a margin of 3 and a thickness of 1, row 3 of the item is the line, rows 2 and 4 are
  // background and the item is 7 high.
  EXPECT_EQ(d->GetPixel(mid, line.Top + p.LineMargin), Px(p.LineColor));
  EXPECT_EQ(d->GetPixel(mid, line.Top + p.LineMargin - 1), Px(p.BackColor));
  EXPECT_EQ(d->GetPixel(mid, line.Top + p.LineMargin + p.LineThickness), Px(p.BackColor));
  // The titled separator's fill, and its text in TitleTextColor somewhere.
  const TRect title = w->ItemWindowRect(2);
  EXPECT_EQ(title.Height(), p.TitleHeight);
  // The item's top right corner, which the title's text does not reach.
  EXPECT_EQ(d->GetPixel(title.Right - 1, title.Top), Px(p.LineColor));
  EXPECT_GT(Differing(*d, title, Px(p.LineColor)), 10) << "the title is drawn";
  // The highlighted item: SelectColor from edge to edge (no fade at animation level 2).
  const TRect hr = w->ItemWindowRect(3);
  EXPECT_EQ(d->GetPixel(hr.Left, hr.Top), Px(p.SelectColor));
  EXPECT_EQ(d->GetPixel(hr.Right - 1, hr.Bottom - 1), Px(p.SelectColor));
  // Bottom is the first row below the item, so the highlight must have ended there.
  EXPECT_EQ(d->GetPixel(hr.Right - 1, hr.Bottom), Px(p.BackColor));
  EXPECT_GT(Differing(*d, hr, Px(p.SelectColor)), 10) << "its caption";
}

TEST_F(MenuPictures, CheckRadioAndAutoCheckGlyphsInTheGutter) {
  Add(L"Checked")->SetChecked(true);
  Add(L"Auto check off")->AutoCheck = true;
  TQuickMenuItem* off = Add(L"Disabled box");
  off->AutoCheck = true;
  off->SetEnabled(false);
  // The three radio items share group 1, where only one can be checked, so r2 and r3 show the two
  // unchecked forms.
  TQuickMenuItem* r1 = Add(L"Radio on");
  r1->SetRadioItem(true);
  r1->SetGroupIndex(1);
  r1->SetChecked(true);
  TQuickMenuItem* r2 = Add(L"Radio off");
  r2->SetRadioItem(true);
  r2->SetGroupIndex(1);
  TQuickMenuItem* r3 = Add(L"Radio auto");
  r3->SetRadioItem(true);
  r3->SetGroupIndex(1);
  r3->AutoCheck = true;
  Add(L"Nothing");
  TQuickPopupMenuWindow* w = Window();
  // Without a gutter the strips measured below would hold captions, not glyphs.
  ASSERT_TRUE(w->ShowGutter);
  const auto d = Picture(w);
  const TDIBColor back = Px(w->Prop->BackColor);
  const int checked = Contrast(*d, Gutter(w, 0), back);
  const int faintBox = Contrast(*d, Gutter(w, 1), back);
  EXPECT_GT(checked, 100) << "the check mark at full opacity";
  EXPECT_GT(faintBox, 5) << "an unchecked auto-check item shows a faint box";
  // The faint box may reach at most 40 % of the check mark's contrast: with 200 for the mark, it
  // must stay below 80.
  EXPECT_LT(faintBox, checked * 2 / 5);
  EXPECT_EQ(Differing(*d, Gutter(w, 2), back), 0) << "a disabled unchecked check item shows nothing";
  EXPECT_GT(Contrast(*d, Gutter(w, 3), back), 100) << "the radio dot on top at full opacity";
  EXPECT_EQ(Differing(*d, Gutter(w, 4), back), 0) << "an unchecked radio item without auto-check";
  const int radioAuto = Contrast(*d, Gutter(w, 5), back);
  EXPECT_GT(radioAuto, 5) << "an auto-check radio item shows its faint ring";
  EXPECT_LT(radioAuto, Contrast(*d, Gutter(w, 3), back) * 2 / 5);
  EXPECT_EQ(Differing(*d, Gutter(w, 6), back), 0);
}

TEST_F(MenuPictures, TheGutterAndArrowColumnsShowOnlyWhenNeededWithTheirOptions) {
  TQuickPopupMenu* m = new TQuickPopupMenu(owner);
  m->SetOptions({poHideGutter, poHideSubArrows});
  Add(L"Plain");
  TQuickPopupMenuWindow* w = Window();
  w->Menu = m;
  // Window made its layout before it had a menu, so a second one is needed for the two options to
  // count.
  w->Layout(50, 50, 0);
  EXPECT_FALSE(w->ShowGutter);
  EXPECT_FALSE(w->ShowArrows);
  const int narrow = w->Width();
  Add(L"Sub");
  Add(L"Child", root->Items(1));
  // One checked item is enough to bring the gutter back for the whole window, and one submenu does
  // the same for the arrows.
  root->Items(0)->SetChecked(true);
  w->Layout(50, 50, 0);
  EXPECT_TRUE(w->ShowGutter);
  EXPECT_TRUE(w->ShowArrows);
  const TQuickMenuProp& p = *w->Prop;
  // The gutter and the arrow column replace the smaller margins used without them, so the window
  // grows by the two differences. It may grow more if the new caption is wider.
  EXPECT_GE(w->Width(), narrow + p.GutterWidth - p.NoGutterMargin + p.ArrowWidth - p.NoArrowMargin);
  const auto d = Picture(w);
  const TRect sub = w->ItemWindowRect(1);
  const TRect arrow{sub.Right - p.ArrowWidth, sub.Top, sub.Right, sub.Bottom};
  EXPECT_GT(Contrast(*d, arrow, Px(p.BackColor)), 100) << "the submenu arrow";
}

TEST_F(MenuPictures, OneRowOfEqualColumnsScrollsWithItsOwnLineSize) {
  MenuWorkArea = [](TPoint) { return TRect{0, 0, 800, 150}; };
  auto* m = new TQuickPopupMenu(owner);
  m->SetOptions({poSingleColumn});
  m->ColumnWidth = 150;
  for (int i = 0; i < 20; ++i) Add(i == 7 ? L"A much longer entry than the others" : L"Entry");
  // Built by hand because the menu's options and column width must be set before the first layout.
  TQuickPopupMenuWindow* w = vcl::Create<TQuickPopupMenuWindow>(owner);
  w->Menu = m;
  w->RootItem = root;
  w->Prop->Assign(*DefaultMenuProp());
  w->Layout(10, 10, 0);
  // Put back straight after the layout. This fixture's TearDown does not do it, and a failing
  // ASSERT below would leave the small area for later tests.
  MenuWorkArea = [](TPoint p) { return vcl::Screen()->MonitorFromPoint(p).WorkareaRect; };
  ASSERT_GE(w->ColumnCount, 3);
  const TQuickMenuProp& p = *w->Prop;
  int widest = 0;
  for (int c = 0; c < w->ColumnCount; ++c) widest = std::max(widest, w->Columns[c].Width);
  // The long entry widens one column, and the others must follow it so that scrolling by one line
  // shows exactly one column.
  for (int c = 0; c < w->ColumnCount; ++c) EXPECT_EQ(w->Columns[c].Width, widest) << "column " << c;
  // The menu's ColumnWidth is a lower limit; a wide caption may exceed it.
  EXPECT_GE(widest, 150);
  EXPECT_EQ(w->Width(), widest + 2 * p.BorderWidth + p.ShadowMargins.Left + p.ShadowMargins.Right)
      << "one column shows at a time";
  EXPECT_TRUE(w->ScrollBarVisible);
  // One line is a column plus the gap behind it, so a column of 200 with a gap of 1 scrolls by
  // 201.
  EXPECT_EQ(w->ScrollLineSize, widest + p.BreakGap);
}

TEST_F(MenuPictures, ColumnsAreSeparatedByFrameColouredGapsAndAlphaScalesEveryChannel) {
  MenuWorkArea = [](TPoint) { return TRect{0, 0, 800, 140}; };
  for (int i = 0; i < 12; ++i) Add((L"Entry " + std::to_wstring(i)).c_str());
  // Forces a new column at item 6, whatever the height of the items.
  root->Items(6)->SetBreak(vcl::mbBreak);
  TQuickPopupMenuWindow* w = Window();
  MenuWorkArea = [](TPoint p) { return vcl::Screen()->MonitorFromPoint(p).WorkareaRect; };
  ASSERT_GE(w->ColumnCount, 2);
  const TQuickMenuProp& p = *w->Prop;
  const int first = w->Columns[1].FirstIndex;
  // The last item of the first column and the first item of the second, so the space between them
  // is the column gap.
  const TRect a = w->ItemWindowRect(first - 1), b = w->ItemWindowRect(first);
  EXPECT_EQ(b.Left - a.Right, w->Columns[0].Gap);
  const auto d = Picture(w);
  const int gapMid = a.Right + p.ShadowMargins.Right;
  // If the shadow margins of the two columns fill the gap, no pixel of frame colour lies between
  // them and there is nothing to check.
  if (b.Left - p.ShadowMargins.Left > gapMid) EXPECT_EQ(d->GetPixel(gapMid, a.Top + 3), Px(p.FrameColor));
  // Half opacity halves the premultiplied channels, alpha included.
  w->SetAlpha(128);
  const auto half = Picture(w);
  const TDIBColor full = d->GetPixel(0, 0), h = half->GetPixel(0, 0);
  EXPECT_NEAR(int(h >> 24), 128, 1);
  // A channel of 64 becomes 64 * 128 / 255 = 32. The tolerance of 1 allows for either way of
  // rounding.
  EXPECT_NEAR(int(h & 255), int(full & 255) * 128 / 255, 1);
}

TEST_F(MenuPictures, AtAnimationLevelThreeTheHighlightFadesInAndTheItemsSlideIn) {
  const int saved = FancyAnimations;
  // Also changes the shared default margins, so it must come before Window copies them.
  SetFancyAnimations(3);
  EXPECT_EQ(DefaultMenuProp()->ShadowMargins, TRect(2, 2, 2, 2));
  Add(L"First");
  TQuickMenuItem* lit = Add(L"Second");
  for (int i = 0; i < 8; ++i) Add(L"Lower item");
  TQuickPopupMenuWindow* w = Window();
  EXPECT_EQ(w->OpenWave, 1.0f) << "a new window starts its wave";
  const TQuickMenuProp& p = *w->Prop;
  w->Highlighted = lit;
  const int i = w->IndexOf(lit);
  const TRect r = w->ItemWindowRect(i);
  // Sets the fade by hand, first to its start and then to its end, so the test does not depend on
  // timing. The pixel read lies near the right edge, away from the caption.
  w->Infos[i].Highlight = 0;
  const TDIBColor start = Picture(w)->GetPixel(r.Right - 2, r.Top + 1);
  w->Infos[i].Highlight = 1.75f * p.Scale;
  const TDIBColor full = Picture(w)->GetPixel(r.Right - 2, r.Top + 1);
  // The weight counts 256ths: 176 / 256 is 0.6875, the 69 % of SelectColor.
  EXPECT_EQ(start, Px(MenuMix(p.SelectColor, p.BackColor, 176))) << "69 % at the start of the fade";
  EXPECT_EQ(full, Px(p.SelectColor));
  // The wave: the lowest caption is still faint while the window opens.
  const TRect low = w->ItemWindowRect(9);
  // Without the highlight, the contrast in the lowest item comes from its caption alone.
  w->Highlighted = nullptr;
  const int opening = Contrast(*Picture(w), low, Px(p.BackColor));
  w->OpenWave = 0;
  const int settled = Contrast(*Picture(w), low, Px(p.BackColor));
  EXPECT_LT(opening, settled / 2);
  SetFancyAnimations(saved);
  EXPECT_EQ(DefaultMenuProp()->ShadowMargins, TRect()) << "below level 3 no shadow margin";
  // The default appearance is shared by the tests in this process, so what this one changed is
  // reset.
  DefaultMenuProp()->ResetToDefaults();
}

// ---- Appearance ---------------------------------------------------------------------------

TEST(MenuProp, TheDefaultSchemeAndItsTint) {
  TQuickMenuProp p;
  p.SetScheme(13091513, 7695454, 1);
  EXPECT_EQ(p.BackColor, 13091513);
  // MenuAdd works on each channel: 13091513 is 0xC7C2B9, and taking 168 from each byte gives
  // 0x1F1A11.
  EXPECT_EQ(p.FrameColor, MenuAdd(13091513, -168));
  EXPECT_EQ(p.SelectTextColor, MenuAdd(7695454, 136));
  EXPECT_EQ(p.DisabledTextColor, MenuMix(7695454, 13091513, 110));
  EXPECT_EQ(p.TitleTextColor, MenuAdd(p.LineColor, 68));
  double h0, s0, l0, h1, s1, l1, hc, sc, lc;
  ColorToHSL(p.BackColor, h0, s0, l0);
  ColorToHSL(p.SelectColor, h1, s1, l1);
  // Kept before TintMenu overwrites the colours. A tint should change hue and saturation but leave
  // the lightness, so light and dark parts keep their contrast.
  const double back = l0, select = l1;
  p.TintMenu(8946554);
  ColorToHSL(8946554, hc, sc, lc);
  ColorToHSL(p.BackColor, h0, s0, l0);
  ColorToHSL(p.SelectColor, h1, s1, l1);
  // One step of an 8-bit channel, the loss that converting to a colour and back can cause.
  EXPECT_NEAR(l0, back, 1.0 / 255);
  EXPECT_NEAR(l1, select, 1.0 / 255);
  EXPECT_LE(s0, 0.3 + 0.01);
  EXPECT_NEAR(h0, hc, 0.02);
  EXPECT_NEAR(h1, hc, 0.02);
  // A strongly saturated colour is held at 0.3.
  p.TintMenu(0x0000FF);
  ColorToHSL(p.BackColor, h0, s0, l0);
  EXPECT_NEAR(s0, 0.3, 0.02);
  EXPECT_NEAR(l0, back, 1.0 / 255);
}

TEST(MenuProp, ColourArithmeticClampsAndMixes) {
  // Each channel is limited on its own: 0x10 and 0x20 grow by 16 while 0xFF stays, and nothing
  // carries into the next byte.
  EXPECT_EQ(MenuAdd(0x10FF20, 16), 0x20FF30);
  EXPECT_EQ(MenuAdd(0x0A0B0C, -20), 0);
  // 255 * 128 / 256 is 127.5, which is cut to 127, or 0x7F.
  EXPECT_EQ(MenuMix(0xFFFFFF, 0, 128), 0x7F7F7F);
  // Black and white are included because they have no hue, and the way back must still give the
  // same colour.
  for (TColor c : {TColor(0), TColor(0xFFFFFF), TColor(8946554), TColor(0x3366CC)}) {
    double h, s, l;
    ColorToHSL(c, h, s, l);
    EXPECT_EQ(HSLToColor(h, s, l), c);
  }
}

TEST(MenuProp, SizesFollowTheScale) {
  TQuickMenuProp p;
  p.ResetToDefaults();
  p.ApplyScale(2);
  EXPECT_EQ(p.BorderWidth, 3);     // max(2, round(2.8))
  EXPECT_EQ(p.BreakGap, 1);        // round(1.2)
  EXPECT_EQ(p.GutterWidth, 32);    // the glyph font's 16 x 2
  EXPECT_EQ(p.NoArrowMargin, 16);
  EXPECT_EQ(p.LineThickness, 1);   // round(0.9)
  EXPECT_EQ(p.ShortCutGap, 44);
  EXPECT_EQ(p.ShadowMargins, TRect(4, 4, 4, 4));
  // Compared with a tolerance because font heights are fractions and are not rounded to pixels as
  // the other sizes are.
  EXPECT_NEAR(p.ShortCutFont->Height(), 17.6, 1e-5);
  p.ApplyScale(0.5);  // never below 0.8181818
  EXPECT_NEAR(p.Scale, 0.8181818, 1e-6);
  // The scaled border rounds to 1 here, so the lower limit of 2 applies.
  EXPECT_EQ(p.BorderWidth, 2);
  EXPECT_EQ(p.ItemHeight, static_cast<int>(std::nearbyint(p.ItemFont->LineHeight() * 1.25)));
  EXPECT_GT(p.ItemHeight, 0) << "the fonts are there";
}

// ---- Streaming ----------------------------------------------------------------------------

TEST(MenuFiles, MenusAndItemsComeFromFormText) {
  TComponent* owner = new TComponent(nullptr);
  auto* m = new TQuickPopupMenu(owner);
  // Reads into the menu that already exists. The nested objects are created by class name and
  // become its items in the order of the text.
  vcl::ReadComponentText(
      "object WheelMenu: TQuickPopupMenu\n"
      "  AutoHotkeys = maManual\n"
      "  AutoLineReduction = maManual\n"
      "  Options = [poHideGutter, poEatClicks]\n"
      "  object ResetMenu: TQuickMenuItem\n"
      "    Caption = \"&Reset\"\n"
      "    Flags = [qmfNoClose, qmfNoAnim]\n"
      "  end\n"
      "  object N19: TQuickMenuItem\n"
      "    Caption = \"-\"\n"
      "  end\n"
      "end\n",
      m);
  EXPECT_EQ(m->AutoHotkeys(), vcl::maManual);
  EXPECT_EQ(m->Options(), (TQuickPopupOptions{poHideGutter, poEatClicks}));
  ASSERT_EQ(m->Items()->Count(), 2);
  auto* reset = dynamic_cast<TQuickMenuItem*>(m->Items()->Items(0));
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->Caption(), L"&Reset");
  EXPECT_EQ(reset->Flags(), (TQuickMenuItemFlags{qmfNoClose, qmfNoAnim}));
  EXPECT_TRUE(m->Items()->Items(1)->IsLine());
  const std::string text = vcl::WriteComponentText(m);
  // The flags were read in the other order. A set does not remember it, so they are written in the
  // order of their declaration.
  EXPECT_NE(text.find("Flags = [qmfNoAnim, qmfNoClose]"), std::string::npos) << text;
  // An option that is not set must not turn up in the written text.
  EXPECT_EQ(text.find("poMultiAlphaBlend"), std::string::npos) << text;
  EXPECT_EQ(m->Handle(), nullptr) << "no system menu";
  TObject::Free(owner);
}

TEST(MenuItems, ARadioItemAlreadyCheckedDoesNothingAndNormalCaptionsAreNoLines) {
  // Has no owner, so the test frees it at the end.
  auto* a = new TQuickMenuItem(nullptr);
  a->SetRadioItem(true);
  a->SetChecked(true);
  int clicks = 0;
  a->OnClick = vcl::TNotifyEvent([](void* d, TObject*) { ++*static_cast<int*>(d); }, &clicks);
  a->Click();
  EXPECT_EQ(clicks, 0);
  // Once unchecked, the same item reacts to a click again, which shows that the checked state was
  // what held it back.
  a->SetChecked(false);
  a->Click();
  EXPECT_EQ(clicks, 1);
  a->SetCaption(L"-");
  EXPECT_TRUE(a->IsLine());
  // With this flag a caption of "-" is ordinary text, so the item can be selected and is no
  // separator.
  a->SetFlags({qmfNormalCaption});
  EXPECT_FALSE(a->IsLine());
  TObject::Free(a);
}

}  // namespace
