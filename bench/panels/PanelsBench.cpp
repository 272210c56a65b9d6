// Wallpaper tiling of an editor-sized panel (500 x 105 and twice that) from a 64 x 64
// nine-slice bitmap, and one embed plus reclaim of the editor's panel into a host's
// window. Prints the best time of several rounds (microseconds); aims: a tiling well
// under a millisecond, a round trip of the panel in a few milliseconds. Never fails.
//   panels_bench [--quick]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "bench/BenchTiming.h"
#include "tests/vcl/WindowTestKit.h"
#include "toolkit/WPControl.h"
#include "vcl/SysInit.h"

using namespace vantor;

namespace {

using benchtiming::BestMicroseconds;

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int rounds = quick ? 2 : 7, reps = quick ? 5 : 50;
  vcl::InitializeUnits();
  {
    TDIBmp wall(64, 64, 32);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) wall.SetPixel(x, y, 0xFF000000u | uint32_t(x * 4) << 8 | uint32_t(y * 4));
    TWallPaperTiling t;
    t.Bitmap = &wall;
    t.Border = {12, 12, 12, 12};
    for (int scale : {1, 2}) {
      const int w = 500 * scale, h = 105 * scale;
      TDIB dest(w, h, 32);
      const double us = BestMicroseconds(rounds, reps, [&] { TileWallPaper(t, dest, w, h, 256); });
      std::printf("tiling %4d x %3d from 64 x 64, margins 12: %8.1f us (%.2f ns per pixel)\n", w, h, us,
                  us * 1000.0 / (double(w) * h));
    }

    auto* form = new TPluginSupportForm(nullptr);
    auto* panel = new TWPControlForm(form);
    panel->SetBounds(0, 0, 500, 105);
    panel->SetParent(form);
    ReclaimControl(panel, nullptr, form);
    vcltest::THostWindow host(20, 20, 520, 130);
    const double trip = BestMicroseconds(rounds, reps, [&] {
      EmbedControl(panel, host.hwnd);
      ReclaimControl(panel, nullptr, form);
    });
    std::printf("embed and reclaim of the editor panel:      %8.1f us\n", trip);
    vcltest::Pump();
    vcl::TObject::Free(form);
  }
  vcl::FinalizeUnits();
  return 0;
}
