// raster_bench [FONT.ttf [SCENE-WORD [ours]]]: renders the fixed scenes of BenchScenes with our rasterizer
// object (and the glyph outlines with the coverage core alone) and prints, per scene, the
// time per frame (the fastest of many), canvas megapixels per second and shapes per second, a digest of the
// picture (equal digests: equal pixels, whichever tree or pixel path drew them) and, where
// the baseline is built in, the baseline's time for the same geometry in the same run and
// how many times faster we are. Clearing the canvas between frames is not timed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/raster/AggBaseline.h"
#include "bench/raster/BenchScenes.h"
#include "companions/rasterizer/PixelPath.h"
#include "companions/rasterizer/RasterCore.h"
#include "companions/rasterizer/RasterObject.h"

namespace {

using raster_bench::PathOp;
using raster_bench::Scene;
using raster_bench::Shape;
using Clock = std::chrono::steady_clock;

void SetRamp(TRasterObject* o, uint32_t from, uint32_t to) {
  uint16_t* ramp = o->ops->GradientRamp(o, 1);
  for (int i = 0; i < 256; ++i)
    for (int ch = 0; ch < 4; ++ch) {
      int a = (from >> (8 * ch)) & 255, b = (to >> (8 * ch)) & 255;
      ramp[i * 4 + ch] = static_cast<uint16_t>((a * 255 + (b - a) * i) * 128 / 255);
    }
}

void Draw(TRasterObject* o, const Shape& s) {
  const TRasterOps* p = o->ops;
  p->ResetPath(o);
  double cx = 0, cy = 0;
  for (const PathOp& op : s.path) {
    const double* v = op.v;
    switch (op.kind) {
      case PathOp::Move: p->MoveTo(o, v[0], v[1]); cx = v[0]; cy = v[1]; break;
      case PathOp::Line: p->LineTo(o, v[0], v[1]); cx = v[0]; cy = v[1]; break;
      case PathOp::Quad:  // as the equal cubic
        p->CubicTo(o, cx + 2.0 / 3 * (v[0] - cx), cy + 2.0 / 3 * (v[1] - cy), v[2] + 2.0 / 3 * (v[0] - v[2]),
                   v[3] + 2.0 / 3 * (v[1] - v[3]), v[2], v[3]);
        cx = v[2];
        cy = v[3];
        break;
      case PathOp::Cubic: p->CubicTo(o, v[0], v[1], v[2], v[3], v[4], v[5]); cx = v[4]; cy = v[5]; break;
      case PathOp::Close: p->ClosePath(o); break;
      case PathOp::Ellipse: p->AddEllipse(o, v[0], v[1], v[2], v[3], static_cast<int32_t>(v[4])); break;
    }
  }
  if (s.radial) {
    SetRamp(o, s.rampFrom, s.rampTo);
    p->SetSimpleRadialGradient(o, s.cx, s.cy, s.radius, 1);
  } else if (s.stroke) {
    p->SetLineColor(o, s.color);
    p->SetLineWidth(o, s.strokeWidth);
  } else {
    p->SetFillColor(o, s.color);
  }
  p->DrawPath(o, s.stroke ? 2 : 0);
}

void DrawCore(vantor::raster::CoverageRasterizer& r, const Shape& s, std::vector<uint8_t>& mask, int w, int h) {
  r.Reset();
  for (const PathOp& op : s.path) {
    const double* v = op.v;
    switch (op.kind) {
      case PathOp::Move: r.MoveTo(v[0], v[1]); break;
      case PathOp::Line: r.LineTo(v[0], v[1]); break;
      case PathOp::Quad: r.QuadTo(v[0], v[1], v[2], v[3]); break;
      case PathOp::Cubic: r.CubicTo(v[0], v[1], v[2], v[3], v[4], v[5]); break;
      case PathOp::Close: r.Close(); break;
      case PathOp::Ellipse: break;
    }
  }
  r.RenderMask(vantor::raster::FillRule::NonZero, mask.data(), w, h, w);
}

// Runs prepare() untimed and frame() timed until 0.4 s of frames (at least 3) have run;
// returns the fastest frame's seconds (frames = 1), which other work on the machine
// disturbs least.
template <class Prepare, class Frame> double TimeFrames(Prepare&& prepare, Frame&& frame, int& frames) {
  int count = 0;
  double elapsed = 0, best = 1e30;
  do {
    prepare();
    auto start = Clock::now();
    frame();
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    elapsed += t;
    best = std::min(best, t);
    ++count;
  } while (elapsed < 0.4 || count < 3);
  frames = 1;
  return best;
}

void Report(const char* name, const Scene& s, double seconds, int frames) {
  double perFrame = seconds / frames;
  double mpix = static_cast<double>(s.width) * s.height / perFrame / 1e6;
  double shapes = s.shapes.size() / perFrame;
  std::printf("%-34s %9.3f ms/frame %10.1f Mpix/s %12.0f shapes/s\n", name, perFrame * 1e3, mpix, shapes);
}

// FNV-1a over the pixels.
uint32_t Digest(const std::vector<uint32_t>& px) {
  uint32_t h = 2166136261u;
  for (uint32_t p : px)
    for (int i = 0; i < 4; ++i) h = (h ^ ((p >> (8 * i)) & 255)) * 16777619u;
  return h;
}

constexpr uint32_t kBackground = 0xFF202020u;

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  const char* defaultFont = "Z:/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
#else
  const char* defaultFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
#endif
  std::string font = argc > 1 ? argv[1] : defaultFont;
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOR_BENCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VANTOR_BENCH_SANITIZED)
  std::printf("note: built with sanitizers; configure with -DVANTOR_SANITIZE=OFF for real figures\n");
