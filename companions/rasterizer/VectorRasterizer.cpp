#include "companions/rasterizer/VectorRasterizer_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "companions/rasterizer/Blend_p.h"
#include "companions/rasterizer/PixelPath.h"

namespace vantor::raster {
namespace {

constexpr double kDeviceTolerance = 1.0 / 256;  // pixels, before the resolution scale

#ifdef __SSE2__
// CellRasterizer::ToSub of m(p) for a point in a register, x and y side by side (the same
// products, sums, clamps and rounding as the scalar form, lane by lane): Map gives the
// clamped sub-pixel value plus a half, Round the two results in the low half.
struct DeviceMap {
  __m128d ab, cd, ef, one, lim, neglim, half;
  bool moveOnly;

  explicit DeviceMap(const Affine& m)
      : ab(_mm_setr_pd(m.a, m.b)),
        cd(_mm_setr_pd(m.c, m.d)),
        ef(_mm_setr_pd(m.e, m.f)),
        one(_mm_set1_pd(CellRasterizer::kOne)),
        lim(_mm_set1_pd(static_cast<double>(CellRasterizer::kLimit) * CellRasterizer::kOne)),
        neglim(_mm_sub_pd(_mm_setzero_pd(), lim)),
        half(_mm_set1_pd(0.5)),
        moveOnly(m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1) {}

  // `nan` gets the lanes whose product is not a number.
  template <bool move> __m128d Map(__m128d q, __m128d& nan) const {
    // x + e is what the full product gives when a = d = 1 and b = c = 0.
    const __m128d d = move ? _mm_add_pd(q, ef)
                           : _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_unpacklo_pd(q, q), ab),
                                                   _mm_mul_pd(_mm_unpackhi_pd(q, q), cd)),
                                        ef);
    const __m128d s = _mm_mul_pd(d, one);
    nan = _mm_cmpunord_pd(s, s);
    return _mm_add_pd(_mm_min_pd(_mm_max_pd(s, neglim), lim), half);
  }

  // Toward zero, then one down where that went up (so rounded down, in order with t); NaN
  // gives 0. (The 64-bit lane masks are narrowed to the two 32-bit results.)
  static __m128i Round(__m128d t, __m128d nan) {
    __m128i v = _mm_cvttpd_epi32(t);
    const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(v), t)), 0x08);
    v = _mm_add_epi32(v, up);
    return _mm_andnot_si128(_mm_shuffle_epi32(_mm_castpd_si128(nan), 0x08), v);
  }

  __m128i operator()(__m128d q) const {
    __m128d nan;
    const __m128d t = moveOnly ? Map<true>(q, nan) : Map<false>(q, nan);
    return Round(t, nan);
  }
};
#endif

// Device points of a contour in sub-pixel units: CellRasterizer::ToSub of m(p).
void ToDevice(const Affine& m, const Vec2* p, size_t n, int32_t* out) {
#ifdef __SSE2__
  const DeviceMap map(m);
  for (size_t i = 0; i < n; ++i) _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * i), map(_mm_loadu_pd(&p[i].x)));
#else
  for (size_t i = 0; i < n; ++i) {
    const Vec2 d = m.Apply(p[i]);
    out[2 * i] = CellRasterizer::ToSub(d.x);
    out[2 * i + 1] = CellRasterizer::ToSub(d.y);
  }
#endif
}

#ifdef __SSE2__
// BlendPixel of s over the pixels of `px` (widened to 16-bit lanes) at the coverages in
// `c` (c0 c0 c0 c0 c1 c1 c1 c1 for the two pixels of a register). round(x / 255) is the
// high half of (x + 128) x 257: with t = x + 128 below 2^16, (t + (t >> 8)) >> 8 equals
// (257 t >> 8) >> 8.
inline __m128i BlendTwo(__m128i px, __m128i src, __m128i c) {
  const __m128i bias = _mm_set1_epi16(128), m257 = _mm_set1_epi16(257);
  auto div255 = [&](__m128i x) { return _mm_mulhi_epu16(_mm_add_epi16(x, bias), m257); };
  const __m128i sc = div255(_mm_mullo_epi16(src, c));
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sc, 0xFF), 0xFF);
  return _mm_add_epi16(sc, div255(_mm_mullo_epi16(px, _mm_sub_epi16(_mm_set1_epi16(255), alpha))));
}
#endif

