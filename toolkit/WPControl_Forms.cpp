// The toolkit's form bases: their own non-client border, hit testing, size limits,
// sizing grid and snapping, collapse and maximize, painting through the toolkit
// canvas; the unpainted form's child-form focus and modal cancel.
#include <algorithm>
#include <cstdlib>

#include "platform/TouchTools.h"
#include "toolkit/WPControl.h"
#include "toolkit/WPControl_p.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"
#include "vcl/SysInit.h"

namespace vantor {

namespace {
// Routes a form's window messages through one Dispatch to code that replaces the system frame with
// the toolkit's own border. windowBorder_ holds the border asked for and ncBorder_ the one in
// force; WM_WINDOWPOSCHANGING empties the latter for minimized and maximized windows before
// WM_NCCALCSIZE cuts the client area by it, and hit testing, size limits and snapping read it too.
// restoreSize_ keeps the inner size that a collapsed form returns to. The derived form hands focus
// between forms placed inside other windows and hooks the mouse during the first modal level.
constexpr int kFar = 1073741823;
constexpr UINT kUnlockUpdates = 1388;  // posted after a sizing step that locked the parent
// Tested by FocusAsChild and DoShow: a child form with this canvas flag leaves the focus where it
// is when shown.
constexpr TQuickFlags kNoAutoFocus = 1u << 14;
// Added to whatever canvas flags a form is given, so a caller of SetCanvasFlags cannot switch
// these two off for the control.
constexpr TQuickFlags kBufferedTop = qfNoFlicker | qfPaintRoot;

// Does not own the form. Each destructor clears it when it points to the dying form, so it never
// dangles.
TCustomWPForm* gCurrentWPForm = nullptr;

// GetKeyState sets the high bit while the key is down, which makes its signed 16-bit result
// negative.
bool IsAltDown() { return GetKeyState(VK_MENU) < 0; }
// These four take the WMSZ_ edge codes that WM_SIZING passes: 1 left, 2 right, 3 top, 6 bottom,
// and the corners 4, 5, 7 and 8. A corner moves two edges, so 7 (bottom left) answers true to both
// MovesLeft and MovesBottom. 0 matches none of them and stands for a plain move in SnapBounds.
bool MovesLeft(int Edge) { return Edge == 1 || Edge == 4 || Edge == 7; }
bool MovesRight(int Edge) { return Edge == 2 || Edge == 5 || Edge == 8; }
bool MovesTop(int Edge) { return Edge >= 3 && Edge <= 5; }
bool MovesBottom(int Edge) { return Edge >= 6 && Edge <= 8; }
}  // namespace

// Builds the bounding box of the monitors' work areas on the first call and returns that same box
// for the rest of the process. Two areas spanning 0 to 1920 and 1920 to 3840 give 0 to 3840. The
// box can include spots that lie on no monitor when the screens differ in size.
TRect VirtualWorkArea() {
  static const TRect area = [] {
    TRect u;
    bool first = true;
    for (int i = 0, n = vcl::Screen()->MonitorCount(); i < n; ++i) {
      const TRect w = vcl::Screen()->Monitors(i).WorkareaRect;
      if (first) {
        u = w;
        first = false;
      } else {
        u = {std::min(u.Left, w.Left), std::min(u.Top, w.Top), std::max(u.Right, w.Right),
             std::max(u.Bottom, w.Bottom)};
      }
    }
    // With no monitor listed the union would stay unset, so the screen's own work area stands in.
    if (first) u = vcl::Screen()->WorkAreaRect();
    return u;
  }();
  return area;
}

namespace {
// Unit start-up: the reachable area is taken once, and modal forms get their owners
// automatically.
void InitWPForms() {
  (void)VirtualWorkArea();
  vcl::Application()->ModalPopupMode = vcl::pmAuto;
}
const vcl::TUnitRegistration kWPFormsUnit("WPControl", vcl::urForms, &InitWPForms, nullptr);
}  // namespace

// ---- TCustomWPForm ----------------------------------------------------------------------------

VCL_DEFINE_CLASS(TCustomWPForm)

void TCustomWPForm::DeclareProperties(vcl::TClassDecl<TCustomWPForm>& d) {
  d.Set<&TCustomWPForm::Options, &TCustomWPForm::SetOptions>("Options", WPControlOptionInfo)
      .Default(TWPControlOptions{wpPlainBackground});
  d.Rect<&TCustomWPForm::WindowBorderRect, &TCustomWPForm::SetWindowBorder>("WindowBorder").Default(TRect{});
  // Follows from WindowBorder and the window state, so it has no setter and is not stored.
  d.Rect<&TCustomWPForm::NCBorder>("NCBorder").Stored(false);
  d.Rect<&TCustomWPForm::MinMax, &TCustomWPForm::SetMinMax>("MinMax").Default(TRect{0, 0, 8192, 8192});
  // Reads the same limits as MinMax under a second name; leaving it unstored keeps them from being
  // written twice.
  d.Rect<&TCustomWPForm::MinMax, &TCustomWPForm::SetDirectMinMax>("DirectMinMax").Stored(false);
  d.Point<&TCustomWPForm::SizingSnap, &TCustomWPForm::SetSizingSnap>("SizingSnap").Default(TPoint{1, 1});
  d.Point<&TCustomWPForm::CaptionSize, &TCustomWPForm::SetCaptionSize>("CaptionSize").Default(TPoint{0, 0});
  d.Bool<&TCustomWPForm::Captionized, &TCustomWPForm::SetCaptionized>("Captionized").Default(false);
  d.Bool<&TCustomWPForm::Maximized, &TCustomWPForm::SetMaximizedProp>("Maximized").Default(false);
}

TCustomWPForm::TCustomWPForm(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetCanvas(new TQuickControlCanvasEx);
  SetControlQuickFlags(this, canvasFlags_ | kBufferedTop);
  Touch()->SetInteractiveGestures({vcl::igPressAndTap});
  Touch()->SetInteractiveGestureOptions({vcl::igoParentPassthrough});
  // Distance in pixels within which an edge snaps. ChangeScale scales it along with the form.
  SnapBuffer = 8;
}

TCustomWPForm::~TCustomWPForm() {
  if (gCurrentWPForm == this) gCurrentWPForm = nullptr;
}

TCustomWPForm* TCustomWPForm::CurrentWPForm() { return gCurrentWPForm; }
void TCustomWPForm::SetCurrentWPForm(TCustomWPForm* Form) { gCurrentWPForm = Form; }

void TCustomWPForm::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TForm::Notification(AComponent, Operation);
}

