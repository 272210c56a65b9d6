// The rasterizer object through its operation table: coverage of discs, rings, strokes and
// rotated shapes against exact areas, winding and holes, outline bands and joins, paints
// and gradients' end entries, the clip box, hit testing and hostile arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "companions/rasterizer/RasterCore.h"
#include "companions/rasterizer/RasterObject.h"
#include "tests/raster/Reference.h"

namespace {

using raster_ref::Poly;
constexpr double kPi = std::numbers::pi;
constexpr double kTol = 255.0 / 256.0;  // within 1/256 of the exact coverage
constexpr uint32_t kWhite = 0xFFFFFFFFu;

class Canvas {
public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, 0), o_(VantorCreateRasterObject()) {
    ops()->AttachBuffer(o_, px_.data(), w, h, w * 4);
  }
  ~Canvas() { ops()->Release(o_); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  TRasterObject* o() const { return o_; }
  const TRasterOps* ops() const { return o_->ops; }
  uint32_t Px(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
  int Alpha(int x, int y) const { return Px(x, y) >> 24; }
  void Clear(uint32_t v = 0) { std::fill(px_.begin(), px_.end(), v); }
  int W() const { return w_; }
  int H() const { return h_; }
  std::vector<uint32_t>& Pixels() { return px_; }

  void Rect(double l, double t, double r, double b) {
    ops()->ResetPath(o_);
    ops()->MoveTo(o_, l, t);
    ops()->LineTo(o_, r, t);
    ops()->LineTo(o_, r, b);
    ops()->LineTo(o_, l, b);
    ops()->ClosePath(o_);
  }
  void Polygon(const Poly& p) {
    ops()->ResetPath(o_);
    ops()->MoveTo(o_, p[0].x, p[0].y);
    for (size_t i = 1; i < p.size(); ++i) ops()->LineTo(o_, p[i].x, p[i].y);
    ops()->ClosePath(o_);
  }

  // Largest difference in 8-bit steps between the alpha channel and 255 x ref(x, y).
  template <class Ref> double WorstError(Ref&& ref, std::string* where = nullptr) const {
    double worst = 0;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        double want = 255 * ref(x, y), e = std::fabs(Alpha(x, y) - want);
        if (e > worst) {
          worst = e;
          if (where) *where = std::to_string(x) + "," + std::to_string(y) + " got " + std::to_string(Alpha(x, y)) +
                              " want " + std::to_string(want);
        }
      }
    return worst;
  }

private:
  int w_, h_;
  std::vector<uint32_t> px_;
  TRasterObject* o_;
};

TEST(RasterObject, DiscsAndRingsMatchExactAreas) {
  struct Case { double cx, cy, r, inner; };
  const Case cases[] = {
      {20, 20, 0.7, 0},     {20.5, 19.5, 2, 0},     {21.3, 18.8, 3.3, 0},   {40.25, 40.6, 10.25, 0},
      {60, 60, 40, 0},      {64.1, 63.7, 58.9, 0},  {60, 60, 40, 30},       {61.4, 59.2, 20.5, 19.3},
      {60.5, 60.5, 55, 4},
  };
  for (const Case& c : cases) {
    for (int way = 0; way < 2; ++way) {  // as a path, or through the direct ellipse fill
      Canvas cv(128, 128);
      cv.ops()->SetFillColor(cv.o(), kWhite);
      if (way == 0 || c.inner > 0) {
        cv.ops()->ResetPath(cv.o());
        cv.ops()->AddEllipse(cv.o(), c.cx, c.cy, c.r, c.r, way);
        if (c.inner > 0) cv.ops()->AddEllipse(cv.o(), c.cx, c.cy, c.inner, c.inner, 1 - way);
        cv.ops()->DrawPath(cv.o(), 0);
      } else {
        cv.ops()->FillEllipse(cv.o(), c.cx, c.cy, c.r, c.r);
      }
      std::string where;
      double err = cv.WorstError([&](int x, int y) {
        double a = raster_ref::DiscPixelArea(c.cx, c.cy, c.r, x, y);
        if (c.inner > 0) a -= raster_ref::DiscPixelArea(c.cx, c.cy, c.inner, x, y);
        return a;
      }, &where);
      EXPECT_LE(err, kTol) << "r=" << c.r << " inner=" << c.inner << " way=" << way << " at " << where;
    }
  }
}

TEST(RasterObject, FillsGiveTheCoverageCoresCoverageForSmallAndLargeShapes) {
  // Shapes whose box fits the object's direct grid and shapes too large for it (swept in
  // bands from stored edges), also reaching past the canvas or a clip box, or lying left of
  // it (where only their winding could count): with an opaque white fill on transparent
  // black every channel is the coverage, which must be the coverage core's.
  using namespace raster_ref;
  struct Case {
    const char* name;
    std::vector<Poly> contours;
    int clip[4] = {0, 0, 800, 600};
    double sx = 1, sy = 1;  // the object's scale (the core gets the scaled points)
  };
  // Vertices on exact halves of the sub-pixel unit (1/1024 pixel), where rounding decides,
  // on both sides of zero.
  const double u = 0.5 / 1024;
  const Poly halves = {{-3 - 5 * u, 40 + 3 * u}, {120 + 7 * u, 2 + u}, {300 - 9 * u, 90 - 11 * u},
                       {150 + 13 * u, 200 - u}, {10 - 3 * u, 150 + 5 * u}};
  const Case cases[] = {
      {"small star", {RegularPolygon(40.3, 30.7, 20.2, 5, 0.1), RegularPolygon(40.3, 30.7, 8.1, 40)}},
      {"ring in the direct grid", {RegularPolygon(300.2, 280.1, 190.5, 600), Reversed(RegularPolygon(301.7, 279.4, 150.3, 500))}},
      {"box past 2^18 pixels", {Rotated(Rect(150.3, 150.6, 650.2, 450.9), 400, 300, 0.61)}},
      {"large ring", {RegularPolygon(400.2, 300.1, 290.5, 900), Reversed(RegularPolygon(401.7, 299.4, 250.3, 700))}},
      {"past the canvas", {Rotated(Rect(-90.5, 20.25, 900.75, 80.5), 400, 50, 0.2)}},
      {"across a clip box", {RegularPolygon(300.3, 250.8, 240.1, 7, 0.3), Reversed(RegularPolygon(310.2, 240.6, 90.4, 60))},
       {120, 90, 430, 380}},
      {"left of a clip box", {Rotated(Rect(20.3, 100.4, 300.6, 200.7), 160, 150, 0.4)}, {310, 50, 600, 300}},
      {"vertices on half units", {halves}},
      {"scaled", {halves, RegularPolygon(200.3, 100.1, 60.7, 50)}, {0, 0, 800, 600}, 1.37, 0.61},
  };
  const int w = 800, h = 600;
  Canvas c(w, h);
  vantor::raster::CoverageRasterizer core;
  std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
  for (const Case& k : cases) {
    c.ops()->SetClipBox(c.o(), k.clip[0], k.clip[1], k.clip[2], k.clip[3]);
    core.SetClipBox(k.clip[0], k.clip[1], k.clip[2], k.clip[3]);
    c.Clear();
    c.ops()->ResetTransform(c.o());
    c.ops()->Scale(c.o(), k.sx, k.sy);
    c.ops()->ResetPath(c.o());
    core.Reset();
    // The object's transform: x' = sx x + 0 y + 0 (so the core is given the same doubles).
    auto X = [&](const raster_ref::Pt& q) { return k.sx * q.x + 0 * q.y + 0.0; };
    auto Y = [&](const raster_ref::Pt& q) { return 0 * q.x + k.sy * q.y + 0.0; };
    for (const Poly& p : k.contours) {
      c.ops()->MoveTo(c.o(), p[0].x, p[0].y);
      core.MoveTo(X(p[0]), Y(p[0]));
      for (size_t i = 1; i < p.size(); ++i) {
        c.ops()->LineTo(c.o(), p[i].x, p[i].y);
        core.LineTo(X(p[i]), Y(p[i]));
      }
      c.ops()->ClosePath(c.o());
    }
    c.ops()->SetFillColor(c.o(), kWhite);
    c.ops()->DrawPath(c.o(), 0);
    std::fill(mask.begin(), mask.end(), 0);
    core.RenderMask(vantor::raster::FillRule::NonZero, mask.data(), w, h, w);
    size_t covered = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t m = mask[static_cast<size_t>(y) * w + x];
        covered += m != 0;
        ASSERT_EQ(c.Px(x, y), m * 0x01010101u) << k.name << " at " << x << "," << y;
      }
    if (std::string(k.name) != "left of a clip box") {
      EXPECT_GT(covered, 1000u) << k.name;
    }
  }
}

