// TCanvas: drawing on a device context with a font, a pen and a brush.
//
// The canvas selects its drawing objects into the context lazily: each drawing
// operation asks for the state it needs (RequiredState), and a change of the font,
// pen or brush only marks that object for selection again. A canvas either draws on a
// context handed to it (SetHandle) or makes one when first asked (CreateHandle of
// descendants such as the control canvas). Every drawing operation is bracketed by
// OnChanging and OnChange; a bitmap that shares its pixels with others makes its own
// copy in OnChanging. SetHandle(nullptr) deselects the objects and restores the
// context's original ones.
#pragma once

#include <windows.h>

#include "vcl/GraphicsObjects.h"

namespace vcl {

class TGraphic;

enum TCanvasStateMember { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = TSet<TCanvasStateMember>;

enum TTextFormatFlag {
  tfBottom, tfCalcRect, tfCenter, tfEditControl, tfEndEllipsis, tfPathEllipsis, tfExpandTabs,
  tfExternalLeading, tfLeft, tfModifyString, tfNoClip, tfNoPrefix, tfRight, tfRtlReading,
  tfSingleLine, tfTop, tfVerticalCenter, tfWordBreak,
};
using TTextFormat = TSet<TTextFormatFlag>;

class TCanvas : public TPersistent {
  VCL_DECLARE_CLASS(TCanvas, TPersistent)
 public:
  TCanvas();
  ~TCanvas() override;

  HDC Handle();  // creates one when needed
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return handle_ != nullptr; }

  TFont* Font() { return &font_; }
  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }
  void SetFont(TFont* f) { font_.Assign(f); }
  void SetPen(TPen* p) { pen_.Assign(p); }
  void SetBrush(TBrush* b) { brush_.Assign(b); }
  DWORD CopyMode = SRCCOPY;
  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint p);

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(const TRect& r);
  void Rectangle(int x1, int y1, int x2, int y2) { Rectangle(TRect{x1, y1, x2, y2}); }
  void Ellipse(const TRect& r);
  void RoundRect(const TRect& r, int cx, int cy);
  void Polygon(const TPoint* points, int count);
  void Polyline(const TPoint* points, int count);
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void TextOut(int x, int y, const String& text);
  void TextRect(const TRect& r, int x, int y, const String& text);
  // Text in a rectangle with alignment and wrapping; tfCalcRect measures into r.
  void TextRect(TRect& r, String& text, TTextFormat format);
  TSize TextExtent(const String& text);
  int TextWidth(const String& text) { return TextExtent(text).cx; }
  int TextHeight(const String& text) { return TextExtent(text).cy; }
  void Draw(int x, int y, TGraphic* graphic);
  void StretchDraw(const TRect& r, TGraphic* graphic);
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& src);
  TColor Pixel(int x, int y);
  void SetPixel(int x, int y, TColor c);
  TRect ClipRect();
  void Refresh();  // selects the stock objects, so the current ones are selected anew

  void Lock() { ++lockCount_; }
  void Unlock() { --lockCount_; }
  bool Locked() const { return lockCount_ > 0; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  // Used by drawing code of graphics: make sure the handle and the listed objects are
  // selected.
  void RequiredState(TCanvasState req);
  virtual void Changing();
  virtual void Changed();

 protected:
  virtual void CreateHandle() {}
  void DeselectHandles();

 private:
  void CreateFont();
  void CreatePen();
  void CreateBrush();
  void FontChanged(TObject*);
  void PenChanged(TObject*);
  void BrushChanged(TObject*);

  HDC handle_ = nullptr;
  TCanvasState state_;
  TFont font_;
  TPen pen_;
  TBrush brush_;
  TPoint penPos_;
  int lockCount_ = 0;
  HGDIOBJ oldFont_ = nullptr, oldPen_ = nullptr, oldBrush_ = nullptr;
};

// Lends a device context to a canvas for one scope (a paint message): the canvas is
// locked and draws on DC until the scope ends, also when painting throws.
class TCanvasDCScope {
 public:
  TCanvasDCScope(TCanvas* canvas, HDC dc) : canvas_(canvas) {
    canvas_->Lock();
    canvas_->SetHandle(dc);
  }
  ~TCanvasDCScope() {
    canvas_->SetHandle(nullptr);
    canvas_->Unlock();
  }
  TCanvasDCScope(const TCanvasDCScope&) = delete;
  TCanvasDCScope& operator=(const TCanvasDCScope&) = delete;

 private:
  TCanvas* canvas_;
};

inline RECT* AsRECT(TRect* r) { return reinterpret_cast<RECT*>(r); }
inline const RECT* AsRECT(const TRect* r) { return reinterpret_cast<const RECT*>(r); }
inline POINT* AsPOINT(TPoint* p) { return reinterpret_cast<POINT*>(p); }
inline const POINT* AsPOINT(const TPoint* p) { return reinterpret_cast<const POINT*>(p); }
static_assert(sizeof(TRect) == sizeof(RECT) && sizeof(TPoint) == sizeof(POINT));

}  // namespace vcl
