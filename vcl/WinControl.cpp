// TWinControl: windows, children, alignment, keys and the window procedure.
#include <algorithm>

#include "vcl/Consts.h"
#include "vcl/ControlCanvas.h"
#include "vcl/Controls.h"
#include "vcl/Controls_p.h"
#include "vcl/Filer.h"
#include "vcl/Screen.h"

namespace vcl {

namespace {

// The control whose window is being created on this thread. The first messages arrive before
// CreateWindowExW returns a handle, so StdWndProc takes the control from here. Being per thread,
// creations on two threads cannot pick up each other's control.
thread_local TWinControl* tCreationControl = nullptr;

using GetGestureInfoFn = BOOL(WINAPI*)(HANDLE, void*);
// Handed to the system as an array together with the size of one record, so field order and widths
// must stay as they are.
struct TGestureConfigRecord {
  DWORD dwID, dwWant, dwBlock;
};
using SetGestureConfigFn = BOOL(WINAPI*)(HWND, DWORD, UINT, TGestureConfigRecord*, UINT);
struct TGestureNotifyRecord {
  UINT cbSize;
  DWORD dwFlags;
  HWND hwndTarget;
  POINTS ptsLocation;
  DWORD dwInstanceID;
};

// Yields nullptr when user32.dll has no such export; callers test the pointer before they use it.
void* User32Function(const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name));
}
using CloseGestureInfoHandleFn = BOOL(WINAPI*)(HANDLE);

// GESTUREINFO as the system defines it (the MinGW headers of some versions lack it).
struct TGestureInfoRecord {
  UINT cbSize;
  DWORD dwFlags;
  DWORD dwID;
  HWND hwndTarget;
  POINTS ptsLocation;
  DWORD dwInstanceID;
  DWORD dwSequenceID;
  ULONGLONG ullArguments;
  UINT cbExtraArgs;
};

}  // namespace

// The first message of a new window finds no registered control and binds the one in
// tCreationControl. The variable is cleared before the message is handled, so a window created
// from within that handler is not bound to this control. A window with neither gets the system's
// default handling.
LRESULT CALLBACK StdWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  TWinControl* c = FindControl(h);
  if (!c) {
    c = tCreationControl;
    if (!c) return DefWindowProcW(h, msg, w, l);
    tCreationControl = nullptr;
    c->handle_ = h;
    RegisterControlWindow(h, c);
  }
  // Exceptions end here, because the caller is the system and must not have one thrown through its
  // frames. The result gathered in m up to that point is still returned.
  TMessage m{msg, w, l, 0};
  try {
    c->WndProc(m);
  } catch (const std::exception& e) {
    HandleWindowException(e);
  } catch (...) {
    HandleWindowException(std::runtime_error("unknown exception"));
  }
  // WM_NCDESTROY is the last message of a window, so the link between handle and control is cut
  // after it has been handled. This also covers children that the system destroys along with their
  // parent window.
  if (msg == WM_NCDESTROY) {
    UnregisterControlWindow(h, c);
    if (c->handle_ == h) c->handle_ = nullptr;
    c->showing_ = false;
  }
  return m.Result;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), padding_(this) {
  // The colour is set before OnChange is connected, so construction does not run BrushChanged.
  brush_.SetColor(Color());
  brush_.OnChange = MakeEvent<&TWinControl::BrushChanged>(this);
  padding_.OnChange = MakeEvent<&TWinControl::PaddingChanged>(this);
}

// Destroying() comes first, since AlignControl and RemoveControl skip alignment once
// IsDestroying() holds. The parent's RemoveControl destroys the window of a child control; the
// handle_ test after it serves windows that have no parent control.
TWinControl::~TWinControl() {
  Destroying();
  if (TScreen* s = ScreenIfCreated())
    if (s->ActiveControl() == this) s->SetActiveControl(nullptr);
  if (parent_) parent_->RemoveControl(this);
  if (handle_) DestroyWindowHandle();
  // Children are freed from the last index down, whoever owns them. Each is removed first, so that
  // its destructor no longer has this half-destroyed object as its parent.
  while (ControlCount() > 0) {
    TControl* c = Controls(ControlCount() - 1);
    RemoveControl(c);
    TObject::Free(c);
  }
}

void TWinControl::BrushChanged(TObject*) { Invalidate(); }

void TWinControl::PaddingChanged(TObject*) { Realign(); }

// ---- window --------------------------------------------------------------------------------

HWND TWinControl::Handle() {
  HandleNeeded();
  return handle_;
}

// The parent's window must exist before a child window can be made. Creating the parent may
// already create this one through the loop in CreateHandle, and the call below then returns at
// once.
void TWinControl::HandleNeeded() {
  if (handle_) return;
  if (parent_) parent_->HandleNeeded();
  CreateHandle();
}

// The loop runs over a copy of the list, because creating a window runs code that may change
// winControls_.
void TWinControl::CreateHandle() {
  if (handle_) return;
  CreateWnd();
  UpdateBoundsRect(BoundsRect());
  // Children that are meant to be seen get their windows now, bottom first.
  for (TWinControl* w : std::vector<TWinControl*>(winControls_))
    if (w->Visible() && !w->handle_) w->CreateHandle();
}

