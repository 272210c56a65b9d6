/*
 * Gives windowless and windowed toolkit controls a common way to invalidate, paint, fade and hold
 * the mouse. A change climbs from a control to its paint root, found by FindPaintRoot, and becomes
 * an invalid area of that root's window. Paint lists hold the visible part of the controls;
 * changes of place, order or visibility only mark them invalid, and EnsureList rebuilds them when
 * they are next needed. Capture and the last right press are shared raw pointers that destructors
 * clear through ForgetControl. Handlers can free a control, so several paths test a TControlWatch
 * before they continue.
 */
#include "toolkit/QuickControls.h"

#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/TouchTools.h"
#include "toolkit/QuickPaintList.h"
#include "vcl/Controls_p.h"
#include "vcl/Screen.h"

namespace vantor {

using vcl::TControlWatch;
using vcl::TPoint;
using vcl::TShiftState;

VCL_DEFINE_CLASS(TQuickControlCanvasEx)
VCL_NO_PROPERTIES(TQuickControlCanvasEx)
VCL_DEFINE_ABSTRACT_CLASS(TQuickGraphicControl)
VCL_DEFINE_ABSTRACT_CLASS(TQuickWinControl)
VCL_DEFINE_ABSTRACT_CLASS(TQuickCustomControl)
VCL_NO_PROPERTIES(TQuickCustomControl)
VCL_DEFINE_ABSTRACT_CLASS(TExtraQuickCustomControl)
VCL_NO_PROPERTIES(TExtraQuickCustomControl)

void TQuickGraphicControl::DeclareProperties(vcl::TClassDecl<TQuickGraphicControl>& d) {
  d.Bool<&TQuickGraphicControl::NoScroll, &TQuickGraphicControl::SetNoScroll>("NoScroll").Default(false);
  d.Event<&TControl::OnContextPopup>("OnContextPopup");
  vcl::props::Touch(d);
  d.Event<&TControl::OnGesture>("OnGesture");
  d.Event<&TControl::OnMouseEnter>("OnMouseEnter");
  d.Event<&TControl::OnMouseLeave>("OnMouseLeave");
}

void TQuickWinControl::DeclareProperties(vcl::TClassDecl<TQuickWinControl>& d) {
  d.Bool<&TQuickWinControl::NoScroll, &TQuickWinControl::SetNoScroll>("NoScroll").Default(false);
  d.Event<&TControl::OnContextPopup>("OnContextPopup");
  vcl::props::Touch(d);
  d.Event<&TControl::OnGesture>("OnGesture");
  d.Event<&TControl::OnMouseEnter>("OnMouseEnter");
  d.Event<&TControl::OnMouseLeave>("OnMouseLeave");
  d.Event<&TWinControl::OnAlignPosition>("OnAlignPosition");
}

namespace {

// The control holding the toolkit's capture, not owned. It can be a windowless control, for which
// WM_CAPTURECHANGED arrives at its parent window instead.
TControl* gQuickCapture = nullptr;
// Where the latest right press that was not a touch landed, not owned. It is null again once the
// context-menu message for that press has been accepted.
TControl* gLastRightPressed = nullptr;
// True only while SetQuickCapture moves the capture, so the WM_CAPTURECHANGED that this causes is
// not taken for a lost drag.
bool gTakingCapture = false;
TQuickPaintStats gStats;

bool IsQuickWindow(const TControl* c) { return dynamic_cast<const TQuickWinControl*>(c) != nullptr; }

// Asks HasQuickFont rather than QuickFont, since QuickFont creates the font on first use and the
// parent would then own one merely by being asked.
bool ParentHasQuickFont(const TControl* c) {
  auto* p = dynamic_cast<TQuickWinControl*>(c->Parent());
  return p && p->HasQuickFont();
}

// Whether the user could see a fade: otherwise it jumps to its end at once.
bool FadeVisible(TControl* c) {
  if (c->IsReading() || c->IsLoading() || !c->Visible()) return false;
  TWinControl* p = c->Parent();
  return p && p->HandleAllocated() && IsWindowVisible(p->Handle());
}

// Maps a strength of 0 to 1 onto alpha 256 to 100: 0.5 gives 256 - 78 = 178. The sign of the state
// only carries the direction, hence the absolute value.
int FadeAlpha(float state) { return 256 - static_cast<int>(std::lround(std::fabs(state) * 156)); }

// One instance per control class: the pointer goes through void* and must come back as the type it
// was passed as. Starting and stopping name the same function and control pair.
template <class C>
void FC_STDCALL FadeTick(void* data) {
  static_cast<C*>(data)->FadeStep();
}

// The size of state is how far the disabled look has come, its sign where it is heading: plus
// towards disabled, minus towards enabled. FadeStepOf reads both from this one number.
template <class C>
void ShowDisabledOf(C* c, float& state, bool value) {
  if (!FadeVisible(c)) {
    // A fade still running has to stop first, or its next step would move the state away from the
    // end value set here.
    StopAnimation(&FadeTick<C>, c);
    state = value ? 1.0f : 0.0f;
    SetPaintAlpha(c, FadeAlpha(state));
    return;
  }
  const float a = std::fabs(state);
  if (a == (value ? 1.0f : 0.0f)) {  // already there: nothing to fade
    StopAnimation(&FadeTick<C>, c);
    state = a;
    SetPaintAlpha(c, FadeAlpha(state));
    return;
  }
  // A change of direction keeps the strength reached. At 0.4, a call with false stores -0.4, so
  // the alpha goes on from where it is instead of jumping.
  state = value ? a : -a;
  // Without a running timer no step would ever come, so the state goes straight to its end.
  if (!StartAnimation(false, &FadeTick<C>, c)) {
    state = value ? 1.0f : 0.0f;
    SetPaintAlpha(c, FadeAlpha(state));
  }
}

// One step of the disabled fade; false when it has finished.
bool FadeStepOf(TControl* c, float& state) {
  double interval = AnimationInterval();
  // A step that comes late covers the ticks it missed, so the fade lasts equally long on a busy
  // machine.
  if (fontcache::TAnimTimer* t = SharedAnimTimer())
    interval = static_cast<double>(t->Ops->GetPeriod(t)) * std::max(1, t->Ops->TicksSinceLastCall(t));
  bool done;
  // signbit is used because a fade towards disabled starts at plus zero, which a comparison could
  // not tell from minus zero.
  if (!std::signbit(state)) {
    // The distance to 1 shrinks to a hundredth over an interval of 600. From 0, a step of 60
    // multiplies it by 0.631, giving state 0.369 and alpha 198.
    state = static_cast<float>((state - 1) * std::pow(0.01, interval / 600) + 1);
    // The curve only approaches 1, so the fade ends within 1/156 of it, which is one level of
    // alpha.
    done = state >= 1 - 1 / 156.0f;
    if (done) state = 1;
  } else {
    // The way back runs at twice the speed: from -1, a step of 60 gives -0.398. The state stays
    // negative until it ends as plain 0, which also drops the sign.
    state = static_cast<float>(state * std::pow(0.01, interval / 300));
    done = state >= -1 / 156.0f;
    if (done) state = 0;
  }
  SetPaintAlpha(c, FadeAlpha(state));
  return !done;
}

// A font that follows the parent's is left alone, as it gets its size from there and would
// otherwise be scaled twice. Otherwise height 12 with M 144 and D 96 becomes 18, kept between 1
// and 1000.
void ScaleQuickFont(TControl* c, TQuickFont* font, int M, int D) {
  if (!font || (c->ParentFont() && ParentHasQuickFont(c)) || D == 0) return;
  const double h = std::clamp(std::fabs(static_cast<double>(M) * font->Height() / D), 1.0, 1000.0);
  if (h != font->Height()) font->SetHeight(h);
}

// Takes the parent's QuickFont without this control's change notice (ParentFont stays).
void TakeParentQuickFont(TControl* c, TQuickFont* font) {
  auto* p = dynamic_cast<TQuickWinControl*>(c->Parent());
  if (!font || !c->ParentFont() || !p || !p->HasQuickFont() || c->IsLoading()) return;
  // Assign would fire OnChange, and OwnFontChanged would then switch ParentFont off. The event is
  // emptied for the copy and put back afterwards, so the control keeps following its parent.
  vcl::TNotifyEvent saved = font->OnChange;
  font->OnChange = {};
  font->Assign(p->QuickFont());
  font->OnChange = saved;
  c->Invalidate();
}

// Settles the font once the properties are read. A following control asks for its parent's font by
// message, which ends in TakeParentQuickFont; any other takes the values of its ordinary Font.
void LoadedQuickFont(TControl* c, TQuickFont* font) {
  if (!font) return;
  if (c->ParentFont())
    c->Perform(vcl::CM_PARENTFONTCHANGED, 0, 0);
  else
    font->UpdateFromControlFont(c->Font());
}

bool HandleDesignHitTest(TControl* c, TMessage& m) {
  const TPoint p = vcl::LParamToPoint(m.LParam);
  // Only the part from a quarter of the height downwards is a grip: with height 40, Y 10 and more
  // answer 1, Y 9 answers 0.
  m.Result = (c->QuickFlags & qfDesignGrip) && p.Y >= c->Height() / 4 ? 1 : 0;
  return true;
}

bool HandleRightPress(TControl* c, TMessage& m) {
  const TShiftState shift = vcl::KeysToShiftState(static_cast<uint32_t>(m.WParam & 0xFFFF));
  // Presses made from touch do not count as right presses, so they leave the earlier record as it
  // is.
  if (!IsTouchMouseMessage(c, shift)) gLastRightPressed = c;
  return false;
}

// The context-menu message of a right press has come: one press gives one menu, so a
// second message for it (a host or a window procedure that makes its own from the
// release as well) opens nothing.
void TakeRightPress() { gLastRightPressed = nullptr; }

// What the flag word says about the control style, the same for every kind of control.
void SetFlagStyles(TControl* c, TQuickFlags f) {
  // The two styles are opposites and follow qfTransparent alone; other style bits stay untouched.
  // Canvas flags and repainting are left to the callers.
  c->QuickFlags = f;
  c->ControlStyle.Set(vcl::csQuickTransparent, f & qfTransparent);
  c->ControlStyle.Set(vcl::csOpaque, !(f & qfTransparent));
}

// The font's own change notice: the control no longer follows its parent's font.
void OwnFontChanged(TControl* c) {
  // Reading a form sets font values too, and that must not cut the tie to the parent's font.
  if (c->IsReading()) return;
  c->SetParentFont(false);
  c->Perform(vcl::CM_FONTCHANGED, 0, 0);
}

// Creates the font on first use and attaches the notice only then. The control that holds the
// pointer owns the font and deletes it in its destructor.
TQuickFont* MadeQuickFont(TQuickFont*& font, const vcl::TNotifyEvent& onChange) {
  if (!font) {
    font = new TQuickFont;
    font->OnChange = onChange;
  }
  return font;
}

// Every shared reference to the control has to go before its memory does: later messages compare
// these pointers, and a timer step would call into the freed object.
void ForgetControl(TControl* c) {
  if (gQuickCapture == c) ReleaseQuickCapture(c);
  if (gLastRightPressed == c) gLastRightPressed = nullptr;
  StopAnimations(c);
}

}  // namespace

// Optional hook for gesture notices. When it returns true, the message ends there and the
// control's own handling is skipped.
bool (*PopupGestureNotify)(TControl* Control, TMessage& Message) = nullptr;

TQuickPaintStats& QuickPaintStats() { return gStats; }

// ---- TQuickControlCanvasEx ----------------------------------------------------------------

TQuickControlCanvasEx::TQuickControlCanvasEx() : DispMetrics(DefaultMetrics) {}

TQuickControlCanvasEx::~TQuickControlCanvasEx() { delete paintList_; }

// Creates the list on demand. Code that only wants to look asks HasPaintList first, as ListOf
// does, so that canvases without a list stay without one.
TQuickPaintList* TQuickControlCanvasEx::PaintList() {
  if (!paintList_) paintList_ = new TQuickPaintList;
  return paintList_;
}

// Keeps the DC aside until drawing really asks for a handle, so a control that paints without one
// never pays for Prepare. The canvas stays locked until EndLazyLend, which must follow each call.
void TQuickControlCanvasEx::LendLazily(HDC DC, TPrepareDC Prepare, void* Data) {
  lazyDC_ = DC;
  prepare_ = Prepare;
  prepareData_ = Data;
  Lock();
}

void TQuickControlCanvasEx::EndLazyLend() {
  lazyDC_ = nullptr;
  // The handle is taken back only if CreateHandle handed it over. If drawing never asked, there is
  // nothing to detach.
  if (lazyLent_) {
    lazyLent_ = false;
    SetHandle(nullptr);
  }
  Unlock();
}

void TQuickControlCanvasEx::CreateHandle() {
  if (!lazyDC_) return TControlCanvas::CreateHandle();
  HDC dc = lazyDC_;
  // Cleared before the callback, so a request for the handle from inside Prepare does not start
  // the lending a second time.
  lazyDC_ = nullptr;
  if (prepare_) prepare_(prepareData_);
  lazyLent_ = true;
  SetHandle(dc);
}

// Null for a null control, for one without a canvas and for one whose canvas is of another kind,
// so callers can use it as the test for a toolkit control.
TQuickControlCanvasEx* QuickCanvasOf(const TControl* Control) {
  if (!Control || !Control->HasCanvas()) return nullptr;
  return dynamic_cast<TQuickControlCanvasEx*>(const_cast<TControl*>(Control)->Canvas());
}

// ---- TQuickGraphicControl -----------------------------------------------------------------

TQuickGraphicControl::TQuickGraphicControl(vcl::TComponent* AOwner) : TControl(AOwner) {
  canvas_ = new TQuickControlCanvasEx;
  canvas_->SetControl(this);
  SetCanvas(canvas_);
  ControlStyle.Include(vcl::csOpaque);
  // The canvas has to exist by now, because SetQuickFlags writes the flags to it as well.
  SetQuickFlags(qfSolid | qfTouchTarget);
  UpdateClientRect();
}

// Shared pointers and animations go first, then the place is repainted while parent and position
// are still known. Font and canvas are given up last.
TQuickGraphicControl::~TQuickGraphicControl() {
  ForgetControl(this);
  if (Parent()) {
    InvalidatePaintList(this);
    if (Visible()) InvalidateThroughRoot(this);
  }
  delete quickFont_;
  quickFont_ = nullptr;
  SetCanvas(nullptr);
  canvas_ = nullptr;
}

void TQuickGraphicControl::SetQuickFlags(TQuickFlags Flags) {
  const TQuickFlags old = QuickFlags;
  SetFlagStyles(this, Flags);
  // The canvas carries its own copy of the flags, and FindPaintRoot and the painting read that
  // copy, so the two must change together.
  canvas_->QuickFlags = Flags;
  if ((old ^ Flags) & qfHotMargins) UpdateClientRect();
  if ((old ^ Flags) & (qfTransparent | qfNoPaint | qfOverlay) && Parent()) {
    InvalidatePaintList(this);
    Invalidate();
  }
}

void TQuickGraphicControl::SetSolid(bool Value) {
  SetQuickFlags(Value ? QuickFlags | qfSolid : QuickFlags & ~qfSolid);
  // A control that is not solid also gives up the standard mouse events, besides answering 0 to
  // CM_HITTEST.
  ControlStyle.Set(vcl::csNoStdEvents, !Value);
}

TQuickFont* TQuickGraphicControl::QuickFont() {
  return MadeQuickFont(quickFont_, vcl::MakeEvent<&TQuickGraphicControl::FontChanged>(this));
}

void TQuickGraphicControl::SetQuickFont(TQuickFont* Value) {
  QuickFont()->Assign(Value);
  Invalidate();
}

bool TQuickGraphicControl::IsQuickFontStored() const { return !(ParentFont() && ParentHasQuickFont(this)); }

void TQuickGraphicControl::FontChanged(vcl::TObject*) { OwnFontChanged(this); }

void TQuickGraphicControl::UpdateClientRect() {
  if (QuickFlags & qfHotMargins) {
    // Hot margins let the client rectangle reach beyond the bounds: width 100 with a left and
    // right margin of 4 gives -4 to 104. Coordinates stay relative to the control's top-left
    // corner.
    vcl::TMargins* m = Margins();
    ClientBounds = {-m->Left(), -m->Top(), Width() + m->Right(), Height() + m->Bottom()};
  } else {
    ClientBounds = {0, 0, Width(), Height()};
  }
}

TRect TQuickGraphicControl::GetClientRect() const { return ClientBounds; }

void TQuickGraphicControl::RequestAlign() {
  TControl::RequestAlign();
  UpdateClientRect();
}

void TQuickGraphicControl::Invalidate() {
  if (!Visible() || !Parent()) return;
  // The outside rectangle is relative to the control and is moved into the parent's coordinates,
  // in which the parent's paint list keeps its bounds.
  InvalidateRectThroughRoot(Parent(), this, GetRect_Outside().Offset(Left(), Top()));
}

// Takes visibility from the argument and not from Visible, so a caller can still have the place of
// a control repainted when the property says something else.
void TQuickGraphicControl::InvalidateControl(bool IsVisible, bool) {
  if (IsVisible) InvalidateThroughRoot(this);
}

void TQuickGraphicControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // A refused size does not refuse the move: the old size is kept and the new position still
  // applies.
  if (!CanResize(AWidth, AHeight)) {
    AWidth = Width();
    AHeight = Height();
  }
  if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
  const bool resized = AWidth != Width() || AHeight != Height();
  // The old place is invalidated before the bounds change and the new one after it. Missing the
  // first would leave the control's old picture on the root.
  if (Visible()) InvalidateThroughRoot(this);
  UpdateBoundsRect(vcl::Bounds(ALeft, ATop, AWidth, AHeight));
  if (!AnchorMove && !ControlState.Contains(vcl::csAligning)) UpdateAnchorRules();
  // The position message and the alignment can run code that frees this control, so nothing of it
  // may be touched after them without the test.
  TControlWatch self(this);
  Perform(WM_WINDOWPOSCHANGED, 0, 0);
  RequestAlign();
  if (!self.Alive()) return;
  InvalidatePaintList(this);
  if (Visible()) InvalidateThroughRoot(this);
  if (resized && !IsLoading()) Resize();
}

