// The short-side kernel of ShortSides_p.h eight sides at a time with AVX2 (chosen at run
// time where the processor has it): the lane arithmetic of CutShortSides4 (Cells.cpp) in
// 256-bit registers, every step exact for the same ranges. This unit calls no inline
// function of a shared header, whose one emitted copy could be this unit's.
#include "companions/rasterizer/ShortSides_p.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace vantor::raster {
namespace {

constexpr int kShift = 10, kOne = 1 << kShift;  // CellRasterizer's sub-pixel bits

// The batch loop schedules better with both steps in it.
#if defined(__GNUC__)
#define VANTOR_CELLS_INLINE __attribute__((always_inline)) inline
#else
#define VANTOR_CELLS_INLINE inline
#endif

inline __m256i Select(__m256i mask, __m256i a, __m256i b) { return _mm256_blendv_epi8(b, a, mask); }

inline __m256i Negate(__m256i v, __m256i mask) { return _mm256_sub_epi32(_mm256_xor_si256(v, mask), mask); }

// a x b for 0 <= a < 2^15 and -2^15 < b < 2^15 (as in Cells.cpp).
inline __m256i MulSmall(__m256i a, __m256i b) { return _mm256_madd_epi16(a, b); }

// n / d rounded down for 0 <= n < 2^21, 0 < d <= 2^11: exact as a division of floats
// (DivShortLanes, Cells.cpp).
inline __m256i DivShortLanes(__m256i n, __m256i d) {
  return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(n), _mm256_cvtepi32_ps(d)));
}

struct PieceLanes {
  __m256i h1, a1, h2, a2, cross;
};

inline PieceLanes CutPieceLanes(__m256i xa, __m256i fa, __m256i xb, __m256i fb, __m256i neg, __m256i keep) {
  const __m256i ea = _mm256_srai_epi32(xa, kShift), eb = _mm256_srai_epi32(xb, kShift);
  const __m256i ba = _mm256_slli_epi32(ea, kShift), bb = _mm256_slli_epi32(eb, kShift);
  const __m256i inside = _mm256_cmpeq_epi32(ea, eb);
  const __m256i bound = _mm256_max_epi32(ba, bb);
  const __m256i adx = _mm256_abs_epi32(_mm256_sub_epi32(xb, xa)), run = _mm256_abs_epi32(_mm256_sub_epi32(bound, xa));
  const __m256i num = _mm256_add_epi32(MulSmall(_mm256_sub_epi32(fb, fa), run), _mm256_srli_epi32(adx, 1));
  const __m256i q = DivShortLanes(_mm256_and_si256(num, keep), Select(inside, _mm256_set1_epi32(1), adx));
  const __m256i yb = Select(inside, fb, _mm256_add_epi32(fa, q)), xb2 = Select(inside, xb, bound);
  PieceLanes p;
  p.h1 = Negate(_mm256_sub_epi32(yb, fa), neg);
  p.h2 = Negate(_mm256_sub_epi32(fb, yb), neg);
  p.a1 = MulSmall(_mm256_add_epi32(_mm256_sub_epi32(xa, ba), _mm256_sub_epi32(xb2, ba)), p.h1);
  p.a2 = MulSmall(_mm256_add_epi32(_mm256_sub_epi32(xb2, bb), _mm256_sub_epi32(xb, bb)), p.h2);
  p.cross = _mm256_andnot_si256(inside, _mm256_set1_epi32(-1));
  return p;
}

// The lanes of sides with an end point outside the clip: left of it, at or right of its
// right edge, above or below it.
VANTOR_CELLS_INLINE __m256i OutOfClip8(const ShortSidesGrid& g, __m256i ax, __m256i ay, __m256i bx, __m256i by) {
  const __m256i L = _mm256_set1_epi32(g.clipL), R = _mm256_set1_epi32(g.clipR);
  const __m256i T = _mm256_set1_epi32(g.clipT), B = _mm256_set1_epi32(g.clipB), ones = _mm256_set1_epi32(-1);
  auto outside = [&](__m256i x, __m256i y) {
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpgt_epi32(L, x), _mm256_andnot_si256(_mm256_cmpgt_epi32(R, x), ones)),
        _mm256_or_si256(_mm256_cmpgt_epi32(T, y), _mm256_cmpgt_epi32(y, B)));
  };
  return _mm256_or_si256(outside(ax, ay), outside(bx, by));
}

