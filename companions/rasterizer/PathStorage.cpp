#include "companions/rasterizer/PathStorage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "companions/rasterizer/Flatten_p.h"

namespace vantor::raster {
namespace {

constexpr double kPi = std::numbers::pi;

bool Finite(double v) { return std::isfinite(v); }

// A cubic whose coordinates are all below 1e300 in magnitude: each of its points is a sum
// of four products of them with weights of at most 3, so every point is finite.
bool Moderate(double x0, double y0, const double* v) {
  constexpr double kBig = 1e300;
  bool ok = std::fabs(x0) < kBig && std::fabs(y0) < kBig;
  for (int i = 0; i < 6; ++i) ok &= std::fabs(v[i]) < kBig;  // false for NaN
  return ok;
}

// FlattenCubic's points appended to pts, a point equal to the one before left out: what
// Flatten's per-point add does, without its finite checks (see Moderate) and with the room
// made once. pts holds the curve's start; n is CubicPieces of the curve.
void FlattenCubicModerate(int n, double x0, double y0, const double* v, std::vector<Vec2>& pts) {
  size_t size = pts.size();
  pts.resize(size + static_cast<size_t>(n));
  Vec2* out = pts.data() + size;
  double lx = out[-1].x, ly = out[-1].y;
  FlattenCubicN(n, x0, y0, v[0], v[1], v[2], v[3], v[4], v[5], [&](double x, double y) {
    out->x = x;
    out->y = y;
    out += (x != lx) | (y != ly);
    lx = x;
    ly = y;
  });
  pts.resize(static_cast<size_t>(out - pts.data()));
}

}  // namespace

std::vector<Vec2> PointPool::Take() {
  if (spare_.empty()) return {};
  std::vector<Vec2> v = std::move(spare_.back());
  spare_.pop_back();
  v.clear();
  return v;
}

void PointPool::Put(std::vector<Vec2>&& buffer) {
  constexpr size_t kMaxSpare = 64;
  if (buffer.capacity() > 0 && spare_.size() < kMaxSpare) spare_.push_back(std::move(buffer));
}

void PointPool::GiveBack(std::vector<Contour>& contours) {
  for (Contour& c : contours) Put(std::move(c.pts));
  contours.clear();
}

void PathStorage::Reset() {
  cmds_.clear();
  hasCurrent_ = false;
}

void PathStorage::MoveTo(double x, double y) {
  cmds_.push_back({kMove, 0, {x, y}});
  hasCurrent_ = true;
  start_ = current_ = {x, y};
}

void PathStorage::LineTo(double x, double y) {
  if (!hasCurrent_) return MoveTo(x, y);
  cmds_.push_back({kLine, 0, {x, y}});
  current_ = {x, y};
}

void PathStorage::CubicTo(double x1, double y1, double x2, double y2, double x, double y) {
  if (!hasCurrent_) MoveTo(x1, y1);
  cmds_.push_back({kCubic, 0, {x1, y1, x2, y2, x, y}});
  current_ = {x, y};
}

void PathStorage::ArcTo(double rx, double ry, double angle, bool largeArc, bool sweep, double x,
                        double y) {
  if (!hasCurrent_) return MoveTo(x, y);
  cmds_.push_back({kArc, static_cast<uint8_t>((largeArc ? 1 : 0) | (sweep ? 2 : 0)),
                   {rx, ry, angle, x, y}});
  current_ = {x, y};
}

void PathStorage::AddEllipse(double cx, double cy, double rx, double ry, int direction) {
  cmds_.push_back({kEllipse, static_cast<uint8_t>(direction ? 1 : 0), {cx, cy, rx, ry}});
  hasCurrent_ = true;
  start_ = current_ = {cx + std::fabs(rx), cy};
}

void PathStorage::ClosePath() {
  if (!hasCurrent_) return;
  cmds_.push_back({kClose, 0, {}});
  current_ = start_;
}

EllipseChords EllipseChordsFor(double rx, double ry, int direction, double tol) {
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  const int n = std::max(8, ArcPieces(std::max(rx, ry), 2 * kPi, tol));
  // Vertices at k x the radii put the chords' midpoints as far inside as the vertices are
  // outside: the polygon's area error cancels along every chord.
  const double k = 2 / (1 + std::cos(kPi / n));
  const double sign = direction ? 1.0 : -1.0;
  // Unit vector stepped by complex multiplication (no trigonometry per vertex); the
  // rounding drift over at most a few thousand steps stays far below a sub-pixel unit.
  return {n, k * rx, sign * k * ry, std::cos(2 * kPi / n), std::sin(2 * kPi / n)};
}

void FlattenEllipse(double cx, double cy, double rx, double ry, int direction, double tol,
                    std::vector<Vec2>& out) {
  const EllipseChords e = EllipseChordsFor(rx, ry, direction, tol);
  const int n = e.n;
  const size_t at = out.size();
  out.resize(at + n);
  Vec2* p = out.data() + at;
#ifdef __SSE2__
  // The same products and sums with (c, s) in one register: (c cs, s cs) + (s (-sn), c sn),
  // where s (-sn) is exactly -(s sn).
  const __m128d centre = _mm_setr_pd(cx, cy), radii = _mm_setr_pd(e.kx, e.ky);
  const __m128d cos2 = _mm_set1_pd(e.cs), sin2 = _mm_setr_pd(-e.sn, e.sn);
  __m128d v = _mm_setr_pd(1, 0);
  for (int i = 0; i < n; ++i) {
    _mm_storeu_pd(&p[i].x, _mm_add_pd(centre, _mm_mul_pd(radii, v)));
    v = _mm_add_pd(_mm_mul_pd(v, cos2), _mm_mul_pd(_mm_shuffle_pd(v, v, 1), sin2));
  }
#else
  double c = 1, s = 0;
  for (int i = 0; i < n; ++i) {
    p[i] = {cx + e.kx * c, cy + e.ky * s};
    double nc = c * e.cs - s * e.sn;
    s = s * e.cs + c * e.sn;
    c = nc;
  }
#endif
}

void PathStorage::Flatten(double tol, std::vector<Contour>& out, PointPool* pool) const {
  Contour cur;
  if (pool) cur.pts = pool->Take();
  Vec2 start{}, pos{};
  auto finish = [&](bool closed) {
    if (!cur.pts.empty()) {
      cur.closed = closed;
      out.push_back(std::move(cur));
      cur = Contour{};
      if (pool) cur.pts = pool->Take();
    }
  };
  auto add = [&](double x, double y) {
    if (!Finite(x) || !Finite(y)) return;
    if (!cur.pts.empty() && cur.pts.back().x == x && cur.pts.back().y == y) return;
    cur.pts.push_back({x, y});
  };
  // The piece count of a cubic that follows a cubic is worked out before the points of the
  // first are made: its chain of roots and a division then overlaps that work, rather than
  // waiting for the loop's end to be known.
  int nextPieces = 0;
  for (size_t k = 0; k < cmds_.size(); ++k) {
    const Cmd& c = cmds_[k];
    switch (c.op) {
      case kMove:
        finish(false);
        start = pos = {c.v[0], c.v[1]};
        add(pos.x, pos.y);
        break;
      case kLine:
        if (cur.pts.empty()) add(pos.x, pos.y);
        add(c.v[0], c.v[1]);
        pos = {c.v[0], c.v[1]};
        break;
      case kCubic:
        if (cur.pts.empty()) add(pos.x, pos.y);
        if (Moderate(pos.x, pos.y, c.v)) {
          const int n = nextPieces ? nextPieces : CubicPieces(pos.x, pos.y, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], tol);
          nextPieces = 0;
          if (k + 1 < cmds_.size() && cmds_[k + 1].op == kCubic) {
            const double* w = cmds_[k + 1].v;
            nextPieces = CubicPieces(c.v[4], c.v[5], w[0], w[1], w[2], w[3], w[4], w[5], tol);
          }
          FlattenCubicModerate(n, pos.x, pos.y, c.v, cur.pts);
        } else {
          nextPieces = 0;
          FlattenCubic(pos.x, pos.y, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], tol,
                       [&](double x, double y) { add(x, y); });
        }
        pos = {c.v[4], c.v[5]};
        break;
      case kArc: {
        if (cur.pts.empty()) add(pos.x, pos.y);
        double rx = std::fabs(c.v[0]), ry = std::fabs(c.v[1]), phi = c.v[2];
        double x2 = c.v[3], y2 = c.v[4];
        Vec2 p1 = pos;
        pos = {x2, y2};
        if (p1.x == x2 && p1.y == y2) break;
        if (!(rx > 0) || !(ry > 0) || !Finite(rx) || !Finite(ry) || !Finite(phi)) {
          add(x2, y2);
          break;
        }
        // Endpoint to centre parameterization.
        double cs = std::cos(phi), sn = std::sin(phi);
        double dx2 = (p1.x - x2) / 2, dy2 = (p1.y - y2) / 2;
        double x1p = cs * dx2 + sn * dy2, y1p = -sn * dx2 + cs * dy2;
        double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
        if (lambda > 1) {
          double s = std::sqrt(lambda);
          rx *= s;
          ry *= s;
        }
        double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
        double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
        double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
        bool large = c.flags & 1, sweep = c.flags & 2;
        if (large == sweep) coef = -coef;
        double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
        double cx = cs * cxp - sn * cyp + (p1.x + x2) / 2;
        double cy = sn * cxp + cs * cyp + (p1.y + y2) / 2;
        double t1 = std::atan2((y1p - cyp) / ry, (x1p - cxp) / rx);
        double t2 = std::atan2((-y1p - cyp) / ry, (-x1p - cxp) / rx);
        double dt = t2 - t1;
        if (sweep && dt < 0) dt += 2 * kPi;
        if (!sweep && dt > 0) dt -= 2 * kPi;
        int n = ArcPieces(std::max(rx, ry), dt, tol);
        for (int i = 1; i < n; ++i) {
          double t = t1 + dt * i / n;
          double ex = rx * std::cos(t), ey = ry * std::sin(t);
          add(cx + cs * ex - sn * ey, cy + sn * ex + cs * ey);
        }
        add(x2, y2);
        break;
      }
      case kEllipse: {
        finish(false);
        if (!Finite(c.v[0]) || !Finite(c.v[1]) || !Finite(c.v[2]) || !Finite(c.v[3])) break;
        // A little tighter than curves: ellipses are the shapes whose edges must match
        // exact discs.
        FlattenEllipse(c.v[0], c.v[1], c.v[2], c.v[3], c.flags, tol * 0.8, cur.pts);
        finish(true);
        start = pos = {c.v[0] + std::fabs(c.v[2]), c.v[1]};
        break;
      }
      case kClose:
        finish(true);
        pos = start;
        break;
    }
  }
  finish(false);
  if (pool) pool->Put(std::move(cur.pts));
}

}  // namespace vantor::raster
