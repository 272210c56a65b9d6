/*
 * Implements the behaviour controls share: geometry, values inherited from the parent, messages,
 * mouse capture and hover, and finding the control of a window. A message sent with Perform passes
 * WndProc, which adjusts mouse messages, and then Dispatch, which turns it into method calls and
 * events. Property setters store the new value first and then perform a CM_ message, so that
 * overriding classes can react to it. Capture, hover and the list of watches are globals without a
 * lock, while the window table has one. Event handlers may free the control, and TControlWatch
 * lets a caller notice that.
 */
#include "vcl/Controls.h"

#include <algorithm>
#include <unordered_map>

#include "vcl/Consts.h"
#include "vcl/ControlCanvas.h"
#include "vcl/Controls_p.h"
#include "vcl/Filer.h"
#include "vcl/Menus.h"
#include "vcl/Screen.h"

namespace vcl {

VCL_DEFINE_ABSTRACT_CLASS(TControl)
VCL_DEFINE_ABSTRACT_CLASS(TWinControl)
VCL_DEFINE_ABSTRACT_CLASS(TGraphicControl)
VCL_NO_PROPERTIES(TGraphicControl)
VCL_DEFINE_ABSTRACT_CLASS(TCustomControl)
VCL_NO_PROPERTIES(TCustomControl)

void TControl::DeclareProperties(TClassDecl<TControl>& d) {
  d.Int<&TControl::Left, &TControl::SetLeft>("Left");
  d.Int<&TControl::Top, &TControl::SetTop>("Top");
  d.Int<&TControl::Width, &TControl::SetWidth>("Width");
  d.Int<&TControl::Height, &TControl::SetHeight>("Height");
  d.Int<&TControl::Cursor, &TControl::SetCursor>("Cursor", CursorIdents()).Default(crDefault);
  d.Str<&TControl::Hint, &TControl::SetHint>("Hint");
  d.Object<&TControl::Margins>("Margins");
}

void TWinControl::DeclareProperties(TClassDecl<TWinControl>&) {}

namespace {

TControl* gCaptureControl = nullptr;
TControl* gMouseControl = nullptr;
TExceptionHandler gExceptionHandler = nullptr;

// Here the low word is the set's own bit mask, not the MK_ flags that KeysToShiftState expects.
TShiftState ShiftFromWParam(WPARAM w) { return TShiftState::FromMask(w & 0xFFFF); }

}  // namespace

HINSTANCE FrameworkInstance() {
  static HINSTANCE instance = [] {
    HMODULE m = nullptr;
    // Asks for the module that contains this function's own address, which is the DLL when the
    // toolkit is linked into one and not the program. The reference count stays unchanged, so
    // there is nothing to free.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&FrameworkInstance), &m);
    return m;
  }();
  return instance;
}

void SetWindowExceptionHandler(TExceptionHandler h) { gExceptionHandler = h; }

// Without a handler the exception is only written to the debug output, and the caller goes on.
void HandleWindowException(const std::exception& e) {
  if (gExceptionHandler) {
    gExceptionHandler(e);
    return;
  }
  std::string line = std::string("Exception in a window procedure: ") + e.what() + "\n";
  DebugOutput(line.c_str());
}

// ---- TControl ----------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), margins_(this), touch_(this) {
  ControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csGestures};
  // Editing the font object directly also ends in FontChanged, which detaches the control from its
  // parent's font.
  font_.OnChange = MakeEvent<&TControl::FontChanged>(this);
  margins_.OnChange = MakeEvent<&TControl::MarginsChanged>(this);
}

TControl::~TControl() {
  Destroying();
  // Clears the watches early, so that a MouseMessage still running further up the stack finds this
  // control gone.
  TControlWatch::ControlFreed(this);
  if (gMouseControl == this) gMouseControl = nullptr;
  if (gCaptureControl == this) {
    gCaptureControl = nullptr;
    // The system's capture belongs to the parent's window. It is released only if that window
    // still has it, since another one may have taken it meanwhile.
    if (parent_ && parent_->HandleAllocated() && GetCapture() == parent_->handle_) ReleaseCapture();
  }
  if (parent_) parent_->RemoveControl(this);
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  delete canvas_;
}