TEST(RasterObject, StrokesAndTransformedShapesMatchExactAreas) {
  // Butt-capped strokes are rectangles around their segments; the reference is that polygon.
  for (double deg : {0.0, 3.0, 22.5, 45.0, 71.0, 90.0, 133.0}) {
    for (double width : {0.6, 1.0, 1.5, 4.25}) {
      Canvas cv(64, 64);
      double a = deg * kPi / 180, dx = std::cos(a) * 24, dy = std::sin(a) * 24;
      double x1 = 32.2 - dx, y1 = 31.7 - dy, x2 = 32.2 + dx, y2 = 31.7 + dy;
      cv.ops()->SetLineColor(cv.o(), kWhite);
      cv.ops()->SetLineWidth(cv.o(), width);
      cv.ops()->StrokeLine(cv.o(), x1, y1, x2, y2);
      double nx = -std::sin(a) * width / 2, ny = std::cos(a) * width / 2;
      Poly band = {{x1 + nx, y1 + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {x1 - nx, y1 - ny}};
      std::string where;
      double err = cv.WorstError([&](int x, int y) { return std::fabs(raster_ref::PixelArea(band, x, y)); }, &where);
      EXPECT_LE(err, kTol) << deg << " deg width " << width << " at " << where;
    }
  }
  // A zero-length stroke with round caps is a disc of half the width.
  {
    Canvas cv(32, 32);
    cv.ops()->SetLineColor(cv.o(), kWhite);
    cv.ops()->SetLineWidth(cv.o(), 9);
    cv.ops()->SetLineCap(cv.o(), 2);
    cv.ops()->StrokeLine(cv.o(), 15.3, 16.1, 15.3, 16.1);
    EXPECT_LE(cv.WorstError([](int x, int y) { return raster_ref::DiscPixelArea(15.3, 16.1, 4.5, x, y); }), kTol);
  }
  // A rectangle under scale and translation equals the transformed polygon.
  {
    Canvas cv(96, 96);
    cv.ops()->Translate(cv.o(), -10, -10);
    cv.ops()->Scale(cv.o(), 1.7, 0.6);
    cv.ops()->Translate(cv.o(), 40.3, 30.1);
    cv.ops()->SetFillColor(cv.o(), kWhite);
    cv.Rect(-5.2, -3.3, 30.9, 80.2);
    cv.ops()->DrawPath(cv.o(), 0);
    auto T = [](double x, double y) { return raster_ref::Pt{(x - 10) * 1.7 + 40.3, (y - 10) * 0.6 + 30.1}; };
    Poly p = {T(-5.2, -3.3), T(30.9, -3.3), T(30.9, 80.2), T(-5.2, 80.2)};
    EXPECT_LE(cv.WorstError([&](int x, int y) { return std::fabs(raster_ref::PixelArea(p, x, y)); }), kTol);
  }
}

// Distance from p to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  double vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
  double t = len2 > 0 ? std::clamp(((px - ax) * vx + (py - ay) * vy) / len2, 0.0, 1.0) : 0;
  return std::hypot(px - ax - t * vx, py - ay - t * vy);
}