void TQuickGraphicControl::SetZOrder(bool TopMost) {
  TControl::SetZOrder(TopMost);
  InvalidatePaintList(this);
  Invalidate();
}

void TQuickGraphicControl::SetZOrderPosition(int Position) {
  TControl::SetZOrderPosition(Position);
  InvalidatePaintList(this);
  Invalidate();
}

void TQuickGraphicControl::ChangeScale(int M, int D) {
  if (M == D || D == 0) return;
  ScaleQuickFont(this, quickFont_, M, D);
  // The client rectangle's margins beyond the bounds scale with the control.
  const TRect cb = ClientBounds;
  // The inherited call changes width and height and rebuilds the client rectangle, so the old
  // values are read first. Width 100 with Right 104, scaled by 150/100, gives Right 150 + 6 = 156.
  const int oldW = Width(), oldH = Height();
  TControl::ChangeScale(M, D);
  ClientBounds = {MulDiv(cb.Left, M, D), MulDiv(cb.Top, M, D), Width() + MulDiv(cb.Right - oldW, M, D),
                  Height() + MulDiv(cb.Bottom - oldH, M, D)};
}

void TQuickGraphicControl::Loaded() {
  TControl::Loaded();
  LoadedQuickFont(this, quickFont_);
}

// Only the fade is started here; FadeStep then moves FadeState and the alpha on each timer call
// until FadeStepOf reports the end.
void TQuickGraphicControl::SetShowDisabled(bool Value) { ShowDisabledOf(this, FadeState, Value); }

