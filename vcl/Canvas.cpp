/*
 * Draws on a GDI device context while selecting the font, pen and brush as late as possible.
 * Drawing methods name what they need to RequiredState, which obtains the context through
 * CreateHandle and selects whatever is not yet marked valid in state_. A change to the font, pen
 * or brush clears its mark, so the next drawing selects it again. The objects first found in the
 * context are remembered and put back before the canvas lets go of it. Methods that paint are
 * framed by Changing and Changed, and they test handle_ because no context may be available.
 */
#include "vcl/Canvas.h"

#include "vcl/Graphic.h"

namespace vcl {

VCL_DEFINE_CLASS(TCanvas)
VCL_NO_PROPERTIES(TCanvas)

TCanvas::TCanvas() {
  font_.OnChange = MakeEvent<&TCanvas::FontChanged>(this);
  pen_.OnChange = MakeEvent<&TCanvas::PenChanged>(this);
  brush_.OnChange = MakeEvent<&TCanvas::BrushChanged>(this);
}

// Putting the original objects back here takes our font, pen and brush out of the context before
// those members are destroyed. The context itself is not deleted.
TCanvas::~TCanvas() { SetHandle(nullptr); }

// Makes sure of the context alone; font, pen and brush may not be selected in it. The result is
// null when CreateHandle supplies none.
HDC TCanvas::Handle() {
  RequiredState({csHandleValid});
  return handle_;
}

// The old context is restored but not deleted, so it stays with whoever made it. The three objects
// lose their valid marks along with it and are selected into the new context when first needed.
void TCanvas::SetHandle(HDC dc) {
  if (dc == handle_) return;
  if (handle_) {
    DeselectHandles();
    state_.Exclude(csHandleValid);
  }
  handle_ = dc;
  if (dc) state_.Include(csHandleValid);
}

void TCanvas::DeselectHandles() {
  if (!handle_) return;
  if (oldFont_) SelectObject(handle_, oldFont_);
  if (oldPen_) SelectObject(handle_, oldPen_);
  if (oldBrush_) SelectObject(handle_, oldBrush_);
  // Clearing these lets the next context record its own original objects.
  oldFont_ = oldPen_ = oldBrush_ = nullptr;
  state_ -= TCanvasState{csFontValid, csPenValid, csBrushValid};
}

// Does just the missing work: with handle and brush valid, a request for handle, pen and brush
// selects the pen alone. Without a context it returns early, so callers must check handle_
// afterwards.
void TCanvas::RequiredState(TCanvasState req) {
  TCanvasState need = req - state_;
  if (need.Empty()) return;
  if (need.Contains(csHandleValid)) {
    CreateHandle();
    if (!handle_) return;
    state_.Include(csHandleValid);
  }
  if (need.Contains(csFontValid)) CreateFont();
  if (need.Contains(csPenValid)) CreatePen();
  if (need.Contains(csBrushValid)) CreateBrush();
}

void TCanvas::CreateFont() {
  HGDIOBJ old = SelectObject(handle_, font_.Handle());
  // Only the first object found is kept. On later calls the one replaced is the stock font put in
  // by FontChanged, not the context's original.
  if (!oldFont_) oldFont_ = old;
  SetTextColor(handle_, static_cast<COLORREF>(ColorToRGB(font_.Color())));
  state_.Include(csFontValid);
}

void TCanvas::CreatePen() {
  HGDIOBJ old = SelectObject(handle_, pen_.Handle());
  if (!oldPen_) oldPen_ = old;
  static const int rops[] = {R2_BLACK,       R2_WHITE,   R2_NOP,        R2_NOT,       R2_COPYPEN,   R2_NOTCOPYPEN,
                             R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
                             R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,     R2_NOTXORPEN};
  // The table is indexed by the pen mode, so its order has to follow that enum.
  SetROP2(handle_, rops[pen_.Mode()]);
  state_.Include(csPenValid);
}

void TCanvas::CreateBrush() {
  HGDIOBJ old = SelectObject(handle_, brush_.Handle());
  if (!oldBrush_) oldBrush_ = old;
  SetBkColor(handle_, static_cast<COLORREF>(ColorToRGB(brush_.Color())));
  // Any style but solid leaves the background alone, so it shows through the gaps of hatches and
  // behind text.
  SetBkMode(handle_, brush_.Style() == bsSolid ? OPAQUE : TRANSPARENT);
  state_.Include(csBrushValid);
}

// A changed object is selected anew at the next drawing; the old handle may be
// deleted by then, so the stock object takes its place at once.
void TCanvas::FontChanged(TObject*) {
  if (state_.Contains(csFontValid)) {
    // oldFont_ is left as it is, so the context's own font still goes back when the handle is
    // released.
    SelectObject(handle_, GetStockObject(SYSTEM_FONT));
    state_.Exclude(csFontValid);
  }
}

void TCanvas::PenChanged(TObject*) {
  if (state_.Contains(csPenValid)) {
    SelectObject(handle_, GetStockObject(BLACK_PEN));
    state_.Exclude(csPenValid);
  }
}

void TCanvas::BrushChanged(TObject*) {
  if (state_.Contains(csBrushValid)) {
    SelectObject(handle_, GetStockObject(HOLLOW_BRUSH));
    state_.Exclude(csBrushValid);
  }
}

// Makes the next drawing select all three objects again, which helps after other code has altered
// the context directly. The handle itself stays valid.
void TCanvas::Refresh() {
  if (!handle_) return;
  FontChanged(nullptr);
  PenChanged(nullptr);
  BrushChanged(nullptr);
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

void TCanvas::SetPenPos(TPoint p) { MoveTo(p.X, p.Y); }

// Paints nothing, so no change events are fired.
void TCanvas::MoveTo(int x, int y) {
  RequiredState({csHandleValid});
  if (!handle_) return;
  MoveToEx(handle_, x, y, nullptr);
  penPos_ = {x, y};
}

// The line starts at the context's own current position, not at penPos_, which is a record kept
// beside it. GDI leaves the end point itself undrawn. The brush is needed too, because its
// background colour and mode decide what fills the gaps of a dashed pen.
void TCanvas::LineTo(int x, int y) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  if (handle_) ::LineTo(handle_, x, y);
  penPos_ = {x, y};
  Changed();
}

// The pen draws the outline and the brush fills it; GDI leaves out the right and bottom edges, so
// 0 to 10 covers pixels 0 to 9.
void TCanvas::Rectangle(const TRect& r) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  if (handle_) ::Rectangle(handle_, r.Left, r.Top, r.Right, r.Bottom);
  Changed();
}

