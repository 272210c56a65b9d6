// One whole presentation of a glass form (its paint into the window's picture, the
// overall opacity and the layered-window update) at the size of a popup menu window
// (186 x 330) and of a large one (1000 x 700), opaque and at the menus' translucent 251.
// Prints the best time of several rounds (microseconds); aim: a menu-sized frame well
// under a millisecond, so that the animations' ticks (16 ms) keep room. Never fails.
//   glass_bench [--quick]
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "bench/BenchTiming.h"
#include "platform/QuickDispMetrics.h"
#include "toolkit/GlassForm.h"
#include "vcl/SysInit.h"

using namespace vantor;

namespace {

// Content as a menu paints it: rows of filled bars over the background.
struct TRows {
  TBaseGlassForm* Form;
  static void Paint(void* Data, vcl::TObject*) {
    auto* f = static_cast<TRows*>(Data)->Form;
    TDIB* d = QuickCanvasOf(f)->DIB;
    if (!d) return;
    for (int y = 4; y + 18 < f->Height(); y += 22) d->FillRect({4, y, f->Width() - 4, y + 18}, 0xFF506070, 200);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const double round = quick ? 0.05 : 0.4;
  const int rounds = quick ? 2 : 5;
  vcl::InitializeUnits();
  if (!HasUpdateLayeredWindow) {
    std::printf("no layered windows on this system: nothing to measure\n");
    vcl::FinalizeUnits();
    return 0;
  }
  for (auto [w, h] : {std::pair{186, 330}, std::pair{1000, 700}}) {
    auto* g = new TBaseGlassForm(nullptr);
    g->SetBorderStyle(vcl::bsNone);
    g->SetBounds(10, 10, w, h);
    TRows rows{g};
    g->OnPaint = vcl::TNotifyEvent(&TRows::Paint, &rows);
    g->ShowNoActivate = true;
    g->Show();
    for (int alpha : {255, 251}) {
      g->SetAlpha(alpha);
      g->UpdateLayered();
      const double s = benchtiming::BestSecondsPerCall([&] { g->UpdateLayered(); }, round, rounds);
      std::printf("glass %4d x %3d, alpha %3d: %8.1f us per whole frame (%.2f ns per pixel)\n", w, h, alpha, s * 1e6,
                  s * 1e9 / (double(w) * h));
    }
    g->OnPaint = nullptr;
    vcl::TObject::Free(g);
  }
  vcl::FinalizeUnits();
  return 0;
}
