// Controls: TControl (windowless, drawn by its parent window) and TWinControl (with a
// window of its own), plus the two painting bases TGraphicControl and TCustomControl.
//
// Ownership: the owner (TComponent) frees a control; besides, a windowed control frees
// the children it still holds when it is freed itself (last first). A control
// removes itself from its parent and from the capture and hover records when freed.
//
// Parents: Parent is the windowed control a control is shown in. A windowed control
// keeps two child lists: windowless children (drawn under all windowed ones, last on
// top) and windowed children (z-order of their windows, last on top). Controls(i)
// lists windowless ones first.
//
// Windows are made on demand: Handle() creates the window (CreateParams ->
// CreateWindowHandle), and a control that becomes showing (visible, with a showing
// parent or a foreign ParentWindow) gets one. The window procedure finds its object
// through a window property; exceptions never leave it (Application's handler gets
// them).
//
// Message flow of the mouse: a windowed control's window gets the system's mouse
// message; when the mouse capture or the point belongs to one of its windowless
// children (ControlAtPos, which asks each candidate CM_HITTEST), the message is
// translated into that child's coordinates and performed on it. TControl::WndProc
// notes button state; Dispatch turns the message into MouseDown / MouseMove /
// MouseUp / Click / DblClick with the shift state of the message (KeysToShiftState,
// including ssTouch and ssPen). Controls with csCaptureMouse take the capture on a
// left press (a windowless one through its parent's window: the capture control).
// Entering and leaving: the control under the mouse gets CM_MOUSEENTER and the one it
// left CM_MOUSELEAVE (while a control holds the capture only that one hears of it);
// each forwards the notice to its parents with LParam = the control.
//
// Painting: a windowed control's WM_PAINT paints its own area (PaintWindow, clipped
// off the opaque windowless children) and then each visible windowless child with
// the context's origin moved to the child and clipped to it (WM_PAINT with the
// context in WParam).
//
// Alignment: AlignControls places children with Align set (top, bottom, left, right,
// then client, then custom) inside the client area less Padding, and keeps anchored
// children (Anchors other than left-top) at their distances when the parent resizes.
// DisableAlign/EnableAlign defer it; the last EnableAlign realigns when needed.
#pragma once

#include <windows.h>

#include <vector>

#include "vcl/Canvas.h"
#include "vcl/Component.h"
#include "vcl/ControlTypes.h"
#include "vcl/Margins.h"
#include "vcl/Messages.h"
#include "vcl/Touch.h"

namespace vcl {

class TWinControl;
class TPopupMenu;
class TControlWatch;

struct TCreateParams {
  String Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  WNDCLASSW WindowClass{};
  String WinClassName;
};

class TControl : public TComponent {
  VCL_DECLARE_CLASS(TControl, TComponent)
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // ---- parent and bounds ----
  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* AParent);
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  virtual TRect GetClientRect() const;
  TRect ClientRect() const { return GetClientRect(); }
  int ClientWidth() const { return GetClientRect().Width(); }
  int ClientHeight() const { return GetClientRect().Height(); }
  void SetClientWidth(int v);
  void SetClientHeight(int v);
  virtual TPoint GetClientOrigin() const;  // screen position of the client area
  TPoint ClientOrigin() const { return GetClientOrigin(); }
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  TPoint ClientToParent(TPoint p, TWinControl* AParent = nullptr) const;
  TPoint ParentToClient(TPoint p, TWinControl* AParent = nullptr) const;