// canvasFlags_ keeps the value exactly as given, while the control gets it with kBufferedTop
// added. The window styles depend on the flags, so they are refreshed at once.
void TCustomWPForm::SetCanvasFlags(TQuickFlags Value) {
  canvasFlags_ = Value;
  SetControlQuickFlags(this, Value | kBufferedTop);
  UpdateWindowStyles();
}

// Left and Top are the smallest inner width and height, Right and Bottom the largest; the border
// is not counted. The upper pair is cut to 8192 scaled to the canvas metrics. The collapsed size
// is reset to the minimum as well, so a different caption size must be set after this call, as
// ChangeScale does.
void TCustomWPForm::SetMinMax(const TRect& Value) {
  minMax_ = Value;
  const TQuickControlCanvasEx* cv = QuickCanvasOf(this);
  const int limit = cv ? cv->DispMetrics->ScaleFloor(8192) : 8192;
  minMax_.Right = std::min(minMax_.Right, limit);
  minMax_.Bottom = std::min(minMax_.Bottom, limit);
  captionSize_ = {Value.Left, Value.Top};
}

void TCustomWPForm::ResetMinMax() {
  const TQuickControlCanvasEx* cv = QuickCanvasOf(this);
  const int limit = cv ? cv->DispMetrics->ScaleFloor(8192) : 8192;
  SetMinMax({0, 0, limit, limit});
}

// SnapBounds takes remainders by these values, so a step below 1 would end in a division by zero.
void TCustomWPForm::SetSizingSnap(TPoint Value) { sizingSnap_ = {std::max(Value.X, 1), std::max(Value.Y, 1)}; }

// Collapsed is worked out from sizes, not kept as a flag. With a caption height of 24 and a
// minimum height of 200, a client height of 24 counts as collapsed. Right after SetMinMax the
// caption height equals the minimum, so the answer is false until a smaller caption size is set.
bool TCustomWPForm::Captionized() {
  TRect r;
  GetInnerRect(r);
  return captionSize_.Y < minMax_.Top && r.Height() <= captionSize_.Y;
}

bool TCustomWPForm::IsResizableWithBorder() const {
  const TRect& b = ncBorder_;
  return !Maximized() && !IsFixedSize() && (b.Left | b.Top | b.Right | b.Bottom) != 0;
}

// Moves and sizes nothing: SWP_FRAMECHANGED alone makes Windows send WM_NCCALCSIZE again, which is
// where a changed ncBorder_ takes effect.
void TCustomWPForm::UpdateFrame() {
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

// windowBorder_ survives while the border is off, so switching it on again needs no other source.
void TCustomWPForm::ApplyBorder(bool Use) {
  useWindowBorder_ = Use;
  ncBorder_ = Use ? windowBorder_ : TRect{};
}

// Keeps the client area's size when the border changes. Going from no border to 4 on each side of
// a 200 by 100 window cuts the client to 192 by 92, so dW and dH are 8: the window grows to 208 by
// 108 and moves 4 left and 4 up. Before the window exists, the values are only stored.
void TCustomWPForm::SetWindowBorder(const TRect& Value) {
  if (!HandleAllocated()) {
    windowBorder_ = Value;
    ApplyBorder(useWindowBorder_);
    return;
  }
  // Has to be measured before UpdateFrame, which recalculates the client area synchronously.
  const TRect before = GetClientRect();
  windowBorder_ = Value;
  ApplyBorder(useWindowBorder_);
  UpdateFrame();
  const TRect after = GetClientRect();
  const int dW = before.Width() - after.Width(), dH = before.Height() - after.Height();
  if (!Maximized()) {
    SetBounds(Left() - dW / 2, Top() - dH / 2, Width() + dW, Height() + dH);
  } else {
    WINDOWPLACEMENT wp{sizeof wp};
    GetWindowPlacement(Handle(), &wp);
    const int f = GetSystemMetrics(SM_CXSIZEFRAME);
    wp.ptMaxPosition = {1 - f, 1 - f};
    wp.flags |= WPF_SETMINPOSITION;
    SetWindowPlacement(Handle(), &wp);
  }
}

void TCustomWPForm::GetInnerRect(TRect& R) { R = GetClientRect(); }

// Does nothing without a window; CreateWindowHandle calls it again once there is one, so flags set
// earlier are not lost.
void TCustomWPForm::UpdateWindowStyles() {
  if (!HandleAllocated()) return;
  HWND h = Handle();
  const LONG ex = GetWindowLongW(h, GWL_EXSTYLE);
  const LONG newEx = IsHitTestVisible() ? ex & ~WS_EX_TRANSPARENT : ex | WS_EX_TRANSPARENT;
  if (newEx != ex) SetWindowLongW(h, GWL_EXSTYLE, newEx);
  const LONG st = GetWindowLongW(h, GWL_STYLE);
  // Without WS_CLIPCHILDREN the form's own painting is not cut out where child windows lie, which
  // a paint root needs to draw their area too.
  const LONG newSt = (canvasFlags_ & qfPaintRoot) ? st & ~WS_CLIPCHILDREN : st | WS_CLIPCHILDREN;
  if (newSt != st) SetWindowLongW(h, GWL_STYLE, newSt);
  using TRegister = BOOL(WINAPI*)(HWND, ULONG);
  // Looked up at run time, and once only, because user32.dll has this function only from Windows 8
  // on. A direct import would stop the program from loading on older systems.
  static const auto reg = reinterpret_cast<TRegister>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "RegisterTouchHitTestingWindow")));
  if (reg) reg(h, 1);  // the client area takes part in touch hit testing
}

// Runs on each WM_WINDOWPOSCHANGED, so restoreSize_ follows the normal size. Skipping the
// collapsed state matters: otherwise the caption size would overwrite the size that
// Captionize(false) needs.
void TCustomWPForm::StoreRestoreSize() {
  // A maximized window's size is not the one to come back to.
  if (Captionized() || (HandleAllocated() && IsZoomed(Handle()))) return;
  TRect r;
  GetInnerRect(r);
  restoreSize_ = {r.Width(), r.Height()};
}