// Created on first use and owned by the control, which deletes it in the destructor.
TCanvas* TControl::Canvas() {
  if (!canvas_) {
    auto* c = new TControlCanvas();
    c->SetControl(this);
    canvas_ = c;
  }
  return canvas_;
}

// Takes ownership of the new canvas and deletes the previous one, so pointers from earlier Canvas
// calls become invalid.
void TControl::SetCanvas(TCanvas* canvas) {
  if (canvas == canvas_) return;
  delete canvas_;
  canvas_ = canvas;
}

// Leaves the old parent before joining the new one. The anchor rules are then taken afresh,
// because they refer to the size of the parent. A null parent just detaches the control.
void TControl::SetParent(TWinControl* AParent) {
  if (AParent == parent_) return;
  if (AParent == this) throw EInvalidOperation(L"A control cannot be its own parent");
  if (parent_) parent_->RemoveControl(this);
  if (AParent) {
    AParent->InsertControl(this);
    UpdateAnchorRules();
  }
}

TComponent* TControl::GetParentComponent() const { return parent_; }

void TControl::SetParentComponent(TComponent* Value) {
  if (auto* w = dynamic_cast<TWinControl*>(Value)) SetParent(w);
}

void TControl::ReadState(TReader& Reader) {
  ControlState.Include(csReadingState);
  if (auto* w = dynamic_cast<TWinControl*>(Reader.Parent())) SetParent(w);
  try {
    TComponent::ReadState(Reader);
  } catch (...) {
    ControlState.Exclude(csReadingState);
    throw;
  }
  ControlState.Exclude(csReadingState);
}

void TControl::Loaded() {
  TComponent::Loaded();
  if (parent_) {
    // SetParentColor and its siblings hold these messages back while the control is being read, so
    // the parent's values are fetched here.
    if (parentColor_) Perform(CM_PARENTCOLORCHANGED, 0, 0);
    if (parentFont_) Perform(CM_PARENTFONTCHANGED, 0, 0);
    if (parentShowHint_) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  }
  UpdateAnchorRules();
  RequestAlign();
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == popupMenu_) popupMenu_ = nullptr;
}

void TControl::UpdateBoundsRect(const TRect& r) {
  left_ = r.Left;
  top_ = r.Top;
  width_ = r.Width();
  height_ = r.Height();
}

// A refused size does not stop the move: a control of 100 by 20 that is asked to go to left 10
// with a refused width of 200 still goes to 10, at 100 by 20.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (!CanResize(AWidth, AHeight)) {
    AWidth = width_;
    AHeight = height_;
  }
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
  TRect old = BoundsRect();
  // Marks the old area for repainting while the fields still describe it; BoundsChanged does the
  // same for the new area.
  InvalidateControl(Visible(), false);
  UpdateBoundsRect(Bounds(ALeft, ATop, AWidth, AHeight));
  BoundsChanged(old);
}

void TControl::BoundsChanged(const TRect& old) {
  // Bounds set while AnchorMove or csAligning is on leave the anchor rules alone. Any other change
  // makes the new placement the base.
  if (!AnchorMove && !ControlState.Contains(csAligning)) UpdateAnchorRules();
  Perform(WM_WINDOWPOSCHANGED, 0, 0);
  RequestAlign();
  if (!IsLoading() && (old.Width() != width_ || old.Height() != height_)) Resize();
  InvalidateControl(Visible(), false);
}