// The cells of eight sides into out: the lanes hold the sides in the order 0 1 4 5 2 3 6 7
// (the float shuffles work inside each 128-bit half); the bits returned are in the sides'
// order.
VANTOR_CELLS_INLINE unsigned Cut8(const ShortSidesGrid& g, const int32_t* p, int32_t (*out)[8]) {
  auto load = [](const int32_t* q) { return _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q))); };
  const __m256 pa = load(p), pb = load(p + 8), qa = load(p + 2), qb = load(p + 10);
  const __m256i ax = _mm256_castps_si256(_mm256_shuffle_ps(pa, pb, 0x88)), ay = _mm256_castps_si256(_mm256_shuffle_ps(pa, pb, 0xDD));
  const __m256i bx = _mm256_castps_si256(_mm256_shuffle_ps(qa, qb, 0x88)), by = _mm256_castps_si256(_mm256_shuffle_ps(qa, qb, 0xDD));
  const __m256i neg = _mm256_cmpgt_epi32(ay, by);
  const __m256i x1 = Select(neg, bx, ax), y1 = Select(neg, by, ay), x2 = Select(neg, ax, bx), y2 = Select(neg, ay, by);
  const __m256i one = _mm256_set1_epi32(1), ones = _mm256_set1_epi32(-1);
  const __m256i dy = _mm256_sub_epi32(y2, y1), dx = _mm256_sub_epi32(x2, x1);
  const __m256i ey1 = _mm256_srai_epi32(y1, kShift), ey2 = _mm256_srai_epi32(_mm256_sub_epi32(y2, one), kShift);
  const __m256i flip = _mm256_set1_epi32(INT32_MIN);
  const __m256i wide = _mm256_cmpgt_epi32(_mm256_xor_si256(_mm256_add_epi32(dx, _mm256_set1_epi32(kOne)), flip),
                                          _mm256_xor_si256(_mm256_set1_epi32(2 * kOne), flip));
  __m256i other = _mm256_or_si256(wide, _mm256_cmpgt_epi32(_mm256_sub_epi32(ey2, ey1), one));
  if (g.clipped) other = _mm256_or_si256(other, OutOfClip8(g, ax, ay, bx, by));
  const __m256i flat = _mm256_cmpeq_epi32(dy, _mm256_setzero_si256());
  other = _mm256_andnot_si256(flat, other);
  const __m256i skip = _mm256_or_si256(flat, other), keep = _mm256_andnot_si256(skip, ones);
  const __m256i top1 = _mm256_slli_epi32(ey1, kShift), top2 = _mm256_slli_epi32(ey2, kShift);
  const __m256i oneRow = _mm256_cmpeq_epi32(ey1, ey2);
  const __m256i left = _mm256_srai_epi32(dx, 31), adx = Negate(dx, left);
  const __m256i numR = _mm256_add_epi32(MulSmall(adx, _mm256_sub_epi32(top2, y1)), _mm256_srli_epi32(dy, 1));
  const __m256i stepR = DivShortLanes(_mm256_and_si256(numR, keep), Select(_mm256_or_si256(oneRow, skip), one, dy));
  const __m256i nx = _mm256_add_epi32(x1, Negate(Select(oneRow, adx, stepR), left));
  const __m256i ny = Select(oneRow, y2, top2);
  const PieceLanes a = CutPieceLanes(x1, _mm256_sub_epi32(y1, top1), nx, _mm256_sub_epi32(ny, top1), neg, keep);
  const PieceLanes b = CutPieceLanes(nx, _mm256_sub_epi32(ny, top2), x2, _mm256_sub_epi32(y2, top2), neg, keep);
  const __m256i gl = _mm256_set1_epi32(g.left);
  const __m256i c1 = _mm256_sub_epi32(_mm256_srai_epi32(x1, kShift), gl);
  const __m256i c2 = _mm256_sub_epi32(_mm256_srai_epi32(x2, kShift), gl);
  const __m256i rowCells = _mm256_set1_epi32(g.rowCells), rowBits = _mm256_set1_epi32(g.rowBits);
  const __m256i r1 = _mm256_sub_epi32(ey1, _mm256_set1_epi32(g.top));
  const __m256i off1 = _mm256_mullo_epi32(r1, rowCells), bit1 = _mm256_mullo_epi32(r1, rowBits);
  const __m256i off2 = _mm256_add_epi32(off1, _mm256_andnot_si256(oneRow, rowCells));
  const __m256i bit2 = _mm256_add_epi32(bit1, _mm256_andnot_si256(oneRow, rowBits));
  const __m256i c1c = _mm256_add_epi32(c1, c1), c2c = _mm256_add_epi32(c2, c2);
  auto put = [&](int i, __m256i off, __m256i bit, __m256i h, __m256i area) {
    const __m256i mask = _mm256_andnot_si256(_mm256_cmpeq_epi32(h, _mm256_setzero_si256()),
                                             _mm256_sllv_epi32(one, _mm256_and_si256(bit, _mm256_set1_epi32(15))));
    const __m256i word = _mm256_srli_epi32(bit, 4);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[i]), _mm256_and_si256(off, keep));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[i + 1]),
                       _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi32(word, 16), mask), keep));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[i + 2]), _mm256_and_si256(h, keep));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[i + 3]), _mm256_and_si256(area, keep));
  };
  put(0, _mm256_add_epi32(off1, c1c), _mm256_add_epi32(bit1, c1), a.h1, a.a1);
  put(4, Select(a.cross, _mm256_add_epi32(off1, c2c), _mm256_add_epi32(off2, c1c)),
      Select(a.cross, _mm256_add_epi32(bit1, c2), _mm256_add_epi32(bit2, c1)), Select(a.cross, a.h2, b.h1),
      Select(a.cross, a.a2, b.a1));
  put(8, _mm256_add_epi32(off2, c2c), _mm256_add_epi32(bit2, c2),
      _mm256_add_epi32(b.h2, _mm256_and_si256(a.cross, b.h1)), _mm256_add_epi32(b.a2, _mm256_and_si256(a.cross, b.a1)));
  const unsigned m = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(other)));
  return (m & 0xC3u) | ((m & 0x0Cu) << 2) | ((m & 0x30u) >> 2);
}

