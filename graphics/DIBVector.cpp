/*
 * Turns shapes into rows of integer weights and applies them to a bitmap surface. A drawing
 * function rejects unusable sizes, clips the shape's bounding box, and fills row 0 of a TWorkRows
 * with x offsets that hold for the whole shape. For a scan line it then adds that line's y part,
 * derives opacity in the float rows, converts it with ToWeights and hands the result to
 * ApplyWeights or AddGrey. The weight row is shared, so a converted span has to be written before
 * the next conversion overwrites it.
 */
#include "graphics/DIBVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "graphics/DIBVector_p.h"
#include "graphics/PixelRoutines.h"
#include "platform/DSP_IPP.h"

namespace vantor {

namespace dibvec {

// Limits the result to plus or minus 1e9, so the cast to int cannot overflow and callers can still
// add 1. The negated comparison also catches NaN, which becomes -1000000000. Ties go to the even
// number under the default rounding mode: 6.5 gives 6.
int RoundHalfEven(double v) {
  if (!(v > -1.0e9)) return -1000000000;
  if (!(v < 1.0e9)) return 1000000000;
  return static_cast<int>(std::nearbyint(v));
}

// Finds the pixels whose centres lie within the radii, with right and bottom exclusive, and cuts
// them to the clip. For CX 10 and RX 3, 6.5 rounds to 6 and gives left 7, and 13.5 rounds to 14,
// so columns 7 to 13 remain. A centre exactly on the radius may fall in or out by the tie rule;
// its coverage is 0 either way.
TRect EllipseBox(const TDIBSurface& S, double CX, double CY, double RX, double RY) {
  const TRect box{RoundHalfEven(CX - RX - 0.5) + 1, RoundHalfEven(CY - RY - 0.5) + 1,
                  RoundHalfEven(CX + RX + 0.5), RoundHalfEven(CY + RY + 0.5)};
  const TRect r = Intersect(box, S.GetClipRect());
  return r.IsEmpty() ? TRect{} : r;
}

TWorkRows::TWorkRows(int Width, int Count) : Width_(Width) {
  // Rounds the row length up to a multiple of 8, so a width of 13 takes 16 entries and a width of
  // 0 still takes 8.
  Stride_ = (std::max(Width, 1) + 7) & ~7;
  const size_t floats = static_cast<size_t>(Stride_) * Count, weights = static_cast<size_t>(Stride_);
  // Small shapes use the local arrays and larger ones the vectors. Both are cleared here, and the
  // float rows and the weight row choose their storage independently.
  if (floats <= kLocalFloats) {
    Floats_ = LocalFloats_;
    std::fill_n(Floats_, floats, 0.0f);
  } else {
    HeapFloats_.assign(floats, 0.0f);
    Floats_ = HeapFloats_.data();
  }
  if (weights <= kLocalWeights) {
    Weights_ = LocalWeights_;
    std::fill_n(Weights_, weights, 0);
  } else {
    HeapWeights_.assign(weights, 0);
    Weights_ = HeapWeights_.data();
  }
}

// Entry i becomes (Start + i) squared. With Start = box.Left - CX, a box from 7 around a centre of
// 10 gives 9, 4, 1, 0, 1, 4, 9, so a scan line only has to add its own dy squared.
void TWorkRows::SquaredOffsets(int Row, float Start) {
  ippsVectorSlope_32f(Data(Row), Width_, Start, 1.0f);
  ippsSqr_32f_I(Data(Row), Width_);
}

void TWorkRows::Offsets(int Row, float Start) { ippsVectorSlope_32f(Data(Row), Width_, Start, 1.0f); }

// Rounds Count floats of Row to weights and limits them to Limit.
int32_t* TWorkRows::ToWeights(int Row, int First, int Count, int Limit) {
  // The returned pointer addresses entry First, so callers index the weights from 0 while the
  // float row keeps its box-relative position.
  int32_t* w = Weights_ + First;
  ippsConvert_32f32s_Sfs(Data(Row) + First, w, Count, ippRndNear, 0);
  // Only the upper end is limited. Negative weights stay negative, and the loops that use them
  // treat anything at or below 0 as nothing to draw.
  ippsThreshold_GT_32s_I(w, Count, Limit);
  return w;
}

// W[0] belongs to column X0. The caller must already have clipped the span, since no bounds are
// checked here.
void ApplyWeights(TDIBSurface& S, int Y, int X0, int Count, const int32_t* W, TDIBColor Color, bool SetAbove255) {
  // The surface's own normal accessors: one row kernel does what they would, pixel for
  // pixel (a set of Color is a blend at 256).
  if (S.NormalAccessors32() && Count > 0) {
    BlendWeightsRow(S.PixelAddress(X0, Y), Count, W, Color);
    return;
  }
  for (int i = 0; i < Count; ++i) {
    const int w = W[i];
    if (w <= 0) continue;
    // With SetAbove255 a weight of 256 or more replaces the pixel through the set accessor;
    // without it the same weight goes to the blend accessor.
    if (SetAbove255 && w > 255)
      S.SetPixelProc(S, X0 + i, Y, Color);
    else
      S.BlendPixelProc(S, X0 + i, Y, w, Color);
  }
}

// True only if all four bytes of Color are equal, the top one included: 0x40404040 qualifies,
// 0x00404040 does not. One product per pixel then serves the four channels.
bool IsGreyAdd(const TDIBSurface& S, TDIBColor Color) {
  const uint8_t c = static_cast<uint8_t>(Color);
  return S.PixelMode() == pmAdd && S.BitCount() == 32 && Color == c * 0x01010101u;
}

// Overwrites W with the amounts to add, so the weights are gone afterwards. A grey of 64 at weight
// 128 adds 64 x 128 / 256 = 32, and the limit of 256 keeps the amount from exceeding the grey
// itself.
void AddGrey(TDIBSurface& S, int Y, int X0, int Count, int32_t* W, TDIBColor Color) {
  const int c = static_cast<uint8_t>(Color);
  // The added value equals what the add accessor gives: c x w / 256, truncated.
  for (int i = 0; i < Count; ++i) W[i] = W[i] > 0 ? (c * std::min(W[i], 256)) >> 8 : 0;
  uint8_t* p = S.PixelAddress(X0, Y);
  AddGreyRow(p, p, Count, W);
}

}  // namespace dibvec

using namespace dibvec;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Coverage of the disc edges (times Scale) on entries [First, First + Count) of row Out,
// from the squared x offsets of row Dx2: min(1, (R^2 - d2) / 2R), times min(1, (d2 - ri^2)
// / 2ri) when ri > 0, both limited below by 0.
void DiscCoverage(TWorkRows& W, int Out, int Tmp, int Dx2, int First, int Count, float Dy2, float R, float Ri,
                  float Scale) {
  // Row Out first holds the squared distance and ends as the coverage. The inner edge is taken
  // from it into Tmp before the outer edge overwrites it, so the two steps cannot change places.
  float* a = W.Data(Out) + First;
  float* b = W.Data(Tmp) + First;
  ippsAddC_32f(W.Data(Dx2) + First, Dy2, a, Count);
  if (Ri > 0) {
    ippsAddC_32f(a, -Ri * Ri, b, Count);
    ippsMulC_32f_I(0.5f / Ri, b, Count);
    ippsThreshold_GT_32f_I(b, Count, 1.0f);
    ippsThreshold_LT_32f_I(b, Count, 0.0f);
  }
  // Near the edge (R^2 - d2) / 2R is close to R - d and needs no square root: for R = 10 and d =
  // 9.5 it gives 9.75 / 20 = 0.4875 instead of 0.5.
  ippsSubCRev_32f_I(R * R, a, Count);
  ippsMulC_32f_I(0.5f / R, a, Count);
  ippsThreshold_GT_32f_I(a, Count, 1.0f);
  ippsThreshold_LT_32f_I(a, Count, 0.0f);
  if (Ri > 0) ippsMul_32f_I(b, a, Count);
  if (Scale != 1.0f) ippsMulC_32f_I(Scale, a, Count);
}

// Returns 0 for a solid disc, which makes DiscCoverage skip the inner edge. Otherwise the ramp
// starts one pixel inside InnerRadius, and the lower limit of 1/1024 keeps the division by the
// result finite.
float InnerEdge(float InnerRadius) { return InnerRadius > 1 ? std::max(InnerRadius - 1.0f, 1.0f / 1024) : 0.0f; }

// Columns [x0, x1) of the box (box-relative) holding cx + a .. cx + b, widened by one pixel.
void SpanOf(const TRect& Box, float CX, double A, double B, int& I0, int& I1) {
  // With the box at 0, CX 50 and offsets -20 to -10, the span is [29, 42). Clamping to the box
  // keeps the indices inside the work rows and the clip.
  I0 = std::clamp(static_cast<int>(std::floor(CX + A)) - 1 - Box.Left, 0, Box.Width());
  I1 = std::clamp(static_cast<int>(std::ceil(CX + B)) + 2 - Box.Left, 0, Box.Width());
}

}  // namespace

