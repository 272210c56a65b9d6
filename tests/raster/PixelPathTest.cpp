// The span kernels of every pixel path against the scalar kernels: same bytes for every
// length (vector bodies and tails), coverage, source and destination, including
// destinations that are not premultiplied (bitmaps drawn by other means), and the
// gradient ramps' indices.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "companions/rasterizer/PixelPath.h"

using namespace vantor::raster;

namespace {

// Runs each vector kernel table beside the scalar one on identical inputs and compares whole
// buffers, so a stray write next to the span fails just as a wrong pixel does. VectorPaths picks
// the tables this processor can run, and both comparison tests loop over them or skip when there
// are none. They call the tables directly and so do not depend on the active path. Only the last
// test switches that shared choice, and it has to put the best path back.
struct PathCase {
  PixelPath path;
  const SpanKernels* kernels;
};

// The comparison by value relies on the enumerators rising from Scalar to Avx2. A path above the
// best one is left out even if its table exists, since running it could hit an illegal
// instruction.
std::vector<PathCase> VectorPaths() {
  std::vector<PathCase> v;
  for (PixelPath p : {PixelPath::Sse2, PixelPath::Avx2}) {
    const SpanKernels* k = p == PixelPath::Sse2 ? Sse2Kernels() : Avx2Kernels();
    if (k && static_cast<int>(p) <= static_cast<int>(BestPixelPath())) v.push_back({p, k});
  }
  return v;
}

// Drawing each channel modulo a + 1 keeps it at or below alpha; alpha 0 gives modulo 1 and so an
// all-zero pixel.
uint32_t Premultiplied(std::mt19937& rng, uint32_t a) {
  auto ch = [&] { return static_cast<uint32_t>(rng() % (a + 1)); };
  return (a << 24) | (ch() << 16) | (ch() << 8) | ch();
}

// Alphas that exercise the branches: transparent, opaque and in between.
uint32_t Alpha(std::mt19937& rng) {
  const uint32_t pick = rng() % 4;
  return pick == 0 ? 0 : pick == 1 ? 255 : rng() % 256;
}

// 0 and 255 each come up a little over a quarter of the time, where a plain random byte would give
// them once in 256.
uint8_t Cover(std::mt19937& rng) {
  const uint32_t pick = rng() % 4;
  return static_cast<uint8_t>(pick == 0 ? 0 : pick == 1 ? 255 : rng() % 256);
}

TEST(PixelPath, EveryPathGivesTheScalarBytes) {
  const std::vector<PathCase> paths = VectorPaths();
  if (paths.empty()) GTEST_SKIP() << "no vector path on this processor";
  const SpanKernels& scalar = *ScalarKernels();
  std::mt19937 rng(23);
  for (const PathCase& pc : paths) {
    for (int len = 0; len <= 40; ++len) {
      for (int round = 0; round < 60; ++round) {
        // Destinations: any bytes (a bitmap may hold colours above its alpha).
        std::vector<uint32_t> dst(len + 2);
        for (uint32_t& d : dst) d = rng();
        // The extra element keeps data() non-null at length 0, so a null coverage pointer reaches
        // blendColors only where the loop below passes one.
        std::vector<uint8_t> covers(len + 1);
        for (uint8_t& c : covers) c = Cover(rng);
        std::vector<uint32_t> src(len + 1);
        for (uint32_t& s : src) s = Premultiplied(rng, Alpha(rng));
        const uint32_t one = Premultiplied(rng, Alpha(rng));
        const uint32_t cover = Cover(rng);
        // With dst two pixels longer than the span, offset 1 leaves a guard pixel on each side and
        // offset 0 leaves two behind it.
        const int off = round % 2;  // unaligned starts too

        std::vector<uint32_t> want = dst, got = dst;
        scalar.blendCovers(want.data() + off, len, one, covers.data());
        pc.kernels->blendCovers(got.data() + off, len, one, covers.data());
        ASSERT_EQ(got, want) << PixelPathName(pc.path) << " blendCovers len " << len;

        want = got = dst;
        scalar.blendConst(want.data() + off, len, one);
        pc.kernels->blendConst(got.data() + off, len, one);
        ASSERT_EQ(got, want) << PixelPathName(pc.path) << " blendConst len " << len;

        // Without an array the single cover applies to the whole span.
        for (const uint8_t* cv : {static_cast<const uint8_t*>(covers.data()), static_cast<const uint8_t*>(nullptr)}) {
          want = got = dst;
          scalar.blendColors(want.data() + off, len, src.data(), cv, cover);
          pc.kernels->blendColors(got.data() + off, len, src.data(), cv, cover);
          ASSERT_EQ(got, want) << PixelPathName(pc.path) << " blendColors len " << len << (cv ? "" : " one cover");
        }
      }
    }
  }
}

TEST(PixelPath, GradientRampsMeetTheSameIndicesOnEveryPath) {
  const std::vector<PathCase> paths = VectorPaths();
  if (paths.empty()) GTEST_SKIP() << "no vector path on this processor";
  uint32_t table[256];
  // Each entry is a distinct opaque grey, so an index off by one changes the pixel: entry 37 is
  // 0xFF252525.
  for (uint32_t i = 0; i < 256; ++i) table[i] = 0xFF000000u | i * 0x010101u;
  // Steps that sweep across many index boundaries, start points before, inside and after
  // the ramp, and values that must clamp (huge, infinite, NaN).
  struct Start { double t, dt; };
  // The first start enters the ramp only at pixel 143 (0.3 / 0.0021 is about 142.9), which of the
  // lengths below only 150 reaches.
  const Start linear[] = {{-0.3, 0.0021}, {0.5, -0.0037}, {0.0, 1.0 / 255}, {0.99, 0.013},
                          {1e300, 1e300}, {-1e300, 3e299}, {NAN, 0.1}, {0.2, INFINITY}};
  struct RadialStart { double gx, gy, dx, dy; };
  // Squaring 1e200 overflows a double to infinity.
  const RadialStart radial[] = {{-1.3, 0.2, 0.0071, 0.0}, {-0.6, -0.55, 0.0043, 0.0019},
                                {0.0, 0.0, 1.0 / 255, 0.0}, {-2.0, 1e-9, 0.009, -0.004},
                                {1e200, 1e200, 0.0, 0.0}, {NAN, 0.0, 0.01, 0.0}};
  const SpanKernels& scalar = *ScalarKernels();
  for (const PathCase& pc : paths)
    for (int len = 0; len <= 150; len += len < 20 ? 1 : 13) {
      // The filler 7 has zero alpha and matches no table entry, so the spare last element exposes
      // a write past len.
      std::vector<uint32_t> want(len + 1, 7), got(len + 1, 7);
      for (const Start& st : linear) {
        scalar.linearRamp(st.t, st.dt, len, table, want.data());
        pc.kernels->linearRamp(st.t, st.dt, len, table, got.data());
        ASSERT_EQ(got, want) << PixelPathName(pc.path) << " linear from " << st.t << " len " << len;
      }
      for (const RadialStart& st : radial) {
        scalar.radialRamp(st.gx, st.gy, st.dx, st.dy, len, table, want.data());
        pc.kernels->radialRamp(st.gx, st.gy, st.dx, st.dy, len, table, got.data());
        ASSERT_EQ(got, want) << PixelPathName(pc.path) << " radial from " << st.gx << " len " << len;
      }
    }
}

TEST(PixelPath, ChoiceCanBeForcedDownButNotAboveTheProcessor) {
  // Holds only if earlier tests in the process restored the best path.
  const PixelPath best = BestPixelPath();
  EXPECT_EQ(ActivePixelPath(), best);
  EXPECT_TRUE(SetPixelPath(PixelPath::Scalar));
  EXPECT_EQ(ActivePixelPath(), PixelPath::Scalar);
  EXPECT_EQ(&Kernels(), ScalarKernels());
  if (best != PixelPath::Avx2) {
    EXPECT_FALSE(SetPixelPath(PixelPath::Avx2));
  }
  EXPECT_EQ(ActivePixelPath(), PixelPath::Scalar);
  // The choice outlives this test. The checks above are EXPECTs, which carry on after a failure,
  // so this line is still reached.
  EXPECT_TRUE(SetPixelPath(best));
  EXPECT_EQ(ActivePixelPath(), best);
}

}  // namespace
