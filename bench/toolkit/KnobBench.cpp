// Paint time of one editor knob (the Threshold knob: gauge rail, bevelled cap, long
// pointer) into its bitmap at 96 and 192 pixels per inch: at rest, under full hover,
// turning (a new value every paint, one pixel of a drag apart), the drawing alone
// (without the control base's paint set-up), the measuring pass that finds its outside
// rectangle, the first paint (which keeps the parts that do not depend on the value)
// and the bytes kept; then the same paints with every part drawn (the draw cache off).
// Prints microseconds per paint (best of several rounds). Aim: under 50 microseconds at
// 96 ppi. Never fails on speed.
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

void TurnOnce(void* p) {
  auto* c = static_cast<TCase*>(p);
  // Three steps: what one pixel of a drag moves the Threshold knob.
  c->Knob->SetValue(c->Knob->Value() <= -597 ? 0 : c->Knob->Value() - 3);
  PaintControlToDIB(c->Knob, *c->DIB, 0, 0);
}

// A paint with nothing kept yet, as after a change of size, colour or density.
void FirstPaintOnce(void* p) {
  SetWheelDrawCache(true);
  PaintOnce(p);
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
    for (bool cache : {true, false}) {
      SetWheelDrawCache(cache);
      knob->StartFX(false);
      knob->SetValue(-200);
      const double rest = BestMicroseconds(rounds, perRound, PaintOnce, &c);
      const double turning = BestMicroseconds(rounds, perRound, TurnOnce, &c);
      knob->StartFX(true);
      knob->SetValue(-200);
      const double hover = BestMicroseconds(rounds, perRound, PaintOnce, &c);
      const double draw = BestMicroseconds(rounds, perRound, DrawOnce, &c);
      if (cache) {
        const double measure = BestMicroseconds(rounds, perRound, MeasureOnce, &c);
        const double first = BestMicroseconds(rounds, perRound / 10, FirstPaintOnce, &c);
        std::printf("  %3d ppi (%2d x %2d): at rest %6.1f   hovered %6.1f   turning %6.1f   drawing only %6.1f   "
                    "measuring pass %4.1f%s\n",
                    ppi, knob->Width(), knob->Height(), rest, hover, turning, draw, measure,
                    ppi == 96 ? "   (aim: under 50)" : "");
        std::printf("      first paint (keeping its parts) %6.1f   kept: %zu bytes\n", first, WheelDrawCacheBytes());
      } else {
        std::printf("      everything drawn: at rest %6.1f   hovered %6.1f   turning %6.1f   drawing only %6.1f\n", rest,
                    hover, turning, draw);
      }
    }
    SetWheelDrawCache(true);
    delete knob;
  }
  vcl::FinalizeUnits();
  return 0;
}