TEST(RasterObject, RoundJoinedPolylineIsTheSetWithinHalfTheWidth) {
  // With round joins and caps a stroke is every point within w/2 of the polyline; the
  // reference samples that set 32 x 32 times per pixel (so it is itself good to ~1/32).
  const double pts[][2] = {{6.3, 40.2}, {20.1, 8.7}, {31.6, 44.9}, {40.2, 20.3}, {58.4, 22.1}, {44.5, 55.8}};
  for (double width : {1.5, 5.0, 11.0}) {
    Canvas cv(64, 64);
    cv.ops()->SetLineColor(cv.o(), kWhite);
    cv.ops()->SetLineWidth(cv.o(), width);
    cv.ops()->SetLineJoin(cv.o(), 2);
    cv.ops()->SetLineCap(cv.o(), 2);
    cv.ops()->ResetPath(cv.o());
    cv.ops()->MoveTo(cv.o(), pts[0][0], pts[0][1]);
    for (int i = 1; i < 6; ++i) cv.ops()->LineTo(cv.o(), pts[i][0], pts[i][1]);
    cv.ops()->DrawPath(cv.o(), 2);
    double worst = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        int in = 0;
        for (int sy = 0; sy < 32; ++sy)
          for (int sx = 0; sx < 32; ++sx) {
            double px = x + (sx + 0.5) / 32, py = y + (sy + 0.5) / 32, d = 1e9;
            for (int i = 0; i < 5; ++i)
              d = std::min(d, SegmentDistance(px, py, pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1]));
            in += d <= width / 2;
          }
        worst = std::max(worst, std::fabs(cv.Alpha(x, y) / 255.0 - in / 1024.0));
      }
    EXPECT_LT(worst, 0.04) << "width " << width;
  }
}

TEST(RasterObject, MitredCornerIsExact) {
  // An L of two segments with a mitred join is the exact L-shaped polygon.
  Canvas cv(64, 64);
  cv.ops()->SetLineColor(cv.o(), kWhite);
  cv.ops()->SetLineWidth(cv.o(), 6.5);
  cv.ops()->SetLineJoin(cv.o(), 0);
  cv.ops()->ResetPath(cv.o());
  cv.ops()->MoveTo(cv.o(), 10.3, 50.6);
  cv.ops()->LineTo(cv.o(), 10.3, 12.2);
  cv.ops()->LineTo(cv.o(), 52.9, 12.2);
  cv.ops()->DrawPath(cv.o(), 2);
  const double h = 3.25;
  Poly L = {{10.3 - h, 50.6}, {10.3 - h, 12.2 - h}, {52.9, 12.2 - h}, {52.9, 12.2 + h}, {10.3 + h, 12.2 + h}, {10.3 + h, 50.6}};
  EXPECT_LE(cv.WorstError([&](int x, int y) { return std::fabs(raster_ref::PixelArea(L, x, y)); }), kTol);
}

TEST(RasterObject, AdjacentShapesShareEdgesWithoutSeams) {
  // Two pie halves of a disc and a quad fan: drawn apart their coverages add up to the
  // whole; drawn as one path the shared edges vanish.
  // Both halves run clockwise, so the shared diameter is traversed in opposite directions.
  auto half = [](Canvas& cv, int side, bool reset) {
    if (reset) cv.ops()->ResetPath(cv.o());
    double from = side ? 2.7 : 52.7, to = side ? 52.7 : 2.7;
    cv.ops()->MoveTo(cv.o(), 30.3, from);
    cv.ops()->ArcTo(cv.o(), 25, 25, 0, 0, 1, 30.3, to);
    cv.ops()->ClosePath(cv.o());
  };
  Canvas a(64, 64), b(64, 64), both(64, 64);
  for (Canvas* cv : {&a, &b, &both}) cv->ops()->SetFillColor(cv->o(), kWhite);
  half(a, 1, true);
  a.ops()->DrawPath(a.o(), 0);
  half(b, 0, true);
  b.ops()->DrawPath(b.o(), 0);
  half(both, 1, true);
  half(both, 0, false);
  both.ops()->DrawPath(both.o(), 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      ASSERT_NEAR(a.Alpha(x, y) + b.Alpha(x, y), both.Alpha(x, y), 1) << x << "," << y;
      if (std::hypot(x + 0.5 - 30.3, y + 0.5 - 27.7) < 23) {
        ASSERT_EQ(both.Alpha(x, y), 255) << x << "," << y;
      }
    }
}

