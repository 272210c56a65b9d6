// Panels and forms that carry the toolkit's controls.
//
// TWPControl is a windowed panel that paints a wallpaper bitmap behind its children,
// tiled nine-slice style (corners and margins once, the middle repeated, never
// stretched) or, without a wallpaper, a plain colour; it can draw a non-client frame
// of its own and keep child forms glued to its right and bottom edges when it grows.
// The client painting starts the wallpaper at (-WindowBorder.Left, -WindowBorder.Top)
// and the frame painting at (0, 0), so frame and client show one continuous picture.
// TWPControlForm fills a form (the plugin editor's panel): it and all its windowless
// children paint into one bitmap, keys it does not consume go on to its parent window
// (the host's, once embedded), and the wheel goes to the control under the mouse.
//
// TCustomWPForm replaces the system frame by a border of its own (NCBorder), with its
// own hit testing, size limits (MinMax, in client pixels inside the border), sizing
// grid (SizingSnap) and snapping to other forms and the screen's edges; it can be
// collapsed to CaptionSize and paints through the toolkit canvas. TUnpaintedWPForm adds
// child-form focus, the caption-control hook and cancelling a modal loop by a right
// click on a frame. TVectorForm and TChildVectorForm have no system frame at all: their
// border is padding inside a client area that is the whole window, and they move and
// size themselves (the glass popup forms of GlassForm.h derive from them).
// TPluginSupportForm is the hidden container of a plugin editor: its panel moves into the
// host's window (EmbedControl) and back (ReclaimControl).
//
// Everything runs on the thread that owns the windows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "graphics/DIBmp.h"
#include "toolkit/QuickControls.h"
#include "vcl/Forms.h"

namespace vantor {

using vcl::TControlWatch;
using vcl::TPoint;

// ---- Options shared by panels and forms ----
enum TWPControlOption : uint8_t {
  wpPlainBackground, wpNoFlickerSizing, wpWheelOnCapture, wpSnapChildren, wpNoBorderAnimOnShow, wpNoFocusAnim,
  wpNoGlass, wpNoBlur, wpNoMaximizedBorder, wpSnapHResize, wpSnapVResize, wpMovable, wpNoMoveFromClient,
};
using TWPControlOptions = vcl::TSet<TWPControlOption>;
extern const vcl::TEnumInfo WPControlOptionInfo;

// ---- Wallpaper tiling ----
struct TWallPaperTiling {
  TDIBmp* Bitmap = nullptr;
  TRect Border;            // fixed margins of the bitmap (nine-slice insets)
  TPoint Offset;           // where the bitmap's origin lies relative to the painted area
  TControl* Control = nullptr;  // its Color (or brush) is the fill without a bitmap
};

// The copies that tile a W x H area whose clip ends at ClipR, ClipB: each call gets the
// source rectangle in the bitmap and the destination point. Stops when a step would
// not advance (margins as wide as the bitmap), so it always ends.
void ForEachWallPaperTile(const TWallPaperTiling& Tiling, int W, int H, int ClipR, int ClipB, bool StopAbove,
                          const std::function<void(const TRect& Src, int X, int Y)>& Copy);
// Into a toolkit bitmap (its clip rectangle in force): the fill without a wallpaper
// uses Opacity (0..256).
void TileWallPaper(const TWallPaperTiling& Tiling, TDIB& Dest, int W, int H, int Opacity);
// Into a device context (its clip box in force).
void TileWallPaper(const TWallPaperTiling& Tiling, HDC DC, int W, int H);

// The shading distance of the frame's bevel lines for a colour (red in the low byte).
int FrameShadeDistance(vcl::TColor Color);

// ---- TWPControl ----
class TWPControl : public TExtraQuickCustomControl {
  VCL_DECLARE_CLASS(TWPControl, TExtraQuickCustomControl)
 public:
  explicit TWPControl(vcl::TComponent* AOwner);
  ~TWPControl() override;

  TWPControlOptions Options() const { return options_; }
  void SetOptions(TWPControlOptions Value) { options_ = Value; }
  const TRect& WindowBorder() const { return windowBorder_; }
  void SetWindowBorder(const TRect& Value);
  const TRect& Border() const { return tiling_.Border; }
  void SetBorder(const TRect& Value);
  TPoint Offset() const { return tiling_.Offset; }
  TDIBmp* WallPaper() const { return tiling_.Bitmap; }
  void SetWallPaper(TDIBmp* Value);  // copies the content; never takes the object
  const TWallPaperTiling& Tiling() const { return tiling_; }
  int GetFillAlpha() const { return FillAlpha; }
  void SetFillAlpha(int Value);
  bool HasWallPaper() const { return tiling_.Bitmap && !tiling_.Bitmap->Empty(); }

