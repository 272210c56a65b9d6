// The stroker's joins without trigonometry per join, against the formulas they replace:
// the turn angle against atan2, the step's cosine and sine against the library's, the
// count of arc pieces against ArcPieces, and whole strokes against the stroker written
// the old way (atan2, acos, cos and sin at every join, each side walked on its own copy of
// the points). Last-bit differences are allowed (they stay ten orders of magnitude below
// a sub-pixel step), different point counts are not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "companions/rasterizer/Flatten_p.h"
#include "companions/rasterizer/Stroker.h"

using namespace vantor::raster;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kEps = 0x1p-52;

double Ulp(double v) { return std::nextafter(std::fabs(v), INFINITY) - std::fabs(v); }

// Two unit directions as the stroker makes them: a difference of points times 1 / length.
struct Turn {
  double cross, dot;
};
Turn UnitTurn(double ax, double ay, double bx, double by) {
  const double la = 1 / std::sqrt(ax * ax + ay * ay), lb = 1 / std::sqrt(bx * bx + by * by);
  const double ux = ax * la, uy = ay * la, vx = bx * lb, vy = by * lb;
  return {ux * vy - uy * vx, ux * vx + uy * vy};
}

TEST(Stroker, TurnAngleIsAtan2WithinThreeUnitsInTheLastPlace) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> coord(-50, 50), angle(-kPi, kPi), tiny(-30, -2);
  std::vector<Turn> turns;
  for (int i = 0; i < 200000; ++i) turns.push_back(UnitTurn(coord(rng), coord(rng), coord(rng), coord(rng)));
  // Turns near the octant borders, the table's entries and the ends: straight on, tiny
  // turns either way, right angles, near reversals.
  for (int i = 0; i < 20000; ++i) {
    const double a = angle(rng);
    const double b = a + std::pow(10.0, tiny(rng)) * (i % 2 ? 1 : -1);
    turns.push_back(UnitTurn(std::cos(a), std::sin(a), std::cos(b), std::sin(b)));
    const double c = a + kPi - std::pow(10.0, tiny(rng)) * (i % 2 ? 1 : -1);
    turns.push_back(UnitTurn(std::cos(a), std::sin(a), std::cos(c), std::sin(c)));
    for (int k = 1; k < 8; ++k) {
      const double d = a + k * kPi / 4 + 1e-9 * (i % 3 - 1);
      turns.push_back(UnitTurn(std::cos(a), std::sin(a), std::cos(d), std::sin(d)));
    }
    const double e = a + std::asin((i % 46) / 64.0) + 1e-12 * (i % 5 - 2);
    turns.push_back(UnitTurn(std::cos(a), std::sin(a), std::cos(e), std::sin(e)));
  }
  for (double x : {1.0, -1.0, 0.0, -0.0, std::sqrt(0.5), -std::sqrt(0.5)})
    for (double y : {0.0, -0.0, 1.0, -1.0, std::sqrt(0.5), -std::sqrt(0.5), 1e-300})
      if (std::fabs(std::hypot(x, y) - 1) < 1e-12) turns.push_back({y, x});
  double worst = 0;
  for (const Turn& t : turns) {
    const double want = std::atan2(t.cross, t.dot), got = TurnAngle(t.cross, t.dot);
    const double ulps = std::fabs(got - want) / Ulp(want);
    worst = std::max(worst, ulps);
    ASSERT_LE(ulps, 3) << "cross " << t.cross << " dot " << t.dot << ": " << got << " for " << want;
    ASSERT_EQ(std::signbit(got), std::signbit(want)) << t.cross << " " << t.dot;
  }
  EXPECT_LE(worst, 3);
  // Off the unit circle, zero, infinite and NaN arguments fall back to the library.
  for (Turn t : {Turn{3, 4}, Turn{0.9, 0.1}, Turn{0, 0}, Turn{1e-300, 1e-300}, Turn{INFINITY, 1}, Turn{1, -INFINITY}})
    EXPECT_DOUBLE_EQ(TurnAngle(t.cross, t.dot), std::atan2(t.cross, t.dot)) << t.cross << " " << t.dot;
  EXPECT_TRUE(std::isnan(TurnAngle(NAN, 1)));
  EXPECT_TRUE(std::isnan(TurnAngle(0.5, NAN)));
}