#ifdef __SSE2__
// The device points of FlattenEllipse's polygon made as the recurrence steps (the same
// doubles as that polygon through ToDevice), the serial steps overlapping the mapping. The
// recurrence keeps (c, s) and (s, c) side by side: (s, c) steps as (s cs + c sn,
// c cs + s (-sn)), lane for lane the products and sums of (c, s), without waiting for a
// shuffle. lo and hi take the smallest and largest values before rounding (rounding keeps
// their order), nan whether any point was not a number.
template <bool move>
void EllipseToDevice(const DeviceMap& map, double cx, double cy, const EllipseChords& e, int32_t* out, __m128d& lo,
                     __m128d& hi, __m128d& nan) {
  const __m128d centre = _mm_setr_pd(cx, cy), radii = _mm_setr_pd(e.kx, e.ky);
  const __m128d cos2 = _mm_set1_pd(e.cs), sin2 = _mm_setr_pd(-e.sn, e.sn), sin2r = _mm_setr_pd(e.sn, -e.sn);
  __m128d v = _mm_setr_pd(1, 0), w = _mm_setr_pd(0, 1);
  __m128d mn = lo, mx = hi, bad = nan;
  for (int i = 0; i < e.n; ++i) {
    __m128d isNan;
    const __m128d t = map.Map<move>(_mm_add_pd(centre, _mm_mul_pd(radii, v)), isNan);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * i), DeviceMap::Round(t, isNan));
    const __m128d nv = _mm_add_pd(_mm_mul_pd(v, cos2), _mm_mul_pd(w, sin2));
    w = _mm_add_pd(_mm_mul_pd(w, cos2), _mm_mul_pd(v, sin2r));
    v = nv;
    mn = _mm_min_pd(mn, t);
    mx = _mm_max_pd(mx, t);
    bad = _mm_or_pd(bad, isNan);
  }
  lo = mn;
  hi = mx;
  nan = bad;
}
#endif

#ifdef __SSE2__
// EllipseToDevice<true> for an ellipse whose points all lie, moved, between 0 and half the
// limit (Inside): there the clamps change nothing, nothing is not a number and rounding
// down is truncation, so only the sums, the scaling and the truncation are left.
void EllipseToDeviceInside(const DeviceMap& map, double cx, double cy, const EllipseChords& e, int32_t* out,
                           __m128d& lo, __m128d& hi) {
  const __m128d centre = _mm_setr_pd(cx, cy), radii = _mm_setr_pd(e.kx, e.ky);
  const __m128d cos2 = _mm_set1_pd(e.cs), sin2 = _mm_setr_pd(-e.sn, e.sn), sin2r = _mm_setr_pd(e.sn, -e.sn);
  __m128d v = _mm_setr_pd(1, 0), w = _mm_setr_pd(0, 1);
  __m128d mn = lo, mx = hi;
  for (int i = 0; i < e.n; ++i) {
    const __m128d q = _mm_add_pd(centre, _mm_mul_pd(radii, v));
    const __m128d t = _mm_add_pd(_mm_mul_pd(_mm_add_pd(q, map.ef), map.one), map.half);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * i), _mm_cvttpd_epi32(t));
    const __m128d nv = _mm_add_pd(_mm_mul_pd(v, cos2), _mm_mul_pd(w, sin2));
    w = _mm_add_pd(_mm_mul_pd(w, cos2), _mm_mul_pd(v, sin2r));
    v = nv;
    mn = _mm_min_pd(mn, t);
    mx = _mm_max_pd(mx, t);
  }
  lo = mn;
  hi = mx;
}