// ---- Discs -----------------------------------------------------------------------------

void FillDisc(TDIBSurface& S, TDIBColor Color, float CX, float CY, float Radius, float InnerRadius, float Alpha) {
  // Written as negated comparisons so that NaN is turned away together with zero and negative
  // values.
  if (!(Radius > 0) || !(Alpha > 0)) return;
  const TRect box = EllipseBox(S, CX, CY, Radius, Radius);
  if (box.IsEmpty()) return;
  const float R = Radius, r = InnerRadius, ri = InnerEdge(r);
  const float scale = 256.0f * Alpha;
  const int n = box.Width();
  // Row 0 keeps the squared x offsets for the whole call, row 1 receives the coverage and row 2 is
  // scratch for the inner edge.
  TWorkRows W(n, 3);
  W.SquaredOffsets(0, box.Left - CX);
  const bool grey = IsGreyAdd(S, Color);
  auto emit = [&](int y, int i0, int count) {
    if (count <= 0) return;
    int32_t* w = W.ToWeights(1, i0, count, 256);
    if (grey)
      AddGrey(S, y, box.Left + i0, count, w, Color);
    else
      ApplyWeights(S, y, box.Left + i0, count, w, Color, false);
  };
  // The shortcuts apply to solid discs above radius 16 and to rings above radius 24 whose hole
  // exceeds 80% of the radius, for example R = 50 with r above 40. Other shapes compute the whole
  // row.
  const bool largeDisc = R > 16 && r == 0;
  const bool largeRing = R > 24 && 1.25f * r > R;
  for (int y = box.Top; y < box.Bottom; ++y) {
    const float dy = y - CY, dy2 = dy * dy;
    if (!largeDisc && !largeRing) {
      DiscCoverage(W, 1, 2, 0, 0, n, dy2, R, ri, scale);
      emit(y, 0, n);
      continue;
    }
    const double h2 = static_cast<double>(R) * R - static_cast<double>(dy2);
    // The row does not reach into the disc, and stopping here also keeps the square root below
    // from a negative argument.
    if (h2 <= 0) continue;
    const double xo = std::sqrt(h2);
    if (largeDisc) {
      // Fully covered where R^2 - d2 >= 2R; a hair inside so that the rectangle never
      // takes a pixel whose coverage is below 1.
      const double f2 = h2 - 2.0 * R;
      int i0 = 0, i1 = n;
      if (f2 > 0) {
        // For R = 20, CX = 50 and dy = 0, f2 is 360 and xi about 18.97, so columns 32 to 68 are
        // filled as a rectangle. Column 31, at distance 19, has coverage 39 / 40 and is left to
        // the edge span.
        const double xi = std::sqrt(f2) - 1.0e-3;
        const int fl = std::max(static_cast<int>(std::ceil(CX - xi)), box.Left);
        const int fr = std::min(static_cast<int>(std::floor(CX + xi)) + 1, box.Right);
        // Fails when the clip shows none of the covered middle; the row is then computed as a
        // whole below.
        if (fl < fr) {
          S.FillRect({fl, y, fr, y + 1}, Color, static_cast<int>(std::lround(scale)));
          i0 = fl - box.Left;
          i1 = fr - box.Left;
          // The two edge spans meet the rectangle at i0 and i1 without sharing a column, because a
          // pixel blended twice would come out too strong.
          DiscCoverage(W, 1, 2, 0, 0, i0, dy2, R, 0, scale);
          emit(y, 0, i0);
          DiscCoverage(W, 1, 2, 0, i1, n - i1, dy2, R, 0, scale);
          emit(y, i1, n - i1);
          continue;
        }
      }
      DiscCoverage(W, 1, 2, 0, 0, n, dy2, R, 0, scale);
      emit(y, 0, n);
      continue;
    }
    // A thin ring: only the two spans between the edges.
    const double hh = static_cast<double>(ri) * ri - static_cast<double>(dy2);
    int a0, a1, b0, b1;
    if (hh > 0) {
      const double xh = std::sqrt(hh);
      SpanOf(box, CX, -xo, -xh, a0, a1);
      SpanOf(box, CX, xh, xo, b0, b1);
      // Close to the top and bottom of the hole the widened spans can touch or overlap. They
      // become one span and the second is left empty, so no column is blended twice.
      if (b0 <= a1) a1 = b1, b0 = b1;
    } else {
      SpanOf(box, CX, -xo, xo, a0, a1);
      // The row misses the hole, so a single span covers it and the second is empty.
      b0 = b1 = a1;
    }
    DiscCoverage(W, 1, 2, 0, a0, a1 - a0, dy2, R, ri, scale);
    emit(y, a0, a1 - a0);
    if (b1 > b0) {
      DiscCoverage(W, 1, 2, 0, b0, b1 - b0, dy2, R, ri, scale);
      emit(y, b0, b1 - b0);
    }
  }
}

