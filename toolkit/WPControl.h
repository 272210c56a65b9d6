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
// click on a frame. TPluginSupportForm is the hidden container of a plugin editor: its
// panel moves into the host's window (EmbedControl) and back (ReclaimControl).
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
