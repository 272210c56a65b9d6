// The square-pixel resize: small images with known answers, a direct two-dimensional
// reference for random images, regions, shifts, edge smoothing, the work-buffer size
// bound and the status codes.
#include <algorithm>
#include <functional>
#include <string>

#include "tests/dsp/DspTest.h"

using namespace dsptest;

namespace {

struct TResize {
  int N = 1;
  int Interpolation = IPPI_INTER_LINEAR;
  double XFactor = 1, YFactor = 1, XShift = 0, YShift = 0;
  IppiRect SrcRoi{}, DstRoi{};
  int BufferSize = 0;

  // Runs the resize of src (w x h, step) into dst with a guarded buffer of exactly
  // the queried size.
  IppStatus Run(const uint8_t* src, IppiSize srcSize, int srcStep, uint8_t* dst, int dstStep) {
    IppStatus st = vantor::ippiResizeGetBufSize(SrcRoi, DstRoi, N, Interpolation, &BufferSize);
    if (st < 0) return st;
    TGuarded<uint8_t> buffer(BufferSize, 3);
    auto call = N == 1 ? vantor::ippiResizeSqrPixel_8u_C1R
                       : (N == 3 ? vantor::ippiResizeSqrPixel_8u_C3R : vantor::ippiResizeSqrPixel_8u_C4R);
    st = call(src, srcSize, srcStep, SrcRoi, dst, dstStep, DstRoi, XFactor, YFactor, XShift, YShift,
              Interpolation, buffer.data());
    EXPECT_TRUE(buffer.GuardsIntact()) << "the work buffer overflowed";
    return st;
  }
};

// One row of bytes resized along x only.
std::vector<int> ResizeRow(const std::vector<uint8_t>& row, double factor, int interpolation,
                           int dstWidth, double shift = 0) {
  TResize r;
  r.Interpolation = interpolation;
  r.XFactor = factor;
  r.XShift = shift;
  r.SrcRoi = {0, 0, static_cast<int>(row.size()), 1};
  r.DstRoi = {0, 0, dstWidth, 1};
  std::vector<uint8_t> dst(dstWidth, 7);
  EXPECT_GE(r.Run(row.data(), {static_cast<int>(row.size()), 1}, static_cast<int>(row.size()),
                  dst.data(), dstWidth),
            0);
  return std::vector<int>(dst.begin(), dst.end());
}

TEST(Resize, SmallImagesGiveTheirKnownAnswers) {
  using V = std::vector<int>;
  // Nearest neighbour doubles and halves pixels; 7 pixels times 2 give 14.
  EXPECT_EQ(ResizeRow({10, 20, 30}, 2, IPPI_INTER_NN, 6), (V{10, 10, 20, 20, 30, 30}));
  EXPECT_EQ(ResizeRow({10, 20, 30, 40}, 0.5, IPPI_INTER_NN, 2), (V{20, 40}));
  EXPECT_EQ(ResizeRow({1, 2, 3, 4, 5, 6, 7}, 2, IPPI_INTER_NN, 15).back(), 7);  // 15th untouched
  // Linear between pixel centres: samples at -0.25, 0.25, 0.75, 1.25.
  EXPECT_EQ(ResizeRow({0, 255}, 2, IPPI_INTER_LINEAR, 4), (V{0, 64, 191, 255}));
  // Super-sampling averages whole footprints (35.5 rounds up).
  EXPECT_EQ(ResizeRow({10, 20, 30, 41}, 0.5, IPPI_INTER_SUPER, 2), (V{15, 36}));
  EXPECT_EQ(ResizeRow({0, 0, 255, 30, 60, 90}, 1.0 / 3, IPPI_INTER_SUPER, 2), (V{85, 60}));
  // A footprint of one and a half pixels.
  EXPECT_EQ(ResizeRow({0, 90, 180}, 2.0 / 3, IPPI_INTER_SUPER, 2), (V{30, 150}));
  // A shift of two pixels leaves the first two destination pixels alone.
  EXPECT_EQ(ResizeRow({50, 60}, 1, IPPI_INTER_NN, 4, 2), (V{7, 7, 50, 60}));
  // The interpolating cubics and Lanczos reproduce the samples at factor 1.
  for (int mode : {IPPI_INTER_CUBIC, IPPI_INTER_CUBIC2P_CATMULLROM, IPPI_INTER_LANCZOS})
    EXPECT_EQ(ResizeRow({3, 250, 17, 99}, 1, mode, 4), (V{3, 250, 17, 99})) << mode;
  // The B-spline smooths even at factor 1: (1/6, 4/6, 1/6) around a lone bright pixel.
  EXPECT_EQ(ResizeRow({0, 0, 240, 0, 0}, 1, IPPI_INTER_CUBIC2P_BSPLINE, 5), (V{0, 40, 160, 40, 0}));
  // Cubic overshoot at a step saturates instead of wrapping.
  V step = ResizeRow({0, 0, 255, 255}, 4, IPPI_INTER_CUBIC, 16);
  EXPECT_EQ(*std::min_element(step.begin(), step.end()), 0);
  EXPECT_EQ(*std::max_element(step.begin(), step.end()), 255);
}

TEST(Resize, UniformImagesStayUniformInEveryMode) {
  const int modes[] = {IPPI_INTER_NN, IPPI_INTER_LINEAR, IPPI_INTER_CUBIC, IPPI_INTER_CUBIC2P_BSPLINE,
                       IPPI_INTER_CUBIC2P_CATMULLROM, IPPI_INTER_CUBIC2P_B05C03, IPPI_INTER_SUPER,
                       IPPI_INTER_LANCZOS, IPPI_INTER_LINEAR | IPPI_ANTIALIASING,
                       IPPI_INTER_LANCZOS | IPPI_ANTIALIASING, IPPI_INTER_CUBIC | IPPI_ANTIALIASING};
  for (int n : {1, 3, 4}) {
    for (int mode : modes) {
      for (double f : {0.01, 0.3, 0.5, 1.0, 1.7, 3.0}) {
        SCOPED_TRACE("C" + std::to_string(n) + " mode " + std::to_string(mode) + " factor " +
                     std::to_string(f));
        TImage src(23, 11, n);
        for (int y = 0; y < src.H; ++y)
          for (int x = 0; x < src.W; ++x)
            for (int c = 0; c < n; ++c) src.Byte(x, y, c) = static_cast<uint8_t>(40 + 70 * c);
        TResize r;
        r.N = n;
        r.Interpolation = mode;
        r.XFactor = f;
        r.YFactor = f * 0.9;
        r.SrcRoi = {0, 0, 23, 11};
        r.DstRoi = {0, 0, 80, 40};
        TImage dst(80, 40, n);
        dst.Fill(1);
        ASSERT_GE(r.Run(src.Data(), {23, 11}, src.Step, dst.Data(), dst.Step), 0);
        int written = 0;
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 80; ++x)
            if (dst.Byte(x, y, 0) != 1) {
              ++written;
              for (int c = 0; c < n; ++c) ASSERT_EQ(dst.Byte(x, y, c), 40 + 70 * c) << x << "," << y;
            }
        // The mapped region: round(23 f) x round(9.9 f) pixels (clipped to the destination).
        EXPECT_EQ(written, std::min(80, static_cast<int>(std::ceil(23 * f - 0.5))) *
                               std::min(40, static_cast<int>(std::ceil(11 * f * 0.9 - 0.5))));
        ASSERT_TRUE(dst.GuardsIntact());
      }
    }
  }
}

