// The popup menu's scroll bar (a number bar drawn as a simple opaque track with a
// transparent knob bar and chevrons) at 96 and 192 pixels per inch: the time of one whole
// paint of the bar through its root, and of one step of the value with the synchronous
// repaint the menu asks for (nbUpdateOnChange). Prints microseconds (best of several
// rounds); never fails on speed.
//   scroller_bench [--quick]
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "bench/BenchTiming.h"
#include "toolkit/Numb.h"
#include "vcl/SysInit.h"

using namespace vantor;

namespace {

class TRoot : public TQuickCustomControl {
 public:
  explicit TRoot(vcl::TComponent* Owner) : TQuickCustomControl(Owner) {
    ControlStyle.Include(vcl::csAcceptsControls);
    SetPaintRoot(this, true);
  }
  void Paint() override {
    if (TDIB* d = QuickCanvas()->DIB) d->FillRect(d->GetClipRect(), 0xFFF0F0F0);
  }
};

HWND HostWindow(int W, int H) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ScrollerBenchHost";
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, L"ScrollerBenchHost", L"", WS_POPUP | WS_CLIPCHILDREN,
                           0, 0, W, H, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ShowWindow(h, SW_SHOWNOACTIVATE);
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  vcl::InitializeUnits();
  const double seconds = quick ? 0.05 : 0.4;
  const int rounds = quick ? 3 : 7;
  std::printf("the popup menu's scroll bar, microseconds (best of %d rounds)\n", rounds);
  for (int ppi : {96, 192}) {
    HWND host = HostWindow(400, 60);
    vcl::TComponent owner(nullptr);
    TDispMetrics metrics;
    metrics.SetPPI(ppi, ppi);
    auto* root = new TRoot(&owner);
    root->SetBounds(0, 0, 200, 30);
    root->SetParentWindow(host);
    auto* bar = new TNumBar(&owner);
    bar->SetBounds(0, 0, 171, 17);
    bar->SetParent(root);
    bar->SetColor(0xF0F0F0);
    bar->SetStyle(ssSimpleOpaque);
    bar->SetBtnStyle(FS_VectorTransparent);
    bar->SetLineSize(50);
    bar->SetOptions({nbInteger, nbElastic, nbAutoElastic, nbSlideKnob, nbUpdateOnChange});
    SetDispMetrics(root, &metrics);
    if (ppi != 96) root->ScaleBy(ppi, 96);
    bar->HandleNeeded();
    bar->SetMinMax(400, 0);
    TDIB dib(root->Width(), root->Height(), 32);
    const double paint = 1e6 * benchtiming::BestSecondsPerCall([&] { PaintWindowToDIB(bar, dib, 0, 0); }, seconds, rounds);
    int v = 0;
    const double step = 1e6 * benchtiming::BestSecondsPerCall(
                                  [&] {
                                    v = (v + 7) % 400;
                                    bar->SetValue(v, 0);
                                  },
                                  seconds, rounds);
    std::printf("  %3d ppi (%3d x %2d): whole paint %7.1f   one step with its repaint %7.1f\n", ppi, bar->Width(),
                bar->Height(), paint, step);
    vcl::TObject::Free(root);
    DestroyWindow(host);
  }
  vcl::FinalizeUnits();
  return 0;
}
