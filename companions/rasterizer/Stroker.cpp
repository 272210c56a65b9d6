#include "companions/rasterizer/Stroker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "companions/rasterizer/Flatten_p.h"

namespace vantor::raster {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNoThrough = 1e300;  // bevel instead of a detour through the vertex
constexpr size_t kPointBudget = size_t{1} << 22;

Vec2 Add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 Sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 Mul(Vec2 a, double s) { return {a.x * s, a.y * s}; }
Vec2 Normal(Vec2 u) { return {u.y, -u.x}; }
double Dist2(Vec2 a, Vec2 b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Distinct points of a contour (a closed contour loses a last point equal to its first).
std::vector<Vec2> Clean(const Contour& c, bool closed, PointPool* pool) {
  std::vector<Vec2> p = pool ? pool->Take() : std::vector<Vec2>{};
  p.reserve(c.pts.size());
  for (const Vec2& q : c.pts) {
    if (!p.empty() && Dist2(q, p.back()) < 1e-18) continue;
    p.push_back(q);
  }
  if (closed)
    while (p.size() > 1 && Dist2(p.back(), p[0]) < 1e-18) p.pop_back();
  return p;
}

// Points of an arc around `centre` from vector v by the signed angle `sweep`, excluding the
// start, including the end.
void ArcPoints(Vec2 centre, Vec2 v, double sweep, double tol, std::vector<Vec2>& out) {
  double r = std::sqrt(v.x * v.x + v.y * v.y);
  // Joins and caps of huge strokes stay cheap: past 128 pieces per half turn the chords
  // are already finer than anything a wide stroke shows.
  int n = std::min(ArcPieces(r, sweep, tol), 1 + static_cast<int>(128 * std::fabs(sweep) / kPi));
  // A pathological path (thousands of curve pieces under a huge stroke) must not run away:
  // past a few million points the remaining joins become bevels.
  if (out.size() > kPointBudget) n = 1;
  const double cs = std::cos(sweep / n), sn = std::sin(sweep / n);
  for (int i = 1; i <= n; ++i) {
    v = {v.x * cs - v.y * sn, v.x * sn + v.y * cs};
    out.push_back(Add(centre, v));
  }
}

class Offsetter {
public:
  Offsetter(const StrokeStyle& s) : s_(s) {}

  // Offset of the polyline p at distance d; `through` is the detour distance for inner
  // joins whose offset lines do not cross within the segments.
  void Side(const std::vector<Vec2>& p, bool closed, double d, double through, std::vector<Vec2>& out,
            bool exactInner = false) const {
    const size_t n = p.size();
    const size_t segs = closed ? n : n - 1;
    // Direction and length of segment i; each vertex needs only the segments on either
    // side, so they are computed as the walk goes.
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

  // Cap at the end point P of a polyline heading u, from P + dl n to P + dr n.
  void Cap(Vec2 P, Vec2 u, double dl, double dr, std::vector<Vec2>& out) const {
    Vec2 n = Normal(u);
    Vec2 a = Add(P, Mul(n, dl)), b = Add(P, Mul(n, dr));
    double h = (dl - dr) / 2;
    switch (s_.cap) {
      case LineCap::Butt:
        out.push_back(b);
        break;
      case LineCap::Square:
        out.push_back(Add(a, Mul(u, h)));
        out.push_back(Add(b, Mul(u, h)));
        out.push_back(b);
        break;
      case LineCap::Round: {
        Vec2 centre = Add(P, Mul(n, (dl + dr) / 2));
        ArcPoints(centre, Mul(n, h), kPi, s_.tol, out);
        break;
      }
    }
  }

private:
  void Join(Vec2 P, Vec2 u1, Vec2 u2, double shorter, double d, double through,
            std::vector<Vec2>& out) const {
    Vec2 n1 = Normal(u1), n2 = Normal(u2);
    double cross = u1.x * u2.y - u1.y * u2.x, dot = u1.x * u2.x + u1.y * u2.y;
    Vec2 A = Add(P, Mul(n1, d)), B = Add(P, Mul(n2, d));
    if (d == 0) {
      out.push_back(P);
      return;
    }
    if (std::fabs(cross) < 1e-12 && dot > 0) {  // straight on
      out.push_back(A);
      return;
    }
    bool reversal = std::fabs(cross) < 1e-9 && dot < 0;
    if (reversal || d * cross > 0) {  // outer side: fill the gap
      double theta = reversal ? (d > 0 ? kPi : -kPi) : std::atan2(cross, dot);
      switch (s_.join) {
        case LineJoin::Round:
          out.push_back(A);
          ArcPoints(P, Mul(n1, d), theta, s_.tol, out);
          return;
        case LineJoin::Miter:
          if (!reversal && 1 / std::sqrt((1 + dot) / 2) <= s_.miterLimit) {
            out.push_back(Add(P, Mul(Add(n1, n2), d / (1 + dot))));
            return;
          }
          [[fallthrough]];
        case LineJoin::Bevel:
          out.push_back(A);
          out.push_back(B);
          return;
      }
      return;
    }
    // Inner side: the offset lines cross at X, |d| tan(theta/2) from P along each segment.
    double along = std::fabs(d) * std::fabs(cross) / (1 + dot);
    if (along <= shorter && 1 + dot > 1e-9) {
      out.push_back(Add(P, Mul(Add(n1, n2), d / (1 + dot))));
      return;
    }
    out.push_back(A);
    if (through != kNoThrough) {
      out.push_back(Add(P, Mul(n1, through)));
      if (through != 0) out.push_back(Add(P, Mul(n2, through)));
    }
    out.push_back(B);
  }

  const StrokeStyle& s_;
};

void Dot(Vec2 P, double r, const StrokeStyle& s, std::vector<Contour>& out) {
  if (!(r > 0)) return;
  Contour c;
  c.closed = true;
  if (s.cap == LineCap::Round) {
    FlattenEllipse(P.x, P.y, r, r, 1, s.tol, c.pts);
  } else if (s.cap == LineCap::Square) {
    c.pts = {{P.x - r, P.y - r}, {P.x + r, P.y - r}, {P.x + r, P.y + r}, {P.x - r, P.y + r}};
  } else {
    return;
  }
  out.push_back(std::move(c));
}

}  // namespace

double OutwardSign(const std::vector<Contour>& contours) {
  double area = 0;
  for (const Contour& c : contours) {
    const size_t n = c.pts.size();
    for (size_t i = 0; i < n; ++i) {
      const Vec2& a = c.pts[i];
      const Vec2& b = c.pts[(i + 1) % n];
      area += a.x * b.y - b.x * a.y;
    }
  }
  return area >= 0 ? 1 : -1;
}

FillRule OffsetFillRule(double outwardSign) {
  return outwardSign > 0 ? FillRule::Negative : FillRule::Positive;
}

void StrokeBand(const Contour& c, double dl, double dr, const StrokeStyle& style, bool asClosed,
                std::vector<Contour>& out, PointPool* pool) {
  if (!(dl > dr) || !std::isfinite(dl) || !std::isfinite(dr)) return;
  const bool closed = c.closed || asClosed;
  std::vector<Vec2> p = Clean(c, closed, pool);
  struct Recycle {  // the scratch buffers go back to the pool on every way out
    PointPool* pool;
    std::vector<Vec2>& a;
    std::vector<Vec2> b;
    ~Recycle() {
      if (!pool) return;
      pool->Put(std::move(a));
      pool->Put(std::move(b));
    }
  } recycle{pool, p, {}};
  if (p.empty()) return;
  if (p.size() == 1) {
    if (!closed) Dot(Add(p[0], Mul(Normal({1, 0}), (dl + dr) / 2)), (dl - dr) / 2, style, out);
    return;
  }
  Offsetter off(style);
  const double through = dl * dr <= 0 ? 0 : kNoThrough;
  std::vector<Vec2>& rev = recycle.b;
  if (pool) rev = pool->Take();
  rev.assign(p.rbegin(), p.rend());
  auto fresh = [&] {
    Contour k;
    k.closed = true;
    if (pool) k.pts = pool->Take();
    return k;
  };
  if (closed) {
    Contour a = fresh(), b = fresh();
    off.Side(p, true, dl, through, a.pts);
    off.Side(rev, true, -dr, through == 0 ? 0 : kNoThrough, b.pts);
    out.push_back(std::move(a));
    out.push_back(std::move(b));
    return;
  }
  Contour s = fresh();
  off.Side(p, false, dl, through, s.pts);
  Vec2 ue = Sub(p.back(), p[p.size() - 2]);
  ue = Mul(ue, 1 / std::sqrt(ue.x * ue.x + ue.y * ue.y));
  off.Cap(p.back(), ue, dl, dr, s.pts);
  s.pts.pop_back();  // the cap ends on the first point of the way back
  off.Side(rev, false, -dr, through, s.pts);
  Vec2 us = Sub(p[0], p[1]);
  us = Mul(us, 1 / std::sqrt(us.x * us.x + us.y * us.y));
  off.Cap(p[0], us, -dr, -dl, s.pts);
  s.pts.pop_back();
  out.push_back(std::move(s));
}

void OffsetContour(const Contour& c, double d, const StrokeStyle& style, std::vector<Contour>& out,
                   PointPool* pool) {
  std::vector<Vec2> p = Clean(c, true, pool);
  struct Recycle {
    PointPool* pool;
    std::vector<Vec2>& a;
    ~Recycle() {
      if (pool) pool->Put(std::move(a));
    }
  } recycle{pool, p};
  if (p.size() < 3 || !std::isfinite(d)) return;
  Contour r;
  r.closed = true;
  if (pool) r.pts = pool->Take();
  // Inner corners always meet at the offset lines' crossing: where the offset runs past
  // a corner's radius the outline turns back on itself, and those reversed loops are left
  // out by filling with the winding of the contour's own sign (see OffsetFillRule).
  Offsetter(style).Side(p, true, d, kNoThrough, r.pts, true);
  out.push_back(std::move(r));
}

}  // namespace vantor::raster