TEST(Stroker, StepCosineAndSineAreTheLibrarysWithinAUnitInTheLastPlace) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> step(-0.5, 0.5), exponent(-20, 0);
  for (int i = 0; i < 200000; ++i) {
    double a = i % 3 ? step(rng) : std::copysign(0.5 * std::pow(2.0, exponent(rng)), step(rng));
    if (i < 4) a = (i % 2 ? 0.5 : -0.5) * (i < 2 ? 1 : 0);
    double c, s;
    ArcStepRotation(a, c, s);
    ASSERT_LE(std::fabs(c - std::cos(a)), Ulp(std::cos(a))) << a;
    ASSERT_LE(std::fabs(s - std::sin(a)), Ulp(std::sin(a))) << a;
  }
  for (double a : {0.75, -1.0, 2.0, kPi, -kPi}) {  // past the series: the library's own
    double c, s;
    ArcStepRotation(a, c, s);
    EXPECT_EQ(c, std::cos(a));
    EXPECT_EQ(s, std::sin(a));
  }
}

// The count the stroker used before: ArcPieces capped at 128 per half turn.
int PiecesBefore(double r, double sweep, double tol) {
  return std::min(ArcPieces(r, sweep, tol), 1 + static_cast<int>(128 * std::fabs(sweep) / kPi));
}

TEST(Stroker, PieceCounterGivesArcPiecesExactly) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> sweep(-kPi, kPi), logR(-4, 4), unit(0, 1);
  for (double tol : {1.0 / 256, 1.0 / 64, 0.01, 0.25}) {
    ArcPieceCounter counter(tol);
    double base = 1;
    for (int i = 0; i < 100000; ++i) {
      // Runs of radii one stroke makes (equal but for the last bits), then a new radius.
      if (i % 50 == 0) base = std::pow(10.0, logR(rng));
      double r = base * (1 + (static_cast<int>(unit(rng) * 9) - 4) * kEps);
      double s = i % 97 == 0 ? kPi : sweep(rng);
      if (i % 101 == 0) r = tol * (1 + (i % 3 - 1) * kEps);  // around the radius where arcs stop
      ASSERT_EQ(counter.Pieces(r, s), PiecesBefore(r, s, tol)) << "r " << r << " sweep " << s << " tol " << tol;
    }
    for (double r : {0.0, -1.0, 1e300, double(INFINITY), double(NAN)})
      for (double s : {0.0, 1e-300, 1.0, kPi, -kPi})
        ASSERT_EQ(counter.Pieces(r, s), PiecesBefore(r, s, tol)) << r << " " << s;
  }
}

