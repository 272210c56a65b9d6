/*
 * Implements forms: top-level windows that fill themselves from form files, show, run modally and
 * close. The constructor registers the form with the screen, AfterConstruction reads and scales it
 * and then fires OnCreate, and BeforeDestruction fires the matching OnDestroy. Showing and hiding
 * a top-level form goes through SetVisible to the CM_SHOWINGCHANGED case of Dispatch, which
 * creates, places and shows the window; ShowModal builds on this and pumps messages until
 * modalResult_ is set. A form with a Parent or ParentWindow is embedded and mostly leaves these
 * matters to TWinControl.
 */
#include "vcl/Forms.h"

#include <algorithm>

#include "vcl/Consts.h"
#include "vcl/FormResources.h"
#include "vcl/Menus.h"
#include "vcl/SysInit.h"

namespace vcl {

VCL_DEFINE_ABSTRACT_CLASS(TCustomForm)
VCL_NO_PROPERTIES(TCustomForm)
VCL_DEFINE_CLASS(TForm)

namespace {
constexpr const char* kBorderStyles[] = {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"};
constexpr const char* kPositions[] = {"poDesigned",     "poDefault",       "poDefaultPosOnly", "poDefaultSizeOnly",
                                      "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"};
constexpr const char* kWindowStates[] = {"wsNormal", "wsMinimized", "wsMaximized"};
constexpr const char* kFormStyles[] = {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"};
constexpr const char* kBorderIcons[] = {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"};
constexpr const char* kDefaultMonitors[] = {"dmDesktop", "dmPrimary", "dmMainForm", "dmActiveForm"};

// What ShowModal needs to undo its disabling: the modal form's own window, null if there is none
// yet, and the windows that were really switched off.
struct TDisabled {
  HWND self;
  std::vector<HWND> windows;
};

// Windows that are hidden or disabled already are not recorded. With nested modal forms the inner
// one thus enables only what it disabled itself, and the windows blocked by the outer one stay
// blocked.
BOOL CALLBACK DisableOther(HWND h, LPARAM data) {
  auto* d = reinterpret_cast<TDisabled*>(data);
  if (h != d->self && IsWindowVisible(h) && IsWindowEnabled(h)) {
    d->windows.push_back(h);
    EnableWindow(h, FALSE);
  }
  // TRUE keeps the enumeration going.
  return TRUE;
}
}  // namespace

const TEnumInfo FormBorderStyleInfo{"TFormBorderStyle", kBorderStyles};
const TEnumInfo PositionInfo{"TPosition", kPositions};
const TEnumInfo WindowStateInfo{"TWindowState", kWindowStates};
const TEnumInfo FormStyleInfo{"TFormStyle", kFormStyles};
const TEnumInfo BorderIconInfo{"TBorderIcon", kBorderIcons};
const TEnumInfo DefaultMonitorInfo{"TDefaultMonitor", kDefaultMonitors};

// The defaults given here have to agree with the state the constructor sets up, such as clBtnFace
// and an invisible form. Width and Height are marked as not stored; the client size, which does
// not depend on the system's frame metrics, is declared without that mark.
void TForm::DeclareProperties(TClassDecl<TForm>& d) {
  d.Int<&TControl::Width, &TControl::SetWidth>("Width").Stored(false);
  d.Int<&TControl::Height, &TControl::SetHeight>("Height").Stored(false);
  d.Ref<&TCustomForm::ActiveControl, &TCustomForm::SetActiveControl>("ActiveControl");
  d.Set<&TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons>("BorderIcons", BorderIconInfo)
      .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
  d.Enum<&TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle>("BorderStyle", FormBorderStyleInfo)
      .Default(bsSizeable);
  props::Caption(d);
  d.Int<&TControl::ClientHeight, &TCustomForm::SetClientHeightProp>("ClientHeight");
  d.Int<&TControl::ClientWidth, &TCustomForm::SetClientWidthProp>("ClientWidth");
  props::Color(d, clBtnFace);
  d.Enum<&TCustomForm::DefaultMonitor, &TCustomForm::DefaultMonitor>("DefaultMonitor", DefaultMonitorInfo)
      .Default(dmActiveForm);
  props::Enabled(d);
  props::Font(d);
  d.Enum<&TCustomForm::FormStyle, &TCustomForm::SetFormStyle>("FormStyle", FormStyleInfo).Default(fsNormal);
  d.Bool<&TCustomForm::KeyPreview, &TCustomForm::KeyPreview>("KeyPreview").Default(false);
  d.Bool<&TCustomForm::OldCreateOrder, &TCustomForm::OldCreateOrder>("OldCreateOrder").Default(false);
  d.Int<&TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch>("PixelsPerInch");
  props::PopupMenu(d);
  d.Enum<&TCustomForm::Position, &TCustomForm::SetPosition>("Position", PositionInfo).Default(poDesigned);
  d.Bool<&TCustomForm::Scaled, &TCustomForm::Scaled>("Scaled").Default(true);
  d.Bool<&TCustomForm::ScreenSnap, &TCustomForm::ScreenSnap>("ScreenSnap").Default(false);
  props::ShowHint(d);
  d.Int<&TCustomForm::SnapBuffer, &TCustomForm::SnapBuffer>("SnapBuffer").Default(10);
  props::Visible(d).Default(false);
  d.Enum<&TCustomForm::WindowState, &TCustomForm::SetWindowState>("WindowState", WindowStateInfo).Default(wsNormal);
  d.Event<&TCustomForm::OnActivate>("OnActivate");
  d.Event<&TControl::OnClick>("OnClick");
  d.Event<&TCustomForm::OnClose>("OnClose");
  d.Event<&TCustomForm::OnCloseQuery>("OnCloseQuery");
  d.Event<&TCustomForm::OnCreate>("OnCreate");
  d.Event<&TControl::OnDblClick>("OnDblClick");
  d.Event<&TCustomForm::OnDestroy>("OnDestroy");
  d.Event<&TCustomForm::OnDeactivate>("OnDeactivate");
  d.Event<&TCustomForm::OnHide>("OnHide");
  d.Event<&TWinControl::OnKeyDown>("OnKeyDown");
  d.Event<&TWinControl::OnKeyPress>("OnKeyPress");
  d.Event<&TWinControl::OnKeyUp>("OnKeyUp");
  d.Event<&TControl::OnMouseDown>("OnMouseDown");
  d.Event<&TControl::OnMouseMove>("OnMouseMove");
  d.Event<&TControl::OnMouseUp>("OnMouseUp");
  d.Event<&TControl::OnMouseWheel>("OnMouseWheel");
  d.Event<&TCustomForm::OnPaint>("OnPaint");
  d.Event<&TControl::OnResize>("OnResize");
  d.Event<&TCustomForm::OnShow>("OnShow");
}

namespace {
// The application and the screen live until the library ends; the plugin's units
// (finalized before this one) have let go of their forms by then.
void FinalizeForms() {
  FreeApplication();
  FreeScreen();
}
TUnitRegistration gFormsUnit("Forms", urPlatformForms, nullptr, &FinalizeForms);
}  // namespace

// Answers null when the control found is not a TCustomForm, so callers must test the result.
TCustomForm* GetParentForm(TControl* c) { return dynamic_cast<TCustomForm*>(GetParentFormControl(c)); }

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  ControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  // The qualified call goes past this class's SetVisible, which would also send CM_SHOWINGCHANGED.
  TControl::SetVisible(false);
  SetParentFont(false);
  SetColor(clBtnFace);
  UpdateBoundsRect({0, 0, 320, 240});
  // Starts at the screen's value, so a form whose files do not set PixelsPerInch is not scaled in
  // AfterConstruction.
  pixelsPerInch_ = Screen()->PixelsPerInch();
  Screen()->AddForm(this);
  AddGlobalRoot(this);
}

// Undoes the two registrations of the constructor. ScreenIfCreated is used because Screen() could
// bring a new screen into being while the library shuts down.
TCustomForm::~TCustomForm() {
  Destroying();
  if (TScreen* s = ScreenIfCreated()) s->RemoveForm(this);
  RemoveGlobalRoot(this);
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
}

// The form files are read here and not in the constructor, where the object does not yet have its
// final class. The order matters: the files supply pixelsPerInch_ and the sizes, scaling needs
// both, and OnCreate then sees the finished form.
void TCustomForm::AfterConstruction() {
  InitInheritedComponent(this, TForm::StaticClass());
  int screen = Screen()->PixelsPerInch();
  if (Scaled && pixelsPerInch_ > 0 && pixelsPerInch_ != screen) {
    // A form designed at 96 and opened on a screen with 120 is scaled by 120/96, so a length of
    // 400 becomes 500. Storing the screen's value afterwards records that the form now matches it.
    ScaleBy(screen, pixelsPerInch_);
    pixelsPerInch_ = screen;
  }
  FormFileRead();
  // Set before DoCreate: from here on BeforeDestruction owes the form an OnDestroy. If reading the
  // form files raises, the flag stays false and neither event fires.
  created_ = true;
  DoCreate();
}

// Runs while the object is still whole, so OnDestroy can use the form and its components. Clearing
// the flag first keeps the event from firing twice.
void TCustomForm::BeforeDestruction() {
  if (created_) {
    created_ = false;
    DoDestroy();
  }
  TWinControl::BeforeDestruction();
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

void TCustomForm::DoShow() {
  // Set before the handler runs, so that a CM_SHOWINGCHANGED arriving during OnShow does not fire
  // the event again.
  shown_ = true;
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  shown_ = false;
  if (OnHide) OnHide(this);
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

// Action is both input and output: Close passes caHide in, and the handler may replace it.
void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

// ---- styles and size -----------------------------------------------------------------------

void TCustomForm::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  // An embedded form stays the child window that TWinControl has described, without frame or
  // caption from here. FrameSize calls this method just to learn the styles, so it must not change
  // the form.
  if (Parent() || ParentWindow()) return;
  p.Style &= ~static_cast<DWORD>(WS_CHILD | WS_GROUP | WS_TABSTOP | WS_VISIBLE);
  // With WS_CHILD removed, WndParent means the owner: Windows keeps an owned window above its
  // owner and hides it when the owner is minimized. The main form is given no owner here.
  if (Application()->MainForm() != this) p.WndParent = Application()->MainFormHandle();
  // Only these two styles get minimize and maximize boxes, whatever BorderIcons contains.
  bool icons = borderStyle_ == bsSingle || borderStyle_ == bsSizeable;
  switch (borderStyle_) {
    case bsNone: p.Style |= WS_POPUP; break;
    case bsSingle: p.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable: p.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      p.Style |= WS_POPUP | WS_CAPTION;
      p.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
    case bsToolWindow:
      p.Style |= WS_CAPTION;
      p.ExStyle |= WS_EX_TOOLWINDOW;
      break;
    case bsSizeToolWin:
      p.Style |= WS_CAPTION | WS_THICKFRAME;
      p.ExStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  if (borderStyle_ != bsNone && borderIcons_.Contains(biSystemMenu)) p.Style |= WS_SYSMENU;
  if (icons && borderIcons_.Contains(biMinimize)) p.Style |= WS_MINIMIZEBOX;
  if (icons && borderIcons_.Contains(biMaximize)) p.Style |= WS_MAXIMIZEBOX;
  if (formStyle_ == fsStayOnTop) p.ExStyle |= WS_EX_TOPMOST;
  // CW_USEDEFAULT works for overlapped windows only, so bsNone and bsDialog, which are popups,
  // keep their explicit position and size.
  if (!(p.Style & WS_POPUP)) {
    if (position_ == poDefault || position_ == poDefaultPosOnly) p.X = p.Y = CW_USEDEFAULT;
    if (position_ == poDefault || position_ == poDefaultSizeOnly) p.Width = p.Height = CW_USEDEFAULT;
  }
}

void TCustomForm::FrameSize(int& dx, int& dy) const {
  dx = dy = 0;
  if (Parent() || ParentWindow()) return;
  TCreateParams p;
  const_cast<TCustomForm*>(this)->CreateParams(p);
  // Without a border of any kind the frame is empty whatever the system's metrics (and
  // the system is not asked: this runs many times while a form is read).
  constexpr DWORD kFramed = WS_BORDER | WS_DLGFRAME | WS_THICKFRAME;
  constexpr DWORD kFramedEx = WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_WINDOWEDGE;
  if (!(p.Style & kFramed) && !(p.ExStyle & kFramedEx)) return;
  // Starting from an empty rectangle, what comes back is the frame alone. If the system answers
  // (-8, -31, 8, 8), dx is 16 and dy is 39. FALSE means that no menu bar is counted.
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, p.Style, FALSE, p.ExStyle);
  dx = r.right - r.left;
  dy = r.bottom - r.top;
}

// Before the window exists the client area is worked out from the outer size: 320 by 240 with a
// frame of 16 by 39 leaves 304 by 201. It never goes below zero.
TRect TCustomForm::GetClientRect() const {
  if (HandleAllocated() || Parent() || ParentWindow()) return TWinControl::GetClientRect();
  int dx, dy;
  FrameSize(dx, dy);
  return {0, 0, std::max(0, Width() - dx), std::max(0, Height() - dy)};
}

void TCustomForm::SetClientSize(int w, int h) {
  // The present difference between outer and client size is taken as the frame. With 16 by 39, a
  // client size of 500 by 400 asks for bounds of 516 by 439.
  int dx = Width() - ClientWidth(), dy = Height() - ClientHeight();
  SetBounds(Left(), Top(), w + dx, h + dy);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
  if (v == borderStyle_) return;
  // Read before the style changes, because the client size depends on the frame. Setting it again
  // afterwards lets the outer size change and keeps the contents' room.
  int cw = ClientWidth(), ch = ClientHeight();
  borderStyle_ = v;
  RecreateWnd();
  SetClientSize(cw, ch);
}

void TCustomForm::SetBorderIcons(TBorderIcons v) {
  if (v == borderIcons_) return;
  borderIcons_ = v;
  // CreateParams turns the icons into window styles, so an existing window has to be made anew.
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle v) {
  if (v == formStyle_) return;
  formStyle_ = v;
  // An existing window just moves into or out of the topmost band. If there is none yet,
  // CreateParams will read formStyle_ later.
  if (HandleAllocated() && !Parent())
    SetWindowPos(Handle(), v == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The user can minimize or maximize a visible window without passing through SetWindowState, so
// the window itself is asked. While it is hidden, the stored state answers: the one to be used on
// the next show.
TWindowState TCustomForm::WindowState() const {
  if (HandleAllocated() && IsWindowVisible(const_cast<TCustomForm*>(this)->Handle())) {
    HWND h = const_cast<TCustomForm*>(this)->Handle();
    if (IsIconic(h)) return wsMinimized;
    if (IsZoomed(h)) return wsMaximized;
    return wsNormal;
  }
  return windowState_;
}

void TCustomForm::SetWindowState(TWindowState v) {
  windowState_ = v;
  if (HandleAllocated() && Visible()) {
    // Indexed by the state, so the order must be that of wsNormal, wsMinimized and wsMaximized.
    // The same holds for the table in Dispatch.
    static const int cmds[] = {SW_RESTORE, SW_MINIMIZE, SW_MAXIMIZE};
    ShowWindow(Handle(), cmds[v]);
  }
}

// ---- showing -------------------------------------------------------------------------------

void TCustomForm::ApplyPosition() {
  // Places a form once only; after that, hiding and showing leaves it where the user moved it. The
  // flag is set even for positions that need no work here.
  if (positioned_ || Parent() || ParentWindow()) return;
  positioned_ = true;
  TRect area;
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter: area = Screen()->MonitorFromWindow(Handle()).WorkareaRect; break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      TCustomForm* other = position_ == poMainFormCenter ? Application()->MainForm() : dynamic_cast<TCustomForm*>(Owner());
      // Falls back to the work area when there is no such form, when the owner is not a form, or
      // when the form would be centred on itself.
      area = other && other != this ? other->BoundsRect() : Screen()->WorkAreaRect();
      break;
    }
    default: return;
  }
  // Half the spare room goes on each side: a 320 by 240 form in an area of 1920 by 1040 at the
  // origin lands at 800, 400. For a form larger than the area the offset is negative and it sticks
  // out evenly.
  SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(), Height());
}

void TCustomForm::SetVisible(bool v) {
  if (Parent() || ParentWindow()) {
    TWinControl::SetVisible(v);
    return;
  }
  if (v == Visible()) return;
  TControl::SetVisible(v);
  Perform(CM_SHOWINGCHANGED, 0, 0);
}

// SetVisible does nothing for a form that is visible already, so bringing it to the front is a
// step of its own.
void TCustomForm::Show() {
  SetVisible(true);
  if (HandleAllocated() && !Parent() && !ParentWindow()) BringToFront();
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::SetZOrder(bool TopMost) {
  if (Parent() || ParentWindow()) return TWinControl::SetZOrder(TopMost);
  if (HandleAllocated())
    SetWindowPos(Handle(), TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Needs a hidden, enabled form. Returns the first result that CloseQuery lets pass; an exception
// from a handler ends the loop and is passed on after the other windows have been enabled again.
TModalResult TCustomForm::ShowModal() {
  if (Visible() || !Enabled()) throw EInvalidOperation(L"Cannot make a visible window modal");
  // Cleared before Show, so that a result left from an earlier run does not end the loop at once,
  // while one set in OnShow still counts.
  modalResult_ = mrNone;
  Application()->ModalStarted();
  TDisabled disabled{HandleAllocated() ? Handle() : nullptr, {}};
  // Done before Show: the form's own window is still hidden or not yet created, and windows
  // created from now on, such as those of a nested dialog, stay enabled.
  EnumThreadWindows(GetCurrentThreadId(), &DisableOther, reinterpret_cast<LPARAM>(&disabled));
  auto restore = [&] {
    isModal_ = false;
    for (HWND h : disabled.windows)
      if (IsWindow(h)) EnableWindow(h, TRUE);
    Application()->ModalFinished();
  };
  isModal_ = true;
  try {
    Show();
    while (modalResult_ == mrNone) {
      Application()->HandleMessage();
      if (Application()->Terminated()) modalResult_ = mrCancel;
      // A refusal resets the result, and the loop goes on as if nobody had tried to close the
      // form.
      if (modalResult_ != mrNone && !CloseQuery()) modalResult_ = mrNone;
    }
    Hide();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return modalResult_;
}

bool TCustomForm::CloseQuery() {
  bool ok = true;
  if (OnCloseQuery) OnCloseQuery(this, ok);
  return ok;
}

void TCustomForm::Close() {
  // A running modal form only gets its result here. The loop in ShowModal then asks CloseQuery and
  // hides the form; asking here too would put the question to the user twice.
  if (Application()->ModalLevel() > 0 && Visible() && modalResult_ == mrNone && isModal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  switch (action) {
    case caNone: return;
    case caHide: Hide(); return;
    case caMinimize: SetWindowState(wsMinimized); return;
    case caFree: Release(); return;
  }
}

// Posted, not carried out at once, so that the handler that called it, often one of the form's
// own, can finish before Dispatch frees the object.
void TCustomForm::Release() { PostMessageW(Handle(), CM_RELEASE, 0, 0); }

// Windows may report the same state more than once; the flag lets only real changes through to the
// events.
void TCustomForm::SetActive(bool on) {
  if (on == active_) return;
  active_ = on;
  Perform(on ? CM_ACTIVATE : CM_DEACTIVATE, 0, 0);
  if (on)
    Screen()->SetActiveForm(this);
  else if (Screen()->ActiveForm() == this)
    Screen()->SetActiveForm(nullptr);
}

void TCustomForm::SetActiveControl(TWinControl* c) {
  if (c == activeControl_) return;
  // The form itself, or a control outside it, cannot be the active control. Null is allowed and
  // clears it.
  if (c && (c == this || !ContainsControl(c))) throw EInvalidOperation(L"Invalid control for the active control");
  // The form asks to be told when its active control is freed, and Notification then clears the
  // pointer. Every change of activeControl_ must move this request along, as the CM_FOCUSCHANGED
  // case does too.
  if (activeControl_) activeControl_->RemoveFreeNotification(this);
  activeControl_ = c;
  if (c) c->FreeNotification(this);
  // In an inactive form, or while it is being read, the control is just remembered; WM_SETFOCUS
  // passes the focus on to it later.
  if (c && active_ && c->CanFocus() && !IsLoading()) c->SetFocus();
}

void TCustomForm::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(msg::CannotFocus);
  if (activeControl_ && activeControl_->CanFocus())
    activeControl_->SetFocus();
  else
    ::SetFocus(Handle());
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == activeControl_) activeControl_ = nullptr;
}

// Passes the wheel on to the active control, wherever the pointer is, and hands that control's
// result back to the sender.
void TCustomForm::MouseWheelHandler(TMessage& Message) {
  if (activeControl_ && activeControl_ != this)
    Message.Result = activeControl_->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
  else
    Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

void TCustomForm::GetChildren(TGetChildProc Proc, TComponent* Root) {
  if (Root == this)
    for (int i = 0; i < ComponentCount(); ++i) {
      TComponent* c = Components(i);
      // Passes on the components owned by the form that have no parent, such as non-visual ones.
      // Controls with a parent are reached through that parent, so they must be left out here or
      // they would turn up twice.
      if (!c->HasParent() || !c->GetParentComponent()) Proc(c);
    }
  TWinControl::GetChildren(Proc, Root);
}

void TCustomForm::ChangeScale(int M, int D) {
  if (M == D) return;
  // A form keeps its place on the screen; its client area and contents scale.
  int l = Left(), t = Top(), cw = ClientWidth(), ch = ClientHeight();
  TWinControl::ChangeScale(M, D);
  SetBounds(l, t, Width(), Height());
  // Computed from the client size saved above, since the system's frame does not grow by M/D. With
  // 120/96 a client width of 304 becomes 380, and the frame is added unscaled.
  SetClientSize(MulDiv(cw, M, D), MulDiv(ch, M, D));
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::PaintWindow(HDC DC) {
  // The canvas draws on the DC of this paint request as long as lend is in scope, so Paint has to
  // run inside it.
  TCanvasDCScope lend(Canvas(), DC);
  Paint();
}

void TCustomForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_ACTIVATE:
      // Comes first, so that Windows has done its own activation work, including the focus, before
      // the form's events run. The state is in the low word only; the high word tells whether the
      // window is minimized.
      DefaultHandler(m);
      SetActive(LOWORD(m.WParam) != WA_INACTIVE);
      return;
    case WM_CLOSE: Close(); return;
    // The form no longer exists after this call, so nothing may touch a member between here and
    // the return.
    case CM_RELEASE: TObject::Free(this); return;
    case CM_ACTIVATE: Activate(); return;
    case CM_DEACTIVATE: Deactivate(); return;
    case CM_FOCUSCHANGED: {
      auto* c = reinterpret_cast<TWinControl*>(m.LParam);
      if (c && c != this && ContainsControl(c)) {
        // The focus has moved already, so the control is only recorded. Going through
        // SetActiveControl could set the focus a second time.
        if (activeControl_ != c) {
          if (activeControl_) activeControl_->RemoveFreeNotification(this);
          activeControl_ = c;
          c->FreeNotification(this);
        }
        Screen()->SetActiveControl(c);
      }
      return;
    }
    case WM_SETFOCUS:
      if (activeControl_ && activeControl_->CanFocus() && activeControl_->HandleAllocated()) {
        activeControl_->SetFocus();
        return;
      }
      TWinControl::Dispatch(m);
      return;
    case CM_SHOWINGCHANGED:
      if (Parent() || ParentWindow()) {
        TWinControl::Dispatch(m);
        // shown_ is compared with the real state, so an embedded form fires OnShow and OnHide only
        // when its showing has changed.
        if (Showing() && !shown_)
          DoShow();
        else if (!Showing() && shown_)
          DoHide();
        return;
      }
      if (Visible()) {
        // The window must exist before the children are updated and before ApplyPosition asks for
        // its monitor.
        HandleNeeded();
        // Children made visible while the form's window was hidden have no window yet
        // (or a hidden one): they show with the form.
        UpdateChildrenShowing();
        if (!shown_) {
          // Placing the form and OnShow both come before ShowWindow, so the window appears in its
          // final place with the handler's changes made. The stored windowState_ then decides
          // whether it opens normal, minimized or maximized.
          ApplyPosition();
          DoShow();
        }
        if (!IsWindowVisible(Handle())) {
          static const int cmds[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
          ShowWindow(Handle(), cmds[windowState_]);
        }
      } else {
        if (shown_) DoHide();
        if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
      }
      return;
  }
  TWinControl::Dispatch(m);
}

}  // namespace vcl
