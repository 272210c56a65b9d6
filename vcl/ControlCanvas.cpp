/*
 * Lends a control a device context of its window on demand and takes it back. CreateHandle gets
 * the context and enters the canvas in a list shared by the canvases that hold one. FreeHandle
 * undoes both, and FreeControlCanvases uses that list to empty the canvases of one window.
 */
#include "vcl/ControlCanvas.h"

#include <algorithm>
#include <vector>

#include "vcl/Consts.h"
#include "vcl/Controls.h"

namespace vcl {

VCL_DEFINE_CLASS(TControlCanvas)
VCL_NO_PROPERTIES(TControlCanvas)

namespace {
std::vector<TControlCanvas*>& Holders() {
  static std::vector<TControlCanvas*> list;
  return list;
}
}  // namespace

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* c) {
  if (c == control_) return;
  FreeHandle();
  control_ = c;
}

void TControlCanvas::FreeHandle() {
  if (!dc_) return;
  HDC dc = dc_;
  HWND w = window_;
  dc_ = nullptr;
  window_ = nullptr;
  SetHandle(nullptr);
  ReleaseDC(w, dc);
  auto& l = Holders();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void TControlCanvas::CreateHandle() {
  if (dc_) {
    // Our own context is still held (a painter lent the canvas another one meanwhile).
    SetHandle(dc_);
    return;
  }
  if (!control_) return;
  TControl* c = control_;
  TPoint offset{0, 0};
  TWinControl* w = dynamic_cast<TWinControl*>(c);
  if (!w) {
    if (!c->Parent()) throw EInvalidOperation(Format(msg::ParentRequired, c->Name()));
    w = c->Parent();
    offset = {c->Left(), c->Top()};
  }
  HWND h = w->Handle();
  HDC dc = GetDC(h);
  if (!dc) return;
  if (w != c) {
    // The origin is moved before the clip is cut, because IntersectClipRect takes logical
    // coordinates: 0,0 must already mean the control's corner.
    SetViewportOrgEx(dc, offset.X, offset.Y, nullptr);
    IntersectClipRect(dc, 0, 0, c->Width(), c->Height());
  }
  dc_ = dc;
  window_ = h;
  Holders().push_back(this);
  SetHandle(dc);
}

void FreeControlCanvases(HWND window) {
  // FreeHandle erases from the shared list, so the loop needs a copy.
  std::vector<TControlCanvas*> copy = Holders();
  for (TControlCanvas* c : copy)
    if (c->Window() == window) c->FreeHandle();
}

}  // namespace vcl