// The adds to the grid of the cells a cut left in out (kCells a side: three for Cut8, five
// for CutMedium8), one by one.
template <int kCells>
VANTOR_CELLS_INLINE void AddCells8(const ShortSidesGrid& g, const int32_t (*out)[8]) {
  uint32_t* const cells = g.cells;
  TouchedWord16* const bits = g.bits;
  for (int k = 0; k < 8; ++k) {
    for (int c = 0; c < 4 * kCells; c += 4) {
      uint32_t* cell = cells + static_cast<uint32_t>(out[c][k]);
      cell[0] += static_cast<uint32_t>(out[c + 2][k]);
      cell[1] += static_cast<uint32_t>(out[c + 3][k]);
      const uint32_t bit = static_cast<uint32_t>(out[c + 1][k]);
      bits[bit >> 16] |= static_cast<uint16_t>(bit);
    }
  }
}

// Medium sides: at most three rows, under four pixels wide, crossing at most four row or
// column boundaries in all (so at most five cells), cut eight at a time as SmallEdge and
// PieceCells cut them. Along the side its cells follow one another, each entered where the
// one before was left: the crossing points are worked out in order (a piece's column
// boundaries, then the row boundary below it), and cell s lies between points s - 1 and s,
// its cover the difference of their heights and its area from their x. Points past the
// side's end are its end, so that the cells after its last are its last again with nothing
// added. Every quotient is n / d for n < 2^24 - d, exact as a division of floats: a row's
// x is |dx| t + dy / 2 over dy with |dx| < 2^12, t < dy <= 3 x 2^10; a column's height
// dy' (run + k 2^10) + |dx'| / 2 over |dx'| with run + k 2^10 < |dx'| < 2^12, dy' <= 2^10.
VANTOR_CELLS_INLINE unsigned CutMedium8(const ShortSidesGrid& g, const int32_t* p, int32_t (*out)[8]) {
  auto load = [](const int32_t* q) { return _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q))); };
  const __m256 pa = load(p), pb = load(p + 8), qa = load(p + 2), qb = load(p + 10);
  const __m256i ax = _mm256_castps_si256(_mm256_shuffle_ps(pa, pb, 0x88)), ay = _mm256_castps_si256(_mm256_shuffle_ps(pa, pb, 0xDD));
  const __m256i bx = _mm256_castps_si256(_mm256_shuffle_ps(qa, qb, 0x88)), by = _mm256_castps_si256(_mm256_shuffle_ps(qa, qb, 0xDD));
  const __m256i neg = _mm256_cmpgt_epi32(ay, by);
  const __m256i x1 = Select(neg, bx, ax), y1 = Select(neg, by, ay), x2 = Select(neg, ax, bx), y2 = Select(neg, ay, by);
  const __m256i one = _mm256_set1_epi32(1), ones = _mm256_set1_epi32(-1), kone = _mm256_set1_epi32(kOne);
  const __m256i dy = _mm256_sub_epi32(y2, y1), dx = _mm256_sub_epi32(x2, x1);
  const __m256i ey1 = _mm256_srai_epi32(y1, kShift), ey2 = _mm256_srai_epi32(_mm256_sub_epi32(y2, one), kShift);
  const __m256i ex1 = _mm256_srai_epi32(x1, kShift), ex2 = _mm256_srai_epi32(x2, kShift);
  const __m256i rows = _mm256_sub_epi32(ey2, ey1);  // row boundaries crossed
  const __m256i cols = _mm256_abs_epi32(_mm256_sub_epi32(ex2, ex1));
  // Not medium: more than two row boundaries, |dx| >= 4 kOne (the wrapped dx + 4 kOne - 1
  // above 8 kOne - 2, unsigned), or more than four boundaries in all.
  const __m256i flip = _mm256_set1_epi32(INT32_MIN);
  const __m256i wide = _mm256_cmpgt_epi32(_mm256_xor_si256(_mm256_add_epi32(dx, _mm256_set1_epi32(4 * kOne - 1)), flip),
                                          _mm256_xor_si256(_mm256_set1_epi32(8 * kOne - 2), flip));
  __m256i other = _mm256_or_si256(_mm256_or_si256(wide, _mm256_cmpgt_epi32(rows, _mm256_set1_epi32(2))),
                                  _mm256_cmpgt_epi32(_mm256_add_epi32(rows, cols), _mm256_set1_epi32(4)));
  if (g.clipped) other = _mm256_or_si256(other, OutOfClip8(g, ax, ay, bx, by));
  const __m256i flat = _mm256_cmpeq_epi32(dy, _mm256_setzero_si256());
  other = _mm256_andnot_si256(flat, other);
  const __m256i keep = _mm256_andnot_si256(_mm256_or_si256(flat, other), ones);
  // The x at the row boundaries below the first and second rows (SmallEdge's formula).
  const __m256i left = _mm256_srai_epi32(dx, 31), adx = _mm256_abs_epi32(dx);
  const __m256i top1 = _mm256_slli_epi32(ey1, kShift), row1 = _mm256_add_epi32(top1, kone);
  const __m256i row2 = _mm256_add_epi32(row1, kone);
  const __m256i has1 = _mm256_and_si256(_mm256_cmpgt_epi32(rows, _mm256_setzero_si256()), keep);
  const __m256i has2 = _mm256_and_si256(_mm256_cmpgt_epi32(rows, one), keep);
  const __m256i num1 = _mm256_add_epi32(MulSmall(adx, _mm256_sub_epi32(row1, y1)), _mm256_srli_epi32(dy, 1));
  const __m256i num2 = _mm256_add_epi32(num1, _mm256_slli_epi32(adx, kShift));
  const __m256i dRow = Select(keep, dy, one);
  const __m256i q1 = DivShortLanes(_mm256_and_si256(num1, has1), dRow);
  const __m256i q2 = DivShortLanes(_mm256_and_si256(num2, has2), dRow);
  const __m256i X1 = Select(has1, _mm256_add_epi32(x1, Negate(q1, left)), x2);
  const __m256i X2 = Select(has2, _mm256_add_epi32(x1, Negate(q2, left)), x2);
  // The row pieces x1..X1, X1..X2, X2..x2 (the ones past the last row from x2 to x2), in
  // absolute heights; each point takes its piece's end points and works out the rest.
  const __m256i ye0 = Select(has1, row1, y2), ye1 = Select(has2, row2, y2);
  auto crossed = [&](__m256i xs, __m256i xe) {
    return _mm256_and_si256(_mm256_abs_epi32(_mm256_sub_epi32(_mm256_srai_epi32(xe, kShift), _mm256_srai_epi32(xs, kShift))), keep);
  };
  // Where each piece's points end in the order along the side.
  const __m256i c0 = crossed(x1, X1), c1 = _mm256_sub_epi32(c0, has1), c2 = _mm256_add_epi32(c1, crossed(X1, X2));
  const __m256i c3 = _mm256_sub_epi32(c2, has2), c4 = _mm256_add_epi32(c3, crossed(X2, x2));
  const __m256i step = _mm256_or_si256(one, left);  // +1 or -1 column
  const __m256i gl = _mm256_set1_epi32(g.left);
  const __m256i rowCells = _mm256_set1_epi32(g.rowCells), rowBits = _mm256_set1_epi32(g.rowBits);
  const __m256i r1 = _mm256_sub_epi32(ey1, _mm256_set1_epi32(g.top));
  __m256i off = _mm256_mullo_epi32(r1, rowCells), bit = _mm256_mullo_epi32(r1, rowBits);
  __m256i ex = ex1, inX = x1, inY = y1;