void FillSoftRing(TDIBSurface& S, TDIBColor Color, float CX, float CY, float Radius, float InnerRadius, float Alpha,
                  bool Steep) {
  const float R = Radius, r = InnerRadius;
  // R must exceed r because the slope below divides by R - r.
  if (!(R > r) || !(Alpha > 0)) return;
  const TRect box = EllipseBox(S, CX, CY, R, R);
  if (box.IsEmpty()) return;
  const int n = box.Width();
  TWorkRows W(n, 3);
  W.SquaredOffsets(0, box.Left - CX);
  float *d = W.Data(1), *e = W.Data(2);
  for (int y = box.Top; y < box.Bottom; ++y) {
    const float dy = y - CY;
    ippsAddC_32f(W.Data(0), dy * dy, d, n);
    ippsSqrt_32f_A21(d, d, n);
    // The edge has to be taken while d is still the distance, since the next steps turn d into t
    // in place.
    ippsSubCRev_32f(d, R, e, n);  // edge = min(1, R - d)
    ippsThreshold_GT_32f_I(e, n, 1.0f);
    ippsMulC_32f_I(1.0f / (R - r), d, n);  // t = (d - r) / (R - r), at least 0
    ippsAddC_32f_I(-r / (R - r), d, n);
    ippsThreshold_LT_32f_I(d, n, 0.0f);
    // Squaring twice gives the fourth power: t = 0.5 drops to 0.0625, which gathers the opacity
    // near the outer edge.
    if (Steep) {
      ippsSqr_32f_I(d, n);
      ippsSqr_32f_I(d, n);
    }
    ippsMul_32f_I(e, d, n);
    ippsMulC_32f_I(256.0f * Alpha, d, n);
    // The high limit lets weights above 255 through to ApplyWeights, which is asked to treat them
    // as a set. Where the distance exceeds R the edge factor is negative, and so is the weight.
    ApplyWeights(S, y, box.Left, n, W.ToWeights(1, 0, n, 65536), Color, true);
  }
}