// Whether every point of the ellipse, moved by (ex, ey), lies between 0 and half the limit
// in sub-pixel units: the unit vector stepped by the recurrence stays within 1e-11 of unit
// length over the 4096 steps of the finest polygon, and each sum rounds by far less than
// the margins.
bool Inside(double cx, double cy, const EllipseChords& e, double ex, double ey) {
  const double lim = static_cast<double>(CellRasterizer::kLimit) / 2;
  auto axis = [&](double c, double k, double move) {
    const double reach = std::fabs(k) * (1 + 1e-9), slack = 1e-9 * (std::fabs(c) + std::fabs(k) + std::fabs(move));
    const double low = c - reach + move - slack, high = c + reach + move + slack;
    return low >= 0 && high <= lim;
  };
  return axis(cx, e.kx, ex) && axis(cy, e.ky, ey);
}
#endif

// A run of one to four pixels with per-pixel coverages (the bytes of `four` from the lowest)
// as one step of two or four pixels when the row has room for it (SSE2): the coverages
// past the run are zero, and a zero coverage gives every byte of its pixel back, so only
// the run changes. The same bytes as BlendCoversTail. A run of one or two pixels loads and
// stores two: the fill after it starts at its end and would wait for a wider store to
// drain before it could read its first pixels.
inline void BlendShortCovers(uint32_t* d, int len, int room, uint32_t s, uint32_t four) {
#ifdef __SSE2__
  if (room >= 4 || (len <= 2 && room >= 2)) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i src = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(s)), zero);
    __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero);
    c = _mm_unpacklo_epi16(c, c);
    if (len <= 2) {
      const __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d));
      const __m128i lo = BlendTwo(_mm_unpacklo_epi8(px, zero), src, _mm_unpacklo_epi32(c, c));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, lo));
      return;
    }
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128i lo = BlendTwo(_mm_unpacklo_epi8(px, zero), src, _mm_unpacklo_epi32(c, c));
    const __m128i hi = BlendTwo(_mm_unpackhi_epi8(px, zero), src, _mm_unpackhi_epi32(c, c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
    return;
  }
#endif
  (void)room;
  for (int i = 0; i < len; ++i) BlendPixel(d + i, s, (four >> (8 * i)) & 255);
}

// One solid colour, blended as the sweep reads the runs (CellRasterizer::SweepPolygonsSubRuns).
struct SolidRuns {
  uint8_t* pixels;
  ptrdiff_t stride;
  int width;
  uint32_t color;
  const SpanKernels* k;

  uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(pixels + y * stride); }
  // The pixels of a small shape are fetched while its cells are made.
  void Box(int left, int top, int w, int rows) const {
#ifdef __SSE2__
    if (static_cast<int64_t>(w) * rows > 16384) return;
    for (int y = top; y < top + rows; ++y) {
      const char* p = reinterpret_cast<const char*>(Row(y) + left);
      for (int i = 0; i < 4 * w; i += 64) _mm_prefetch(p + i, _MM_HINT_T0);
      _mm_prefetch(p + 4 * w - 1, _MM_HINT_T0);
    }
#else
    (void)left, (void)top, (void)w, (void)rows;
#endif
  }
  void Covers4(int y, int x, int len, uint32_t four) const {
#ifdef __SSE2__
    // The edge a row or two further down is near this one: its pixels are fetched while
    // the cells in between are read (on a large canvas they are rarely cached).
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(Row(y) + x) + 2 * stride), _MM_HINT_T0);
#endif
    BlendShortCovers(Row(y) + x, len, width - x, color, four);
  }
  void Covers(int y, int x, int len, const uint8_t* covers) const { k->blendCovers(Row(y) + x, len, color, covers); }
  void Fill(int y, int x, int len, int cover) const {
    k->blendConst(Row(y) + x, len, cover == 255 ? color : ScalePixel(color, static_cast<uint32_t>(cover)));
  }
};

}  // namespace

