// Curve flattening against the scalar formulas it replaces, to the last bit: the curve
// points made two at a time, the path's cubics appended without per-point finite checks,
// and the coverage core's curves written straight into its point list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "companions/rasterizer/Flatten_p.h"
#include "companions/rasterizer/PathStorage.h"
#include "companions/rasterizer/RasterCore.h"

using namespace vantor::raster;

namespace {

struct P {
  double x, y;
};

std::vector<P> OldQuad(double x0, double y0, double x1, double y1, double x2, double y2, double tol) {
  std::vector<P> out;
  double dx = x0 - 2 * x1 + x2, dy = y0 - 2 * y1 + y2;
  int n = PiecesFor(std::sqrt(dx * dx + dy * dy) / 4, tol);
  for (int i = 1; i < n; ++i) {
    double t = static_cast<double>(i) / n, u = 1 - t;
    out.push_back({u * u * x0 + 2 * u * t * x1 + t * t * x2, u * u * y0 + 2 * u * t * y1 + t * t * y2});
  }
  out.push_back({x2, y2});
  return out;
}

std::vector<P> OldCubic(const double* v, double tol) {
  const double x0 = v[0], y0 = v[1], x1 = v[2], y1 = v[3], x2 = v[4], y2 = v[5], x3 = v[6], y3 = v[7];
  std::vector<P> out;
  double ax = x0 - 2 * x1 + x2, ay = y0 - 2 * y1 + y2, bx = x1 - 2 * x2 + x3, by = y1 - 2 * y2 + y3;
  double d1 = std::sqrt(ax * ax + ay * ay), d2 = std::sqrt(bx * bx + by * by);
  int n = PiecesFor(0.75 * std::max(d1, d2), tol);
  for (int i = 1; i < n; ++i) {
    double t = static_cast<double>(i) / n, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back({a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3});
  }
  out.push_back({x3, y3});
  return out;
}

bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Control points at several scales, with repeated points (curves that are a point or a line).
void RandomCurve(std::mt19937& rng, double* v, int count) {
  std::uniform_real_distribution<double> unit(-1, 1);
  const double scales[] = {0.01, 3, 40, 700, 1e5};
  const double s = scales[rng() % 5];
  for (int i = 0; i < count; ++i) v[i] = s * unit(rng);
  if (rng() % 6 == 0)
    for (int i = 2; i < count; ++i) v[i] = v[i % 2];
}

}  // namespace

TEST(Flatten, CurvePointsAreTheScalarFormulasToTheLastBit) {
  std::mt19937 rng(23);
  const double tols[] = {1.0 / 256, 0.05, 0.25, 1e-6};
  for (int k = 0; k < 4000; ++k) {
    double v[8];
    RandomCurve(rng, v, 8);
    const double tol = tols[k % 4];
    std::vector<P> got;
    FlattenQuad(v[0], v[1], v[2], v[3], v[4], v[5], tol, [&](double x, double y) { got.push_back({x, y}); });
    std::vector<P> want = OldQuad(v[0], v[1], v[2], v[3], v[4], v[5], tol);
    ASSERT_EQ(got.size(), want.size()) << k;
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_TRUE(Same(got[i].x, want[i].x) && Same(got[i].y, want[i].y)) << k << " quad point " << i;
    got.clear();
    FlattenCubic(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], tol,
                 [&](double x, double y) { got.push_back({x, y}); });
    want = OldCubic(v, tol);
    ASSERT_EQ(got.size(), want.size()) << k;
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_TRUE(Same(got[i].x, want[i].x) && Same(got[i].y, want[i].y)) << k << " cubic point " << i;
  }
}

