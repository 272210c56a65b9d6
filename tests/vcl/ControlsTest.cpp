// Controls on real windows: trees, mouse routing with shift states, capture,
// entering and leaving, alignment, anchors, scaling, painting and context menus.
#include <gtest/gtest.h>

#include "tests/vcl/WindowTestKit.h"
#include "vcl/ControlCanvas.h"
#include "vcl/Menus.h"
#include "vcl/Screen.h"

namespace {

using namespace vcl;
using namespace vcltest;

// A panel embedded in a foreign window, with windowless children: the editor's shape.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCursorPos(1, 1);  // away from every window of the test
    Pump();
    owner = new TComponent(nullptr);
    panel = new TPanel(owner);
    panel->SetBounds(0, 0, 300, 200);
    panel->SetParentWindow(host.hwnd);
    a = new TProbe(owner, &log, "a");
    a->SetBounds(10, 10, 50, 40);
    a->SetParent(panel);
    b = new TProbe(owner, &log, "b");
    b->SetBounds(100, 10, 50, 40);
    b->SetParent(panel);
    Pump();
    log.clear();
  }
  void TearDown() override {
    TObject::Free(owner);
    Pump();
  }
  // A screen point inside the panel.
  TPoint At(int x, int y) { return panel->ClientToScreen({x, y}); }

  THostWindow host{560, 380, 400, 300};  // away from where other tests put windows
  TComponent* owner;
  TPanel* panel;
  TProbe *a, *b;
  std::vector<std::string> log;
};

TEST_F(Controls, ATreeOfWindowedAndWindowlessControlsIsBuiltAndTornDown) {
  ASSERT_TRUE(panel->HandleAllocated()) << "a visible control in a shown foreign window gets its window";
  EXPECT_EQ(GetParent(panel->Handle()), host.hwnd);
  EXPECT_TRUE(IsWindowVisible(panel->Handle()));
  auto* inner = new TPanel(owner);
  inner->SetBounds(20, 60, 100, 100);
  inner->SetParent(panel);
  auto* deep = new TProbe(nullptr, &log, "deep");  // no owner: the parent frees it
  deep->SetBounds(5, 5, 10, 10);
  deep->SetParent(inner);
  ASSERT_TRUE(inner->HandleAllocated());
  EXPECT_EQ(GetParent(inner->Handle()), panel->Handle());
  EXPECT_EQ(panel->ControlCount(), 3);
  EXPECT_EQ(panel->Controls(0), a) << "windowless children first";
  EXPECT_EQ(panel->Controls(2), inner);
  EXPECT_EQ(FindControl(inner->Handle()), inner);
  HWND innerWnd = inner->Handle(), panelWnd = panel->Handle();
  // A windowed child freed on its own leaves its parent and its window goes.
  TObject::Free(inner);
  EXPECT_FALSE(IsWindow(innerWnd));
  EXPECT_EQ(panel->ControlCount(), 2);
  // The owner frees the rest; the windows go with their controls.
  TObject::Free(owner);
  owner = new TComponent(nullptr);
  EXPECT_FALSE(IsWindow(panelWnd));
  EXPECT_TRUE(IsWindow(host.hwnd)) << "the foreign window stays";
}

TEST_F(Controls, AClickReachesTheWindowlessChildUnderTheMouseWithItsShiftState) {
  TPoint p = At(30, 25);  // a at (10, 10): local (20, 15)
  MouseInput(p.X, p.Y, MOUSEEVENTF_LEFTDOWN);
  MouseInput(p.X, p.Y, MOUSEEVENTF_LEFTUP);
  // Click comes before the release's own event, as the framework always did it.
  EXPECT_EQ(log, (std::vector<std::string>{"a enter", "a down 0 20,15", "a click", "a up 0 20,15"}));
  EXPECT_TRUE(a->LastShift.Empty()) << "the release carries no button any more";
  log.clear();

  // Shift states: keys and buttons from the message, touch and pen from the input.
  struct Case {
    ULONG_PTR extra;
    TShiftState want;
  } cases[] = {{kTouchExtra, {ssLeft, ssTouch}}, {kPenExtra, {ssLeft, ssPen}}, {0, {ssLeft}}};
  int x = 105;
  for (const auto& c : cases) {
    TPoint q = At(x += 10, 30);  // over b, apart enough not to make a double click
    MouseInput(q.X, q.Y, MOUSEEVENTF_LEFTDOWN, c.extra);
    EXPECT_EQ(b->LastShift, c.want) << c.extra;
    MouseInput(q.X, q.Y, MOUSEEVENTF_LEFTUP, c.extra);
  }
  // Sent messages carry the key flags of their WParam (and the origin of the input
  // retrieved last, plain mouse input here).
  SendMessageW(panel->Handle(), WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT | MK_CONTROL, MAKELPARAM(110, 20));
  EXPECT_EQ(b->LastShift, (TShiftState{ssRight, ssShift, ssCtrl}));
  SendMessageW(panel->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(110, 20));
  EXPECT_EQ(b->LastShift, (TShiftState{ssLeft, ssDouble}));
  EXPECT_NE(std::find(log.begin(), log.end(), "b dblclick"), log.end());
  SendMessageW(panel->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(110, 20));
}