void VectorRasterizer::AttachBuffer(void* pixels, int width, int height, int bytesPerRow) {
  bool sameSize = width == width_ && height == height_;
  if (!pixels || width <= 0 || height <= 0 || std::llabs(static_cast<int64_t>(bytesPerRow)) < int64_t{4} * width) {
    pixels_ = nullptr;
    width_ = height_ = 0;
    return;
  }
  pixels_ = static_cast<uint8_t*>(pixels);
  width_ = width;
  height_ = height;
  stride_ = bytesPerRow;
  if (!sameSize) {
    clipL_ = clipT_ = 0;
    clipR_ = width;
    clipB_ = height;
  }
}

void VectorRasterizer::SetFillColor(uint32_t color) {
  paints_[1].kind = PaintKind::Solid;
  paints_[1].color = color;
}

void VectorRasterizer::SetLineColor(uint32_t color) {
  paints_[0].kind = PaintKind::Solid;
  paints_[0].color = color;
}

void VectorRasterizer::SetLineWidth(double width) {
  if (std::isfinite(width)) lineWidth_ = width;
}

void VectorRasterizer::SetLineJoin(int join) {
  join_ = join == 0 ? LineJoin::Miter : join == 3 ? LineJoin::Bevel : LineJoin::Round;
}

void VectorRasterizer::SetLineCap(int cap) {
  cap_ = cap == 1 ? LineCap::Square : cap == 2 ? LineCap::Round : LineCap::Butt;
}

void VectorRasterizer::SetClipBox(int left, int top, int right, int bottom) {
  clipL_ = left;
  clipT_ = top;
  clipR_ = right;
  clipB_ = bottom;
}

void VectorRasterizer::SetResolutionScale(double scale) {
  if (std::isfinite(scale) && scale > 0) resolutionScale_ = std::clamp(scale, 0.25, 16.0);
}

void VectorRasterizer::SetOutlineParams(double offset, double width) {
  if (std::isfinite(offset) && std::isfinite(width)) {
    outlineOffset_ = offset;
    outlineWidth_ = width;
  }
}

uint16_t* VectorRasterizer::GradientRamp(int index) {
  if (index != 0 && index != 1) return nullptr;
  return &paints_[index].ramp[0][0];
}

void VectorRasterizer::SetLinearGradient(double x1, double y1, double x2, double y2, int index) {
  if (index != 0 && index != 1) return;
  Paint& p = paints_[index];
  p.kind = PaintKind::Linear;
  Affine inv = m_.Inverted();
  double vx = x2 - x1, vy = y2 - y1, len2 = vx * vx + vy * vy;
  p.degenerate = !(len2 > 1e-18) || !m_.Invertible() || !std::isfinite(len2) || !std::isfinite(x1 + y1);
  if (p.degenerate) return;
  // t(q) = (inv(q) - p1) . v / |v|^2, an affine function of the device point q.
  p.toGradient = {};
  p.toGradient.a = (vx * inv.a + vy * inv.b) / len2;
  p.toGradient.c = (vx * inv.c + vy * inv.d) / len2;
  p.toGradient.e = (vx * (inv.e - x1) + vy * (inv.f - y1)) / len2;
}

void VectorRasterizer::SetRadialGradient(double cx, double cy, double radius, double factor, int index) {
  if (index != 0 && index != 1) return;
  Paint& p = paints_[index];
  p.kind = PaintKind::Radial;
  if (!(factor != 0) || !std::isfinite(factor)) factor = 1;
  factor = std::fabs(factor);
  p.degenerate = !(radius > 0) || !std::isfinite(radius) || !m_.Invertible() || !std::isfinite(cx + cy);
  if (p.degenerate) return;
  p.toGradient = m_.Inverted()
                     .Then(Affine::Translation(-cx, -cy))
                     .Then(Affine::Scaling(1 / (radius * factor), 1 / radius));
}

double VectorRasterizer::UserTolerance() const {
  double s = m_.MaxScale();
  double tol = kDeviceTolerance / resolutionScale_ / (s > 1e-9 ? s : 1e-9);
  return std::clamp(tol, 1e-9, 1e9);
}