TEST(RasterObject, EllipseDirectionsMakeHolesOrOverlaps) {
  struct Case { int outerDir, innerDir; int centre; };
  const Case cases[] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 255}, {0, 0, 255}};
  for (const Case& c : cases) {
    Canvas cv(64, 64);
    cv.ops()->SetFillColor(cv.o(), kWhite);
    cv.ops()->AddEllipse(cv.o(), 32, 32, 28, 20, c.outerDir);
    cv.ops()->AddEllipse(cv.o(), 32, 32, 10, 8, c.innerDir);
    cv.ops()->DrawPath(cv.o(), 0);
    EXPECT_EQ(cv.Alpha(31, 31), c.centre) << c.outerDir << c.innerDir;
    EXPECT_EQ(cv.Alpha(10, 31), 255);
  }
}

TEST(RasterObject, RingPathPutsTheRingInTheLinePaintAndTheDiscInTheFillPaint) {
  // The sequence a bitmap's ring path runs: ring in mode 3, then the disc in mode 0.
  Canvas cv(64, 64);
  const double R = 20, W = 2.5;
  cv.ops()->SetLineColor(cv.o(), 0xFF0000FFu);  // red
  cv.ops()->SetFillColor(cv.o(), 0xFF00FF00u);  // green
  cv.ops()->ResetPath(cv.o());
  cv.ops()->AddEllipse(cv.o(), 32, 32, R + W, R + W, 1);
  cv.ops()->AddEllipse(cv.o(), 32, 32, R - 0.70710678118, R - 0.70710678118, 0);
  cv.ops()->DrawPath(cv.o(), 3);
  cv.ops()->ResetPath(cv.o());
  cv.ops()->AddEllipse(cv.o(), 32, 32, R, R, 1);
  cv.ops()->DrawPath(cv.o(), 0);
  EXPECT_EQ(cv.Px(31, 31), 0xFF00FF00u);              // face: fill paint
  EXPECT_EQ(cv.Px(32 + 21, 31), 0xFFFF0000u);         // rim: line paint (blue low byte)
  EXPECT_EQ(cv.Px(32 + 24, 31), 0u);                  // outside
  // The ring reaches under the disc's edge: no gap between rim and face.
  for (int x = 32; x < 32 + 22; ++x) EXPECT_GE(cv.Alpha(x, 31), 254) << x;
}

TEST(RasterObject, OutlineBandLiesAlongTheInsideOfTheMovedPath) {
  // Pixel coverages along row 25 across the left edge at x = 10 of a 10..50 rectangle.
  struct Case { double offset, width; int join; bool reversed; std::vector<int> cover8to13; };
  const Case cases[] = {
      {1, 1.70710678118, 2, false, {0, 255, 180, 0, 0, 0}},
      {1, 1.70710678118, 2, true, {0, 255, 180, 0, 0, 0}},
      {0, 1, 2, false, {0, 0, 255, 0, 0, 0}},
      {2.5, 1, 2, false, {128, 0, 0, 0, 0, 0}},
      {-1, 2.5, 0, false, {0, 0, 0, 255, 255, 128}},
  };
  for (const Case& c : cases) {
    Canvas cv(64, 64);
    cv.ops()->SetLineColor(cv.o(), kWhite);
    cv.ops()->SetLineJoin(cv.o(), c.join);
    cv.ops()->SetOutlineParams(cv.o(), c.offset, c.width);
    if (c.reversed) {
      cv.Polygon({{10, 10}, {10, 40}, {50, 40}, {50, 10}});
    } else {
      cv.Rect(10, 10, 50, 40);
    }
    cv.ops()->DrawPath(cv.o(), 1);
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(cv.Alpha(8 + i, 25), c.cover8to13[i], 1) << "offset " << c.offset << " x=" << 8 + i;
    EXPECT_EQ(cv.Alpha(30, 25), 0) << "the band leaves the inside empty";
  }
  // A negative width fills the moved path instead: here shrunk by 2.
  Canvas cv(64, 64);
  cv.ops()->SetLineColor(cv.o(), kWhite);
  cv.ops()->SetOutlineParams(cv.o(), -2, -1);
  cv.Rect(10, 10, 50, 40);
  cv.ops()->DrawPath(cv.o(), 1);
  EXPECT_EQ(cv.Alpha(11, 25), 0);
  EXPECT_EQ(cv.Alpha(12, 25), 255);
  EXPECT_EQ(cv.Alpha(47, 37), 255);
  EXPECT_EQ(cv.Alpha(48, 37), 0);
  // Mode 5: the fill, then the band over it in the line paint.
  cv.Clear();
  cv.ops()->SetFillColor(cv.o(), 0xFF0000FFu);
  cv.ops()->SetLineColor(cv.o(), 0xFF00FF00u);
  cv.ops()->SetOutlineParams(cv.o(), 1, 1.70710678118);
  cv.Rect(10, 10, 50, 40);
  cv.ops()->DrawPath(cv.o(), 5);
  EXPECT_EQ(cv.Px(30, 25), 0xFFFF0000u);  // fill paint red (device pixels: blue low)
  EXPECT_EQ(cv.Px(9, 25), 0xFF00FF00u);   // band in the line paint
}