TEST_F(Controls, ADragKeepsGoingToThePressedControlThroughTheCaptureAndAClickNeedsAReleaseInside) {
  a->LogMoves = true;
  TPoint p = At(30, 25), outside = At(200, 150);
  MouseInput(p.X, p.Y, MOUSEEVENTF_LEFTDOWN);
  EXPECT_EQ(GetCaptureControl(), a);
  EXPECT_EQ(GetCapture(), panel->Handle());
  EXPECT_TRUE(a->MouseCapture());
  log.clear();
  MouseInput(outside.X, outside.Y, MOUSEEVENTF_MOVE);
  MouseInput(outside.X, outside.Y, MOUSEEVENTF_LEFTUP);
  EXPECT_EQ(log, (std::vector<std::string>{"a leave", "a move 190,140", "a up 0 190,140"}))
      << "moves and the release outside still reach a, and no click follows";
  EXPECT_EQ(GetCaptureControl(), nullptr);
  // Losing the capture to another window clears the capture control.
  MouseInput(p.X, p.Y, MOUSEEVENTF_LEFTDOWN);
  EXPECT_EQ(GetCaptureControl(), a);
  SetCapture(host.hwnd);
  Pump();
  EXPECT_EQ(GetCaptureControl(), nullptr);
  ReleaseCapture();
  // A control that holds the capture and is freed gives it back.
  SetCaptureControl(b);
  EXPECT_EQ(GetCaptureControl(), b);
  TObject::Free(b);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Controls, EnterAndLeaveFollowTheMouseAndReachTheParentsToo) {
  struct TParentLog : TObject {
    std::vector<TControl*> entered;
  };
  TPoint pa = At(30, 25), pb = At(120, 30), empty = At(250, 150);
  MouseInput(pa.X, pa.Y, MOUSEEVENTF_MOVE);
  MouseInput(pb.X, pb.Y, MOUSEEVENTF_MOVE);
  MouseInput(empty.X, empty.Y, MOUSEEVENTF_MOVE);
  EXPECT_EQ(log, (std::vector<std::string>{"a enter", "a leave", "b enter", "b leave"}));
  EXPECT_EQ(MouseControl(), panel);
  log.clear();
  // While a holds the capture only a hears of entering and leaving.
  MouseInput(pa.X, pa.Y, MOUSEEVENTF_LEFTDOWN);
  MouseInput(pb.X, pb.Y, MOUSEEVENTF_MOVE);
  MouseInput(pa.X, pa.Y, MOUSEEVENTF_MOVE);
  MouseInput(pa.X, pa.Y, MOUSEEVENTF_LEFTUP);
  EXPECT_EQ(log, (std::vector<std::string>{"a enter", "a down 0 20,15", "a leave", "a enter", "a click",
                                           "a up 0 20,15"}));
  // Leaving the window altogether.
  log.clear();
  MouseInput(10, 10, MOUSEEVENTF_MOVE);  // outside the host
  Pump(300);  // the system reports the leaving a little later
  EXPECT_EQ(log, (std::vector<std::string>{"a leave"}));
  EXPECT_EQ(MouseControl(), nullptr);
}

