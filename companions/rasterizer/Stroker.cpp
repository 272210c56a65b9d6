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

// The segments of a polyline and the turns at its vertices, shared by the offsets on either
// side. They come from one walk whose steps do not wait on each other, so that the
// processor overlaps them (a turn angle is a long chain of dependent operations); the
// offsets then only place points.
class Walk {
public:
  // `turns`: also the angles of the turns (for round joins).
  Walk(const std::vector<Vec2>& p, bool closed, bool turns, PointPool* pool)
      : p_(p), closed_(closed), pool_(pool) {
    const size_t n = p.size(), segs = Segments();
    if (pool) {
      dir_ = pool->Take();
      lenTurn_ = pool->Take();
    }
    dir_.resize(segs);
    lenTurn_.resize(n);
    for (size_t i = 0; i < segs; ++i) {
      Vec2 v = Sub(p[i + 1 < n ? i + 1 : 0], p[i]);
      double len = std::sqrt(v.x * v.x + v.y * v.y);
      dir_[i] = Mul(v, 1 / len);
      lenTurn_[i].x = len;
    }
    if (!turns) return;
    for (size_t j = closed ? 0 : 1; j < (closed ? n : n - 1); ++j) {
      const Vec2 u1 = dir_[j > 0 ? j - 1 : segs - 1], u2 = dir_[j];
      lenTurn_[j].y = TurnAngle(u1.x * u2.y - u1.y * u2.x, u1.x * u2.x + u1.y * u2.y);
    }
  }
  ~Walk() {
    if (!pool_) return;
    pool_->Put(std::move(dir_));
    pool_->Put(std::move(lenTurn_));
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  const std::vector<Vec2>& Points() const { return p_; }
  bool Closed() const { return closed_; }
  size_t Segments() const { return closed_ ? p_.size() : p_.size() - 1; }
  // Segment i runs from point i to the next (the last of a closed polyline back to the first).
  Vec2 Dir(size_t i) const { return dir_[i]; }
  double Len(size_t i) const { return lenTurn_[i].x; }
  // The turn at point j from segment j - 1 to segment j, as atan2 of their cross and dot products.
  double Turn(size_t j) const { return lenTurn_[j].y; }

private:
  const std::vector<Vec2>& p_;
  bool closed_;
  PointPool* pool_;
  std::vector<Vec2> dir_, lenTurn_;
};

Vec2 Neg(Vec2 a) { return {-a.x, -a.y}; }

class Offsetter {
public:
  Offsetter(const StrokeStyle& s) : s_(s), pieces_(s.tol) {}

  // Offset of the walk's polyline at distance d, forward or backward (backward, every
  // direction and turn is the forward one negated, exactly); `through` is the detour
  // distance for inner joins whose offset lines do not cross within the segments.
  void Side(const Walk& w, bool backward, double d, double through, std::vector<Vec2>& out,
            bool exactInner = false) const {
    const std::vector<Vec2>& p = w.Points();
    const size_t n = p.size(), segs = w.Segments();
    const bool closed = w.Closed();
    auto join = [&](size_t in, size_t j, size_t outSeg) {
      Vec2 u1 = w.Dir(in), u2 = w.Dir(outSeg);
      double turn = w.Turn(j);
      if (backward) {
        u1 = Neg(w.Dir(outSeg));
        u2 = Neg(w.Dir(in));
        turn = -turn;
      }
      Join(p[j], u1, u2, exactInner ? 1e300 : std::min(w.Len(in), w.Len(outSeg)), d, through, turn, out);
    };
    if (!backward) {
      if (!closed) out.push_back(Add(p[0], Mul(Normal(w.Dir(0)), d)));
      for (size_t j = closed ? 0 : 1; j < (closed ? n : n - 1); ++j) join(j > 0 ? j - 1 : segs - 1, j, j);
      if (!closed) out.push_back(Add(p[n - 1], Mul(Normal(w.Dir(segs - 1)), d)));
    } else {
      if (!closed) out.push_back(Add(p[n - 1], Mul(Normal(Neg(w.Dir(segs - 1))), d)));
      for (size_t j = closed ? n : n - 1; j-- > (closed ? 0 : 1);) join(j > 0 ? j - 1 : segs - 1, j, j);
      if (!closed) out.push_back(Add(p[0], Mul(Normal(Neg(w.Dir(0))), d)));
    }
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
        ArcPoints(centre, Mul(n, h), kPi, out);
        break;
      }
    }
  }

private:
  // Points of an arc around `centre` from vector v by the signed angle `sweep`, excluding
  // the start, including the end: v turned step by step.
  void ArcPoints(Vec2 centre, Vec2 v, double sweep, std::vector<Vec2>& out) const {
    const double r = std::sqrt(v.x * v.x + v.y * v.y);
    int n = pieces_.Pieces(r, sweep);
    // A pathological path (thousands of curve pieces under a huge stroke) must not run away:
    // past a few million points the remaining joins become bevels.
    if (out.size() > kPointBudget) n = 1;
    double cs, sn;
    ArcStepRotation(sweep / n, cs, sn);
    const size_t at = out.size();
    out.resize(at + n);
    Vec2* q = out.data() + at;
    for (int i = 0; i < n; ++i) {
      v = {v.x * cs - v.y * sn, v.x * sn + v.y * cs};
      q[i] = Add(centre, v);
    }
  }

  // `turn`: the angle from u1 to u2 (used by round joins only).
  void Join(Vec2 P, Vec2 u1, Vec2 u2, double shorter, double d, double through, double turn,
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
      switch (s_.join) {
        case LineJoin::Round:
          out.push_back(A);
          ArcPoints(P, Mul(n1, d), reversal ? (d > 0 ? kPi : -kPi) : turn, out);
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
  mutable ArcPieceCounter pieces_;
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
  struct Recycle {  // the scratch buffer goes back to the pool on every way out
    PointPool* pool;
    std::vector<Vec2>& a;
    ~Recycle() {
      if (pool) pool->Put(std::move(a));
    }
  } recycle{pool, p};
  if (p.empty()) return;
  if (p.size() == 1) {
    if (!closed) Dot(Add(p[0], Mul(Normal({1, 0}), (dl + dr) / 2)), (dl - dr) / 2, style, out);
    return;
  }
  Offsetter off(style);
  const Walk w(p, closed, style.join == LineJoin::Round, pool);
  const double through = dl * dr <= 0 ? 0 : kNoThrough;
  auto fresh = [&] {
    Contour k;
    k.closed = true;
    if (pool) k.pts = pool->Take();
    return k;
  };
  if (closed) {
    Contour a = fresh(), b = fresh();
    off.Side(w, false, dl, through, a.pts);
    off.Side(w, true, -dr, through == 0 ? 0 : kNoThrough, b.pts);
    out.push_back(std::move(a));
    out.push_back(std::move(b));
    return;
  }
  Contour s = fresh();
  off.Side(w, false, dl, through, s.pts);
  off.Cap(p.back(), w.Dir(w.Segments() - 1), dl, dr, s.pts);
  s.pts.pop_back();  // the cap ends on the first point of the way back
  off.Side(w, true, -dr, through, s.pts);
  off.Cap(p[0], Neg(w.Dir(0)), -dr, -dl, s.pts);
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
  const Walk w(p, true, style.join == LineJoin::Round, pool);
  Offsetter(style).Side(w, false, d, kNoThrough, r.pts, true);
  out.push_back(std::move(r));
}

}  // namespace vantor::raster