TEST(RasterObject, ShrinkingPastACornerRadiusLeavesASharpCorner) {
  // A rounded rectangle with corner radius 1 moved inward by 3 is the rectangle inset by
  // 3 with square corners: nothing may stick out of it near the corners.
  for (int dir = 0; dir < 2; ++dir) {
    Canvas cv(64, 64);
    const double l = 10, t = 12, r = 50, b = 44, rad = 1, h = rad * 0.44771525;
    cv.ops()->ResetPath(cv.o());
    if (dir == 0) {
      cv.ops()->MoveTo(cv.o(), l, t + rad);
      cv.ops()->CubicTo(cv.o(), l, t + h, l + h, t, l + rad, t);
      cv.ops()->LineTo(cv.o(), r - rad, t);
      cv.ops()->CubicTo(cv.o(), r - h, t, r, t + h, r, t + rad);
      cv.ops()->LineTo(cv.o(), r, b - rad);
      cv.ops()->CubicTo(cv.o(), r, b - h, r - h, b, r - rad, b);
      cv.ops()->LineTo(cv.o(), l + rad, b);
      cv.ops()->CubicTo(cv.o(), l + h, b, l, b - h, l, b - rad);
    } else {  // the same shape the other way round
      cv.ops()->MoveTo(cv.o(), l, t + rad);
      cv.ops()->LineTo(cv.o(), l, b - rad);
      cv.ops()->CubicTo(cv.o(), l, b - h, l + h, b, l + rad, b);
      cv.ops()->LineTo(cv.o(), r - rad, b);
      cv.ops()->CubicTo(cv.o(), r - h, b, r, b - h, r, b - rad);
      cv.ops()->LineTo(cv.o(), r, t + rad);
      cv.ops()->CubicTo(cv.o(), r, t + h, r - h, t, r - rad, t);
      cv.ops()->LineTo(cv.o(), l + rad, t);
      cv.ops()->CubicTo(cv.o(), l + h, t, l, t + h, l, t + rad);
    }
    cv.ops()->ClosePath(cv.o());
    cv.ops()->SetLineColor(cv.o(), kWhite);
    cv.ops()->SetOutlineParams(cv.o(), -3, -1);
    cv.ops()->DrawPath(cv.o(), 1);
    Poly inset = raster_ref::Rect(l + 3, t + 3, r - 3, b - 3);
    std::string where;
    EXPECT_LE(cv.WorstError([&](int x, int y) { return std::fabs(raster_ref::PixelArea(inset, x, y)); }, &where), 2)
        << "direction " << dir << " at " << where;
  }
}

TEST(RasterObject, OutlineBandOfACircleIsAnExactAnnulus) {
  struct Case { double offset, width; int direction; };
  const Case cases[] = {{1, 1.70710678118, 1}, {1, 1.70710678118, 0}, {0, 2.5, 1}, {-1.5, 1, 0}, {3.25, 1.5, 1}};
  for (const Case& c : cases) {
    Canvas cv(64, 64);
    const double cx = 31.7, cy = 32.4, r = 20.3;
    cv.ops()->SetLineColor(cv.o(), kWhite);
    cv.ops()->SetOutlineParams(cv.o(), c.offset, c.width);
    cv.ops()->ResetPath(cv.o());
    cv.ops()->AddEllipse(cv.o(), cx, cy, r, r, c.direction);
    cv.ops()->DrawPath(cv.o(), 1);
    const double outer = r + c.offset, inner = r + c.offset - c.width;
    std::string where;
    double err = cv.WorstError([&](int x, int y) {
      return raster_ref::DiscPixelArea(cx, cy, outer, x, y) - raster_ref::DiscPixelArea(cx, cy, inner, x, y);
    }, &where);
    EXPECT_LE(err, kTol) << "offset " << c.offset << " width " << c.width << " at " << where;
  }
}

TEST(RasterObject, JoinsShapeTheOuterCorners) {
  // The outer corner pixel of an outline band 1 pixel outside a square: full with the
  // mitre, a quarter disc with the round join, half with the bevel.
  struct Case { int join; int corner; };
  const Case cases[] = {{0, 255}, {2, 200}, {3, 128}};
  for (const Case& c : cases) {
    Canvas cv(64, 64);
    cv.ops()->SetLineColor(cv.o(), kWhite);
    cv.ops()->SetLineJoin(cv.o(), c.join);
    cv.ops()->SetOutlineParams(cv.o(), 1, 1);
    cv.Rect(10, 10, 50, 40);
    cv.ops()->DrawPath(cv.o(), 1);
    EXPECT_NEAR(cv.Alpha(9, 9), c.corner, 1) << "join " << c.join;
    EXPECT_EQ(cv.Alpha(9, 25), 255);
  }
}

