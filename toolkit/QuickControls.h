// The common base of every toolkit control: the windowless TQuickGraphicControl, the
// windowed TQuickWinControl with its painting descendants TQuickCustomControl and
// TExtraQuickCustomControl, the canvas TQuickControlCanvasEx they all paint through and
// the paint list TQuickPaintList.
//
// Paint roots. One window of a tree (a panel or form with qfPaintRoot) paints
// everything inside it, windowed toolkit children included. Its paint list says which
// control covers which part of the window, front to back, with what opaque controls
// hide already subtracted (GetRect_Opacity). A root paint replays the list back to
// front into one scratch bitmap the size of the damaged area and puts that on the
// screen in one blit. Windowed toolkit children that are not roots validate their own
// WM_PAINT and leave the work to the root. Invalidation travels up to the root and is
// cut to the visible region of the control's record, so a hidden control repaints
// nothing. The list is rebuilt lazily after any change of bounds, visibility,
// z-order, children, flags or alpha.
//
// How a descendant paints. Override Paint(). When the canvas holds a bitmap
// (QuickCanvas()->DIB, set only during a paint) draw into it in the control's own
// coordinates: (0, 0) is the control's top-left whatever the bitmap's real size, and
// the bitmap's clip rectangle is the part to be drawn (never paint outside it; it may
// be smaller than the control). Pixels are 32-bit premultiplied (TDIBColor, alpha in
// the high byte). The canvas's device context (Canvas()->Handle(), the bitmap's own
// context unless qfKeepCanvasHandle) has its window origin set so that the same
// coordinates apply for GDI calls. Without a bitmap (qfNoFlicker off and no root) the
// canvas holds the device context only. Paint never decides its own opacity: the
// control's PaintAlpha (0..256) is applied by the painter, which gives a translucent
// control a copy of what lies below and cross-fades the result; during the second
// pass of a qfOverlay control QuickCanvas()->InOverlayPass is true. Sizes are designed
// at 96 pixels per inch and converted with QuickCanvas()->DispMetrics. A control that
// does not fill its whole rectangle overrides GetRect_Opacity (only what it returns
// hides the controls below; return an empty rectangle when nothing is certain), and a
// control that draws beyond its bounds (glows, shadows) overrides GetRect_Outside. A
// root may answer GetRgn_BaseClip with a region (its own coordinates) outside which
// nothing is painted; its paint list takes the region over and deletes it. When what
// GetRect_Opacity or GetRect_Outside answers changes, call InvalidatePaintList.
//
// Everything runs on the user-interface thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"
#include "platform/QuickDispMetrics.h"
#include "platform/QuickLists.h"
#include "vcl/ControlCanvas.h"
#include "vcl/Controls.h"
#include "vcl/StringList.h"

namespace vantor {

using vcl::TControl;
using vcl::TMessage;
using vcl::TRect;
using vcl::TWinControl;

// ---- The flag word ----
using TQuickFlags = uint32_t;
inline constexpr TQuickFlags qfNoFlicker = 1;          // paint through a bitmap
inline constexpr TQuickFlags qfClipRects = 2;          // Paint once per rectangle of the clip region
inline constexpr TQuickFlags qfKeepCanvasHandle = 4;   // the canvas keeps its own device context
inline constexpr TQuickFlags qfTransparent = 8;        // the parent's background shows under the control
inline constexpr TQuickFlags qfPaintRoot = 16;         // keeps the paint list and paints its subtree
inline constexpr TQuickFlags qfNoPaint = 32;           // paints nothing itself
inline constexpr TQuickFlags qfOverlay = 64;           // painted again above its children
inline constexpr TQuickFlags qfEraseBackground = 128;  // windowed: default erasing
inline constexpr TQuickFlags qfDesignGrip = 256;       // design time: lower three quarters answer hit tests
inline constexpr TQuickFlags qfSolid = 512;            // takes mouse hits
inline constexpr TQuickFlags qfTouchTarget = 1024;     // with qfSolid: takes part in touch hit testing
inline constexpr TQuickFlags qfPreciseHitTest = 2048;  // hit testing follows the drawn shape
inline constexpr TQuickFlags qfNoScroll = 4096;        // stays put when the parent scrolls its children
inline constexpr TQuickFlags qfHotMargins = 8192;      // the client rectangle extends into Margins

// ---- The paint list ----

// Kind bits of a record.
inline constexpr uint32_t pkWindowed = 1;   // painted by its own composite painter
inline constexpr uint32_t pkFullAlpha = 2;  // whatever PaintAlpha says
inline constexpr uint32_t pkOverlay = 4;    // the overlay pass
inline constexpr uint32_t pkNoHide = 8;     // hides nothing under it
inline constexpr uint32_t pkChild = 0, pkWindowedChild = 1, pkOwner = 2, pkOwnerOverlay = 14;

struct TQuickPaintItem {
  TControl* Control;
  int32_t OffsetX, OffsetY;  // the control's origin in the owner's coordinates
  TRect Bounds;              // box of the visible part, owner coordinates
  HRGN ClipRgn;              // the visible part, or 0 when it is exactly Bounds
  uint32_t Kind;
};

class TQuickPaintList : public TBufList {
 public:
  TQuickPaintList() : TBufList(sizeof(TQuickPaintItem), true) {}
  ~TQuickPaintList() override { Clear(); }