void TQuickGraphicControl::FadeStep() {
  if (!FadeStepOf(this, FadeState)) StopAnimation(&FadeTick<TQuickGraphicControl>, this);
}

void TQuickGraphicControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT: return WMPaint(m);
    case WM_WINDOWPOSCHANGED:
      UpdateClientRect();
      break;
    case WM_RBUTTONDOWN: HandleRightPress(this, m); break;
    case WM_CONTEXTMENU:
      // The position (-1, -1) means the menu was asked for by keyboard. No right press belongs to
      // it, so it passes without the comparison.
      if (!(m.XPos() == -1 && m.YPos() == -1)) {
        if (gLastRightPressed != this) {
          m.Result = 1;  // the right button went down elsewhere, or its menu came already
          return;
        }
        TakeRightPress();
      }
      break;
    case vcl::CM_PARENTFONTCHANGED:
      if (!IsLoading()) TakeParentQuickFont(this, quickFont_);
      break;
    case vcl::CM_HITTEST: m.Result = (QuickFlags & qfSolid) ? 1 : 0; return;
    case vcl::CM_DESIGNHITTEST: HandleDesignHitTest(this, m); return;
    // Uses InvalidateThroughRoot because Invalidate does nothing for a control that has just been
    // hidden, and its place must be repainted. The list goes first, since it still describes the
    // old visibility.
    case vcl::CM_VISIBLECHANGED:
      if (!Visible()) ReleaseQuickCapture(this);
      InvalidatePaintList(this);
      InvalidateThroughRoot(this);
      return;
  }
  TControl::Dispatch(m);
}

// ---- TQuickWinControl ---------------------------------------------------------------------

TQuickWinControl::TQuickWinControl(vcl::TComponent* AOwner) : TWinControl(AOwner) {
  ControlStyle.Include(vcl::csOpaque);
  QuickFlags = qfSolid;
}

TQuickWinControl::~TQuickWinControl() {
  ForgetControl(this);
  // The parent's list may still hold an entry for this window, so it is marked invalid before the
  // object is gone.
  if (Parent()) InvalidatePaintList(Parent());
  delete quickFont_;
  quickFont_ = nullptr;
}

void TQuickWinControl::SetQuickFlags(TQuickFlags Flags) {
  const TQuickFlags old = QuickFlags;
  SetFlagStyles(this, Flags);
  // This base class has no canvas of its own, so the flags are copied only when a derived class
  // has set one.
  if (auto* cv = QuickCanvasOf(this)) cv->QuickFlags = Flags;
  UpdateWindowStyle();
  if ((old ^ Flags) & (qfTransparent | qfNoPaint | qfOverlay | qfPaintRoot | qfNoFlicker)) {
    InvalidatePaintList(this);
    if (Parent()) InvalidatePaintList(Parent());
    Invalidate();
  }
}

void TQuickWinControl::UpdateWindowStyle() {
  if (!HandleAllocated()) return;
  HWND h = Handle();
  const LONG style = GetWindowLongW(h, GWL_STYLE);
  // A paint root draws the area of its children itself, and WS_CLIPCHILDREN would cut exactly that
  // area out. Other windows keep the style, so they do not paint over their children.
  const LONG want = (QuickFlags & qfPaintRoot) ? style & ~WS_CLIPCHILDREN : style | WS_CLIPCHILDREN;
  if (want != style) SetWindowLongW(h, GWL_STYLE, want);
  if (ControlStyle.Contains(vcl::csAcceptsControls) || (QuickFlags & qfTouchTarget)) {
    // Present from Windows 8 on; looked up so that older systems load the library.
    using RegisterFn = BOOL(WINAPI*)(HWND, ULONG);
    // Looked up once for the whole process and kept in the static; where the function is absent it
    // stays null and the registration is skipped.
    static auto reg = reinterpret_cast<RegisterFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "RegisterTouchHitTestingWindow")));
    if (reg) reg(h, 1 /* TOUCH_HIT_TESTING_CLIENT */);
  }
}