TEST_F(Controls, HitTestingFindsTheTopmostSolidVisibleEnabledChild) {
  auto* over = new TProbe(owner, &log, "over");  // above a, half overlapping
  over->SetBounds(30, 20, 50, 40);
  over->SetParent(panel);
  struct Case {
    TPoint p;
    bool allowDisabled;
    TControl* want;
  };
  EXPECT_EQ(panel->ControlAtPos({40, 30}, false), over);
  EXPECT_EQ(panel->ControlAtPos({15, 15}, false), a);
  over->Solid = false;  // CM_HITTEST 0: clicks fall through
  EXPECT_EQ(panel->ControlAtPos({40, 30}, false), a);
  over->Solid = true;
  over->SetEnabled(false);
  EXPECT_EQ(panel->ControlAtPos({40, 30}, false), a);
  EXPECT_EQ(panel->ControlAtPos({40, 30}, true), over);
  over->SetVisible(false);
  EXPECT_EQ(panel->ControlAtPos({40, 30}, true), a);
  over->SetVisible(true);
  over->SetEnabled(true);
  over->SendToBack();
  EXPECT_EQ(panel->ControlAtPos({40, 30}, false), a) << "z-order decides";
  EXPECT_EQ(panel->ControlAtPos({290, 190}, false), nullptr);
  // Windowed children only when asked; the drag-target search goes through windows.
  auto* inner = new TPanel(owner);
  inner->SetBounds(150, 100, 100, 80);
  inner->SetParent(panel);
  auto* deep = new TProbe(owner, &log, "deep");
  deep->SetBounds(10, 10, 20, 20);
  deep->SetParent(inner);
  Pump();
  EXPECT_EQ(panel->ControlAtPos({170, 120}, false), nullptr);
  EXPECT_EQ(panel->ControlAtPos({170, 120}, false, true), inner);
  EXPECT_EQ(panel->ControlAtPos({170, 120}, false, true, true), deep);
  EXPECT_EQ(FindDragTarget(At(170, 120), false), deep);
  EXPECT_EQ(FindDragTarget(At(200, 170), false), inner);
  EXPECT_EQ(FindDragTarget(At(40, 30), false), a);
  EXPECT_EQ(FindVCLWindow(At(40, 30)), panel);
}

TEST_F(Controls, AlignmentFillsTheClientAreaInsideThePaddingInOrder) {
  auto* top = new TProbe(owner, nullptr, "top");
  auto* bottom = new TProbe(owner, nullptr, "bottom");
  auto* left = new TProbe(owner, nullptr, "left");
  auto* client = new TProbe(owner, nullptr, "client");
  panel->DisableAlign();
  for (TProbe* p : {top, bottom, left, client}) {
    p->SetBounds(0, 0, 30, 20);
    p->SetParent(panel);
  }
  top->SetAlign(alTop);
  bottom->SetAlign(alBottom);
  left->SetAlign(alLeft);
  client->SetAlign(alClient);
  panel->Padding()->SetBounds(5, 6, 7, 8);
  EXPECT_EQ(client->BoundsRect(), (TRect{0, 0, 30, 20})) << "nothing moves while alignment is disabled";
  panel->EnableAlign();
  EXPECT_EQ(top->BoundsRect(), (TRect{5, 6, 293, 26}));
  EXPECT_EQ(bottom->BoundsRect(), (TRect{5, 172, 293, 192}));
  EXPECT_EQ(left->BoundsRect(), (TRect{5, 26, 35, 172}));
  EXPECT_EQ(client->BoundsRect(), (TRect{35, 26, 293, 172}));
  // Margins count when asked for.
  top->SetAlignWithMargins(true);
  top->Margins()->SetBounds(1, 2, 3, 4);
  EXPECT_EQ(top->BoundsRect(), (TRect{6, 8, 290, 28}));
  EXPECT_EQ(left->Top(), 32);
  // A resize of the parent realigns.
  panel->SetBounds(0, 0, 200, 100);
  EXPECT_EQ(client->BoundsRect(), (TRect{35, 32, 193, 72}));
}

TEST_F(Controls, AnchoredChildrenKeepTheirDistancesWhenTheParentResizes) {
  auto* right = new TProbe(owner, nullptr, "right");
  right->SetBounds(250, 10, 40, 20);
  right->SetParent(panel);
  right->SetAnchors({akTop, akRight});
  auto* stretch = new TProbe(owner, nullptr, "stretch");
  stretch->SetBounds(10, 150, 280, 30);
  stretch->SetParent(panel);
  stretch->SetAnchors({akLeft, akRight, akBottom});
  auto* centre = new TProbe(owner, nullptr, "centre");
  centre->SetBounds(140, 90, 20, 20);
  centre->SetParent(panel);
  centre->SetAnchors({});
  panel->SetBounds(0, 0, 400, 250);
  EXPECT_EQ(right->BoundsRect(), (TRect{350, 10, 390, 30}));
  EXPECT_EQ(stretch->BoundsRect(), (TRect{10, 200, 390, 230}));
  EXPECT_EQ(centre->BoundsRect(), (TRect{190, 115, 210, 135}));
  // A move of the control itself sets new distances; an anchor move does not.
  right->SetLeft(300);
  panel->SetBounds(0, 0, 300, 250);
  EXPECT_EQ(right->Left(), 200);
  right->AnchorMove = true;
  right->SetWidth(60);
  right->AnchorMove = false;
  panel->SetBounds(0, 0, 400, 250);
  EXPECT_EQ(right->Left(), 300) << "the distance kept is the one from before the anchor move";
}