TEST(RasterObject, FilledEllipsesGiveTheBytesOfTheirFlattenedPolygons) {
  // A fill of a path of whole ellipses makes its points in device units straight away; a
  // fill in the line paint (mode 3) goes through the flattened polygons. Both must give the
  // same bytes, under moves, scales and clipping, whichever way the ellipses run, with a
  // non-finite one among them.
  struct Case {
    double sx, sy, dx, dy;
    int clipRight;
    bool huge;  // one more ellipse, of a radius whose points saturate (and multiply inf by 0)
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : {Case{1, 1, 0, 0, 96, false}, Case{1, 1, 0.37, -2.61, 96, false},
                        Case{1.75, 0.6, 3.2, 1.1, 96, false}, Case{-1, 1, 95.5, 0, 60, false},
                        Case{1, 1, 0, 0, 41, false}, Case{1, 1, 0, 0, 96, true}, Case{0.5, 2, 1, 1, 96, true},
                        Case{1, 1, std::nan(""), 0, 96, false}, Case{1, 1, -20.6, -3.3, 96, false}}) {
    Canvas direct(96, 80), flattened(96, 80);
    for (Canvas* cv : {&direct, &flattened}) {
      cv->Clear(0xFF202020u);
      cv->ops()->SetClipBox(cv->o(), 0, 0, c.clipRight, 80);
      cv->ops()->Scale(cv->o(), c.sx, c.sy);
      cv->ops()->Translate(cv->o(), c.dx, c.dy);
      cv->ops()->SetFillColor(cv->o(), 0xC0408020u);
      cv->ops()->SetLineColor(cv->o(), 0xC0408020u);
      cv->ops()->ResetPath(cv->o());
      cv->ops()->AddEllipse(cv->o(), 30.3, 28.7, 21.2, 13.9, 1);
      cv->ops()->AddEllipse(cv->o(), 30.3, 28.7, 6.1, 9.4, 0);
      cv->ops()->AddEllipse(cv->o(), inf, 3, 2, 2, 1);
      cv->ops()->AddEllipse(cv->o(), 61.9, 52.05, 2.3, 37.5, 1);
      cv->ops()->AddEllipse(cv->o(), 8.5, 70.25, 1.2, 0.9, 0);
      if (c.huge) cv->ops()->AddEllipse(cv->o(), 40, 30, 1e308, 25, 0);
      cv->ops()->DrawPath(cv->o(), cv == &direct ? 0 : 3);
    }
    EXPECT_EQ(direct.Pixels(), flattened.Pixels()) << c.sx << " " << c.sy << " " << c.dx << " " << c.dy;
  }
}

TEST(RasterObject, PaintsFollowTheLastSetter) {
  Canvas cv(16, 16);
  auto fillAt = [&](int mode) {
    cv.Clear();
    cv.Rect(0, 0, 16, 16);
    cv.ops()->DrawPath(cv.o(), mode);
    return cv.Px(8, 8);
  };
  uint16_t* ramp = cv.ops()->GradientRamp(cv.o(), 1);
  ASSERT_NE(ramp, nullptr);
  for (int i = 0; i < 256; ++i) ramp[i * 4 + 0] = 255 * 128, ramp[i * 4 + 3] = 255 * 128;  // opaque red
  cv.ops()->SetFillColor(cv.o(), 0xFF00FF00u);
  EXPECT_EQ(fillAt(0), 0xFF00FF00u);
  cv.ops()->SetLinearGradient(cv.o(), 0, 0, 16, 0, 1);
  EXPECT_EQ(fillAt(0), 0xFFFF0000u);  // the gradient now decides the fill paint
  cv.ops()->SetLineColor(cv.o(), 0xFFFF0000u);
  EXPECT_EQ(fillAt(0), 0xFFFF0000u);  // the line paint is separate
  EXPECT_EQ(fillAt(3), 0xFF0000FFu);
  cv.ops()->SetFillColor(cv.o(), 0x80FFFFFFu);  // half-transparent white
  EXPECT_EQ(fillAt(0), 0x80808080u);
  EXPECT_EQ(cv.ops()->GradientRamp(cv.o(), 2), nullptr);
  EXPECT_NE(cv.ops()->GradientRamp(cv.o(), 0), ramp);
}

TEST(RasterObject, GradientsPutTheEndEntriesAtTheirPoints) {
  Canvas cv(128, 32);
  // Ramp: red = entry index, so a pixel's red is the entry it used.
  for (int idx : {0, 1}) {
    uint16_t* ramp = cv.ops()->GradientRamp(cv.o(), idx);
    for (int i = 0; i < 256; ++i) {
      ramp[i * 4 + 0] = static_cast<uint16_t>(i * 128);
      ramp[i * 4 + 1] = 0;
      ramp[i * 4 + 2] = 0;
      ramp[i * 4 + 3] = 255 * 128;
    }
  }
  auto red = [&](int x, int y) { return static_cast<int>((cv.Px(x, y) >> 16) & 255); };
  cv.ops()->SetLinearGradient(cv.o(), 20, 0, 100, 0, 1);
  cv.Rect(0, 0, 128, 32);
  cv.ops()->DrawPath(cv.o(), 0);
  EXPECT_EQ(red(0, 5), 0);      // before the start: entry 0
  EXPECT_EQ(red(19, 5), 0);
  EXPECT_EQ(red(100, 5), 255);  // past the end: entry 255
  EXPECT_EQ(red(127, 5), 255);
  EXPECT_NEAR(red(59, 5), 127, 2);  // pixel centre 59.5 is half way
  // Radial: entry 0 at the centre, 255 at the radius and beyond.
  cv.Clear();
  cv.ops()->SetSimpleRadialGradient(cv.o(), 64, 16, 12, 1);
  cv.ops()->DrawPath(cv.o(), 0);
  EXPECT_LE(red(63, 15), 16);
  EXPECT_NEAR(red(64 + 6, 15), 128, 12);
  EXPECT_EQ(red(64 + 13, 15), 255);
  EXPECT_EQ(red(64, 29), 255);
  // Stretched radial: the horizontal extent is radius x factor.
  cv.Clear();
  cv.ops()->SetRadialGradient(cv.o(), 64, 16, 10, 0, 0, 3, 1);
  cv.ops()->DrawPath(cv.o(), 0);
  EXPECT_NEAR(red(64 + 15, 16), 128, 6);  // 15 of 30 across
  EXPECT_EQ(red(64 + 31, 16), 255);
  EXPECT_EQ(red(64, 16 + 11), 255);      // vertical extent stays the radius
  // The line paint has its own gradient and ramp.
  cv.Clear();
  cv.ops()->SetLinearGradient(cv.o(), 0, 0, 0, 32, 0);
  cv.ops()->DrawPath(cv.o(), 3);
  EXPECT_EQ(red(5, 0), 4);     // pixel centres 0.5 and 31.5 of 32
  EXPECT_EQ(red(5, 31), 251);
  // The gradient keeps the transform it was set under.
  cv.Clear();
  cv.ops()->Translate(cv.o(), 50, 0);
  cv.ops()->SetLinearGradient(cv.o(), 0, 0, 10, 0, 1);
  cv.ops()->ResetTransform(cv.o());
  cv.ops()->DrawPath(cv.o(), 0);
  EXPECT_EQ(red(49, 5), 0);
  EXPECT_EQ(red(60, 5), 255);
}