  TQuickPaintItem& Item(int Index) const { return *static_cast<TQuickPaintItem*>(Items[Index]); }
  // Deletes every record's region and BaseClipRgn; the list is then empty (and stale).
  void Clear();
  // The record of Control, or nullptr.
  TQuickPaintItem* Find(const TControl* Control) const;

  bool Valid = false;
  uint16_t LockCount = 0;
  HRGN BaseClipRgn = nullptr;
};

// ---- The canvas ----

class TQuickControlCanvasEx : public vcl::TControlCanvas {
  VCL_DECLARE_CLASS(TQuickControlCanvasEx, vcl::TControlCanvas)
 public:
  TQuickControlCanvasEx();
  ~TQuickControlCanvasEx() override;

  TDIB* DIB = nullptr;  // the bitmap being painted into, only during a paint
  TQuickPaintList* PaintList();  // made on first read
  bool HasPaintList() const { return paintList_ != nullptr; }
  TQuickFlags QuickFlags = 0;
  TDispMetrics* DispMetrics;
  bool InOverlayPass = false;

  // The painter lends a context that is set up (origin, clip) only when Handle() is
  // first asked for: most toolkit controls draw into the bitmap alone.
  using TPrepareDC = void (*)(void* Data);
  void LendLazily(HDC DC, TPrepareDC Prepare, void* Data);
  void EndLazyLend();

 protected:
  void CreateHandle() override;

 private:
  TQuickPaintList* paintList_ = nullptr;
  HDC lazyDC_ = nullptr;
  TPrepareDC prepare_ = nullptr;
  void* prepareData_ = nullptr;
  bool lazyLent_ = false;
};

// The toolkit canvas of any control, or nullptr when it has none.
TQuickControlCanvasEx* QuickCanvasOf(const TControl* Control);

// ---- The controls ----

using TOnDropFilesEvent = vcl::TEvent<void(vcl::TObject* Sender, vcl::TStringList* Files, vcl::TPoint Pos)>;

class TQuickGraphicControl : public TControl {
  VCL_DECLARE_CLASS(TQuickGraphicControl, TControl)
 public:
  explicit TQuickGraphicControl(vcl::TComponent* AOwner);
  ~TQuickGraphicControl() override;

  TQuickControlCanvasEx* QuickCanvas() const { return canvas_; }
  void SetQuickFlags(TQuickFlags Flags);
  bool NoScroll() const { return QuickFlags & qfNoScroll; }
  void SetNoScroll(bool Value) { SetQuickFlags(Value ? QuickFlags | qfNoScroll : QuickFlags & ~qfNoScroll); }
  bool Solid() const { return QuickFlags & qfSolid; }
  void SetSolid(bool Value);
  bool HotMargins() const { return QuickFlags & qfHotMargins; }
  void SetHotMargins(bool Value) { SetQuickFlags(Value ? QuickFlags | qfHotMargins : QuickFlags & ~qfHotMargins); }