namespace {

// value = (exp(ln(1 + k) x u) - 1) / k for u on the row (u = 1 - normalised distance),
// or u itself for k = 0, limited to 0..1. The logarithm is taken once per shape.
class TGlowProfile {
 public:
  explicit TGlowProfile(float K) : K_(K), Log_(K != 0 ? static_cast<float>(std::log1p(static_cast<double>(K))) : 0) {}
  // Works in place and computes ((1 + K)^u - 1) / K, which runs from 0 at u = 0 to 1 at u = 1. For
  // K = 3 and u = 0.5 that is (2 - 1) / 3 = 0.33; a K between -1 and 0 bends the curve the other
  // way, so K = -0.75 gives 0.67.
  void Apply(float* U, int N) const {
    if (K_ != 0) {
      ippsMulC_32f_I(Log_, U, N);
      ippsExp_32f_A11(U, U, N);
      ippsAddC_32f_I(-1.0f, U, N);
      ippsMulC_32f_I(1.0f / K_, U, N);
    }
    // Entries beyond the outer radius arrive with a negative u and end at 0; those inside the
    // inner radius exceed 1 and are held at 1.
    ippsThreshold_GT_32f_I(U, N, 1.0f);
    ippsThreshold_LT_32f_I(U, N, 0.0f);
  }

