// The glass form: overall opacity over the painted picture, and the layered-window
// presentation that gives a top-level window its per-pixel alpha.
#include "toolkit/GlassForm.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "platform/QuickDispMetrics.h"
#include "toolkit/WPControl_p.h"

namespace vantor {

namespace {

using TUpdateLayeredWindow = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);

// Looked up by name: the start-up code only notes whether the system has it.
TUpdateLayeredWindow UpdateLayeredWindowProc() {
  static const auto f = reinterpret_cast<TUpdateLayeredWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "UpdateLayeredWindow")));
  return f;
}

}  // namespace

VCL_DEFINE_CLASS(TBaseGlassForm)

void TBaseGlassForm::DeclareProperties(vcl::TClassDecl<TBaseGlassForm>&) {}

TBaseGlassForm::TBaseGlassForm(vcl::TComponent* AOwner) : TChildVectorForm(AOwner) { glassPopup_ = true; }

TBaseGlassForm::~TBaseGlassForm() = default;

void TBaseGlassForm::SetAlpha(int A) {
  A = std::clamp(A, 0, 255);
  Alpha = static_cast<uint8_t>(A);
  AlphaF = static_cast<float>(A) * (1.0f / 255.0f);
  Invalidate();
}

void TBaseGlassForm::Paint() {
  TQuickControlCanvasEx* cv = QuickCanvasOf(this);
  TDIB* d = cv ? cv->DIB : nullptr;
  if (!d) return TChildVectorForm::Paint();
  const TRect r = d->GetClipRect();
  d->FillRect(r, wpdetail::OpaquePixel(GetBackColor()), 256);
  vcl::TControlWatch self(this);
  if (OnPaint) OnPaint(this);
  if (!self.Alive()) return;
  if (Alpha != 255) d->MultiplyRect(r, AlphaF);
}

bool TBaseGlassForm::layeredWanted() const {
  return !Parent() && !ParentWindow() && HasUpdateLayeredWindow && UpdateLayeredWindowProc();
}

void TBaseGlassForm::CreateWindowHandle(const vcl::TCreateParams& Params) {
  layered_ = layeredWanted();
  if (!layered_) return TChildVectorForm::CreateWindowHandle(Params);
  vcl::TCreateParams p = Params;
  p.ExStyle |= WS_EX_LAYERED;
  TChildVectorForm::CreateWindowHandle(p);
  windowDIB_.reset();
}

void TBaseGlassForm::UpdateLayered() {
  if (layered_ && HandleAllocated()) PresentLayered({0, 0, Width(), Height()});
}

// Damage is painted into the kept picture (the rest of it stays as it was), and the whole
// picture goes to the window system: a layered window has no other pixels.
void TBaseGlassForm::PresentLayered(const TRect& Damage) {
  const int w = std::max(Width(), 1), h = std::max(Height(), 1);
  TRect area = Damage;
  if (!windowDIB_ || windowDIB_->Width() != w || windowDIB_->Height() != h) {
    windowDIB_ = std::make_unique<TDIB>(w, h, 32);
    area = {0, 0, w, h};
  }
  TDIB& d = *windowDIB_;
  area = vcl::Intersect(area, {0, 0, w, h});
  HDC dc = d.DC();
  if (!dc) return;
  if (!area.IsEmpty()) {
    d.SetClipRect(area, 1);
    HRGN clip = CreateRectRgn(area.Left, area.Top, area.Right, area.Bottom);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    // Whatever the paint leaves uncovered is transparent, not last frame's pixels.
    d.FillRect(area, 0, 256);
    PaintQuickWindow(this, dc, &d);
    if (!HandleAllocated()) return;
    SelectClipRgn(dc, nullptr);
    d.ResetClip();
  }
  RECT wr;
  GetWindowRect(Handle(), &wr);
  POINT pos{wr.left, wr.top}, src{0, 0};
  SIZE size{w, h};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindowProc()(Handle(), nullptr, &pos, &size, dc, &src, 0, &blend, ULW_ALPHA);
}

void TBaseGlassForm::Dispatch(TMessage& m) {
  if (layered_ && HandleAllocated()) {
    switch (m.Msg) {
      case WM_PAINT:
        // The whole picture is painted again, not only the damage: scrolling a layered
        // window moves none of its pixels, so what a scroll left behind must not stay.
        if (m.WParam == 0) {
          const bool pending = GetUpdateRect(Handle(), nullptr, FALSE);
          ValidateRect(Handle(), nullptr);
          if (pending) UpdateLayered();
          return;
        }
        break;
      case WM_WINDOWPOSCHANGED: {
        TChildVectorForm::Dispatch(m);
        const auto* wp = reinterpret_cast<const WINDOWPOS*>(m.LParam);
        if (wp && !(wp->flags & SWP_NOSIZE) && HandleAllocated() && windowDIB_ &&
            (windowDIB_->Width() != Width() || windowDIB_->Height() != Height()))
          InvalidateRect(Handle(), nullptr, FALSE);
        return;
      }
    }
  }
  if (m.Msg == vcl::CM_SHOWINGCHANGED && layeredWanted() && Visible()) {
    // The picture is there before the window first shows, so it never shows empty; the
    // children's windows are in it.
    HandleNeeded();
    UpdateChildrenShowing();
    if (layered_ && !IsWindowVisible(Handle())) UpdateLayered();
  }
  TChildVectorForm::Dispatch(m);
}

}  // namespace vantor
