// Speed of the bitmap operations the paint paths use, on the editor panel's size
// (500 x 105) and a full-HD layer (1920 x 1080), against plain per-pixel loops of the
// same result. One line per operation: megapixels per second of both and the speed-up.
// Targets: the row-kernel operations (fills, blends, premultiplication) several times
// the plain loops; copies and the 2x resize at least as fast. The program checks that
// both give the same pixels and fails only when they do not; never on speed.
//   dib_bench [--quick]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/graphics/PlainLoops.h"
#include "graphics/DIBmp.h"
#include "platform/DSP_IPP.h"
#include "vcl/SysInit.h"

using namespace vantor;
using namespace vantor::dibbench;

namespace {

bool quick = false;
int failures = 0;

// Best time of a few rounds, in seconds per call.
double Time(const std::function<void()>& f) {
  return benchtiming::BestSecondsPerCall(f, quick ? 0.003 : 0.1, quick ? 2 : 5);
}

void Randomize(TDIB& d, unsigned seed, bool premultiplied) {
  std::mt19937 rng(seed);
  for (int y = 0; y < d.Height(); ++y) {
    uint8_t* row = d.ScanLine(y);
    for (int x = 0; x < d.Width(); ++x) {
      uint8_t* p = row + 4 * x;
      const uint32_t kind = rng() % 4;
      p[3] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(rng());
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(premultiplied ? rng() % (p[3] + 1) : rng());
    }
  }
}

std::vector<uint8_t> Snapshot(TDIB& d) {
  std::vector<uint8_t> v;
  for (int y = 0; y < d.Height(); ++y) v.insert(v.end(), d.ScanLine(y), d.ScanLine(y) + 4 * d.Width());
  return v;
}

void Restore(TDIB& d, const std::vector<uint8_t>& v) {
  for (int y = 0; y < d.Height(); ++y) std::memcpy(d.ScanLine(y), &v[static_cast<size_t>(y) * 4 * d.Width()], 4 * d.Width());
}

void Report(const char* name, int w, int h, double pixels, double lib, double plain, bool same) {
  std::printf("%-28s %4d x %-4d %9.1f MP/s %9.1f MP/s %7.2fx%s\n", name, w, h, pixels / lib / 1e6,
              pixels / plain / 1e6, plain / lib, same ? "" : "   RESULTS DIFFER");
  if (!same) ++failures;
}

void RunSize(int W, int H) {
  const double px = static_cast<double>(W) * H;
  TDIB src(W, H, 32, true), dst(W, H, 32, true), ref(W, H, 32, true);
  Randomize(src, 1, true);
  Randomize(dst, 2, true);
  const std::vector<uint8_t> start = Snapshot(dst);
  const TRect all{0, 0, W, H};

  // Each operation: the bitmap call, the plain loop on a copy, and a comparison of one
  // application of each on the same starting pixels.
  auto measure = [&](const char* name, const std::function<void(TDIB&)>& op,
                     const std::function<void(uint8_t*, ptrdiff_t)>& plain) {
    Restore(dst, start);
    op(dst);
    Restore(ref, start);
    plain(ref.Bits(), ref.WidthBytes());
    const bool same = Snapshot(dst) == Snapshot(ref);
    const double lib = Time([&] { op(dst); });
    const double base = Time([&] { plain(ref.Bits(), ref.WidthBytes()); });
    Report(name, W, H, px, lib, base, same);
  };

  measure("FillRect weight 256", [&](TDIB& d) { d.FillRect(all, 0xC0804020u, 256); },
          [&](uint8_t* b, ptrdiff_t s) { PlainFill(b, W, H, s, 0xC0804020u, 256); });
  measure("FillRect weight 100", [&](TDIB& d) { d.FillRect(all, 0xC0804020u, 100); },
          [&](uint8_t* b, ptrdiff_t s) { PlainFill(b, W, H, s, 0xC0804020u, 100); });
  for (int weight : {256, 128}) {
    const char* name = weight == 256 ? "AlphaBlendOn weight 256" : "AlphaBlendOn weight 128";
    measure(name, [&](TDIB& d) { src.AlphaBlendOn(d, 0, 0, all, weight); },
            [&](uint8_t* b, ptrdiff_t s) { PlainAlphaBlend(src.Bits(), b, W, H, src.WidthBytes(), s, weight); });
  }
  measure("DrawOn 32 to 32", [&](TDIB& d) { src.DrawOn(d, 0, 0, all); },
          [&](uint8_t* b, ptrdiff_t s) { PlainCopy(src.Bits(), b, W, H, src.WidthBytes(), s); });
  // Premultiplication changes its input, so each call starts from the same pixels.
  {
    Restore(dst, start);
    dst.PremultiplyRect(all);
    Restore(ref, start);
    PlainPremultiply(ref.Bits(), W, H, ref.WidthBytes());
    const bool same = Snapshot(dst) == Snapshot(ref);
    const double lib = Time([&] { dst.PremultiplyRect(all); });
    const double base = Time([&] { PlainPremultiply(ref.Bits(), W, H, ref.WidthBytes()); });
    Report("PremultiplyRect", W, H, px, lib, base, same);
  }
  // Enlargement by 2: nearest neighbour (compared), and the cubic of ScaleBy (a plain
  // separable cubic as the speed reference; its rounding differs, so it is not compared).
  {
    TDIB big(2 * W, 2 * H, 32, true), bigRef(2 * W, 2 * H, 32, true);
    auto resize = [&](int interpolation) {
      src.Resize(big, {0, 0, 2 * W, 2 * H}, interpolation, 2, 2, 0, 0, all);
    };
    resize(IPPI_INTER_NN);
    PlainDouble(src.Bits(), bigRef.Bits(), W, H, src.WidthBytes(), bigRef.WidthBytes());
    const bool same = Snapshot(big) == Snapshot(bigRef);
    const double lib = Time([&] { resize(IPPI_INTER_NN); });
    const double base = Time([&] { PlainDouble(src.Bits(), bigRef.Bits(), W, H, src.WidthBytes(), bigRef.WidthBytes()); });
    Report("Resize 2x nearest", W, H, 4 * px, lib, base, same);
    const double cubic = Time([&] { resize(IPPI_INTER_CUBIC); });
    const double plainCubic = Time([&] { PlainCubicDouble(src.Bits(), bigRef.Bits(), W, H, src.WidthBytes(), bigRef.WidthBytes()); });
    Report("Resize 2x cubic (ScaleBy)", W, H, 4 * px, cubic, plainCubic, true);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) quick |= std::strcmp(argv[i], "--quick") == 0;
  vcl::InitializeUnits();
  if (!LoadIPP()) {
    std::fprintf(stderr, "dib_bench: dsp_ippv2.dll not found or incomplete (run make install)\n");
    return 2;
  }
  std::printf("%-28s %11s %14s %14s %8s\n", "operation (memory images)", "size", "bitmap", "plain loop", "speed-up");
  RunSize(500, 105);
  RunSize(1920, 1080);
  vcl::FinalizeUnits();
  if (failures) std::printf("%d operation(s) gave different pixels\n", failures);
  return failures ? 1 : 0;
}