void TQuickWinControl::SetSolid(bool Value) {
  SetQuickFlags(Value ? QuickFlags | qfSolid : QuickFlags & ~qfSolid);
  ControlStyle.Set(vcl::csNoStdEvents, !Value);
}

TQuickFont* TQuickWinControl::QuickFont() {
  return MadeQuickFont(quickFont_, vcl::MakeEvent<&TQuickWinControl::FontChanged>(this));
}

void TQuickWinControl::SetQuickFont(TQuickFont* Value) {
  QuickFont()->Assign(Value);
  Invalidate();
}

bool TQuickWinControl::IsQuickFontStored() const { return !(ParentFont() && ParentHasQuickFont(this)); }

void TQuickWinControl::FontChanged(vcl::TObject*) { OwnFontChanged(this); }

void TQuickWinControl::Invalidate() {
  if (!HandleAllocated()) return;
  // Only a root above paints this window; without one it paints itself.
  TPoint off;
  if (!(QuickFlags & qfPaintRoot) && Parent() && FindPaintRoot(this, off) != this) {
    if (Visible()) InvalidateRectThroughRoot(Parent(), this, GetRect_Outside().Offset(Left(), Top()));
    return;
  }
  // FindPaintRoot also returns the window itself when no root is above it, so this branch serves
  // both a root and a window standing alone.
  const TRect r = GetRect_Outside();
  RedrawWindow(Handle(), vcl::AsRECT(&r), nullptr, RDW_INVALIDATE);
}

void TQuickWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (!CanResize(AWidth, AHeight)) {
    AWidth = Width();
    AHeight = Height();
  }
  if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
  // Without a window, or while it is minimised, there is no picture to move, so the inherited code
  // stores the bounds and only the list needs marking.
  if (!HandleAllocated() || IsIconic(Handle())) {
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    InvalidatePaintList(this);
    return;
  }
  const bool resized = AWidth != Width() || AHeight != Height();
  if (Visible()) InvalidateThroughRoot(this);
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // The pixels of a transparent window contain the background of its old place, so Windows must
  // not copy them to the new one.
  if (QuickFlags & qfTransparent) flags |= SWP_NOCOPYBITS;
  if (!resized) flags |= SWP_NOSIZE;
  ControlState.Include(vcl::csCreating);  // our own move: WM_WINDOWPOSCHANGED must not re-read it
  SetWindowPos(Handle(), nullptr, ALeft, ATop, AWidth, AHeight, flags);
  ControlState.Exclude(vcl::csCreating);
  UpdateBoundsRect(vcl::Bounds(ALeft, ATop, AWidth, AHeight));
  if (!AnchorMove && !ControlState.Contains(vcl::csAligning)) UpdateAnchorRules();
  // Realign, Resize and RequestAlign can each run handlers that free this window, so the watch is
  // tested between them.
  TControlWatch self(this);
  if (resized) {
    Realign();
    if (!self.Alive()) return;
    if (!IsLoading()) Resize();
    if (!self.Alive()) return;
  }
  RequestAlign();
  InvalidatePaintList(this);
  // Windows repaints what it uncovers inside the window. A transparent control, or one drawing
  // outside its client rectangle, also needs that outer area painted by the root.
  if (Visible() && ((QuickFlags & qfTransparent) || GetRect_Outside() != GetClientRect()))
    InvalidateThroughRoot(this);
}

// Pending damage sits in the root's window, so updating this window alone would show nothing. The
// recursion ends at once, as a root finds itself.
void TQuickWinControl::Update() {
  vcl::TPoint off;
  TWinControl* root = FindPaintRoot(this, off);
  if (root && root != this) {
    root->Update();
    return;
  }
  TWinControl::Update();
}

void TQuickWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  TQuickControlCanvasEx* cv = QuickCanvasOf(this);
  TQuickPaintList* list = cv ? cv->PaintList() : nullptr;
  // Aligning moves many children, and each move invalidates. The lock makes
  // InvalidateRectThroughRoot use plain rectangles meanwhile, instead of rebuilding the list after
  // every child; it is undone on an exception too.
  if (list) ++list->LockCount;
  try {
    TWinControl::AlignControls(AControl, Rect);
  } catch (...) {
    if (list) --list->LockCount;
    throw;
  }
  if (list) --list->LockCount;
  InvalidatePaintList(this);
}

TRect TQuickWinControl::GetControlExtents() {
  // With no child to count, the result is inverted, with Left and Top at INT32_MAX and Right and
  // Bottom at 0, so test for that before taking a width. Right and Bottom do not go below 0.
  TRect r{INT32_MAX, INT32_MAX, 0, 0};
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible() || (c->QuickFlags & qfNoScroll)) continue;
    r.Left = std::min(r.Left, c->Left());
    r.Top = std::min(r.Top, c->Top());
    r.Right = std::max(r.Right, c->Left() + c->Width());
    r.Bottom = std::max(r.Bottom, c->Top() + c->Height());
  }
  return r;
}

void TQuickWinControl::SetZOrder(bool TopMost) {
  TWinControl::SetZOrder(TopMost);
  if (Parent()) InvalidatePaintList(Parent());
  Invalidate();
}

void TQuickWinControl::SetZOrderPosition(int Position) {
  TWinControl::SetZOrderPosition(Position);
  if (Parent()) InvalidatePaintList(Parent());
  Invalidate();
}

void TQuickWinControl::ChangeScale(int M, int D) {
  if (M == D || D == 0) return;
  ScaleQuickFont(this, quickFont_, M, D);
  TWinControl::ChangeScale(M, D);
}

void TQuickWinControl::Loaded() {
  TWinControl::Loaded();
  LoadedQuickFont(this, quickFont_);
}

void TQuickWinControl::CreateParams(vcl::TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.WindowClass.hCursor = nullptr;  // the toolkit sets every cursor itself
}

void TQuickWinControl::CreateWindowHandle(const vcl::TCreateParams& Params) {
  TWinControl::CreateWindowHandle(Params);
  // Flags set before the window existed could not reach its style, as UpdateWindowStyle returns
  // without a handle; this catches up.
  UpdateWindowStyle();
}

void TQuickWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_CAPTURECHANGED: {
      // Another window took the capture: whatever drag ran here ends with a release at
      // (-1, -1). Our own releases (button up, ReleaseQuickCapture) send nothing, so a
      // control never sees a stray release before its real one.
      HWND own = HandleAllocated() ? Handle() : nullptr;
      const HWND taker = reinterpret_cast<HWND>(m.LParam);
      // LParam names the window that gains the capture. Null means a plain release, and our own
      // handle or gTakingCapture means the toolkit moved it, so none of these ends a drag.
      if (!gTakingCapture && taker && taker != own) {
        TControlWatch self(this);
        TControl* held = gQuickCapture;
        if (held && held != this && held->Parent() == this) {
          // Cleared before MouseUp, so that the release handler already sees a free capture and
          // can start a new one without losing it.
          gQuickCapture = nullptr;
          held->MouseUp(vcl::mbLeft, {}, -1, -1);
          if (!self.Alive()) return;
        }
        if (gQuickCapture == this) gQuickCapture = nullptr;
        MouseUp(vcl::mbLeft, {}, -1, -1);
        if (!self.Alive()) return;
      }
      break;
    }
    case WM_SETCURSOR:
      // The window class has no cursor: where no control names one, the toolkit's
      // default cursor shows, never whatever the pointer brought along.
      TWinControl::Dispatch(m);
      if (m.Result == 0 && HandleAllocated() && reinterpret_cast<HWND>(m.WParam) == Handle() &&
          static_cast<int16_t>(LOWORD(m.LParam)) == HTCLIENT) {
        ::SetCursor(vcl::Screen()->Cursors(vcl::crDefault));
        m.Result = 1;
      }
      return;
    case WM_PARENTNOTIFY: ChildWindowNotice(this, m); break;
    case WM_ERASEBKGND:
      if (QuickFlags & qfEraseBackground) return DefaultHandler(m);
      // Answering 1 claims the background is erased, which keeps Windows from filling it before
      // the painting and so avoids flicker.
      m.Result = 1;
      return;
    case WM_GESTURENOTIFY:
      if (PopupGestureNotify && PopupGestureNotify(this, m)) return;
      break;
    case WM_TOUCH: {
      // A touch can run a handler that frees the window, and the default handler must then not be
      // called on it.
      TControlWatch self(this);
      HandleTouchMessage(this, m);
      if (self.Alive()) DefaultHandler(m);
      return;
    }
    case WM_RBUTTONDOWN: HandleRightPress(this, m); break;
    case WM_CONTEXTMENU: {
      const TPoint pt = vcl::LParamToPoint(m.LParam);
      // A point above a child control is left to that child, and so is a keyboard request at (-1,
      // -1); the press is compared only for the window's own surface.
      if (m.Result == 0 && !(pt.X == -1 && pt.Y == -1) && !ControlAtPos(ScreenToClient(pt), false)) {
        if (gLastRightPressed != this) {
          m.Result = 1;  // the right button went down elsewhere, or its menu came already
          return;
        }
        TakeRightPress();
      }
      break;
    }
    case WM_WINDOWPOSCHANGED:
      TWinControl::Dispatch(m);
      // During a move made by SetBounds csCreating is set, and SetBounds marks the lists itself.
      // Moves that come from elsewhere are caught here.
      if (!ControlState.Contains(vcl::csCreating)) {
        InvalidatePaintList(this);
        if (Parent()) InvalidatePaintList(Parent());
      }
      return;
    case vcl::CM_PARENTFONTCHANGED:
      if (!IsLoading()) TakeParentQuickFont(this, quickFont_);
      break;
    case vcl::CM_CONTROLCHANGE: {
      TWinControl::Dispatch(m);
      auto* c = reinterpret_cast<TControl*>(m.WParam);
      InvalidatePaintList(this);
      // LParam is non-zero for an inserted child. It and its descendants take over this window's
      // display metrics; a form keeps its own.
      if (m.LParam && c) {
        if (!c->IsForm())
          if (TQuickControlCanvasEx* cv = QuickCanvasOf(this)) SetDispMetrics(c, cv->DispMetrics);
        if (c->Visible()) InvalidateThroughRoot(c);
      }
      return;
    }
    case vcl::CM_VISIBLECHANGED:
      TWinControl::Dispatch(m);
      if (!Visible()) ReleaseQuickCapture(this);
      InvalidatePaintList(this);
      if (Parent()) InvalidatePaintList(Parent());
      InvalidateThroughRoot(this);
      return;
  }
  TWinControl::Dispatch(m);
}

// ---- TQuickCustomControl ------------------------------------------------------------------

TQuickCustomControl::TQuickCustomControl(vcl::TComponent* AOwner) : TQuickWinControl(AOwner) {
  canvas_ = new TQuickControlCanvasEx;
  canvas_->SetControl(this);
  SetCanvas(canvas_);
  // The base constructor set QuickFlags before there was a canvas, so the value is copied once
  // here.
  canvas_->QuickFlags = QuickFlags;
}

TQuickCustomControl::~TQuickCustomControl() {
  StopAnimations(this);
  SetCanvas(nullptr);
  canvas_ = nullptr;
}

void TQuickCustomControl::SetQuickFlags(TQuickFlags Flags) {
  // Has to come before the inherited call, which looks for the paint root while it invalidates and
  // reads the flag from the canvas.
  if (canvas_) canvas_->QuickFlags = Flags;
  TQuickWinControl::SetQuickFlags(Flags);
}

void TQuickCustomControl::PaintWindow(HDC DC) {
  if (QuickFlags & qfNoPaint) return;
  // A canvas told to keep its handle paints through that one. Otherwise the DC is lent for the
  // length of this call only.
  if ((QuickFlags & qfKeepCanvasHandle) && canvas_->HandleAllocated()) {
    Paint();
    return;
  }
  vcl::TCanvasDCScope lend(canvas_, DC);
  Paint();
}

void TQuickCustomControl::SetShowDisabled(bool Value) { ShowDisabledOf(this, FadeState, Value); }

void TQuickCustomControl::FadeStep() {
  if (!FadeStepOf(this, FadeState)) StopAnimation(&FadeTick<TQuickCustomControl>, this);
}

void TQuickCustomControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      PaintQuickWindow(this, reinterpret_cast<HDC>(m.WParam), reinterpret_cast<TDIB*>(m.LParam));
      return;
    // HTTRANSPARENT passes the mouse on to the window below, the windowed counterpart of answering
    // 0 to CM_HITTEST.
    case WM_NCHITTEST: m.Result = (QuickFlags & qfSolid) ? HTCLIENT : HTTRANSPARENT; return;
    case vcl::WM_TOUCHHITTESTING_:
      if (TouchHitTest(this, m)) return;
      break;
  }
  TQuickWinControl::Dispatch(m);
}

// ---- TExtraQuickCustomControl -------------------------------------------------------------

TExtraQuickCustomControl::TExtraQuickCustomControl(vcl::TComponent* AOwner) : TQuickCustomControl(AOwner) {}

void TExtraQuickCustomControl::SetOnDropFiles(const TOnDropFilesEvent& Value) {
  onDropFiles_ = Value;
  // Before the window exists only the event is stored, and CreateWindowHandle registers it later.
  // An empty event switches dropping off again.
  if (HandleAllocated()) DragAcceptFiles(Handle(), static_cast<bool>(Value));
}

void TExtraQuickCustomControl::CreateWindowHandle(const vcl::TCreateParams& Params) {
  TQuickCustomControl::CreateWindowHandle(Params);
  if (onDropFiles_ && HandleAllocated()) DragAcceptFiles(Handle(), TRUE);
}

void TExtraQuickCustomControl::Dispatch(TMessage& m) {
  if (m.Msg != WM_DROPFILES) return TQuickCustomControl::Dispatch(m);
  auto drop = reinterpret_cast<HDROP>(m.WParam);
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  TControlWatch self(this);
  if (count > 0 && onDropFiles_) {
    vcl::TStringList files;
    for (UINT i = 0; i < count; ++i) {
      char name[260] = {};
      DragQueryFileA(drop, i, name, sizeof name);
      wchar_t wide[260] = {};
      MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 260);
      files.Add(wide);
    }
    POINT pt{};
    DragQueryPoint(drop, &pt);
    onDropFiles_(this, &files, {pt.x, pt.y});
  }
  // Ends the drop even when no event is set or no file came, since the handle's memory has to be
  // released once by the receiver.
  DragFinish(drop);
  m.Result = 0;
  if (self.Alive()) DefaultHandler(m);
}

// ---- Flags, alpha, roots ------------------------------------------------------------------

