// Rounded rectangles, the ordered-dither gradient, the pattern fills and the gradient ramps
// of DIBVector.h. Rows of a gradient or pattern are four pixels repeated, written by the
// pattern row routines; rounded corners are discs under a clip narrowed to the corner.
#include <emmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "graphics/DIBVector.h"
#include "graphics/PixelRoutines.h"
#include "graphics/PixelScalar.h"

namespace vantor {
namespace {

inline uint8_t Byte(uint32_t c, int k) { return static_cast<uint8_t>(c >> (8 * k)); }

// Narrows the clip for the lifetime of the object; the old clip comes back afterwards.
class TClipScope {
 public:
  TClipScope(TDIBSurface& S, const TRect& R) : S_(S), Saved_(S.GetClipRect()) {
    S.SetClipRect(Intersect(Saved_, R));
  }
  ~TClipScope() { S_.SetClipRect(Saved_); }
  TClipScope(const TClipScope&) = delete;
  TClipScope& operator=(const TClipScope&) = delete;

 private:
  TDIBSurface& S_;
  TRect Saved_;
};

// Writes Count pixels of row Y from X0 with the repeated four pixels Pattern (Pattern[j] at
// X0 + j): stored at weights of 256 or more, else d x (256 - Weight) / 256 + pattern;
// added or subtracted with saturation in the add and subtract modes; nothing in the
// channel mode.
void WritePatternRow(TDIBSurface& S, int Y, int X0, int Count, const TDIBColor Pattern[4], int Weight) {
  if (Count <= 0) return;
  uint8_t* p = S.PixelAddress(X0, Y);
  const TPixelMode mode = S.PixelMode();
  if (mode == pmChannel) return;
  if (S.BitCount() == 32) {
    if (mode == pmAdd)
      AddPatternRow(p, p, Count, Pattern);
    else if (mode == pmSubtract)
      SubtractPatternRow(p, p, Count, Pattern);
    else if (Weight >= 256)
      FillPatternRow(Pattern, p, Count);
    else {
      ScaleRow(p, p, Count, 256 - Weight);
      AddPatternRow(p, p, Count, Pattern);
    }
    return;
  }
  if (S.BitCount() != 24) return;
  for (int i = 0; i < Count; ++i, p += 3)
    for (int k = 0; k < 3; ++k) {
      const uint8_t c = Byte(Pattern[i & 3], k);
      if (mode == pmAdd)
        p[k] = px::AddSat(p[k], c);
      else if (mode == pmSubtract)
        p[k] = px::SubSat(p[k], c);
      else if (Weight >= 256)
        p[k] = c;
      else
        p[k] = px::AddSat(px::ScaleBy(p[k], 256 - Weight), c);
    }
}

float GradientPosition(const TRect& Rect, int Flags, int Y) {
  float t;
  if (Flags & gfFromAbove) {
    t = static_cast<float>(Y - (Rect.Top - 1)) / std::max(Rect.Bottom - Rect.Top + 1, 1);
  } else {
    const int rows = Rect.Bottom - Rect.Top;
    t = static_cast<float>(Y - Rect.Top) / (rows < 3 ? 1 : rows - 1);
  }
  return (Flags & gfSquared) ? t * t : t;
}

void GradientChannels(const TRect& Rect, TDIBColor Top, int Flags, TDIBColor Bottom, int Y, float C[4]) {
  const float t = GradientPosition(Rect, Flags, Y);
  for (int k = 0; k < 4; ++k) C[k] = Byte(Top, k) + (static_cast<float>(Byte(Bottom, k)) - Byte(Top, k)) * t;
}

}  // namespace

// ---- Gradients and patterns ------------------------------------------------------------

TDIBColor GradientColorAt(const TRect& Rect, TDIBColor TopColor, int Flags, TDIBColor BottomColor, int Y) {
  float c[4];
  GradientChannels(Rect, TopColor, Flags, BottomColor, Y, c);
  TDIBColor out = 0;
  for (int k = 0; k < 4; ++k)
    out |= static_cast<TDIBColor>(px::Clamp255(static_cast<int>(std::nearbyint(c[k])))) << (8 * k);
  return out;
}

namespace {

// The four dithered pixels of row Y of a gradient fill. Each channel's value c is scaled
// by the weight, then in double gets + p / 16 - 0.49999997 + the dither step, is rounded
// to nearest even and limited to 0..255 (p is the row's phase for the channel). The
// double steps run on SSE2 (cvtpd2dq rounds as nearbyint does, without its cost); no sum
// lies near a tie, so their precision never shows. Where float arithmetic runs on the
// x87 unit the fill has always carried the position and the channel value in extended
// precision until the value is stored as a float, and scaled it exactly: kept as it was.
class TDitherRow {
 public:
  TDitherRow(const TRect& Rect, TDIBColor Top, int Flags, TDIBColor Bottom, int Weight)
      : Rect_(Rect), Flags_(Flags), Scale_(std::min(Weight, 256) / 256.0f) {
    for (int k = 0; k < 4; ++k) {
      Top_[k] = Byte(Top, k);
      Diff_[k] = static_cast<float>(Byte(Bottom, k)) - Byte(Top, k);
    }
  }