TEST(RasterObject, RampEntriesOutsideTheRangeSaturate) {
  Canvas cv(8, 8);
  uint16_t* ramp = cv.ops()->GradientRamp(cv.o(), 1);
  // Red overshoots (303 x 128), green undershoots (-40 x 128 as a 16-bit number), blue 100.
  for (int i = 0; i < 256; ++i) {
    ramp[i * 4 + 0] = 38784;
    ramp[i * 4 + 1] = static_cast<uint16_t>(-40 * 128);
    ramp[i * 4 + 2] = 100 * 128;
    ramp[i * 4 + 3] = 255 * 128;
  }
  cv.ops()->SetLinearGradient(cv.o(), 0, 0, 8, 0, 1);
  cv.Rect(0, 0, 8, 8);
  cv.ops()->DrawPath(cv.o(), 0);
  EXPECT_EQ(cv.Px(4, 4), 0xFFFF0064u);
}

TEST(RasterObject, ClipBoxBoundsEveryDrawing) {
  Canvas cv(64, 64);
  cv.ops()->SetClipBox(cv.o(), 10, 20, 30, 44);
  cv.ops()->SetFillColor(cv.o(), kWhite);
  cv.ops()->SetLineColor(cv.o(), kWhite);
  cv.ops()->SetLineWidth(cv.o(), 3);
  cv.ops()->FillEllipse(cv.o(), 32, 32, 40, 40);
  cv.ops()->StrokeLine(cv.o(), -10, 0, 70, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      bool inside = x >= 10 && x < 30 && y >= 20 && y < 44;
      ASSERT_EQ(cv.Alpha(x, y), inside ? 255 : 0) << x << "," << y;
    }
  // A clip beyond the buffer is limited to it; an empty or inverted one draws nothing.
  cv.Clear();
  cv.ops()->SetClipBox(cv.o(), -100, -100, 1000, 1000);
  cv.ops()->FillEllipse(cv.o(), 32, 32, 100, 100);
  EXPECT_EQ(cv.Alpha(0, 0), 255);
  EXPECT_EQ(cv.Alpha(63, 63), 255);
  cv.Clear();
  cv.ops()->SetClipBox(cv.o(), 30, 30, 10, 50);
  cv.ops()->FillEllipse(cv.o(), 32, 32, 100, 100);
  EXPECT_EQ(cv.Alpha(20, 40), 0);
}

TEST(RasterObject, BottomUpRowsWithANegativeStride) {
  // Row 0 is the last row in memory; the buffer pointer is that row's address.
  std::vector<uint32_t> mem(16 * 8, 0);
  TRasterObject* o = VantorCreateRasterObject();
  o->ops->AttachBuffer(o, mem.data() + 16 * 7, 16, 8, -16 * 4);
  o->ops->SetFillColor(o, kWhite);
  o->ops->ResetPath(o);
  o->ops->MoveTo(o, 0, 0);
  o->ops->LineTo(o, 16, 0);
  o->ops->LineTo(o, 16, 2);
  o->ops->LineTo(o, 0, 2);
  o->ops->DrawPath(o, 0);
  o->ops->Release(o);
  for (int row = 0; row < 8; ++row)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(mem[row * 16 + x], row >= 6 ? kWhite : 0u) << row << "," << x;
}