void SetControlQuickFlags(TControl* Control, TQuickFlags Flags) {
  // Toolkit controls go through their own setters, which also refresh rectangles, styles and
  // lists. The code below serves other controls that merely use a toolkit canvas.
  if (auto* g = dynamic_cast<TQuickGraphicControl*>(Control)) return g->SetQuickFlags(Flags);
  if (auto* w = dynamic_cast<TQuickWinControl*>(Control)) return w->SetQuickFlags(Flags);
  if (!Control) return;
  // A form with a toolkit canvas.
  const TQuickFlags old = Control->QuickFlags;
  SetFlagStyles(Control, Flags);
  if (auto* cv = QuickCanvasOf(Control)) cv->QuickFlags = Flags;
  if (auto* w = dynamic_cast<TWinControl*>(Control); w && w->HandleAllocated() && ((old ^ Flags) & qfPaintRoot)) {
    const LONG style = GetWindowLongW(w->Handle(), GWL_STYLE);
    SetWindowLongW(w->Handle(), GWL_STYLE, (Flags & qfPaintRoot) ? style & ~WS_CLIPCHILDREN : style | WS_CLIPCHILDREN);
  }
}

void SetPaintRoot(TControl* Control, bool On) {
  if (!Control) return;
  const TQuickFlags f = On ? Control->QuickFlags | qfPaintRoot | qfNoFlicker : Control->QuickFlags & ~qfPaintRoot;
  if (f == Control->QuickFlags) return;
  // The flag decides which window FindPaintRoot finds, so the lists are marked under the old root
  // and then again under the new one.
  InvalidatePaintList(Control);
  SetControlQuickFlags(Control, f);
  InvalidatePaintList(Control);
}

void SetPaintAlpha(TControl* Control, int Alpha) {
  if (!Control) return;
  const int old = Control->PaintAlpha;
  Control->PaintAlpha = Alpha;
  if (old == Alpha) return;
  // At 256 a control covers what lies behind it, and at 0 it shows nothing. Crossing either limit
  // changes what the list must paint, as the first fade step from 256 to 255 does; other changes
  // need only a repaint.
  const bool crossedOpaque = (old >= 256) != (Alpha >= 256);
  const bool crossedVisible = (old > 0) != (Alpha > 0);
  if ((crossedOpaque || crossedVisible) &&
      (Control->ControlStyle.Contains(vcl::csOpaque) || Control->ControlStyle.Contains(vcl::csAcceptsControls)) &&
      Control->Parent())
    InvalidatePaintList(Control->Parent());
  if (crossedVisible && Control->Parent()) InvalidatePaintList(Control->Parent());
  InvalidateThroughRoot(Control);
}

// Offset becomes the control's origin in the root's client coordinates: a windowless control at
// (5, 5) in a panel at (10, 20) on the root gives (15, 25). With no root above, the nearest window
// is returned, with the offset within it.
TWinControl* FindPaintRoot(TControl* Control, TPoint& Offset) {
  Offset = {0, 0};
  if (!Control) return nullptr;
  TPoint start{0, 0};
  TWinControl* w = dynamic_cast<TWinControl*>(Control);
  if (!w) {
    start = {Control->Left(), Control->Top()};
    w = Control->Parent();
    if (!w) return nullptr;
  }
  TPoint off = start;
  for (TWinControl* c = w; c; c = c->Parent()) {
    if (TQuickControlCanvasEx* cv = QuickCanvasOf(c); cv && (cv->QuickFlags & qfPaintRoot)) {
      Offset = off;
      return c;
    }
    // Added only after the test, because the root's own position must not be part of the offset.
    off = {off.X + c->Left(), off.Y + c->Top()};
  }
  Offset = start;
  return w;
}

namespace {

TQuickPaintList* ListOf(TControl* c) {
  TQuickControlCanvasEx* cv = QuickCanvasOf(c);
  return cv && cv->HasPaintList() ? cv->PaintList() : nullptr;
}

bool IsRoot(TControl* c) {
  TQuickControlCanvasEx* cv = QuickCanvasOf(c);
  return cv && (cv->QuickFlags & qfPaintRoot);
}

// Makes the lists under Root current; false when Root keeps no list.
bool EnsureList(TWinControl* Root) {
  if (!IsRoot(Root)) return false;
  TQuickPaintList* list = QuickCanvasOf(Root)->PaintList();
  // A valid list is used as it stands, so repeated invalidations between two changes cost one
  // build.
  if (list->Valid) return true;
  const TRect outside = Root->GetRect_Outside();
  HRGN visible = CreateRectRgnIndirect(vcl::AsRECT(&outside));
  BuildPaintList(Root, nullptr, visible, outside);
  DeleteObject(visible);
  return list->Valid;
}

}  // namespace

void InvalidatePaintList(TControl* Control) {
  TPoint off;
  TWinControl* root = FindPaintRoot(Control, off);
  // Only marks lists and builds nothing, so it can be called many times during a series of
  // changes. The control's own list is marked too, for it may lie below the root.
  if (TQuickPaintList* list = ListOf(root)) list->Valid = false;
  if (auto* w = dynamic_cast<TWinControl*>(Control))
    if (TQuickPaintList* own = ListOf(w)) own->Valid = false;
}

void ChildWindowNotice(TWinControl* Parent, const TMessage& Message) {
  const UINT event = LOWORD(Message.WParam);
  if (event == WM_CREATE || event == WM_DESTROY) InvalidatePaintList(Parent);
}

void LockPaintList(TWinControl* Form) {
  TPoint off;
  TWinControl* root = FindPaintRoot(Form, off);
  // Locks are counted and may nest. Each needs its UnlockPaintList, since the alignment stays
  // disabled until then as well.
  if (TQuickControlCanvasEx* cv = QuickCanvasOf(root)) ++cv->PaintList()->LockCount;
  if (Form) Form->DisableAlign();
}

void UnlockPaintList(TWinControl* Form) {
  // Alignment comes back while the list is still locked, so the moves it makes do not each rebuild
  // the list.
  if (Form) Form->EnableAlign();
  TPoint off;
  TWinControl* root = FindPaintRoot(Form, off);
  if (TQuickControlCanvasEx* cv = QuickCanvasOf(root)) {
    TQuickPaintList* list = cv->PaintList();
    if (list->LockCount > 0) --list->LockCount;
    list->Valid = false;
  }
}

void BuildPaintList(TWinControl* Control, HRGN BaseRgn, HRGN VisibleRgn, const TRect& Rect) {
  TQuickControlCanvasEx* cv = QuickCanvasOf(Control);
  if (!cv || Control->IsDestroying()) return;
  TQuickPaintList* list = cv->PaintList();
  list->Clear();
  // Set before the build, so that a change reported during it can clear the flag again; EnsureList
  // reads the flag once more afterwards.
  list->Valid = true;
  TPaintListBuilder(Control, list, BaseRgn, VisibleRgn, Rect).Build();
}

// ---- Invalidation -------------------------------------------------------------------------

namespace {

bool RootShowing(TWinControl* root) { return root && root->HandleAllocated() && IsWindowVisible(root->Handle()); }

// Invalidating the whole control: its outside rectangle, cut to a range whose offset
// cannot overflow.
TRect SafeRect(const TRect& r) { return Intersect(r, {-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF}); }

}  // namespace