StrokeStyle VectorRasterizer::Style() const {
  StrokeStyle s;
  s.join = join_;
  s.cap = cap_;
  s.tol = UserTolerance();
  return s;
}

void VectorRasterizer::Fill(const std::vector<Contour>& contours, const Paint& paint, FillRule rule) {
  if (!pixels_) return;
  int l = std::max(clipL_, 0), t = std::max(clipT_, 0);
  int r = std::min(clipR_, width_), b = std::min(clipB_, height_);
  if (l >= r || t >= b) return;
  cells_.SetClipBox(l, t, r, b);
  // Device points in sub-pixel units, contour by contour.
  xy_.clear();
  ends_.clear();
  for (const Contour& c : contours) {
    if (c.pts.size() < 2) continue;
    const size_t at = xy_.size();
    xy_.resize(at + 2 * c.pts.size());
    ToDevice(m_, c.pts.data(), c.pts.size(), xy_.data() + at);
    ends_.push_back(static_cast<uint32_t>(xy_.size() / 2));
  }
  Render(paint, rule);
}

// A path of whole ellipses filled without its polygons in user units: Fill of what
// Flatten makes of it, the points made in device units straight away.
bool VectorRasterizer::FillEllipses(const Paint& paint) {
#ifdef __SSE2__
  const double tol = UserTolerance() * 0.8;  // as Flatten's for ellipses
  xy_.clear();
  ends_.clear();
  const DeviceMap map(m_);
  __m128d lo = _mm_set1_pd(HUGE_VAL), hi = _mm_set1_pd(-HUGE_VAL), nan = _mm_setzero_pd();
  const bool ellipses = path_.ForEachEllipse([&](double cx, double cy, double rx, double ry, int direction) {
    const EllipseChords e = EllipseChordsFor(rx, ry, direction, tol);
    const size_t at = xy_.size();
    xy_.resize(at + 2 * static_cast<size_t>(e.n));
    if (map.moveOnly && Inside(cx, cy, e, m_.e, m_.f))
      EllipseToDeviceInside(map, cx, cy, e, xy_.data() + at, lo, hi);
    else if (map.moveOnly)
      EllipseToDevice<true>(map, cx, cy, e, xy_.data() + at, lo, hi, nan);
    else
      EllipseToDevice<false>(map, cx, cy, e, xy_.data() + at, lo, hi, nan);
    ends_.push_back(static_cast<uint32_t>(xy_.size() / 2));
  });
  if (!ellipses) return false;
  int l = std::max(clipL_, 0), t = std::max(clipT_, 0);
  int r = std::min(clipR_, width_), b = std::min(clipB_, height_);
  if (l >= r || t >= b) return true;
  cells_.SetClipBox(l, t, r, b);
  // The box of the rounded points (a point that was not a number, rounded to 0, is left
  // to the sweep to find).
  if (!xy_.empty() && _mm_movemask_pd(nan) == 0) {
    alignas(16) int32_t box[4];
    const __m128d none = _mm_setzero_pd();
    _mm_store_si128(reinterpret_cast<__m128i*>(box),
                    _mm_unpacklo_epi64(DeviceMap::Round(lo, none), DeviceMap::Round(hi, none)));
    cells_.SetPointsBox(xy_.data(), static_cast<uint32_t>(xy_.size() / 2), box[0], box[1], box[2], box[3]);
  }
  Render(paint, FillRule::NonZero);
  cells_.ClearPointsBox();
  return true;
#else
  (void)paint;
  return false;
#endif
}

