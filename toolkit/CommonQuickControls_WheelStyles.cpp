// How a TVectorWheel draws: the geometry of one paint, then pause marks, rail (with its
// fill and ruler ticks), gear (outline, shadow, textured body), the ring around the cap,
// the cap's shadow, the cap and the pointer, each in the style chosen for it. A pass
// without a bitmap only measures how far the drawing reaches beyond the bounds. What does
// not depend on the value is kept between paints and replayed (the cached groups below).
//
// Coordinates: bitmap primitives (FillDisc, DrawLine...) take pixel-centre coordinates,
// paths of the rasterizer take pixel-square coordinates, half a pixel further; every
// figure here is relative to the centre, so only the centre differs (CX, CY against
// QX, QY).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "companions/rasterizer/RasterObject.h"
#include "graphics/DIBVector.h"
#include "platform/QuickDispMetrics.h"
#include "toolkit/CommonQuickControls.h"
#include "toolkit/CommonQuickControls_Wheels_p.h"

namespace vantor {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Half the diagonal of a pixel, sqrt(2) / 2. Rings that lie under a body start this far inside the
// body's edge, so that the two antialiased edges overlap and the background does not shine through
// between them.
constexpr double kHalfDiag = 0.70710678118;
constexpr float kFillHalfWidth = 0.23561946f;  // 13.5 degrees

// Rounds in the current floating-point mode, by default to nearest with ties to even: 2.5 gives 2
// and 3.5 gives 4. Geometry and drawing both round through this, so radii worked out in two places
// agree.
int Rnd(double v) { return static_cast<int>(std::nearbyint(v)); }
int R8(vcl::TColor c) { return c & 255; }
int G8(vcl::TColor c) { return (c >> 8) & 255; }
int B8(vcl::TColor c) { return (c >> 16) & 255; }
// Packs red low. Each channel is clamped first, so callers may hand in sums below 0 or above 255,
// and the top byte of the result is 0.
vcl::TColor RGB3(int r, int g, int b) {
  return std::clamp(r, 0, 255) | (std::clamp(g, 0, 255) << 8) | (std::clamp(b, 0, 255) << 16);
}

}  // namespace

// ---- Colour rules ----------------------------------------------------------------------

double WheelLuma(vcl::TColor C) { return 0.299 * R8(C) + 0.587 * G8(C) + 0.114 * B8(C); }

// A negative D darkens. Channels saturate one by one, so a large D also shifts the hue: (200, 100,
// 0) plus 80 gives (255, 180, 80).
vcl::TColor WheelBrighten(vcl::TColor C, int D) { return RGB3(R8(C) + D, G8(C) + D, B8(C) + D); }

// W is the share of A out of 256: 256 gives A, 0 gives B. The division truncates towards zero, so
// the two directions differ by one: 255 over 0 at 128 gives 127, 0 over 255 at 128 gives 128.
vcl::TColor WheelMix(vcl::TColor A, vcl::TColor B, int W) {
  auto ch = [&](int a, int b) { return b + (a - b) * W / 256; };
  return RGB3(ch(R8(A), R8(B)), ch(G8(A), G8(B)), ch(B8(A), B8(B)));
}

// Darkens by 80/256 of the colour's own luma, so dark rails lose less than light ones. A grey of
// 200 loses int(62.5) = 62 and becomes 138.
vcl::TColor WheelRailShade(vcl::TColor Rail) { return WheelBrighten(Rail, -int(WheelLuma(Rail) * 80 / 256)); }