  vcl::TNotifyEvent OnMove, OnPaint;

  void Paint() override;
  void ChangeScale(int M, int D) override;

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;

 private:
  void WallPaperChanged(vcl::TObject*);
  void PaintFrame(HRGN Update);
  void SnapChildForms(const WINDOWPOS& Pos);
  TWPControlOptions options_;
  TRect windowBorder_;
  TWallPaperTiling tiling_;
};

// ---- TWPControlForm ----
class TWPControlForm : public TWPControl {
  VCL_DECLARE_CLASS(TWPControlForm, TWPControl)
 public:
  explicit TWPControlForm(vcl::TComponent* AOwner);
  void MouseWheelHandler(TMessage& Message) override;

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void KeyMessage(TMessage& Message, bool Down);
  // A key that CN_KEYDOWN/CN_KEYUP already offered to the events and left unconsumed:
  // the window message that follows for it does not fire them a second time.
  UINT offeredMsg_ = 0;
  WPARAM offeredKey_ = 0;
  LPARAM offeredData_ = 0;
};

// ---- TCustomWPForm ----
class TCustomWPForm : public vcl::TForm {
  VCL_DECLARE_CLASS(TCustomWPForm, vcl::TForm)
 public:
  explicit TCustomWPForm(vcl::TComponent* AOwner);
  ~TCustomWPForm() override;

  TWPControlOptions Options() const { return options_; }
  void SetOptions(TWPControlOptions Value) { options_ = Value; }
  const TRect& WindowBorderRect() const { return windowBorder_; }
  const TRect& NCBorder() const { return ncBorder_; }
  bool UseWindowBorder() const { return useWindowBorder_; }
  const TRect& MinMax() const { return minMax_; }
  void SetMinMax(const TRect& Value);
  void SetDirectMinMax(const TRect& Value) { minMax_ = Value; }
  void ResetMinMax();
  TPoint SizingSnap() const { return sizingSnap_; }
  void SetSizingSnap(TPoint Value);
  TPoint CaptionSize() const { return captionSize_; }
  void SetCaptionSize(TPoint Value) { captionSize_ = Value; }
  bool Captionized();
  void SetCaptionized(bool Value) { Captionize(Value, false); }
  bool Maximized() const { return WindowState() == vcl::wsMaximized; }
  void SetMaximizedProp(bool Value) { SetMaximized(Value); }
  TQuickFlags CanvasFlags() const { return canvasFlags_; }
  void SetCanvasFlags(TQuickFlags Value);
  TPoint RestoreSize() const { return restoreSize_; }
  TPoint LastBorderOrigin() const { return lastBorderOrigin_; }
  void SetLastBorderOrigin(TPoint Value) { lastBorderOrigin_ = Value; }
  bool ShowNoActivate = false;

  // Introduced operations, in this order.
  virtual void UpdateFrame();
  virtual void ApplyBorder(bool Use);
  virtual void SetWindowBorder(const TRect& Value);
  virtual void GetInnerRect(TRect& R);
  virtual void UpdateWindowStyles();
  virtual bool IsHitTestVisible() const { return canvasFlags_ & qfSolid; }
  virtual bool CanBeCurrent() const { return Visible(); }
  virtual void StoreRestoreSize();
  virtual void Captionize(bool Value, bool KeepRight);
  virtual void SetMaximized(bool Value);
  virtual void ConstrainPosition(int& Left, int& Top, int Height, int Width);
  virtual int MakeCurrent();
  virtual void FocusAsChild();

  // Window bounds such that the area inside NCBorder gets these values; kKeep keeps
  // the current left or top.
  static constexpr int kKeep = 2147483647;
  void SetInnerBounds(int InnerLeft, int InnerTop, int InnerWidth, int InnerHeight);
  // 2 when the window is maximized (the placement's normal rectangle is used), else 0.
  int GetNormalInnerBounds(TRect& R);
  void SetNormalInnerBounds(int Left, int Top, int Width, int Height);
  void RedrawOutside(const TRect& R);
  void RedrawFrame();
  // The sizing rules for a proposed window rectangle R and a sizing edge (0 moves,
  // 1 left, 2 right, 3 top, 4 top-left, 5 top-right, 6 bottom, 7 bottom-left,
  // 8 bottom-right): limits, snapping to other forms and the area's edges, the grid.
  void SnapBounds(int Edge, TRect& R);
  // The answer of WM_NCHITTEST for a point in window coordinates.
  int HitTestAt(int X, int Y) const;

