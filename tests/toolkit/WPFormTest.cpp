// The toolkit's forms in real windows: hit testing of the border zones, size limits
// and the sizing grid under every edge, snapping distances to other forms and to the
// work area, collapse and maximize keeping the size to come back to, the border's own
// frame and the form-file properties.
#include <vector>
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/QuickControlsTestKit.h"
#include "toolkit/WPControl.h"
#include "vcl/Filer.h"

namespace {

using namespace tktest;
using vcl::TComponent;
using vcl::TObject;
using vcl::TPoint;
using vcl::TRect;
using vcltest::Pump;

const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

class Forms : public ::testing::Test {
 protected:
  void TearDown() override {
    TObject::Free(owner);
    Pump();
  }
  TCustomWPForm* Form(int l, int t, int w, int h, TRect border = {}) {
    auto* f = new TCustomWPForm(owner);
    f->SetBorderStyle(vcl::bsNone);
    f->SetBounds(l, t, w, h);
    f->HandleNeeded();
    f->SetWindowBorder(border);
    return f;
  }
  // Alt held or not, as the thread's key state says.
  static void SetAlt(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_MENU] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }
  TComponent* owner = new TComponent(nullptr);
};

TEST_F(Forms, BorderZonesAndCornersOfAThirtyPixelHighForm) {
  TCustomWPForm* f = Form(100, 100, 200, 30);
  f->SetWindowBorder({4, 4, 4, 4});
  ASSERT_EQ(f->NCBorder(), TRect(4, 4, 4, 4));
  f->SetBounds(100, 100, 200, 30);  // the border kept the client size: back to 200 x 30
  // Corners reach min(30 div 3, 13) - 4 = 6 pixels past the border along the sides,
  // min(200 div 3, 13) - 4 = 9 along the top and bottom.
  struct {
    int x, y, hit;
  } const cases[] = {
      {100, 15, HTCLIENT},   {0, 15, HTLEFT},        {3, 15, HTLEFT},          {199, 15, HTRIGHT},
      {196, 15, HTRIGHT},    {0, 9, HTTOPLEFT},      {0, 10, HTLEFT},          {0, 19, HTLEFT},
      {0, 20, HTBOTTOMLEFT}, {199, 9, HTTOPRIGHT},   {199, 20, HTBOTTOMRIGHT}, {100, 0, HTTOP},
      {100, 3, HTTOP},       {100, 26, HTBOTTOM},    {12, 0, HTTOPLEFT},       {13, 0, HTTOP},
      {186, 0, HTTOP},       {187, 0, HTTOPRIGHT},   {12, 29, HTBOTTOMLEFT},   {187, 29, HTBOTTOMRIGHT},
      {4, 4, HTCLIENT},      {195, 25, HTCLIENT},
  };
  for (const auto& c : cases) EXPECT_EQ(f->HitTestAt(c.x, c.y), c.hit) << c.x << "," << c.y;
  // The window answers the same through the system, from screen coordinates.
  const vcl::TPoint corner{f->Left() + 199, f->Top() + 29};
  EXPECT_EQ(SendMessageW(f->Handle(), WM_NCHITTEST, 0, vcl::PointToLParam(corner)), HTBOTTOMRIGHT);
  const vcl::TPoint inside{f->Left() + 100, f->Top() + 15};
  EXPECT_EQ(SendMessageW(f->Handle(), WM_NCHITTEST, 0, vcl::PointToLParam(inside)), HTCLIENT);
}

TEST_F(Forms, FixedSizesTurnOffTheirZones) {
  TCustomWPForm* f = Form(100, 100, 200, 100, {5, 5, 5, 5});
  f->SetBounds(100, 100, 200, 100);
  f->SetDirectMinMax({190, 90, 190, 90});
  for (auto [x, y] : {std::pair{0, 0}, {0, 50}, {199, 99}, {100, 0}})
    EXPECT_EQ(f->HitTestAt(x, y), HTCLIENT) << "fixed in both directions";
  int w = 500, h = 10;
  EXPECT_TRUE(f->CanResize(w, h));
  EXPECT_EQ(w, 500) << "a fixed form is not clamped";
  f->SetDirectMinMax({190, 0, 190, 800});  // fixed width only
  EXPECT_EQ(f->HitTestAt(0, 50), HTCLIENT);
  EXPECT_EQ(f->HitTestAt(0, 0), HTTOP) << "no corners without a horizontal zone";
  EXPECT_EQ(f->HitTestAt(100, 99), HTBOTTOM);
  f->SetDirectMinMax({0, 90, 800, 90});  // fixed height only
  EXPECT_EQ(f->HitTestAt(0, 0), HTLEFT);
  EXPECT_EQ(f->HitTestAt(100, 0), HTCLIENT);
}