  void Pattern(int Y, int PhaseY, int PhaseX, TDIBColor Out[4]) const {
    __m128d lo, hi;
    Scaled(Y, lo, hi);
    int p[4];
    for (int k = 0; k < 4; ++k) p[k] = (Y - PhaseY + k) & 3;
    const __m128d half = _mm_set1_pd(0.49999997);
    lo = _mm_sub_pd(_mm_add_pd(lo, _mm_set_pd(p[1] / 16.0, p[0] / 16.0)), half);
    hi = _mm_sub_pd(_mm_add_pd(hi, _mm_set_pd(p[3] / 16.0, p[2] / 16.0)), half);
    static constexpr double kD[4] = {0.25, 0.0, 0.75, 0.5};
    for (int j = 0; j < 4; ++j) {
      const int q = j + PhaseX;
      const __m128d v01 = _mm_add_pd(lo, _mm_set_pd(kD[(q + 2 * p[1]) & 3], kD[(q + 2 * p[0]) & 3]));
      const __m128d v23 = _mm_add_pd(hi, _mm_set_pd(kD[(q + 2 * p[3]) & 3], kD[(q + 2 * p[2]) & 3]));
      const __m128i i32 = _mm_unpacklo_epi64(_mm_cvtpd_epi32(v01), _mm_cvtpd_epi32(v23));
      const __m128i i8 = _mm_packus_epi16(_mm_packs_epi32(i32, i32), _mm_setzero_si128());
      Out[j] = static_cast<TDIBColor>(_mm_cvtsi128_si32(i8));
    }
  }

 private:
#if FLT_EVAL_METHOD == 2
  using TReal = long double;
#else
  using TReal = float;
#endif

  // The channel values of row Y times the weight's scale: channels 0, 1 in Lo, 2, 3 in Hi.
  void Scaled(int Y, __m128d& Lo, __m128d& Hi) const {
    TReal t;
    if (Flags_ & gfFromAbove) {
      t = static_cast<TReal>(Y - (Rect_.Top - 1)) / std::max(Rect_.Bottom - Rect_.Top + 1, 1);
    } else {
      const int rows = Rect_.Bottom - Rect_.Top;
      t = static_cast<TReal>(Y - Rect_.Top) / (rows < 3 ? 1 : rows - 1);
    }
    if (Flags_ & gfSquared) t = t * t;
    alignas(16) float c[4];
    for (int k = 0; k < 4; ++k) c[k] = static_cast<float>(Top_[k] + Diff_[k] * t);
    __m128 v = _mm_load_ps(c);
#if FLT_EVAL_METHOD == 2
    const __m128d scale = _mm_set1_pd(Scale_);  // float x float is exact in double
    Lo = _mm_mul_pd(_mm_cvtps_pd(v), scale);
    Hi = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), scale);
#else
    v = _mm_mul_ps(v, _mm_set1_ps(Scale_));
    Lo = _mm_cvtps_pd(v);
    Hi = _mm_cvtps_pd(_mm_movehl_ps(v, v));
#endif
  }

  TRect Rect_;
  int Flags_;
  float Scale_;
  float Top_[4], Diff_[4];
};

}  // namespace