 private:
  // Log_ is ln(1 + K_), which needs K_ above -1. It is unused when K_ is 0, where the formula
  // would divide by zero.
  float K_, Log_;
};

}  // namespace

void FillGlow(TDIBSurface& S, TDIBColor Color, float CX, float CY, float Radius, float InnerRadius, float Alpha,
              float Curve) {
  const float R = Radius, r = InnerRadius;
  // A curve of -1 or less has no logarithm: nothing to draw.
  if (!(R > r) || !(Alpha > 0) || !(Curve > -1)) return;
  const TRect box = EllipseBox(S, CX, CY, R, R);
  if (box.IsEmpty()) return;
  const int n = box.Width();
  TWorkRows W(n, 3);
  W.SquaredOffsets(0, box.Left - CX);
  const bool grey = IsGreyAdd(S, Color);
  const TGlowProfile profile(Curve);
  // Weights are 0 where the distance is at most r - 1 (the mask) or at least R (the
  // profile): per row only the spans between, widened by a pixel, are computed. Past a
  // radius of 1024 float distances are too coarse for that margin: whole rows.
  const double inner = static_cast<double>(r) - 1;
  const bool spans = R < 1024;
  // Draws one span of a row: row 1 goes from distance to u to weight, and row 2 holds the inner
  // mask. The mask must be built first, because reversing the distance destroys it.
  auto span = [&](int y, int i0, int count) {
    if (count <= 0) return;
    const float dy = y - CY;
    float *d = W.Data(1) + i0, *m = W.Data(2) + i0;
    ippsAddC_32f(W.Data(0) + i0, dy * dy, d, count);
    ippsSqrt_32f_A21(d, d, count);
    ippsAddC_32f(d, 1.0f - r, m, count);  // mask = clamp(d - (r - 1), 0, 1)
    ippsThreshold_GT_32f_I(m, count, 1.0f);
    ippsThreshold_LT_32f_I(m, count, 0.0f);
    ippsSubCRev_32f_I(R, d, count);  // u = (R - d) / (R - r)
    ippsMulC_32f_I(1.0f / (R - r), d, count);
    profile.Apply(d, count);
    ippsMul_32f_I(m, d, count);
    ippsMulC_32f_I(256.0f * Alpha, d, count);
    int32_t* w = W.ToWeights(1, i0, count, 256);
    if (grey)
      AddGrey(S, y, box.Left + i0, count, w, Color);
    else
      ApplyWeights(S, y, box.Left + i0, count, w, Color, false);
  };
  for (int y = box.Top; y < box.Bottom; ++y) {
    const double dy = y - static_cast<double>(CY), dy2 = dy * dy;
    // The limit at 0 covers rows of the box that only touch the circle, where rounding could make
    // the difference negative.
    const double xo = std::sqrt(std::max(static_cast<double>(R) * R - dy2, 0.0));
    // The -1 stands for a row without a hole, also when the inner radius is 1 or less.
    const double hh = inner > 0 ? inner * inner - dy2 : -1;
    // These defaults describe the whole row plus an empty second span, and they stay in force when
    // spans is false.
    int a0 = 0, a1 = n, b0 = n, b1 = n;
    if (spans && hh > 0) {
      const double xh = std::sqrt(hh);
      SpanOf(box, CX, -xo, -xh, a0, a1);
      SpanOf(box, CX, xh, xo, b0, b1);
      // As in FillDisc, touching spans are joined so that shared columns are written once.
      if (b0 <= a1) a1 = b1, b0 = b1;
    } else if (spans) {
      SpanOf(box, CX, -xo, xo, a0, a1);
      b0 = b1 = a1;
    }
    span(y, a0, a1 - a0);
    span(y, b0, b1 - b0);
  }
}