// Turns client bounds into window bounds. With a border of 4, an inner 200 by 50 at (100, 100)
// becomes 208 by 58 at (96, 96). kKeep leaves that coordinate of the window as it is.
void TCustomWPForm::SetInnerBounds(int InnerLeft, int InnerTop, int InnerWidth, int InnerHeight) {
  const TRect& b = ncBorder_;
  const int l = InnerLeft == kKeep ? Left() : InnerLeft - b.Left;
  const int t = InnerTop == kKeep ? Top() : InnerTop - b.Top;
  SetBounds(l, t, InnerWidth + b.Left + b.Right, InnerHeight + b.Top + b.Bottom);
}

void TCustomWPForm::Captionize(bool Value, bool KeepRight) {
  if (Captionized() == Value) return;
  // Must come first: the inner rectangle read below has to be that of the normal window, not the
  // maximized one.
  SetMaximized(false);
  TPoint target;
  if (Value) {
    StoreRestoreSize();
    target = captionSize_;
  } else {
    target = restoreSize_;
  }
  TRect r;
  GetInnerRect(r);
  const int innerLeft = Left() + ncBorder_.Left;
  // KeepRight holds the right edge still. An inner width of 300 at 100 shrinking to 120 gives 100
  // + 300 - 120 = 280, and the right edge stays at 400.
  const int left = KeepRight ? innerLeft + r.Width() - target.X : innerLeft;
  SetInnerBounds(left, kKeep, target.X, target.Y);
}