// The kernels, written from their textbook definitions.
double RefKernel(int mode, double x) {
  x = std::fabs(x);
  switch (mode) {
    case IPPI_INTER_LINEAR: return x < 1 ? 1 - x : 0;
    case IPPI_INTER_CUBIC: {  // Keys, a = -0.5
      const double a = -0.5;
      if (x <= 1) return (a + 2) * x * x * x - (a + 3) * x * x + 1;
      if (x < 2) return a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
      return 0;
    }
    case IPPI_INTER_LANCZOS: {
      if (x < 1e-12) return 1;
      if (x >= 3) return 0;
      const double pi = 3.14159265358979323846;
      return std::sin(pi * x) / (pi * x) * std::sin(pi * x / 3) / (pi * x / 3);
    }
  }
  return 0;
}

// Direct 2-D evaluation at one destination pixel (no widening, edges replicated).
double RefSample(TImage& src, int mode, int c, double u, double v, double radius) {
  double sum = 0, wsum = 0;
  for (int y = static_cast<int>(std::floor(v - radius)); y <= static_cast<int>(std::ceil(v + radius)); ++y)
    for (int x = static_cast<int>(std::floor(u - radius)); x <= static_cast<int>(std::ceil(u + radius)); ++x) {
      double w = RefKernel(mode, x - u) * RefKernel(mode, y - v);
      if (w == 0) continue;
      sum += w * src.Byte(std::clamp(x, 0, src.W - 1), std::clamp(y, 0, src.H - 1), c);
      wsum += w;
    }
  return sum / wsum;
}