// The event may change or refuse the size, and the constraints are applied to what it leaves. A
// maximum of 0 means no limit. The minimum is applied last and wins a conflict: with a maximum of
// 40 and a minimum of 50, a width of 60 becomes 40 and then 50.
bool TControl::CanResize(int& NewWidth, int& NewHeight) {
  bool ok = true;
  if (OnCanResize) OnCanResize(this, NewWidth, NewHeight, ok);
  if (ok) {
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    ConstrainedResize(minW, minH, maxW, maxH);
    if (maxW > 0 && NewWidth > maxW) NewWidth = maxW;
    if (maxH > 0 && NewHeight > maxH) NewHeight = maxH;
    if (NewWidth < minW) NewWidth = minW;
    if (NewHeight < minH) NewHeight = minH;
  }
  return ok;
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

TRect TControl::GetClientRect() const { return {0, 0, width_, height_}; }

// Adds what the control has around its client area: with a width of 104 and a client width of 100,
// asking for 200 sets the width to 204.
void TControl::SetClientWidth(int v) { SetWidth(width_ - ClientWidth() + v); }
void TControl::SetClientHeight(int v) { SetHeight(height_ - ClientHeight() + v); }

// Adds up positions through the parents: a parent whose client origin is 100,50 and a control at
// 10,5 give 110,55. Without a parent the control's own position is taken as the origin.
TPoint TControl::GetClientOrigin() const {
  if (!parent_) return {left_, top_};
  TPoint p = parent_->GetClientOrigin();
  return {p.X + left_, p.Y + top_};
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = GetClientOrigin();
  return {p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint o = GetClientOrigin();
  return {p.X - o.X, p.Y - o.Y};
}

// Climbs from this control and adds each position until AParent is reached; null stands for the
// direct parent. Throws when the climb ends without meeting AParent, or when there is no parent at
// all.
TPoint TControl::ClientToParent(TPoint p, TWinControl* AParent) const {
  if (!AParent) AParent = parent_;
  const TControl* c = this;
  while (c && c != AParent) {
    p = {p.X + c->left_, p.Y + c->top_};
    c = c->parent_;
  }
  if (!AParent || c != AParent) throw EInvalidOperation(Format(msg::ParentRequired, Name()));
  return p;
}

TPoint TControl::ParentToClient(TPoint p, TWinControl* AParent) const {
  TPoint o = ClientToParent({0, 0}, AParent);
  return {p.X - o.X, p.Y - o.Y};
}

void TControl::SetAlign(TAlign v) {
  if (v == align_) return;
  align_ = v;
  // Replaces whatever anchors were set before, so special anchors have to be assigned after the
  // alignment.
  anchors_ = AnchorAlign[v];
  RequestAlign();
}

void TControl::SetAnchors(TAnchors v) {
  if (v == anchors_) return;
  anchors_ = v;
  // While loading, this is left to Loaded, when the bounds have been read.
  if (!IsLoading()) UpdateAnchorRules();
}

void TControl::SetAlignWithMargins(bool v) {
  if (v == AlignWithMargins()) return;
  ControlStyle.Set(csAlignWithMargins, v);
  RequestAlign();
}

void TControl::MarginsChanged(TObject*) {
  if (AlignWithMargins()) RequestAlign();
}

// Records what later anchoring starts from, for each axis. With left 10 and width 80, X becomes
// the width 80 when both sides are anchored, the position 10 for akRight alone, and the centre 50
// without akRight. Y works the same way with top and bottom. The default anchors, or a missing
// parent, only reset the recorded parent size to zero.
void TControl::UpdateAnchorRules() {
  if (anchors_ == TAnchors{akLeft, akTop} || !parent_) {
    originalParentSize_ = {0, 0};
    return;
  }
  anchorRules_.X = anchors_.Contains(akRight) ? (anchors_.Contains(akLeft) ? width_ : left_) : left_ + width_ / 2;
  anchorRules_.Y = anchors_.Contains(akBottom) ? (anchors_.Contains(akTop) ? height_ : top_) : top_ + height_ / 2;
  TRect r = parent_->GetClientRect();
  originalParentSize_ = {r.Width(), r.Height()};
}

void TControl::RequestAlign() {
  if (parent_) parent_->AlignControl(this);
}

bool TControl::Showing() const { return visible_ && (!parent_ || parent_->Showing()); }

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  // Runs while the old value still stands, so an exception thrown from it leaves the property
  // unchanged.
  VisibleChanging();
  visible_ = v;
  Perform(CM_VISIBLECHANGED, v, 0);
  RequestAlign();
}

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetColor(TColor v) {
  // Setting the colour the control already shows still counts while it follows the parent: it
  // fixes the colour, and later changes of the parent no longer reach it.
  if (v == color_ && !parentColor_) return;
  color_ = v;
  parentColor_ = false;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool v) {
  if (v == parentColor_) return;
  parentColor_ = v;
  // Only switching on needs the message, to fetch the parent's colour. Switching off keeps the
  // present one.
  if (parent_ && v && !IsReading()) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::FontChanged(TObject*) {
  parentFont_ = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool v) {
  if (v == parentFont_) return;
  parentFont_ = v;
  if (parent_ && v && !IsReading()) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetText(const String& v) {
  if (v == text_) return;
  text_ = v;
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor v) {
  if (v == cursor_) return;
  cursor_ = v;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetShowHint(bool v) {
  if (v == showHint_ && !parentShowHint_) return;
  showHint_ = v;
  parentShowHint_ = false;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool v) {
  if (v == parentShowHint_) return;
  parentShowHint_ = v;
  if (parent_ && v && !IsReading()) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetPopupMenu(TPopupMenu* m) {
  if (m == popupMenu_) return;
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = m;
  // The menu tells this control when it is destroyed, and Notification then clears the pointer.
  if (m) m->FreeNotification(this);
}

// Calls WndProc directly, without the message queue, so the result is there on return and controls
// without a window can take part.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) {
  UINT& msg = Message.Msg;
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && msg != WM_MOUSEWHEEL && msg != WM_MOUSEHWHEEL) {
    // Without csDoubleClicks a double click becomes a plain press. The distance is 2 for each
    // button, so WM_RBUTTONDBLCLK (0x206) becomes WM_RBUTTONDOWN (0x204). msg refers to the
    // message itself, so Dispatch sees the changed number.
    if (!ControlStyle.Contains(csDoubleClicks) &&
        (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK || msg == WM_XBUTTONDBLCLK))
      msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) ControlState.Include(csLButtonDown);
    if (msg == WM_LBUTTONUP) ControlState.Exclude(csLButtonDown);
  }
  Dispatch(Message);
}

// A left press cancels modes, takes the capture and sets csClicked; the release gives the capture
// back and calls Click if csClicked is still set. Click therefore comes before MouseUp. A double
// click calls DblClick at the second press and does not set csClicked, so its release makes no
// further Click.
void TControl::MouseMessage(TMessage& m, TMouseButton button, bool down, TShiftState extra) {
  TShiftState shift = KeysToShiftState(static_cast<uint32_t>(m.WParam & 0xFFFF)) + extra;
  int x = m.XPos(), y = m.YPos();
  // A handler may free this control: nothing touches it after that.
  TControlWatch self(this);
  if (down) {
    if (button == mbLeft) {
      SendCancelMode(this);
      if (!self.Alive()) return;
      if (ControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
      if (extra.Contains(ssDouble)) {
        if (ControlStyle.Contains(csClickEvents)) DblClick();
        if (!self.Alive()) return;
      } else if (ControlStyle.Contains(csClickEvents)) {
        ControlState.Include(csClicked);
      }
    }
    if (!ControlStyle.Contains(csNoStdEvents)) MouseDown(button, shift, x, y);
  } else {
    if (button == mbLeft) {
      if (ControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
      if (ControlState.Contains(csClicked)) {
        // Cleared before Click runs, so that messages handled inside it, such as those of a modal
        // dialog, cannot use the same press again. A release outside the client area drops the
        // click.
        ControlState.Exclude(csClicked);
        if (GetClientRect().Contains({x, y})) Click();
        if (!self.Alive()) return;
      }
    }
    if (!ControlStyle.Contains(csNoStdEvents)) MouseUp(button, shift, x, y);
  }
}

void TControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN: return MouseMessage(m, mbLeft, true, {});
    case WM_LBUTTONDBLCLK: return MouseMessage(m, mbLeft, true, {ssDouble});
    case WM_LBUTTONUP: return MouseMessage(m, mbLeft, false, {});
    case WM_RBUTTONDOWN: return MouseMessage(m, mbRight, true, {});
    case WM_RBUTTONDBLCLK: return MouseMessage(m, mbRight, true, {ssDouble});
    case WM_RBUTTONUP: {
      // Then on to the system, whose default handling makes the context-menu message
      // of the release (a windowless control's parent does that in its place).
      TControlWatch self(this);
      MouseMessage(m, mbRight, false, {});
      if (self.Alive()) DefaultHandler(m);
      return;
    }
    case WM_MBUTTONDOWN: return MouseMessage(m, mbMiddle, true, {});
    case WM_MBUTTONDBLCLK: return MouseMessage(m, mbMiddle, true, {ssDouble});
    case WM_MBUTTONUP: return MouseMessage(m, mbMiddle, false, {});
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
      MouseMessage(m, m.WParamHi() == XBUTTON2 ? mbX2 : mbX1, true,
                   m.Msg == WM_XBUTTONDBLCLK ? TShiftState{ssDouble} : TShiftState{});
      // Windows expects TRUE for handled X button messages. The message belongs to the caller, so
      // it can still be written if a handler freed the control.
      m.Result = 1;
      return;
    case WM_XBUTTONUP:
      MouseMessage(m, m.WParamHi() == XBUTTON2 ? mbX2 : mbX1, false, {});
      m.Result = 1;
      return;
    case WM_MOUSEMOVE:
      if (!ControlStyle.Contains(csNoStdEvents))
        MouseMove(KeysToShiftState(static_cast<uint32_t>(m.WParam & 0xFFFF)), m.XPos(), m.YPos());
      return;
    case WM_CONTEXTMENU: return WMContextMenu(m);
    case CM_MOUSEENTER: return CMMouseEnterLeave(m, true);
    case CM_MOUSELEAVE: return CMMouseEnterLeave(m, false);
    case CM_MOUSEWHEEL: return CMMouseWheel(m);
    case CM_HITTEST: m.Result = HTCLIENT; return;
    // WParam non-zero: take the colour (font) in LParam instead of the parent's.
    case CM_PARENTCOLORCHANGED:
      // Does nothing once the control has its own colour. CM_COLORCHANGED then lets overriding
      // classes react just as to a direct change.
      if (parentColor_ && (parent_ || m.WParam)) {
        color_ = m.WParam ? static_cast<TColor>(m.LParam) : parent_->Color();
        parentColor_ = true;
        Perform(CM_COLORCHANGED, 0, 0);
      }
      return;
    case CM_PARENTFONTCHANGED:
      if (parentFont_ && (parent_ || m.WParam)) {
        // The event is unhooked during Assign, because FontChanged would clear parentFont_ and end
        // the inheritance. CM_FONTCHANGED is then performed by hand.
        font_.OnChange = {};
        font_.Assign(m.WParam ? reinterpret_cast<TFont*>(m.LParam) : parent_->Font());
        font_.OnChange = MakeEvent<&TControl::FontChanged>(this);
        Perform(CM_FONTCHANGED, 0, 0);
      }
      return;
    case CM_PARENTSHOWHINTCHANGED:
      if (parentShowHint_ && parent_) {
        showHint_ = parent_->ShowHint();
        parentShowHint_ = true;
      }
      return;
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED: Invalidate(); return;
    case CM_VISIBLECHANGED:
    // Passes true instead of Visible(), because a control that was just hidden must still have its
    // area repainted.
    case CM_ENABLEDCHANGED: InvalidateControl(true, false); return;
    case CM_CURSORCHANGED:
      // Shown at once when this control is under the mouse.
      if (MouseControl() == this || HoldsCapture(this)) {
        // A cursor set for the whole screen goes before the control's own. If both are crDefault,
        // nothing is changed here.
        TCursor c = Screen()->Cursor() != crDefault ? Screen()->Cursor() : cursor_;
        if (c != crDefault) ::SetCursor(Screen()->Cursors(c));
      }
      return;
    case CM_GESTURE: {
      bool handled = false;
      DoGesture(*reinterpret_cast<const TGestureEventInfo*>(m.LParam), handled);
      m.Result = handled;
      return;
    }
    // These end here and do not reach DefaultHandler.
    case WM_WINDOWPOSCHANGED:
    case CM_CANCELMODE: return;
  }
  DefaultHandler(m);
}

// An LParam of 0 means that the mouse entered or left this control itself. The parents get the
// same message with that control in LParam; they pass it on upwards unchanged and return before
// their own events.
void TControl::CMMouseEnterLeave(TMessage& m, bool enter) {
  if (parent_) parent_->Perform(m.Msg, 0, m.LParam ? m.LParam : reinterpret_cast<LPARAM>(this));
  if (m.LParam != 0) return;
  if (enter) {
    MouseEnter();
    if (OnMouseEnter) OnMouseEnter(this);
  } else {
    MouseLeave();
    if (OnMouseLeave) OnMouseLeave(this);
  }
}

void TControl::CMMouseWheel(TMessage& m) {
  m.Result = 0;
  // The cast keeps the sign: a high word of 0xFF88 is -120.
  int16_t delta = static_cast<int16_t>(m.WParamHi());
  // If this control does not handle the wheel, the message climbs to the parent with the same
  // parameters, and the answer comes back down as the result.
  if (DoMouseWheel(ShiftFromWParam(m.WParam), delta, LParamToPoint(m.LParam)))
    m.Result = 1;
  else if (parent_)
    m.Result = parent_->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
}

void TControl::WMContextMenu(TMessage& m) {
  // A result that is already set means someone has dealt with the message.
  if (m.Result != 0) return;
  TPoint pt = LParamToPoint(m.LParam);
  // Position -1,-1 means the menu was asked for with the keyboard. The handler then gets -1,-1
  // too, and the menu opens at the control's top left corner.
  bool invalid = pt.X == -1 && pt.Y == -1;
  TPoint local{-1, -1};
  if (!invalid) {
    local = ScreenToClient(pt);
    // A point outside the client area, such as on a border, is left to the default handling.
    if (!GetClientRect().Contains(local)) {
      DefaultHandler(m);
      return;
    }
  }
  bool handled = false;
  DoContextPopup(local, handled);
  m.Result = handled;
  if (handled) return;
  TPopupMenu* menu = GetPopupMenu();
  if (menu && menu->AutoPopup) {
    SendCancelMode(nullptr);
    menu->PopupComponent = this;
    if (invalid) pt = ClientToScreen({0, 0});
    menu->Popup(pt.X, pt.Y);
    m.Result = 1;
  }
  if (m.Result == 0) DefaultHandler(m);
}

// Looks upwards for the nearest form, starting with this control, and does nothing if there is
// none.
void TControl::SendCancelMode(TControl* Sender) {
  for (TControl* c = this; c; c = c->parent_) {
    if (c->IsForm()) {
      c->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
      return;
    }
  }
}

bool TControl::MouseCapture() const { return HoldsCapture(this); }

void TControl::SetMouseCapture(bool v) {
  if (v == MouseCapture()) return;
  SetCaptureControl(v ? this : nullptr);
}

void TControl::MouseWheelHandler(TMessage& Message) {
  TWinControl* form = GetParentFormControl(this);
  // The form decides where the wheel goes. The test against this keeps a form from calling itself
  // without end; it performs the message instead.
  if (form && form != this)
    form->MouseWheelHandler(Message);
  else
    Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  // The event for the direction is asked only if the general one left the wheel unhandled.
  // Negative values turn down.
  if (!handled) handled = WheelDelta < 0 ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
  return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled;
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  if (OnGesture) OnGesture(this, EventInfo, Handled);
}

void TControl::DoGetGestureOptions(TInteractiveGestures& Gestures, TInteractiveGestureOptions& Options) {
  Gestures = touch_.InteractiveGestures();
  Options = touch_.InteractiveGestureOptions();
}

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
  if (!IsVisible || !parent_ || !parent_->HandleAllocated()) return;
  TRect r = BoundsRect();
  // The background is erased only if neither the control nor its parent is opaque, which avoids
  // flicker.
  bool erase = !(IsOpaque || ControlStyle.Contains(csOpaque) || parent_->ControlStyle.Contains(csOpaque));
  InvalidateRect(parent_->handle_, AsRECT(&r), erase);
}

void TControl::Invalidate() { InvalidateControl(Visible(), ControlStyle.Contains(csOpaque)); }

void TControl::Update() {
  if (parent_) parent_->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

// The end of the parent's list is the topmost place and its start the lowest.
void TControl::SetZOrder(bool TopMost) {
  if (!parent_) return;
  auto& l = parent_->controls_;
  auto it = std::find(l.begin(), l.end(), this);
  if (it == l.end()) return;
  l.erase(it);
  if (TopMost)
    l.push_back(this);
  else
    l.insert(l.begin(), this);
  Invalidate();
}

void TControl::SetZOrderPosition(int Position) {
  if (!parent_) return;
  auto& l = parent_->controls_;
  auto it = std::find(l.begin(), l.end(), this);
  if (it == l.end()) return;
  l.erase(it);
  // Limited after the removal: among three siblings two remain, so position 5 becomes 2, the top.
  Position = std::clamp(Position, 0, static_cast<int>(l.size()));
  l.insert(l.begin() + Position, this);
  Invalidate();
}

void TControl::ChangeScale(int M, int D) {
  if (M == D) return;
  int x = MulDiv(left_, M, D), y = MulDiv(top_, M, D);
  // Scales the right edge and subtracts, so that touching controls stay in touch. At 3/2, left 5
  // and width 5 give 8 and a right edge of 15, so the width is 7, and a neighbour at 10 lands on
  // 15. Scaling the width alone would give 8 and an overlap.
  int w = MulDiv(left_ + width_, M, D) - x;
  int h = MulDiv(top_ + height_, M, D) - y;
  // An inherited font is left out, since it follows the parent's.
  if (!parentFont_) font_.SetHeight(MulDiv(font_.Height(), M, D));
  margins_.SetBounds(MulDiv(margins_.Left(), M, D), MulDiv(margins_.Top(), M, D), MulDiv(margins_.Right(), M, D),
                     MulDiv(margins_.Bottom(), M, D));
  SetBounds(x, y, w, h);
}

// ---- watches ------------------------------------------------------------------------------

namespace {
TControlWatch* gWatches = nullptr;
}

// Watches form a linked list through themselves, with the newest first, so making one allocates
// nothing.
TControlWatch::TControlWatch(TControl* c) : control_(c), next_(gWatches) { gWatches = this; }

TControlWatch::~TControlWatch() {
  // Walks over the links and not the nodes, so the head needs no special case and watches may end
  // in any order.
  for (TControlWatch** p = &gWatches; *p; p = &(*p)->next_)
    if (*p == this) {
      *p = next_;
      return;
    }
}

void TControlWatch::ControlFreed(TControl* c) {
  // Goes through the whole list, because nested messages can have several watches on one control.
  for (TControlWatch* w = gWatches; w; w = w->next_)
    if (w->control_ == c) w->control_ = nullptr;
}

// ---- capture and hover ---------------------------------------------------------------------

TControl* GetCaptureControl() {
  TControl* c = FindControl(GetCapture());
  // The system knows only windows. If the capturing window belongs to the parent of the recorded
  // windowless control, that control is the real holder.
  if (c && gCaptureControl && gCaptureControl->Parent() == c) c = gCaptureControl;
  return c;
}

void SetCaptureControl(TControl* c) {
  ReleaseCapture();
  gCaptureControl = nullptr;
  if (!c) return;
  auto* w = dynamic_cast<TWinControl*>(c);
  if (!w) {
    // Without a parent there is no window to capture with, so the call only releases the old
    // capture.
    if (!c->Parent()) return;
    gCaptureControl = c;
    w = c->Parent();
  }
  SetCapture(w->Handle());
}

// Asks the system (a round trip to the window server under Wine) only when c may hold
// the capture: a windowless control through the record, a windowed one with a window.
bool HoldsCapture(const TControl* c) {
  if (c != gCaptureControl) {
    auto* w = dynamic_cast<const TWinControl*>(c);
    if (!w || !w->HandleAllocated()) return false;
  }
  return GetCaptureControl() == c;
}

TControl* GetCaptureControlRecord() { return gCaptureControl; }
void ClearCaptureControlRecord() { gCaptureControl = nullptr; }

TControl* MouseControl() { return gMouseControl; }

// While some control holds the capture, only that one is told of entering and leaving.
void SetMouseControl(TControl* c) {
  if (c == gMouseControl) return;
  TControl* capture = GetCaptureControl();
  TControl* old = gMouseControl;
  gMouseControl = c;
  if (old && (!capture || old == capture)) old->Perform(CM_MOUSELEAVE, 0, 0);
  // Checked again, because the leave handler may have moved the hover elsewhere or freed c, whose
  // destructor clears gMouseControl.
  if (c && gMouseControl == c && (!capture || c == capture)) c->Perform(CM_MOUSEENTER, 0, 0);
}

// ---- lookups -------------------------------------------------------------------------------

namespace {

struct TWindowTable {
  SRWLOCK lock = SRWLOCK_INIT;
  std::unordered_map<HWND, TWinControl*> controls;
};

// Never destroyed: windows may still be looked up while the process ends.
TWindowTable& WindowTable() {
  static auto* table = new TWindowTable;
  return *table;
}

}  // namespace

void RegisterControlWindow(HWND h, TWinControl* c) {
  TWindowTable& t = WindowTable();
  AcquireSRWLockExclusive(&t.lock);
  t.controls[h] = c;
  ReleaseSRWLockExclusive(&t.lock);
}

void UnregisterControlWindow(HWND h, const TWinControl* c) {
  TWindowTable& t = WindowTable();
  AcquireSRWLockExclusive(&t.lock);
  auto it = t.controls.find(h);
  // The system reuses handles, so an entry is removed only while it still belongs to c; otherwise
  // a late call could remove another control's window.
  if (it != t.controls.end() && it->second == c) t.controls.erase(it);
  ReleaseSRWLockExclusive(&t.lock);
}

// The lock covers the lookup and not the life of the control, so a caller on another thread must
// see to that itself.
TWinControl* FindControl(HWND h) {
  if (!h) return nullptr;
  TWindowTable& t = WindowTable();
  AcquireSRWLockShared(&t.lock);
  auto it = t.controls.find(h);
  TWinControl* c = it == t.controls.end() ? nullptr : it->second;
  ReleaseSRWLockShared(&t.lock);
  return c;
}

TWinControl* TWinControl::FromHandle(HWND h) { return FindControl(h); }

TWinControl* FindVCLWindow(TPoint Pos) {
  // The window under the point may have no control of its own, as with the inner windows of system
  // controls; the nearest parent that has one is taken.
  for (HWND h = WindowFromPoint({Pos.X, Pos.Y}); h; h = GetParent(h))
    if (TWinControl* w = FindControl(h)) return w;
  return nullptr;
}

TControl* FindDragTarget(TPoint Pos, bool AllowDisabled) {
  TWinControl* w = FindVCLWindow(Pos);
  if (!w) return nullptr;
  // Prefers a child at the point, windowless ones included, and falls back to the window's own
  // control.
  if (TControl* c = w->ControlAtPos(w->ScreenToClient(Pos), AllowDisabled)) return c;
  return w;
}

// Climbs to the outermost control, unlike SendCancelMode, which stops at the first form. Null if
// that control is not a form.
TWinControl* GetParentFormControl(TControl* c) {
  while (c && c->Parent()) c = c->Parent();
  return c && c->IsForm() ? static_cast<TWinControl*>(c) : nullptr;
}

// "Save|Saves the file" gives "Save" here and "Saves the file" from GetLongHint.
String GetShortHint(const String& hint) {
  size_t bar = hint.find(L'|');
  return bar == String::npos ? hint : hint.substr(0, bar);
}

String GetLongHint(const String& hint) {
  size_t bar = hint.find(L'|');
  return bar == String::npos ? hint : hint.substr(bar + 1);
}

// ---- TGraphicControl, TCustomControl -----------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

void TGraphicControl::Dispatch(TMessage& m) {
  if (m.Msg == WM_PAINT) {
    // A windowless control gets its device context in WParam and draws on it through its canvas,
    // which borrows it for the length of the scope. Without a context nothing is painted.
    if (m.WParam) {
      TCanvasDCScope lend(Canvas(), reinterpret_cast<HDC>(m.WParam));
      Paint();
    }
    return;
  }
  TControl::Dispatch(m);
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

// The canvas borrows DC while Paint runs, so painting code uses the same Canvas() as at other
// times.
void TCustomControl::PaintWindow(HDC DC) {
  TCanvasDCScope lend(Canvas(), DC);
  Paint();
}

}  // namespace vcl