void VectorRasterizer::Render(const Paint& paint, FillRule rule) {
  // A gradient of zero length or radius is one colour of its ramp: drawn as a solid one.
  const bool solid = paint.kind == PaintKind::Solid || paint.degenerate;
  uint32_t color = 0;
  bool opaqueRamp = true;
  if (paint.kind == PaintKind::Solid) {
    color = PremultiplyColor(paint.color);
  } else {
    BuildRampTable(paint, rampTable_);
    for (uint32_t c : rampTable_) opaqueRamp &= (c >> 24) == 255;
    if (paint.degenerate) color = rampTable_[paint.kind == PaintKind::Radial ? 255 : 0];
  }
  if (solid && color == 0) return;
  const SpanKernels& k = Kernels();
  if (solid) {
    SolidRuns sink{pixels_, stride_, width_, color, &k};
    cells_.SweepPolygonsSubRuns(xy_.data(), ends_.data(), ends_.size(), rule, sink);
    return;
  }
  cells_.SweepPolygonsSub(xy_.data(), ends_.data(), ends_.size(), rule, [&](int y, const CoverSpan* spans, int count) {
    uint32_t* line = reinterpret_cast<uint32_t*>(pixels_ + y * stride_);
    for (int i = 0; i < count; ++i) {
      const CoverSpan& s = spans[i];
      // Opaque colours at full coverage replace the pixels: generated in place.
      const bool replace = opaqueRamp && !s.covers && s.cover == 255;
      if (!replace && row_.size() < static_cast<size_t>(s.len)) row_.resize(s.len);
      uint32_t* out = replace ? line + s.x : row_.data();
      const RampStart g = RampAt(paint, s.x, y);
      if (paint.kind == PaintKind::Linear)
        k.linearRamp(g.gx, g.dx, s.len, rampTable_, out);
      else
        k.radialRamp(g.gx, g.gy, g.dx, g.dy, s.len, rampTable_, out);
      if (!replace) k.blendColors(line + s.x, s.len, out, s.covers, s.cover);
    }
  });
}

void VectorRasterizer::Outline(const std::vector<Contour>& contours) {
  const StrokeStyle style = Style();
  const double s = OutwardSign(contours);
  pool_.GiveBack(shapes_);
  if (outlineWidth_ < 0) {
    for (const Contour& c : contours) OffsetContour(c, s * outlineOffset_, style, shapes_, &pool_);
    Fill(shapes_, paints_[0], OffsetFillRule(s));
    return;
  } else {
    double dOut = s * outlineOffset_, dIn = s * (outlineOffset_ - outlineWidth_);
    for (const Contour& c : contours)
      StrokeBand(c, std::max(dOut, dIn), std::min(dOut, dIn), style, true, shapes_, &pool_);
  }
  Fill(shapes_, paints_[0]);
}

void VectorRasterizer::Stroke(const std::vector<Contour>& contours, const StrokeStyle& style) {
  if (!(lineWidth_ > 0)) return;
  pool_.GiveBack(shapes_);
  for (const Contour& c : contours) StrokeBand(c, lineWidth_ / 2, -lineWidth_ / 2, style, false, shapes_, &pool_);
  Fill(shapes_, paints_[0]);
}

void VectorRasterizer::DrawPath(int mode) {
  if (!pixels_ || path_.Empty()) return;
  if (mode == 0 && FillEllipses(paints_[1])) return;
  pool_.GiveBack(flat_);
  path_.Flatten(UserTolerance(), flat_, &pool_);
  switch (mode) {
    case 0: Fill(flat_, paints_[1]); break;
    case 1: Outline(flat_); break;
    case 2: Stroke(flat_, Style()); break;
    case 3: Fill(flat_, paints_[0]); break;
    case 5:
      Fill(flat_, paints_[1]);
      Outline(flat_);
      break;
    default: break;
  }
}

void VectorRasterizer::StrokeLine(double x1, double y1, double x2, double y2) {
  Contour c;
  c.pts = {{x1, y1}, {x2, y2}};
  std::vector<Contour> one{std::move(c)};
  Stroke(one, Style());
}

void VectorRasterizer::FillEllipse(double cx, double cy, double rx, double ry) {
  if (!std::isfinite(cx + cy + rx + ry) || rx == 0 || ry == 0) return;
  std::vector<Contour> one(1);
  one[0].closed = true;
  FlattenEllipse(cx, cy, rx, ry, 1, UserTolerance() * 0.8, one[0].pts);
  Fill(one, paints_[1]);
}

}  // namespace vantor::raster