  // ---- alignment ----
  TAlign Align() const { return align_; }
  void SetAlign(TAlign v);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors v);
  bool AlignWithMargins() const { return ControlStyle.Contains(csAlignWithMargins); }
  void SetAlignWithMargins(bool v);
  TMargins* Margins() { return &margins_; }
  virtual void RequestAlign();
  // Set while an automatic resize must not rewrite the anchor rules.
  bool AnchorMove = false;
  void UpdateAnchorRules();

  // ---- state and style ----
  TControlState ControlState;
  TControlStyle ControlStyle;
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  virtual bool Showing() const;  // visible, and the parent too
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool v);
  virtual bool IsForm() const { return false; }

  // ---- appearance ----
  TColor Color() const { return color_; }
  // The colour children paint their background from; forms that shade their
  // background (by activity, say) answer the shade.
  virtual TColor GetBackColor() const { return color_; }
  void SetColor(TColor v);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  TFont* Font() { return &font_; }
  void SetFont(TFont* f) { font_.Assign(f); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);
  bool IsFontStored() const { return !parentFont_; }
  bool IsColorStored() const { return !parentColor_; }
  const String& Caption() const { return text_; }
  void SetCaption(const String& v) { SetText(v); }
  const String& Text() const { return text_; }
  virtual void SetText(const String& v);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor v);
  const String& Hint() const { return hint_; }
  void SetHint(const String& v) { hint_ = v; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool v);
  bool IsShowHintStored() const { return !parentShowHint_; }
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* m);
  TTouchManager* Touch() { return &touch_; }
  TDragMode DragMode = dmManual;
  TDragKind DragKind = dkDrag;
  TCursor DragCursor = crDrag;
  // Stored for descendants that size themselves to their content.
  bool AutoSize() const { return autoSize_; }
  virtual void SetAutoSize(bool v) { autoSize_ = v; }

  // The toolkit's members on every control: a canvas, a paint alpha (0..256, 256 is
  // opaque) and a flag word of its own.
  TCanvas* Canvas();
  void SetCanvas(TCanvas* canvas);  // takes ownership; frees the old one
  bool HasCanvas() const { return canvas_ != nullptr; }
  int32_t PaintAlpha = 256;
  uint32_t QuickFlags = 0;

  // ---- messages ----
  LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  virtual void WndProc(TMessage& Message);
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message) {}
  virtual void Broadcast(TMessage& Message) {}  // to the children of a windowed control

  // ---- mouse ----
  bool MouseCapture() const;
  void SetMouseCapture(bool v);
  virtual void MouseWheelHandler(TMessage& Message);
  virtual TPopupMenu* GetPopupMenu() { return popupMenu_; }

  // ---- painting ----
  virtual void Invalidate();
  virtual void Update();
  // The toolkit's operations, in this order after Update.
  virtual void DoTouch() {}
  virtual void Paint() {}
  virtual TRect GetRect_Opacity() const { return {0, 0, width_, height_}; }
  virtual TRect GetRect_Outside() const { return {0, 0, width_, height_}; }
  virtual HRGN GetRgn_BaseClip() { return nullptr; }
  virtual void Repaint();
  void Refresh() { Repaint(); }
  // Invalidates the control's rectangle in its parent's window.
  virtual void InvalidateControl(bool IsVisible, bool IsOpaque);

  // ---- z-order and scaling ----
  virtual void SetZOrder(bool TopMost);
  virtual void SetZOrderPosition(int Position);
  void BringToFront() { SetZOrder(true); }
  void SendToBack() { SetZOrder(false); }
  virtual void ChangeScale(int M, int D);
  void ScaleBy(int M, int D) { ChangeScale(M, D); }

  // ---- gestures ----
  virtual void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled);
  virtual void DoGetGestureOptions(TInteractiveGestures& Gestures, TInteractiveGestureOptions& Options);

  // ---- events ----
  TNotifyEvent OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown, OnMouseWheelUp;
  TContextPopupEvent OnContextPopup;
  TCanResizeEvent OnCanResize;
  TGestureEvent OnGesture;
  TMouseActivateEvent OnMouseActivate;

  // ---- component ----
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  void ReadState(TReader& Reader) override;

  // Called by the framework; descendants override them.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  virtual void DoContextPopup(TPoint MousePos, bool& Handled);
  virtual void Click();
  virtual void DblClick();
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  virtual void Resize();
  virtual bool CanResize(int& NewWidth, int& NewHeight);
  virtual void ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight) {}

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void VisibleChanging() {}
  virtual void SetParentWinControl(TWinControl* p) { parent_ = p; }
  // Moves and sizes without the checks of SetBounds (the window already did it).
  void UpdateBoundsRect(const TRect& r);
  // The parent's realignment and the invalidation after a change of bounds.
  void BoundsChanged(const TRect& oldBounds);
  void SendCancelMode(TControl* Sender);

  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TWinControl* parent_ = nullptr;

 private:
  friend class TWinControl;
  void MouseMessage(TMessage& m, TMouseButton button, bool down, TShiftState extra);
  void WMContextMenu(TMessage& m);
  void CMMouseEnterLeave(TMessage& m, bool enter);
  void CMMouseWheel(TMessage& m);
  void FontChanged(TObject*);
  void MarginsChanged(TObject*);
  TAlign align_ = alNone;
  TAnchors anchors_{akLeft, akTop};
  TPoint anchorRules_;
  TPoint originalParentSize_;
  TMargins margins_;
  TFont font_;
  TTouchManager touch_;
  TCanvas* canvas_ = nullptr;
  TPopupMenu* popupMenu_ = nullptr;
  String text_;
  String hint_;
  TColor color_ = clWindow;
  TCursor cursor_ = crDefault;
  bool visible_ = true;
  bool enabled_ = true;
  bool autoSize_ = false;
  bool parentColor_ = true;
  bool parentFont_ = true;
  bool showHint_ = false;
  bool parentShowHint_ = true;
};

class TWinControl : public TControl {
  VCL_DECLARE_CLASS(TWinControl, TControl)
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // ---- window ----
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded();
  HWND ParentWindow() const { return parentWindow_; }
  void SetParentWindow(HWND h);
  void RecreateWnd();
  void DestroyHandle();
  bool Showing() const override;
  static TWinControl* FromHandle(HWND h);