#if defined(__clang__)
#pragma unroll
#elif defined(__GNUC__)
#pragma GCC unroll 5
#endif
  for (int s = 0; s < 5; ++s) {
    __m256i outX = x2, outY = y2, colStep = _mm256_setzero_si256(), rowStep = _mm256_setzero_si256();
    if (s < 4) {
      const __m256i i = _mm256_set1_epi32(s);
      const __m256i lt0 = _mm256_cmpgt_epi32(c0, i), lt1 = _mm256_cmpgt_epi32(c1, i);
      const __m256i lt2 = _mm256_cmpgt_epi32(c2, i), lt3 = _mm256_cmpgt_epi32(c3, i);
      const __m256i lt4 = _mm256_cmpgt_epi32(c4, i);
      const __m256i atRow1 = _mm256_andnot_si256(lt0, lt1), atRow2 = _mm256_andnot_si256(lt2, lt3);
      const __m256i atCol = _mm256_or_si256(lt0, _mm256_or_si256(_mm256_andnot_si256(lt1, lt2), _mm256_andnot_si256(lt3, lt4)));
      auto pick = [&](__m256i a, __m256i b, __m256i c) { return Select(lt0, a, Select(lt2, b, c)); };
      const __m256i k = _mm256_slli_epi32(_mm256_sub_epi32(i, pick(_mm256_setzero_si256(), c1, c3)), kShift);
      const __m256i xs = pick(x1, X1, X2), xe = pick(X1, X2, x2), ys = pick(y1, row1, row2);
      const __m256i dyp = _mm256_sub_epi32(pick(ye0, ye1, y2), ys);
      const __m256i bound = _mm256_slli_epi32(_mm256_add_epi32(_mm256_srai_epi32(xs, kShift), _mm256_add_epi32(one, left)), kShift);
      const __m256i run = _mm256_abs_epi32(_mm256_sub_epi32(bound, xs));
      const __m256i adxp = _mm256_abs_epi32(_mm256_sub_epi32(xe, xs));
      const __m256i num = _mm256_add_epi32(MulSmall(dyp, _mm256_add_epi32(run, k)), _mm256_srli_epi32(adxp, 1));
      const __m256i q = DivShortLanes(_mm256_and_si256(num, atCol), Select(atCol, adxp, one));
      const __m256i xc = _mm256_add_epi32(bound, Negate(k, left));
      const __m256i yc = _mm256_add_epi32(ys, q);
      outX = Select(atCol, xc, Select(atRow1, X1, Select(atRow2, X2, x2)));
      outY = Select(atCol, yc, Select(atRow1, row1, Select(atRow2, row2, y2)));
      colStep = _mm256_and_si256(atCol, step);
      rowStep = _mm256_or_si256(atRow1, atRow2);
    }
    const __m256i h = Negate(_mm256_sub_epi32(outY, inY), neg);
    const __m256i b = _mm256_slli_epi32(ex, kShift);
    const __m256i area = MulSmall(_mm256_add_epi32(_mm256_sub_epi32(inX, b), _mm256_sub_epi32(outX, b)), h);
    const __m256i c = _mm256_sub_epi32(ex, gl), at = _mm256_add_epi32(bit, c);
    const __m256i mask = _mm256_andnot_si256(_mm256_cmpeq_epi32(h, _mm256_setzero_si256()),
                                             _mm256_sllv_epi32(one, _mm256_and_si256(at, _mm256_set1_epi32(15))));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[4 * s]), _mm256_and_si256(_mm256_add_epi32(off, _mm256_add_epi32(c, c)), keep));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[4 * s + 1]),
                       _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(at, 4), 16), mask), keep));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[4 * s + 2]), _mm256_and_si256(h, keep));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[4 * s + 3]), _mm256_and_si256(area, keep));
    ex = _mm256_add_epi32(ex, colStep);
    off = _mm256_add_epi32(off, _mm256_and_si256(rowStep, rowCells));
    bit = _mm256_add_epi32(bit, _mm256_and_si256(rowStep, rowBits));
    inX = outX;
    inY = outY;
  }
  const unsigned m = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(other)));
  return (m & 0xC3u) | ((m & 0x0Cu) << 2) | ((m & 0x30u) >> 2);
}