void FillEllipseGlow(TDIBSurface& S, TDIBColor Color, float CX, float CY, float Radius, float YScale, float Alpha,
                     float Curve) {
  if (!(Radius > 0) || !(YScale > 0) || !(Alpha > 0) || !(Curve > -1)) return;
  const TRect box = EllipseBox(S, CX, CY, Radius, static_cast<double>(Radius) * YScale);
  if (box.IsEmpty()) return;
  const int n = box.Width();
  TWorkRows W(n, 2);
  W.SquaredOffsets(0, box.Left - CX);
  float* d = W.Data(1);
  const bool grey = IsGreyAdd(S, Color);
  const TGlowProfile profile(Curve);
  for (int y = box.Top; y < box.Bottom; ++y) {
    // Dividing by YScale turns the ellipse into a circle of Radius. With YScale 0.5 and Radius 20,
    // a row 5 pixels from the centre counts as 10, so u is at most 0.5 there.
    const float dy = (y - CY) / YScale;
    ippsAddC_32f(W.Data(0), dy * dy, d, n);
    ippsSqrt_32f_A21(d, d, n);
    ippsMulC_32f_I(-1.0f / Radius, d, n);  // u = 1 - d / Radius
    ippsAddC_32f_I(1.0f, d, n);
    profile.Apply(d, n);
    ippsMulC_32f_I(256.0f * Alpha, d, n);
    int32_t* w = W.ToWeights(1, 0, n, 256);
    if (grey)
      AddGrey(S, y, box.Left, n, w, Color);
    else
      ApplyWeights(S, y, box.Left, n, w, Color, false);
  }
}

// ---- Lines -----------------------------------------------------------------------------

