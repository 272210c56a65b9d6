// Page "panels": real panels in a window, as the screen shows them: the plain frame
// with its bevel lines, a wallpaper whose corners and margins appear once while its
// middle repeats, a framed wallpaper whose frame and client show one picture, and a
// wide strip. Windows only: the panels paint through their own windows.
#include <windows.h>

#include "toolkit/WPControl.h"
#include "tools/toolkit_gallery/GalleryPage.h"
#include "tools/toolkit_gallery/GalleryStyle.h"
#include "vcl/SysInit.h"

namespace toolkit_gallery {
namespace {

using namespace vantor;

constexpr float kMargin = 8, kRow1 = 20, kPanelH = 80, kRow2 = kRow1 + kPanelH + 22, kWideH = 70;
constexpr int kWidth = 500, kHeight = static_cast<int>(kRow2 + kWideH + kMargin);

// A wallpaper made for nine-slice tiling at the canvas's scale: a rounded rim in the
// margins, fine diagonal stripes in the middle.
void MakeWallPaper(TDIBmp& W, const TGalleryCanvas& C, int& Margin) {
  const int size = C.Px(48);
  Margin = C.Px(12);
  W.SetSize(size, size, 32);
  W.FillRect({0, 0, size, size}, 0xFF283038);
  const int u = C.Metrics().LineWidth;
  for (int d = -size; d < size; d += C.Px(6))
    W.DrawLine(0xFF323C46, 0, 1, 0.5f * u, float(d), float(size), float(d + size), 0);
  W.FillRect({0, 0, size, Margin}, 0xFF3A4654);
  W.FillRect({0, size - Margin, size, size}, 0xFF1E242A);
  W.FillRect({0, Margin, Margin, size - Margin}, 0xFF34404C);
  W.FillRect({size - Margin, Margin, size, size - Margin}, 0xFF222A32);
  W.FrameRoundRect({C.Px(3), C.Px(3), size - C.Px(3), size - C.Px(3)}, C.Px(6), 0xFF8CA0B4, 256, u, true, true,
                   true, true);
  for (int x : {C.Px(7), size - C.Px(7)})
    for (int y : {C.Px(7), size - C.Px(7)}) W.FillDisc(0xFFE0B040, x - 0.5f, y - 0.5f, C.PxF(2), 0, 1);
}

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(h, &r);
    HBRUSH b = CreateSolidBrush(RGB(38, 42, 48));
    FillRect(reinterpret_cast<HDC>(w), &r, b);
    DeleteObject(b);
    return 1;
  }
  return DefWindowProcW(h, m, w, l);
}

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

void Draw(TGalleryCanvas& C) {
  static const bool started = [] {
    vcl::InitializeUnits();
    return true;
  }();
  (void)started;
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"GalleryPanelHost";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  HWND host = CreateWindowExW(WS_EX_TOOLWINDOW, L"GalleryPanelHost", L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                              0, 0, C.Width(), C.Height(), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  vcl::TComponent owner(nullptr);
  TDIBmp wall;
  int margin = 0;
  MakeWallPaper(wall, C, margin);
  auto panel = [&](float x, float y, float w, float h, bool paper, int frame, vcl::TColor color) {
    auto* p = new TWPControl(&owner);
    p->SetColor(color);
    if (paper) {
      p->SetWallPaper(&wall);
      p->SetBorder({margin, margin, margin, margin});
    }
    p->SetWindowBorder({frame, frame, frame, frame});
    p->SetBounds(C.Px(x), C.Px(y), C.Px(w), C.Px(h));
    SetPaintRoot(p, true);
    p->SetParentWindow(host);
    return p;
  };
  panel(kMargin, kRow1, 140, kPanelH, false, C.Px(3), 0x00A08070);
  panel(160, kRow1, 140, kPanelH, true, 0, 0);
  panel(312, kRow1, 180, kPanelH, true, C.Px(6), 0);
  panel(kMargin, kRow2, kWidth - 2 * kMargin, kWideH, true, 0, 0);
  // The page is designed to fit a screen of 1024 pixels at 192 pixels per inch: what
  // lies beyond the screen is not kept.
  Pump();
  RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump();
  TDIB shot(C.Width(), C.Height(), 32);
  HDC from = GetDC(host);
  BitBlt(shot.DC(), 0, 0, C.Width(), C.Height(), from, 0, 0, SRCCOPY);
  ReleaseDC(host, from);
  GdiFlush();
  for (int y = 0; y < C.Height(); ++y)
    for (int x = 0; x < C.Width(); ++x) C.Surface().SetPixel(x, y, shot.GetPixel(x, y) | 0xFF000000u);
  DestroyWindow(host);

  C.Label(kMargin, kMargin, "PLAIN FRAME", kLabelColor);
  C.Label(160, kMargin, "NINE SLICE", kLabelColor);
  C.Label(312, kMargin, "FRAMED WALLPAPER", kLabelColor);
  C.Label(kMargin, kRow2 - 12, "WIDE STRIP", kLabelColor);
}

const TPageRegistrar kPanels({"panels", kWidth, kHeight, kPageDIBColor, Draw});

}  // namespace
}  // namespace toolkit_gallery