// The stroker as it was, atan2, acos, cos and sin at every round join, each side walked
// on its own copy of the points.
namespace before {

constexpr double kNoThrough = 1e300;
Vec2 Add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 Sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 Mul(Vec2 a, double s) { return {a.x * s, a.y * s}; }
Vec2 Normal(Vec2 u) { return {u.y, -u.x}; }
double Dist2(Vec2 a, Vec2 b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

std::vector<Vec2> Clean(const Contour& c, bool closed) {
  std::vector<Vec2> p;
  for (const Vec2& q : c.pts) {
    if (!p.empty() && Dist2(q, p.back()) < 1e-18) continue;
    p.push_back(q);
  }
  if (closed)
    while (p.size() > 1 && Dist2(p.back(), p[0]) < 1e-18) p.pop_back();
  return p;
}

void ArcPoints(Vec2 centre, Vec2 v, double sweep, double tol, std::vector<Vec2>& out) {
  double r = std::sqrt(v.x * v.x + v.y * v.y);
  int n = PiecesBefore(r, sweep, tol);
  const double cs = std::cos(sweep / n), sn = std::sin(sweep / n);
  for (int i = 1; i <= n; ++i) {
    v = {v.x * cs - v.y * sn, v.x * sn + v.y * cs};
    out.push_back(Add(centre, v));
  }
}

struct Offsetter {
  const StrokeStyle& s;

  void Side(const std::vector<Vec2>& p, bool closed, double d, double through, std::vector<Vec2>& out,
            bool exactInner = false) const {
    const size_t n = p.size(), segs = closed ? n : n - 1;
    auto segment = [&](size_t i, Vec2& u, double& len) {
      Vec2 v = Sub(p[(i + 1) % n], p[i]);
      len = std::sqrt(v.x * v.x + v.y * v.y);
      u = Mul(v, 1 / len);
    };
    Vec2 uIn, uOut;
    double lenIn, lenOut;
    segment(closed ? segs - 1 : 0, uIn, lenIn);
    if (!closed) out.push_back(Add(p[0], Mul(Normal(uIn), d)));
    for (size_t j = closed ? 0 : 1; j < (closed ? n : n - 1); ++j) {
      segment(j % segs, uOut, lenOut);
      Join(p[j], uIn, uOut, exactInner ? 1e300 : std::min(lenIn, lenOut), d, through, out);
      uIn = uOut;
      lenIn = lenOut;
    }
    if (!closed) out.push_back(Add(p[n - 1], Mul(Normal(uIn), d)));
  }

  void Cap(Vec2 P, Vec2 u, double dl, double dr, std::vector<Vec2>& out) const {
    Vec2 n = Normal(u);
    Vec2 a = Add(P, Mul(n, dl)), b = Add(P, Mul(n, dr));
    double h = (dl - dr) / 2;
    switch (s.cap) {
      case LineCap::Butt: out.push_back(b); break;
      case LineCap::Square:
        out.push_back(Add(a, Mul(u, h)));
        out.push_back(Add(b, Mul(u, h)));
        out.push_back(b);
        break;
      case LineCap::Round: ArcPoints(Add(P, Mul(n, (dl + dr) / 2)), Mul(n, h), kPi, s.tol, out); break;
    }
  }

  void Join(Vec2 P, Vec2 u1, Vec2 u2, double shorter, double d, double through, std::vector<Vec2>& out) const {
    Vec2 n1 = Normal(u1), n2 = Normal(u2);
    double cross = u1.x * u2.y - u1.y * u2.x, dot = u1.x * u2.x + u1.y * u2.y;
    Vec2 A = Add(P, Mul(n1, d)), B = Add(P, Mul(n2, d));
    if (d == 0) return out.push_back(P);
    if (std::fabs(cross) < 1e-12 && dot > 0) return out.push_back(A);
    bool reversal = std::fabs(cross) < 1e-9 && dot < 0;
    if (reversal || d * cross > 0) {
      double theta = reversal ? (d > 0 ? kPi : -kPi) : std::atan2(cross, dot);
      switch (s.join) {
        case LineJoin::Round:
          out.push_back(A);
          ArcPoints(P, Mul(n1, d), theta, s.tol, out);
          return;
        case LineJoin::Miter:
          if (!reversal && 1 / std::sqrt((1 + dot) / 2) <= s.miterLimit)
            return out.push_back(Add(P, Mul(Add(n1, n2), d / (1 + dot))));
          [[fallthrough]];
        case LineJoin::Bevel:
          out.push_back(A);
          out.push_back(B);
          return;
      }
      return;
    }
    double along = std::fabs(d) * std::fabs(cross) / (1 + dot);
    if (along <= shorter && 1 + dot > 1e-9) return out.push_back(Add(P, Mul(Add(n1, n2), d / (1 + dot))));
    out.push_back(A);
    if (through != kNoThrough) {
      out.push_back(Add(P, Mul(n1, through)));
      if (through != 0) out.push_back(Add(P, Mul(n2, through)));
    }
    out.push_back(B);
  }
};

void StrokeBand(const Contour& c, double dl, double dr, const StrokeStyle& style, bool asClosed,
                std::vector<Contour>& out) {
  const bool closed = c.closed || asClosed;
  std::vector<Vec2> p = Clean(c, closed);
  if (p.size() < 2) return;
  Offsetter off{style};
  const double through = dl * dr <= 0 ? 0 : kNoThrough;
  std::vector<Vec2> rev(p.rbegin(), p.rend());
  if (closed) {
    Contour a, b;
    off.Side(p, true, dl, through, a.pts);
    off.Side(rev, true, -dr, through == 0 ? 0 : kNoThrough, b.pts);
    out.push_back(std::move(a));
    out.push_back(std::move(b));
    return;
  }
  Contour s;
  off.Side(p, false, dl, through, s.pts);
  Vec2 ue = Sub(p.back(), p[p.size() - 2]);
  ue = Mul(ue, 1 / std::sqrt(ue.x * ue.x + ue.y * ue.y));
  off.Cap(p.back(), ue, dl, dr, s.pts);
  s.pts.pop_back();
  off.Side(rev, false, -dr, through, s.pts);
  Vec2 us = Sub(p[0], p[1]);
  us = Mul(us, 1 / std::sqrt(us.x * us.x + us.y * us.y));
  off.Cap(p[0], us, -dr, -dl, s.pts);
  s.pts.pop_back();
  out.push_back(std::move(s));
}

void OffsetContour(const Contour& c, double d, const StrokeStyle& style, std::vector<Contour>& out) {
  std::vector<Vec2> p = Clean(c, true);
  if (p.size() < 3) return;
  Contour r;
  Offsetter{style}.Side(p, true, d, kNoThrough, r.pts, true);
  out.push_back(std::move(r));
}

}  // namespace before

// Every contour has the same number of points, each within 16 units in the last place of
// the size of the drawing (the largest coordinate plus the offset) or of the point itself
// (a sharp inner corner of a moved contour lies far out).
void ExpectSamePoints(const std::vector<Contour>& got, const std::vector<Contour>& want, double size,
                      const std::string& what, double& worst) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t k = 0; k < got.size(); ++k) {
    ASSERT_EQ(got[k].pts.size(), want[k].pts.size()) << what << ", contour " << k;
    for (size_t i = 0; i < got[k].pts.size(); ++i) {
      const Vec2 a = got[k].pts[i], b = want[k].pts[i];
      const double e = std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y));
      const double scale = std::max({size, std::fabs(b.x), std::fabs(b.y)});
      worst = std::max(worst, e / (scale * kEps));
      ASSERT_LE(e, 16 * scale * kEps) << what << ", contour " << k << " point " << i << " of " << got[k].pts.size();
    }
  }
}