TEST(Resize, RandomImagesMatchADirectReference) {
  struct TMode {
    int Mode;
    double Radius;
  };
  const TMode modes[] = {{IPPI_INTER_LINEAR, 1}, {IPPI_INTER_CUBIC, 2}, {IPPI_INTER_LANCZOS, 3}};
  const double factors[][4] = {{2, 2, 0, 0}, {0.5, 0.75, 0, 0}, {1.37, 0.61, 3.25, -1.5}, {3, 1, 0.5, 0.5}};
  for (int n : {1, 3, 4}) {
    for (const TMode& m : modes) {
      for (const auto& f : factors) {
        SCOPED_TRACE("C" + std::to_string(n) + " mode " + std::to_string(m.Mode) + " factors " +
                     std::to_string(f[0]) + "," + std::to_string(f[1]));
        TImage src(21, 13, n, 3, 1);
        TResize r;
        r.N = n;
        r.Interpolation = m.Mode;
        r.XFactor = f[0], r.YFactor = f[1], r.XShift = f[2], r.YShift = f[3];
        r.SrcRoi = {0, 0, 21, 13};
        r.DstRoi = {0, 0, 70, 30};
        TImage dst(70, 30, n, 7, 2);
        auto before = dst.Bytes();
        ASSERT_EQ(r.Run(src.Data(), {21, 13}, src.Step, dst.Data(), dst.Step), ippStsNoErr);
        const double X0 = f[2], X1 = 21 * f[0] + f[2], Y0 = f[3], Y1 = 13 * f[1] + f[3];
        int worst = 0;
        for (int y = 0; y < 30; ++y)
          for (int x = 0; x < 70; ++x) {
            const bool inside = x + 0.5 >= X0 && x + 0.5 < X1 && y + 0.5 >= Y0 && y + 0.5 < Y1;
            for (int c = 0; c < n; ++c) {
              int got = dst.Byte(x, y, c);
              if (!inside) {
                ASSERT_EQ(got, before[static_cast<size_t>(y) * dst.Step + x * n + c]) << x << "," << y;
                continue;
              }
              double u = (x + 0.5 - f[2]) / f[0] - 0.5, v = (y + 0.5 - f[3]) / f[1] - 0.5;
              double want = std::clamp(RefSample(src, m.Mode, c, u, v, m.Radius), 0.0, 255.0);
              worst = std::max(worst, static_cast<int>(std::fabs(got - want) + 0.5));
              ASSERT_LE(std::fabs(got - want), 0.52) << x << "," << y << " channel " << c;
            }
          }
        EXPECT_LE(worst, 1);
      }
    }
  }
}

TEST(Resize, OnlyTheSourceRegionIsReadAndOnlyTheDestinationRegionWritten) {
  // The region is the right half; the dark left half must not bleed in.
  std::vector<uint8_t> src = {0, 0, 0, 200, 200, 100};
  TResize r;
  r.Interpolation = IPPI_INTER_LANCZOS;
  r.XFactor = 2;
  r.XShift = -6;  // source x = 3 maps to destination x = 0
  r.SrcRoi = {3, 0, 3, 1};
  r.DstRoi = {1, 0, 4, 1};  // pixel 0 and 5 must stay as they are
  std::vector<uint8_t> dst(6, 9);
  ASSERT_EQ(r.Run(src.data(), {6, 1}, 6, dst.data(), 6), ippStsNoErr);
  EXPECT_EQ(dst[0], 9);
  EXPECT_EQ(dst[5], 9);
  EXPECT_GE(dst[1], 190);  // near 200, no dark source pixel in the kernel
  EXPECT_GE(dst[2], 190);

  // A source region reaching out of the image is clipped to it.
  r.Interpolation = IPPI_INTER_NN;
  r.XShift = 0;
  r.XFactor = 1;
  r.SrcRoi = {4, 0, 10, 1};
  r.DstRoi = {0, 0, 6, 1};
  std::fill(dst.begin(), dst.end(), 9);
  ASSERT_EQ(r.Run(src.data(), {6, 1}, 6, dst.data(), 6), ippStsNoErr);
  EXPECT_EQ(dst, (std::vector<uint8_t>{9, 9, 9, 9, 200, 100}));
}