  float FadeState = 0;
  TRect ClientBounds;

  TQuickFont* QuickFont();  // made on first use
  bool HasQuickFont() const { return quickFont_ != nullptr; }
  virtual void SetQuickFont(TQuickFont* Value);
  bool IsQuickFontStored() const;

  TRect GetClientRect() const override;
  void Invalidate() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void InvalidateControl(bool IsVisible, bool IsOpaque) override;
  void SetZOrder(bool TopMost) override;
  void SetZOrderPosition(int Position) override;
  void RequestAlign() override;
  void ChangeScale(int M, int D) override;
  void Paint() override {}
  virtual void UpdateClientRect();
  virtual void FadeStep();

 protected:
  void Loaded() override;
  void Dispatch(TMessage& Message) override;
  // The disabled fade of descendants that publish ShowDisabled.
  void SetShowDisabled(bool Value);

 private:
  void WMPaint(TMessage& m);
  void FontChanged(vcl::TObject*);
  TQuickControlCanvasEx* canvas_;
  TQuickFont* quickFont_ = nullptr;
};

class TQuickWinControl : public TWinControl {
  VCL_DECLARE_CLASS(TQuickWinControl, TWinControl)
 public:
  explicit TQuickWinControl(vcl::TComponent* AOwner);
  ~TQuickWinControl() override;

  virtual void SetQuickFlags(TQuickFlags Flags);
  virtual void UpdateWindowStyle();
  bool NoScroll() const { return QuickFlags & qfNoScroll; }
  void SetNoScroll(bool Value) { SetQuickFlags(Value ? QuickFlags | qfNoScroll : QuickFlags & ~qfNoScroll); }
  bool Solid() const { return QuickFlags & qfSolid; }
  void SetSolid(bool Value);

  TQuickFont* QuickFont();
  bool HasQuickFont() const { return quickFont_ != nullptr; }
  virtual void SetQuickFont(TQuickFont* Value);
  bool IsQuickFontStored() const;

  void ConstrainedResize(int&, int&, int&, int&) override {}
  void Invalidate() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Update() override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  TRect GetControlExtents() override;
  void SetZOrder(bool TopMost) override;
  void SetZOrderPosition(int Position) override;
  void ChangeScale(int M, int D) override;

 protected:
  void Loaded() override;
  void CreateParams(vcl::TCreateParams& Params) override;
  void CreateWindowHandle(const vcl::TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;

 private:
  void FontChanged(vcl::TObject*);
  TQuickFont* quickFont_ = nullptr;
};

class TQuickCustomControl : public TQuickWinControl {
  VCL_DECLARE_CLASS(TQuickCustomControl, TQuickWinControl)
 public:
  explicit TQuickCustomControl(vcl::TComponent* AOwner);
  ~TQuickCustomControl() override;

  TQuickControlCanvasEx* QuickCanvas() const { return canvas_; }
  void SetQuickFlags(TQuickFlags Flags) override;
  bool NoFlicker() const { return QuickFlags & qfNoFlicker; }
  void SetNoFlicker(bool Value) { SetQuickFlags(Value ? QuickFlags | qfNoFlicker : QuickFlags & ~qfNoFlicker); }
  bool Transparent() const { return QuickFlags & qfTransparent; }
  void SetTransparent(bool Value) {
    SetQuickFlags(Value ? QuickFlags | qfTransparent : QuickFlags & ~qfTransparent);
  }

  float FadeState = 0;
  void Paint() override {}
  void PaintWindow(HDC DC) override;
  virtual void FadeStep();

 protected:
  void Dispatch(TMessage& Message) override;
  void SetShowDisabled(bool Value);

 private:
  TQuickControlCanvasEx* canvas_;
};

class TExtraQuickCustomControl : public TQuickCustomControl {
  VCL_DECLARE_CLASS(TExtraQuickCustomControl, TQuickCustomControl)
 public:
  explicit TExtraQuickCustomControl(vcl::TComponent* AOwner);