  bool CanResize(int& NewWidth, int& NewHeight) override;
  void ConstrainedResize(int&, int&, int&, int&) override {}
  void SetZOrder(bool TopMost) override;
  void SetZOrderPosition(int Position) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void ChangeScale(int M, int D) override;
  void MouseWheelHandler(TMessage& Message) override;
  void DoGetGestureOptions(vcl::TInteractiveGestures& Gestures, vcl::TInteractiveGestureOptions& Options) override;

  // The form recorded by MakeCurrent (or a deactivated unpainted form), or nullptr.
  static TCustomWPForm* CurrentWPForm();

 protected:
  void CreateWindowHandle(const vcl::TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  static void SetCurrentWPForm(TCustomWPForm* Form);
  bool IsFixedSize() const { return minMax_.Left == minMax_.Right && minMax_.Top == minMax_.Bottom; }
  bool IsResizableWithBorder() const;

 private:
  void WMWindowPosChanging(TMessage& m);
  void WMNCCalcSize(TMessage& m);
  void WMSizing(TMessage& m);
  bool TouchHitTest(TMessage& m);
  TRect SnapArea() const;
  TRect windowBorder_;
  TRect ncBorder_;
  TPoint lastBorderOrigin_;
  bool useWindowBorder_ = true;
  TRect minMax_{0, 0, 8192, 8192};
  TPoint sizingSnap_{1, 1};
  TPoint captionSize_{0, 0};
  TWPControlOptions options_{wpPlainBackground, wpMovable};
  TQuickFlags canvasFlags_ = qfSolid;
  TPoint restoreSize_;
};

// ---- TUnpaintedWPForm ----
class TUnpaintedWPForm : public TCustomWPForm {
  VCL_DECLARE_CLASS(TUnpaintedWPForm, TCustomWPForm)
 public:
  explicit TUnpaintedWPForm(vcl::TComponent* AOwner);
  ~TUnpaintedWPForm() override;

  TControl* CaptionControl() const { return captionControl_; }
  void SetCaptionControl(TControl* Value);
  bool CancelModalOnNCRightClick = true;

  vcl::TModalResult ShowModal() override;
  void SetFocus() override;
  void GetTabOrderList(std::vector<TWinControl*>& List) override;

 protected:
  void DoShow() override;
  void DoHide() override;
  void Deactivate() override;
  void Dispatch(TMessage& Message) override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  TControl* captionControl_ = nullptr;
};

// ---- TVectorForm, TChildVectorForm ----
//
// Forms without any system frame: their border (NCBorder) lies inside the client area
// and becomes the form's Padding, so the children keep their place inside it; the form
// moves and sizes itself from mouse, touch and gestures, fades an activity value when
// activated or deactivated, sweeps a border animation when shown and asks the desktop
// window manager (where there is one) for a glass frame so that its bitmap's alpha is
// composited. Animations run on the shared animation timer and stop once settled.
enum TVectorFormStyle : uint8_t { fsSober, fsFlat };
extern const vcl::TEnumInfo VectorFormStyleInfo;

// Sent to a vector form's caption control whenever the form's activity moves: LParam is
// the activity in 1/65536 (0 inactive .. 65536 active).
inline constexpr UINT CM_CAPTIONACTIVITY = vcl::CM_BASE + 0x200;

class TVectorForm : public TUnpaintedWPForm {
  VCL_DECLARE_CLASS(TVectorForm, TUnpaintedWPForm)
 public:
  explicit TVectorForm(vcl::TComponent* AOwner);
  ~TVectorForm() override;

  TVectorFormStyle Style() const { return style_; }
  void SetStyle(TVectorFormStyle Value);
  vcl::TNotifyEvent OnFocusFX;