TEST_F(Forms, SizeLimitsHoldUnderEveryEdgeAndCorner) {
  TCustomWPForm* f = Form(300, 200, 250, 150, {4, 4, 4, 4});
  f->SetMinMax({100, 50, 300, 200});
  // Limits in window pixels: 108..308 wide, 58..208 high.
  for (int edge = 1; edge <= 8; ++edge) {
    SCOPED_TRACE(edge);
    for (const TRect proposal : {TRect{300, 200, 320, 210}, TRect{-500, -400, 900, 900}}) {
      TRect r = proposal;
      f->SnapBounds(edge, r);
      const bool left = edge == 1 || edge == 4 || edge == 7, top = edge >= 3 && edge <= 5;
      EXPECT_GE(r.Width(), 108);
      EXPECT_LE(r.Width(), 308);
      EXPECT_GE(r.Height(), 58);
      EXPECT_LE(r.Height(), 208);
      // The opposite edge stays where it was proposed; a limit moves the other one.
      if (left) EXPECT_EQ(r.Right, proposal.Right);
      if (!left) EXPECT_EQ(r.Left, proposal.Left);
      if (top) EXPECT_EQ(r.Bottom, proposal.Bottom);
      if (!top) EXPECT_EQ(r.Top, proposal.Top);
    }
  }
  MINMAXINFO mi{};
  SendMessageW(f->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mi));
  EXPECT_EQ(mi.ptMinTrackSize.x, 108);
  EXPECT_EQ(mi.ptMinTrackSize.y, 58);
  EXPECT_EQ(mi.ptMaxTrackSize.x, 308);
  EXPECT_EQ(mi.ptMaxTrackSize.y, 208);
  // A caption size set after MinMax lowers the minimum.
  f->SetCaptionSize({100, 20});
  int w = 0, h = 0;
  f->CanResize(w, h);
  EXPECT_EQ(h, 28);
}

TEST_F(Forms, TheSizingGridRoundsToTheNearestStepAboveTheMinimum) {
  TCustomWPForm* f = Form(300, 200, 150, 100);
  f->SetMinMax({100, 50, 8192, 8192});
  f->SetSizingSnap({10, 10});
  struct {
    int edge, width, height, wantWidth, wantHeight;
  } const cases[] = {
      {2, 100, 60, 100, 60}, {2, 104, 60, 100, 60}, {2, 105, 60, 110, 60}, {2, 121, 60, 120, 60},
      {2, 40, 60, 100, 60},  {1, 117, 60, 120, 60}, {6, 150, 64, 150, 60}, {6, 150, 65, 150, 70},
      {8, 133, 77, 130, 80}, {4, 133, 77, 130, 80}, {3, 150, 51, 150, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "edge " << c.edge << " " << c.width << "x" << c.height);
    TRect r{300, 200, 300 + c.width, 200 + c.height};
    const TRect before = r;
    f->SnapBounds(c.edge, r);
    EXPECT_EQ(r.Width(), c.wantWidth);
    EXPECT_EQ(r.Height(), c.wantHeight);
    const bool left = c.edge == 1 || c.edge == 4 || c.edge == 7, top = c.edge >= 3 && c.edge <= 5;
    EXPECT_EQ(left ? r.Right : r.Left, left ? before.Right : before.Left);
    EXPECT_EQ(top ? r.Bottom : r.Top, top ? before.Bottom : before.Top);
  }
}