TEST(Resize, SmoothEdgesBlendPartlyCoveredPixels) {
  // A 2 x 2 source of 200 shifted by half a pixel covers pixels 0 and 2 by half.
  std::vector<uint8_t> src(4, 200);
  for (int flag : {int(IPPI_SMOOTH_EDGE), int(IPPI_SUBPIXEL_EDGE), 0}) {
    SCOPED_TRACE(flag);
    TResize r;
    r.Interpolation = IPPI_INTER_LINEAR | flag;
    r.XShift = r.YShift = 0.5;
    r.SrcRoi = {0, 0, 2, 2};
    r.DstRoi = {0, 0, 4, 4};
    std::vector<uint8_t> dst(16, 0);
    ASSERT_EQ(r.Run(src.data(), {2, 2}, 2, dst.data(), 4), ippStsNoErr);
    if (flag) {
      EXPECT_EQ(dst[0], 50);    // a quarter covered
      EXPECT_EQ(dst[1], 100);   // half
      EXPECT_EQ(dst[5], 200);   // whole
      EXPECT_EQ(dst[10], 50);
      EXPECT_EQ(dst[3], 0);     // untouched
    } else {
      // Centre rule: pixels 0 and 1 have their centres inside, 2 does not.
      EXPECT_EQ(dst[0], 200);
      EXPECT_EQ(dst[5], 200);
      EXPECT_EQ(dst[2], 0);
      EXPECT_EQ(dst[10], 0);
    }
  }
}

TEST(Resize, AntialiasingSmoothsReductions) {
  // A one-pixel checkerboard shrunk to a quarter: the widened kernels give the mean
  // grey away from the edges (where the replicated edge pixels weigh more).
  TImage src(64, 64, 1, 0, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) src.Byte(x, y, 0) = ((x + y) & 1) ? 255 : 0;
  for (int mode : {IPPI_INTER_LINEAR, IPPI_INTER_CUBIC, IPPI_INTER_LANCZOS}) {
    TResize r;
    r.Interpolation = mode | IPPI_ANTIALIASING;
    r.XFactor = r.YFactor = 0.25;
    r.SrcRoi = {0, 0, 64, 64};
    r.DstRoi = {0, 0, 16, 16};
    std::vector<uint8_t> dst(256, 0);
    ASSERT_EQ(r.Run(src.Data(), {64, 64}, src.Step, dst.data(), 16), ippStsNoErr);
    for (int y = 2; y < 14; ++y)
      for (int x = 2; x < 14; ++x) ASSERT_NEAR(dst[y * 16 + x], 127.5, 8) << "mode " << mode << " at " << x << "," << y;
  }
}

TEST(Resize, WorkBufferBoundHoldsForManyShapes) {
  // Run() checks the guards after the queried buffer; shapes that stress the tap count.
  const int modes[] = {IPPI_INTER_SUPER, IPPI_INTER_LANCZOS | IPPI_ANTIALIASING | IPPI_SMOOTH_EDGE,
                       IPPI_INTER_CUBIC | IPPI_ANTIALIASING, IPPI_INTER_NN | IPPI_SMOOTH_EDGE};
  for (int mode : modes)
    for (double f : {1e-9, 1e-4, 0.013, 0.5, 0.999, 1.0, 4.5, 1e4})
      for (IppiSize s : {IppiSize{1, 1}, IppiSize{2, 300}, IppiSize{97, 3}}) {
        SCOPED_TRACE("mode " + std::to_string(mode) + " factor " + std::to_string(f));
        TImage src(s.width, s.height, 3);
        TImage dst(7, 5, 3);
        TResize r;
        r.N = 3;
        r.Interpolation = mode;
        r.XFactor = f;
        r.YFactor = 1 / f > 1e10 ? 1e10 : 1 / f;
        r.XShift = 0.3;
        r.YShift = -0.7;
        r.SrcRoi = {0, 0, s.width, s.height};
        r.DstRoi = {0, 0, 7, 5};
        IppStatus st = r.Run(src.Data(), s, src.Step, dst.Data(), dst.Step);
        EXPECT_TRUE(st == ippStsNoErr || (f < 1e-8 && st == ippStsResizeFactorErr)) << st;
        ASSERT_TRUE(dst.GuardsIntact());
      }
}