void GradientFill(TDIBSurface& S, const TRect& Rect, TDIBColor TopColor, int Flags, int Weight,
                  TDIBColor BottomColor) {
  if (Weight <= 0) return;
  const bool ownPattern = !(Flags & gfKeepPattern);
  if (ownPattern) S.SetPatternOrigin(Rect.Left, Rect.Top);
  const TRect r = Intersect(Rect, S.GetClipRect());
  if (!r.IsEmpty() && (S.BitCount() == 24 || S.BitCount() == 32)) {
    const TDitherRow dither(Rect, TopColor, Flags, BottomColor, Weight);
    for (int y = r.Top; y < r.Bottom; ++y) {
      TDIBColor pattern[4];
      dither.Pattern(y, S.PatternY(), r.Left - S.PatternX(), pattern);
      WritePatternRow(S, y, r.Left, r.Width(), pattern, Weight);
    }
  }
  if (ownPattern) S.ClearPatternOrigin();
}

void PatternFill(TDIBSurface& S, const TRect& Rect, TDIBColor Color1, int Kind, TDIBColor Color2,
                 TDIBColor Color3) {
  // Tiles of kinds 2 to 4, row by row: 1, 2, 3 stand for Color1, Color2, Color3.
  static constexpr uint8_t kTiles[3][4][4] = {
      {{3, 2, 1, 2}, {2, 3, 2, 3}, {1, 2, 3, 2}, {2, 3, 2, 3}},
      {{1, 2, 1, 1}, {2, 3, 2, 1}, {1, 2, 1, 1}, {1, 1, 1, 1}},
      {{1, 1, 1, 1}, {1, 3, 2, 1}, {1, 2, 2, 1}, {1, 1, 1, 1}},
  };
  if (Kind < 0 || Kind > 4) return;
  const TRect r = Intersect(Rect, S.GetClipRect());
  if (r.IsEmpty()) return;
  const TDIBColor colours[4] = {0, Color1, Color2, Color3};
  const TDIBColor hatch[4] = {Color1, Color2, Color3, Color2};
  for (int y = r.Top; y < r.Bottom; ++y) {
    TDIBColor pattern[4];
    for (int j = 0; j < 4; ++j) {
      const int x = r.Left + j;
      if (Kind == 0)
        pattern[j] = ((x + S.PatternY() - S.PatternX() - y) & 1) ? Color3 : Color1;
      else if (Kind == 1)
        pattern[j] = hatch[(x - S.PatternX() + y - S.PatternY()) & 3];
      else
        pattern[j] = colours[kTiles[Kind - 2][(y - S.PatternY()) & 3][(x - S.PatternX()) & 3]];
    }
    WritePatternRow(S, y, r.Left, r.Width(), pattern, 256);
  }
}

// ---- Rounded rectangles ----------------------------------------------------------------

namespace {

struct TCorners {
  TRect Square[4];    // top-left, top-right, bottom-left, bottom-right
  float CX[4], CY[4];  // centres of the corner discs
  bool Round[4];
};

TCorners CornersOf(const TRect& R, int A, bool TL, bool TR, bool BL, bool BR) {
  TCorners c;
  c.Square[0] = {R.Left, R.Top, R.Left + A, R.Top + A};
  c.Square[1] = {R.Right - A, R.Top, R.Right, R.Top + A};
  c.Square[2] = {R.Left, R.Bottom - A, R.Left + A, R.Bottom};
  c.Square[3] = {R.Right - A, R.Bottom - A, R.Right, R.Bottom};
  const float l = static_cast<float>(R.Left + A), r = static_cast<float>(R.Right - A - 1);
  const float t = static_cast<float>(R.Top + A), b = static_cast<float>(R.Bottom - A - 1);
  const float cx[4] = {l, r, l, r}, cy[4] = {t, t, b, b};
  const bool round[4] = {TL, TR, BL, BR};
  for (int i = 0; i < 4; ++i) c.CX[i] = cx[i], c.CY[i] = cy[i], c.Round[i] = round[i];
  return c;
}

int CornerSize(const TRect& R, int Radius) {
  return std::clamp(Radius, 0, std::min(R.Width(), R.Height()) / 2);
}

}  // namespace