#endif
  std::string only = argc > 2 ? argv[2] : "";
  const bool oursOnly = argc > 3 && std::string(argv[3]) == "ours";  // for profiling
  std::printf("pixel path: %s\n", vantor::raster::PixelPathName(vantor::raster::ActivePixelPath()));
  if (!raster_bench::AggBaseline::Available()) std::printf("baseline not built in (libagg-dev missing)\n");
#ifdef VANTOR_AGG_HEADERS_ONLY
  std::printf("baseline from headers only: fills of lines and ellipses\n");
#endif
  std::vector<Scene> scenes = raster_bench::MakeScenes(font);
  for (const Scene& s : scenes) {
    if (!only.empty() && s.name.find(only) == std::string::npos) continue;
    std::vector<uint32_t> px(static_cast<size_t>(s.width) * s.height);
    TRasterObject* o = VantorCreateRasterObject();
    o->ops->AttachBuffer(o, px.data(), s.width, s.height, s.width * 4);
    int frames;
    auto clear = [&] { std::fill(px.begin(), px.end(), kBackground); };
    double t = TimeFrames(clear, [&] {
      for (const Shape& sh : s.shapes) Draw(o, sh);
    }, frames);
    o->ops->Release(o);
    Report(s.name.c_str(), s, t, frames);
    std::printf("%-34s digest %08x\n", "", Digest(px));
    if (raster_bench::AggBaseline::Supports(s) && !oursOnly) {
      int baseFrames;
      double b = TimeFrames(clear, [&] { raster_bench::AggBaseline::Draw(s, px.data()); }, baseFrames);
      std::printf("%-34s %9.3f ms/frame baseline (AGG 2.6), ours %.2f times as fast\n", "", b / baseFrames * 1e3,
                  (b / baseFrames) / (t / frames));
    }
    if (s.name.rfind("text", 0) == 0) {
      vantor::raster::CoverageRasterizer core;
      std::vector<uint8_t> mask(static_cast<size_t>(s.width) * s.height);
      t = TimeFrames([] {}, [&] {
        for (const Shape& sh : s.shapes) DrawCore(core, sh, mask, s.width, s.height);
      }, frames);
      Report("text line at 11 px (coverage core)", s, t, frames);
      std::vector<uint32_t> packed(mask.begin(), mask.end());
      std::printf("%-34s digest %08x\n", "", Digest(packed));
    }
  }
  if (scenes.size() < 5) std::printf("text scene skipped: cannot read %s\n", font.c_str());
  return 0;
}
