// Paint time of one editor knob (the Threshold knob: gauge rail, bevelled cap, long
// pointer) into its bitmap at 96 and 192 pixels per inch, at rest and under full hover,
// the drawing alone (without the control base's paint set-up), and the measuring pass
// that finds its outside rectangle. Prints microseconds per
// paint (best of several rounds). Aim: under 50 microseconds at 96 ppi. Never fails on
// speed.
//   knob_bench [--quick]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "tests/toolkit/WheelTestKit.h"
#include "vcl/SysInit.h"

using namespace vantor;

namespace {

double BestMicroseconds(int rounds, int perRound, void (*body)(void*), void* data) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < perRound; ++i) body(data);
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count() / perRound);
  }
  return best;
}

struct TCase {
  TVectorWheel* Knob;
  TDIB* DIB;
};

void PaintOnce(void* p) {
  auto* c = static_cast<TCase*>(p);
  PaintControlToDIB(c->Knob, *c->DIB, 0, 0);
}

void DrawOnce(void* p) {
  auto* c = static_cast<TCase*>(p);
  PaintWheel(*c->Knob, c->DIB);
}

void MeasureOnce(void* p) { static_cast<TCase*>(p)->Knob->UpdateOutsideRect(); }

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  vcl::InitializeUnits();
  const int rounds = quick ? 3 : 9, perRound = quick ? 50 : 500;
  std::printf("one editor knob, microseconds per paint (best of %d rounds of %d)\n", rounds, perRound);
  for (int ppi : {96, 192}) {
    TDispMetrics metrics;
    metrics.SetPPI(ppi, ppi);
    auto* knob = new TVectorWheel(nullptr);
    SetDispMetrics(knob, &metrics);
    wheeltest::AsThreshold(knob);
    if (ppi != 96) knob->ChangeScale(ppi, 96);
    knob->SetValue(-200);
    const TRect o = knob->OutsideRect();
    TDIB dib(o.Right, o.Bottom, 32);
    TCase c{knob, &dib};
    SetFancyAnimations(0);
    const double rest = BestMicroseconds(rounds, perRound, PaintOnce, &c);
    knob->StartFX(true);
    const double hover = BestMicroseconds(rounds, perRound, PaintOnce, &c);
    const double measure = BestMicroseconds(rounds, perRound, MeasureOnce, &c);
    const double draw = BestMicroseconds(rounds, perRound, DrawOnce, &c);
    std::printf("  %3d ppi (%2d x %2d): at rest %7.1f   hovered %7.1f   drawing only %7.1f   measuring pass %5.1f%s\n",
                ppi, knob->Width(), knob->Height(), rest, hover, draw, measure, ppi == 96 ? "   (aim: under 50)" : "");
    delete knob;
  }
  vcl::FinalizeUnits();
  return 0;
}
