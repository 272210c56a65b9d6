// shapes_bench [--quick]: paints every vector frame style and every classic frame style
// of the buttons on button-sized rectangles at 96 and 192 pixels per inch, and builds and
// hit-tests every corner style, printing microseconds per shape. A toolbar of 20 buttons
// repainting on every animation tick should stay far below a millisecond: the figures
// show how far. It never fails on speed.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "companions/rasterizer/RasterObject.h"
#include "graphics/BtnFrames.h"
#include "graphics/BtnShapes.h"
#include "platform/DSP_IPP.h"

namespace {

using namespace vantor;
using Clock = std::chrono::steady_clock;

// Px is the one picture behind both View and Raster, so direct pixel writes and rasterized shapes
// land in the same buffer. The destructor releases Raster while Px still exists, because members
// are destroyed after the destructor's body.
struct TSurface {
  TSurface(int W, int H) : Px(static_cast<size_t>(W) * H, 0xFF303030), View(Px.data(), W, H, 32, W * 4) {
    Raster = VantorCreateRasterObject();
    Raster->ops->AttachBuffer(Raster, Px.data(), W, H, W * 4);
  }
  ~TSurface() { Raster->ops->Release(Raster); }
  // Must stay declared before View: members are initialized in this order, and View takes
  // Px.data().
  std::vector<uint32_t> Px;
  TDIBView View;
  ::TRasterObject* Raster;
};

// Returns the mean over Count calls, the first and slowest included. Body gets the call's index so
// that it can vary its input; Count must be above zero.
template <class F>
double MicrosPer(int Count, F&& Body) {
  const auto t0 = Clock::now();
  for (int i = 0; i < Count; ++i) Body(i);
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / Count;
}

struct TMetricsAt : TDispMetrics {
  explicit TMetricsAt(int PPI) { SetPPI(PPI, PPI); }
};

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  if (!LoadIPP()) {
    std::fprintf(stderr, "the signal-processing library dsp_ippv2.dll was not found\n");
    return 1;
  }
  const int rounds = quick ? 20 : 2000;
  for (int ppi : {96, 192}) {
    const TMetricsAt m(ppi);
    const float w = 64 * m.Scale, h = 24 * m.Scale;
    // Leaves 4 pixels free on each side, as the shapes start at (4, 4); a 64 x 24 button gets a 72
    // x 32 surface.
    TSurface s(static_cast<int>(w) + 8, static_cast<int>(h) + 8);
    std::printf("== %d ppi, %.0f x %.0f button\n", ppi, w, h);
    double total = 0;
    for (int style = FS_VectorTransparent; style < kFrameStyleCount; ++style) {
      // Filling in the spec is inside the timed body, so its cost counts towards the figure. Each
      // paint goes over the previous one without clearing.
      const double us = MicrosPer(rounds, [&](int i) {
        TShapeSpec spec;
        spec.Color = 0x8E6E58, spec.ParentColor = 0x302A26, spec.ExtraColor = 0x3C8CD2;
        // Amount runs through 0, 0.5 and 1 while the border alternates between single and double,
        // so all six pairs come round every six calls.
        spec.Amount = (i % 3) * 0.5f;
        spec.FrameStyle = static_cast<uint8_t>(style);
        spec.BorderStyleEx = Bsx(i % 2 ? bsxDouble : bsxSingle);
        spec.Left = 4, spec.Top = 4, spec.Right = 4 + w, spec.Bottom = 4 + h;
        SetAllCorners(spec.Corners, BC_Rounded_Medium);
        spec.Metrics = &m;
        PaintShape(spec, TShapeTarget{s.View, s.Raster});
      });
      total += us;
      std::printf("  %-28s %8.2f us per shape\n", FrameStyleName(style), us);
    }
    // total is a sum of per-style means, so it is divided by the number of styles; a mean of 10 us
    // would print 0.200 ms for 20 buttons.
    std::printf("  vector styles, mean          %8.2f us per shape (20 buttons: %.3f ms)\n",
                total / (kFrameStyleCount - FS_VectorTransparent),
                20 * total / (kFrameStyleCount - FS_VectorTransparent) / 1000);
    // Made once, outside the timing, so the classic figures cover the painting alone.
    const TColorShades shades = MakeColorShades(0xB4A696);
    for (int style = FS_Gol3D; style <= FS_GolFlatOld; ++style) {
      const double us = MicrosPer(rounds, [&](int i) {
        PaintClassicFrame(style, s.View, {4, 4, 4 + static_cast<int>(w), 4 + static_cast<int>(h)}, i % 2, shades, &m);
      });
      std::printf("  %-28s %8.2f us per frame\n", FrameStyleName(style), us);
    }
    double path = 0, hit = 0;
    for (int corner = 0; corner < kCornerStyleCount; ++corner) {
      TShapeSpec spec;
      spec.Left = 4, spec.Top = 4, spec.Right = 4 + w, spec.Bottom = 4 + h;
      SetAllCorners(spec.Corners, static_cast<uint8_t>(corner));
      spec.Metrics = &m;
      path += MicrosPer(rounds, [&](int) { DrawShapeOutline(spec, s.Raster); });
      // The points stay within x 4 to 10 and y 4 to 8, at the top left corner, where the corner
      // style affects the answer.
      hit += MicrosPer(rounds, [&](int i) { ShapeHitTest(spec, s.Raster, 4 + (i % 7), 4 + (i % 5)); });
    }
    std::printf("  outline of a corner style     %8.2f us (mean of %d styles); hit test %.2f us\n",
                path / kCornerStyleCount, kCornerStyleCount, hit / kCornerStyleCount);
  }
  return 0;
}