TEST_F(Forms, FormsSnapWithinTheSnapBufferUnlessAltIsHeld) {
  TCustomWPForm* a = Form(300, 300, 200, 100);
  a->ScreenSnap = true;
  a->Show();
  TCustomWPForm* b = Form(600, 300, 150, 100);
  b->ScreenSnap = true;
  b->Show();
  Pump();
  ASSERT_EQ(b->SnapBuffer, 8);
  struct {
    int left, top, wantLeft, wantTop;
    const char* what;
  } const cases[] = {
      {507, 303, 500, 300, "7 pixels right of a: edge to edge, tops aligned"},
      {508, 303, 508, 303, "8 pixels is not within the buffer"},
      {495, 304, 500, 300, "overlapping by 5"},
      {320, 395, 320, 400, "just above a's bottom: stacked below it"},
      {300 - 150 - 3, 330, 300 - 150, 330, "left of a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TRect r{c.left, c.top, c.left + 150, c.top + 100};
    b->SnapBounds(0, r);
    EXPECT_EQ(r.Left, c.wantLeft);
    EXPECT_EQ(r.Top, c.wantTop);
    EXPECT_EQ(r.Width(), 150) << "moving never resizes";
    SetAlt(true);
    TRect free{c.left, c.top, c.left + 150, c.top + 100};
    b->SnapBounds(0, free);
    SetAlt(false);
    EXPECT_EQ(free.Left, c.left) << "Alt holds the snap off";
  }
  // A dragged edge snaps; the opposite edge stays.
  TRect r{150, 300, 297, 400};
  b->SnapBounds(2, r);
  EXPECT_EQ(r.Right, 300) << "the right edge meets a's left";
  EXPECT_EQ(r.Left, 150);
  // The work area's edges are candidates too.
  const TRect area = vcl::Screen()->MonitorFromWindow(b->Handle()).WorkareaRect;
  TRect nearEdge{area.Left + 5, area.Top + 200, area.Left + 155, area.Top + 300};
  b->SnapBounds(0, nearEdge);
  EXPECT_EQ(nearEdge.Left, area.Left);
}

TEST_F(Forms, SetWindowBorderKeepsTheClientSizeAndCentre) {
  TCustomWPForm* f = Form(200, 200, 300, 200);
  ASSERT_EQ(f->ClientWidth(), 300);
  f->SetWindowBorder({6, 10, 6, 2});
  EXPECT_EQ(f->ClientWidth(), 300);
  EXPECT_EQ(f->ClientHeight(), 200);
  EXPECT_EQ(f->BoundsRect(), TRect(194, 194, 506, 406));
  EXPECT_EQ(f->ClientOrigin().X, 200);
}

TEST_F(Forms, CollapsingAndMaximizingComeBackToTheSameSize) {
  TCustomWPForm* f = Form(200, 150, 300, 200);
  f->SetMinMax({100, 80, 8192, 8192});
  f->SetCaptionSize({100, 20});
  f->Show();
  Pump();
  EXPECT_FALSE(f->Captionized());
  f->SetCaptionized(true);
  EXPECT_TRUE(f->Captionized());
  EXPECT_EQ(f->ClientWidth(), 100);
  EXPECT_EQ(f->ClientHeight(), 20);
  EXPECT_EQ(f->Left(), 200) << "the left edge stays";
  f->SetCaptionized(false);
  EXPECT_EQ(f->ClientWidth(), 300);
  EXPECT_EQ(f->ClientHeight(), 200);
  // Keeping the right edge.
  f->Captionize(true, true);
  EXPECT_EQ(f->Left() + f->Width(), 500);
  f->Captionize(false, true);
  EXPECT_EQ(f->Left(), 200);
  // Maximized in between: the size to come back to is untouched.
  f->SetMaximized(true);
  Pump();
  f->SetMaximized(false);
  Pump();
  EXPECT_EQ(f->RestoreSize().X, 300);
  EXPECT_EQ(f->RestoreSize().Y, 200);
}

TEST_F(Forms, AMaximizedFormCoversTheWorkAreaWithoutItsBorder) {
  TCustomWPForm* f = Form(200, 150, 300, 200, {4, 4, 4, 4});
  f->Show();
  Pump();
  f->SetMaximized(true);
  Pump();
  const TRect area = vcl::Screen()->MonitorFromWindow(f->Handle()).WorkareaRect;
  EXPECT_TRUE(f->Maximized());
  EXPECT_EQ(f->NCBorder(), TRect());
  EXPECT_EQ(f->BoundsRect(), area);
  EXPECT_EQ(f->ClientWidth(), area.Width());
  f->SetMaximized(false);
  Pump();
  EXPECT_EQ(f->NCBorder(), TRect(4, 4, 4, 4));
  EXPECT_EQ(f->ClientWidth(), 300) << "the border kept the client size when it was set";
}

TEST_F(Forms, PositionsKeepPartOfTheFormReachable) {
  TCustomWPForm* f = Form(0, 0, 200, 100);
  const TRect v = VirtualWorkArea();
  int l = v.Right + 500, t = v.Bottom + 500;
  f->ConstrainPosition(l, t, 100, 200);
  EXPECT_EQ(l, v.Right - 32);
  EXPECT_EQ(t, v.Bottom - 16);
  l = v.Left - 1000, t = v.Top - 1000;
  f->ConstrainPosition(l, t, 100, 200);
  EXPECT_EQ(l, v.Left - 200 + 32);
  EXPECT_EQ(t, v.Top - 16);
}

TEST_F(Forms, MinMaxIsClippedButDirectMinMaxIsNot) {
  TCustomWPForm* f = Form(0, 0, 200, 100);
  f->SetMinMax({10, 20, 100000, 9000});
  EXPECT_EQ(f->MinMax(), TRect(10, 20, 8192, 8192));
  EXPECT_EQ(f->CaptionSize().X, 10);
  EXPECT_EQ(f->CaptionSize().Y, 20);
  f->SetDirectMinMax({10, 20, 100000, 9000});
  EXPECT_EQ(f->MinMax().Right, 100000);
}

TEST_F(Forms, FormFilesCarryTheFormProperties) {
  TCustomWPForm* f = Form(0, 0, 200, 100);
  f->SetName(L"Tool");
  f->SetOptions({wpNoFlickerSizing, wpSnapHResize});
  f->SetMinMax({50, 40, 600, 500});
  f->SetSizingSnap({4, 8});
  const std::string text = vcl::WriteComponentText(f);
  EXPECT_NE(text.find("Options = [wpNoFlickerSizing, wpSnapHResize]"), std::string::npos) << text;
  EXPECT_EQ(text.find("NCBorder"), std::string::npos) << "read-only, never stored";
  TCustomWPForm* again = Form(0, 0, 10, 10);
  vcl::ReadComponentText(text, again);
  EXPECT_EQ(again->Options(), (TWPControlOptions{wpNoFlickerSizing, wpSnapHResize}));
  EXPECT_EQ(again->MinMax(), TRect(50, 40, 600, 500));
  EXPECT_EQ(again->SizingSnap().Y, 8);
  TCustomWPForm* plain = Form(0, 0, 10, 10);
  EXPECT_EQ(plain->Options(), (TWPControlOptions{wpPlainBackground, wpMovable})) << "the preset";
}

TEST_F(Forms, ShownWithoutActivationTheActiveWindowStays) {
  // A window of another test process may take the activation at any moment: our thread
  // then has no active window at all (a fault here would make the tip active instead),
  // and the run is made again.
  for (int attempt = 0;; ++attempt) {
    TCustomWPForm* active = Form(100, 100 + attempt, 200, 100);
    active->Show();
    SetForegroundWindow(active->Handle());
    SetActiveWindow(active->Handle());
    Pump();
    ASSERT_EQ(GetActiveWindow(), active->Handle());
    TCustomWPForm* tip = Form(400, 100 + attempt, 100, 50);
    tip->ShowNoActivate = true;
    tip->Show();
    Pump();
    const HWND afterShow = GetActiveWindow();
    tip->BringToFront();
    Pump();
    const HWND afterRaise = GetActiveWindow();
    if ((afterShow == nullptr || afterRaise == nullptr) && attempt < 4) {
      active->Hide();
      tip->Hide();
      continue;
    }
    EXPECT_TRUE(IsWindowVisible(tip->Handle()));
    EXPECT_EQ(afterShow, active->Handle());
    EXPECT_EQ(afterRaise, active->Handle()) << "raised without activation too";
    break;
  }
}

TEST_F(Forms, ScalingScalesLimitsBorderAndCaptionSize) {
  TCustomWPForm* f = Form(100, 100, 200, 100, {2, 3, 2, 3});
  f->SetMinMax({100, 60, 400, 300});
  f->SetCaptionSize({80, 20});
  f->SnapBuffer = 8;
  const int left = f->Left();
  f->ChangeScale(2, 1);
  EXPECT_EQ(f->Left(), left - 2) << "in place, then centred on the border that grew by 2";
  EXPECT_EQ(f->MinMax(), TRect(200, 120, 800, 600));
  EXPECT_EQ(f->WindowBorderRect(), TRect(4, 6, 4, 6));
  EXPECT_EQ(f->CaptionSize().X, 160) << "not reset by the new limits";
  EXPECT_EQ(f->CaptionSize().Y, 40);
  EXPECT_EQ(f->SnapBuffer, 16);
}

// A windowless control that counts the wheel it takes.
class TWheelCounter : public TQuickGraphicControl {
 public:
  using TQuickGraphicControl::TQuickGraphicControl;
  bool DoMouseWheel(vcl::TShiftState, int, vcl::TPoint) override {
    ++Turns;
    return true;
  }
  int Turns = 0;
};

TEST_F(Forms, TheWheelGoesUnderTheMouseAndWaitsForTheCaptureUnlessAsked) {
  // The wheel goes by screen position: the form lies on top of any window of another
  // test running beside this one.
  TCustomWPForm* f = Form(660, 420, 300, 200);
  f->Show();
  SetWindowPos(f->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  auto* knob = new TWheelCounter(owner);
  knob->SetBounds(20, 20, 50, 50);
  knob->SetParent(f);
  Pump();
  const vcl::TPoint over = f->ClientToScreen({40, 40});
  auto wheel = [&] { SendMessageW(f->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), vcl::PointToLParam(over)); };
  wheel();
  EXPECT_EQ(knob->Turns, 1);
  vcltest::THostWindow other(600, 40, 50, 50);
  SetCapture(other.hwnd);
  wheel();
  EXPECT_EQ(knob->Turns, 1) << "swallowed while another window holds the capture";
  f->SetOptions(f->Options() + wpWheelOnCapture);
  wheel();
  EXPECT_EQ(knob->Turns, 2);
  ReleaseCapture();
}

TEST_F(Forms, ChildFormsTakeTheFocusWhenShownAndHandItOnWhenHidden) {
  // The focus lives only while the top form is the active window; a window of another
  // test process may take the activation at any moment, so a run it disturbed (seen as
  // the top form no longer active at a check) is made again on a fresh form.
  for (int attempt = 0;; ++attempt) {
    TCustomWPForm* top = Form(100, 100 + attempt, 400, 300);
    top->Show();
    SetForegroundWindow(top->Handle());
    Pump();
    auto child = [&](int l) {
      auto* f = new TUnpaintedWPForm(owner);
      f->SetBorderStyle(vcl::bsNone);
      f->SetBounds(l, 10, 100, 100);
      f->SetParent(top);
      return f;
    };
    bool disturbed = false;
    std::vector<HWND> seen;
    auto look = [&] {
      disturbed |= GetActiveWindow() != top->Handle();
      seen.push_back(GetFocus());
    };
    TUnpaintedWPForm* a = child(10);
    TUnpaintedWPForm* b = child(150);
    a->Show();
    Pump();
    look();
    b->Show();
    Pump();
    look();
    const bool bActive = top->ActiveControl() == b;
    b->Hide();
    Pump();
    look();
    // A child form marked never to take the focus by itself leaves it where it is.
    TUnpaintedWPForm* quiet = child(260);
    quiet->SetCanvasFlags(quiet->CanvasFlags() | (1u << 14));
    quiet->Show();
    Pump();
    look();
    if (disturbed && attempt < 4) {
      top->Hide();
      continue;
    }
    EXPECT_FALSE(disturbed) << "another window kept taking the activation";
    EXPECT_EQ(seen[0], a->Handle());
    EXPECT_EQ(seen[1], b->Handle());
    EXPECT_TRUE(bActive);
    EXPECT_EQ(seen[2], a->Handle()) << "the topmost other visible sibling";
    EXPECT_EQ(seen[3], a->Handle());
    break;
  }
}

TEST_F(Forms, NormalInnerBoundsStandForTheRestoredForm) {
  TCustomWPForm* f = Form(100, 100, 300, 200, {4, 4, 4, 4});
  f->SetMinMax({100, 60, 8192, 8192});
  f->SetCaptionSize({100, 20});
  f->Show();
  Pump();
  TRect r;
  EXPECT_EQ(f->GetNormalInnerBounds(r), 0);
  EXPECT_EQ(r, TRect(100, 100, 400, 300));
  f->SetCaptionized(true);
  EXPECT_EQ(f->GetNormalInnerBounds(r), 0);
  EXPECT_EQ(r, TRect(100, 100, 400, 300)) << "a collapsed form answers its size to come back to";
  f->SetCaptionized(false);
  f->SetMaximized(true);
  Pump();
  EXPECT_EQ(f->GetNormalInnerBounds(r), 2);
  EXPECT_EQ(r, TRect(100, 100, 400, 300));
  f->SetNormalInnerBounds(50, 60, 200, 100);
  f->SetMaximized(false);
  Pump();
  EXPECT_EQ(f->Left() + 4, 50);
  EXPECT_EQ(f->ClientWidth(), 200);
  EXPECT_EQ(f->ClientHeight(), 100);
}

// While the modal form runs: a right press on its border, then (should that not end the
// loop) a plain close a while after the press was sent. The wait runs from the press, so
// a loaded machine that is slow to deliver it cannot close the form first; where the
// press must end the loop, the wait is long, since it ends sooner when things work.
TUnpaintedWPForm* gModal = nullptr;
UINT gGiveUpAfter = 0;
UINT_PTR gGiveUp = 0;
void CALLBACK GiveUp(HWND, UINT, UINT_PTR id, DWORD);
void CALLBACK PressOnBorder(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  // Moved and pressed in one input, so that a test in another process moving the
  // pointer meanwhile cannot send the press elsewhere.
  SetWindowPos(gModal->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const TPoint p{gModal->Left() + 2, gModal->Top() + 40};
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dx = MulDiv(p.X, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  in[0].mi.dy = MulDiv(p.Y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_RIGHTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
  SendInput(2, in, sizeof in[0]);
  gGiveUp = SetTimer(nullptr, 0, gGiveUpAfter, GiveUp);
}
void CALLBACK GiveUp(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (gModal && gModal->ModalResult() == vcl::mrNone) gModal->SetModalResult(vcl::mrOk);
}

TEST_F(Forms, ARightPressOnTheBorderCancelsTheModalForm) {
  for (bool cancels : {true, false}) {
    SCOPED_TRACE(cancels);
    auto* f = new TUnpaintedWPForm(owner);
    f->SetBorderStyle(vcl::bsNone);
    f->SetBounds(820, 620, 180, 100);  // away from where the other tests put their windows
    f->HandleNeeded();
    f->SetWindowBorder({6, 6, 6, 6});
    f->CancelModalOnNCRightClick = cancels;
    gModal = f;
    gGiveUpAfter = cancels ? 5000 : 550;
    const UINT_PTR press = SetTimer(nullptr, 0, 150, PressOnBorder);
    EXPECT_EQ(f->ShowModal(), cancels ? vcl::mrCancel : vcl::mrOk);
    KillTimer(nullptr, press);
    if (gGiveUp) KillTimer(nullptr, gGiveUp);
    gGiveUp = 0;
    Pump(50);
    gModal = nullptr;
  }
}

TEST_F(Forms, TheCaptionControlFollowsTheCaption) {
  auto* f = new TUnpaintedWPForm(owner);
  f->SetBorderStyle(vcl::bsNone);
  auto* bar = new TQuickGraphicControl(owner);
  f->SetCaption(L"First");
  f->SetCaptionControl(bar);
  EXPECT_EQ(bar->Caption(), L"First");
  f->SetCaption(L"Second");
  EXPECT_EQ(bar->Caption(), L"Second");
  TObject::Free(bar);
  EXPECT_EQ(f->CaptionControl(), nullptr) << "cleared when the control goes";
  f->SetCaption(L"Third");
}

}  // namespace