void DrawLine(TDIBSurface& S, TDIBColor Color, uint32_t Trims, float Alpha, float HalfWidth, float X1, float Y1,
              float X2, float Y2) {
  if (!(HalfWidth > 0) || !(Alpha > 0)) return;
  double ex = static_cast<double>(X2) - X1, ey = static_cast<double>(Y2) - Y1;
  const double len = std::sqrt(ex * ex + ey * ey);
  // Infinite or NaN end points stop here, before they reach the box and column arithmetic.
  if (!std::isfinite(len)) return;
  if (Trims && len > 0) {
    // A start byte of 128 with a half width of 4 moves the start by about 2 pixels. The cap of
    // half the length keeps the two ends from passing each other.
    const double t0 = std::min(((Trims >> 8) & 255) / 255.0 * HalfWidth, len / 2);
    const double t1 = std::min(((Trims >> 24) & 255) / 255.0 * HalfWidth, len / 2);
    const double ux = ex / len, uy = ey / len;
    X1 = static_cast<float>(X1 + ux * t0), Y1 = static_cast<float>(Y1 + uy * t0);
    X2 = static_cast<float>(X2 - ux * t1), Y2 = static_cast<float>(Y2 - uy * t1);
    // The direction is taken again from the shortened float end points, so that the projection
    // below matches the segment actually drawn.
    ex = static_cast<double>(X2) - X1, ey = static_cast<double>(Y2) - Y1;
  }
  const float hw = HalfWidth;
  const TRect band = Intersect(TRect{RoundHalfEven(std::min(X1, X2) - hw - 0.5) + 1,
                                     RoundHalfEven(std::min(Y1, Y2) - hw - 0.5) + 1,
                                     RoundHalfEven(std::max(X1, X2) + hw + 0.5),
                                     RoundHalfEven(std::max(Y1, Y2) + hw + 0.5)},
                               S.GetClipRect());
  if (band.IsEmpty()) return;
  const int n = band.Width();
  const double l2 = ex * ex + ey * ey;
  // Dividing by the squared length makes the dot product run from 0 at the start to 1 at the end.
  // A segment of no length gets 0, so its nearest point is its start and it draws a round dot.
  const float px = l2 > 0 ? static_cast<float>(ex / l2) : 0.0f, py = l2 > 0 ? static_cast<float>(ey / l2) : 0.0f;
  TWorkRows W(n, 4);
  W.Offsets(0, band.Left - X1);  // x - x1
  float *t = W.Data(1), *a = W.Data(2), *b = W.Data(3);
  const float full = 256.0f * Alpha;
  const float lo = std::min(X1, X2), hi = std::max(X1, X2);
  for (int y = band.Top; y < band.Bottom; ++y) {
    const float dy = y - Y1;
    // Only the columns of the segment's points within hw + 1 rows of this one can be
    // touched; a steep or diagonal segment leaves most of its box alone.
    float xa = lo, xb = hi;
    if (ey != 0) {
      // ta and tb are the positions where the segment passes hw + 1 rows above and below this one.
      // For a segment from (0, 0) to (100, 100) with hw 2, row 50 gives 0.47 and 0.53, so x runs
      // from 47 to 53 and the columns are about [44, 57).
      const double ta = (dy - hw - 1) / ey, tb = (dy + hw + 1) / ey;
      const double t0 = std::clamp(std::min(ta, tb), 0.0, 1.0), t1 = std::clamp(std::max(ta, tb), 0.0, 1.0);
      xa = static_cast<float>(X1 + ex * std::min(t0, t1)), xb = static_cast<float>(X1 + ex * std::max(t0, t1));
      // A segment running to the left yields the larger x first.
      if (xa > xb) std::swap(xa, xb);
    }
    const int i0 = std::clamp(static_cast<int>(std::floor(xa - hw)) - 1 - band.Left, 0, n);
    const int i1 = std::clamp(static_cast<int>(std::ceil(xb + hw)) + 2 - band.Left, 0, n);
    const int m = i1 - i0;
    if (m <= 0) continue;
    const float* dx = W.Data(0) + i0;
    float *tt = t + i0, *aa = a + i0, *bb = b + i0;
    // Projection on the segment, limited to its ends.
    ippsMulC_32f(dx, px, tt, m);
    ippsAddC_32f_I(dy * py, tt, m);
    // Limiting t to 0..1 makes pixels beyond an end measure to the end point itself, which gives
    // the round ends.
    ippsThreshold_LT_32f_I(tt, m, 0.0f);
    ippsThreshold_GT_32f_I(tt, m, 1.0f);
    // Squared distance to the nearest point of the segment: (t ex - dx)^2 + (t ey - dy)^2.
    ippsMulC_32f(tt, static_cast<float>(ex), aa, m);
    ippsSub_32f_I(dx, aa, m);
    ippsSqr_32f_I(aa, m);
    ippsMulC_32f(tt, static_cast<float>(ey), bb, m);
    ippsAddC_32f_I(-dy, bb, m);
    ippsSqr_32f_I(bb, m);
    // Negating and then subtracting adds the two squares.
    ippsMulC_32f_I(-1.0f, bb, m);
    ippsSub_32f_I(bb, aa, m);
    ippsSqrt_32f_A21(aa, aa, m);
    // weight = min(256 alpha, 256 alpha (hw - distance))
    ippsSubCRev_32f_I(hw, aa, m);
    ippsMulC_32f_I(full, aa, m);
    // The limit makes everything deeper than one pixel inside the edge fully opaque. With hw 2 and
    // alpha 1, a distance of 1.4 gives 0.6 x 256, rounded to 154.
    ippsThreshold_GT_32f_I(aa, m, full);
    ApplyWeights(S, y, band.Left + i0, m, W.ToWeights(2, i0, m, 65536), Color, true);
  }
}

// ---- The angular ring ------------------------------------------------------------------