TEST(Resize, BadArgumentsGiveTheirStatus) {
  uint8_t img[64] = {};
  int size = 0;
  const IppiRect roi = {0, 0, 4, 4};
  EXPECT_EQ(vantor::ippiResizeGetBufSize(roi, roi, 2, IPPI_INTER_LINEAR, &size), ippStsNumChannelsErr);
  EXPECT_EQ(vantor::ippiResizeGetBufSize(roi, roi, 4, 3, &size), ippStsInterpolationErr);
  EXPECT_EQ(vantor::ippiResizeGetBufSize(roi, roi, 4, IPPI_INTER_LINEAR, nullptr), ippStsNullPtrErr);
  EXPECT_EQ(vantor::ippiResizeGetBufSize({0, 0, 0, 4}, roi, 4, IPPI_INTER_LINEAR, &size), ippStsSizeErr);
  EXPECT_EQ(vantor::ippiResizeGetBufSize(roi, {0, 0, 1 << 30, 1 << 30}, 4, IPPI_INTER_LINEAR, &size),
            ippStsSizeErr);  // larger than an int
  EXPECT_EQ(vantor::ippiResizeGetBufSize(roi, roi, 4, IPPI_INTER_NN | IPPI_ANTIALIASING, &size),
            ippStsNoAntialiasing);
  ASSERT_EQ(vantor::ippiResizeGetBufSize(roi, roi, 4, IPPI_INTER_LINEAR, &size), ippStsNoErr);
  std::vector<uint8_t> buf(size);
  auto call = [&](const uint8_t* s, uint8_t* d, uint8_t* b, IppiSize srcSize, IppiRect sr, IppiRect dr,
                  double fx, double fy, int mode) {
    return vantor::ippiResizeSqrPixel_8u_C1R(s, srcSize, 4, sr, d, 4, dr, fx, fy, 0, 0, mode, b);
  };
  uint8_t* b = buf.data();
  EXPECT_EQ(call(nullptr, img, b, {4, 4}, roi, roi, 1, 1, IPPI_INTER_LINEAR), ippStsNullPtrErr);
  EXPECT_EQ(call(img, nullptr, b, {4, 4}, roi, roi, 1, 1, IPPI_INTER_LINEAR), ippStsNullPtrErr);
  EXPECT_EQ(call(img, img, nullptr, {4, 4}, roi, roi, 1, 1, IPPI_INTER_LINEAR), ippStsNullPtrErr);
  EXPECT_EQ(call(img, img, b, {0, 4}, roi, roi, 1, 1, IPPI_INTER_LINEAR), ippStsSizeErr);
  EXPECT_EQ(call(img, img, b, {4, 4}, {0, 0, 4, 0}, roi, 1, 1, IPPI_INTER_LINEAR), ippStsSizeErr);
  EXPECT_EQ(call(img, img, b, {4, 4}, roi, {0, 0, -1, 4}, 1, 1, IPPI_INTER_LINEAR), ippStsSizeErr);
  EXPECT_EQ(call(img, img, b, {4, 4}, roi, roi, 0, 1, IPPI_INTER_LINEAR), ippStsResizeFactorErr);
  EXPECT_EQ(call(img, img, b, {4, 4}, roi, roi, 1, -2, IPPI_INTER_LINEAR), ippStsResizeFactorErr);
  EXPECT_EQ(call(img, img, b, {4, 4}, roi, roi, 1, 1, 3), ippStsInterpolationErr);
  EXPECT_EQ(call(img, img, b, {4, 4}, roi, roi, 1, 1, IPPI_INTER_LINEAR | 0x100), ippStsInterpolationErr);
  EXPECT_EQ(call(img, img, b, {4, 4}, {5, 0, 2, 2}, roi, 1, 1, IPPI_INTER_LINEAR), ippStsWrongIntersectROI);
  EXPECT_EQ(call(img, img, b, {4, 4}, roi, roi, 1, 1, IPPI_INTER_SUPER | IPPI_ANTIALIASING),
            ippStsNoAntialiasing);
}

}  // namespace