// Invalidates the full outside rectangle without asking the paint list, which suits moves and
// visibility changes, where the list no longer matches. RDW_NOCHILDREN leaves child windows out.
void InvalidateThroughRoot(TControl* Control) {
  TPoint off;
  TWinControl* root = FindPaintRoot(Control, off);
  if (!RootShowing(root)) return;
  if (!dynamic_cast<TWinControl*>(Control) && !Control->Parent()) return;
  const TRect r = SafeRect(Control->GetRect_Outside()).Offset(off);
  if (r.IsEmpty()) return;
  RedrawWindow(root->Handle(), vcl::AsRECT(&r), nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

// Rect is in Parent's coordinates. With usable lists it is cut to the part of Control that shows,
// so covered controls cause no repaint; otherwise the whole rectangle is invalidated.
void InvalidateRectThroughRoot(TWinControl* Parent, TControl* Control, const TRect& Rect) {
  if (!Parent) return;
  TPoint off;
  TWinControl* root = FindPaintRoot(Parent, off);
  if (!RootShowing(root)) return;
  const TRect rect = SafeRect(Rect);
  if (!root->ControlState.Contains(vcl::csPaintCopy)) {
    TQuickPaintList* list = ListOf(Parent);
    TQuickPaintList* rootList = ListOf(root);
    // A lock on either list means changes are under way, and then the list is neither trusted nor
    // rebuilt here.
    if (list && rootList && rootList->LockCount == 0 && list->LockCount == 0 && EnsureList(root) && list->Valid) {
      TQuickPaintItem* rec = list->Find(Control);
      if (!rec) return;  // hidden: nothing of it shows
      const TRect cut = Intersect(rect, rec->Bounds);
      if (cut.IsEmpty()) return;
      // The region is in the parent's coordinates like the rectangle, so they are combined first
      // and only the result is moved to the root's. An empty result needs no repaint.
      if (rec->ClipRgn) {
        HRGN r = CreateRectRgnIndirect(vcl::AsRECT(&cut));
        const int kind = CombineRgn(r, r, rec->ClipRgn, RGN_AND);
        if (kind != NULLREGION && kind != ERROR) {
          OffsetRgn(r, off.X, off.Y);
          RedrawWindow(root->Handle(), nullptr, r, RDW_INVALIDATE | RDW_NOCHILDREN);
        }
        DeleteObject(r);
      } else {
        const TRect r = cut.Offset(off);
        RedrawWindow(root->Handle(), vcl::AsRECT(&r), nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
      }
      return;
    }
  }
  const TRect r = rect.Offset(off);
  if (!r.IsEmpty()) RedrawWindow(root->Handle(), vcl::AsRECT(&r), nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
}

// ---- Painting into bitmaps ----------------------------------------------------------------

void PaintControlToDIB(TControl* Control, TDIB& DIB, int X, int Y) {
  TQuickControlCanvasEx* cv = QuickCanvasOf(Control);
  if (!cv || Control->IsDestroying()) return;
  TDIBOriginScope origin(DIB, X, Y);
  const TRect savedClip = DIB.GetClipRect();
  TDIB* savedDIB = cv->DIB;
  if (DIB.IntersectClipRect(Control->GetRect_Outside(), 1)) {
    // The earlier state is remembered because painting can nest: an inner copy must not clear the
    // mark, the bitmap or the clip of the outer one. The same three are restored on an exception.
    const bool copy = Control->ControlState.Contains(vcl::csPaintCopy);
    Control->ControlState.Include(vcl::csPaintCopy);
    cv->DIB = &DIB;
    try {
      HDC dc = OwnDC(DIB);
      if ((cv->QuickFlags & qfKeepCanvasHandle) || !dc) {
        Control->Paint();
      } else {
        vcl::TCanvasDCScope lend(cv, dc);
        Control->Paint();
      }
    } catch (...) {
      cv->DIB = savedDIB;
      if (!copy) Control->ControlState.Exclude(vcl::csPaintCopy);
      DIB.SetClipRect(savedClip, 1);
      throw;
    }
    cv->DIB = savedDIB;
    if (!copy) Control->ControlState.Exclude(vcl::csPaintCopy);
  }
  DIB.SetClipRect(savedClip, 1);
}

void PaintWindowToDIB(TControl* Control, TDIB& DIB, int X, int Y) {
  if (!Control) return;
  TPoint off;
  TWinControl* root = FindPaintRoot(Control, off);
  if (!root || !QuickCanvasOf(root)) return;
  EnsureList(root);
  // In root coordinates, and limited to the root's client area, because the root cannot paint
  // anything beyond it.
  TRect area = Intersect(Control->GetRect_Outside().Offset(off), {0, 0, root->Width(), root->Height()});
  if (!OwnDC(DIB)) {
    // A bitmap without a context of its own gets the picture through a scratch layer.
    const TRect target = Intersect(area.Offset(X - off.X, Y - off.Y), DIB.GetClipRect());
    if (target.IsEmpty()) return;
    TDIB* s = AcquireScratchDIB(target.Width(), target.Height());
    try {
      // The scratch layer covers only the target, so its corner becomes the origin: X 10 with
      // target Left 30 paints at -20, and the visible part starts at 0.
      PaintWindowToDIB(Control, *s, X - target.Left, Y - target.Top);
    } catch (...) {
      ReleaseScratchDIB(s);
      throw;
    }
    s->DrawOn(DIB, target.Left, target.Top, {0, 0, target.Width(), target.Height()});
    ReleaseScratchDIB(s);
    return;
  }
  // The control's top-left lands at (X, Y): the root's origin at (X - off.X, Y - off.Y).
  TDIBOriginScope origin(DIB, X - off.X, Y - off.Y);
  const TRect savedClip = DIB.GetClipRect();
  if (DIB.IntersectClipRect(area, 1)) PaintQuickWindow(root, DIB.DC(), &DIB);
  DIB.SetClipRect(savedClip, 1);
}

// ---- Capture, mouse, touch ----------------------------------------------------------------

void SetQuickCapture(TControl* Control) {
  if (!Control) return;
  // Set before Windows is told, so code that runs during the change already sees the new holder.
  gQuickCapture = Control;
  if (vcl::GetCaptureControl() != Control) {
    gTakingCapture = true;
    vcl::SetCaptureControl(Control);
    gTakingCapture = false;
  }
}

void ReleaseQuickCapture(TControl* Control) {
  // Only the holder can release, so a control that is hidden or destroyed does not end another
  // control's drag.
  if (!Control || gQuickCapture != Control) return;
  gQuickCapture = nullptr;
  if (vcl::GetCaptureControl() == Control) vcl::SetCaptureControl(nullptr);
}

TControl* QuickCaptureControl() { return gQuickCapture; }
TControl* LastRightPressedControl() { return gLastRightPressed; }

bool IsTouchMouseMessage(TControl* Control, TShiftState Shift) {
  return Control && Control->ControlStyle.Contains(vcl::csTouch) && Shift.Contains(vcl::ssTouch) &&
         !Shift.Contains(vcl::ssCommand);
}

// Adds ssCommand so that IsTouchMouseMessage answers false for events built with this state,
// although ssTouch is set.
TShiftState TouchShiftState() { return vcl::KeyboardShiftState() + TShiftState{vcl::ssLeft, vcl::ssTouch, vcl::ssCommand}; }

bool ForwardMouseWheel(TControl* Control, TMessage& Message, bool AsCommand) {
  const TPoint pos = vcl::LParamToPoint(Message.LParam);
  TControl* target = vcl::FindDragTarget(pos, false);
  // With the pointer over the sender itself the answer is false, which keeps the message from
  // being sent back to it.
  if (!target || target == Control) return false;
  if (AsCommand) {
    Message.Result = target->Perform(vcl::CM_MOUSEWHEEL, Message.WParam, Message.LParam);
  } else {
    const TShiftState shift = TShiftState::FromMask(Message.WParam & 0xFFFF);
    // The high word is signed: 0xFF88 must become -120, not 65416. The result true says only that
    // a target was found; whether it used the wheel is in Message.Result.
    const int delta = static_cast<int16_t>((Message.WParam >> 16) & 0xFFFF);
    if (target->DoMouseWheel(shift, delta, pos)) Message.Result = 1;
  }
  return true;
}

// ---- Geometry -----------------------------------------------------------------------------

void ScrollChildren(TWinControl* Parent, int DX, int DY, UINT SwpFlags) {
  if (!Parent || (DX == 0 && DY == 0)) return;
  bool moved = false;
  std::vector<TWinControl*> windows;
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    TControl* c = Parent->Controls(i);
    // Aligned children are placed by the alignment and would be moved back, so only free ones
    // scroll.
    if ((c->QuickFlags & qfNoScroll) || c->Align() != vcl::alNone) continue;
    auto* w = dynamic_cast<TWinControl*>(c);
    if (w && w->HandleAllocated()) {
      windows.push_back(w);
    } else {
      c->SetBounds(c->Left() + DX, c->Top() + DY, c->Width(), c->Height());
      moved = true;
    }
  }
  if (!windows.empty()) {
    // Windows move in one batch, so they do not arrive one after another. DeferWindowPos can
    // return a new handle, or null on failure, after which the batch must not be used.
    HDWP batch = BeginDeferWindowPos(static_cast<int>(windows.size()));
    for (TWinControl* w : windows) {
      UINT flags = SwpFlags | SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE;
      // Toolkit windows that are no paint roots are drawn by their root, so Windows need not
      // repaint them after the move.
      if (IsQuickWindow(w) && !IsRoot(w)) flags |= SWP_NOREDRAW;
      if (batch) batch = DeferWindowPos(batch, w->Handle(), nullptr, w->Left() + DX, w->Top() + DY, 0, 0, flags);
    }
    if (batch) EndDeferWindowPos(batch);
    moved = true;
  }
  if (moved) {
    Parent->Realign();
    InvalidatePaintList(Parent);
  }
}

// Rect is relative to Control. Bit 2 of Flags, value 4, skips the cut to the visible part; of the
// low two bits, 1 moves pixels and pending damage, 2 or 3 only repaints, and 0 leaves the damage
// to Windows.
void ScrollArea(TControl* Control, const TRect& Rect, int DX, int DY, int Flags) {
  auto* w = dynamic_cast<TWinControl*>(Control);
  TWinControl* host = w ? w : (Control ? Control->Parent() : nullptr);
  if (!host || !host->HandleAllocated() || !Control->Visible() || !IsWindowVisible(host->Handle())) return;
  if (DX == 0 && DY == 0) return;
  TPoint off;
  TWinControl* root = FindPaintRoot(Control, off);
  if (!root || !root->HandleAllocated()) return;
  TRect r = Rect;
  if (!(Flags & 4) && Control->Parent()) {
    TWinControl* parent = Control->Parent();
    TPoint poff;
    if (TWinControl* proot = FindPaintRoot(parent, poff); proot && EnsureList(proot))
      if (TQuickPaintList* list = ListOf(parent); list && list->Valid) {
        TQuickPaintItem* rec = list->Find(Control);
        if (!rec) return;
        const TPoint at = w ? TPoint{w->Left(), w->Top()} : TPoint{Control->Left(), Control->Top()};
        // The list keeps bounds in the parent's coordinates, so they are moved back by the
        // control's position before the cut. A control at (30, 0) with bounds from 40 on shows
        // from its own 10 on.
        r = Intersect(r, rec->Bounds.Offset(-at.X, -at.Y));
      }
  }
  r = r.Offset(off);
  if (r.IsEmpty()) return;
  HWND h = root->Handle();
  if ((Flags & 3) == 1) {
    HRGN pending = CreateRectRgn(0, 0, 0, 0);
    HRGN area = CreateRectRgnIndirect(vcl::AsRECT(&r));
    GetUpdateRgn(h, pending, FALSE);
    HRGN inside = CreateRectRgn(0, 0, 0, 0);
    const int kind = CombineRgn(inside, pending, area, RGN_AND);
    HRGN rest = CreateRectRgn(0, 0, 0, 0);
    // When the whole area already waits for repainting, its pixels are out of date and moving them
    // would gain nothing.
    const bool allPending = CombineRgn(rest, area, pending, RGN_DIFF) == NULLREGION;
    if (!allPending) {
      if (kind != NULLREGION && kind != ERROR) {
        OffsetRgn(inside, DX, DY);  // pending damage travels with the pixels, within Rect
        CombineRgn(inside, inside, area, RGN_AND);
      }
      // The old damage is cleared first, as its shifted copy replaces it. With rows 0 to 100, DY
      // -10 and damage at 50 to 60, the repaint covers 40 to 50 and the uncovered 90 to 100.
      ValidateRect(h, vcl::AsRECT(&r));
      HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
      ScrollWindowEx(h, DX, DY, vcl::AsRECT(&r), vcl::AsRECT(&r), uncovered, nullptr, 0);
      CombineRgn(uncovered, uncovered, inside, RGN_OR);
      RedrawWindow(h, nullptr, uncovered, RDW_INVALIDATE | RDW_NOCHILDREN);
      DeleteObject(uncovered);
    }
    DeleteObject(rest);
    DeleteObject(inside);
    DeleteObject(area);
    DeleteObject(pending);
  } else if (Flags & 2) {
    if (IsQuickWindow(root) || QuickCanvasOf(root))
      RedrawWindow(h, vcl::AsRECT(&r), nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
    else
      InvalidateRect(h, vcl::AsRECT(&r), FALSE);
  } else {
    ScrollWindowEx(h, DX, DY, vcl::AsRECT(&r), vcl::AsRECT(&r), nullptr, nullptr, SW_INVALIDATE);
  }
}

void SetBoundsKeepAnchors(TControl* Control, int Left, int Top, int Width, int Height) {
  if (!Control) return;
  TWinControl* p = Control->Parent();
  if (!p || !p->AlignDisabled()) {
    Control->SetBounds(Left, Top, Width, Height);
    return;
  }
  const bool anchorMove = Control->AnchorMove;
  const bool aligning = Control->ControlState.Contains(vcl::csAligning);
  // Both marks keep SetBounds from updating the anchor rules while the parent's alignment is off.
  // Their earlier values come back afterwards, also on an exception, so calls can nest.
  Control->AnchorMove = true;
  Control->ControlState.Include(vcl::csAligning);
  try {
    Control->SetBounds(Left, Top, Width, Height);
  } catch (...) {
    Control->AnchorMove = anchorMove;
    Control->ControlState.Set(vcl::csAligning, aligning);
    throw;
  }
  Control->AnchorMove = anchorMove;
  Control->ControlState.Set(vcl::csAligning, aligning);
}

// ---- Display metrics ----------------------------------------------------------------------

void SetDispMetrics(TControl* Control, TDispMetrics* Metrics) {
  if (!Control) return;
  if (TQuickControlCanvasEx* cv = QuickCanvasOf(Control)) cv->DispMetrics = Metrics;
  // Goes down through the children as well, so controls below a child without a toolkit canvas
  // still get the metrics.
  if (auto* w = dynamic_cast<TWinControl*>(Control))
    for (int i = 0; i < w->ControlCount(); ++i) SetDispMetrics(w->Controls(i), Metrics);
}

void ApplyMainDispMetrics(TWinControl* Form) {
  TQuickControlCanvasEx* cv = QuickCanvasOf(Form);
  // Metrics already assigned mean the form has been scaled, so a second call does not enlarge it
  // again.
  if (!cv || !MainMetrics || cv->DispMetrics == MainMetrics) return;
  SetDispMetrics(Form, MainMetrics);
  if (MainMetrics->PPI == 96) return;
  LockPaintList(Form);
  try {
    // At 144 PPI each size is multiplied by 144/96, so 100 becomes 150. The lock spares rebuilding
    // the lists for the many moves this makes.
    Form->ScaleBy(MainMetrics->PPI, 96);
  } catch (...) {
    UnlockPaintList(Form);
    throw;
  }
  UnlockPaintList(Form);
  Form->Invalidate();
}

namespace {
// The display-metrics unit assigns metrics to controls through this.
struct TMetricsHook {
  // Runs during static initialisation, as the object below is a global, so the hook is set without
  // any call from the program.
  TMetricsHook() { DisplayHooks.AssignMetrics = &SetDispMetrics; }
} metricsHook;
}  // namespace

}  // namespace vantor
