// Contours of lines and curves fed to the cell rasterizer (see RasterCore.h).
#include "companions/rasterizer/RasterCore.h"

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "companions/rasterizer/Flatten_p.h"

namespace vantor::raster {
namespace {

// Writes curve points as sub-pixel pairs: CellRasterizer::ToSub of each coordinate. Pairs of
// points in registers get the same products, clamps and rounding lane by lane: toward zero,
// then one down where that went up; NaN gives 0.
struct SubPoints {
  int32_t* p;

  void operator()(double x, double y) {
    p[0] = CellRasterizer::ToSub(x);
    p[1] = CellRasterizer::ToSub(y);
    p += 2;
  }

#ifdef __SSE2__
  static __m128i ToSub2(__m128d v) {
    const __m128d lim = _mm_set1_pd(static_cast<double>(CellRasterizer::kLimit) * CellRasterizer::kOne);
    const __m128d s = _mm_mul_pd(v, _mm_set1_pd(CellRasterizer::kOne));
    const __m128d nan = _mm_cmpunord_pd(s, s);
    const __m128d t = _mm_add_pd(_mm_min_pd(_mm_max_pd(s, _mm_sub_pd(_mm_setzero_pd(), lim)), lim), _mm_set1_pd(0.5));
    // The results in the two low 32-bit lanes; the 64-bit lane masks narrowed to them.
    __m128i i = _mm_cvttpd_epi32(t);
    i = _mm_add_epi32(i, _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(i), t)), 0x08));
    return _mm_andnot_si128(_mm_shuffle_epi32(_mm_castpd_si128(nan), 0x08), i);
  }

  void operator()(__m128d x, __m128d y) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi32(ToSub2(x), ToSub2(y)));
    p += 4;
  }
#endif
};

}  // namespace

CoverageRasterizer::CoverageRasterizer() : tolerance_(1.0 / 256) {}

void CoverageRasterizer::Reset() {
  cells_.Reset();
  xy_.clear();
  ends_.clear();
  open_ = false;
  pending_ = false;
}

void CoverageRasterizer::SetTolerance(double pixels) {
  if (pixels > 0 && std::isfinite(pixels)) tolerance_ = std::clamp(pixels, 1.0 / 4096, 4.0);
}

// A contour's last point joins its first when the polygons are swept.
void CoverageRasterizer::Close() {
  if (pending_) FlushQuad();
  if (open_) ends_.push_back(static_cast<uint32_t>(xy_.size() / 2));
  curX_ = startX_;
  curY_ = startY_;
  open_ = false;
}

void CoverageRasterizer::MoveTo(double x, double y) {
  Close();
  curFx_ = x;
  curFy_ = y;
  startX_ = curX_ = CellRasterizer::ToSub(x);
  startY_ = curY_ = CellRasterizer::ToSub(y);
}

void CoverageRasterizer::LineSub(int32_t x, int32_t y) {
  if (pending_) FlushQuad();
  if (!open_) {  // a contour starts at the current point (its MoveTo, or where the last one closed)
    xy_.push_back(curX_);
    xy_.push_back(curY_);
    open_ = true;
  }
  xy_.push_back(x);
  xy_.push_back(y);
  curX_ = x;
  curY_ = y;
}

void CoverageRasterizer::LineTo(double x, double y) {
  LineSub(CellRasterizer::ToSub(x), CellRasterizer::ToSub(y));
  curFx_ = x;
  curFy_ = y;
}

// Room for a curve's n points is made once; they are written without a check each.
int32_t* CoverageRasterizer::CurveRoom(int n) {
  const size_t at = xy_.size(), start = open_ ? 0 : 2;
  xy_.resize(at + start + 2 * static_cast<size_t>(n));
  int32_t* p = xy_.data() + at;
  if (!open_) {
    p[0] = curX_;
    p[1] = curY_;
    open_ = true;
  }
  return p + start;
}

void CoverageRasterizer::QuadTo(double cx, double cy, double x, double y) {
  const int n = QuadPieces(curFx_, curFy_, cx, cy, x, y, tolerance_);
  const double x0 = curFx_, y0 = curFy_;
  if (pending_) FlushQuad();
  pending_ = true;
  pendingPieces_ = n;
  pendingQuad_[0] = x0;
  pendingQuad_[1] = y0;
  pendingQuad_[2] = cx;
  pendingQuad_[3] = cy;
  pendingQuad_[4] = x;
  pendingQuad_[5] = y;
  curFx_ = x;
  curFy_ = y;
}

void CoverageRasterizer::FlushQuad() {
  pending_ = false;
  const double* q = pendingQuad_;
  int32_t* p = CurveRoom(pendingPieces_);
  SubPoints out{p};
  FlattenQuadN(pendingPieces_, q[0], q[1], q[2], q[3], q[4], q[5], out);
  p = out.p;
  curX_ = p[-2];
  curY_ = p[-1];
}

void CoverageRasterizer::CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  const int n = CubicPieces(curFx_, curFy_, c1x, c1y, c2x, c2y, x, y, tolerance_);
  if (pending_) FlushQuad();
  int32_t* p = CurveRoom(n);
  SubPoints out{p};
  FlattenCubicN(n, curFx_, curFy_, c1x, c1y, c2x, c2y, x, y, out);
  p = out.p;
  curX_ = p[-2];
  curY_ = p[-1];
  curFx_ = x;
  curFy_ = y;
}

void CoverageRasterizer::MoveTo24_8(int32_t x, int32_t y) {
  MoveTo(x / 256.0, y / 256.0);
}

void CoverageRasterizer::LineTo24_8(int32_t x, int32_t y) {
  LineTo(x / 256.0, y / 256.0);
}

void CoverageRasterizer::QuadTo24_8(int32_t cx, int32_t cy, int32_t x, int32_t y) {
  QuadTo(cx / 256.0, cy / 256.0, x / 256.0, y / 256.0);
}

void CoverageRasterizer::CubicTo24_8(int32_t c1x, int32_t c1y, int32_t c2x, int32_t c2y, int32_t x, int32_t y) {
  CubicTo(c1x / 256.0, c1y / 256.0, c2x / 256.0, c2y / 256.0, x / 256.0, y / 256.0);
}

bool CoverageRasterizer::Bounds(int& left, int& top, int& right, int& bottom) {
  Close();
  // The bounds of the clipped edges: the sides are clipped once for the answer.
  cells_.Reset();
  uint32_t begin = 0;
  for (uint32_t end : ends_) {
    for (uint32_t i = begin; end - begin >= 2 && i < end; ++i) {
      const uint32_t j = i + 1 < end ? i + 1 : begin;
      cells_.AddLineSub(xy_[2 * i], xy_[2 * i + 1], xy_[2 * j], xy_[2 * j + 1]);
    }
    begin = end;
  }
  const bool any = cells_.Bounds(left, top, right, bottom);
  cells_.Reset();
  return any;
}

void CoverageRasterizer::RenderMask(FillRule rule, uint8_t* mask, int width, int height,
                                    ptrdiff_t stride, int originX, int originY) {
  Sweep(rule, [&](int y, const CoverSpan* spans, int count) {
    int row = y - originY;
    if (row < 0 || row >= height) return;
    uint8_t* line = mask + row * stride;
    for (int i = 0; i < count; ++i) {
      const CoverSpan& s = spans[i];
      int x0 = std::max(s.x - originX, 0), x1 = std::min(s.x + s.len - originX, width);
      for (int x = x0; x < x1; ++x)
        line[x] = s.covers ? s.covers[x + originX - s.x] : s.cover;
    }
  });
}

}  // namespace vantor::raster