TEST_F(Controls, ScalingScalesBoundsFontsMarginsAndPaddingOfTheWholeTree) {
  a->SetBounds(10, 11, 33, 17);
  a->Font()->SetHeight(-13);  // own font: scaled
  b->SetParentFont(true);
  panel->Padding()->SetBounds(2, 2, 2, 2);
  panel->Font()->SetHeight(-12);
  panel->ScaleBy(3, 2);
  EXPECT_EQ(panel->BoundsRect(), (TRect{0, 0, 450, 300}));
  EXPECT_EQ(a->BoundsRect(), (TRect{15, 17, 65, 42})) << "edges are scaled, so neighbours stay adjacent";
  EXPECT_EQ(a->Font()->Height(), -20) << "19.5 rounds away from zero";
  EXPECT_EQ(a->Margins()->Left(), 5) << "3 x 1.5 rounds half up";
  EXPECT_EQ(panel->Padding()->Top(), 3);
  EXPECT_EQ(b->Font()->Height(), -18) << "a font taken from the parent follows the parent's";
  EXPECT_EQ(b->BoundsRect(), (TRect{150, 15, 225, 75}));
}

TEST_F(Controls, PaintingDrawsWindowlessChildrenAtTheirPlaceInTheParentsWindow) {
  panel->SetColor(0x00FF00);
  a->PaintColor = 0x0000FF;  // red
  panel->Repaint();
  HDC dc = GetDC(panel->Handle());
  EXPECT_EQ(GetPixel(dc, 15, 15), 0x0000FFu);
  EXPECT_EQ(GetPixel(dc, 5, 5), 0x00FF00u);
  EXPECT_EQ(GetPixel(dc, 59, 49), 0x0000FFu);
  EXPECT_EQ(GetPixel(dc, 60, 50), 0x00FF00u);
  ReleaseDC(panel->Handle(), dc);
  // The canvas of a windowless control draws at its place in the parent's window.
  a->Canvas()->Brush()->SetColor(clWhite);
  a->Canvas()->FillRect({0, 0, 2, 2});
  static_cast<TControlCanvas*>(a->Canvas())->FreeHandle();
  dc = GetDC(panel->Handle());
  EXPECT_EQ(GetPixel(dc, 10, 10), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(dc, 12, 12), 0x0000FFu);
  ReleaseDC(panel->Handle(), dc);
}

UINT gChosen = 0;
int gTracked = 0;
UINT FakeTrack(HMENU, UINT, int, int, HWND) {
  ++gTracked;
  return gChosen;
}

TEST_F(Controls, TheContextMenuOfTheControlUnderTheMouseOpensWithItAsPopupComponent) {
  SetTrackPopupMenuProc(&FakeTrack);
  struct TClicks : TObject {
    int n = 0;
    void Clicked(TObject*) { ++n; }
  } clicks;
  auto* menu = new TPopupMenu(owner);
  auto* item = new TMenuItem(owner);
  item->SetCaption(L"&Reset");
  item->OnClick = MakeEvent<&TClicks::Clicked>(&clicks);
  menu->Items()->Add(item);
  b->SetPopupMenu(menu);
  gChosen = item->Command();
  TPoint p = At(120, 30);
  SendMessageW(panel->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(panel->Handle()), MAKELPARAM(p.X, p.Y));
  EXPECT_EQ(gTracked, 1);
  EXPECT_EQ(menu->PopupComponent, b);
  Pump();
  EXPECT_EQ(clicks.n, 1) << "the chosen item's command is posted and runs its Click";
  TPoint pa = At(20, 20);  // a has no menu
  SendMessageW(panel->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(panel->Handle()), MAKELPARAM(pa.X, pa.Y));
  EXPECT_EQ(gTracked, 1);
  TObject::Free(menu);
  EXPECT_EQ(b->PopupMenu(), nullptr) << "a freed menu is forgotten";
  SetTrackPopupMenuProc(nullptr);
}