void TCustomWPForm::SetMaximized(bool Value) {
  if (Maximized() == Value) return;
  // The state change sends WM_WINDOWPOSCHANGED, where StoreRestoreSize may overwrite restoreSize_.
  // The copy is put back at the end.
  const TPoint saved = restoreSize_;
  HWND parent = (Parent() && Parent()->HandleAllocated() && Showing()) ? Parent()->Handle() : nullptr;
  // Holds back the parent's drawing so the steps in between do not show. Switching it on again
  // repaints nothing by itself, hence the full RedrawWindow afterwards.
  if (parent) SendMessageW(parent, WM_SETREDRAW, 0, 0);
  SetWindowState(Value ? vcl::wsMaximized : vcl::wsNormal);
  if (parent) {
    SendMessageW(parent, WM_SETREDRAW, 1, 0);
    RedrawWindow(parent, nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
  }
  restoreSize_ = saved;
}

// Leaves at least 32 pixels of the form reachable sideways and 16 at the bottom, and lets it rise
// at most 16 above the top. In a parent 500 wide, a form 200 wide may have a left between -168 and
// 468. The outer min wins when the range is empty. Note the order of the last two parameters:
// height before width.
void TCustomWPForm::ConstrainPosition(int& L, int& T, int H, int W) {
  if (TWinControl* p = Parent()) {
    if (p->DockSite) return;
    const TRect c = p->GetClientRect();
    L = std::min(c.Right - 32, std::max(32 - W, L));
    T = std::min(c.Bottom - 16, std::max(-16, T));
    return;
  }
  const TRect v = VirtualWorkArea();
  L = std::min(v.Right - 32, std::max(v.Left - W + 32, L));
  T = std::min(v.Bottom - 16, std::max(v.Top - 16, T));
}

// Does nothing when CanBeCurrent refuses; the result is 0 either way.
int TCustomWPForm::MakeCurrent() {
  if (CanBeCurrent()) gCurrentWPForm = this;
  return 0;
}

void TCustomWPForm::FocusAsChild() {
  if (!Parent() || !Visible() || (canvasFlags_ & kNoAutoFocus) || !HandleAllocated()) return;
  ::SetFocus(Handle());
}

// Gives the inner bounds the form has, or would return to, when neither maximized nor collapsed.
// Returns 2 for a maximized window and 0 otherwise. SetNormalInnerBounds takes the same bounds
// back as left, top, width and height.
int TCustomWPForm::GetNormalInnerBounds(TRect& R) {
  // While maximized, ncBorder_ is empty, but the stored normal position still includes the border,
  // so the wished border has to be used there.
  const TRect& wb = windowBorder_;
  if (HandleAllocated() && IsZoomed(Handle())) {
    WINDOWPLACEMENT wp{sizeof wp};
    GetWindowPlacement(Handle(), &wp);
    const RECT& n = wp.rcNormalPosition;
    R = {n.left + wb.Left, n.top + wb.Top, n.right - wb.Right, n.bottom - wb.Bottom};
    return 2;
  }
  const TRect& b = ncBorder_;
  R = {Left() + b.Left, Top() + b.Top, Left() + Width() - b.Right, Top() + Height() - b.Bottom};
  // A collapsed form reports its full size at its present corner, not the caption size.
  if (Captionized()) R = {R.Left, R.Top, R.Left + restoreSize_.X, R.Top + restoreSize_.Y};
  return 0;
}

void TCustomWPForm::SetNormalInnerBounds(int L, int T, int W, int H) {
  const TRect& wb = windowBorder_;
  if (HandleAllocated() && IsZoomed(Handle())) {
    WINDOWPLACEMENT wp{sizeof wp};
    GetWindowPlacement(Handle(), &wp);
    wp.rcNormalPosition = {L - wb.Left, T - wb.Top, L + W + wb.Right, T + H + wb.Bottom};
    SetWindowPlacement(Handle(), &wp);
    return;
  }
  // The form stays collapsed and only moves; W and H wait in restoreSize_ until Captionize(false).
  // The WM_WINDOWPOSCHANGED caused here leaves them alone, since the form still counts as
  // collapsed.
  if (Captionized()) {
    restoreSize_ = {W, H};
    SetInnerBounds(L, T, captionSize_.X, captionSize_.Y);
    return;
  }
  SetInnerBounds(L, T, W, H);
}

// R is in the form's coordinates; the offset from FindPaintRoot carries it into those of the root
// that paints it. Without another root that has a window, R is ignored and the whole window with
// its frame is invalidated.
void TCustomWPForm::RedrawOutside(const TRect& R) {
  TPoint offset;
  TWinControl* root = FindPaintRoot(Parent() ? static_cast<TControl*>(this) : nullptr, offset);
  if (!root || root == this || !root->HandleAllocated()) {
    if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return;
  }
  const TRect out = GetRect_Outside();
  TRect r = vcl::Intersect(R, out);
  if (r.IsEmpty()) return;
  r = {r.Left + offset.X, r.Top + offset.Y, r.Right + offset.X, r.Bottom + offset.Y};
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  InvalidateRect(root->Handle(), &rc, FALSE);
}

// The huge rectangle is cut down to GetRect_Outside by the intersection there, so it simply means
// everything.
void TCustomWPForm::RedrawFrame() { RedrawOutside({-kFar, -kFar, kFar, kFar}); }

// X and Y count from the window's outer corner, not the client's. A dimension whose minimum equals
// its maximum offers no sizing edges. With a width of 300, a height of 200 and borders of 4, the
// point (10, 2) lies in the top strip and within the 13-pixel corner, so it gives HTTOPLEFT.
int TCustomWPForm::HitTestAt(int X, int Y) const {
  const TRect& b = ncBorder_;
  const int W = Width(), H = Height();
  const bool fixedH = minMax_.Top == minMax_.Bottom, fixedW = minMax_.Left == minMax_.Right;
  int hit = HTCLIENT;
  if (!fixedH) hit = Y < b.Top ? HTTOP : Y < H - b.Bottom ? HTCLIENT : HTBOTTOM;
  if (fixedW) return hit;
  if (hit == HTTOP || hit == HTBOTTOM) {
    // The corner reach is 13 pixels, or a third of the width on narrow forms, so that a middle
    // part is left for plain top and bottom sizing. At a width of 30 each corner takes 10.
    const int e = std::min(W / 3, 13) - b.Left;
    if (X < b.Left + e)
      hit = hit == HTTOP ? HTTOPLEFT : HTBOTTOMLEFT;
    else if (X >= W - b.Right - e)
      hit = hit == HTTOP ? HTTOPRIGHT : HTBOTTOMRIGHT;
    return hit;
  }
  if (X < b.Left)
    hit = HTLEFT;
  else if (X >= W - b.Right)
    hit = HTRIGHT;
  // The same corners along the side strips, so a corner can be caught from either strip. With a
  // fixed height the sides stay plain left and right.
  if (hit != HTCLIENT && !fixedH) {
    const int f = std::min(H / 3, 13) - b.Top;
    if (Y < b.Top + f)
      hit = hit == HTLEFT ? HTTOPLEFT : HTTOPRIGHT;
    else if (Y >= H - b.Bottom - f)
      hit = hit == HTLEFT ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
  }
  return hit;
}

// Clamps the outer size to the border plus the limits. The lower bound is the caption size, not
// the minimum in minMax_, because Captionize must be able to shrink below that minimum. While the
// user drags an edge, SnapBounds enforces the minimum itself.
bool TCustomWPForm::CanResize(int& NewWidth, int& NewHeight) {
  if (!vcl::TForm::CanResize(NewWidth, NewHeight)) return false;
  if (IsFixedSize()) return true;
  const TRect& b = ncBorder_;
  const int bw = b.Left + b.Right, bh = b.Top + b.Bottom;
  NewWidth = std::max(bw + captionSize_.X, std::min(NewWidth, bw + minMax_.Right));
  NewHeight = std::max(bh + captionSize_.Y, std::min(NewHeight, bh + minMax_.Bottom));
  return true;
}

// The result is in the coordinates the form's own bounds use: relative to the parent for a child,
// on screen otherwise.
TRect TCustomWPForm::SnapArea() const {
  if (TWinControl* p = Parent()) return {0, 0, p->Width(), p->Height()};
  auto* self = const_cast<TCustomWPForm*>(this);
  const vcl::TMonitor m = HandleAllocated() ? vcl::Screen()->MonitorFromWindow(self->Handle())
                                            : vcl::Screen()->MonitorFromRect(BoundsRect());
  return m.WorkareaRect;
}

// Works in three stages on R: the size limits, then snapping to sibling forms and the work area,
// then the sizing grid. The grid comes last, so it has the final say on the size. Edge 0 moves the
// whole rectangle and skips the first and last stages.
void TCustomWPForm::SnapBounds(int Edge, TRect& R) {
  if (Edge != 0) {
    int w = R.Width(), h = R.Height();
    CanResize(w, h);
    // The correction goes to the dragged side, so the opposite edge stays put.
    if (MovesLeft(Edge))
      R.Left = R.Right - w;
    else
      R.Right = R.Left + w;
    if (MovesTop(Edge))
      R.Top = R.Bottom - h;
    else
      R.Bottom = R.Top + h;
  }
  // Holding Alt suspends edge snapping only; the grid below still applies.
  if (ScreenSnap && !IsAltDown()) {
    TRect M = R;
    // When sizing, the sides not being dragged are moved far out so that they do not attract the
    // form. kFar is just below 2^30, so even the distance from -kFar to kFar still fits in an int.
    if (Edge != 0) {
      if (!MovesLeft(Edge)) M.Left = -kFar;
      if (!MovesRight(Edge)) M.Right = kFar;
      if (!MovesTop(Edge)) M.Top = -kFar;
      if (!MovesBottom(Edge)) M.Bottom = kFar;
    }
    // Distances are measured from this unchanged copy, while M takes the shifts. An early snap
    // therefore cannot drag the form within reach of a further target.
    const TRect P = M;
    // The reach shrinks to the best distance found so far. With a reach of 8, a left edge at 105
    // and a neighbour ending at 100, the form moves to 100 and bx becomes 5; a later target must
    // be closer than 5 to replace it, and ties keep the earlier one.
    int bx = SnapBuffer, by = SnapBuffer;
    auto shiftX = [&](int d) { M.Left += d, M.Right += d; };
    auto shiftY = [&](int d) { M.Top += d, M.Bottom += d; };
    auto step = [&](const TRect& T) {
      const TRect grown{T.Left - bx, T.Top - by, T.Right + bx, T.Bottom + by};
      if (vcl::Intersect(P, grown).IsEmpty()) return;
      bool side = false;
      if (std::abs(P.Left - T.Right) < bx) bx = std::abs(P.Left - T.Right), shiftX(T.Right - M.Left), side = true;
      if (std::abs(P.Right - T.Left) < bx) bx = std::abs(P.Right - T.Left), shiftX(T.Left - M.Right), side = true;
      // Only forms that meet side by side also line up their tops or bottoms; the stacked case
      // below does the same for lefts and rights.
      if (side) {
        if (std::abs(P.Top - T.Top) < by) by = std::abs(P.Top - T.Top), shiftY(T.Top - M.Top);
        if (std::abs(P.Bottom - T.Bottom) < by) by = std::abs(P.Bottom - T.Bottom), shiftY(T.Bottom - M.Bottom);
      }
      bool stacked = false;
      if (std::abs(P.Top - T.Bottom) < by) by = std::abs(P.Top - T.Bottom), shiftY(T.Bottom - M.Top), stacked = true;
      if (std::abs(P.Bottom - T.Top) < by) by = std::abs(P.Bottom - T.Top), shiftY(T.Top - M.Bottom), stacked = true;
      if (stacked) {
        if (std::abs(P.Left - T.Left) < bx) bx = std::abs(P.Left - T.Left), shiftX(T.Left - M.Left);
        if (std::abs(P.Right - T.Right) < bx) bx = std::abs(P.Right - T.Right), shiftX(T.Right - M.Right);
      }
    };
    vcl::TScreen* screen = vcl::Screen();
    for (int i = 0; i < screen->FormCount(); ++i) {
      auto* f = dynamic_cast<TCustomWPForm*>(screen->Forms(i));
      // Targets are visible toolkit forms under the same parent that are not maximized and snap
      // themselves.
      if (!f || f == this || !f->Visible() || f->Parent() != Parent() || f->Maximized() || !f->ScreenSnap) continue;
      step(f->BoundsRect());
    }
    const TRect A = SnapArea();
    // The work area is fed in as four bands lying around it. The right side of the left band is
    // A.Left, so the form's left edge snaps to it just as it would to a neighbour.
    step({-kFar, A.Top, A.Left, A.Bottom});
    step({A.Left, -kFar, A.Right, A.Top});
    step({A.Right, A.Top, kFar, A.Bottom});
    step({A.Left, A.Bottom, A.Right, kFar});
    if (Edge == 0) {
      R = M;
    } else {
      // With a grid step above 1 on an axis, the edge snapping found for that axis is dropped and
      // the grid alone decides.
      if (sizingSnap_.X <= 1) {
        if (MovesLeft(Edge)) R.Left = M.Left;
        if (MovesRight(Edge)) R.Right = M.Right;
      }
      if (sizingSnap_.Y <= 1) {
        if (MovesTop(Edge)) R.Top = M.Top;
        if (MovesBottom(Edge)) R.Bottom = M.Bottom;
      }
    }
  }
  if (Edge != 0) {
    const TRect& b = ncBorder_;
    const int sy = std::max(sizingSnap_.Y, 1), sx = std::max(sizingSnap_.X, 1);
    // Dragging purely left or right leaves the height alone, so a collapsed form can be widened
    // without jumping to its minimum height.
    if (Edge != 1 && Edge != 2) {
      const int dh = b.Top + b.Bottom + minMax_.Top;
      // Rounds the height above the minimum to the nearest step. With a step of 10, dh of 108 and
      // a height of 133, e is 133 + 5 - 108 = 30, giving 138; a height of 131 gives 28, cut to 20,
      // so 128. Below the minimum e becomes 0, which leaves exactly the minimum.
      int e = R.Bottom + sy / 2 - R.Top - dh;
      e = std::max(e - e % sy, 0);
      if (MovesBottom(Edge))
        R.Bottom = R.Top + dh + e;
      else
        R.Top = R.Bottom - dh - e;
    }
    const int dw = b.Left + b.Right + minMax_.Left;
    // Runs for every edge code, so a drag of the top or bottom also brings the width onto its
    // grid, by moving the right edge.
    int m = R.Right + sx / 2 - R.Left - dw;
    m = std::max(m - m % sx, 0);
    if (MovesLeft(Edge))
      R.Left = R.Right - dw - m;
    else
      R.Right = R.Left + dw + m;
  }
}

void TCustomWPForm::SetZOrder(bool TopMost) {
  // Child forms keep the framework's handling. Top-level ones go straight to SetWindowPos, so that
  // ShowNoActivate can raise the form without activating it.
  if (Parent() || !HandleAllocated()) return vcl::TForm::SetZOrder(TopMost);
  SetWindowPos(Handle(), TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | (ShowNoActivate ? SWP_NOACTIVATE : 0));
}

void TCustomWPForm::SetZOrderPosition(int Position) {
  vcl::TForm::SetZOrderPosition(Position);
  InvalidatePaintList(this);
}

void TCustomWPForm::AlignControls(TControl* AControl, TRect& Rect) {
  vcl::TForm::AlignControls(AControl, Rect);
  InvalidatePaintList(this);
}

void TCustomWPForm::ChangeScale(int M, int D) {
  // Remembered so that scaling changes the size but not the place; the position is put back right
  // after the inherited scaling.
  const int l = Left(), t = Top();
  DisableAlign();
  ControlState.Include(vcl::csPaintCopy);
  TWinControl::ChangeScale(M, D);
  SetBounds(l, t, Width(), Height());
  auto s = [&](int v) { return M * v / D; };
  // Taken before SetMinMax, which overwrites captionSize_ with the minimum, and assigned again
  // afterwards.
  const TPoint caption{s(captionSize_.X), s(captionSize_.Y)};
  SetMinMax({s(minMax_.Left), s(minMax_.Top), s(minMax_.Right), s(minMax_.Bottom)});
  SetWindowBorder({s(windowBorder_.Left), s(windowBorder_.Top), s(windowBorder_.Right), s(windowBorder_.Bottom)});
  captionSize_ = caption;
  SnapBuffer = s(SnapBuffer);
  ApplyBorder(useWindowBorder_);
  ControlState.Exclude(vcl::csPaintCopy);
  EnableAlign();
}

// Sends the wheel to the control under the pointer first, and to the form only if that control
// leaves the result at 0. While a window holds the mouse capture and wpWheelOnCapture is not set,
// the result becomes 1 and the turn is swallowed.
void TCustomWPForm::MouseWheelHandler(TMessage& m) {
  if (m.Result != 0) return;
  if (options_.Contains(wpWheelOnCapture) || !GetCapture()) {
    TControl* target = vcl::FindDragTarget(vcl::LParamToPoint(m.LParam), false);
    if (target && target != this) m.Result = target->Perform(vcl::CM_MOUSEWHEEL, m.WParam, m.LParam);
  } else {
    m.Result = 1;
  }
  if (m.Result == 0) vcl::TForm::MouseWheelHandler(m);
}

void TCustomWPForm::DoGetGestureOptions(vcl::TInteractiveGestures& Gestures,
                                        vcl::TInteractiveGestureOptions& Options) {
  Gestures = Touch()->InteractiveGestures();
  Options = Touch()->InteractiveGestureOptions();
}

void TCustomWPForm::CreateWindowHandle(const vcl::TCreateParams& Params) {
  vcl::TForm::CreateWindowHandle(Params);
  UpdateWindowStyles();
}

// The best touch target among the border strips that size the form (or the whole form)
// and the windowless children that take touch.
bool TCustomWPForm::TouchHitTest(TMessage& m) {
  // These come from a table filled at run time and can be null. False sends the message on to the
  // inherited handling.
  const auto evaluate = TouchFunctions.EvaluateProximityToRect;
  const auto pack = TouchFunctions.PackTouchHitTestingProximityEvaluation;
  if (!evaluate || !pack || !m.LParam || !HandleAllocated()) return false;
  const auto* input = reinterpret_cast<const TOUCH_HIT_TESTING_INPUT*>(m.LParam);
  TOUCH_HIT_TESTING_PROXIMITY_EVALUATION best{};
  // The worst score in the Windows API; lower is closer. If nothing is hit, the touch point goes
  // back unchanged.
  best.score = 4095;
  best.adjustedPoint = input->point;
  const auto consider = [&](const RECT& r) {
    TOUCH_HIT_TESTING_PROXIMITY_EVALUATION p{};
    // A tie goes to the later candidate, so a child control wins over a border strip with the same
    // score.
    if (!IsRectEmpty(&r) && evaluate(&r, input, &p) && p.score <= best.score) best = p;
  };
  constexpr TQuickFlags both = qfSolid | qfTouchTarget;
  const bool whole = (canvasFlags_ & both) == both;
  if (whole || IsResizableWithBorder()) {
    // The window's own rectangle on screen: the border strips lie outside the client.
    RECT w;
    GetWindowRect(Handle(), &w);
    const TRect& b = ncBorder_;
    if (whole) {
      consider(w);
    } else {
      // Strips of a fixed dimension are left out, in step with HitTestAt, which reports no sizing
      // there.
      if (minMax_.Top != minMax_.Bottom) {
        consider({w.left, w.top, w.right, w.top + b.Top});
        consider({w.left, w.bottom - b.Bottom, w.right, w.bottom});
      }
      if (minMax_.Left != minMax_.Right) {
        consider({w.left, w.top, w.left + b.Left, w.bottom});
        consider({w.right - b.Right, w.top, w.right, w.bottom});
      }
    }
  }
  for (int i = 0; i < GraphicControlCount(); ++i) {
    TControl* c = Controls(i);
    if ((c->QuickFlags & both) != both || !c->Visible() || !c->Enabled()) continue;
    const TRect cr = c->ClientRect();
    const TPoint o = c->ClientToScreen({0, 0});
    consider({cr.Left + o.X, cr.Top + o.Y, cr.Right + o.X, cr.Bottom + o.Y});
  }
  m.Result = pack(input, &best);
  return true;
}

// A child form whose window is made while it is already showing counts as showing from
// its creation on, and the framework's showing notice never comes: send it here so that
// the form's show handling (and its focus) runs.
void TCustomWPForm::CreateWnd() {
  vcl::TForm::CreateWnd();
  if ((Parent() || ParentWindow()) && HandleAllocated() && Showing()) Perform(vcl::CM_SHOWINGCHANGED, 0, 0);
}

// The rectangle left in the message becomes the client area. A 200 by 100 window at the origin
// with borders of 4 gets a client from (4, 4) to (196, 96). Without a border, or when docked, the
// client fills the whole window.
void TCustomWPForm::WMNCCalcSize(TMessage& m) {
  const bool docked = Parent() && DragKind == vcl::dkDock;
  if (useWindowBorder_ && !docked) {
    auto* r = reinterpret_cast<RECT*>(m.LParam);  // the first rectangle in both forms
    const TRect& b = ncBorder_;
    r->left += b.Left, r->top += b.Top, r->right -= b.Right, r->bottom -= b.Bottom;
    // A window smaller than its border gets an empty client instead of an inverted one.
    if (r->right < r->left) r->right = r->left;
    if (r->bottom < r->top) r->bottom = r->top;
  }
  m.Result = 0;
}

void TCustomWPForm::WMWindowPosChanging(TMessage& m) {
  auto* wp = reinterpret_cast<WINDOWPOS*>(m.LParam);
  if (!wp) return vcl::TForm::Dispatch(m);
  // With these flags set the matching fields may hold nothing meaningful, so the present values
  // are filled in before anything computes with them.
  if (wp->flags & SWP_NOMOVE) wp->x = Left(), wp->y = Top();
  if (wp->flags & SWP_NOSIZE) wp->cx = Width(), wp->cy = Height();
  const int x = wp->x, y = wp->y, cx = wp->cx, cy = wp->cy;
  if (!wpdetail::IsCommonDialogRunning()) {
    ConstrainPosition(wp->x, wp->y, wp->cy, wp->cx);
    bool use = true;
    if (HandleAllocated()) {
      if (IsIconic(Handle())) {
        use = false;
      } else if (IsZoomed(Handle())) {
        use = false;
        TRect area;
        if (Parent()) {
          area = Parent()->GetClientRect();
        } else {
          area = vcl::Screen()->MonitorFromRect({wp->x, wp->y, wp->x + wp->cx, wp->y + wp->cy}).WorkareaRect;
        }
        // A maximized form is fitted to the work area or the parent's client, overriding the
        // position constrained above.
        wp->x = area.Left, wp->y = area.Top, wp->cx = area.Width(), wp->cy = area.Height();
      }
    }
    if (use != useWindowBorder_) {
      // Switched here because the WM_NCCALCSIZE of this same change follows and already reads
      // ncBorder_. The client shifts inside the window, so the old pixels must not be copied over.
      ApplyBorder(use);
      wp->flags |= SWP_NOCOPYBITS;
    }
  }
  // Windows ignores changed fields while the matching flag is set, so a correction made here has
  // to clear it.
  if (wp->x != x || wp->y != y) wp->flags &= ~SWP_NOMOVE;
  if (wp->cx != cx || wp->cy != cy) wp->flags &= ~SWP_NOSIZE;
  m.Result = 0;
  const bool snap = ScreenSnap;
  ScreenSnap = false;  // the toolkit snaps by itself
  vcl::TForm::Dispatch(m);
  ScreenSnap = snap;
}

void TCustomWPForm::WMSizing(TMessage& m) {
  auto* rc = reinterpret_cast<RECT*>(m.LParam);
  TRect r{rc->left, rc->top, rc->right, rc->bottom};
  // WParam is the dragged edge. The corrected rectangle is written back and TRUE tells Windows to
  // use it.
  SnapBounds(static_cast<int>(m.WParam), r);
  *rc = {r.Left, r.Top, r.Right, r.Bottom};
  m.Result = TRUE;
  if ((r.Width() != Width() || r.Height() != Height()) && options_.Contains(wpNoFlickerSizing) && Parent() &&
      Parent()->HandleAllocated() && HandleAllocated()) {
    // The unlock is posted, not called, so it runs only after this sizing step has been carried
    // out. If the lock fails, nothing is posted.
    if (LockWindowUpdate(Parent()->Handle())) PostMessageW(Handle(), kUnlockUpdates, 0, 0);
  }
}

void TCustomWPForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // Claims the background as erased; wiping it before WM_PAINT would flicker.
    case WM_ERASEBKGND: m.Result = 1; return;
    case WM_PAINT: PaintQuickWindow(this, reinterpret_cast<HDC>(m.WParam), reinterpret_cast<TDIB*>(m.LParam)); return;
    case WM_SETCURSOR:
      if (static_cast<int16_t>(LOWORD(m.LParam)) == HTERROR &&
          (reinterpret_cast<HWND>(m.WParam) == Handle() || vcl::Application()->ModalLevel() > 0)) {
        // The inherited handling still runs for a click on a blocked form; only the cursor and the
        // result are replaced.
        vcl::TForm::Dispatch(m);
        ::SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
        m.Result = 1;
        return;
      }
      break;
    case WM_NCHITTEST: {
      if (!useWindowBorder_ || Align() != vcl::alNone) {
        m.Result = HTCLIENT;
        return;
      }
      const TPoint p = ScreenToClient(vcl::LParamToPoint(m.LParam));
      // ScreenToClient counts from the client corner, so the border is added to get window
      // coordinates. With a border of 4, the client point (-2, 50) becomes (2, 52), which lies in
      // the left strip.
      m.Result = HitTestAt(p.X + ncBorder_.Left, p.Y + ncBorder_.Top);
      return;
    }
    case WM_NCCALCSIZE: return WMNCCalcSize(m);
    case WM_TOUCH:
      HandleTouchMessage(this, m);
      DefaultHandler(m);
      return;
    case vcl::WM_TOUCHHITTESTING_:
      if (TouchHitTest(m)) return;
      break;
    case WM_GESTURENOTIFY:
      if (PopupGestureNotify && PopupGestureNotify(this, m)) return;
      break;
    case WM_WINDOWPOSCHANGING: return WMWindowPosChanging(m);
    case WM_WINDOWPOSCHANGED:
      // Records the size first, then breaks out so that the inherited handling still runs.
      StoreRestoreSize();
      break;
    case WM_SIZING: return WMSizing(m);
    case WM_GETMINMAXINFO: {
      vcl::TForm::Dispatch(m);
      auto* mi = reinterpret_cast<MINMAXINFO*>(m.LParam);
      const TRect& b = ncBorder_;
      const int bw = b.Left + b.Right, bh = b.Top + b.Bottom;
      // Uses the caption size as the lower bound like CanResize; a larger one would keep Windows
      // from letting the form collapse.
      mi->ptMinTrackSize = {bw + captionSize_.X, bh + captionSize_.Y};
      mi->ptMaxTrackSize = {bw + minMax_.Right, bh + minMax_.Bottom};
      m.Result = 0;
      return;
    }
    case vcl::CM_SHOWINGCHANGED: {
      if (!Parent() && !ParentWindow() && Visible() && ShowNoActivate && HandleAllocated() &&
          !IsWindowVisible(Handle())) {
        // Indexed by the window state: normal, minimized, maximized. The window is shown here
        // first, so the inherited handling finds it already visible.
        static const int cmds[] = {SW_SHOWNOACTIVATE, SW_SHOWMINNOACTIVE, SW_SHOWMAXIMIZED};
        ShowWindow(Handle(), cmds[WindowState()]);
      }
      // The system's minimize and restore animation would play on the main form's
      // own frame: it is off while the form is shown or hidden.
      ANIMATIONINFO anim{sizeof anim, 0};
      // True only if the animation is on at this moment, so a setting the user has turned off is
      // never switched on by the restore.
      const bool quiet = BorderStyle() != vcl::bsNone && vcl::Application()->MainForm() == this &&
                         SystemParametersInfoW(SPI_GETANIMATION, sizeof anim, &anim, 0) && anim.iMinAnimate;
      // Restores the system setting from a destructor, so it also comes back when the inherited
      // handling throws.
      struct TAnimationOff {
        ANIMATIONINFO* Saved;
        ~TAnimationOff() {
          if (Saved) SystemParametersInfoW(SPI_SETANIMATION, sizeof *Saved, Saved, 0);
        }
      } restore{quiet ? &anim : nullptr};
      if (quiet) {
        ANIMATIONINFO off{sizeof off, 0};
        SystemParametersInfoW(SPI_SETANIMATION, sizeof off, &off, 0);
      }
      vcl::TForm::Dispatch(m);
      return;
    }
    case WM_PARENTNOTIFY: ChildWindowNotice(this, m); break;
    case vcl::CM_CONTROLCHANGE:
      if (auto* c = reinterpret_cast<TControl*>(m.WParam); c && HandleAllocated()) {
        const TRect r = c->BoundsRect();
        RECT rc{r.Left, r.Top, r.Right, r.Bottom};
        InvalidateRect(Handle(), &rc, FALSE);
      }
      // Needed even without a window: the paint list must not keep an entry for a control that has
      // gone.
      InvalidatePaintList(this);
      break;
    case kUnlockUpdates:
      // Ends the lock taken in WMSizing, then has the parent paint at once what was held back.
      LockWindowUpdate(nullptr);
      if (Parent()) Parent()->Update();
      return;
  }
  vcl::TForm::Dispatch(m);
}