  // ---- children ----
  int ControlCount() const { return static_cast<int>(controls_.size() + winControls_.size()); }
  TControl* Controls(int index) const;
  int WinControlCount() const { return static_cast<int>(winControls_.size()); }
  int GraphicControlCount() const { return static_cast<int>(controls_.size()); }
  void InsertControl(TControl* c);
  void RemoveControl(TControl* c);
  bool ContainsControl(const TControl* c) const;
  // The topmost child at a client point: windowless ones (and windowed ones when
  // asked), visible, enabled unless AllowDisabled, that answer CM_HITTEST; with
  // AllLevels the search goes on inside a windowed child that was found.
  TControl* ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls = false, bool AllLevels = false);
  void NotifyControls(UINT Msg);

  // ---- alignment ----
  void DisableAlign() { ++alignLevel_; }
  void EnableAlign();
  bool AlignDisabled() const { return alignLevel_ > 0; }
  void Realign();
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  virtual void AdjustClientRect(TRect& Rect);
  virtual TRect GetControlExtents();
  TPadding* Padding() { return &padding_; }
  TAlignPositionEvent OnAlignPosition;
  void AlignControl(TControl* AControl);

  // ---- focus and keys ----
  virtual void SetFocus();
  bool Focused() const;
  virtual bool CanFocus() const;
  bool TabStop = false;
  int TabOrder = -1;
  virtual void GetTabOrderList(std::vector<TWinControl*>& List);
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter, OnExit;
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(wchar_t& Key);
  // Key handling as the window procedure does it (the form's preview first); true
  // when the key was consumed.
  bool DoKeyDown(TMessage& Message);
  bool DoKeyUp(TMessage& Message);
  bool DoKeyPress(TMessage& Message);
  // A form that sees its controls' keys first answers true.
  virtual bool KeyPreviewActive() const { return false; }

  // ---- painting ----
  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  virtual void PaintWindow(HDC DC);
  void PaintHandler(TMessage& Message);
  void PaintControls(HDC DC, TControl* First);
  TBrush* Brush() { return &brush_; }
  bool DockSite = false;
  // The toolkit's second flag word of windowed controls.
  uint32_t QuickFlags2 = 0;

  void SetZOrder(bool TopMost) override;
  void SetZOrderPosition(int Position) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  TRect GetClientRect() const override;
  TPoint GetClientOrigin() const override;
  void ChangeScale(int M, int D) override;
  void SetVisible(bool v) override;
  void SetEnabled(bool v) override;
  void SetText(const String& v) override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  void ReadState(TReader& Reader) override;
  void Broadcast(TMessage& Message) override;
  void UpdateShowing();
  // Gives every windowed child the window and visibility its Showing asks for.
  void UpdateChildrenShowing();

 protected:
  void Loaded() override;
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void CreateWnd();
  virtual void CreateHandle();
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  virtual void ScaleControls(int M, int D);
  void SetParentWinControl(TWinControl* p) override;
  // The window's own message handling that the Dispatch switch reaches.
  void WMPaint(TMessage& m);
  void WMEraseBkgnd(TMessage& m);
  void WMWindowPosChanged(TMessage& m);
  void WMSetCursor(TMessage& m);
  void WMMouseWheel(TMessage& m);
  void WMContextMenuWin(TMessage& m);
  bool IsControlMouseMsg(TMessage& m);

 private:
  friend class TControl;
  friend LRESULT CALLBACK StdWndProc(HWND, UINT, WPARAM, LPARAM);
  void KeyMessage(TMessage& m, int kind);
  void UpdateMouseTracking();
  void BrushChanged(TObject*);
  void PaddingChanged(TObject*);
  void DoAlign(TAlign a, TControl* AControl, TRect& Rect);
  void AnchorChildren();

  HWND handle_ = nullptr;
  HWND parentWindow_ = nullptr;
  std::vector<TControl*> controls_;     // windowless, bottom to top
  std::vector<TWinControl*> winControls_;  // windowed, bottom to top
  int alignLevel_ = 0;
  TPadding padding_;
  TBrush brush_;
  bool showing_ = false;
};

// A windowless control that paints itself (Paint) on its canvas.
class TGraphicControl : public TControl {
  VCL_DECLARE_CLASS(TGraphicControl, TControl)
 public:
  explicit TGraphicControl(TComponent* AOwner);
  void Dispatch(TMessage& Message) override;
};

// A windowed control that paints itself (Paint) on its canvas.
class TCustomControl : public TWinControl {
  VCL_DECLARE_CLASS(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* AOwner);
  void PaintWindow(HDC DC) override;
};