// Fills in the request that CreateWnd acts on. Asking for the parent's Handle() creates the
// parent's window if there is none yet.
void TWinControl::CreateParams(TCreateParams& p) {
  p.Caption = Text();
  p.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (ControlStyle.Contains(csAcceptsControls)) {
    p.Style |= WS_CLIPCHILDREN;
    p.ExStyle |= WS_EX_CONTROLPARENT;
  }
  if (!Enabled()) p.Style |= WS_DISABLED;
  if (TabStop) p.Style |= WS_TABSTOP;
  p.X = left_;
  p.Y = top_;
  p.Width = width_;
  p.Height = height_;
  p.WndParent = parent_ ? parent_->Handle() : parentWindow_;
  p.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  // The shared system cursor: the same handle every time, loaded once.
  static const HCURSOR arrow = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  p.WindowClass.hCursor = arrow;
  // The window class is named after the control class, so controls of one class share a
  // registration.
  p.WinClassName = FromAscii(ClassName());
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  // Fails early with a clear message, as the system does not create a WS_CHILD window without a
  // parent.
  if ((p.Style & WS_CHILD) && !p.WndParent) throw EInvalidOperation(Format(msg::ParentRequired, Name()));
  HINSTANCE inst = FrameworkInstance();
  WNDCLASSW existing{};
  // A name is registered once for the module and then reused as it stands. A control that needs
  // another WindowClass therefore needs another WinClassName too, or its changes have no effect.
  if (!GetClassInfoW(inst, p.WinClassName.c_str(), &existing)) {
    WNDCLASSW wc = p.WindowClass;
    wc.lpfnWndProc = &StdWndProc;
    wc.hInstance = inst;
    wc.lpszClassName = p.WinClassName.c_str();
    if (!RegisterClassW(&wc)) throw EOutOfResources(Format(msg::WindowClassError, p.WinClassName));
  }
  if ((p.Style & WS_CHILD) && Showing()) p.Style |= WS_VISIBLE;
  // Set just around the creation and cleared on both ways out, so that a failed attempt leaves no
  // control behind for the next unknown window to bind to.
  tCreationControl = this;
  try {
    CreateWindowHandle(p);
  } catch (...) {
    tCreationControl = nullptr;
    throw;
  }
  tCreationControl = nullptr;
  if (!handle_) throw EOutOfResources(Format(msg::WindowCreateError, Name().empty() ? FromAscii(ClassName()) : Name()));
  showing_ = (p.Style & WS_VISIBLE) != 0;
  // Stack the new window under the next sibling above it that has one.
  if (parent_) {
    // The end of winControls_ is the top of the stack. With the list {A, this, B} and a window for
    // B, the new window goes directly under B. When no later sibling has a window it stays on top,
    // where the system puts new child windows.
    auto& l = parent_->winControls_;
    auto it = std::find(l.begin(), l.end(), this);
    HWND above = HWND_TOP;
    if (it != l.end())
      for (auto j = it + 1; j != l.end(); ++j)
        if ((*j)->handle_) {
          above = (*j)->handle_;
          break;
        }
    if (above != HWND_TOP) SetWindowPos(handle_, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

// StdWndProc has normally set handle_ by the time the call returns; the assignment covers windows
// whose first message did not pass through it. On failure handle_ stays null and CreateWnd throws.
void TWinControl::CreateWindowHandle(const TCreateParams& p) {
  HWND h = CreateWindowExW(p.ExStyle, p.WinClassName.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y, p.Width,
                           p.Height, p.WndParent, nullptr, FrameworkInstance(), p.Param);
  if (h) handle_ = h;
}

void TWinControl::DestroyHandle() {
  if (handle_) DestroyWnd();
}

void TWinControl::DestroyWnd() {
  // The flag marks the whole teardown. The canvases are released while the window they draw on
  // still exists.
  ControlState.Include(csDestroyingHandle);
  FreeControlCanvases(handle_);
  DestroyWindowHandle();
  ControlState.Exclude(csDestroyingHandle);
}

void TWinControl::DestroyWindowHandle() {
  // Kept in a local because handle_ becomes null during DestroyWindow, when StdWndProc handles
  // WM_NCDESTROY.
  HWND h = handle_;
  if (!h) return;
  if (GetCapture() == h) ReleaseCapture();
  DestroyWindow(h);
  // Also when the window's end did not come through this procedure (a subclass).
  UnregisterControlWindow(h, this);
  handle_ = nullptr;
  showing_ = false;
}

// Does nothing without a window. Child windows go down with this one and come back through
// CreateHandle if they are visible. The window itself returns at once only if the control is
// showing; otherwise the next Handle() call creates it.
void TWinControl::RecreateWnd() {
  if (!handle_) return;
  DestroyHandle();
  UpdateShowing();
}

// Ignored while a parent control is set. A change from one outside window to another keeps the
// window and moves it; a change from or to null destroys it, and UpdateShowing creates a new one
// if it can be shown.
void TWinControl::SetParentWindow(HWND h) {
  if (parent_ || h == parentWindow_) return;
  if (handle_ && parentWindow_ && h) {
    parentWindow_ = h;
    ::SetParent(handle_, h);
  } else {
    DestroyHandle();
    parentWindow_ = h;
  }
  UpdateShowing();
}

// True when this control and its parents are all visible and the chain ends in a form or in a
// control placed in an outside window.
bool TWinControl::Showing() const {
  if (!Visible()) return false;
  if (parent_) return parent_->Showing();
  return parentWindow_ != nullptr || IsForm();
}

// Brings the window in line with Showing(). The window is hidden only for the control's own
// Visible = false: when just a parent is hidden, the system hides the child windows with it and
// their own state stays. Children follow after this window exists, and CM_SHOWINGCHANGED is sent
// last and only on a change.
void TWinControl::UpdateShowing() {
  bool show = Showing();
  if (show) {
    if (!handle_) CreateHandle();
    if (handle_ && !IsWindowVisible(handle_) && (parent_ || parentWindow_))
      SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (handle_ && !Visible() && (parent_ || parentWindow_)) {
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  UpdateChildrenShowing();
  if (show != showing_) {
    showing_ = show;
    Perform(CM_SHOWINGCHANGED, 0, 0);
  }
}

void TWinControl::UpdateChildrenShowing() {
  for (TWinControl* w : std::vector<TWinControl*>(winControls_)) w->UpdateShowing();
}

void TWinControl::SetVisible(bool v) {
  if (v == Visible()) return;
  TControl::SetVisible(v);
  if (parent_ || parentWindow_) UpdateShowing();
}

void TWinControl::SetEnabled(bool v) {
  if (v == Enabled()) return;
  TControl::SetEnabled(v);
  if (handle_) EnableWindow(handle_, v);
}

void TWinControl::SetText(const String& v) {
  if (v == Text()) return;
  if (handle_) SetWindowTextW(handle_, v.c_str());
  TControl::SetText(v);
}

// ---- children ------------------------------------------------------------------------------

TControl* TWinControl::Controls(int index) const {
  // Indexes run through the windowless controls first and the windowed ones after them. With 2
  // windowless and 3 windowed children, index 2 is winControls_[0] and index 5 throws.
  if (index < 0 || index >= ControlCount()) throw EListError(Format(msg::ListIndexError, index));
  size_t i = static_cast<size_t>(index);
  return i < controls_.size() ? controls_[i] : winControls_[i - controls_.size()];
}

bool TWinControl::ContainsControl(const TControl* c) const {
  for (; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

// Adds the control on top of its kind. It is not taken off a former parent here, so the caller has
// to do that first. Null and a control that is already a child are ignored.
void TWinControl::InsertControl(TControl* c) {
  if (!c || c->parent_ == this) return;
  if (auto* w = dynamic_cast<TWinControl*>(c)) {
    // Keeps the tree free of cycles, which would make the walks along Parent() endless.
    // ContainsControl starts at the control itself, so inserting a control into itself is refused
    // too.
    if (w->ContainsControl(this)) throw EInvalidOperation(L"A control cannot contain its own parent");
    winControls_.push_back(w);
    w->SetParentWinControl(this);
  } else {
    controls_.push_back(c);
    c->SetParentWinControl(this);
  }
  // These need the new parent in place, as the control takes colour, font and hint setting from
  // it. The window follows, and alignment comes last.
  c->Perform(CM_PARENTCOLORCHANGED, 0, 0);
  c->Perform(CM_PARENTFONTCHANGED, 0, 0);
  c->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  if (auto* w = dynamic_cast<TWinControl*>(c))
    if (handle_ && w->Visible()) w->UpdateShowing();
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(c), 1);
  c->InvalidateControl(c->Visible(), false);
  AlignControl(c);
}

// A control that is not a child is ignored. CM_CONTROLCHANGE, with 0 for a removal and 1 for an
// insertion, goes out while the control is still listed. The window is destroyed, or the
// windowless area invalidated, while the parent link still holds.
void TWinControl::RemoveControl(TControl* c) {
  bool windowed = std::find(winControls_.begin(), winControls_.end(), c) != winControls_.end();
  bool windowless = std::find(controls_.begin(), controls_.end(), c) != controls_.end();
  if (!windowed && !windowless) return;
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(c), 0);
  if (windowed) {
    auto* w = static_cast<TWinControl*>(c);
    w->DestroyHandle();
    winControls_.erase(std::remove(winControls_.begin(), winControls_.end(), w), winControls_.end());
  } else {
    c->InvalidateControl(c->Visible(), false);
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
  }
  c->SetParentWinControl(nullptr);
  // The control under the mouse may be the removed one or lie inside it; either way it must not be
  // remembered any longer.
  for (TControl* m = MouseControl(); m; m = m->Parent())
    if (m == c) {
      SetMouseControl(nullptr);
      break;
    }
  if (!IsDestroying()) Realign();
}

// A parent control and an outside parent window exclude each other, so gaining the former drops
// the latter.
void TWinControl::SetParentWinControl(TWinControl* p) {
  parent_ = p;
  if (p) parentWindow_ = nullptr;
}

// Finds the topmost child at a point in this control's client coordinates. Windowed children are
// tried first because they lie above the windowless ones, and each list is searched from its end,
// the top. A child can still decline the point by answering 0 to CM_HITTEST. With AllLevels the
// search goes on inside the child found, which remains the answer if nothing in it is hit.
TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls, bool AllLevels) {
  auto hit = [&](TControl* c) {
    TPoint p{Pos.X - c->Left(), Pos.Y - c->Top()};
    return c->GetClientRect().Contains(p) && c->Visible() && (c->Enabled() || AllowDisabled) &&
           c->Perform(CM_HITTEST, 0, PointToLParam(p)) != 0;
  };
  TControl* found = nullptr;
  if (AllowWinControls)
    for (auto it = winControls_.rbegin(); it != winControls_.rend() && !found; ++it)
      if (hit(*it)) found = *it;
  if (!found)
    for (auto it = controls_.rbegin(); it != controls_.rend() && !found; ++it)
      if (hit(*it)) found = *it;
  if (found && AllLevels)
    if (auto* w = dynamic_cast<TWinControl*>(found))
      if (TControl* inner = w->ControlAtPos({Pos.X - w->Left(), Pos.Y - w->Top()}, AllowDisabled, true, true))
        found = inner;
  return found;
}

// The children share one message, and the first that sets a non-zero result ends the round.
void TWinControl::Broadcast(TMessage& Message) {
  for (int i = 0; i < ControlCount(); ++i) {
    Controls(i)->WndProc(Message);
    if (Message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(UINT Msg) {
  TMessage m{Msg, 0, 0, 0};
  Broadcast(m);
}

void TWinControl::GetChildren(TGetChildProc Proc, TComponent* Root) {
  for (int i = 0; i < ControlCount(); ++i)
    if (Controls(i)->Owner() == Root) Proc(Controls(i));
}

// While loading, AlignControl only records that alignment is needed; the recorded request is
// carried out here.
void TWinControl::Loaded() {
  TControl::Loaded();
  if (ControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::ReadState(TReader& Reader) {
  // Holds alignment back until the children are read, so that they are not arranged against a
  // half-built list. The exception path must release the level too, or this control would never
  // align again.
  DisableAlign();
  try {
    TControl::ReadState(Reader);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

// ---- bounds --------------------------------------------------------------------------------

namespace {
TRect WindowBounds(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  // Child bounds are relative to the parent's client area, everything else is in screen
  // coordinates. The style is checked first because GetParent returns the owner for a window that
  // is not a child.
  if (HWND p = (GetWindowLongW(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr)
    MapWindowPoints(HWND_DESKTOP, p, reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right, r.bottom};
}
}  // namespace

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // A refused size keeps the old one, but the move still takes place.
  if (!CanResize(AWidth, AHeight)) {
    AWidth = width_;
    AHeight = height_;
  }
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
  TRect old = BoundsRect();
  if (handle_ && !IsIconic(handle_)) {
    // WMWindowPosChanged sees this flag and leaves the work to this method; without it a resize
    // would realign and call Resize() twice.
    ControlState.Include(csCreating);  // window messages: the bounds are being set from here
    SetWindowPos(handle_, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    ControlState.Exclude(csCreating);
    // Read back from the window, as the system or a message handler may have granted other bounds
    // than those asked for.
    UpdateBoundsRect(WindowBounds(handle_));
  } else {
    UpdateBoundsRect(Bounds(ALeft, ATop, AWidth, AHeight));
  }
  // Anchor rules are renewed only for moves from outside. Moves made by DoAlign and AnchorChildren
  // must leave them alone, or the reference for the next parent resize would shift.
  if (!AnchorMove && !ControlState.Contains(csAligning)) UpdateAnchorRules();
  if (old.Width() != width_ || old.Height() != height_) {
    Realign();
    if (!IsLoading()) Resize();
  }
  RequestAlign();
}

// Picks up moves and sizes that did not come from SetBounds, such as those made by the user or the
// host. Equal bounds end it, so a message without a real change causes no layout.
void TWinControl::WMWindowPosChanged(TMessage& m) {
  DefaultHandler(m);
  if (!handle_ || ControlState.Contains(csCreating) || IsIconic(handle_)) return;
  TRect r = WindowBounds(handle_);
  if (r == BoundsRect()) return;
  TRect old = BoundsRect();
  UpdateBoundsRect(r);
  if (old.Width() != width_ || old.Height() != height_) {
    Realign();
    if (!IsLoading()) Resize();
  }
  RequestAlign();
}

TRect TWinControl::GetClientRect() const {
  if (handle_) {
    RECT r;
    ::GetClientRect(handle_, &r);
    return {r.left, r.top, r.right, r.bottom};
  }
  return TControl::GetClientRect();
}

TPoint TWinControl::GetClientOrigin() const {
  if (handle_) {
    POINT p{0, 0};
    ::ClientToScreen(handle_, &p);
    return {p.x, p.y};
  }
  if (parentWindow_) {
    POINT p{left_, top_};
    ::ClientToScreen(parentWindow_, &p);
    return {p.x, p.y};
  }
  return TControl::GetClientOrigin();
}

// ---- alignment -----------------------------------------------------------------------------

void TWinControl::EnableAlign() {
  // Calls pair with DisableAlign and may nest. Only the outermost one realigns, and only if a
  // request came in meanwhile; a surplus call does nothing.
  if (alignLevel_ > 0 && --alignLevel_ == 0 && ControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AlignControl(TControl* AControl) {
  if (IsDestroying()) return;
  // The request is merely noted; EnableAlign or Loaded carries it out.
  if (alignLevel_ > 0 || IsLoading()) {
    ControlState.Include(csAlignmentNeeded);
    return;
  }
  // Placing children calls SetBounds, whose align requests would otherwise re-enter this method.
  DisableAlign();
  try {
    TRect r = GetClientRect();
    AlignControls(AControl, r);
  } catch (...) {
    ControlState.Exclude(csAlignmentNeeded);
    EnableAlign();
    throw;
  }
  // Cleared before EnableAlign, since requests caused by this very pass would make it start
  // another.
  ControlState.Exclude(csAlignmentNeeded);
  EnableAlign();
}

void TWinControl::AdjustClientRect(TRect& Rect) {
  Rect = {Rect.Left + padding_.Left(), Rect.Top + padding_.Top(), Rect.Right - padding_.Right(),
          Rect.Bottom - padding_.Bottom()};
}

// The order decides who gets the corners. In a 200 x 100 client area without padding, a top
// control 20 high takes the full width, a left control 50 wide then gets the remaining height of
// 80, and a client control fills (50, 20, 200, 100). Anchored children come last and are measured
// against the whole client area, not against what is left of Rect.
void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  AdjustClientRect(Rect);
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient, alCustom}) DoAlign(a, AControl, Rect);
  AnchorChildren();
}

void TWinControl::DoAlign(TAlign a, TControl* AControl, TRect& R) {
  auto before = [a](TControl* c1, TControl* c2) {
    switch (a) {
      case alTop: return c1->Top() < c2->Top();
      case alBottom: return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
      case alLeft: return c1->Left() < c2->Left();
      case alRight: return c1->Left() + c1->Width() >= c2->Left() + c2->Width();
      default: return false;
    }
  };
  // Sorts the children of this alignment from the edge inwards by their present position.
  // AControl, the one that was just moved or inserted, enters first and the others are placed
  // around it; on equal positions it ends up nearer the edge for alTop and alLeft, and further in
  // for alBottom and alRight.
  std::vector<TControl*> list;
  if (AControl && AControl->Align() == a && AControl->Visible() && AControl->Parent() == this) list.push_back(AControl);
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c == AControl || c->Align() != a || !c->Visible()) continue;
    size_t j = 0;
    while (j < list.size() && !before(c, list[j])) ++j;
    list.insert(list.begin() + static_cast<ptrdiff_t>(j), c);
  }
  for (TControl* c : list) {
    // Each control takes its strip, margins included, out of R before the next is placed. For
    // alBottom with R from 0 to 100, height 20 and margins of 3, R.Bottom becomes 74 and the
    // control covers 77 to 97. alClient takes nothing away, so several client controls lie on top
    // of each other.
    TRect m = c->AlignWithMargins() ? c->Margins()->AsRect() : TRect{};
    int l = R.Left + m.Left, t = R.Top + m.Top;
    int w = R.Width() - m.Left - m.Right, h = R.Height() - m.Top - m.Bottom;
    switch (a) {
      case alTop:
        h = c->Height();
        R.Top += h + m.Top + m.Bottom;
        break;
      case alBottom:
        h = c->Height();
        R.Bottom -= h + m.Top + m.Bottom;
        t = R.Bottom + m.Top;
        break;
      case alLeft:
        w = c->Width();
        R.Left += w + m.Left + m.Right;
        break;
      case alRight:
        w = c->Width();
        R.Right -= w + m.Left + m.Right;
        l = R.Right + m.Left;
        break;
      // Starts from the present bounds, so without a handler the control stays where it is.
      case alCustom: {
        l = c->Left();
        t = c->Top();
        w = c->Width();
        h = c->Height();
        if (OnAlignPosition) OnAlignPosition(this, c, l, t, w, h, R);
        break;
      }
      default: break;
    }
    // Tells SetBounds that the move comes from layout, which keeps the anchor rules unchanged.
    c->ControlState.Include(csAligning);
    try {
      // Margins can exceed the space left: a width of 10 with margins of 8 and 8 gives -6, which
      // becomes 0.
      c->SetBounds(l, t, std::max(w, 0), std::max(h, 0));
    } catch (...) {
      c->ControlState.Exclude(csAligning);
      throw;
    }
    c->ControlState.Exclude(csAligning);
  }
}

// Moves or stretches children whose anchors differ from left and top when the client size changes.
// Positions are worked out from the recorded parent size and rules, not from the last position, so
// rounding does not add up over many resizes.
void TWinControl::AnchorChildren() {
  TRect client = GetClientRect();
  TPoint size{client.Width(), client.Height()};
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->Align() != alNone || c->Anchors() == TAnchors{akLeft, akTop}) continue;
    TPoint orig = c->originalParentSize_, rules = c->anchorRules_;
    // No parent size has been recorded, so there is nothing to measure against. A single zero
    // skips just that axis.
    if (orig.X == 0 && orig.Y == 0) continue;
    int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    TAnchors an = c->Anchors();
    if (orig.X != 0) {
      // The distance to the right edge is kept. With a recorded parent width of 200, a rule of 150
      // and a new width of 300, the result is 300 - (200 - 150) = 250, used as the width when
      // akLeft is set as well and as the left edge when it is not. With neither anchor, the rule
      // is scaled and taken as the centre: 150 * 300 / 200 = 225, less half the width.
      if (an.Contains(akRight)) {
        if (an.Contains(akLeft))
          w = size.X - (orig.X - rules.X);
        else
          l = size.X - (orig.X - rules.X);
      } else if (!an.Contains(akLeft)) {
        l = MulDiv(rules.X, size.X, orig.X) - w / 2;
      }
    }
    if (orig.Y != 0) {
      if (an.Contains(akBottom)) {
        if (an.Contains(akTop))
          h = size.Y - (orig.Y - rules.Y);
        else
          t = size.Y - (orig.Y - rules.Y);
      } else if (!an.Contains(akTop)) {
        t = MulDiv(rules.Y, size.Y, orig.Y) - h / 2;
      }
    }
    c->AnchorMove = true;
    try {
      c->SetBounds(l, t, std::max(w, 0), std::max(h, 0));
    } catch (...) {
      c->AnchorMove = false;
      throw;
    }
    c->AnchorMove = false;
  }
}

TRect TWinControl::GetControlExtents() {
  // Without a visible child this start value is returned, with Left and Top at INT32_MAX and Right
  // and Bottom at 0; IsEmpty() is true for it. Right and Bottom never fall below 0.
  TRect r{INT32_MAX, INT32_MAX, 0, 0};
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible()) continue;
    r.Left = std::min(r.Left, c->Left());
    r.Top = std::min(r.Top, c->Top());
    r.Right = std::max(r.Right, c->Left() + c->Width());
    r.Bottom = std::max(r.Bottom, c->Top() + c->Height());
  }
  return r;
}

// ---- scaling and z-order -------------------------------------------------------------------

void TWinControl::ScaleControls(int M, int D) {
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(M, D);
}

void TWinControl::ChangeScale(int M, int D) {
  if (M == D) return;
  // Children, padding and own bounds each ask for alignment; held back, they lead to one pass at
  // the end.
  DisableAlign();
  try {
    ScaleControls(M, D);
    // MulDiv rounds halves up here: padding 10 scaled by 120 / 96 is 12.5 and becomes 13.
    padding_.SetBounds(MulDiv(padding_.Left(), M, D), MulDiv(padding_.Top(), M, D), MulDiv(padding_.Right(), M, D),
                       MulDiv(padding_.Bottom(), M, D));
    TControl::ChangeScale(M, D);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

// The list and the window stack are changed together, because hit testing relies on the end of the
// list being the top.
void TWinControl::SetZOrder(bool TopMost) {
  if (parent_) {
    auto& l = parent_->winControls_;
    auto it = std::find(l.begin(), l.end(), this);
    if (it != l.end()) {
      l.erase(it);
      if (TopMost)
        l.push_back(this);
      else
        l.insert(l.begin(), this);
    }
  }
  if (handle_)
    SetWindowPos(handle_, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::SetZOrderPosition(int Position) {
  if (!parent_) return;
  auto& l = parent_->winControls_;
  auto it = std::find(l.begin(), l.end(), this);
  if (it == l.end()) return;
  l.erase(it);
  // Clamped after the removal, so the list's new size is a valid place, the top. In {A, B, C},
  // moving A to position 5 clamps to 2 and gives {B, C, A}.
  Position = std::clamp(Position, 0, static_cast<int>(l.size()));
  l.insert(l.begin() + Position, this);
  if (handle_) {
    // The window goes directly under the nearest higher sibling that has a window, or to the top
    // if there is none.
    HWND after = HWND_TOP;
    for (size_t j = static_cast<size_t>(Position) + 1; j < l.size(); ++j)
      if (l[j]->handle_) {
        after = l[j]->handle_;
        break;
      }
    SetWindowPos(handle_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

// ---- painting ------------------------------------------------------------------------------

void TWinControl::Invalidate() {
  // Opaque controls cover their whole area, so the background is not erased for them.
  if (handle_) InvalidateRect(handle_, nullptr, !ControlStyle.Contains(csOpaque));
}

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::PaintWindow(HDC) {}

// Paints into the DC in WParam if there is one; otherwise it opens a paint cycle itself and must
// close it on every way out, exceptions included.
void TWinControl::PaintHandler(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  PAINTSTRUCT ps;
  bool own = !dc;
  if (own) dc = BeginPaint(handle_, &ps);
  try {
    // The areas of opaque windowless children are cut out of the clip region, so the window does
    // not paint what they will cover. If nothing remains, PaintWindow is skipped. The old clip
    // region must be back before the children paint, or they would be clipped away.
    if (controls_.empty()) {
      PaintWindow(dc);
    } else {
      int saved = SaveDC(dc);
      int clip = SIMPLEREGION;
      for (TControl* c : controls_)
        if (c->Visible() && c->ControlStyle.Contains(csOpaque)) {
          clip = ExcludeClipRect(dc, c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height());
          if (clip == NULLREGION) break;
        }
      if (clip != NULLREGION) PaintWindow(dc);
      RestoreDC(dc, saved);
    }
    PaintControls(dc, nullptr);
  } catch (...) {
    if (own) EndPaint(handle_, &ps);
    throw;
  }
  if (own) EndPaint(handle_, &ps);
}

// Paints from the bottom of the list up, so later controls cover earlier ones. First makes it
// start at that control; one that is not in the list leads to no painting.
void TWinControl::PaintControls(HDC DC, TControl* First) {
  auto it = controls_.begin();
  if (First) it = std::find(controls_.begin(), controls_.end(), First);
  for (; it != controls_.end(); ++it) {
    TControl* c = *it;
    RECT r{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
    if (!c->Visible() || !RectVisible(DC, &r)) continue;
    if (ControlState.Contains(csPaintCopy)) c->ControlState.Include(csPaintCopy);
    int saved = SaveDC(DC);
    POINT org;
    GetWindowOrgEx(DC, &org);
    // Moves the origin so that the control draws from (0, 0). For a control at (30, 10) and an
    // origin of (0, 0), the window origin becomes (-30, -10). The clip after it is given in these
    // new coordinates and keeps the control inside its bounds; RestoreDC undoes both.
    SetWindowOrgEx(DC, org.x - c->Left(), org.y - c->Top(), nullptr);
    IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    RestoreDC(DC, saved);
    c->ControlState.Exclude(csPaintCopy);
  }
}

void TWinControl::WMEraseBkgnd(TMessage& m) {
  RECT r;
  ::GetClientRect(handle_, &r);
  FillRect(reinterpret_cast<HDC>(m.WParam), &r, brush_.Handle());
  // Tells the system that the background is done.
  m.Result = 1;
}

// ---- focus and keys ------------------------------------------------------------------------

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(msg::CannotFocus);
  ::SetFocus(Handle());
}

// Depth first: a control comes before the controls inside it, and a container that is no tab stop
// still contributes its children. The sort works on a copy, as the order of winControls_ is the
// stacking order, and it is stable, so equal TabOrder values keep that order.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  std::vector<TWinControl*> tabs(winControls_);
  std::stable_sort(tabs.begin(), tabs.end(), [](TWinControl* a, TWinControl* b) { return a->TabOrder < b->TabOrder; });
  for (TWinControl* w : tabs) {
    if (w->TabStop) List.push_back(w);
    w->GetTabOrderList(List);
  }
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(wchar_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

// The form sees the key first if it previews keys; the test against this ends the recursion there.
// A handler swallows a key by setting it to 0, and true tells Dispatch to skip the default
// handling. A changed key is written back, so whoever comes next sees the new one. DoKeyUp and
// DoKeyPress work the same way.
bool TWinControl::DoKeyDown(TMessage& m) {
  TWinControl* form = GetParentFormControl(this);
  if (form && form != this && form->KeyPreviewActive() && form->DoKeyDown(m)) return true;
  if (ControlStyle.Contains(csNoStdEvents)) return false;
  auto key = static_cast<uint16_t>(m.WParam);
  KeyDown(key, KeyDataToShiftState(m.LParam));
  m.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyUp(TMessage& m) {
  TWinControl* form = GetParentFormControl(this);
  if (form && form != this && form->KeyPreviewActive() && form->DoKeyUp(m)) return true;
  if (ControlStyle.Contains(csNoStdEvents)) return false;
  auto key = static_cast<uint16_t>(m.WParam);
  KeyUp(key, KeyDataToShiftState(m.LParam));
  m.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& m) {
  TWinControl* form = GetParentFormControl(this);
  if (form && form != this && form->KeyPreviewActive() && form->DoKeyPress(m)) return true;
  if (ControlStyle.Contains(csNoStdEvents)) return false;
  auto ch = static_cast<wchar_t>(m.WParam);
  KeyPress(ch);
  m.WParam = static_cast<WPARAM>(ch);
  return ch == 0;
}

// ---- message handling ----------------------------------------------------------------------

bool TWinControl::IsControlMouseMsg(TMessage& m) {
  TControl* c;
  // While this window holds the capture, mouse messages go to the recorded control wherever the
  // pointer is, so positions may lie outside it: x = 30 for a control at 40 becomes -10. If the
  // record names no child of this window, the window handles the message itself.
  if (handle_ && GetCapture() == handle_)
    c = (GetCaptureControlRecord() && GetCaptureControlRecord()->Parent() == this) ? GetCaptureControlRecord() : nullptr;
  else
    c = ControlAtPos(m.Pos(), false);
  if (!c) return false;
  TPoint p{m.XPos() - c->Left(), m.YPos() - c->Top()};
  m.Result = c->Perform(m.Msg, m.WParam, PointToLParam(p));
  return true;
}

// The system keeps one leave request per thread and may drop ours without telling: a
// request made while the pointer is over another window (a captured move outside) is
// answered with success under Wine yet sets nothing up. So what is in force is asked
// (a cheap query), and the request renewed whenever it is not ours.
void TWinControl::UpdateMouseTracking() {
  if (!handle_) return;
  TRACKMOUSEEVENT t{sizeof t, TME_QUERY, nullptr, 0};
  if (TrackMouseEvent(&t) && t.hwndTrack == handle_ && (t.dwFlags & TME_LEAVE)) return;
  t = {sizeof t, TME_LEAVE, handle_, 0};
  TrackMouseEvent(&t);
}

void TWinControl::WndProc(TMessage& m) {
  UINT msg = m.Msg;
  // Wheel messages lie in this range but carry screen coordinates and are handled in Dispatch.
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && msg != WM_MOUSEWHEEL && msg != WM_MOUSEHWHEEL) {
    if (msg == WM_MOUSEMOVE && handle_) {
      TControl* over = ControlAtPos(m.Pos(), true);
      SetMouseControl(over ? over : this);
      UpdateMouseTracking();
    }
    // A mouse handler may free this control, so Alive() must be asked before any member is used
    // again.
    TControlWatch self(this);
    if (IsControlMouseMsg(m)) {
      // A right-button release over a windowless control goes on to the system as one
      // over the window itself does: the context-menu message follows it.
      if (msg == WM_RBUTTONUP && m.Result == 0 && self.Alive() && handle_)
        m.Result = DefWindowProcW(handle_, msg, m.WParam, m.LParam);
      return;
    }
  }
  TControl::WndProc(m);
}

void TWinControl::WMSetCursor(TMessage& m) {
  // Only for the client area of this very window. The screen's cursor wins, then that of the child
  // under the pointer, then this control's own; if all are crDefault, the system decides.
  if (reinterpret_cast<HWND>(m.WParam) == handle_ && static_cast<int16_t>(LOWORD(m.LParam)) == HTCLIENT) {
    TCursor cur = Screen()->Cursor();
    if (cur == crDefault) {
      POINT p;
      GetCursorPos(&p);
      if (TControl* c = ControlAtPos(ScreenToClient({p.x, p.y}), false)) cur = c->Cursor();
      if (cur == crDefault) cur = Cursor();
    }
    if (cur != crDefault) {
      ::SetCursor(Screen()->Cursors(cur));
      m.Result = 1;
      return;
    }
  }
  DefaultHandler(m);
}

void TWinControl::WMMouseWheel(TMessage& m) {
  TShiftState shift = KeysToShiftState(LOWORD(m.WParam));
  // The key state in the low word is replaced by the framework's shift set, while the high word
  // keeps the wheel distance.
  TMessage cm{CM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(shift.Mask()), HIWORD(m.WParam)), m.LParam, 0};
  MouseWheelHandler(cm);
  if (cm.Result == 0)
    DefaultHandler(m);
  else
    m.Result = 0;
}

void TWinControl::WMContextMenuWin(TMessage& m) {
  if (m.Result != 0) return;
  TPoint pt = LParamToPoint(m.LParam);
  // The position (-1, -1) means the menu was asked for by keyboard, so no child is looked up by
  // position. The child receives the screen coordinates unchanged.
  if (!(pt.X == -1 && pt.Y == -1))
    if (TControl* c = ControlAtPos(ScreenToClient(pt), false)) {
      m.Result = c->Perform(WM_CONTEXTMENU, m.WParam, m.LParam);
      if (m.Result != 0) return;
    }
  WMContextMenu(m);
}

void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      if (m.WParam == 0 && !handle_) return;
      return PaintHandler(m);
    case WM_ERASEBKGND: return WMEraseBkgnd(m);
    case WM_WINDOWPOSCHANGED: return WMWindowPosChanged(m);
    case WM_SETCURSOR: return WMSetCursor(m);
    case WM_MOUSEWHEEL: return WMMouseWheel(m);
    case WM_CONTEXTMENU: return WMContextMenuWin(m);
    case WM_MOUSELEAVE: {
      POINT p;
      GetCursorPos(&p);
      TControl* over = FindDragTarget({p.x, p.y}, true);
      TControl* cur = MouseControl();
      // Acts only if the remembered control belongs to this window's tree; otherwise another
      // window has taken over already and its entry must stay.
      if (cur && ContainsControl(cur) && over != cur) SetMouseControl(over);
      return;
    }
    case WM_CAPTURECHANGED:
      // The capture has gone to another window, so the record of the windowless control that held
      // it through this one is dropped.
      if (GetCaptureControlRecord() && GetCaptureControlRecord()->Parent() == this &&
          reinterpret_cast<HWND>(m.LParam) != handle_)
        ClearCaptureControlRecord();
      return DefaultHandler(m);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!DoKeyDown(m)) DefaultHandler(m);
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (!DoKeyUp(m)) DefaultHandler(m);
      return;
    case WM_CHAR:
      if (!DoKeyPress(m)) DefaultHandler(m);
      return;
    case CN_KEYDOWN:
    case CN_KEYUP:
    case CN_CHAR:
    case CN_SYSKEYDOWN:
    case CN_SYSKEYUP:
    case CN_SYSCHAR: m.Result = 0; return;
    case WM_SETFOCUS: {
      DefaultHandler(m);
      if (TWinControl* form = GetParentFormControl(this))
        if (form != this) form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(this));
      if (OnEnter) OnEnter(this);
      return;
    }
    case WM_KILLFOCUS:
      DefaultHandler(m);
      if (OnExit) OnExit(this);
      return;
    case WM_GESTURENOTIFY: {
      // The gestures the system is to send: those of the control under the first
      // touch, or of the nearest parent when it passes them through.
      static auto configure = reinterpret_cast<SetGestureConfigFn>(User32Function("SetGestureConfig"));
      const auto* n = reinterpret_cast<const TGestureNotifyRecord*>(m.LParam);
      TControl* target = this;
      if (n)
        if (TControl* c = ControlAtPos(ScreenToClient({n->ptsLocation.x, n->ptsLocation.y}), false)) target = c;
      TInteractiveGestures gestures;
      TInteractiveGestureOptions options;
      // Ends at the first control that has gestures or does not pass them on; the values it filled
      // in are the ones used below.
      for (TControl* c = target; c; c = c->Parent()) {
        c->DoGetGestureOptions(gestures, options);
        if (!gestures.Empty() || !options.Contains(igoParentPassthrough)) break;
      }
      if (!configure) return DefaultHandler(m);
      // The options add their bits to the base value 1: gutter and inertia alone give 1 | 8 | 0x10
      // = 0x19.
      DWORD pan = 1;
      if (options.Contains(igoPanSingleFingerVertical)) pan |= 2;
      if (options.Contains(igoPanSingleFingerHorizontal)) pan |= 4;
      if (options.Contains(igoPanGutter)) pan |= 8;
      if (options.Contains(igoPanInertia)) pan |= 0x10;
      // A gesture is either wanted or blocked explicitly, with the same bits in one field or the
      // other.
      auto want = [&](TInteractiveGesture g, DWORD id, DWORD bits) {
        return gestures.Contains(g) ? TGestureConfigRecord{id, bits, 0} : TGestureConfigRecord{id, 0, bits};
      };
      TGestureConfigRecord configs[] = {want(igZoom, 3, 1), want(igPan, 4, pan), want(igRotate, 5, 1),
                                        want(igTwoFingerTap, 6, 1), want(igPressAndTap, 7, 1)};
      if (!configure(handle_, 0, 5, configs, sizeof(TGestureConfigRecord))) DefaultHandler(m);
      return;
    }
    case WM_GESTURE: {
      static auto get = reinterpret_cast<GetGestureInfoFn>(User32Function("GetGestureInfo"));
      static auto close = reinterpret_cast<CloseGestureInfoHandleFn>(User32Function("CloseGestureInfoHandle"));
      TGestureInfoRecord gi{};
      gi.cbSize = sizeof gi;
      bool handled = false;
      if (get && get(reinterpret_cast<HANDLE>(m.LParam), &gi)) {
        TGestureEventInfo info;
        // The system's id 3, for instance, becomes 259, igiZoom.
        info.GestureID = 256 + static_cast<int>(gi.dwID);
        TPoint pt = ScreenToClient({gi.ptsLocation.x, gi.ptsLocation.y});
        TControl* target = ControlAtPos(pt, false);
        if (!target) target = this;
        // The position is made relative to the target; if that is this control itself, it already
        // is.
        info.Location = {pt.X - (target == this ? 0 : target->Left()), pt.Y - (target == this ? 0 : target->Top())};
        if (gi.dwFlags & GF_BEGIN) info.Flags.Include(gfBegin);
        if (gi.dwFlags & GF_INERTIA) info.Flags.Include(gfInertia);
        if (gi.dwFlags & GF_END) info.Flags.Include(gfEnd);
        if (gi.dwID == GID_ZOOM || gi.dwID == GID_TWOFINGERTAP) info.Distance = static_cast<int>(gi.ullArguments);
        // The low word maps 0 to 65535 onto -2 pi to 2 pi, so the middle of the range is no
        // rotation.
        if (gi.dwID == GID_ROTATE)
          info.Angle = (static_cast<double>(LOWORD(gi.ullArguments)) / 65535.0 * 4.0 - 2.0) * 3.14159265358979323846;
        handled = target->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&info)) != 0;
      }
      // Whoever handles the gesture has to close its handle; otherwise the message goes to the
      // default handler, which does so, and the handle must not be closed here.
      if (handled) {
        if (close) close(reinterpret_cast<HANDLE>(m.LParam));
        m.Result = 0;
      } else {
        DefaultHandler(m);
      }
      return;
    }
    case CM_COLORCHANGED:
      // The brush is updated first, so that repainting uses the new colour; the children hear of
      // the change last.
      brush_.SetColor(Color());
      TControl::Dispatch(m);
      NotifyControls(CM_PARENTCOLORCHANGED);
      return;
    case CM_FONTCHANGED:
      TControl::Dispatch(m);
      NotifyControls(CM_PARENTFONTCHANGED);
      return;
    case CM_SHOWHINTCHANGED:
      NotifyControls(CM_PARENTSHOWHINTCHANGED);
      return;
    case CM_PARENTSHOWHINTCHANGED:
      TControl::Dispatch(m);
      NotifyControls(CM_PARENTSHOWHINTCHANGED);
      return;
    case CM_ENABLEDCHANGED:
    case CM_VISIBLECHANGED:
    case CM_TEXTCHANGED: Invalidate(); return;
  }
  TControl::Dispatch(m);
}

void TWinControl::DefaultHandler(TMessage& m) {
  // Messages from CM_BASE up are the framework's own and mean nothing to the system. For them, and
  // without a window, Result stays as it was.
  if (handle_ && m.Msg < CM_BASE) m.Result = DefWindowProcW(handle_, m.Msg, m.WParam, m.LParam);
}

}  // namespace vcl