void TCanvas::Ellipse(const TRect& r) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  if (handle_) ::Ellipse(handle_, r.Left, r.Top, r.Right, r.Bottom);
  Changed();
}

// cx and cy are the full width and height of the corner ellipse, not its radii.
void TCanvas::RoundRect(const TRect& r, int cx, int cy) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  if (handle_) ::RoundRect(handle_, r.Left, r.Top, r.Right, r.Bottom, cx, cy);
  Changed();
}

// GDI joins the last point to the first and fills the shape. With no points nothing is drawn, but
// both events still fire.
void TCanvas::Polygon(const TPoint* points, int count) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  if (handle_ && count > 0) ::Polygon(handle_, AsPOINT(points), count);
  Changed();
}

void TCanvas::Polyline(const TPoint* points, int count) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  if (handle_ && count > 0) ::Polyline(handle_, AsPOINT(points), count);
  Changed();
}

void TCanvas::FillRect(const TRect& r) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  if (handle_) ::FillRect(handle_, AsRECT(&r), brush_.Handle());
  Changed();
}

// The border is one unit wide and painted with the brush, so the pen plays no part.
void TCanvas::FrameRect(const TRect& r) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  if (handle_) ::FrameRect(handle_, AsRECT(&r), brush_.Handle());
  Changed();
}