void FillAngularRing(TDIBSurface& S, TDIBColor Color, float Cycles, float Contrast, float WaveAmount, float WaveSize,
                     float StartAngle, int Flags, float Alpha, float Radius, float InnerRadius, float CX, float CY) {
  if (!(Radius > 0) || !(Alpha > 0)) return;
  const TRect box = EllipseBox(S, CX, CY, Radius, Radius);
  if (box.IsEmpty()) return;
  const int n = box.Width();
  const float ri = InnerEdge(InnerRadius);
  TWorkRows W(n, 6);
  enum { kDx, kDx2, kMask, kTmp, kAngle, kDist };
  W.Offsets(kDx, box.Left - CX);
  // The signed offsets are kept beside their squares because the angle needs the sign.
  ippsSqr_32f(W.Data(kDx), W.Data(kDx2), n);
  const bool grey = IsGreyAdd(S, Color);
  const bool quadrants = Flags & arQuadrants;
  const float turn = Cycles / (2 * kPi);
  // Stretches a lowered wave back to a peak of 1: a contrast of -0.5 gives a factor of 2. The
  // limit avoids dividing by zero at -1, where the wave itself is already 0.
  const float lowScale = 1.0f / std::max(1.0f + Contrast, 1.0e-6f);
  for (int y = box.Top; y < box.Bottom; ++y) {
    float dy = y - CY;
    DiscCoverage(W, kMask, kTmp, kDx2, 0, n, dy * dy, Radius, ri, 1.0f);
    float* mask = W.Data(kMask);
    float* u = W.Data(kAngle);
    float* d = W.Data(kDist);
    // Only the fade and the ripple read the distance row, so the square root is skipped without
    // them.
    if (Flags & (arCentreFade | arRipple)) {
      ippsAddC_32f(W.Data(kDx2), dy * dy, d, n);
      ippsSqrt_32f_A21(d, d, n);
    }
    // The row through the centre: an arc tangent of +-infinity, not of 0 / 0.
    const float ady = dy == 0 ? 1.0e-6f : dy;
    ippsMulC_32f(W.Data(kDx), 1.0f / ady, u, n);
    // Squaring dx / dy removes its sign, so mirrored pixels get the same angle; the arc tangent is
    // then scaled to 0..1 instead of radians.
    if (quadrants) ippsSqr_32f_I(u, n);
    ippsAtan_32f_A11(u, u, n);
    if (quadrants) ippsMulC_32f_I(2 / kPi, u, n);
    // The arc tangent covers half a turn only, and the two offsets, pi apart, tell the halves
    // above and below the centre apart. Without quadrants the angle jumps by 2 pi to the right of
    // the centre, which leaves no seam when Cycles is a whole number.
    const float offset = (dy < 0 ? kPi / 2 : 3 * kPi / 2) + StartAngle + (quadrants ? 0.0f : 3 * kPi / 2);
    ippsAddC_32f_I(offset, u, n);
    ippsMulC_32f_I(turn, u, n);
    for (int i = 0; i < n; ++i) {
      if (mask[i] <= 0) {
        u[i] = 0;
        continue;
      }
      // A triangle wave from the fractional part: 1 at whole periods, 0 halfway, 0.5 at a quarter.
      // Using floor keeps it right for negative angles too.
      float v = std::fabs(2 * (u[i] - std::floor(u[i])) - 1);
      if (!(Flags & arLinear)) v *= v;
      // The shaping steps run in a fixed order, each on the result of the one before, so swapping
      // them changes the pattern. For v = 0.5 the smooth step gives 0.75 squared, 0.5625.
      if (Contrast < 0) v = std::max(v + Contrast, 0.0f) * lowScale;
      if (Flags & arSquare) v *= v;
      if (Flags & arSmooth) v = v * (2 - v), v *= v;
      if (Contrast > 0) v += Contrast;
      if (Flags & arCentreFade) {
        // The factor is 0 at the centre, 0.75 at half the radius and 1 at the edge.
        const float f = 1 - d[i] / Radius;
        v *= 1 - f * f;
      }
      if (Flags & arRipple) {
        // One ripple spans 2 / WaveSize pixels, so 0.1 repeats every 20 pixels and scales the
        // opacity between 1 - WaveAmount and 1.
        const float h = d[i] * WaveSize / 2;
        v *= 1 - WaveAmount * std::fabs(2 * (h - std::floor(h)) - 1);
      }
      u[i] = v * mask[i];
    }
    ippsMulC_32f_I(256.0f * Alpha, u, n);
    // A positive contrast can lift the wave above 1; the limit of 256 cuts it to full opacity.
    int32_t* w = W.ToWeights(kAngle, 0, n, 256);
    if (grey)
      AddGrey(S, y, box.Left, n, w, Color);
    else
      ApplyWeights(S, y, box.Left, n, w, Color, false);
  }
}

}  // namespace vantor