// ---- TUnpaintedWPForm -------------------------------------------------------------------------

namespace {
HHOOK gModalHook = nullptr;

// For this kind of hook W is the mouse message. Each call is passed on to the next hook, so the
// click still takes its normal course.
LRESULT CALLBACK ModalMouseHook(int Code, WPARAM W, LPARAM L) {
  if (Code == HC_ACTION && W == WM_NCRBUTTONDOWN)
    if (auto* f = dynamic_cast<TUnpaintedWPForm*>(vcl::Screen()->ActiveForm()); f && f->CancelModalOnNCRightClick)
      f->SetModalResult(vcl::mrCancel);
  return CallNextHookEx(gModalHook, Code, W, L);
}

// May be called repeatedly; the handle is cleared, so a second call does nothing and CM_ACTIVATE
// can install the hook afresh.
void RemoveModalHook() {
  if (gModalHook) UnhookWindowsHookEx(gModalHook);
  gModalHook = nullptr;
}
}  // namespace

VCL_DEFINE_CLASS(TUnpaintedWPForm)

void TUnpaintedWPForm::DeclareProperties(vcl::TClassDecl<TUnpaintedWPForm>&) {}

TUnpaintedWPForm::TUnpaintedWPForm(vcl::TComponent* AOwner) : TCustomWPForm(AOwner) {}