// A weak reference to a control, cleared when the control is freed: code that calls
// out to a handler (which may free the control) checks Alive() before touching it again.
// Watches live on the stack of the user-interface thread.
class TControlWatch {
 public:
  explicit TControlWatch(TControl* c);
  ~TControlWatch();
  TControlWatch(const TControlWatch&) = delete;
  TControlWatch& operator=(const TControlWatch&) = delete;
  bool Alive() const { return control_ != nullptr; }
  TControl* Control() const { return control_; }

 private:
  friend class TControl;
  static void ControlFreed(TControl* c);
  TControl* control_;
  TControlWatch* next_;
};

// ---- lookups shared by controls, forms and the toolkit ----

// The control object of a window of ours (nullptr for foreign windows).
TWinControl* FindControl(HWND h);
// The control of ours whose window lies under a screen point (walking up from the
// window there).
TWinControl* FindVCLWindow(TPoint Pos);
// The control under a screen point, windowless ones included (the drag-target search).
TControl* FindDragTarget(TPoint Pos, bool AllowDisabled);
// The windowed control at the top of a control's parent chain when it is a form.
TWinControl* GetParentFormControl(TControl* c);

// The control that holds the mouse capture (a windowless one through its parent's
// window), and setting it.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* c);
// The control the mouse is over, as last reported by mouse movement.
TControl* MouseControl();
void SetMouseControl(TControl* c);

// The module whose resources and window classes the framework uses.
HINSTANCE FrameworkInstance();

// Where exceptions caught at the window procedure go (Application installs one).
using TExceptionHandler = void (*)(const std::exception& e);
void SetWindowExceptionHandler(TExceptionHandler h);
void HandleWindowException(const std::exception& e);

// The properties of TControl that descendants publish when they choose to, with the
// usual defaults (a descendant may change a default on the returned reference).
namespace props {
template <class T> auto Align(TClassDecl<T>& d) {
  return d.template Enum<&TControl::Align, &TControl::SetAlign>("Align", AlignInfo).Default(alNone);
}
template <class T> auto Anchors(TClassDecl<T>& d) {
  return d.template Set<&TControl::Anchors, &TControl::SetAnchors>("Anchors", AnchorKindInfo)
      .Default(TAnchors{akLeft, akTop});
}
template <class T> auto Caption(TClassDecl<T>& d) {
  return d.template Str<&TControl::Caption, &TControl::SetCaption>("Caption");
}
template <class T> auto Color(TClassDecl<T>& d, TColor def) {
  return d.template Int<&TControl::Color, &TControl::SetColor>("Color", ColorIdents())
      .Default(def)
      .template StoredIf<&TControl::IsColorStored>();
}
template <class T> auto Enabled(TClassDecl<T>& d) {
  return d.template Bool<&TControl::Enabled, &TControl::SetEnabled>("Enabled").Default(true);
}
template <class T> auto Font(TClassDecl<T>& d) {
  return d.template Object<&TControl::Font>("Font").template StoredIf<&TControl::IsFontStored>();
}
template <class T> auto ParentColor(TClassDecl<T>& d, bool def = true) {
  return d.template Bool<&TControl::ParentColor, &TControl::SetParentColor>("ParentColor").Default(def);
}
template <class T> auto ParentFont(TClassDecl<T>& d) {
  return d.template Bool<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont").Default(true);
}
template <class T> auto ParentShowHint(TClassDecl<T>& d, bool def = true) {
  return d.template Bool<&TControl::ParentShowHint, &TControl::SetParentShowHint>("ParentShowHint").Default(def);
}
template <class T> auto PopupMenu(TClassDecl<T>& d) {
  return d.template Ref<&TControl::PopupMenu, &TControl::SetPopupMenu>("PopupMenu");
}
template <class T> auto ShowHint(TClassDecl<T>& d) {
  return d.template Bool<&TControl::ShowHint, &TControl::SetShowHint>("ShowHint")
      .template StoredIf<&TControl::IsShowHintStored>();
}
template <class T> auto Visible(TClassDecl<T>& d) {
  return d.template Bool<&TControl::Visible, &TControl::SetVisible>("Visible").Default(true);
}
template <class T> auto Touch(TClassDecl<T>& d) { return d.template Object<&TControl::Touch>("Touch"); }
template <class T> auto Padding(TClassDecl<T>& d) { return d.template Object<&TWinControl::Padding>("Padding"); }
// The usual mouse events.
template <class T> void MouseEvents(TClassDecl<T>& d) {
  d.template Event<&TControl::OnClick>("OnClick");
  d.template Event<&TControl::OnDblClick>("OnDblClick");
  d.template Event<&TControl::OnMouseDown>("OnMouseDown");
  d.template Event<&TControl::OnMouseMove>("OnMouseMove");
  d.template Event<&TControl::OnMouseUp>("OnMouseUp");
}
}  // namespace props

}  // namespace vcl