void TCanvas::TextOut(int x, int y, const String& text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  if (handle_) ExtTextOutW(handle_, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  // The recorded position moves to the end of the text: from x 10 with a width of 30 it becomes
  // 40.
  penPos_ = {x + TextWidth(text), y};
  Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, const String& text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  // Unless the brush is clear, the whole rectangle is filled with the background colour, not just
  // the area behind the letters.
  UINT options = ETO_CLIPPED | (brush_.Style() != bsClear ? ETO_OPAQUE : 0);
  if (handle_) ExtTextOutW(handle_, x, y, options, AsRECT(&r), text.c_str(), static_cast<UINT>(text.size()), nullptr);
  Changed();
}

// Turns the set of flags into DrawText bits; the table must follow the order of TTextFormatFlag up
// to tfWordBreak. With tfCalcRect r receives the measured size and nothing is painted, so no
// events fire.
void TCanvas::TextRect(TRect& r, String& text, TTextFormat format) {
  static const UINT flags[] = {DT_BOTTOM,      DT_CALCRECT, DT_CENTER,    DT_EDITCONTROL,  DT_END_ELLIPSIS,
                               DT_PATH_ELLIPSIS, DT_EXPANDTABS, DT_EXTERNALLEADING, DT_LEFT, DT_MODIFYSTRING,
                               DT_NOCLIP,      DT_NOPREFIX, DT_RIGHT,     DT_RTLREADING,   DT_SINGLELINE,
                               DT_TOP,         DT_VCENTER,  DT_WORDBREAK};
  UINT f = 0;
  for (int i = 0; i <= tfWordBreak; ++i)
    if (format.Contains(static_cast<TTextFormatFlag>(i))) f |= flags[i];
  bool measure = format.Contains(tfCalcRect);
  if (!measure) Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  if (handle_) {
    // DrawText works on a copy, so the caller's text changes only when tfModifyString asks for it.
    String buf = text;
    buf.resize(text.size() + 4);  // room for an ellipsis when the text is modified
    DrawTextW(handle_, buf.data(), static_cast<int>(text.size()), AsRECT(&r), f);
    if (format.Contains(tfModifyString)) text = String(buf.c_str());
  }
  if (!measure) Changed();
}

TSize TCanvas::TextExtent(const String& text) {
  RequiredState({csHandleValid, csFontValid});
  SIZE s{0, 0};
  if (handle_) GetTextExtentPoint32W(handle_, text.c_str(), static_cast<int>(text.size()), &s);
  return {s.cx, s.cy};
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  StretchDraw(Bounds(x, y, graphic->Width(), graphic->Height()), graphic);
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
  if (!graphic) return;
  Changing();
  RequiredState({csHandleValid});
  if (handle_) {
    // GDI uses the target's text and background colours when it copies a monochrome bitmap to a
    // colour one, so both are set here without selecting the font or brush.
    SetBkColor(handle_, static_cast<COLORREF>(ColorToRGB(brush_.Color())));
    SetTextColor(handle_, static_cast<COLORREF>(ColorToRGB(font_.Color())));
    graphic->Draw(this, r);
  }
  Changed();
}

// The source must not be null. When the rectangles differ in size the image is stretched, and
// CopyMode decides how it combines with what is there.
void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& src) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  HDC s = source->Handle();
  if (handle_ && s)
    StretchBlt(handle_, dest.Left, dest.Top, dest.Width(), dest.Height(), s, src.Left, src.Top, src.Width(),
               src.Height(), CopyMode);
  Changed();
}

// Returns clNone when there is no context to read from.
TColor TCanvas::Pixel(int x, int y) {
  RequiredState({csHandleValid});
  return handle_ ? static_cast<TColor>(GetPixel(handle_, x, y)) : clNone;
}

void TCanvas::SetPixel(int x, int y, TColor c) {
  Changing();
  RequiredState({csHandleValid});
  if (handle_) ::SetPixel(handle_, x, y, static_cast<COLORREF>(ColorToRGB(c)));
  Changed();
}

TRect TCanvas::ClipRect() {
  RequiredState({csHandleValid});
  TRect r;
  if (handle_) GetClipBox(handle_, AsRECT(&r));
  return r;
}

}  // namespace vcl