  const TOnDropFilesEvent& OnDropFiles() const { return onDropFiles_; }
  void SetOnDropFiles(const TOnDropFilesEvent& Value);
  int FillAlpha = 256;

 protected:
  void CreateWindowHandle(const vcl::TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;

 private:
  TOnDropFilesEvent onDropFiles_;
};

// ---- Flags, alpha, roots ----

// SetQuickFlags of a windowless or windowed toolkit control, or of any control with a
// toolkit canvas (forms).
void SetControlQuickFlags(TControl* Control, TQuickFlags Flags);
void SetPaintRoot(TControl* Control, bool On);
void SetPaintAlpha(TControl* Control, int Alpha);
// The root that paints Control and the offset of Control's origin in it. A windowless
// control starts at its parent; without a root the starting control is its own.
TWinControl* FindPaintRoot(TControl* Control, vcl::TPoint& Offset);
void InvalidatePaintList(TControl* Control);
// WM_PARENTNOTIFY of a toolkit window: a child window made or destroyed changes what
// covers what (a toolkit child is painted by the root, any other window is a hole in it),
// whichever way the window came or went.
void ChildWindowNotice(TWinControl* Parent, const TMessage& Message);
void LockPaintList(TWinControl* Form);
void UnlockPaintList(TWinControl* Form);
// Builds Control's list (and those of its windowed toolkit children). Rect and the
// regions are in Control's coordinates; VisibleRgn shrinks by what opaque parts hide.
void BuildPaintList(TWinControl* Control, HRGN BaseRgn, HRGN VisibleRgn, const TRect& Rect);

// ---- Invalidation ----
void InvalidateThroughRoot(TControl* Control);
// Rect in Parent's coordinates, cut to the visible part of Control's record.
void InvalidateRectThroughRoot(TWinControl* Parent, TControl* Control, const TRect& Rect);

// ---- Painting ----
// The composite painter of a windowed control with a toolkit canvas: a real WM_PAINT
// (DC 0) or a paint into the given context and bitmap.
void PaintQuickWindow(TWinControl* Control, HDC DC, TDIB* DIB);
// A windowless toolkit control painted into DIB with its top-left at (X, Y).
void PaintControlToDIB(TControl* Control, TDIB& DIB, int X, int Y);
// Control and what lies under it, as its root paints it, into DIB at (X, Y).
void PaintWindowToDIB(TControl* Control, TDIB& DIB, int X, int Y);

// ---- Capture, mouse, touch ----
void SetQuickCapture(TControl* Control);
void ReleaseQuickCapture(TControl* Control);
TControl* QuickCaptureControl();
// The control where the right button last went down (the only one that may open a
// context menu).
TControl* LastRightPressedControl();
bool IsTouchMouseMessage(TControl* Control, vcl::TShiftState Shift);
vcl::TShiftState TouchShiftState();
// Message: CM_MOUSEWHEEL layout (shift and delta in WParam, screen point in LParam).
// True when another control under the point got the wheel.
bool ForwardMouseWheel(TControl* Control, TMessage& Message, bool AsCommand);
// The popup menu unit decides WM_GESTURENOTIFY while one of its menus is open: true
// when it handled the message.
extern bool (*PopupGestureNotify)(TControl* Control, TMessage& Message);

// ---- Geometry ----
void ScrollChildren(TWinControl* Parent, int DX, int DY, UINT SwpFlags);
void ScrollArea(TControl* Control, const TRect& Rect, int DX, int DY, int Flags);
void SetBoundsKeepAnchors(TControl* Control, int Left, int Top, int Width, int Height);

// ---- Display metrics ----
void SetDispMetrics(TControl* Control, TDispMetrics* Metrics);
void ApplyMainDispMetrics(TWinControl* Form);

// For tests and benchmarks: Paint calls and the pixels they were given (their bitmap
// clip areas), counted since the last reset.
struct TQuickPaintStats {
  int Paints = 0;
  int64_t Pixels = 0;
  int Blits = 0;
};
TQuickPaintStats& QuickPaintStats();

}  // namespace vantor