TEST(RasterObject, HitTestFollowsTheShape) {
  Canvas cv(64, 64);
  // A rounded rectangle (corner radius 10) from 10,10 to 50,40 built with cubic corners.
  auto rounded = [&] {
    const double l = 10, t = 10, r = 50, b = 40, rad = 10, h = rad * 0.44771525;
    cv.ops()->ResetPath(cv.o());
    cv.ops()->MoveTo(cv.o(), l, t + rad);
    cv.ops()->CubicTo(cv.o(), l, t + h, l + h, t, l + rad, t);
    cv.ops()->LineTo(cv.o(), r - rad, t);
    cv.ops()->CubicTo(cv.o(), r - h, t, r, t + h, r, t + rad);
    cv.ops()->LineTo(cv.o(), r, b - rad);
    cv.ops()->CubicTo(cv.o(), r, b - h, r - h, b, r - rad, b);
    cv.ops()->LineTo(cv.o(), l + rad, b);
    cv.ops()->CubicTo(cv.o(), l + h, b, l, b - h, l, b - rad);
    cv.ops()->ClosePath(cv.o());
  };
  rounded();
  struct Case { double x, y; bool hit; };
  const Case cases[] = {
      {30, 25, true}, {10.5, 25, true}, {9.5, 25, false}, {11, 11, false},  // just outside the corner
      {13, 13, true}, {50.5, 20, false}, {49.9, 20, true}, {30, 40.2, false},
  };
  for (const Case& c : cases) EXPECT_EQ(cv.ops()->HitTest(cv.o(), c.x, c.y, 0) != 0, c.hit) << c.x << "," << c.y;
  // Holes do not hit; the transform moves path and point alike.
  cv.ops()->ResetPath(cv.o());
  cv.ops()->AddEllipse(cv.o(), 32, 32, 20, 20, 1);
  cv.ops()->AddEllipse(cv.o(), 32, 32, 8, 8, 0);
  EXPECT_FALSE(cv.ops()->HitTest(cv.o(), 32, 32, 0));
  EXPECT_TRUE(cv.ops()->HitTest(cv.o(), 32, 18, 0));
  cv.ops()->Translate(cv.o(), 100, 0);
  EXPECT_TRUE(cv.ops()->HitTest(cv.o(), 32, 18, 0));
  cv.ops()->ResetPath(cv.o());
  EXPECT_FALSE(cv.ops()->HitTest(cv.o(), 32, 18, 0));
}

TEST(RasterObject, TransformsComposeInDeviceOrder) {
  // Scale about a point, the way a bitmap scales about (CX, CY) relative to its origin.
  Canvas cv(64, 64);
  const double ox = 4, oy = 6, cx = 20, cy = 20;
  cv.ops()->ResetTransform(cv.o());
  cv.ops()->Translate(cv.o(), ox, oy);
  cv.ops()->Translate(cv.o(), -(ox + cx), -(oy + cy));
  cv.ops()->Scale(cv.o(), 2, 2);
  cv.ops()->Translate(cv.o(), ox + cx, oy + cy);
  cv.ops()->SetFillColor(cv.o(), kWhite);
  cv.Rect(cx - 5, cy - 5, cx + 5, cy + 5);  // becomes 20 wide around (ox + cx, oy + cy)
  cv.ops()->DrawPath(cv.o(), 0);
  EXPECT_EQ(cv.Alpha(14, 16), 255);
  EXPECT_EQ(cv.Alpha(13, 16), 0);
  EXPECT_EQ(cv.Alpha(33, 35), 255);
  EXPECT_EQ(cv.Alpha(34, 35), 0);
}

TEST(RasterObject, ResolutionScaleRefinesButKeepsGeometry) {
  Canvas a(64, 64), b(64, 64);
  b.ops()->SetResolutionScale(b.o(), 1.3333);
  for (Canvas* cv : {&a, &b}) {
    cv->ops()->SetFillColor(cv->o(), kWhite);
    cv->ops()->FillEllipse(cv->o(), 30.5, 31.2, 25, 19);
  }
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_NEAR(a.Alpha(x, y), b.Alpha(x, y), 1);
}

TEST(RasterObject, HostileArgumentsDrawNothingOrStayBounded) {
  const double nan = NAN, inf = INFINITY;
  Canvas cv(32, 32);
  TRasterObject* o = cv.o();
  const TRasterOps* p = cv.ops();
  p->SetFillColor(o, kWhite);
  p->SetLineColor(o, kWhite);
  p->SetLineWidth(o, nan);
  p->SetLineWidth(o, 1e12);
  p->Scale(o, nan, 1);
  p->DrawPath(o, 0);  // empty path
  p->ResetTransform(o);
  p->MoveTo(o, nan, 3);
  p->LineTo(o, inf, -inf);
  p->CubicTo(o, 1e300, 1, nan, nan, 5, 5);
  p->ArcTo(o, nan, 0, nan, 1, 1, 10, 10);
  p->ArcTo(o, 1e-300, 1e300, 0, 0, 1, 12, 3);
  p->AddEllipse(o, nan, 1, 2, 3, 1);
  p->AddEllipse(o, 16, 16, 0, 0, 1);
  p->AddEllipse(o, 16, 16, 1e9, 1e9, 1);
  for (int mode : {-1, 0, 1, 2, 3, 4, 5, 6, 1000}) p->DrawPath(o, mode);
  p->SetOutlineParams(o, 1e9, -1);
  p->DrawPath(o, 1);
  p->SetLinearGradient(o, nan, 0, 0, 0, 1);
  p->SetRadialGradient(o, 0, 0, -5, 7, 7, nan, 1);
  p->SetLinearGradient(o, 1, 1, 1, 1, 7);  // bad index: ignored
  p->DrawPath(o, 0);
  p->StrokeLine(o, nan, nan, inf, 0);
  p->FillEllipse(o, 16, 16, inf, 3);
  p->SetResolutionScale(o, -3);
  p->SetResolutionScale(o, nan);
  EXPECT_EQ(p->HitTest(o, nan, 0, 0), 0);
  // A detached object draws nothing and does not crash.
  p->AttachBuffer(o, nullptr, 10, 10, 40);
  p->FillEllipse(o, 16, 16, 10, 10);
  p->AttachBuffer(o, cv.Pixels().data(), 32, 32, 64);  // rows too short for the width
  cv.Clear();
  p->FillEllipse(o, 16, 16, 10, 10);
  EXPECT_EQ(cv.Alpha(16, 16), 0);
}

}  // namespace