// H is in turns, not degrees, and wraps, so callers need not reduce it; S and L run from 0 to 1.
// For H = 0, S = 1, L = 0.5 the code gets q = 1 and p = 0: red reads the curve at 1/3 and gets q,
// green at 0 gets p, blue at 2/3 gets about p, which is pure red.
vcl::TColor WheelHSLToColor(double H, double S, double L) {
  auto hue = [](double p, double q, double t) {
    t -= std::floor(t);
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  if (S <= 0) return RGB3(Rnd(L * 255), Rnd(L * 255), Rnd(L * 255));
  const double q = L < 0.5 ? L * (1 + S) : L + S - L * S, p = 2 * L - q;
  return RGB3(Rnd(hue(p, q, H + 1.0 / 3) * 255), Rnd(hue(p, q, H) * 255), Rnd(hue(p, q, H - 1.0 / 3) * 255));
}

// Lifts the colour by 112/256 of its luma, then multiplies its HSL lightness by 1.5 with 1 as the
// ceiling, keeping hue and saturation. A grey of 60 is lifted by int(26.25) = 26 to 86 and ends at
// 129; a grey of 120 rises to 172 and then hits the ceiling, white.
vcl::TColor WheelHighlightColor(vcl::TColor GearOut) {
  const vcl::TColor b = WheelBrighten(GearOut, int(WheelLuma(GearOut) * 112 / 256));
  const double r = R8(b) / 255.0, g = G8(b) / 255.0, bl = B8(b) / 255.0;
  const double mx = std::max({r, g, bl}), mn = std::min({r, g, bl});
  double h = 0, s = 0, l = (mx + mn) / 2;
  // A grey has no hue and its spread of 0 would be a divisor below. It keeps h = s = 0, which
  // WheelHSLToColor answers with a plain grey.
  if (mx > mn) {
    const double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // The strongest channel picks the sector of the colour circle, counted in sixths. In the red
    // sector 6 is added when blue exceeds green, so that h does not turn negative before it is
    // divided into turns.
    if (mx == r)
      h = (g - bl) / d + (g < bl ? 6 : 0);
    else if (mx == g)
      h = (bl - r) / d + 2;
    else
      h = (r - g) / d + 4;
    h /= 6;
  }
  return WheelHSLToColor(h, s, std::min(1.0, l * 1.5));
}

// Equal luma counts as lighter. With Up = 48 and Down = 32 a lighter colour gains 12 per channel
// and a darker one loses 8.
vcl::TColor WheelContrastColor(vcl::TColor C, vcl::TColor Background, int Up, int Down) {
  // Lighter colours are lifted by Up, darker ones lowered by Down (quarter steps), so
  // that an outline always stands apart from what lies behind it.
  const bool lighter = WheelLuma(C) >= WheelLuma(Background);
  return WheelBrighten(C, lighter ? Up / 4 : -Down / 4);
}

// ---- Geometry --------------------------------------------------------------------------

namespace {

// The gear's radii at the current FXLevel, made by TPainter::GearFigures and used by both the
// measuring pass and the drawing, so that the measured reach fits what is drawn.
struct TGearFigures {
  double V = 0;      // base radius of the body
  double W = 0;      // outline width
  double D = 0;      // DentSize x Rg
  bool Plain = true; // drawn as a plain circle
};


}  // namespace

struct TWheelPaintContext {
  const TVectorWheel& W;
  const TDispMetrics& M;
  TWheelGeometry G;
  TGearFigures Gear;
  double LW, TL, HL;
  double X;  // FXLevel
};

namespace {

// Tries the canvas's own metrics, then the process default, then a default-built object, so
// callers get a usable reference even for a knob without a canvas. TPainter keeps this reference
// for the whole paint.
TDispMetrics& MetricsOf(const TVectorWheel& w) {
  TDispMetrics* m = w.QuickCanvas() ? w.QuickCanvas()->DispMetrics : nullptr;
  if (!m) m = DefaultMetrics;
  static TDispMetrics fallback;
  return m ? *m : fallback;
}

}  // namespace

// Works from the outside in: rail radius, gear radius limited by the rail, cap base, cap radius
// shrunk by the hover level, the ring around the cap, then the pointer's and the fill's angles.
// Each step uses the figures before it, so the order matters. It reads the wheel and changes
// nothing; TPainter takes its figures from here.
TWheelGeometry WheelGeometryOf(const TVectorWheel& w) {
  const TDispMetrics& m = MetricsOf(w);
  TWheelGeometry g;
  const double LW = m.LineWidthF, TL = m.ThinLineWidthF, X = w.FXLevel();
  g.CX = w.CentreX();
  g.CY = w.CentreY();
  g.R = w.Radius();
  const double R = g.R;
  const bool gear = w.GearStyle() != VWG_None;
  double cap = 0;  // rail radius bound for the gear
  switch (w.RailStyle()) {
    case VWR_Gauge:
    case VWR_FlatGauge:
    case VWR_RulerInDezor:
      g.K = R - TL;
      cap = g.K - 2 * LW;
      break;
    case VWR_Line: {
      double wl = 0.05 * R;
      // The line is 5% of the radius, from 1 pixel up to twice the line width, and K is its inner
      // edge. With LW = 1, R = 15 gives 0.75, raised to 1, so K = 14; R = 30 gives 1.5, rounded to
      // 2, so K = 28. The lower limit is tested first and wins if the two limits cross.
      wl = wl < 1 ? 1 : wl > 2 * LW ? 2 * LW : wl;
      g.K = R - Rnd(wl);
      cap = g.K - 2 * LW;
      break;
    }
    case VWR_None:
      g.K = R;
      // Without a rail nothing bounds the gear, so GearSize alone decides; the huge figure makes
      // the minimum below have no effect.
      cap = 1e9;
      break;
    default:
      // The ruler's radius is 14/15 of R, but 1 pixel to two line widths inside the rim. R = 30
      // with LW = 1 gives 28. The clamp needs LW of at least 0.5, or its bounds would cross.
      g.K = std::clamp<double>(Rnd(14 * R / 15), R - 2 * LW, R - 1);
      cap = g.K - 2 * LW;
      break;
  }
  // Rounded first and limited after. For a gauge with R = 15 and LW = TL = 1, K is 14 and the
  // bound 12; a GearSize of 0.9 asks for 12.6, rounded to 13, and is cut to 12, which leaves two
  // line widths of rail in view.
  g.Rg = std::min<double>(Rnd(g.K * w.GearSize()), cap);
  g.E = std::max(0.9 * LW, 1.4);
  // A plain gear has no outline, so its body may use that width. GearFigures makes the same choice
  // for its W.
  const double wOut = w.GearTexture() == VWGT_Plain ? 0 : LW;
  const double d = w.DentSize() * g.Rg;
  if (!gear) {
    g.Zb = g.Rg * w.CapSize();
    // Without a gear the cap itself reacts to hover and press by shrinking. With Zb = 12, DentSize
    // = 0.1 and a full effect it goes from 12 to 12 - Rnd(1.2) = 11.
    g.Rc = Rnd(g.Zb) - Rnd(g.Zb * w.DentSize()) * X;
  } else {
    switch (w.GearStyle()) {
      case VWG_Smooth: {
        // The same body radius that GearFigures works out for the smooth gear; the cap takes 80%
        // of it. If one formula changes, the other has to follow, or cap and gear drift apart.
        const double v = Rnd(g.Rg - 2 * d / 3) - wOut;
        g.Zb = 0.8 * v * w.CapSize();
        if (w.GearTexture() != VWGT_Plain) g.Zb = Rnd(g.Zb);
        g.Rc = g.Zb;
        break;
      }
      case VWG_Cog: {
        const double e = std::clamp<double>(w.DentSize(), 0, 0.75);
        // Half the depth of a cog's teeth. GearFigures and GearPath repeat this expression with
        // the same limit of 0.75, and the three have to stay equal.
        const double c = Rnd(e * g.Rg / 2);
        g.Zb = (Rnd(g.Rg - c) - wOut) * w.CapSize() - c;
        if (w.GearTexture() != VWGT_Plain) g.Zb = Rnd(g.Zb);
        // The teeth grow with the square of the hover level and the cap gives way by 0.6 of their
        // height. With c = 2 and a full effect the teeth are 4 high and the cap shrinks by 2.4.
        g.Rc = g.Zb - 0.3 * 2 * (2 * X * X * c);
        break;
      }
      default: {
        g.Zb = (g.Rg - wOut - d) * w.CapSize();
        if (w.GearTexture() != VWGT_Plain) g.Zb = Rnd(g.Zb);
        g.Rc = g.Zb - (w.DentGap() + 1) * X * d / 2;
        break;
      }
    }
  }
  // The ring reaches a little under the cap's edge and a little beyond it. With LW = 1 the rim E
  // is 1.4, so with a gear it runs from Rc - 1.87 to Rc + 0.79, and without one from Rc - 1.74 to
  // Rc + 0.46. Ri is also what the caps derive their rim and face radii from.
  if (gear) {
    g.RingOuter = g.Rc + 19.0 / 24;
    g.Ri = g.Rc - 1.0 / 6 - LW - g.E / 2;
  } else {
    g.RingOuter = g.Rc + 0.125 + 1.0 / 3;
    g.Ri = g.Rc + 0.125 - 1.0 / 6 - LW - g.E / 2;
  }
  // Taken from DisplayPosition, not from Value, so pointer and fill glide along while the display
  // is catching up.
  g.P = w.AngleOf(w.DisplayPosition());
  // Pointer span.
  g.PointerOnCap = !gear || w.VectorOptions().Contains(vwPointerOnCap);
  if (g.PointerOnCap) {
    g.SpanFrom = 0;
    g.SpanTo = g.Ri;
    // The chrome and colour ring caps work out this outer radius, and the inner edge of their rim,
    // again in Cap. The pointer stops half a pixel or more inside that rim, so a change to the rim
    // there needs the same change here.
    const double ro = g.Ri + g.E / 2 + 0.5;
    switch (w.CapStyle()) {
      case VWC_Bevelled: g.SpanFrom = 0.31 * (g.Rc - LW); break;
      case VWC_Nothing:
      case VWC_GearOutline: g.SpanTo = g.Rc + 5.0 / 6 * LW; break;
      case VWC_Chrome2:
      case VWC_Chrome5: g.SpanTo = ro - Rnd(0.5 + std::max(0.06 * g.Rc, 2 * LW)) - 0.5; break;
      case VWC_ColorRing: g.SpanTo = ro - (X + 4.0 / 3) * LW - 0.5 - LW; break;
      case VWC_BevelledDezor: g.SpanFrom = 0.71 * (g.Rc - LW); break;
      default: break;
    }
  } else {
    // Off the cap, the pointer lies on the gear: from just under the cap's edge out to the rail.
    g.SpanFrom = g.Rc - LW / 2;
    g.SpanTo = g.K;
  }
  // A tenth of the pointer's length, held close to one line width, plus half a pixel for the soft
  // edge. A span of 12 with LW = 1 gives 1.2, cut to 1.17, plus 0.5 = 1.67.
  g.PointerHalfWidth = std::clamp(0.1 * (g.SpanTo - g.SpanFrom), 5.0 / 6 * LW, 7.0 / 6 * LW) + 0.5;
  // Fill range.
  const double sa = w.StartAngle(), ea = w.EndAngle();
  const TWheelOptions o = w.Options();
  g.HasFill = true;
  // A closed endless circle has no start to fill from, so a wedge of 27 degrees centred on the
  // pointer is shown instead. An endless knob with a gap falls through to the ordinary cases
  // below.
  if (o.Contains(wwEndless) && sa == ea) {
    g.FillFrom = g.P - kFillHalfWidth;
    g.FillTo = g.P + kFillHalfWidth;
  } else if (o.Contains(wwCentered)) {
    // Fills from the middle of the range to the pointer. FillFrom can therefore lie on either side
    // of FillTo, which is why InRange sorts its two ends and PiePath takes extents of both signs.
    g.FillFrom = w.AngleOf(0.5);
    g.FillTo = g.P;
  } else if (o.Contains(wwRight)) {
    g.FillFrom = g.P;
    // Angles fall as the value rises, so the range runs from StartAngle down to EndAngle less one
    // turn. GaugeRail ends its body at the same angle.
    g.FillTo = ea - 2 * kPi;
  } else {
    g.FillFrom = sa;
    g.FillTo = g.P;
  }
  return g;
}

// ---- The painter -----------------------------------------------------------------------

namespace {

// Colours as the two kinds of drawing take them: the rasterizer red-low with straight
// alpha, the bitmap primitives blue-low and opaque (their alpha is a separate argument).
uint32_t RC(vcl::TColor c, int a = 255) { return (uint32_t(c) & 0xFFFFFF) | (uint32_t(a) << 24); }
TDIBColor DC(vcl::TColor c) { return 0xFF000000u | (uint32_t(R8(c)) << 16) | (uint32_t(G8(c)) << 8) | B8(c); }
constexpr TDIBColor kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// Gradient ramps are written by the thousand while knobs animate, always from the
// same few recipes; writing one costs far more than copying it, so the last ramps made
// are kept (by every argument that shapes them) and copied into the rasterizer. The
// bevelled cap's highlight alone takes some 75 ramps over a knob's turn (192 KiB for
// all entries).
class TRampCache {
 public:
  enum TKind : uint32_t { Shade, Two, Three };
  // The arguments of a ramp. Fields that a kind does not use have to be filled with the same value
  // each time (the helpers in TPainter pass 0), or equal ramps would take up several entries.
  struct TKey {
    uint32_t Kind, C1, C2, C3;
    int32_t Split, Flags;
    float A, B, C;
    bool operator==(const TKey&) const = default;
  };
  // Searches all entries, and on a miss overwrites them in turn, whether used lately or not. The
  // reference stays good until a later miss comes round to the same entry, so the caller has to
  // copy the ramp at once, as TPainter::Ramp does.
  const TGradientRamp& Get(const TKey& k) {
    for (TEntry& e : entries_)
      if (e.Used && e.Key == k) return e.Ramp;
    TEntry& e = entries_[next_];
    next_ = (next_ + 1) % kSize;
    e.Key = k;
    e.Used = true;
    // Kind decides which fields mean something: a shade takes one colour and three floats, a
    // two-colour ramp one shape, a three-colour ramp the split and two shapes.
    switch (k.Kind) {
      case Shade: WriteShadeGradient(e.Ramp, k.C1, k.Flags, k.A, k.B, k.C); break;
      case Two: WriteGradient(e.Ramp, k.C1, k.C2, k.A, k.Flags); break;
      default: WriteGradient3(e.Ramp, k.C1, k.C2, k.C3, k.Split, k.A, k.B, k.Flags); break;
    }
    return e.Ramp;
  }

 private:
  static constexpr int kSize = 96;
  struct TEntry {
    TKey Key{};
    bool Used = false;
    TGradientRamp Ramp;
  };
  TEntry entries_[kSize];
  int next_ = 0;
};

// Built at first use and shared by all knobs. No lock guards it, so painting has to stay on one
// thread.
TRampCache& Ramps() {
  static TRampCache cache;
  return cache;
}

// ---- Cached groups of drawing -------------------------------------------------------------
//
// Most of a knob is drawn the same way whatever its value: the rail's outline and body,
// the ring around the cap, its shadow and most caps (of the bevelled one its base). A
// group of such operations is drawn once into a scratch bitmap, one operation at a time,
// and kept as what each operation does to each pixel; later paints replay that per pixel
// over whatever lies beneath, with the very arithmetic the drawing uses, so the result
// is the same bytes.
//
// Two kinds of operation are kept: a rasterizer path (premultiplied source-over of one
// source pixel, which is what the path leaves on a cleared buffer; the painter draws
// through a forwarding rasterizer that takes each path's pixels as it is drawn) and a
// bitmap primitive of one opaque colour (d + (c - d) x w / 256, floored, per channel; its
// weights are caught by accessors of the scratch bitmap). Anything else (an additive
// mode, pixels written some other way) leaves the group to be drawn directly. A pixel
// that an operation overwrites outright keeps only its final value; the others keep the
// values of the operations that touch them.

// The rasterizer's source-over: s + d x (255 - alpha of s) / 255, rounded to nearest, two
// channels at a time.
inline uint32_t Div255Lanes(uint32_t x) {
  // Each 16-bit lane gets x + 128 plus its own high byte, then drops the low byte, which is x /
  // 255 rounded. For 100 x 128 = 12800: 12928 + 50 = 12978, and its high byte is 50. The largest
  // product, 255 x 255, ends at 65407, so no lane carries into its neighbour.
  x += 0x00800080u;
  return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}
inline uint32_t RasterOver(uint32_t d, uint32_t s) {
  // The two early returns give what the formula would give, only faster. Because s is
  // premultiplied, no channel exceeds its alpha and the sum below cannot pass 255:
  // half-transparent black 0x80000000 over opaque white gives 0xFF7F7F7F.
  if ((s >> 24) == 255) return s;
  if (s == 0) return d;
  const uint32_t inv = 255 - (s >> 24);
  return s + (Div255Lanes((d & 0x00FF00FFu) * inv) | (Div255Lanes(((d >> 8) & 0x00FF00FFu) * inv) << 8));
}
// The bitmap primitives' blend of an opaque colour at weight w (0..256).
inline uint32_t WeightOver(uint32_t d, uint32_t c, int w) {
  if (w <= 0) return d;
  uint32_t r = 0;
  for (int k = 0; k < 32; k += 8) {
    const int dk = (d >> k) & 255, ck = (c >> k) & 255;
    // The shift floors, also for negative differences, where a division would truncate. From 101
    // towards 0 at weight 128 the step is -50.5, floored to -51, giving 50. Replay has to round
    // exactly like the bitmap's own blend, or cached and direct paints would differ by one.
    r |= uint32_t(std::clamp(dk + (((ck - dk) * w) >> 8), 0, 255)) << k;
  }
  return r;
}

// Everything a group's drawing depends on, as exact doubles.
class TGroupKey {
 public:
  // Values past the limit are counted but not stored. An overlong key is then not Valid, and its
  // group is drawn directly instead of being mistaken for another one.
  TGroupKey& operator<<(double v) {
    if (n_ < kMax) v_[n_] = v;
    ++n_;
    return *this;
  }
  bool Valid() const { return n_ <= kMax; }
  // Compares the bits of the doubles, so 0 and -0 count as different. That costs a capture at
  // worst and cannot mix up two looks.
  bool operator==(const TGroupKey& o) const {
    return n_ == o.n_ && std::memcmp(v_, o.v_, sizeof(double) * std::min(n_, kMax)) == 0;
  }

 private:
  // The longest key today is the cap group's: 6 values from Key and 18 of its own, 24 in all. The
  // gauge rail uses 15.
  static constexpr int kMax = 32;
  double v_[kMax] = {};
  int n_ = 0;
};

// One captured group. CaptureGroup sets Key and Box and calls Compile once; after that, paints
// only call Apply. The program is a flat list of 32-bit words: a head for each run, a mask for
// runs of blended pixels, then the values.
class TDrawGroup {
 public:
  enum TKind : uint8_t { Raster, Weighted };
  TGroupKey Key;
  TRect Box;            // in the knob's coordinates
  bool Usable = false;  // false: drawn directly every time
  uint64_t LastUse = 0;

  // Counts capacity, the memory really held, since the cache's size limit is judged by this
  // figure.
  size_t Bytes() const {
    return sizeof(*this) + program_.capacity() * sizeof(uint32_t) + kinds_.capacity() + colors_.capacity() * 4;
  }
  // Larger than this, a group is drawn directly (a huge knob would crowd out the rest).
  static constexpr size_t kMaxBytes = 128u << 10;

  // Turns the layers (one value per pixel of Box for each operation) into the program:
  // per row, runs of pixels with their final values (an operation overwrote them) and
  // runs of pixels touched by the same operations, with those operations' values (a
  // second word names them).
  void Compile(const std::vector<TKind>& Kinds, const std::vector<uint32_t>& Colors,
               const std::vector<std::vector<uint32_t>>& Layers) {
    kinds_ = Kinds;
    colors_ = Colors;
    program_.clear();
    // An operation is one bit of the 32-bit run mask, hence the limit; CaptureGroup refuses groups
    // with more operations before it gets here.
    const int bw = Box.Width(), ops = std::min(int(Kinds.size()), 32);
    std::vector<uint32_t> run;
    for (int y = 0; y < Box.Height(); ++y) {
      int runKind = 0, runX = 0, count = 0;
      uint32_t runMask = 0;
      auto flush = [&] {
        if (count) {
          // The head packs the kind in bits 0 and 1 and gives x, y and the count 10 bits each.
          // Kind 2 at x = 5, y = 3 with 4 pixels is 2 + 20 + 12288 + 16777216. A box wider or
          // higher than 1023 would overflow these fields; Paint allows 512 at most.
          program_.push_back(uint32_t(runKind) | uint32_t(runX) << 2 | uint32_t(y) << 12 | uint32_t(count) << 22);
          if (runKind == kVaried) program_.push_back(runMask);
          program_.insert(program_.end(), run.begin(), run.end());
        }
        run.clear();
        count = 0;
      };
      for (int x = 0; x < bw; ++x) {
        const size_t i = size_t(y) * bw + x;
        // The last operation that covers this pixel completely: an opaque path pixel or a full
        // weight. What was drawn before it, and whatever lies beneath the knob, no longer shows.
        int fixedFrom = -1, kind = 0;
        uint32_t mask = 0;
        for (int k = 0; k < ops; ++k) {
          const uint32_t v = Layers[k][i];
          if (!v) continue;
          kind = kVaried;
          mask |= 1u << k;
          if (Kinds[k] == Raster ? (v >> 24) == 255 : v >= 256) fixedFrom = k;
        }
        // Clearing the mask lets neighbouring final pixels share one run even when different
        // operations made them.
        if (fixedFrom >= 0) kind = kFixed, mask = 0;
        // A run ends where the kind or the set of operations changes and at an untouched pixel.
        // Untouched pixels are not stored at all.
        if (kind != runKind || mask != runMask || !kind) flush();
        if (!kind) continue;
        if (!count) runKind = kind, runX = x, runMask = mask;
        ++count;
        if (kind == kFixed) {
          uint32_t r = 0;
          // Starts at the covering operation, so the 0 in r has no effect, and blends the later
          // ones over it. A layer value of 0 leaves r as it is, so operations that missed the
          // pixel need no test.
          for (int k = fixedFrom; k < ops; ++k) r = Step(k, r, Layers[k][i]);
          run.push_back(r);
        } else {
          // The values of one pixel lie side by side in drawing order; Apply steps through them
          // with a stride of the number of operations.
          for (int k = 0; k < ops; ++k)
            if (mask >> k & 1) run.push_back(Layers[k][i]);
        }
      }
      flush();
    }
    // Without this the spare room left by growing would count in Bytes and could push a group over
    // its limit.
    program_.shrink_to_fit();
  }

  // Replays the group on the pixels of S inside Clip (origin-relative, within Box).
  void Apply(TDIBSurface& S, const TRect& Clip) const {
    for (size_t p = 0; p < program_.size();) {
      const uint32_t head = program_[p++];
      const int kind = head & 3, count = int(head >> 22);
      const int x = Box.Left + int((head >> 2) & 1023), y = Box.Top + int((head >> 12) & 1023);
      const uint32_t mask = kind == kVaried ? program_[p++] : 0;
      int ops = 0, which[32];
      // Lists the set bits from the lowest up, which is the order in which the operations were
      // drawn. Blends do not commute, so this order has to be kept.
      for (uint32_t m = mask; m; m &= m - 1) which[ops++] = __builtin_ctz(m);
      const uint32_t* v = &program_[p];
      // Moves to the next head before the clip tests, so that a run skipped by the clip does not
      // lose the place in the program.
      p += size_t(kind == kFixed ? 1 : ops) * count;
      if (y < Clip.Top || y >= Clip.Bottom) continue;
      // The part of the run inside the clip, counted from the run's first pixel. The pointer below
      // is that of the first pixel, which may lie outside the clip; only the pixels from..to are
      // touched.
      const int from = std::max(x, Clip.Left) - x, to = std::min(x + count, Clip.Right) - x;
      if (from >= to) continue;
      auto* px = reinterpret_cast<uint32_t*>(S.PixelAddress(x, y));
      if (kind == kFixed) {
        std::memcpy(px + from, v + from, 4 * size_t(to - from));
        continue;
      }
      if (ops == 1 && kinds_[which[0]] == Raster) {  // the common case: one path's edge or shade
        for (int j = from; j < to; ++j) {
          uint32_t d;
          std::memcpy(&d, px + j, 4);
          d = RasterOver(d, v[j]);
          std::memcpy(px + j, &d, 4);
        }
        continue;
      }
      for (int j = from; j < to; ++j) {
        uint32_t d;
        std::memcpy(&d, px + j, 4);
        const uint32_t* e = v + size_t(j) * ops;
        for (int k = 0; k < ops; ++k) d = Step(which[k], d, e[k]);
        std::memcpy(px + j, &d, 4);
      }
    }
  }

 private:
  enum : int { kFixed = 1, kVaried = 2 };
  // The single place where an operation's kind picks its arithmetic; both Compile and Apply go
  // through it. For either kind a value of 0 returns d unchanged.
  uint32_t Step(int k, uint32_t d, uint32_t v) const {
    return kinds_[k] == Raster ? RasterOver(d, v) : WeightOver(d, colors_[k], int(v));
  }
  std::vector<TKind> kinds_;
  std::vector<uint32_t> colors_;
  std::vector<uint32_t> program_;
};

// The groups of the knobs drawn lately, shared by every knob (knobs of one look share
// their groups), the least recently used going first past a count or a size.
class TDrawGroupCache {
 public:
  // Also finds groups marked as not usable. That is wanted: the entry remembers that capturing
  // this look failed, so it is not tried again at each paint.
  TDrawGroup* Find(const TGroupKey& k) {
    for (auto& g : groups_)
      if (g->Key == k) {
        g->LastUse = ++clock_;
        return g.get();
      }
    return nullptr;
  }
  // Takes ownership and hands back a plain pointer, good until a later Add evicts the group or
  // Clear is called. The groups are held by unique_ptr, so the pointer survives the vector growing
  // or closing up.
  TDrawGroup* Add(std::unique_ptr<TDrawGroup> g) {
    g->LastUse = ++clock_;
    groups_.push_back(std::move(g));
    TDrawGroup* added = groups_.back().get();
    for (;;) {
      if (groups_.size() <= kMaxGroups && Bytes() <= kMaxBytes) break;
      auto oldest = std::min_element(groups_.begin(), groups_.end(),
                                     [](auto& a, auto& b) { return a->LastUse < b->LastUse; });
      // The newcomer carries the highest clock value, so it is the oldest only when it is alone.
      // Stopping here keeps the returned pointer valid.
      if (oldest->get() == added) break;
      groups_.erase(oldest);
    }
    return added;
  }
  void Clear() { groups_.clear(); }
  size_t Bytes() const {
    size_t bytes = 0;
    for (auto& e : groups_) bytes += e->Bytes();
    return bytes;
  }

 private:
  // With 128 KiB as the limit for one group, at least four of the largest fit.
  static constexpr size_t kMaxGroups = 24, kMaxBytes = 512u << 10;
  std::vector<std::unique_ptr<TDrawGroup>> groups_;
  uint64_t clock_ = 0;
};

TDrawGroupCache& DrawGroups() {
  static TDrawGroupCache cache;
  return cache;
}
bool gDrawCache = true;

// Catches the weights bitmap primitives give the scratch bitmap while a group is drawn:
// one layer per colour, and a new one where a pixel would take a second weight (so that
// every pixel keeps the order of its blends).
struct TWeightRecorder {
  TRect Box;
  std::vector<std::vector<uint32_t>> Layers;
  std::vector<uint32_t> Colors;
  bool Failed = false;

  void Record(int X, int Y, int W, TDIBColor C) {
    // A pixel outside the box has no place in a layer, and the replay arithmetic holds for opaque
    // colours only. Either case marks the whole capture as failed, and the group is drawn
    // directly.
    if (X < Box.Left || X >= Box.Right || Y < Box.Top || Y >= Box.Bottom || (C >> 24) != 255) {
      Failed = true;
      return;
    }
    const size_t i = size_t(Y - Box.Top) * Box.Width() + (X - Box.Left);
    // A layer holds one weight per pixel. When two strokes of one colour give a pixel the weights
    // 100 and 60, the second goes to a new layer, because one blend of 160 would not give the same
    // bytes.
    if (Layers.empty() || Colors.back() != C || Layers.back()[i]) {
      Layers.emplace_back(size_t(Box.Width()) * Box.Height(), 0);
      Colors.push_back(C);
    }
    Layers.back()[i] = uint32_t(std::min(W, 256));
  }
};
// The bitmap's accessors are plain functions without a context argument, so the running capture is
// reached through this pointer. CaptureGroup sets it and clears it again, also when drawing
// throws.
TWeightRecorder* gRecorder = nullptr;
// Notes the weight and leaves the scratch pixel alone. Whatever colour then turns up in the
// scratch bitmap was written by a path or in a way that cannot be replayed, and TakeWeights relies
// on that to tell them apart.
void RecordBlend(TDIBSurface&, int X, int Y, int W, TDIBColor C) {
  if (gRecorder && W > 0) gRecorder->Record(X, Y, W, C);
}
void RecordSet(TDIBSurface&, int X, int Y, TDIBColor C) {
  if (gRecorder) gRecorder->Record(X, Y, 256, C);
}

// Draws or measures one knob and lives for that one call. The constructor works out the geometry
// and the colours; then PaintWheel calls either Measure, with no bitmap, or Paint. During a
// capture d_ and o_ point at the scratch bitmap, so the drawing methods have to go through these
// members and not keep copies across a Group call.
class TPainter {
 public:
  TPainter(TVectorWheel& w, TDIB* d) : w_(w), d_(d), m_(MetricsOf(w)) {
    g_ = WheelGeometryOf(w);
    LW = m_.LineWidthF, TL = m_.ThinLineWidthF, HL = m_.HalfLineScale, X = w.FXLevel();
    // Null in a measuring pass. The drawing methods that need paths test for it before their first
    // path call; the small path helpers mostly do not.
    o_ = d ? d->Rasterizer() : nullptr;
    cx = g_.CX, cy = g_.CY, qx = cx + 0.5, qy = cy + 0.5;
    const TWheelOptions opt = w.Options();
    disabled_ = opt.Contains(wwShowDisabled);
    // Fill colour.
    F = w.FillColor();
    // Resting on a pause mark suppresses the pressed colour: the fill stays in FillColor, which
    // tells the user that the value has snapped.
    const bool onPause = !w.IgnorePauses() && std::find(w.Pauses().begin(), w.Pauses().end(), w.Value()) !=
                                                  w.Pauses().end();
    if (X > 0 && !onPause) F = WheelMix(w.FillPressedColor(), w.FillColor(), Rnd(256 * X));
    F &= 0xFFFFFF;
    // Host code runs here, once for each painter, so also in a measuring pass. It comes after the
    // mixing, and the colour it leaves is what fill, lit marks, pointer and the caps that show the
    // fill colour all use.
    if (w.OnAdjustParams) w.OnAdjustParams(&w, F);
    // clNone as the pressed colour means the cap does not change colour. Otherwise the hover level
    // is the share of the pressed colour, so at 0.5 the two are mixed 128 to 128.
    C = w.CapPressedColor() == vcl::clNone ? w.CapColor() : WheelMix(w.CapPressedColor(), w.CapColor(), Rnd(256 * X));
    C &= 0xFFFFFF;
    Shade = WheelRailShade(w.RailColor());
    G = w.GearColor() & 0xFFFFFF;
    H = w.HighlightColor() & 0xFFFFFF;
    Out = w.GearOutColor() & 0xFFFFFF;
  }

  // Widens r, which has to hold the knob's plain bounds on entry; a second call on the same
  // rectangle would add the margin for the marks twice.
  void Measure(TRect& r) {
    const int marks = w_.PauseMarksShown();
    if (marks) {
      // Adding just under a half before rounding works as rounding up that leaves whole numbers
      // alone: 3.2 becomes 4, 3.0 stays 3. The margin is the 2 LW between knob and marks plus the
      // size of a mark.
      const int grow = Rnd(2 * LW + MarkSize() + 0.49999997);
      r = {r.Left - grow, r.Top - grow, r.Right + grow, r.Bottom + grow};
    }
    if (w_.CapShadowSize() > 0 && !NoCapShadow()) {
      const double rs = g_.Rc - LW;
      // CapShadow draws a lower half ellipse of this height, so only the bottom edge can move.
      // With Rc = 12, LW = 1 and a shadow size of 0.2 it reaches 11 x 1.2 = 13.2 below the centre.
      r.Bottom = std::max(r.Bottom, Rnd(cy + (1 + w_.CapShadowSize()) * rs + 0.5));
    }
    if (w_.GearStyle() != VWG_None && w_.GearShadowSize() > 0) {
      const TGearFigures gf = GearFigures();
      const double z = 0.5 * w_.GearShadowSize();
      // The shadow is the gear stretched about its top edge, so its bottom is that top plus the
      // stretched height, with 2 D as room for the teeth. Gear shortens the shadow while pressed;
      // the full length is taken here, so the outside rectangle holds in both states.
      r.Bottom = std::max(r.Bottom, Rnd(cy - gf.V + 2 * (gf.V + gf.W + gf.D * 2) * (1 + z) + 0.5));
    }
  }

  // Groups are replayed only onto normal 32-bit pixels clipped inside the outside
  // rectangle (the box they are drawn in); a paint that uses them gives the same bytes.
  void Paint(bool UseGroups) {
    const TRect box = w_.OutsideRect(), clip = d_->GetClipRect();
    // The clip has to lie within the box because Apply works out pixel addresses only from runs
    // inside the box. The 512 pixel limit keeps positions and counts within the 10-bit fields of a
    // run and bounds the scratch bitmap.
    groups_ = UseGroups && o_ && d_->NormalAccessors32() && !box.IsEmpty() && !clip.IsEmpty() &&
              Intersect(clip, box) == clip && box.Width() <= 512 && box.Height() <= 512;
    box_ = box;
    if (w_.PauseMarksShown() == 2) PauseMarks();
    // From here on each part covers the one before, back to front: rail, gear, ring and shadow,
    // cap, pointer.
    Rail();
    if (w_.GearStyle() != VWG_None) Gear();
    // CapGroup has already drawn the ring and the shadow. When it returns false the cap itself
    // depends on the pointer and is drawn here. The bevelled cap is in between: its base came with
    // the group and the highlight is laid over it now.
    if (!CapGroup())
      Cap();
    else if (w_.CapStyle() == VWC_Bevelled)
      BevelledHighlight();
    Pointer();
  }

 private:
  // ---- helpers ----
  double PX(double r, double a) const { return qx + r * std::cos(a); }
  // Minus, because y grows downwards on the bitmap while angles grow anticlockwise.
  double PY(double r, double a) const { return qy - r * std::sin(a); }
  float FX(double r, double a) const { return static_cast<float>(cx + r * std::cos(a)); }
  float FY(double r, double a) const { return static_cast<float>(cy - r * std::sin(a)); }
  void Reset() {
    if (o_) o_->ops->ResetPath(o_);
  }
  void Move(double r, double a) { o_->ops->MoveTo(o_, PX(r, a), PY(r, a)); }
  void Line(double r, double a) { o_->ops->LineTo(o_, PX(r, a), PY(r, a)); }
  // An arc about the centre from the current point to angle B at radius r; positive
  // extents turn clockwise on screen (decreasing angles).
  void Arc(double r, double extent, double b) {
    // Only the sign of the extent and whether it passes half a turn matter; the end point comes
    // from b and the start is the current point, so a Move or Line has to come first. An arc of a
    // full turn would start and end at one point and vanish, which is why PiePath handles that
    // case with an ellipse.
    o_->ops->ArcTo(o_, r, r, 0, std::fabs(extent) > kPi ? 1 : 0, extent > 0 ? 1 : 0, PX(r, b), PY(r, b));
  }
  void Fill(uint32_t rc) {
    o_->ops->SetFillColor(o_, rc);
    o_->ops->DrawPath(o_, 0);
  }
  // The pie from angle A to B at radius r, closed through the centre (a full circle when
  // the range covers the whole turn).
  void PiePath(double r, double a, double b) {
    Reset();
    const double ext = a - b;
    // The small allowance catches a full turn that rounding has left a hair short, which would
    // otherwise become an arc with almost equal ends.
    if (std::fabs(ext) >= 2 * kPi - 1e-6) {
      o_->ops->AddEllipse(o_, qx, qy, r, r, 1);
      return;
    }
    o_->ops->MoveTo(o_, qx, qy);
    Line(r, a);
    Arc(r, ext, b);
    o_->ops->ClosePath(o_);
  }
  void Disc(double r) {
    Reset();
    o_->ops->AddEllipse(o_, qx, qy, r, r, 1);
  }
  // Index 0 is the ramp of the line paint and 1 that of the fill paint. The ramp is copied at
  // once, since the cache may reuse the entry later.
  void Ramp(const TRampCache::TKey& k, int index) {
    if (!o_) return;
    if (auto* r = reinterpret_cast<TGradientRamp*>(o_->ops->GradientRamp(o_, index)))
      std::memcpy(r, &Ramps().Get(k), sizeof(TGradientRamp));
  }
  void Shade1(vcl::TColor c, int flags, double from, double to, double shape, int index) {
    Ramp({TRampCache::Shade, RC(c), 0, 0, 0, flags, float(from), float(to), float(shape)}, index);
  }
  void Grad(uint32_t c1, uint32_t c2, float shape, int flags, int index) {
    Ramp({TRampCache::Two, c1, c2, 0, 0, flags, shape, 0, 0}, index);
  }
  void Grad3(uint32_t c1, uint32_t c2, uint32_t c3, int split, float shape1, float shape2, int flags, int index) {
    Ramp({TRampCache::Three, c1, c2, c3, split, flags, shape1, shape2, 0}, index);
  }
  void Linear(double x1, double y1, double x2, double y2, int index) {
    o_->ops->SetLinearGradient(o_, x1, y1, x2, y2, index);
  }
  void LinearDown(double y1, double y2, int index) { Linear(qx, qy + y1, qx, qy + y2, index); }
  void Radial(double x, double y, double r, double factor, int index) {
    o_->ops->SetRadialGradient(o_, x, y, r, 0, 0, factor, index);
  }
  void SimpleRadial(double x, double y, double r, int index) { o_->ops->SetSimpleRadialGradient(o_, x, y, r, index); }
  // Each use has to be switched back to normal before the next ordinary drawing. Inside a captured
  // group a mode change makes the capture unusable, so caps with additive shine are drawn directly
  // each time.
  void AddMode(bool on) { d_->SetPixelMode(on ? pmAdd : pmNormal); }

  // ---- groups of drawing kept between paints (public for the capture rasterizer) ----
 public:
  // The state of one running capture. Kinds, Colors and Layers run in parallel, one entry for each
  // operation in drawing order; a path has the colour 0 as a filler.
  struct TCapture {
    TDIB* Scratch;
    TRect Box;
    std::vector<TDrawGroup::TKind> Kinds;
    std::vector<uint32_t> Colors;
    std::vector<std::vector<uint32_t>> Layers;
    TWeightRecorder Recorder;
    bool Failed = false;
  };

  // The rasterizer a group is captured through: every operation goes on to the scratch
  // bitmap's own, and each one that draws becomes one operation of the group.
  struct TCaptureRaster {
    ::TRasterObject Object;  // first: what the painter calls
    ::TRasterObject* Inner;
    TPainter* Painter;
  };
  // The cast holds because Object is the first member of TCaptureRaster, so the pointer handed to
  // an operation is also the address of the whole proxy.
  static ::TRasterObject* Inner(::TRasterObject* o) { return reinterpret_cast<TCaptureRaster*>(o)->Inner; }
  static TPainter& PainterOf(::TRasterObject* o) { return *reinterpret_cast<TCaptureRaster*>(o)->Painter; }
  static const TRasterOps& CaptureOps();

  TGroupKey Key(int Group) const {
    TGroupKey k;
    // The group number keeps the rail's keys apart from the cap's. The box belongs to the key
    // because the runs are stored relative to it, the PPI because the scaled line widths depend on
    // it. Each group appends the rest of what its drawing reads.
    k << Group << box_.Left << box_.Top << box_.Right << box_.Bottom << (MainMetrics ? MainMetrics->PPI : 0);
    return k;
  }

  // Before a path is drawn: the primitives' weights caught since the last path become
  // their operations (a primitive that wrote pixels itself fails the group).
  void TakeWeights() {
    if (!capture_) return;
    TCapture& c = *capture_;
    // The recording accessors leave no pixels, and each path is cleared away after it is drawn. So
    // a pixel found here was written by a primitive directly, and no weight exists to replay it.
    if (ScratchToLayer(nullptr)) c.Failed = true;
    for (size_t k = 0; k < c.Recorder.Layers.size(); ++k) {
      c.Kinds.push_back(TDrawGroup::Weighted);
      c.Colors.push_back(c.Recorder.Colors[k]);
      c.Layers.push_back(std::move(c.Recorder.Layers[k]));
    }
    c.Recorder.Layers.clear();
    c.Recorder.Colors.clear();
  }

  // After a path is drawn: what it left in the scratch bitmap becomes its operation.
  void TakePath() {
    if (!capture_) return;
    std::vector<uint32_t> layer;
    // A path that left no pixel becomes no operation, which saves one of the 32 places.
    if (!ScratchToLayer(&layer)) return;
    capture_->Kinds.push_back(TDrawGroup::Raster);
    capture_->Colors.push_back(0);
    capture_->Layers.push_back(std::move(layer));
  }

  // Moves the scratch pixels into Layer (when given) and clears them; true when any was set.
  bool ScratchToLayer(std::vector<uint32_t>* Layer) {
    const TRect& b = capture_->Box;
    bool drawn = false;
    for (int y = b.Top; y < b.Bottom; ++y) {
      // The scratch bitmap's origin was moved by CaptureGroup, so it is addressed with the knob's
      // coordinates, like the real one.
      auto* row = reinterpret_cast<uint32_t*>(capture_->Scratch->PixelAddress(b.Left, y));
      for (int x = 0; x < b.Width(); ++x) {
        // A premultiplied pixel of 0 has no effect when it is blended, so it can stand for "not
        // drawn".
        if (!row[x]) continue;
        if (Layer) {
          // The layer is allocated at the first pixel found, so a path that drew nothing costs no
          // memory.
          if (Layer->empty()) Layer->assign(size_t(b.Width()) * b.Height(), 0);
          (*Layer)[size_t(y - b.Top) * b.Width() + x] = row[x];
        }
        // The next path has to meet a cleared buffer: only over 0 does source-over leave exactly
        // the source pixel that the replay needs.
        row[x] = 0;
        drawn = true;
      }
    }
    return drawn;
  }

 private:
  // Draws a group of operations that do not depend on the value: replayed from the
  // cache when it is there, captured first when Capture allows it (steady states only,
  // so that an animation does not fill the cache), else drawn directly.
  template <class F>
  void Group(const TGroupKey& Key, bool Capture, F&& Draw) {
    // Groups are off when Paint found the bitmap or the clip unfit. The accessors are tested again
    // here because drawing since then may have changed the pixel mode.
    if (!groups_ || !Key.Valid() || !d_->NormalAccessors32()) return Draw();
    TDrawGroup* g = DrawGroups().Find(Key);
    if (!g) {
      // A look in mid-animation is not captured, but one that is already stored is still replayed.
      if (!Capture) return Draw();
      g = CaptureGroup(Key, Draw);
    }
    // An entry that is not usable marks a look that has to be drawn directly. On the first paint
    // of such a look Draw runs twice, once into the scratch bitmap and once here, so it must not
    // have side effects.
    if (!g || !g->Usable) return Draw();
    g->Apply(*d_, d_->GetClipRect());
  }

  template <class F>
  TDrawGroup* CaptureGroup(const TGroupKey& Key, F&& Draw) {
    auto g = std::make_unique<TDrawGroup>();
    g->Key = Key;
    g->Box = box_;
    TDIB scratch(box_.Width(), box_.Height(), 32, true);
    // Moves the origin so that Draw can use the same coordinates as on the real bitmap.
    scratch.MoveOrigin(-box_.Left, -box_.Top, 1);
    ::TRasterObject* so = scratch.Rasterizer();
    // Without a rasterizer or with a bitmap of the wrong size nothing can be captured. The empty
    // group is stored all the same, so that later paints do not try again.
    if (!so || scratch.Width() != box_.Width() || scratch.Height() != box_.Height())
      return DrawGroups().Add(std::move(g));
    scratch.ResetRasterTransform();
    // From here on the primitives report their weights instead of writing. Changing the pixel mode
    // would replace these accessors, and the check after drawing looks for that.
    scratch.BlendPixelProc = RecordBlend;
    scratch.SetPixelProc = RecordSet;
    TCapture c{&scratch, box_};
    c.Recorder.Box = box_;
    TCaptureRaster proxy{{&CaptureOps()}, so, this};
    TDIB* const d = d_;
    ::TRasterObject* const o = o_;
    // Swaps the painter's targets, so the same drawing code runs unchanged against the scratch
    // bitmap and the proxy.
    d_ = &scratch, o_ = &proxy.Object, capture_ = &c, gRecorder = &c.Recorder;
    auto restore = [&] { d_ = d, o_ = o, capture_ = nullptr, gRecorder = nullptr; };
    try {
      Draw();
      // Weights given after the last path have not been collected by any path operation yet;
      // without this call they would be lost.
      TakeWeights();
    } catch (...) {
      // The scratch bitmap and the proxy live on this stack frame, so the painter must not leave
      // here still pointing at them.
      restore();
      throw;
    }
    restore();
    // A changed mode, a refused weight or pixels set outside any operation: drawn
    // directly from now on.
    if (!c.Failed && !c.Recorder.Failed && c.Kinds.size() <= 32 && scratch.PixelMode() == pmNormal && scratch.BlendPixelProc == RecordBlend &&
        scratch.SetPixelProc == RecordSet) {
      g->Compile(c.Kinds, c.Colors, c.Layers);
      g->Usable = g->Bytes() <= TDrawGroup::kMaxBytes;
      // Too large to keep: the program is emptied, and the small entry that remains says that this
      // look is drawn directly.
      if (!g->Usable) g->Compile({}, {}, {});
    }
    return DrawGroups().Add(std::move(g));
  }
  // A factor for bevels that is 1 at a luma of about 69 and grows with brightness, so that the
  // lights and shadows of a dark cap stay in proportion to it.
  double Luma3(vcl::TColor c) const { return WheelLuma(c) / 256 * 3.7037037; }
  bool Gear_() const { return w_.GearStyle() != VWG_None; }
  // Asked by both Measure and CapGroup, so no room is reserved for a shadow that is not drawn.
  bool NoCapShadow() const {
    switch (w_.CapStyle()) {
      case VWC_GearBumpIn: case VWC_GearBumpOut: case VWC_GearHole: case VWC_GearGlow: case VWC_GearGlass:
        return true;
      default: return false;
    }
  }
  // An angle lies in the range from A to B, whichever way it runs.
  static bool InRange(double t, double a, double b) {
    // Angles are compared modulo one turn by trying t a turn lower, as it is and a turn higher.
    // With the range 4 to -1, t = 5.5 is found as -0.78. The tiny margin lets a tick that sits
    // exactly on an end count as inside.
    const double lo = std::min(a, b) - 1e-9, hi = std::max(a, b) + 1e-9;
    for (int k = -1; k <= 1; ++k)
      if (t + 2 * kPi * k >= lo && t + 2 * kPi * k <= hi) return true;
    return false;
  }

  // ---- pause marks ----
  double MarkSize() const {
    const double R = g_.R;
    switch (w_.PauseStepStyle()) {
      case VWPS_Dot: {
        // A tenth of the radius, at most five line widths, but not below 1.5 HL; the lower limit
        // is applied last and wins. Measure uses the same figure, so a larger mark also widens the
        // outside rectangle.
        double z = std::min(0.1 * R, 5.0 * LW);
        if (0.1 * R < 1.5 * HL) z = 1.5 * HL;
        return z;
      }
      case VWPS_Arc: return 1.5 * HL;
      case VWPS_Arrow: return 0.1 * R;
      case VWPS_Ruler: return 2 * LW + 0.75 * HL + 0.5;
      default: return 0;
    }
  }

  void PauseMarks() {
    const double rm = g_.R + 2 * LW, z = MarkSize();
    // Worked out with the same expression as pos below, so the exact comparison of two doubles
    // holds when the mark's value equals the knob's.
    const double cur = (double(w_.Value()) - w_.Min()) * w_.InvDisplayRange();
    for (int32_t v : w_.Pauses()) {
      const double pos = (double(v) - w_.Min()) * w_.InvDisplayRange();
      const double a = w_.AngleOf(pos);
      const vcl::TColor c = !disabled_ && pos == cur ? F : Shade;
      switch (w_.PauseStepStyle()) {
        case VWPS_Dot: d_->FillDisc(DC(c), FX(rm + z / 2, a), FY(rm + z / 2, a), float(0.5 + z / 2), 0, 1); break;
        case VWPS_Arc:
          if (!o_) break;
          Reset();
          Move(rm + z / 2, a + 0.05);
          Arc(rm + z / 2, 0.1, a - 0.05);
          o_->ops->SetLineWidth(o_, z);
          o_->ops->SetLineColor(o_, RC(c));
          o_->ops->DrawPath(o_, 2);
          break;
        case VWPS_Arrow:
          if (!o_) break;
          Reset();
          // The tip points outwards; the base is an arc on the inner circle, 0.2 radians wide,
          // drawn backwards from a - 0.1 to a + 0.1.
          Move(rm + z, a);
          Line(rm, a - 0.1);
          Arc(rm, -0.2, a + 0.1);
          o_->ops->ClosePath(o_);
          Fill(RC(c));
          break;
        case VWPS_Ruler: {
          const double n = 0.75 * HL + 0.5;
          d_->DrawLine(DC(c), 0, 1, float(n), FX(rm + n - 0.5, a), FY(rm + n - 0.5, a), FX(rm + 2 * LW + 0.5, a),
                       FY(rm + 2 * LW + 0.5, a));
          break;
        }
        default: break;
      }
    }
  }

  // ---- rails ----
  void Rail() {
    switch (w_.RailStyle()) {
      case VWR_Gauge:
      case VWR_FlatGauge: GaugeRail(); break;
      case VWR_Line: LineRail(); break;
      case VWR_None: break;
      case VWR_SolidRulerIn:
      case VWR_SolidRulerOut: SolidRuler(); break;
      default: RulerTicks(); break;
    }
  }

  void FillPie(double r) {
    // The fill is drawn on its own and not in the rail's group, since it changes with each value.
    if (!g_.HasFill || !o_) return;
    PiePath(r, g_.FillFrom, g_.FillTo);
    Fill(RC(F, disabled_ ? 96 : 255));
  }

  void GaugeRail() {
    if (!o_) return;
    const double K = g_.K, sa = w_.StartAngle(), ea = w_.EndAngle();
    const bool gap = sa != ea;
    const bool flat = w_.RailStyle() == VWR_FlatGauge;
    // The wedge left open between the end and the start of the range, brought into 0..2 pi. A
    // start of 225 and an end of 315 degrees leave 90 degrees open and 270 for the rail.
    double gapAngle = std::fmod(ea - sa, 2 * kPi);
    if (gapAngle < 0) gapAngle += 2 * kPi;
    TGroupKey key = Key(1);
    // Has to list all that the drawing below reads. A new colour or size used in there but missing
    // here would make knobs replay a rail that was drawn with the old figure.
    key << w_.RailStyle() << sa << ea << K << TL << cx << cy << w_.RailColor() << Shade;
    Group(key, true, [&] {
      if (!gap && flat) {
        d_->FillDisc(DC(Shade), float(cx), float(cy), float(K + TL + 0.5), float(K + 0.5 - kHalfDiag), 1);
        d_->FillDisc(DC(w_.RailColor()), float(cx), float(cy), float(K + 0.5), 0, 1);
        return;
      }
      auto shape = [&] {
        if (gap)
          PiePath(K, sa, ea - 2 * kPi);
        else
          Disc(K);
      };
      // Outline.
      if (gapAngle <= kPi / 5 || !gap) {
        // With no gap, or one of at most 36 degrees, the outline is taken from a whole circle. A
        // closed body hides the inside, so a thin ring is enough; with a small gap the full disc
        // is needed, because it shows through the opening.
        d_->FillDisc(DC(Shade), float(cx), float(cy), float(K + TL + 0.5), gap ? 0.0f : float(K + 0.5 - kHalfDiag),
                     1);
      } else {
        // A wide gap gets an outline that follows the pie, its two straight sides included.
        shape();
        o_->ops->SetOutlineParams(o_, TL, TL + kHalfDiag);
        o_->ops->SetLineColor(o_, RC(Shade));
        o_->ops->DrawPath(o_, 1);
      }
      // Body.
      shape();
      if (flat) {
        Fill(RC(w_.RailColor()));
      } else {
        Shade1(w_.RailColor(), 1, 0, -12, 0, 1);
        Radial(qx, qy + K, 2 * K, 1.5, 1);
        o_->ops->DrawPath(o_, 0);
      }
    });
    Ghost(K);
    FillPie(K);
  }

  void Ghost(double K) {
    // The handler finds the fill colour and the pointer's angle and sets a range that grows from
    // FromAngle to ToAngle. Left at 0 and 0 the pie has no width; a range of a full turn or more
    // becomes a disc.
    if (!w_.OnGhostVectorCircle || !o_) return;
    vcl::TColor c = F;
    double from = 0, to = 0;
    w_.OnGhostVectorCircle(&w_, c, g_.P, from, to);
    if (from + 2 * kPi > to)
      PiePath(K, from, to);
    else
      Disc(K);
    Fill(RC(c, 32));
  }

  void LineRail() {
    const double R = g_.R, wl = R - g_.K;
    const double sa = w_.StartAngle(), ea = w_.EndAngle();
    // A range without a gap is a closed ring, which the bitmap primitive can draw even without a
    // rasterizer.
    if (ea - sa <= 0 && sa == ea) {
      d_->FillDisc(DC(Shade), float(cx), float(cy), float(R + 0.5), float(R + 0.5 - wl), 1);
      return;
    }
    if (ea - sa <= 0) {
      d_->FillDisc(DC(Shade), float(cx), float(cy), float(R + 0.5), float(R + 0.5 - wl), 1);
      return;
    }
    if (!o_) return;
    Reset();
    // A stroke spreads to both sides of its path, so the path lies half a width inside R and the
    // outer edge lands on R.
    Move(R - wl / 2, sa);
    Arc(R - wl / 2, sa - (ea - 2 * kPi), ea - 2 * kPi);
    o_->ops->SetLineWidth(o_, wl);
    o_->ops->SetLineColor(o_, RC(Shade));
    o_->ops->DrawPath(o_, 2);
  }

  // The range ticks are coloured in, or none.
  bool TickRange(double& a, double& b) const {
    // With vwFillRuler the ticks take over the job of the fill. Otherwise a single tick may light
    // up: when the value rests on a pause, both ends are the pointer's angle, and InRange's small
    // margin picks the tick at that angle.
    if (w_.VectorOptions().Contains(vwFillRuler)) {
      a = g_.FillFrom, b = g_.FillTo;
      return true;
    }
    if (w_.PauseStepStyle() == VWPS_InRuler && !w_.IgnorePauses()) {
      const auto& p = w_.Pauses();
      if (std::find(p.begin(), p.end(), w_.Value()) != p.end()) {
        a = b = g_.P;
        return true;
      }
    }
    return false;
  }

  bool EndlessRing() const { return w_.Options().Contains(wwEndless) || w_.StartAngle() == w_.EndAngle(); }

  // All figures are radii: J is the outer end of the ticks, fi the inner one just clear of the
  // gear. A tick begins at start and runs by lb if it is big or ls if it is small; the lengths are
  // negative when ticks grow inwards from the rim.
  void RulerTicks() {
    const auto s = w_.RailStyle();
    const double R = g_.R, Rg = g_.Rg, w = 0.75 * HL + 0.5, J = R - 0.75 * HL;
    double fi = std::min(J, w + Rg - 0.5 + 1.5 * LW);
    if (w_.GearStyle() == VWG_Smooth || w_.GearStyle() == VWG_Cog) fi -= Rg * w_.DentSize() / 2 - 1;
    const bool outward = s == VWR_RulerOut || s == VWR_InterFill;
    double start, lb, ls;
    // For R = 30, Rg = 24 and LW = HL = 1 without a gear, w is 1.25, J 29.25 and fi 26.25. Outward
    // ticks then start at 26.25, the big ones 3 long and the small ones 0.3.
    if (outward) {
      start = fi;
      lb = J - fi;
      ls = std::max(fi, J + 0.4 * (fi - J + 2 * w) - 2 * w) - fi;
    } else {
      start = J;
      if (s == VWR_RulerIn)
        lb = (w_.CapStyle() == VWC_GearGlass ? Rg / 3 : 2 * Rg / 3) - J;
      else if (s == VWR_InterFillIn)
        lb = fi - J;
      else
        lb = fi - J + 2;
      ls = std::max(fi, J + 0.5 * (fi - J + 2 * w) - 2 * w) - J;
    }
    double fa = 0, fb = 0;
    const bool range = TickRange(fa, fb);
    const auto& steps = w_.RulerSteps();
    size_t count = steps.size();
    // On a closed circle the last tick falls on the first, and drawing both would darken its
    // antialiased edge.
    if (count > 1 && EndlessRing() && w_.StartAngle() == w_.EndAngle()) --count;
    // The sign of Length tells big from small and its magnitude scales the length: -1 is a full
    // big tick, 0.5 half a small one.
    auto endOf = [&](const TRulerStep& t) { return start + std::fabs(t.Length) * (t.Length < 0 ? lb : ls); };
    if ((s == VWR_InterFillIn || s == VWR_InterFill) && o_) {
      const double farSide = outward ? 1 : -1;
      for (size_t i = 0; i + 1 < steps.size(); ++i) {
        const double a0 = w_.AngleOf(steps[i].Position), a1 = w_.AngleOf(steps[i + 1].Position);
        const double r1 = start - farSide * w / 3, r2 = (endOf(steps[i]) + endOf(steps[i + 1])) / 2 + farSide * w / 3;
        // The clearance on each side of a tick, in pixels. Dividing it by the radius turns it into
        // an angle, so the gap keeps its width at both ends of a field.
        const double free = 2.0 / 3 * LW + w;
        const double g1 = free / std::max(1.0, r1), g2 = free / std::max(1.0, r2);
        // The ticks stand so close that the clearances use up the field; its outline would turn
        // inside out.
        if (a0 - a1 <= g1 + g2) continue;
        Reset();
        // Along the near radius clockwise, across to the far one, and back anticlockwise, which is
        // why the second extent is negated.
        Move(r1, a0 - g1);
        Arc(r1, (a0 - g1) - (a1 + g1), a1 + g1);
        Line(r2, a1 + g2);
        Arc(r2, -((a0 - g2) - (a1 + g2)), a0 - g2);
        o_->ops->ClosePath(o_);
        Fill(RC(Shade, 56));
      }
    }
    for (size_t i = 0; i < count; ++i) {
      const TRulerStep& t = steps[i];
      const double a = w_.AngleOf(t.Position), e = endOf(t);
      const vcl::TColor c = !disabled_ && range && InRange(a, fa, fb) ? F : Shade;
      d_->DrawLine(DC(c), 0, 1, float(w), FX(start, a), FY(start, a), FX(e, a), FY(e, a));
    }
    if (s == VWR_RulerInDezor && o_) {
      const double K = R - TL;
      const vcl::TColor ring = w_.RailRingColor() == vcl::clNone ? w_.RailColor() : w_.RailRingColor();
      // Drawn after the ticks, so it covers their inner ends. Without a ring colour of its own it
      // takes the rail's.
      Disc(0.9 * K);
      Shade1(ring, 1, 60, 0, 0, 1);
      Radial(qx, qy + K, 2 * K, 1.5, 1);
      o_->ops->DrawPath(o_, 0);
    }
  }

  void SolidRuler() {
    if (!o_) return;
    const double R = g_.R, Rg = g_.Rg;
    // Here the fields between the ticks are filled and the ticks are the gaps left open. The inner
    // radius keeps 2.5 line widths from the gear, less for gears with teeth.
    double fs = std::min(R, Rg + 2.5 * LW);
    if (w_.GearStyle() == VWG_Smooth || w_.GearStyle() == VWG_Cog) fs -= Rg * w_.DentSize() / 2 - 1;
    double lb, ls;
    if (w_.RailStyle() == VWR_SolidRulerOut) {
      lb = R - fs;
      ls = std::max(fs, R + (fs - R) / 3) - fs;
    } else {
      lb = 0;
      ls = R - fs;
    }
    const bool fillRuler = w_.VectorOptions().Contains(vwFillRuler);
    const auto& steps = w_.RulerSteps();
    auto endOf = [&](const TRulerStep& t) { return fs + std::fabs(t.Length) * (t.Length < 0 ? lb : ls); };
    const double free = 2.0 / 3 * LW;
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
      const double a0 = w_.AngleOf(steps[i].Position), a1 = w_.AngleOf(steps[i + 1].Position);
      // A field's outer radius is the mean of what its two ticks ask for, so the height steps
      // along the range; half a pixel is the least it can have.
      const double r2 = std::max(fs + 0.5, (endOf(steps[i]) + endOf(steps[i + 1])) / 2);
      const double g1 = free / std::max(1.0, fs), g2 = free / std::max(1.0, r2);
      if (a0 - a1 <= 2 * g1) continue;
      const double mid = (a0 + a1) / 2;
      // A field lights up when its middle or its leading edge is inside the fill, so the field the
      // pointer has just entered is lit before the pointer reaches its middle.
      const bool lit = !disabled_ && fillRuler && g_.HasFill &&
                       (InRange(mid, g_.FillFrom, g_.FillTo) || InRange(a0 - g1, g_.FillFrom, g_.FillTo));
      Reset();
      Move(fs, a0 - g1);
      Arc(fs, (a0 - g1) - (a1 + g1), a1 + g1);
      Line(r2, a1 + g2);
      Arc(r2, -((a0 - g2) - (a1 + g2)), a0 - g2);
      o_->ops->ClosePath(o_);
      Fill(RC(lit ? F : Shade));
    }
  }

  // ---- gears ----
  TGearFigures GearFigures() const {
    // The radii have to match the ones WheelGeometryOf used to size the cap. Plain is set when the
    // present hover level leaves no teeth or dents, so that cheaper circles can be drawn.
    TGearFigures f;
    const double Rg = g_.Rg;
    f.W = w_.GearTexture() == VWGT_Plain ? 0 : LW;
    f.D = w_.DentSize() * Rg;
    switch (w_.GearStyle()) {
      case VWG_Smooth:
        f.V = Rnd(Rg - 2 * f.D / 3) - f.W;
        f.Plain = false;
        break;
      case VWG_Cog: {
        const double e = std::clamp<double>(w_.DentSize(), 0, 0.75), c = Rnd(e * Rg / 2);
        f.V = Rnd(Rg - c) - f.W;
        const double t = 2 * X * X * c;
        f.Plain = !(t > 0);
        // The base drops by half the height of the teeth, so they grow equally inwards and
        // outwards. With c = 2 and a full effect the base is 2 lower and the tips 2 higher than
        // the circle at rest.
        if (!f.Plain) f.V -= X * X * c;
        break;
      }
      case VWG_Dented: {
        f.V = Rg - f.W + X * LW;
        // The dents' width is (DentGap + 1) times the hover level; at rest it is 0 and the gear is
        // a circle.
        f.Plain = !(0.5 - (w_.DentGap() + 1) * X / 2 < 0.5);
        break;
      }
      default: break;
    }
    return f;
  }

  // Quadratic from the current point (x0, y0) through control (qx1, qy1) to (x, y).
  void Quad(double x0, double y0, double cx1, double cy1, double x, double y) {
    // The exact cubic form of a quadratic curve: each control point lies two thirds of the way
    // from its end to the quadratic control point.
    o_->ops->CubicTo(o_, x0 + 2.0 / 3 * (cx1 - x0), y0 + 2.0 / 3 * (cy1 - y0), x + 2.0 / 3 * (cx1 - x),
                     y + 2.0 / 3 * (cy1 - y), x, y);
  }

  // The outline of the gear around the centre, Grow pixels further out (the outline and
  // shadow passes widen it).
  void GearPath(const TGearFigures& f, double grow) {
    // All shapes are laid out from the pointer's angle, with the first tooth centred on it, so the
    // gear turns with the pointer. The path is left current for the caller to fill or outline.
    Reset();
    const double P = g_.P, V = f.V + grow;
    const int dc = w_.DentCount();
    if (f.Plain) {
      o_->ops->AddEllipse(o_, qx, qy, V, V, 1);
      return;
    }
    switch (w_.GearStyle()) {
      case VWG_Smooth: {
        // Bumps and dips alternate, odd steps outwards and even ones inwards. The hover level
        // doubles their height from D to 2 D. DentGap shifts the points between them, so bumps get
        // wider and dips narrower and shallower by q.
        const double h = f.D * std::pow(2.0, X);
        const int n = 2 * dc;
        const double S = 2 * kPi / n, N = w_.DentGap() / 4.0, q = std::pow(2.0, -w_.DentGap()) / 2;
        double pa = P + S * (-0.5 - N);
        Move(V, pa);
        for (int j = 1; j <= n; ++j) {
          const double a = P + S * (j - 0.5 + (j & 1 ? N : -N));
          double cr = j & 1 ? V + h : V - q * h;
          if (j == 1) cr += h * w_.PointerDentSize();
          const double ma = (pa + a) / 2;
          Quad(PX(V, pa), PY(V, pa), PX(cr, ma), PY(cr, ma), PX(V, a), PY(V, a));
          pa = a;
        }
        break;
      }
      case VWG_Cog: {
        const double e = std::clamp<double>(w_.DentSize(), 0, 0.75), c = Rnd(e * g_.Rg / 2);
        const double t = 2 * X * X * c;
        const int n = 4 * dc;
        // Four points for each tooth: low, high, high, low. Points 1 and 2 belong to the tooth at
        // the pointer, which PointerDentSize can raise further.
        const double S = 2 * kPi / n, N = w_.DentGap();
        auto radius = [&](int j) {
          const int m = ((j % 4) + 4) % 4;
          double r = (m == 1 || m == 2) ? V + t : V;
          if (j == 1 || j == 2) r += t * w_.PointerDentSize();
          return r;
        };
        auto angle = [&](int j) { return P + S * (j - 1.5 + (j & 1 ? -N / 2 : N / 2)); };
        Move(radius(0), angle(0));
        for (int j = 1; j <= n; ++j) {
          double r = radius(j);
          if (j == 3) r += t * w_.PointerDentSize();
          // Odd steps are the flanks between low and high points. A much larger arc radius makes
          // them almost straight, while even steps keep following the circle.
          const double ar = (j & 1) ? r + 8 * t : r;
          o_->ops->ArcTo(o_, ar, ar, 0, 0, 0, PX(radius(j), angle(j)), PY(radius(j), angle(j)));
        }
        break;
      }
      case VWG_Dented: {
        const int n = 2 * dc;
        // N0 is the width of a dent in steps; with the ridge beside it, it makes up two steps. At
        // full effect and no DentGap both are 1 wide; at half effect the dent is 0.5 and the ridge
        // 1.5.
        const double S = 2 * kPi / n, N0 = (w_.DentGap() + 1) * X, t = 2 * f.D * X, Np = 0.5 - N0 / 2;
        auto radius = [&](int j) { return (j == 0 || j == 1 || j == n) ? V + t * w_.PointerDentSize() / 2 : V; };
        auto angle = [&](int j) { return P + S * (j - 0.5 + (j & 1 ? Np : -Np)); };
        Move(radius(0), angle(0));
        for (int j = 1; j <= n; ++j) {
          const double r = radius(j), a = angle(j), pa = angle(j - 1), pr = radius(j - 1);
          if (j & 1) {
            o_->ops->ArcTo(o_, r, r, 0, 0, 0, PX(r, a), PY(r, a));
          } else {
            const double ma = (pa + a) / 2;
            Quad(PX(pr, pa), PY(pr, pa), PX(V - t, ma), PY(V - t, ma), PX(r, a), PY(r, a));
          }
        }
        break;
      }
      default: break;
    }
    o_->ops->ClosePath(o_);
  }

  void Gear() {
    const TGearFigures f = GearFigures();
    if (f.V <= 0 || !o_) return;
    double z = 0.5 * w_.GearShadowSize();
    // A pressed gear sits lower, so its shadow gets shorter; Measure has already reserved the full
    // length.
    if (w_.Pressed()) z *= 0.8;
    // (a) outline
    if (f.W > 0) {
      if (f.Plain) {
        d_->FillDisc(DC(Out), float(cx), float(cy), float(f.V + f.W + 0.5), float(f.V - kHalfDiag + 0.5), 1);
      } else {
        GearPath(f, 0);
        o_->ops->SetOutlineParams(o_, f.W, -1);
        o_->ops->SetLineColor(o_, RC(Out));
        o_->ops->DrawPath(o_, 1);
        // Put back so that a later outline does not inherit this gear's width.
        o_->ops->SetOutlineParams(o_, 0, 1);
      }
    }
    // (b) shadow
    if (z > 0) {
      GearPath(f, f.W);
      // Stretches about the gear's top edge, so the shadow comes out only below. With V + W = 12
      // and z = 0.05 it reaches 24 x 0.05 = 1.2 pixels lower, and the 0.95 keeps it from showing
      // at the sides.
      d_->ScaleAbout(qx, qy - f.V - f.W, 0.95, 1 + z, 0, 0);
      Fill(RC(0, 72));
      // Without this the body would be stretched like its shadow.
      d_->ResetRasterTransform();
    }
    // (c) body
    GearPath(f, 0);
    GearTexture(f.V);
    o_->ops->DrawPath(o_, 0);
    if (w_.GearTexture() == VWGT_BevelledGlossy) BevelledRim(f);
  }

  void GearTexture(double rb) {
    const vcl::TColor g = G;
    // Mostly gradients centred on the gear's top edge, scaled by the body radius rb, so the light
    // seems to fall from above. Each case has to set the fill paint completely, since paint from
    // an earlier part would otherwise remain.
    switch (w_.GearTexture()) {
      case VWGT_Glossy: Shade1(g, 0, 48, -40, 0, 1); SimpleRadial(qx, qy - rb, 1.5 * rb, 1); break;
      case VWGT_AltGlossy: Shade1(g, 1, 48, -40, -0.5, 1); SimpleRadial(qx, qy - rb, 2 * rb, 1); break;
      case VWGT_BrightGlossy: {
        const double a = Luma3(g);
        Shade1(g, 1, 48 * a, -40 * a, 0, 1);
        SimpleRadial(qx, qy - rb, 2 * rb, 1);
        break;
      }
      case VWGT_HardGlossy: Shade1(g, 0, 72, -48, 0, 1); SimpleRadial(qx, qy - 1.1 * rb, rb, 1); break;
      case VWGT_SmoothGlossy:
        Grad3(RC(WheelBrighten(g, 80)), RC(WheelBrighten(g, -48)), RC(WheelBrighten(H, 16)), 128, 0, 0.4f,
                         0, 1);
        Radial(qx, qy - rb, 2.4 * rb, 4.0 / 3, 1);
        break;
      case VWGT_MidGlossy: {
        // The two shapes fade to 0 as the hover level rises, which softens the band across the
        // middle.
        const float e = float((1 - X) * (1 - X));
        Grad3(RC(WheelBrighten(g, -40)), RC(WheelBrighten(g, 40)), RC(WheelBrighten(g, -40)), 128, e, -e,
                         1, 1);
        LinearDown(-rb, rb, 1);
        break;
      }
      case VWGT_LinearGlossy: Shade1(g, 1, -40, 48, 0.5 - 0.25 * X, 1); LinearDown(0, -rb, 1); break;
      case VWGT_UnderColor:
        Grad3(RC(WheelBrighten(g, 64)), RC(WheelBrighten(g, -56)), RC(H), 128, 0, 0, 1, 1);
        SimpleRadial(qx, qy - rb, 2.6 * rb, 1);
        break;
      case VWGT_Glass:
        Grad3(RC(WheelBrighten(g, 64), 208), RC(WheelBrighten(g, -56), 208), RC(H), 128, 0, 0, 0, 1);
        SimpleRadial(qx, qy - rb, 2.6 * rb, 1);
        break;
      case VWGT_Glow: {
        // Sets how much of the gear's own colour remains in the glow at the pointer: 210 of 256
        // when the pointer is at the top, 230 at either side and 250 at the bottom, so the fill
        // colour shows most at the top.
        const double k = std::fabs(2 * g_.P / kPi - 1) - 1;
        const int wgt = std::clamp(230 + Rnd(20 * k), 0, 256);
        Grad(RC(WheelMix(g, F, wgt)), RC(WheelBrighten(g, -40)), 0, 1, 1);
        SimpleRadial(PX(rb, g_.P), PY(rb, g_.P), rb, 1);
        break;
      }
      case VWGT_Plain: o_->ops->SetFillColor(o_, RC(g)); break;
      case VWGT_BevelledGlossy:
        Grad3(RC(WheelBrighten(g, 72)), RC(WheelBrighten(g, -64)), RC(H), 128, 0.2f, -0.2f, 2, 1);
        SimpleRadial(qx, qy - rb, 2.6 * rb, 1);
        break;
    }
  }

  void BevelledRim(const TGearFigures& f) {
    const double rb = f.V;
    const TRect saved = d_->GetClipRect();
    const int bottom = Rnd(cy - rb / 2);
    // Limits the light edge to the part above half the radius. The gradient below fades to
    // transparent at the same height, so the cut does not show.
    d_->IntersectClipRect({saved.Left, saved.Top, saved.Right, bottom}, 1);
    GearPath(f, 0);
    const double wd = std::max(0.5 * LW, 1.0);
    o_->ops->SetOutlineParams(o_, wd, wd);
    const vcl::TColor hi = WheelBrighten(G, 88);
    Grad(RC(hi), RC(hi, 0), -0.7f, 0, 0);
    Linear(qx, qy - rb, qx, Rnd(cy - rb / 2) + 0.5, 0);
    o_->ops->DrawPath(o_, 1);
    o_->ops->SetOutlineParams(o_, 0, 1);
    // The clip belongs to the caller, and cap and pointer are still to be drawn.
    d_->SetClipRect(saved, 1);
  }

  // ---- cap ----
  // The ring around the cap, the cap's shadow and the cap, but for the caps that follow
  // the pointer (of the bevelled one its base): one group (they depend on the hover level,
  // not on the value). True when the cap was drawn whole.
  bool CapGroup() {
    const auto cs = w_.CapStyle();
    const bool ring = cs != VWC_Nothing, shadow = w_.CapShadowSize() > 0 && !NoCapShadow();
    // These three read the pointer's angle, so they cannot be part of a group that is kept across
    // values. A cap that starts to use g_.P has to be added here.
    const bool cap = o_ && cs != VWC_GearGlass && cs != VWC_LEDRing && cs != VWC_BevelledDezor;
    // The same rule as for the rail: whatever ring, shadow or one of the grouped caps reads has to
    // be in the key, the fill colour for the colour ring included.
    TGroupKey key = Key(2);
    key << cs << ring << shadow << cap << Gear_() << Out << cx << cy << g_.RingOuter << g_.Ri << g_.Rc << g_.E << LW
        << w_.CapShadowSize() << C << H << F << X;
    // Captured only at rest or at full effect. The steps of a fade would each make a group that is
    // hardly used again and push out the useful ones.
    Group(key, X == 0 || X == 1, [&] {
      if (ring) d_->FillDisc(DC(Out), cx, cy, g_.RingOuter, g_.Ri, 1);
      if (shadow) CapShadow();
      if (cap && cs == VWC_Bevelled)
        BevelledBase();
      else if (cap)
        Cap();
    });
    return cap;
  }

  void CapShadow() {
    if (!o_) return;
    const double rs = g_.Rc - LW;
    if (rs <= 0) return;
    Reset();
    o_->ops->MoveTo(o_, qx - rs, qy);
    // From the left end to the right one with the sweep flag 0, which goes through the bottom. The
    // width stays rs and only the height is stretched, so the shadow shows as a crescent below the
    // cap.
    o_->ops->ArcTo(o_, rs, (1 + w_.CapShadowSize()) * rs, 0, 0, 0, qx + rs, qy);
    o_->ops->ClosePath(o_);
    Fill(RC(0, 72));
  }

  void GearRing() {
    if (Gear_()) d_->FillDisc(kBlack, float(cx), float(cy), float(g_.RingOuter), float(g_.Ri), 0.6f);
  }

  // The rim from k - 0.707 to k + e in the line paint, then the face inside k in the fill
  // paint (as the bitmap's ring path draws them, through this painter's rasterizer).
  void Rim(double e, double k) {
    // Two circles in opposite directions leave a ring. It starts 0.707 inside the face's edge, so
    // the face drawn afterwards overlaps it. Both paints have to be set before the call: ramp 0
    // for the rim and ramp 1 for the face.
    const double inner = k - 0.70710678118;
    Reset();
    o_->ops->AddEllipse(o_, qx, qy, k + e, k + e, 1);
    o_->ops->AddEllipse(o_, qx, qy, inner, inner, 0);
    o_->ops->DrawPath(o_, 3);
    Reset();
    o_->ops->AddEllipse(o_, qx, qy, k, k, 1);
    o_->ops->DrawPath(o_, 0);
  }

  // The linear rim ramp from +From to +To along the top half of the cap.
  void RimLinear(double from, double to, double shape = 0) {
    Shade1(C, 0, from, to, shape, 0);
    LinearDown(-g_.Rc, 0, 0);
  }

  void Cap() {
    if (!o_) return;
    const double Rc = g_.Rc, Ri = g_.Ri, E = g_.E;
    const auto s = w_.CapStyle();
    switch (s) {
      case VWC_None:
        d_->FillDisc(kBlack, float(cx), float(cy), float(Rc + 0.5), float(Rc + 0.5 - 1.5 * LW), 0.5f);
        break;
      case VWC_Nothing:
      case VWC_GearOutline: break;
      case VWC_SoftBump:
      case VWC_SoftBump2: {
        GearRing();
        // The face's radius; with the rim E around it the cap ends at Ri + E / 2, inside the outer
        // edge of the ring.
        const double k = Ri - E / 2;
        if (Gear_())
          RimLinear(52, -12);
        else
          RimLinear(60, -8);
        if (s == VWC_SoftBump) {
          Shade1(C, 0, 24, -28, 0.05, 1);
          SimpleRadial(qx, qy - Rc, 2 * Rc, 1);
        } else {
          Shade1(C, 0, -28, 24, 0.25, 1);
          Radial(qx, qy + Rc, 2 * Rc, 4.0 / 3, 1);
        }
        Rim(E, k);
        break;
      }
      case VWC_GearBumpIn:
      case VWC_GearBumpOut: {
        const double k = Ri + LW - E / 2;
        Shade1(C, 1, 24, -28, 0, 1);
        Radial(qx, qy - Rc, 2 * Rc, 1.3, 1);
        if (s == VWC_GearBumpIn)
          RimLinear(-12, -16, 1);
        else
          RimLinear(64, -18, -0.5);
        Rim(E, k);
        break;
      }
      case VWC_GearHole: {
        const double k = Ri - E / 2;
        Shade1(C, 0, -32, -8, 0, 1);
        Radial(qx, qy - k, 2 * k, 2, 1);
        Shade1(C, 0, -44, 8, 0, 0);
        LinearDown(-Rc, Rc, 0);
        Rim(E, k);
        break;
      }
      case VWC_GearChrome: {
        GearRing();
        const double k = Ri + E / 2;
        Disc(k);
        Shade1(C, 0, 20, -32, 0, 1);
        SimpleRadial(qx, qy - Rc, 2 * Rc, 1);
        o_->ops->DrawPath(o_, 0);
        AddMode(true);
        d_->FillAngularRing(kWhite, 2, 0, float(0.15 + 0.15 * X), float(std::min(1.6 / LW, 1.0)), 0.44879895f, 26,
                            float(0.5 + 0.15 * X), float(k + 0.5), 0, float(cx), float(cy));
        d_->FillDisc(kWhite, float(cx), float(cy), float(k + 0.6), float(k + 0.5 - 1.5 * LW), float(0.08 + 0.03 * X));
        AddMode(false);
        break;
      }
      case VWC_SofterBump: {
        GearRing();
        const double k = Ri - E / 2;
        Shade1(C, 1, 12, -20, 0, 1);
        Radial(qx, qy - Rc, 2 * Rc, 2, 1);
        RimLinear(48, -32);
        Rim(E, k);
        break;
      }
      case VWC_Bevelled:
        BevelledBase();
        BevelledHighlight();
        break;
      case VWC_GearGlow: {
        const double ro = Rc + 0.5, rn = ro - 1.5 * LW;
        AddMode(true);
        d_->FillSoftRing(kWhite, float(cx), float(cy), float(rn + 0.5), 0, float(0.2 + 0.05 * X), true);
        AddMode(false);
        d_->FillDisc(kBlack, float(cx), float(cy), float(ro), float(rn), 0.5f);
        break;
      }
      case VWC_GearGlass: {
        // The upper limit is raised to at least 1, since std::clamp must not get bounds that
        // cross.
        const double wd = std::clamp(0.05 * Rc, 1.0, std::max(1.0, double(LW)));
        const double k = Rc - 1 - Rnd(wd);
        const vcl::TColor u = WheelBrighten(C, 32);
        Disc(k);
        Grad(RC(WheelMix(F, u, 128), 160), RC(u, 192), 0, 1, 1);
        SimpleRadial(qx, qy, 0.9 * k, 1);
        o_->ops->DrawPath(o_, 0);
        AddMode(true);
        // The shine is turned by the pointer's angle, the reason why this cap stays out of the cap
        // group.
        d_->FillAngularRing(DC(F), 5, 0.3f, 0.2f, 1, float(kPi / 2 - g_.P), 4, float(0.6 + 0.1 * X), float(k + 0.5),
                            float(k + 0.5 - 1.3 * LW), float(cx), float(cy));
        AddMode(false);
        const double gg = (k + 0.5) / 2;
        Grad(RC(0xFFFFFF, 48), RC(0xFFFFFF, 0), 0.2f, 0, 1);
        Linear(qx, qy - 1.5 * gg, qx, qy - 0.3 * gg, 1);
        o_->ops->FillEllipse(o_, qx, qy - 0.8 * gg, 1.2 * gg, gg);
        break;
      }
      case VWC_Chrome:
      case VWC_Chrome6: {
        GearRing();
        const double k = Ri - E / 2;
        const vcl::TColor u = s == VWC_Chrome ? H : C;
        Grad(RC(WheelBrighten(C, 56)), RC(WheelBrighten(u, -12)), 0, 0, 0);
        LinearDown(-Rc, 0, 0);
        Grad(RC(WheelBrighten(C, 20)), RC(WheelBrighten(u, -32)), 0, 0, 1);
        SimpleRadial(qx, qy - Rc, 2 * Rc, 1);
        Rim(E, k);
        AddMode(true);
        d_->FillAngularRing(kWhite, 2, float(-0.2 * X), 0.2f, 1, 0, 10, float(0.25 + 0.05 * X), float(k + 0.5 + E), 0,
                            float(cx), float(cy));
        AddMode(false);
        break;
      }
      case VWC_Chrome2:
      case VWC_Chrome5: {
        GearRing();
        // WheelGeometryOf repeats this rim for the end of the pointer; the two have to change
        // together.
        const double ro = Ri + E / 2 + 0.5, t = std::max(0.06 * Rc, 2.0 * LW), rn = ro - Rnd(0.5 + t);
        d_->FillDisc(DC(C), float(cx), float(cy), float(ro), 0, 1);
        if (s == VWC_Chrome2) {
          AddMode(true);
          d_->FillAngularRing(kWhite, 3, float(0.2 - 0.2 * X), 0.1f, float(std::min(1.6 / LW, 1.0)), 0, 5,
                              float(0.2 + 0.04 * X), float(rn + LW), 0, float(cx), float(cy));
          d_->FillAngularRing(kWhite, 5, 0.1f, 0.2f, 1, 0, 4, float(0.25 + 0.05 * X), float(ro), float(rn), float(cx),
                              float(cy));
          AddMode(false);
        } else {
          d_->FillAngularRing(DC(WheelBrighten(C, 48)), 2, float(0.4 * X), 0.2f, 1, 0, 36, 1, float(rn + LW), 0,
                              float(cx), float(cy));
          d_->FillAngularRing(DC(WheelBrighten(C, 96 + Rnd(32 * X))), 6, 0.3f, 0.2f, 1, 0, 5, 0.7f, float(ro),
                              float(rn), float(cx), float(cy));
        }
        break;
      }
      case VWC_Chrome3: {
        GearRing();
        d_->FillDisc(DC(WheelBrighten(C, -16)), float(cx), float(cy), float(Ri + 0.5), 0, 1);
        const double ro = Ri + E / 2 + 0.5, rn = ro - 4.0 / 3 * LW;
        d_->FillAngularRing(DC(WheelBrighten(H, 34 + Rnd(16 * X))), 2, float(-0.1 * X), 0.2f, 1,
                            float(kPi / 3 - 0.09 * X), 12, 1, float(rn), 0, float(cx), float(cy));
        Reset();
        o_->ops->AddEllipse(o_, qx, qy, Ri, Ri, 1);
        Shade1(C, 0, 16, -28, 0, 0);
        LinearDown(-Rc, 0, 0);
        // The rim is a stroke of width E centred on Ri, so it covers Ri - E / 2 to Ri + E / 2.
        o_->ops->SetLineWidth(o_, E);
        o_->ops->DrawPath(o_, 2);
        break;
      }
      case VWC_Chrome4: {
        GearRing();
        const double k = Ri - E / 2;
        RimLinear(56, -12);
        Shade1(C, 0, 20, -32, 0, 1);
        SimpleRadial(qx, qy - Rc, 2 * Rc, 1);
        Rim(E, k);
        AddMode(true);
        d_->FillAngularRing(kWhite, 2, float(-0.1 * X), 0.2f, float(std::min(1.6 / LW, 1.0)),
                            float(kPi / 4 - 0.09 * X), 30, float(0.4 + 0.05 * X), float(k + 0.5 + E), 0, float(cx),
                            float(cy));
        AddMode(false);
        break;
      }
      case VWC_ColorRing: {
        GearRing();
        const double ro = Ri + E / 2 + 0.5;
        d_->FillDisc(DC(WheelBrighten(C, -48)), float(cx), float(cy), float(ro - 0.5), 0, 1);
        d_->FillAngularRing(DC(WheelMix(F, C, Rnd(64 * X))), 2, 0, 0.2f, 1, float(kPi / 3), 12, 1, float(ro), 0,
                            float(cx), float(cy));
        // The coloured rim grows with the hover level from 4/3 to 7/3 line widths, and the
        // pointer's span in WheelGeometryOf draws back by the same amount.
        const double rn = ro - (X + 4.0 / 3) * LW;
        d_->FillDisc(DC(WheelMix(F, C, 64 + Rnd(96 * X))), float(cx), float(cy), float(ro), float(rn), 1);
        break;
      }
      case VWC_LEDRing: {
        GearRing();
        // The light runs at two thirds of its strength at rest and reaches full strength with the
        // hover level.
        const double ro = Ri + E / 2 + 0.5, m = 2.0 / 3 + X / 3, rn = ro - 2 * LW;
        d_->FillDisc(DC(C), float(cx), float(cy), float(ro), 0, 1);
        AddMode(true);
        d_->FillAngularRing(DC(F), 3, 0, 0.2f, 1, 0, 10, float(0.9 * m), float(rn + LW), 0, float(cx), float(cy));
        d_->FillAngularRing(DC(F), 5, 0, 0.2f, 1, float(2.1 * kPi - g_.P), 0, float(m), float(ro), float(rn),
                            float(cx), float(cy));
        AddMode(false);
        break;
      }
      case VWC_BevelledDezor: BevelledDezor(); break;
      case VWC_Flat:
        GearRing();
        Disc(Ri + E / 2);
        Fill(RC(C));
        break;
    }
  }

  // k for the highlight that follows the pointer.
  double HighlightK() const {
    // Says how far the pointer is from the top: -1 at the top, 0 at either side, 1 at the bottom.
    // The lower half is eased, so at 45 degrees below the side the raw 0.5 becomes 0.75.
    const double s = 2 * g_.P / kPi - 1;
    double k = std::fabs(s) - 1;
    if (k > 0) k = 1 - (1 - k) * (1 - k);
    return k;
  }

  // The ring around the bevelled cap and its rim and face (drawn with the ring and shadow
  // group), each operation cut for the group.
  void BevelledBase() {
    GearRing();
    const double Rc = g_.Rc, E = g_.E, kc = g_.Ri - E / 2, a = Luma3(C);
    Shade1(C, 0, 8 * a, -16 * a, -0.5, 1);
    LinearDown(-Rc, Rc, 1);
    Shade1(C, 0, 44 * a, -32 * a, -0.5, 0);
    LinearDown(-Rc, Rc, 0);
    Rim(E, kc);
  }

  // The highlight that follows the pointer.
  void BevelledHighlight() {
    const double Rc = g_.Rc, a = Luma3(C);
    const double P = g_.P, s = 2 * P / kPi - 1, k = HighlightK();
    // Brightest with the pointer at the top, where light seems to come from. With a = 1 the cap's
    // colour is raised by 32 + 44 = 76 there and lowered by 12 when the pointer is at the bottom.
    const vcl::TColor m = WheelBrighten(C, 32 - Rnd(44 * k * a));
    // Works out to 3/2 pi - 2 P: the gradient's axis turns against the pointer at twice its speed
    // and points up when the pointer does.
    const double la = kPi / 2 - s * kPi;
    Grad(RC(m, 96), RC(WheelBrighten(m, Rnd(-96 * a)), 96), 0, 1, 1);
    Linear(PX(Rc, la), PY(Rc, la), PX(-Rc, la), PY(-Rc, la), 1);
    const double r = Rc - LW;
    if (r <= 0) return;
    Reset();
    // A segment 2.5 radians wide, closed by a straight chord and not through the centre.
    Move(r, P - 1.25);
    Arc(r, -2.5, P + 1.25);
    o_->ops->ClosePath(o_);
    o_->ops->DrawPath(o_, 0);
  }

  void BevelledDezor() {
    const double Rc = g_.Rc, E = g_.E, k = g_.Ri - E / 2, a = Luma3(C);
    d_->FillDisc(kBlack, float(cx), float(cy), float(g_.RingOuter), float(g_.Ri), 0.6f);
    Shade1(C, 0, 12 * a, -56 * a, -0.5, 1);
    LinearDown(-Rc, Rc, 1);
    Shade1(C, 0, 20 * a, -43 * a, -0.5, 0);
    LinearDown(-Rc, Rc, 0);
    Rim(E, k);
    const double k2 = Rc - LW, P = g_.P, kk = HighlightK();
    if (k2 <= 0) return;
    const vcl::TColor m = WheelBrighten(C, 32 - Rnd(44 * kk * a));
    // The lens towards the pointer.
    Reset();
    Move(0.8 * k2, P - 1);
    // The two ends lie 0.8 k2 from the centre and 2 radians apart, so half the chord is 0.8 sin(1)
    // = 0.673 k2. The arc's radius of 0.69 is just above that, the least that can span it, and
    // makes the lens bulge out to about 0.97 k2.
    o_->ops->ArcTo(o_, 0.69 * k2, 0.69 * k2, 0, 0, 0, PX(0.8 * k2, P + 1), PY(0.8 * k2, P + 1));
    o_->ops->ClosePath(o_);
    Grad(RC(m), RC(WheelBrighten(m, Rnd(-16 * a))), 0, 1, 1);
    Radial(PX(Rc, P), PY(Rc, P), Rc, 1.5, 1);
    o_->ops->DrawPath(o_, 0);
    // The rest of the disc.
    Reset();
    Move(0.8 * k2, P - 1);
    // The long way round between the same two points, closed by the same chord, so this part and
    // the lens meet without overlapping.
    Arc(0.8 * k2, 2 * kPi - 2, P + 1);
    o_->ops->ClosePath(o_);
    const vcl::TColor b = WheelBrighten(C, Rnd(-8 * a));
    Grad(RC(b), RC(WheelBrighten(b, Rnd(6 * a))), 0, 1, 1);
    Radial(qx, qy, 0.8 * k2, 1.5, 1);
    o_->ops->DrawPath(o_, 0);
  }

  // ---- pointer ----
  void Pointer() {
    const auto s = w_.PointerStyle();
    if (s == VWP_None) return;
    const vcl::TColor pc = w_.VectorOptions().Contains(vwPointerWithGearColor) ? G : F;
    const double P = g_.P, s0 = g_.SpanFrom, s1 = g_.SpanTo, span = s1 - s0, hw = g_.PointerHalfWidth;
    // A disabled knob keeps its pointer at a third of its strength. The styles drawn through the
    // rasterizer further down do not use this figure.
    const float alpha = disabled_ ? 1.0f / 3 : 1.0f;
    switch (s) {
      case VWP_LongLine:
        d_->DrawLine(DC(pc), LineTrims(255, 255), alpha, float(hw), FX(s0, P), FY(s0, P), FX(s1, P), FY(s1, P));
        break;
      case VWP_LongestLine:
        d_->DrawLine(DC(pc), LineTrims(0, 255), alpha, float(hw), FX(s0, P), FY(s0, P), FX(s1, P), FY(s1, P));
        break;
      case VWP_ShortLine: {
        // Leaves the inner third free and stops just short of the end: a span of 0 to 24 gives a
        // line from 8 to 23.
        const double a = s0 + span / 3, b = s1 - span / 24;
        d_->DrawLine(DC(pc), LineTrims(255, 255), alpha, float(hw), FX(a, P), FY(a, P), FX(b, P), FY(b, P));
        break;
      }
      case VWP_Dot:
      case VWP_GlowDot: {
        const double r = std::clamp(span / 16, double(LW), 3.0 * LW);
        const double at = 0.975 * span - 1.5 * LW - r;
        if (s == VWP_GlowDot && !disabled_) {
          // The glow goes under the dot and is left out when the knob is disabled.
          AddMode(true);
          d_->FillGlow(DC(F), FX(at, P), FY(at, P), float(4 * r + 0.5), 0, 0.5f, 16);
          AddMode(false);
        }
        d_->FillDisc(DC(pc), FX(at, P), FY(at, P), float(r + 0.5), 0, alpha);
        break;
      }
      case VWP_BevelledLine: {
        if (!o_) break;
        // Stops 2.5 line widths early to leave room for the line's cap and the rim; a pointer too
        // short for that is not drawn.
        const double e1 = s1 - 2.5 * LW;
        if (e1 <= s0) break;
        // Takes the half pixel off again that PointerHalfWidth carries for the bitmap primitives,
        // since the rasterizer smooths edges by itself.
        o_->ops->SetLineWidth(o_, 2 * (hw - 0.5));
        o_->ops->SetLineCap(o_, 2);
        Shade1(C, 0, -64, 4, 1, 0);
        Linear(PX(s0, P), PY(s0, P), PX(e1, P), PY(e1, P), 0);
        o_->ops->StrokeLine(o_, PX(s0, P), PY(s0, P), PX(e1, P), PY(e1, P));
        // Back to the plain cap, which the other strokes of this painter expect.
        o_->ops->SetLineCap(o_, 0);
        break;
      }
      case VWP_Hole: {
        if (!o_) break;
        // The hole is 14% of the span and grows by the square root of 2 at full hover. With s0 = 0
        // and a span of 20 at rest its radius is 2.8 and its centre lies at 0.925 x 17.2 = 15.9.
        // The maximum keeps it from crossing to the other side of the centre.
        const double h = 0.14 * span * std::pow(2.0, X / 2), at = s0 + 0.925 * std::max(0.0, span - h);
        const double hx = PX(at, P), hy = PY(at, P);
        Shade1(C, 1, 16, -32, 0, 1);
        SimpleRadial(hx, hy + h / 3, 4 * h / 3, 1);
        o_->ops->FillEllipse(o_, hx, hy, h, h);
        break;
      }
      case VWP_LongLineDezor: {
        if (!o_) break;
        o_->ops->SetLineWidth(o_, w_.Width() / 19.0);
        // Uses whatever line paint was set last, so each of the three strokes has to follow its
        // own paint: a fade in, a plain middle and a darkening end.
        auto stroke = [&](double a, double b) { o_->ops->StrokeLine(o_, PX(a, P), PY(a, P), PX(b, P), PY(b, P)); };
        Shade1(F, 0, 64, 128, 1, 0);
        Linear(PX(0.5 * s0, P), PY(0.5 * s0, P), PX(0.6 * s0, P), PY(0.6 * s0, P), 0);
        if (s0 > 0) stroke(0.5 * s0, 0.6 * s0);
        o_->ops->SetLineColor(o_, RC(WheelBrighten(F, 16)));
        stroke(0.6 * s0, 0.85 * s1);
        Shade1(F, 0, 4, -22, 1, 0);
        Linear(PX(0.85 * s1, P), PY(0.85 * s1, P), PX(0.95 * s1, P), PY(0.95 * s1, P), 0);
        stroke(0.85 * s1, 0.95 * s1);
        break;
      }
      default: break;
    }
  }

  TVectorWheel& w_;
  TDIB* d_;
  const TDispMetrics& m_;
  TWheelGeometry g_;
  ::TRasterObject* o_ = nullptr;
  double LW = 1, TL = 1, HL = 1, X = 0;
  double cx = 0, cy = 0, qx = 0, qy = 0;
  bool disabled_ = false;
  bool groups_ = false;  // groups may be replayed and captured in this paint
  TRect box_;
  // Set only while CaptureGroup runs; when it is null, TakeWeights and TakePath do nothing.
  TCapture* capture_ = nullptr;
  // The colours of this paint with red low and the top byte cleared; RC and DC turn them into what
  // the rasterizer or the bitmap primitives take.
  vcl::TColor F = 0, C = 0, Shade = 0, G = 0, H = 0, Out = 0;
};

// The capture rasterizer's table: each operation passed on; the drawing ones end an
// operation of the group (weights caught before them first, the path's pixels after).
namespace capture {
void VANTOR_RASTER_CALL Release(::TRasterObject* self) {
  (void)self;  // the proxy lives on the stack of the capture
}
void VANTOR_RASTER_CALL AttachBuffer(::TRasterObject* self, void* pixels, int32_t width, int32_t height, int32_t bytesPerRow) {
  TPainter::Inner(self)->ops->AttachBuffer(TPainter::Inner(self), pixels, width, height, bytesPerRow);
}
// Settings and path building pass straight through. They leave no pixels, so weights caught so far
// can wait for the next operation that draws.
void VANTOR_RASTER_CALL SetFillColor(::TRasterObject* self, uint32_t color) {
  TPainter::Inner(self)->ops->SetFillColor(TPainter::Inner(self), color);
}
void VANTOR_RASTER_CALL SetLineColor(::TRasterObject* self, uint32_t color) {
  TPainter::Inner(self)->ops->SetLineColor(TPainter::Inner(self), color);
}
void VANTOR_RASTER_CALL SetLineWidth(::TRasterObject* self, double width) {
  TPainter::Inner(self)->ops->SetLineWidth(TPainter::Inner(self), width);
}
void VANTOR_RASTER_CALL SetLineJoin(::TRasterObject* self, int32_t join) {
  TPainter::Inner(self)->ops->SetLineJoin(TPainter::Inner(self), join);
}
void VANTOR_RASTER_CALL ResetTransform(::TRasterObject* self) {
  TPainter::Inner(self)->ops->ResetTransform(TPainter::Inner(self));
}
void VANTOR_RASTER_CALL Scale(::TRasterObject* self, double sx, double sy) {
  TPainter::Inner(self)->ops->Scale(TPainter::Inner(self), sx, sy);
}
void VANTOR_RASTER_CALL Translate(::TRasterObject* self, double dx, double dy) {
  TPainter::Inner(self)->ops->Translate(TPainter::Inner(self), dx, dy);
}
void VANTOR_RASTER_CALL ResetPath(::TRasterObject* self) {
  TPainter::Inner(self)->ops->ResetPath(TPainter::Inner(self));
}
void VANTOR_RASTER_CALL MoveTo(::TRasterObject* self, double x, double y) {
  TPainter::Inner(self)->ops->MoveTo(TPainter::Inner(self), x, y);
}
void VANTOR_RASTER_CALL LineTo(::TRasterObject* self, double x, double y) {
  TPainter::Inner(self)->ops->LineTo(TPainter::Inner(self), x, y);
}
void VANTOR_RASTER_CALL ArcTo(::TRasterObject* self, double rx, double ry, double angle, int32_t largeArc, int32_t sweep, double x, double y) {
  TPainter::Inner(self)->ops->ArcTo(TPainter::Inner(self), rx, ry, angle, largeArc, sweep, x, y);
}
void VANTOR_RASTER_CALL CubicTo(::TRasterObject* self, double x1, double y1, double x2, double y2, double x, double y) {
  TPainter::Inner(self)->ops->CubicTo(TPainter::Inner(self), x1, y1, x2, y2, x, y);
}
void VANTOR_RASTER_CALL AddEllipse(::TRasterObject* self, double cx, double cy, double rx, double ry, int32_t direction) {
  TPainter::Inner(self)->ops->AddEllipse(TPainter::Inner(self), cx, cy, rx, ry, direction);
}
void VANTOR_RASTER_CALL ClosePath(::TRasterObject* self) {
  TPainter::Inner(self)->ops->ClosePath(TPainter::Inner(self));
}
void VANTOR_RASTER_CALL DrawPath(::TRasterObject* self, int32_t mode) {
  // The order keeps the operations in drawing order: primitives drawn before this path become
  // operations first, then the path is drawn on the cleared scratch bitmap and taken as its own
  // operation. StrokeLine and FillEllipse draw too and follow the same pattern.
  TPainter::PainterOf(self).TakeWeights();
  TPainter::Inner(self)->ops->DrawPath(TPainter::Inner(self), mode);
  TPainter::PainterOf(self).TakePath();
}
uint16_t* VANTOR_RASTER_CALL GradientRamp(::TRasterObject* self, int32_t index) {
  // Hands out the inner rasterizer's own table, so a ramp that the painter copies in takes effect
  // in the capture.
  return TPainter::Inner(self)->ops->GradientRamp(TPainter::Inner(self), index);
}
void VANTOR_RASTER_CALL SetLinearGradient(::TRasterObject* self, double x1, double y1, double x2, double y2, int32_t index) {
  TPainter::Inner(self)->ops->SetLinearGradient(TPainter::Inner(self), x1, y1, x2, y2, index);
}
void VANTOR_RASTER_CALL SetSimpleRadialGradient(::TRasterObject* self, double cx, double cy, double radius, int32_t index) {
  TPainter::Inner(self)->ops->SetSimpleRadialGradient(TPainter::Inner(self), cx, cy, radius, index);
}
void VANTOR_RASTER_CALL SetRadialGradient(::TRasterObject* self, double cx, double cy, double radius, int32_t unused1, int32_t unused2, double factor, int32_t index) {
  TPainter::Inner(self)->ops->SetRadialGradient(TPainter::Inner(self), cx, cy, radius, unused1, unused2, factor, index);
}
void VANTOR_RASTER_CALL SetClipBox(::TRasterObject* self, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  TPainter::Inner(self)->ops->SetClipBox(TPainter::Inner(self), left, top, right, bottom);
}
int32_t VANTOR_RASTER_CALL HitTest(::TRasterObject* self, double x, double y, int32_t reserved) {
  return TPainter::Inner(self)->ops->HitTest(TPainter::Inner(self), x, y, reserved);
}
void VANTOR_RASTER_CALL SetResolutionScale(::TRasterObject* self, double scale) {
  TPainter::Inner(self)->ops->SetResolutionScale(TPainter::Inner(self), scale);
}
void VANTOR_RASTER_CALL SetOutlineParams(::TRasterObject* self, double offset, double width) {
  TPainter::Inner(self)->ops->SetOutlineParams(TPainter::Inner(self), offset, width);
}
void VANTOR_RASTER_CALL SetLineCap(::TRasterObject* self, int32_t cap) {
  TPainter::Inner(self)->ops->SetLineCap(TPainter::Inner(self), cap);
}
void VANTOR_RASTER_CALL StrokeLine(::TRasterObject* self, double x1, double y1, double x2, double y2) {
  TPainter::PainterOf(self).TakeWeights();
  TPainter::Inner(self)->ops->StrokeLine(TPainter::Inner(self), x1, y1, x2, y2);
  TPainter::PainterOf(self).TakePath();
}
void VANTOR_RASTER_CALL FillEllipse(::TRasterObject* self, double cx, double cy, double rx, double ry) {
  TPainter::PainterOf(self).TakeWeights();
  TPainter::Inner(self)->ops->FillEllipse(TPainter::Inner(self), cx, cy, rx, ry);
  TPainter::PainterOf(self).TakePath();
}
}  // namespace capture

const TRasterOps& TPainter::CaptureOps() {
  // Filled by position, so the order has to match the members of TRasterOps. A drawing operation
  // added to the table needs TakeWeights before it and TakePath after it, or its pixels would run
  // into the next operation.
  static const TRasterOps ops = {capture::Release, capture::AttachBuffer, capture::SetFillColor, capture::SetLineColor, capture::SetLineWidth, capture::SetLineJoin, capture::ResetTransform, capture::Scale, capture::Translate, capture::ResetPath, capture::MoveTo, capture::LineTo, capture::ArcTo, capture::CubicTo, capture::AddEllipse, capture::ClosePath, capture::DrawPath, capture::GradientRamp, capture::SetLinearGradient, capture::SetSimpleRadialGradient, capture::SetRadialGradient, capture::SetClipBox, capture::HitTest, capture::SetResolutionScale, capture::SetOutlineParams, capture::SetLineCap, capture::StrokeLine, capture::FillEllipse};
  return ops;
}

}  // namespace

void SetWheelDrawCache(bool On) {
  // The flag is handed to Paint at each call, so the change takes effect from the next paint.
  gDrawCache = On;
  DrawGroups().Clear();
}

bool WheelDrawCache() { return gDrawCache; }

size_t WheelDrawCacheBytes() { return DrawGroups().Bytes(); }

// The only way into the painter. It is a friend of the knob because the measuring pass writes
// straight into its outside rectangle.
void PaintWheel(TVectorWheel& Wheel, TDIB* DIB) {
  if (Wheel.Width() < 2 || Wheel.Height() < 2) return;  // no radius to draw with
  TPainter p(Wheel, DIB);
  if (!DIB) {
    p.Measure(Wheel.outsideRect_);
    return;
  }
  // The paths rely on an untransformed rasterizer, whatever the bitmap's last user left behind.
  // Afterwards transform and pixel mode are put back to normal for the next one.
  DIB->ResetRasterTransform();
  p.Paint(gDrawCache);
  DIB->ResetRasterTransform();
  DIB->SetPixelMode(pmNormal);
}

}  // namespace vantor