TUnpaintedWPForm::~TUnpaintedWPForm() {
  // Takes the form off the caption control's notification list, which would otherwise keep a
  // pointer to a destroyed form.
  SetCaptionControl(nullptr);
  if (CurrentWPForm() == this) SetCurrentWPForm(nullptr);
}

// The free notification lets Notification clear the pointer when the control is destroyed first.
// The new control takes on the form's caption at once; later changes reach it through
// CM_TEXTCHANGED.
void TUnpaintedWPForm::SetCaptionControl(TControl* Value) {
  if (Value == captionControl_) return;
  if (captionControl_) captionControl_->RemoveFreeNotification(this);
  captionControl_ = Value;
  if (Value) {
    Value->FreeNotification(this);
    Value->SetCaption(Caption());
  }
}

void TUnpaintedWPForm::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TCustomWPForm::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == captionControl_) captionControl_ = nullptr;
}

vcl::TModalResult TUnpaintedWPForm::ShowModal() {
  // Done before the modal loop starts, so a modal form never runs as a stay-on-top one.
  if (FormStyle() == vcl::fsStayOnTop) SetFormStyle(vcl::fsNormal);
  return TCustomWPForm::ShowModal();
}

void TUnpaintedWPForm::SetFocus() {
  // A form inside a parent may not be active yet, so its window takes the focus before the
  // inherited call runs.
  if (!Active() && HandleAllocated() && Parent()) ::SetFocus(Handle());
  TCustomWPForm::SetFocus();
}