// The context-menu message the system makes from a right-button release, and the
// window that heard it last (the host's, when nothing of ours took it).
struct TContextLog : TObject {
  std::vector<std::string>* log = nullptr;
  TObject* panel = nullptr;
  bool take = true;
  void Popup(TObject* sender, TPoint at, bool& handled) {
    log->push_back((sender == panel ? "panel" : "a") + std::string(" menu ") + std::to_string(at.X) + "," +
                   std::to_string(at.Y));
    handled = take;
  }
};
std::vector<std::string>* gHostLog = nullptr;
WNDPROC gHostProc = nullptr;
LRESULT CALLBACK LoggingHostProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_CONTEXTMENU && gHostLog) gHostLog->push_back("host menu");
  return CallWindowProcW(gHostProc, h, msg, w, l);
}

// A right-button release goes on to the system's default handling after the control
// under it had it, over a windowless control as over the window itself: the
// context-menu message follows once, in order, and what nobody takes reaches the host.
TEST_F(Controls, ARightReleaseBringsOneContextMenuMessageAfterTheControlsOwnRelease) {
  TContextLog menus;
  menus.log = &log;
  menus.panel = panel;
  a->OnContextPopup = MakeEvent<&TContextLog::Popup>(&menus);
  panel->OnContextPopup = MakeEvent<&TContextLog::Popup>(&menus);
  gHostLog = &log;
  gHostProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(host.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LoggingHostProc)));
  const auto rightClick = [&](int x, int y) {
    PostMessageW(panel->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
    PostMessageW(panel->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
  };
  rightClick(20, 25);  // over a: local (10, 15)
  EXPECT_EQ(log, (std::vector<std::string>{"a down 1 10,15", "a up 1 10,15", "a menu 10,15"}));
  log.clear();
  rightClick(250, 150);  // over the panel alone
  EXPECT_EQ(log, (std::vector<std::string>{"panel menu 250,150"}));
  log.clear();
  menus.take = false;  // nobody of ours takes it: the host's window hears it
  rightClick(250, 150);
  EXPECT_EQ(log, (std::vector<std::string>{"panel menu 250,150", "host menu"}));
  log.clear();
  rightClick(120, 25);  // b has no handler and no menu: its panel gets the message
  EXPECT_EQ(log, (std::vector<std::string>{"b down 1 20,15", "b up 1 20,15", "panel menu 120,25", "host menu"}));
  SetWindowLongPtrW(host.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gHostProc));
  gHostLog = nullptr;
}

TEST_F(Controls, TheWheelGoesUpTheParentChainUntilSomeoneTakesIt) {
  struct TWheelLog : TObject {
    std::vector<std::pair<TObject*, int>> seen;
    bool take = false;
    void Wheel(TObject* s, TShiftState, int delta, TPoint, bool& handled) {
      seen.push_back({s, delta});
      handled = take;
    }
  } w;
  panel->OnMouseWheel = MakeEvent<&TWheelLog::Wheel>(&w);
  TPoint p = At(20, 20);
  SendMessageW(panel->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-120)), MAKELPARAM(p.X, p.Y));
  ASSERT_EQ(w.seen.size(), 1u);
  EXPECT_EQ(w.seen[0].first, panel);
  EXPECT_EQ(w.seen[0].second, -120);
  EXPECT_EQ(a->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0), 0) << "not taken: passed on to the parent";
  w.take = true;
  EXPECT_EQ(a->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0), 1);
  EXPECT_EQ(w.seen.size(), 3u);
}

TEST_F(Controls, KeysThatAHandlerConsumesDoNotGoOn) {
  struct TKeys : TObject {
    std::vector<uint16_t> keys;
    void Down(TObject*, uint16_t& key, TShiftState) {
      keys.push_back(key);
      if (key == 'X') key = 0;
    }
  } k;
  panel->OnKeyDown = MakeEvent<&TKeys::Down>(&k);
  TMessage m{WM_KEYDOWN, 'X', 0, 0};
  EXPECT_TRUE(panel->DoKeyDown(m));
  EXPECT_EQ(m.WParam, 0u);
  TMessage n{WM_KEYDOWN, 'Y', 0, 0};
  EXPECT_FALSE(panel->DoKeyDown(n));
  EXPECT_EQ(n.WParam, static_cast<WPARAM>('Y'));
  EXPECT_EQ(k.keys, (std::vector<uint16_t>{'X', 'Y'}));
}

}  // namespace