void FillRoundRect(TDIBSurface& S, const TRect& Rect, int Radius, TDIBColor Color, int Weight, bool RoundTL,
                   bool RoundTR, bool RoundBL, bool RoundBR) {
  if (Weight <= 0 || Rect.IsEmpty()) return;
  const int a = CornerSize(Rect, Radius);
  const TRect& R = Rect;
  S.FillRect({R.Left, R.Top + a, R.Right, R.Bottom - a}, Color, Weight);
  if (a == 0) return;
  S.FillRect({R.Left + a, R.Top, R.Right - a, R.Top + a}, Color, Weight);
  S.FillRect({R.Left + a, R.Bottom - a, R.Right - a, R.Bottom}, Color, Weight);
  const TCorners c = CornersOf(R, a, RoundTL, RoundTR, RoundBL, RoundBR);
  for (int i = 0; i < 4; ++i) {
    if (!S.ClipIntersects(c.Square[i])) continue;  // a corner the clip hides costs nothing
    TClipScope clip(S, c.Square[i]);
    if (c.Round[i])
      FillDisc(S, Color, c.CX[i], c.CY[i], a + 1.0f, 0, Weight / 256.0f);
    else
      S.FillRect(c.Square[i], Color, Weight);
  }
}

void FillRoundRectGradient(TDIBSurface& S, const TRect& Rect, int Radius, TDIBColor TopColor, int Weight,
                           TDIBColor BottomColor, bool RoundTL, bool RoundTR, bool RoundBL, bool RoundBR) {
  if (Weight <= 0 || Rect.IsEmpty()) return;
  const int a = CornerSize(Rect, Radius);
  const TRect& R = Rect;
  auto colourAt = [&](int y) { return GradientColorAt(R, TopColor, gfFromAbove, BottomColor, y); };
  GradientFill(S, {R.Left + a, R.Top, R.Right - a, R.Bottom}, TopColor, gfFromAbove, Weight, BottomColor);
  if (a == 0) return;
  // Colours are worked out only for the parts the clip lets through.
  const TRect sides[2] = {{R.Left, R.Top + a, R.Left + a, R.Bottom - a}, {R.Right - a, R.Top + a, R.Right, R.Bottom - a}};
  if (S.ClipIntersects(sides[0]) || S.ClipIntersects(sides[1])) {
    const TDIBColor sideTop = colourAt(R.Top + a), sideBottom = colourAt(R.Bottom - a);
    for (const TRect& side : sides) GradientFill(S, side, sideTop, 0, Weight, sideBottom);
  }
  const TCorners c = CornersOf(R, a, RoundTL, RoundTR, RoundBL, RoundBR);
  for (int i = 0; i < 4; ++i) {
    if (!S.ClipIntersects(c.Square[i])) continue;
    TClipScope clip(S, c.Square[i]);
    if (c.Round[i])
      FillDisc(S, colourAt(static_cast<int>(c.CY[i])), c.CX[i], c.CY[i], a + 1.0f, 0, Weight / 256.0f);
    else
      GradientFill(S, c.Square[i], colourAt(c.Square[i].Top), 0, Weight, colourAt(c.Square[i].Bottom - 1));
  }
}