void TUnpaintedWPForm::GetTabOrderList(std::vector<TWinControl*>& List) {
  // Adds nothing while this child form is itself the active control.
  if (Parent() && vcl::Screen()->ActiveControl() == this) return;
  TCustomWPForm::GetTabOrderList(List);
}

void TUnpaintedWPForm::DoShow() {
  TCustomWPForm::DoShow();
  if (Parent() && !(CanvasFlags() & kNoAutoFocus)) {
    FocusAsChild();
    // Setting the window focus alone could leave the surrounding form with another active control,
    // so it is told as well.
    if (vcl::TCustomForm* f = vcl::GetParentForm(Parent())) f->SetActiveControl(this);
  }
}

void TUnpaintedWPForm::DoHide() {
  TCustomWPForm::DoHide();
  if (CurrentWPForm() == this) SetCurrentWPForm(nullptr);
  if (TWinControl* p = Parent()) {
    // Hands the focus to a remaining sibling. The parent lists windowless controls first, so
    // windowed ones start at GraphicControlCount; going backwards picks the last visible one that
    // has a window.
    for (int i = p->WinControlCount() - 1; i >= 0; --i) {
      auto* w = dynamic_cast<TWinControl*>(p->Controls(p->GraphicControlCount() + i));
      if (w && w != this && w->Visible() && w->HandleAllocated()) {
        ::SetFocus(w->Handle());
        break;
      }
    }
  }
}