// Each batch's cells are worked out before the previous batch's are added: the adds, bound
// by memory, run while the next divisions are under way.
template <int kCells, unsigned (*cut)(const ShortSidesGrid&, const int32_t*, int32_t (*)[8])>
VANTOR_CELLS_INLINE void CutSides8(const ShortSidesGrid& g, const int32_t* p, uint32_t batches, uint8_t* left) {
  alignas(32) int32_t out[2][4 * kCells][8];
  left[0] = static_cast<uint8_t>(cut(g, p, out[0]));
  for (uint32_t b = 1; b < batches; ++b) {
    left[b] = static_cast<uint8_t>(cut(g, p + 16 * b, out[b & 1]));
    AddCells8<kCells>(g, out[(b - 1) & 1]);
  }
  AddCells8<kCells>(g, out[(batches - 1) & 1]);
}

}  // namespace

void CutMediumSides8Avx2(const ShortSidesGrid& g, const int32_t* p, uint32_t batches, uint8_t* left) {
  CutSides8<5, CutMedium8>(g, p, batches, left);
}

void CutShortSides8Avx2(const ShortSidesGrid& g, const int32_t* p, uint32_t batches, uint8_t* left) {
  CutSides8<3, Cut8>(g, p, batches, left);
}

}  // namespace vantor::raster

#else

namespace vantor::raster {
void CutShortSides8Avx2(const ShortSidesGrid&, const int32_t*, uint32_t batches, uint8_t* left) {
  for (uint32_t b = 0; b < batches; ++b) left[b] = 0xFF;
}
void CutMediumSides8Avx2(const ShortSidesGrid&, const int32_t*, uint32_t batches, uint8_t* left) {
  for (uint32_t b = 0; b < batches; ++b) left[b] = 0xFF;
}
}  // namespace vantor::raster

#endif