TEST(Stroker, StrokesAreTheOldFormulasPointsToTheLastBits) {
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> unit(0, 1);
  PointPool pool;
  double worst = 0;
  for (int i = 0; i < 3000; ++i) {
    // A random walk: steps long and short against the width, turns of every size either way,
    // now and then straight on or straight back.
    Contour c;
    c.closed = i % 4 == 3;
    const int points = 2 + static_cast<int>(unit(rng) * 12);
    const double step = std::pow(10.0, -1 + 2.5 * unit(rng));
    double x = 300 * unit(rng), y = 300 * unit(rng), heading = 2 * kPi * unit(rng);
    for (int k = 0; k < points; ++k) {
      c.pts.push_back({x, y});
      const double pick = unit(rng);
      heading += pick < 0.05 ? 0 : pick < 0.1 ? kPi : pick < 0.15 ? 1e-7 * (unit(rng) - 0.5) : 2 * kPi * (unit(rng) - 0.5);
      const double len = step * (0.2 + unit(rng));
      x += len * std::cos(heading);
      y += len * std::sin(heading);
    }
    StrokeStyle style;
    style.join = static_cast<LineJoin>(std::vector<int>{0, 2, 2, 2, 3}[i % 5]);
    style.cap = static_cast<LineCap>(i / 5 % 3);
    style.tol = std::vector<double>{1.0 / 256, 1.0 / 64, 1.0 / 1024, 0.05}[i / 15 % 4];
    const double width = std::pow(10.0, -1.3 + 2.6 * unit(rng));
    double size = width;
    for (const Vec2& q : c.pts) size = std::max({size, std::fabs(q.x) + width, std::fabs(q.y) + width});
    const std::string what = "case " + std::to_string(i);

    // A centred stroke, a band on one side (either side) and the contour moved either way.
    const double bands[3][2] = {{width / 2, -width / 2}, {width, width / 3}, {-width / 4, -width}};
    for (const auto& band : bands) {
      std::vector<Contour> got, want;
      StrokeBand(c, band[0], band[1], style, i % 8 == 5, got, i % 2 ? &pool : nullptr);
      before::StrokeBand(c, band[0], band[1], style, i % 8 == 5, want);
      ExpectSamePoints(got, want, size, what + " band " + std::to_string(band[0]), worst);
      pool.GiveBack(got);
    }
    for (double d : {width / 2, -width / 2}) {
      std::vector<Contour> got, want;
      OffsetContour(c, d, style, got, &pool);
      before::OffsetContour(c, d, style, want);
      ExpectSamePoints(got, want, size, what + " offset " + std::to_string(d), worst);
      pool.GiveBack(got);
    }
  }
  RecordProperty("worst_ulps", std::to_string(worst));
}

}  // namespace
