// Page "glass": glass forms at four overall opacities, each as the layered-window update
// hands its picture to the window system, laid over a checkerboard as a compositor would
// blend it (the screen of a machine without one shows no blending). Each form paints a
// frame, an opaque bar and a soft glow whose alpha falls to nothing, so the picture shows
// the per-pixel alpha under the overall opacity. Windows only: the forms are real windows.
#include <windows.h>

#include <string>

#include "platform/QuickDispMetrics.h"
#include "toolkit/GlassForm.h"
#include "tools/toolkit_gallery/GalleryPage.h"
#include "tools/toolkit_gallery/GalleryStyle.h"
#include "vcl/SysInit.h"

namespace toolkit_gallery {
namespace {

using namespace vantor;

constexpr float kMargin = 8, kTop = 22, kFormW = 110, kFormH = 84, kGap = 12;
constexpr int kWidth = static_cast<int>(2 * kMargin + 4 * kFormW + 3 * kGap);
constexpr int kHeight = static_cast<int>(kTop + kFormH + kMargin);

struct TContent {
  TBaseGlassForm* Form;
  const TGalleryCanvas* Canvas;
  static void Paint(void* Data, vcl::TObject*) {
    auto* self = static_cast<TContent*>(Data);
    TDIB* d = QuickCanvasOf(self->Form)->DIB;
    if (!d) return;
    const TGalleryCanvas& C = *self->Canvas;
    const int w = self->Form->Width(), h = self->Form->Height(), u = C.Metrics().LineWidth;
    d->FrameRect({0, 0, w, h}, 0xFF1C2026, u, 256);
    d->FillRect({C.Px(8), C.Px(8), w - C.Px(8), C.Px(20)}, 0xFF3C6EA0, 256);
    // Transparent where nothing is painted: the glow is drawn into a cleared hole.
    const TRect hole{C.Px(8), C.Px(28), w - C.Px(8), h - C.Px(8)};
    d->FillRect(hole, 0, 256);
    d->FillGlow(0xFFF0C040, (hole.Left + hole.Right) / 2.0f, (hole.Top + hole.Bottom) / 2.0f,
                C.PxF(26), 0, 1, 1.5f);
  }
};

void Pump() {
  MSG msg;
  for (int i = 0; i < 3; ++i) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
}

void Checkerboard(TGalleryCanvas& C, const TRect& R) {
  const int cell = C.Px(8);
  for (int y = R.Top; y < R.Bottom; y += cell)
    for (int x = R.Left; x < R.Right; x += cell) {
      const bool dark = ((x - R.Left) / cell + (y - R.Top) / cell) % 2 != 0;
      C.Surface().FillRect({x, y, std::min(x + cell, R.Right), std::min(y + cell, R.Bottom)},
                           dark ? 0xFF9098A0 : 0xFFD8DCE0, 256);
    }
}

void Draw(TGalleryCanvas& C) {
  static const bool started = [] {
    vcl::InitializeUnits();
    return true;
  }();
  (void)started;
  vcl::TComponent owner(nullptr);
  const int alphas[] = {255, 192, 128, 64};
  for (int i = 0; i < 4; ++i) {
    const float x = kMargin + i * (kFormW + kGap);
    const TRect r{C.Px(x), C.Px(kTop), C.Px(x) + C.Px(kFormW), C.Px(kTop) + C.Px(kFormH)};
    Checkerboard(C, r);
    C.Label(x, kMargin, "ALPHA " + std::to_string(alphas[i]), kLabelColor);
    auto* g = new TBaseGlassForm(&owner);
    g->SetBorderStyle(vcl::bsNone);
    g->SetColor(0x00D8C8B8);
    g->Activity = 1;
    g->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    TContent content{g, &C};
    g->OnPaint = vcl::TNotifyEvent(&TContent::Paint, &content);
    g->SetAlpha(alphas[i]);
    g->ShowNoActivate = true;
    g->Show();
    g->UpdateLayered();
    Pump();
    if (TDIB* pic = g->WindowDIB()) pic->AlphaBlendOn(C.Surface(), r.Left, r.Top, {0, 0, r.Width(), r.Height()});
    g->OnPaint = nullptr;
    vcl::TObject::Free(g);
  }
  Pump();
}

const TPageRegistrar kGlass({"glass", kWidth, kHeight, kPageDIBColor, Draw});

}  // namespace
}  // namespace toolkit_gallery