void FrameRoundRect(TDIBSurface& S, const TRect& Rect, int Radius, TDIBColor Color, int Weight, int Thickness,
                    bool RoundTL, bool RoundTR, bool RoundBL, bool RoundBR) {
  if (Weight <= 0 || Thickness <= 0) return;
  const TRect& R = Rect;
  const int m = std::min(R.Width(), R.Height());
  if (m < 1) return;
  if (m == 1) return S.FillRect(R, Color, Weight);
  // A frame as thick as half the smaller side leaves no hole.
  if (2 * Thickness >= m) return FillRoundRect(S, R, Radius, Color, Weight, RoundTL, RoundTR, RoundBL, RoundBR);
  const int a = CornerSize(R, Radius), T = Thickness, k = std::min(T, a);
  // The bands never overlap: the sides give way to the top and bottom bands.
  S.FillRect({R.Left + a, R.Top, R.Right - a, R.Top + T}, Color, Weight);
  S.FillRect({R.Left + a, R.Bottom - T, R.Right - a, R.Bottom}, Color, Weight);
  S.FillRect({R.Left, R.Top + a, R.Left + k, R.Bottom - a}, Color, Weight);
  S.FillRect({R.Right - k, R.Top + a, R.Right, R.Bottom - a}, Color, Weight);
  if (T > a) {
    S.FillRect({R.Left + a, R.Top + T, R.Left + T, R.Bottom - T}, Color, Weight);
    S.FillRect({R.Right - T, R.Top + T, R.Right - a, R.Bottom - T}, Color, Weight);
  }
  if (a == 0) return;
  const TCorners c = CornersOf(R, a, RoundTL, RoundTR, RoundBL, RoundBR);
  const TRect arms[4][2] = {
      {{R.Left, R.Top, R.Left + a, R.Top + k}, {R.Left, R.Top + k, R.Left + k, R.Top + a}},
      {{R.Right - a, R.Top, R.Right, R.Top + k}, {R.Right - k, R.Top + k, R.Right, R.Top + a}},
      {{R.Left, R.Bottom - k, R.Left + a, R.Bottom}, {R.Left, R.Bottom - a, R.Left + k, R.Bottom - k}},
      {{R.Right - a, R.Bottom - k, R.Right, R.Bottom}, {R.Right - k, R.Bottom - a, R.Right, R.Bottom - k}},
  };
  for (int i = 0; i < 4; ++i) {
    if (!S.ClipIntersects(c.Square[i])) continue;
    TClipScope clip(S, c.Square[i]);
    if (c.Round[i]) {
      FillDisc(S, Color, c.CX[i], c.CY[i], a + 1.0f, a + 1.0f - T, Weight / 256.0f);
    } else {
      S.FillRect(arms[i][0], Color, Weight);
      S.FillRect(arms[i][1], Color, Weight);
    }
  }
}

// ---- Gradient ramps --------------------------------------------------------------------

namespace {

void Channels(uint32_t Color, float Offset, float Out[4]) {
  for (int k = 0; k < 4; ++k) Out[k] = Byte(Color, k) + (k < 3 ? Offset : 0.0f);
}

int16_t* Entries(TGradientRamp& Ramp, int First) { return reinterpret_cast<int16_t*>(Ramp[First]); }

}  // namespace

void WriteGradient(TGradientRamp& Ramp, uint32_t Color1, uint32_t Color2, float Shape, int Flags) {
  float a[4], b[4];
  Channels(Color1, 0, a);
  Channels(Color2, 0, b);
  BuildGradientRamp(Entries(Ramp, 0), 256, a, b, Shape, Flags);
}

void WriteGradient3(TGradientRamp& Ramp, uint32_t Color1, uint32_t Color2, uint32_t Color3, int Split, float Shape1,
                    float Shape2, int Flags) {
  Split = std::clamp(Split, 0, 256);
  float a[4], b[4], c[4];
  Channels(Color1, 0, a);
  Channels(Color2, 0, b);
  Channels(Color3, 0, c);
  if (Split > 0) BuildGradientRamp(Entries(Ramp, 0), Split, a, b, Shape1, Flags);
  if (Split < 256) BuildGradientRamp(Entries(Ramp, Split), 256 - Split, b, c, Shape2, Flags);
}

void WriteShadeGradient(TGradientRamp& Ramp, uint32_t Color, int Flags, float From, float To, float Shape) {
  float a[4], b[4];
  Channels(Color, From, a);
  Channels(Color, To, b);
  BuildGradientRamp(Entries(Ramp, 0), 256, a, b, Shape, Flags);
}

void WriteShadeGradientFrom(TGradientRamp& Ramp, uint32_t Color, int Start, float From, float To, float Shape) {
  Start = std::clamp(Start, 0, 255);
  float a[4], b[4];
  Channels(Color, From, a);
  Channels(Color, To, b);
  BuildGradientRamp(Entries(Ramp, Start), 256 - Start, a, b, Shape, 2);
  for (int i = 0; i < Start; ++i) std::copy(Ramp[Start], Ramp[Start] + 4, Ramp[i]);
}

}  // namespace vantor