  bool BorderHot = false;    // a resize drag runs (SetBorderHot)
  float BorderGlow = 0;      // 0..1, follows BorderHot
  int GlassState = 0;        // bit 0: frame extended; bit 1: blur-behind to be switched off
  int DragZone = 0;          // zone of the last resize drag, 1..8
  TPoint CaptionOffset[2];   // the caption control's margins: normal, maximized
  TPoint DragOffset;
  int DragState = -2;        // -2 none, -1 moving, 0 waiting for the threshold, 1..8 sizing
  vcl::TColor HighlightColor = 0;
  vcl::TColor GlowColor = 0;
  float Activity = 0;        // 0..1, 1 when active
  float BorderAnim = 1;      // 0..1, 1 when the show sweep is over
  int InactiveLift = 4;      // how much lighter the background gets when inactive
  bool SheetOfGlass = false; // the glass frame covers the whole window

  // Added operations, in this order.
  // The zone under a client point: 0 move, 1 left, 2 right, 3 top, 4 top-left,
  // 5 top-right, 6 bottom, 7 bottom-left, 8 bottom-right (plus 256 on the grip), -2
  // when the client area does not move the form.
  virtual int BorderZoneAt(int X, int Y);
  // One step of the running move or size drag to the point (X, Y) of Sender's client
  // area (Sender a control; else the point is this form's).
  virtual void DragFrame(vcl::TObject* Sender, vcl::TShiftState Shift, int Y, int X);

  // A move or size drag of this form, started from Form (this form or another whose
  // press it hands over) in Zone at Form's client point (X, Y).
  void StartDrag(TCustomWPForm* Form, vcl::TShiftState Shift, int Zone, int Y, int X);
  void EndDrag();
  void SetBorderHot(bool Value);
  void UpdateGlass(bool Force);
  // The background's opacity (0..256) for the glass state and the activity.
  int BackgroundOpacity() const;
  // The activity colour: Color lifted by InactiveLift while inactive.
  vcl::TColor GetBackColor() const override;
  static vcl::TCursor ZoneCursor(int Zone);
  // One animation step of Milliseconds (the shared timer's ticks call it); false once
  // every animated value has settled, and then the ticks stop.
  bool AnimationStep(double Milliseconds);
  bool Animating() const { return animating_; }
  // Starts the animation ticks (or settles the values at once without a timer).
  void StartAnimationTicks();

  void UpdateFrame() override {}
  void ApplyBorder(bool Use) override;
  void SetWindowBorder(const TRect& Value) override;
  void GetInnerRect(TRect& R) override;
  void StoreRestoreSize() override;
  void SetMaximized(bool Value) override;
  TRect GetClientRect() const override;
  void ChangeScale(int M, int D) override;
  void Paint() override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void DoGesture(const vcl::TGestureEventInfo& EventInfo, bool& Handled) override;

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void CreateWnd() override;
  void Activate() override;
  void Deactivate() override;
  void Dispatch(TMessage& Message) override;
  // Set by the glass popup forms: they take the glass frame whatever the process-wide
  // switches say.
  bool glassPopup_ = false;

 private:
  void StopAnimationTicks();
  void BroadcastColor();
  void RedrawBorderStrips();
  void ColorChanged();
  void ShowingChanged();
  bool TabletGestureStatus(TMessage& Message);
  TVectorFormStyle style_ = fsSober;
  bool animating_ = false;
  bool paintingCopy_ = false;
};

class TChildVectorForm : public TVectorForm {
  VCL_DECLARE_CLASS(TChildVectorForm, TVectorForm)
 public:
  explicit TChildVectorForm(vcl::TComponent* AOwner);

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void ChildSetFocus();
};

// ---- TPluginSupportForm ----
class TPluginSupportForm : public TCustomWPForm {
  VCL_DECLARE_CLASS(TPluginSupportForm, TCustomWPForm)
 public:
  explicit TPluginSupportForm(vcl::TComponent* AOwner);

  void WndProc(TMessage& Message) override;
  void Paint() override;
  void SetFocus() override;
  void ConstrainPosition(int& Left, int& Top, int Height, int Width) override {}
  void MouseWheelHandler(TMessage& Message) override;

 protected:
  void Dispatch(TMessage& Message) override;
};

// Moves Control into a foreign window (shown), or out of every window (hidden) for 0.
void EmbedControl(TWinControl* Control, HWND ParentWnd);
// Moves Control back into Wnd, or into Container's window when one is given. The
// control stays visible, inside what is usually a hidden window.
void ReclaimControl(TWinControl* Control, HWND Wnd, TWinControl* Container);

// The union of the monitors' work areas, taken once.
TRect VirtualWorkArea();

}  // namespace vantor