// Paths of moves, lines and cubics, some huge, infinite or NaN, some collapsed to a point:
// the flattened contours equal those of the per-point add (finite points only, no point
// equal to the one before).
TEST(Flatten, PathCubicsKeepThePerPointChecks) {
  std::mt19937 rng(5);
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  for (int k = 0; k < 600; ++k) {
    PathStorage path;
    std::vector<std::vector<P>> want;
    std::vector<P> cur;
    double px = 0, py = 0;
    auto add = [&](double x, double y) {
      if (!std::isfinite(x) || !std::isfinite(y)) return;
      if (!cur.empty() && cur.back().x == x && cur.back().y == y) return;
      cur.push_back({x, y});
    };
    auto finish = [&] {
      if (!cur.empty()) want.push_back(cur);
      cur.clear();
    };
    for (int c = 0; c < 8; ++c) {
      double v[8];
      RandomCurve(rng, v, 8);
      const int odd = rng() % 12;
      if (odd == 0) v[rng() % 8] = 1e305 * (rng() % 2 ? 1 : -1);
      if (odd == 1) v[rng() % 8] = inf;
      if (odd == 2) v[rng() % 8] = nan;
      if (c == 0 || rng() % 5 == 0) {
        finish();
        path.MoveTo(v[0], v[1]);
        px = v[0];
        py = v[1];
        add(px, py);
      } else if (rng() % 4 == 0) {
        path.LineTo(v[0], v[1]);
        if (cur.empty()) add(px, py);
        add(v[0], v[1]);
        px = v[0];
        py = v[1];
      } else {
        if (rng() % 3 == 0) v[2] = px, v[3] = py, v[4] = px, v[5] = py, v[6] = px, v[7] = py;
        path.CubicTo(v[2], v[3], v[4], v[5], v[6], v[7]);
        if (cur.empty()) add(px, py);
        const double cv[8] = {px, py, v[2], v[3], v[4], v[5], v[6], v[7]};
        for (const P& p : OldCubic(cv, 0.1)) add(p.x, p.y);
        px = v[6];
        py = v[7];
      }
    }
    finish();
    std::vector<Contour> got;
    path.Flatten(0.1, got);
    ASSERT_EQ(got.size(), want.size()) << k;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].pts.size(), want[i].size()) << k << " contour " << i;
      for (size_t j = 0; j < want[i].size(); ++j)
        ASSERT_TRUE(Same(got[i].pts[j].x, want[i][j].x) && Same(got[i].pts[j].y, want[i][j].y))
            << k << " contour " << i << " point " << j;
    }
  }
}

// The coverage core's curves give the mask of their points drawn as lines, also for a curve
// that starts a contour after a close (no move), for curves sharing a contour with lines and
// for points that are clamped or not a number.
TEST(Flatten, CoverageCoreCurvesAreTheirPointsAsLines) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> pos(-4, 68);
  constexpr int kSize = 64;
  for (int k = 0; k < 300; ++k) {
    CoverageRasterizer a, b;
    double fx = 0, fy = 0;  // where the last point was given (a close does not move it)
    for (int c = 0; c < 7; ++c) {
      double v[6];
      for (double& x : v) x = pos(rng);
      // Now and then a coordinate past the sub-pixel limits, or not a number.
      const int odd = rng() % 16;
      if (odd == 0) v[rng() % 6] = 3e6 * (rng() % 2 ? 1 : -1);
      if (odd == 1) v[rng() % 6] = std::numeric_limits<double>::quiet_NaN();
      const int kind = c == 0 ? 0 : rng() % 5;
      if (kind == 0) {
        a.MoveTo(v[0], v[1]);
        b.MoveTo(v[0], v[1]);
        fx = v[0];
        fy = v[1];
      } else if (kind == 1) {
        a.Close();
        b.Close();
      } else if (kind == 2) {
        a.LineTo(v[0], v[1]);
        b.LineTo(v[0], v[1]);
        fx = v[0];
        fy = v[1];
      } else if (kind == 3) {
        a.QuadTo(v[0], v[1], v[2], v[3]);
        for (const P& p : OldQuad(fx, fy, v[0], v[1], v[2], v[3], a.Tolerance())) b.LineTo(p.x, p.y);
        fx = v[2];
        fy = v[3];
      } else {
        a.CubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        const double cv[8] = {fx, fy, v[0], v[1], v[2], v[3], v[4], v[5]};
        for (const P& p : OldCubic(cv, b.Tolerance())) b.LineTo(p.x, p.y);
        fx = v[4];
        fy = v[5];
      }
    }
    if (k % 2) {  // the bounds, with the last curve's points not yet asked for
      int la = 0, ta = 0, ra = 0, ba = 0, lb = 0, tb = 0, rb = 0, bb = 0;
      ASSERT_EQ(a.Bounds(la, ta, ra, ba), b.Bounds(lb, tb, rb, bb)) << k;
      ASSERT_TRUE(la == lb && ta == tb && ra == rb && ba == bb) << k;
    }
    std::vector<uint8_t> ma(kSize * kSize, 0), mb(kSize * kSize, 0);
    a.RenderMask(FillRule::NonZero, ma.data(), kSize, kSize, kSize);
    b.RenderMask(FillRule::NonZero, mb.data(), kSize, kSize, kSize);
    ASSERT_EQ(ma, mb) << k;
  }
}
