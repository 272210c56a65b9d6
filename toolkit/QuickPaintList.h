// The painting machinery behind QuickControls: building paint lists, the composite
// painter of windows, the paint of windowless controls and the scopes they share.
// Only QuickControls uses this header.
//
// Coordinates: a bitmap and its device context always agree. Moving the bitmap's
// origin by (DX, DY) moves the context's window origin by (-DX, -DY), so that pixel
// (x, y) of a control's own coordinates is the same pixel for the bitmap primitives and
// for GDI calls on the context.
#pragma once

#include "toolkit/QuickControls.h"

namespace vantor {

// The device context of a bitmap that has one of its own (a DIB section); nullptr for
// memory images and wrapped memory, which must not be converted behind their owner's back.
HDC OwnDC(TDIB& DIB);

// Moves a bitmap's origin (and its context's window origin) for one scope.
class TDIBOriginScope {
 public:
  TDIBOriginScope(TDIB& DIB, int DX, int DY);
  ~TDIBOriginScope();
  TDIBOriginScope(const TDIBOriginScope&) = delete;
  TDIBOriginScope& operator=(const TDIBOriginScope&) = delete;

 private:
  TDIB& dib_;
  HDC dc_;
  int dx_, dy_;
  POINT org_{};
};

// One pass of BuildPaintList over a window: records front to back, each cut to what
// the records in front of it leave visible.
class TPaintListBuilder {
 public:
  TPaintListBuilder(TWinControl* Control, TQuickPaintList* List, HRGN BaseRgn, HRGN VisibleRgn, const TRect& Rect)
      : control_(Control), list_(List), base_(BaseRgn), visible_(VisibleRgn), rect_(Rect) {}
  void Build();

 private:
  void Add(TControl* Control, int OffsetX, int OffsetY, uint32_t Kind, const TRect& Rect);
  void AddWindowedChild(TWinControl* Child, const TRect& Area);

  TWinControl* control_;
  TQuickPaintList* list_;
  HRGN base_;
  HRGN visible_;
  TRect rect_;
};

// WM_TOUCHHITTESTING of a windowed toolkit control; false when the system lacks the
// proximity functions (the default handling then answers).
bool TouchHitTest(TQuickCustomControl* Control, TMessage& Message);

}  // namespace vantor