void TUnpaintedWPForm::Deactivate() {
  TCustomWPForm::Deactivate();
  // The form being left becomes the current one, so CurrentWPForm still names it after the focus
  // has moved elsewhere.
  if (CanBeCurrent()) SetCurrentWPForm(this);
}

void TUnpaintedWPForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_MOUSEACTIVATE:
      // A click on an inactive child form gives it the focus and returns MA_ACTIVATE, so the click
      // itself is still delivered to the form.
      if (!Active() && Parent()) {
        FocusAsChild();
        m.Result = MA_ACTIVATE;
        return;
      }
      break;
    case vcl::CM_TEXTCHANGED:
      TCustomWPForm::Dispatch(m);
      if (captionControl_) captionControl_->SetCaption(Caption());
      return;
    case vcl::CM_ACTIVATE:
      TCustomWPForm::Dispatch(m);
      // Installed for the first modal level only and at most once, on this thread. CM_DEACTIVATE
      // at that level takes it out again.
      if (vcl::Application()->ModalLevel() == 1 && !gModalHook)
        gModalHook = SetWindowsHookExW(WH_MOUSE, ModalMouseHook, nullptr, GetCurrentThreadId());
      return;
    case vcl::CM_DEACTIVATE:
      TCustomWPForm::Dispatch(m);
      if (vcl::Application()->ModalLevel() == 1) RemoveModalHook();
      return;
    case WM_DESTROY:
      // The hook never outlives the window of the modal level.
      if (vcl::Application()->ModalLevel() <= 1 && Active()) RemoveModalHook();
      break;
  }
  TCustomWPForm::Dispatch(m);
}

}  // namespace vantor
