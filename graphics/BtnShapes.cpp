/*
 * Turns a shape description (rectangle, four corner styles, frame style, amount, colours) into a
 * rasterizer path and paints it as border, outline band and body. Corner styles become radii and a
 * curve kind, ComputeShapeGeometry places the edges, and AddShapePath walks them corner by corner;
 * hit testing and painting both use this path. PaintShape picks colours and measures, builds one
 * path and strokes or fills it repeatedly with changing outline settings. The rasterizer is shared
 * state: a new path replaces the old one, while clip, transform and line join are put back by the
 * painter. PaintShape also replaces the caller's rectangle with the content rectangle.
 */
#include "graphics/BtnShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "companions/rasterizer/RasterObject.h"
#include "graphics/DIBVector.h"

namespace vantor {

using namespace shapecolor;

namespace {

// Delphi's Round: to nearest, ties to even (the rounding mode in force).
int Rnd(double V) {
  // The negated comparison also catches NaN, which compares false with everything and so gives the
  // lower bound. Both bounds keep the cast to int within range, where an out-of-range cast would
  // be undefined.
  if (!(V > -1.0e9)) return -1000000000;
  if (!(V < 1.0e9)) return 1000000000;
  return static_cast<int>(std::nearbyint(V));
}

// Control points are measured from the corner, not from the curve's ends, hence 1 minus the usual
// circle constant. With radius 10 and factor 1 they lie 4.48 from the corner.
constexpr double kCircleK = 0.44771525;      // 1 - 4/3 (sqrt 2 - 1)
constexpr double kOutlineAA = 0.70710678118;  // half a pixel's diagonal
constexpr double kSame = 1.52587890625e-05;   // 2^-16: segments shorter than this are skipped
const double kInvSin45 = 1.0 / std::sin(std::numbers::pi / 4);

// Without metrics a default-constructed set is used. It is static, so the returned reference stays
// valid after the call; otherwise the reference is to the caller's object, which has to outlive
// its use.
const TDispMetrics& MetricsOf(const TShapeSpec& S) {
  static const TDispMetrics k96;
  return S.Metrics ? *S.Metrics : k96;
}

// Multipliers T0..T5 of the two-cubic corner kinds 2 to 13.
constexpr float kKindT[14][6] = {
    {}, {},
    {1, 0.5f, 0, 0, 1, 0.5f},  // 2
    {0.5f, 1, 0, 0, 0.5f, 1},  // 3
    {0, 1, 0, -1, 0, 1},       // 4
    {1, 0, -1, 0, 1, 0},       // 5
    {0, 0, 1, -1, 0, 0},       // 6
    {0, 0, -1, 1, 0, 0},       // 7
    {1, 0.5f, 0, 0, 1, 0.5f},  // 8
    {0.5f, 1, 0, 0, 0.5f, 1},  // 9
    {1, 0, 0, 0, 1, 0},        // 10
    {0, 1, 0, 0, 0, 1},        // 11
    {1, 1, 0, 0, 1, 1},        // 12
    {1, 1, 0, 0, 0, 0},        // 13
};

// The curve of one corner. A negative radius makes the corner run inward past its edge. Kind 0 is
// a straight cut, 1 a single cubic, 2 to 13 two cubics shaped by kKindT; Factor scales how far the
// control points reach.
struct TCornerShape {
  float RX, RY;
  uint8_t Kind;
  float Factor;
};

// Maps a style to radii from the half sizes W2 and H2, or the full ones for the skews. For a 100 x
// 40 shape W2 is 50, H2 and m are 20 and dropH is 13.33, so BC_Rounded_Full gets radius 20 and its
// vertical edges shrink to nothing.
TCornerShape CornerShape(int Style, float W2, float H2, float Width, float Height, const TDispMetrics& M) {
  const float m = std::min(W2, H2);
  const float pad = m - M.ScaleFloor(1);
  const float dropH = std::min(W2, 2.0f / 3 * H2), dropV = std::min(H2, 2.0f / 3 * W2);
  switch (Style) {
    case BC_Rounded_Light: return {M.Scale / 3, M.Scale / 3, 1, 1};
    case BC_Rounded_Medium: return {3.5f * M.Scale, 3.5f * M.Scale, 1, 1};
    case BC_Rounded_Full:
    case BC_Rounded_Full_MoreRoom: return {m, m, 1, 1};
    case BC_Rounded_Full_H: return {H2, H2, 1, 1};
    case BC_Rounded_Full_V: return {W2, W2, 1, 1};
    case BC_Rounded_Rel_Light: return {m / 16, m / 16, 1, 1};
    case BC_Balloon_Light: return {m / 3, m / 3, 1, 0};
    case BC_Balloon_Medium: return {2 * m / 3, 2 * m / 3, 1, 0};
    case BC_Balloon_Full: return {W2, H2, 1, 0.5f};
    case BC_CRT: return {W2, H2, 1, 0};
    case BC_Pad_Soft: return {pad, pad, 12, 0.92f};
    case BC_Pad_Light: return {pad, pad, 13, 0.92f};
    case BC_Pad_Medium: return {pad, pad, 13, 0.84f};
    case BC_Pad_Full: return {pad, pad, 13, 0.76f};
    case BC_Pad_Cut: return {0.4f * m, 0.4f * m, 12, 1.0f / 3};
    case BC_Bulge_H: return {static_cast<float>(M.ScaleFloor(4)), m, 1, 2.0f / 3};
    case BC_Bulge_V: return {m, static_cast<float>(M.ScaleFloor(4)), 1, 2.0f / 3};
    case BC_Drop_H: return {dropH, H2, 1, 1};
    case BC_Drop_V: return {W2, dropV, 1, 1};
    case BC_Bean: return {W2, H2, 1, 0.15f};
    case BC_Bean_H: return {dropH, H2, 1, 0.15f};
    case BC_Bean_V: return {W2, dropV, 1, 0.15f};
    case BC_Bean_Alt_H: return {std::min(m, M.ScaleF(11)), std::min(H2, M.ScaleF(11)), 1, 0.15f};
    case BC_Cushion_Light_H: return {std::min(W2, 0.4f * H2), H2, 1, 0};
    case BC_Cushion_Medium_H: return {std::min(W2, 0.5f * H2), H2, 1, 0.1f};
    case BC_Drop_In_H: return {-dropH, H2, 1, 1};
    // The negative radius makes the notch: with H2 = 20 it is Rnd(-7.42) + 0.15 = -6.85.
    // ComputeShapeGeometry moves the edge in by the same 6.85, so a change here needs no second
    // constant there.
    case BC_Arrow_In_H: return {Rnd(-0.3709171875 * H2) + 0.15f, H2, 4, 0.45f};
    case BC_Arrow_In_V: return {W2, Rnd(-0.3709171875 * W2) + 0.15f, 5, 0.45f};
    case BC_Arrow_Out_H: return {static_cast<float>(Rnd(0.8242604166666667 * H2)), H2, 2, 0.225f};
    case BC_Arrow_Out_V: return {W2, static_cast<float>(Rnd(0.8242604166666667 * W2)), 3, 0.225f};
    // The vertical radius is the full Height, so one such corner takes up the whole side and
    // leaves no length for the other corner of that side.
    case BC_Skew_H: return {0.6590990257655f * Height, Height, 8, 0.3f};
    case BC_Skew_V: return {Width, 0.6590990257655f * Width, 9, 0.3f};
    case BC_AltSkew_H: return {0.712132034354f * Height, Height, 10, 0.3f};
    case BC_AltSkew_V: return {Width, 0.712132034354f * Width, 11, 0.3f};
    case BC_SharpSkew_H: return {0.5f * Height, Height, 0, 1};
    case BC_SharpSkew_V: return {Width, 0.5f * Width, 0, 1};
    // Zero radii with kind 0 make the corner's line end where the pen already is; TPathWriter
    // drops it and a plain right angle remains.
    default: return {0, 0, 0, 1};  // BC_Square, and bytes outside the styles
  }
}

// Writes path segments, skipping those that end where the pen already is.
class TPathWriter {
 public:
  // Borrows the rasterizer, which must not be null. MoveTo has to come first, because the pen
  // position kept here decides which segments are dropped.
  explicit TPathWriter(::TRasterObject* R) : R_(R) {}
  void MoveTo(double X, double Y) {
    R_->ops->MoveTo(R_, X, Y);
    X_ = X, Y_ = Y;
  }
  void LineTo(double X, double Y) {
    if (Same(X, Y)) return;
    R_->ops->LineTo(R_, X, Y);
    X_ = X, Y_ = Y;
  }
  // Only the end point is compared, not the control points, so a loop returning to its start would
  // be dropped too. The corners rely on this to vanish at zero radius.
  void CubicTo(double X1, double Y1, double X2, double Y2, double X, double Y) {
    if (Same(X, Y)) return;
    R_->ops->CubicTo(R_, X1, Y1, X2, Y2, X, Y);
    X_ = X, Y_ = Y;
  }

 private:
  // Compares each axis on its own against the last position written, not the one last asked for,
  // so skipped steps cannot add up to an unnoticed gap.
  bool Same(double X, double Y) const { return std::fabs(X - X_) <= kSame && std::fabs(Y - Y_) <= kSame; }
  ::TRasterObject* R_;
  double X_ = 0, Y_ = 0;
};

// One corner in its own frame: origin (OX, OY), u and v the unit directions of the
// horizontal and vertical edges into the shape. Forward runs from P = (0, ry) to
// Q = (rx, 0), otherwise from Q to P.
void AddCorner(TPathWriter& W, const TShapeGeometry& G, int I, double OX, double OY, double UX, double VY,
               bool Forward) {
  const double rx = G.RX[I], ry = G.RY[I];
  // Mirrors the corner frame into surface coordinates, so one set of formulas serves four corners.
  // At the top right UX is -1: with rx = 10 the point (rx, 0) lands at Right - 10.
  const auto pt = [&](double U, double V, double& X, double& Y) {
    X = OX + U * UX;
    Y = OY + V * VY;
  };
  double px, py, qx, qy;
  pt(0, ry, px, py);
  pt(rx, 0, qx, qy);
  const int kind = G.Kind[I];
  // A kind above 13 has no row in kKindT and falls back to the straight cut, which keeps the table
  // index in range.
  if (kind == 0 || kind > 13) {
    if (Forward)
      W.LineTo(qx, qy);
    else
      W.LineTo(px, py);
    return;
  }
  if (kind == 1) {
    // Factor 1 gives a quarter ellipse. Factor 0 puts both control points on the corner itself, so
    // the curve bulges further into it.
    const double h = G.Factor[I] * kCircleK;
    double c1x, c1y, c2x, c2y;
    pt(0, h * ry, c1x, c1y);
    pt(h * rx, 0, c2x, c2y);
    if (Forward)
      W.CubicTo(c1x, c1y, c2x, c2y, qx, qy);
    else
      W.CubicTo(c2x, c2y, c1x, c1y, px, py);
    return;
  }
  const float* t = kKindT[kind];
  // The reach is based on the smaller radius, taken without its sign, so inward corners with a
  // negative radius still get a positive distance.
  const double h = std::min(std::fabs(rx), std::fabs(ry)) * G.Factor[I];
  double a1x, a1y, a2x, a2y, mx, my, b1x, b1y, b2x, b2y;
  pt(-h * t[2], ry - h * t[5], a1x, a1y);
  pt(-h * t[2], ry - h * t[1], a2x, a2y);
  // The joint is the midpoint between the control points on either side of it, so the two cubics
  // meet without a kink. For kind 12 with radii 10 and factor 1/3, h is 3.33, the neighbours are
  // (0, 6.67) and (6.67, 0) and the joint is (3.33, 3.33), nearer the corner than the (5, 5) of a
  // straight cut.
  pt((-h * t[2] + rx - h * t[0]) / 2, (-h * t[3] + ry - h * t[1]) / 2, mx, my);
  pt(rx - h * t[0], -h * t[3], b1x, b1y);
  pt(rx - h * t[4], -h * t[3], b2x, b2y);
  if (Forward) {
    W.CubicTo(a1x, a1y, a2x, a2y, mx, my);
    W.CubicTo(b1x, b1y, b2x, b2y, qx, qy);
  } else {
    // The same curve traced backwards: the cubics change places and each swaps its control points.
    // Both directions must stay in step or mirrored corners would differ.
    W.CubicTo(b2x, b2y, b1x, b1y, mx, my);
    W.CubicTo(a2x, a2y, a1x, a1y, px, py);
  }
}

// True when all four corners carry the marker. TPainter::Path then returns before the path is
// reset, so whatever path the rasterizer already holds is painted.
bool NoPath(const uint8_t (&C)[4]) {
  return C[0] == kNoShapePath && C[1] == kNoShapePath && C[2] == kNoShapePath && C[3] == kNoShapePath;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Names (gallery, diagnostics)

const char* CornerStyleName(int Style) {
  // Indexed by the style's value, so the order must follow the enumeration. With too few entries
  // the rest would be null pointers rather than a compile error.
  static const char* const names[kCornerStyleCount] = {
      "BC_Square", "BC_Rounded_Light", "BC_Rounded_Medium", "BC_Rounded_Full", "BC_Rounded_Full_MoreRoom",
      "BC_Rounded_Full_H", "BC_Rounded_Full_V", "BC_Rounded_Rel_Light", "BC_Balloon_Light", "BC_Balloon_Medium",
      "BC_Balloon_Full", "BC_CRT", "BC_Pad_Soft", "BC_Pad_Light", "BC_Pad_Medium", "BC_Pad_Full", "BC_Pad_Cut",
      "BC_Bulge_H", "BC_Bulge_V", "BC_Drop_H", "BC_Drop_V", "BC_Bean", "BC_Bean_H", "BC_Bean_V", "BC_Bean_Alt_H",
      "BC_Cushion_Light_H", "BC_Cushion_Medium_H", "BC_Drop_In_H", "BC_Arrow_In_H", "BC_Arrow_In_V",
      "BC_Arrow_Out_H", "BC_Arrow_Out_V", "BC_Skew_H", "BC_Skew_V", "BC_AltSkew_H", "BC_AltSkew_V",
      "BC_SharpSkew_H", "BC_SharpSkew_V"};
  return Style >= 0 && Style < kCornerStyleCount ? names[Style] : "?";
}

// Looks the name up by value in the same way as CornerStyleName; values outside the table give
// "?", so the result can be printed without a check.
const char* FrameStyleName(int Style) {
  static const char* const names[kFrameStyleCount] = {
      "FS_Bitmap", "FS_Transparent", "FS_Gol3D", "FS_Gol3D2", "FS_GolFlat", "FS_GolFlat2", "FS_GolGradient",
      "FS_Raised", "FS_Engraved", "FS_Plain", "FS_FlatBorder", "FS_Glass", "FS_Glass2", "FS_GolFlatOld",
      "FS_VectorTransparent", "FS_Sober", "FS_SoberCombo", "FS_SoberDarkBottom", "FS_SoberFlat", "FS_SoberLight",
      "FS_SoberLightFill", "FS_SoberGlass", "FS_SoberPlain", "FS_Pad", "FS_TitleBar", "FS_DigiWheel",
      "FS_SoberSunken", "FS_SoberOutline", "FS_SoberOutlineColor", "FS_SoberOutlineTransparent",
      "FS_SoberOutlineSwitch", "FS_SoberOutlineFill", "FS_SoberPlainFadeIn", "FS_Channel", "FS_PanelTab",
      "FS_DistinctArrow", "FS_ColorBtn", "FS_Pad2Color"};
  return Style >= 0 && Style < kFrameStyleCount ? names[Style] : "?";
}

// Adds N to each colour channel, red in the lowest byte, and leaves alpha alone. Channels clamp
// separately, so 250 + 10 gives 255 and strong changes can shift the hue.
uint32_t shapecolor::Brighten(uint32_t C, int N) {
  const auto ch = [N](int V) { return static_cast<uint32_t>(std::clamp(V + N, 0, 255)); };
  return (C & 0xFF000000u) | ch(Red(C)) | (ch(Green(C)) << 8) | (ch(Blue(C)) << 16);
}

// ---------------------------------------------------------------------------------------
// Geometry

void SetAllCorners(uint8_t (&Corners)[4], uint8_t Style) {
  for (auto& c : Corners) c = Style;
}

// Radii come from the given rectangle before any edge is moved; moving an edge does not recompute
// them. Corners are numbered clockwise from the top left: 0 top left, 1 top right, 2 bottom right,
// 3 bottom left.
TShapeGeometry ComputeShapeGeometry(const TShapeSpec& Spec) {
  TShapeGeometry g;
  g.Left = Spec.Left, g.Top = Spec.Top, g.Right = Spec.Right, g.Bottom = Spec.Bottom;
  const float width = Spec.Right - Spec.Left, height = Spec.Bottom - Spec.Top;
  const float W2 = width / 2, H2 = height / 2;
  const TDispMetrics& m = MetricsOf(Spec);
  for (int i = 0; i < 4; ++i) {
    const int style = Spec.Corners[i];
    const TCornerShape c = CornerShape(style, W2, H2, width, height, m);
    g.RX[i] = c.RX, g.RY[i] = c.RY, g.Kind[i] = c.Kind, g.Factor[i] = c.Factor;
    // Inward corners move the edge so that the curve stays inside the rectangle.
    const bool left = i == 0 || i == 3, top = i == 0 || i == 1;
    // Subtracting the negative radius moves the left or top edge in, adding it moves the right or
    // bottom one. Through max and min two inward corners on one side move it by the larger amount,
    // not by the sum.
    if (style == BC_Drop_In_H || style == BC_Arrow_In_H) {
      if (left)
        g.Left = std::max(g.Left, Spec.Left - c.RX);
      else
        g.Right = std::min(g.Right, Spec.Right + c.RX);
    } else if (style == BC_Arrow_In_V) {
      if (top)
        g.Top = std::max(g.Top, Spec.Top - c.RY);
      else
        g.Bottom = std::min(g.Bottom, Spec.Bottom + c.RY);
    }
  }
  return g;
}

// Replaces the rasterizer's path with the closed shape; a null rasterizer is ignored. The walk is
// clockwise on screen, so corners 0 and 2 run from the vertical to the horizontal edge and corners
// 1 and 3 the other way, which explains the alternating last argument.
void AddShapePath(::TRasterObject* R, const TShapeGeometry& G) {
  if (!R) return;
  R->ops->ResetPath(R);
  TPathWriter w(R);
  // Starts where corner 0 leaves the left edge. The last line returns to this very point before
  // the path is closed.
  w.MoveTo(G.Left, G.Top + G.RY[0]);
  AddCorner(w, G, 0, G.Left, G.Top, 1, 1, true);
  w.LineTo(G.Right - G.RX[1], G.Top);
  AddCorner(w, G, 1, G.Right, G.Top, -1, 1, false);
  w.LineTo(G.Right, G.Bottom - G.RY[2]);
  AddCorner(w, G, 2, G.Right, G.Bottom, -1, -1, true);
  w.LineTo(G.Left + G.RX[3], G.Bottom);
  AddCorner(w, G, 3, G.Left, G.Bottom, 1, -1, false);
  w.LineTo(G.Left, G.Top + G.RY[0]);
  R->ops->ClosePath(R);
}

void DrawShapeOutline(const TShapeSpec& Spec, ::TRasterObject* Raster) {
  AddShapePath(Raster, ComputeShapeGeometry(Spec));
}

// Builds the outline in Raster and asks it about the point, so the path held there before is lost.
// Without a rasterizer nothing is hit.
bool ShapeHitTest(const TShapeSpec& Spec, ::TRasterObject* Raster, float X, float Y) {
  if (!Raster) return false;
  DrawShapeOutline(Spec, Raster);
  return Raster->ops->HitTest(Raster, X, Y, 0) != 0;
}

// Shrinks the rectangle in place so that content stays clear of the corner curves. A 100 x 40
// shape with BC_Rounded_Full corners has m = 20 and loses 5 on each side, leaving about 90 x 30.
// Calling it twice shrinks twice.
void InsetShape(TShapeSpec& Spec) {
  const float width = Spec.Right - Spec.Left, height = Spec.Bottom - Spec.Top;
  const float W2 = width / 2, H2 = height / 2, m = std::min(W2, H2);
  float hx[4] = {}, vy[4] = {};
  for (int i = 0; i < 4; ++i) {
    switch (Spec.Corners[i]) {
      case BC_Rounded_Full: hx[i] = vy[i] = m * 0.25f; break;
      case BC_Rounded_Full_MoreRoom: hx[i] = vy[i] = m * 0.1f; break;
      case BC_Rounded_Full_H:
      case BC_Arrow_Out_H: hx[i] = H2 * 0.25f; break;
      case BC_Rounded_Full_V:
      case BC_Arrow_Out_V: vy[i] = W2 / 3; break;
      case BC_Drop_H: hx[i] = (2.0f / 3 * m) * 0.25f; break;
      case BC_Drop_V: vy[i] = (2.0f / 3 * m) * 0.25f; break;
      case BC_Drop_In_H: hx[i] = 2.0f / 3 * m; break;
      // The same rounded depth as the notch in CornerShape, without its 0.15. The two constants
      // belong together: if they part, content runs into the notch or stands off from it.
      case BC_Arrow_In_H: hx[i] = static_cast<float>(Rnd(0.3709171875 * H2)); break;
      case BC_Arrow_In_V: vy[i] = static_cast<float>(Rnd(0.3709171875 * W2)); break;
      case BC_Skew_H:
      case BC_AltSkew_H:
      case BC_SharpSkew_H: hx[i] = 0.3f * height; break;
      case BC_Skew_V:
      case BC_AltSkew_V:
      case BC_SharpSkew_V: vy[i] = 0.3f * width; break;
      default: break;
    }
  }
  // A hair added on each side, also where no corner asks for room. Each side then takes the larger
  // need of its two corners, not the sum.
  constexpr float e = 1.0f / 65536;
  Spec.Left += std::max(hx[0], hx[3]) + e;
  Spec.Right -= std::max(hx[1], hx[2]) + e;
  Spec.Top += std::max(vy[0], vy[1]) + e;
  Spec.Bottom -= std::max(vy[2], vy[3]) + e;
}

// Gives the straight stretch of the right edge (Vertical) or of the bottom edge, between the two
// corners that bound it. Start and End are not put in order: with BC_Rounded_Full on a shape wider
// than high, the vertical stretch has Start equal to End.
void ShapeEdge(const TShapeSpec& Spec, bool Vertical, float& Start, float& End) {
  const TShapeGeometry g = ComputeShapeGeometry(Spec);
  // Beans curve all along their edge, the outward arrow's tip starts before its radius.
  const auto radius = [&](int I, float R) {
    const int s = Spec.Corners[I];
    // A range test, so the bean styles must keep consecutive values with BC_Bean first and
    // BC_Bean_Alt_H last.
    if (s >= BC_Bean && s <= BC_Bean_Alt_H) return 0.0f;
    if (s == BC_Arrow_Out_H) return 0.85f * R;
    return R;
  };
  if (Vertical) {
    Start = g.Top + radius(1, g.RY[1]);
    End = g.Bottom - radius(2, g.RY[2]);
  } else {
    Start = g.Left + radius(3, g.RX[3]);
    End = g.Right - radius(2, g.RX[2]);
  }
}

// ---------------------------------------------------------------------------------------
// Painting

namespace {

struct TRectF {
  float Left, Top, Right, Bottom;
  // Nothing is clamped: a negative D grows the rectangle, and a D above half the size inverts it.
  // PaintShape and PaintPad test for that before they draw.
  TRectF Inset(float D) const { return {Left + D, Top + D, Right - D, Bottom - D}; }
  float W2() const { return (Right - Left) / 2; }
  float H2() const { return (Bottom - Top) / 2; }
};

// The rasterizer calls of the painter, with the ramps it writes itself.
class TPainter {
 public:
  // Keeps a reference to the surface and borrows the rasterizer, so both must outlive the painter.
  // With a null rasterizer the drawing calls do nothing, which is why PaintShape need not test for
  // it.
  TPainter(const TShapeTarget& T) : S_(T.Surface), R_(T.Raster) {}
  bool HasRaster() const { return R_ != nullptr; }
  void LineColor(uint32_t C) { if (R_) R_->ops->SetLineColor(R_, C); }
  void FillColor(uint32_t C) { if (R_) R_->ops->SetFillColor(R_, C); }
  void Join(int J) { if (R_) R_->ops->SetLineJoin(R_, J); }
  void Outline(double Offset, double Width) { if (R_) R_->ops->SetOutlineParams(R_, Offset, Width); }
  void Draw(int Mode) { if (R_) R_->ops->DrawPath(R_, Mode); }
  void Translate(double DX, double DY) { if (R_) R_->ops->Translate(R_, DX, DY); }
  // The resting transform is the surface's origin, not the identity; without the second call later
  // strokes would land displaced on a surface whose origin is not zero.
  void ResetTransform() {
    if (!R_) return;
    R_->ops->ResetTransform(R_);
    R_->ops->Translate(R_, S_.OriginX(), S_.OriginY());
  }
  // Gives direct access to the rasterizer's own ramp memory, so TGradientRamp has to match its
  // layout. The painter sets ramp 0 for strokes (draw mode 1) and ramp 1 for fills (mode 0); mode
  // 5 is used where both are wanted.
  TGradientRamp* Ramp(int Index) {
    return R_ ? reinterpret_cast<TGradientRamp*>(R_->ops->GradientRamp(R_, Index)) : nullptr;
  }
  void Gradient(uint32_t C1, uint32_t C2, float Shape, int Flags, int Index) {
    if (TGradientRamp* r = Ramp(Index)) WriteGradient(*r, C1, C2, Shape, Flags);
  }
  void Shade(uint32_t G, int Flags, double From, double To, double Shape, int Index) {
    if (TGradientRamp* r = Ramp(Index))
      WriteShadeGradient(*r, G, Flags, static_cast<float>(From), static_cast<float>(To), static_cast<float>(Shape));
  }
  void Linear(double X1, double Y1, double X2, double Y2, int Index) {
    if (R_) R_->ops->SetLinearGradient(R_, X1, Y1, X2, Y2, Index);
  }
  void Radial(double CX, double CY, double Radius, double Factor, int Index) {
    if (R_) R_->ops->SetRadialGradient(R_, CX, CY, Radius, 0, 0, Factor, Index);
  }
  // Vertical over a rectangle, from its top to its bottom.
  void Vertical(const TRectF& R, double Grow, int Index) {
    Linear(R.Left, R.Top - Grow, R.Left, R.Bottom + Grow, Index);
  }
  // Centred on R, sqrt 2 x (H2 - T/2) high and stretched to the width (the factor). A
  // rectangle thinner than the outline still gets a small positive radius.
  void RadialOver(const TRectF& R, double T, int Index, double CX, double FactorScale) {
    // The factor sqrt 2 makes the ellipse pass through the rectangle's corners, so the ramp ends
    // there. For h = 20 and w = 50 the radius is 28.3 and the stretch 2.5.
    const double h = std::max(R.H2() - T / 2, 1.0 / 64), w = std::max(R.W2() - T / 2, 1.0 / 64);
    Radial(CX, (R.Top + R.Bottom) / 2, kInvSin45 * h, FactorScale * w / h, Index);
  }
  void RadialOver(const TRectF& R, double T, int Index) { RadialOver(R, T, Index, (R.Left + R.Right) / 2, 1); }
  void Path(const TRectF& R, const uint8_t (&Corners)[4], const TDispMetrics* M) {
    // Builds the outline from the rectangle, corners and metrics alone; colours and frame style of
    // the temporary spec play no part in it.
    if (!R_ || NoPath(Corners)) return;
    TShapeSpec s;
    s.Left = R.Left, s.Top = R.Top, s.Right = R.Right, s.Bottom = R.Bottom;
    std::copy(Corners, Corners + 4, s.Corners);
    s.Metrics = M;
    DrawShapeOutline(s, R_);
  }
  TDIBSurface& Surface() { return S_; }
  // Limits the rasterizer to R (rounded out to whole pixels) within the surface's clip
  // until the painter is done; the clip box then goes back to the surface's clip.
  void ClipTo(const TRectF& R) {
    if (!R_) return;
    const TRect box = Intersect({static_cast<int>(std::floor(R.Left)), static_cast<int>(std::floor(R.Top)),
                                 static_cast<int>(std::ceil(R.Right)), static_cast<int>(std::ceil(R.Bottom))},
                                S_.GetClipRect());
    // An empty intersection, possibly with crossed edges, is turned into a plain zero rectangle
    // before it is handed on. The flag is set either way, so the destructor restores the clip.
    SetClipBox(box.IsEmpty() ? TRect{} : box);
    Clipped_ = true;
  }
  // Runs on each way out of PaintShape, so a later user of the shared rasterizer does not inherit
  // this shape's clip. The flag implies a rasterizer, since ClipTo returns early without one.
  ~TPainter() {
    if (Clipped_) SetClipBox(S_.GetClipRect());
  }

 private:
  // R is in surface coordinates; the rasterizer's box includes the origin, as its transform does.
  void SetClipBox(const TRect& R) {
    const TRect d = R.Offset(S_.OriginX(), S_.OriginY());
    R_->ops->SetClipBox(R_, d.Left, d.Top, d.Right, d.Bottom);
  }
  bool Clipped_ = false;
  TDIBSurface& S_;
  ::TRasterObject* R_;
};

// Scales shade amounts by the colour's luma (weights 0.299, 0.587, 0.114 over 256): 0 for black,
// 1.93 for a grey of 128, 3.84 for white. Bevels thus grow with brightness, and shades multiplied
// by it vanish on black.
double Contrast(uint32_t G) {
  return 3.85 * (Red(G) * 0.00116796875 + Green(G) * 0.00229296875 + Blue(G) * 0.0004453125);
}

// The content rectangle: R inset by Inset, moved in by the corner styles, grown by LW.
TRectF ContentRect(const TShapeSpec& Spec, const TRectF& R, float Inset, float LW) {
  // Works on a copy, so the caller's Spec keeps its rectangle until StoreRect is called.
  TShapeSpec s = Spec;
  const TRectF in = R.Inset(Inset);
  s.Left = in.Left, s.Top = in.Top, s.Right = in.Right, s.Bottom = in.Bottom;
  InsetShape(s);
  return TRectF{s.Left, s.Top, s.Right, s.Bottom}.Inset(-LW);
}

void StoreRect(TShapeSpec& Spec, const TRectF& R) {
  Spec.Left = R.Left, Spec.Top = R.Top, Spec.Right = R.Right, Spec.Bottom = R.Bottom;
}

// One pad of the two-colour style: its own path, radial ramps over its rectangle.
void PaintPad(TPainter& P, const TShapeSpec& Spec, const TRectF& R, uint32_t Color, double A, bool First) {
  const TDispMetrics& m = MetricsOf(Spec);
  const double K = Contrast(Color), LW = m.LineWidthF;
  const double T = LW + 0.15;
  // The path lies T inside, so a pad no larger than 2 T either way would be inverted; it is left
  // out instead.
  if (R.Right - R.Left <= 2 * T || R.Bottom - R.Top <= 2 * T) return;
  const bool dbl = Spec.BorderStyleEx & Bsx(bsxDouble);
  const double n = (Spec.BorderStyleEx & Bsx(bsxSingle)) ? 172 : 32;
  // The first pad lights up as the amount falls, the second as it rises.
  const double a = First ? 1 - A : A;
  // As FS_Pad's body: the path lies T inside, its outline band grows back out to R.
  P.Path(R.Inset(static_cast<float>(T)), Spec.Corners, Spec.Metrics);
  P.Outline(T, T + kOutlineAA);
  if (dbl)
    P.Shade(Color, 1, (132 * a + 56) * K, First ? -26 * a * K : (1 - a) * 26 * K, 0, 0);
  else
    P.Shade(Color, 1, (n * a + 32) * K, (11 * a - 14) * K, 0, 0);
  P.RadialOver(R, T, 0);
  // The body ramp uses A itself and not the mirrored amount, so apart from their colours the pads
  // differ by state in the outline band only.
  P.Shade(Color, 0, (24 * A + 24) * K, -6 * K, 1.0 / 3, 1);
  P.RadialOver(R, T, 1);
  P.Draw(5);
}

}  // namespace

// Paints in fixed order: colours and measures, border, body. On return Spec's rectangle is the
// content rectangle, so painting again with the same Spec draws a smaller shape. Outline styles
// without any border flag return with the rectangle unchanged.
void PaintShape(TShapeSpec& Spec, const TShapeTarget& Target) {
  TPainter P(Target);
  const TDispMetrics& M = MetricsOf(Spec);
  const int style = Spec.FrameStyle;
  const TQuickBorderStyleExSet bsx = Spec.BorderStyleEx;
  const bool doubleKind = bsx & kBsxDoubleKinds;
  const double A = Spec.Amount;
  const float LW = M.LineWidthF;
  const int LWi = M.LineWidth;
  // Copied now because StoreRect overwrites Spec's rectangle further down, while clip and border
  // gradients still need the outer one.
  const TRectF R0{Spec.Left, Spec.Top, Spec.Right, Spec.Bottom};

  // 1. Base colour and contrast.
  uint32_t G = Opaque(Spec.Color);
  // With a non-black extra colour, A blends from ExtraColor at 0 to Color at 1: channels 200 and
  // 100 at A = 0.25 give 125. A positive Glow takes precedence and brightens ExtraColor by up to
  // 96 at Glow 1, ignoring A.
  if (style == FS_Pad && (Spec.ExtraColor & 0xFFFFFF) != 0) {
    if (Spec.Glow > 0) {
      G = Opaque(Brighten(Spec.ExtraColor, Rnd(96 * Spec.Glow)));
    } else {
      const auto mix = [A](int C, int E) { return static_cast<uint32_t>(std::clamp(Rnd(C * A + E * (1 - A)), 0, 255)); };
      G = 0xFF000000u | mix(Red(Spec.Color), Red(Spec.ExtraColor)) |
          (mix(Green(Spec.Color), Green(Spec.ExtraColor)) << 8) | (mix(Blue(Spec.Color), Blue(Spec.ExtraColor)) << 16);
    }
  } else if (style == FS_Pad2Color) {
    G = 0xFF000000u | 58 | (66 << 8) | (71 << 16);
  }
  // Measured after the blend, so the shades fit the colour really painted. Later changes to G do
  // not update it; FS_SoberLight scales K itself.
  double K = Contrast(G);

  // 2. Style parameters.
  double T = LW, D = LWi, Q = 0, Z = 0, v = 0, w = 0, c = 0, p = 60, s = 60;
  uint32_t PC = Opaque(Spec.ParentColor);
  bool hasB1 = false, hasB2 = false;
  uint32_t B1 = 0, B2 = 0;
  bool tableStyle = false;

  if (style == FS_Pad) {
    Q = Rnd(0.8 * LW);
    if (doubleKind) {
      // The band of a double pad grows with the larger side: 100 wide with a line width of 1 gives
      // T = 1 + Rnd(3.96) = 5.
      const float size = std::max(R0.Right - R0.Left, R0.Bottom - R0.Top);
      T = LW + Rnd(0.04 * (size - LW));
      B1 = Brighten(G, -Rnd((18 * A + 6) * K));
    } else {
      T = LW + 0.15 + A * Rnd(LW - Q);
      B1 = Brighten(G, -Rnd((4 * A + 20) * K));
    }
    hasB1 = true;
  } else if (style == FS_TitleBar) {
    // No band and no border room, so the body fills the whole rectangle and takes the T == 0 path
    // in step 6.
    T = 0, D = 0;
  } else if (IsOutlineStyle(style) || (style == FS_SoberPlainFadeIn && A == 0)) {
    if (bsx == 0) return;
    // FS_SoberOutline fades from alpha 255 down to 95 as A rises, FS_SoberOutlineColor stays
    // opaque, and the rest fade in from 0.
    if (style == FS_SoberOutline)
      G = WithAlpha(G, 255 - Rnd(160 * A));
    else if (style != FS_SoberOutlineColor)
      G = WithAlpha(G, Rnd(255 * A));
    // Nothing would be visible, but the content rectangle is still stored. It equals the one of
    // step 4 with D = 0, so content does not jump when A leaves 0.
    if (A == 0 && style != FS_SoberOutline && style != FS_SoberOutlineColor) {
      StoreRect(Spec, ContentRect(Spec, R0, LW, LW));
      return;
    }
    // Chosen together with kOutlineAA, which is added again when stroking: the single line comes
    // out LW + 0.3 wide, the double one exactly ScaleF(1.6).
    T = (bsx & Bsx(bsxDouble)) ? M.ScaleF(1.6f) - kOutlineAA : LW - 0.40710678118;
    D = 0;
  } else {
    tableStyle = true;
    switch (style) {
      case FS_SoberCombo:
      case FS_DistinctArrow:
        v = 16 * A, w = K * (16 * A + 43.44), c = K * (16 * A + 19.7), p = 50, s = 50;
        break;
      case FS_SoberDarkBottom:
        s = (bsx & Bsx(bsxGradient)) ? 85 : 35;
        if (A <= 0)
          v = -5, w = 18.4 * K, c = -22 * K, T = std::max(T, 1.1);
        else
          w = -18 * K, c = -26 * K, T = T + 0.2 * LW;
        break;
      case FS_SoberFlat:
        if (A <= 0) {
          c = 14.4 * K, s = 60;
        } else {
          G = Brighten(G, -Rnd(5 * K));
          c = -14 * K, s = 35;
        }
        break;
      case FS_SoberLight:
        if (A > 0) {
          G = Brighten(G, Rnd(10 * K * A));
          K = K * (1 + A / 2);
        }
        c = 14.4 * K, s = 60;
        break;
      case FS_SoberLightFill: {
        // Multiplies by 1 to 1.5 instead of adding, so channel ratios hold until one saturates: at
        // A = 1, 100 becomes 150 and 200 stops at 255.
        const int f = 256 + Rnd(128 * A);
        const auto up = [f](int C) { return static_cast<uint32_t>(std::min(C * f / 256, 255)); };
        G = (G & 0xFF000000u) | up(Red(G)) | (up(Green(G)) << 8) | (up(Blue(G)) << 16);
        T = 0, s = 60;
        break;
      }
      case FS_SoberGlass:
        T = LW - 0.60710678118;
        G = Brighten(G, Rnd(20 * A));
        c = 14.4 * K, s = 60;
        break;
      case FS_SoberPlain:
        G = Brighten(G, Rnd(-5 * K * A));
        T = 0, s = 60;
        break;
      case FS_DigiWheel:
      case FS_SoberSunken:
        c = -20 * K, s = 60;
        break;
      case FS_SoberPlainFadeIn:  // A is not 0 here
        G = WithAlpha(G, Rnd(255 * A));
        T = 0, s = 60;
        break;
      case FS_Channel:
        p = 70;
        if (A <= 0)
          v = -5, w = 11.2 * K, c = -19.4 * K;
        else
          w = -20.4 * K, c = -23.6 * K, T = T + 0.2 * LW;
        s = 60;
        break;
      case FS_PanelTab:
        T = 0, s = A != 0 ? 60 : 43;
        break;
      case FS_ColorBtn:
        c = 14.4 * K, s = 60;
        break;
      case FS_Pad2Color:
        // Fixed resting values whatever A is; the state shows in the two pads, not in their frame.
        v = -5, w = 18.4 * K, c = -22 * K, T = std::max(T, 1.1), s = (bsx & Bsx(bsxGradient)) ? 85 : 35;
        break;
      default:
        if (A <= 0)
          v = -5, w = 18.4 * K, c = -6 * K, s = 60;
        else
          w = -18 * K, c = -22 * K, T = T + 0.1 * LW, s = 35;
        break;
    }
  }

  // 3. Border colours.
  if (tableStyle) {
    // Without border flags the body takes over the border's room. With bsxRoom or bsxBlackFill D
    // is kept but no stroke follows, so the size matches a bordered shape.
    if (bsx == 0) {
      D = 0;
    } else if (bsx & (Bsx(bsxRoom) | Bsx(bsxBlackFill))) {
      if (bsx & Bsx(bsxBlackFill))
        Target.Surface.FillRect({Rnd(R0.Left), Rnd(R0.Top), Rnd(R0.Right), Rnd(R0.Bottom)}, 0xFF000000u, 256);
    } else {
      const bool swap = bsx & Bsx(bsxColor);
      // Finds the border's darkness against the parent colour. bsxColor swaps the roles, so the
      // button's edge shade is the one being darkened.
      const auto border = [&](uint32_t E) {
        uint32_t par = PC;
        if (swap) std::swap(par, E);
        const int64_t lp = Luma16(par);
        // The target luma is the lower of the edge colour weakened by s and the parent weakened by
        // p, each out of 256. With equal lumas and s = p = 60 it is 196/256 of the parent; with
        // the edge half as bright, 98/256.
        const int64_t X = std::min<int64_t>(Luma16(E) * static_cast<int64_t>(256 - s), lp * static_cast<int64_t>(256 - p));
        const int64_t F = 256 * lp - X;
        if (bsx & (Bsx(bsxOpaque) | Bsx(bsxColor))) return Opaque(Brighten(par, -static_cast<int>(F >> 22)));
        // Black at this alpha darkens the parent to the target luma: the two cases above give 60
        // and 158. For a black parent F is 0, and the max avoids dividing by zero. A target of 0
        // gives 256, which becomes full black.
        const int64_t a = F / std::max<int64_t>(lp, 1);
        return a >= 256 ? 0xFF000000u : static_cast<uint32_t>(std::clamp<int64_t>(a, 0, 255)) << 24;
      };
      B1 = border(Brighten(G, Rnd(c)));
      hasB1 = true;
      // The top colour is made for solid borders only; a translucent one keeps the single colour
      // B1.
      if ((bsx & (Bsx(bsxOpaque) | Bsx(bsxColor))) && (bsx & Bsx(bsxGradient))) {
        B2 = border(Brighten(G, Rnd(w)));
        hasB2 = true;
      }
      // Must follow the border calls: the lambda captures PC by reference and would otherwise
      // compute from the new colour.
      if (swap) PC = Opaque(Brighten(G, Rnd(c)));
      Q = LW;
      if (doubleKind) {
        D = 2 * LWi;
        if (bsx & Bsx(bsxDoubleOutline)) {
          Q = 2 * LW;
        } else if (A <= 0 || style == FS_SoberCombo || style == FS_DistinctArrow || style == FS_Pad2Color) {
          if (bsx & Bsx(bsxDoubleAlt))
            Q = 1.2 * LW, Z = 0.8 * LW;
          else
            Q = 1.75 * LW, Z = 0.25 * LW;
        }
      }
    }
  }

  // 4. Body path and content rectangle. A body that the outline and the border leave no
  // room for is not drawn (its path would be inverted, and an inverted path fills too);
  // whatever a corner's curve may reach, nothing is drawn outside the rectangle.
  const TRectF Rb = R0.Inset(static_cast<float>(T + D));
  // Uses LW and not T, which changes with A in several styles, so the content stays put while the
  // button is pressed. After growing by LW, the inset is D plus what the corners need.
  const TRectF Rc = ContentRect(Spec, R0, static_cast<float>(LW + D), LW);
  // Stored before the size test, so the caller gets a content rectangle even when the shape is too
  // small to draw.
  StoreRect(Spec, Rc);
  if (!(Rb.Right > Rb.Left && Rb.Bottom > Rb.Top)) return;
  P.ClipTo(R0);
  // Border and body share this one path; they differ only in the outline offset and width set
  // before each draw.
  P.Path(Rb, Spec.Corners, Spec.Metrics);

  // 5. Border strokes.
  if (hasB1) {
    if (bsx & Bsx(bsxDoubleOutline)) {
      // The weights add up to 65536, so the shift leaves luma x 120 / 256: a parent of luma 128 is
      // brightened by 60.
      const int64_t l = 19595 * Red(PC) + 38470 * Green(PC) + 7471 * Blue(PC);
      P.LineColor(Opaque(Brighten(PC, static_cast<int>(l * 120 >> 24))));
      P.Outline(Q + T, Q + 4.70710678118);
      P.Draw(1);
    } else {
      // For double borders the join is changed only after the second line has been drawn, so that
      // line keeps the join set before.
      if ((bsx & Bsx(bsxMiter)) && !doubleKind) P.Join(0);
      if (Z > 0) {
        // The shifted line gets 3/8 of the alpha, and a translucent main line drops to 3/4 because
        // the two overlap: 160 becomes 60 and 120. Opaque main lines keep full strength. The
        // shadow colours are taken before B1 and B2 are reduced.
        const auto shadowOf = [](uint32_t C) { return WithAlpha(C, Alpha(C) * 3 / 8); };
        const auto keep = [](uint32_t C) { return Alpha(C) < 255 ? WithAlpha(C, Alpha(C) * 3 / 4) : C; };
        if (hasB2) {
          P.Gradient(shadowOf(B2), shadowOf(B1), 0, 0, 0);
          P.Linear(R0.Left, R0.Top, R0.Left, R0.Bottom, 0);
        } else {
          P.LineColor(shadowOf(B1));
        }
        B1 = keep(B1);
        if (hasB2) B2 = keep(B2);
        P.Outline(Q + T, Q + Z + kOutlineAA);
        P.Translate(0, Z);
        P.Draw(1);
        // Undoes the shift by Z, which would otherwise also move the main border line and the
        // body.
        P.ResetTransform();
      }
      if ((bsx & Bsx(bsxMiter)) && doubleKind) P.Join(0);
    }
    if ((style == FS_SoberCombo || style == FS_DistinctArrow) && A > 0) {
      P.Gradient(B1, Brighten(G, -Rnd(48 * K)), 1, 2, 0);
      P.Linear(R0.Left, R0.Top, R0.Left, R0.Bottom, 0);
    } else if (hasB2) {
      P.Gradient(B2, B1, 0, 0, 0);
      P.Linear(R0.Left, R0.Top, R0.Left, R0.Bottom, 0);
    } else {
      P.LineColor(B1);
    }
    // The path lies T + D inside, so an offset of LW + T reaches the rectangle's edge when D is
    // one line width. With a double border one line width stays free outside for the second line.
    P.Outline(LW + T, LW + kOutlineAA);
    P.Draw(1);
  }

  // 6. Body.
  if (T == 0) {
    if (style == FS_TitleBar) {
      // At A = 0 both ends of the ramp are -24 K; at A = 1 it runs from 40 K to 0.
      P.Shade(G, 0, (64 * A - 24) * K, (A - 1) * 24 * K, 0.4, 1);
      P.RadialOver(Rc, T, 1);
    } else {
      P.FillColor(G);
    }
    P.Draw(0);
  } else {
    // The band common to the styles below, growing from the path by T. The outline styles replace
    // it with their own offset.
    P.Outline(T, T + kOutlineAA);
    const double half = T / 2;
    switch (style) {
      case FS_SoberCombo:
      case FS_DistinctArrow:
        P.Shade(G, 0, w, c, 0, 0);
        P.Vertical(Rb, half, 0);
        P.Shade(G, 0, K * (v + 9), K * (v - 9), 0, 1);
        P.Vertical(Rb, half, 1);
        P.Join(0);
        P.Draw(5);
        if (style == FS_DistinctArrow) {
          // The content shrinks once more and is stored at full width, while the box painted in it
          // stops ScaleFloor(13) short of the right side. Its colour comes from Spec.Color, not
          // from the shaded G.
          const float in = static_cast<float>(M.IntScale);
          const TRectF f = Rc.Inset(in);
          StoreRect(Spec, f);
          const TDIBColor face = ToDIB(Opaque(Brighten(Spec.Color, -16)));
          FillRoundRectGradient(Target.Surface, {Rnd(f.Left), Rnd(f.Top), Rnd(f.Right - M.ScaleFloor(13)), Rnd(f.Bottom)},
                                M.ScaleFloor(2), face, 256, face, true, true, true, true);
        }
        break;
      case FS_SoberFlat:
      case FS_SoberLight:
      case FS_ColorBtn:
        P.LineColor(Brighten(G, Rnd(c)));
        P.FillColor(G);
        P.Join(0);
        P.Draw(5);
        break;
      case FS_SoberGlass:
        // The edge amount rises from a third of c at rest to five sixths at A = 1, over a body at
        // three quarters alpha.
        P.LineColor(Brighten(G, Rnd((A / 2 + 1.0 / 3) * c)));
        P.FillColor(WithAlpha(G, 192));
        P.Join(0);
        P.Draw(5);
        break;
      case FS_Pad: {
        if (bsx & Bsx(bsxDouble)) {
          P.Shade(G, 1, (132 * A + 56) * K, (1 - A) * 26 * K, 0, 0);
        } else {
          const double n = (bsx & Bsx(bsxSingle)) ? 172 : 32;
          P.Shade(G, 1, (n * A + 32) * K, (11 * A - 14) * K, 0, 0);
        }
        P.RadialOver(Rc, T, 0);
        P.Shade(G, 0, (24 * A + 24) * K, -6 * K, 1.0 / 3, 1);
        P.RadialOver(Rc, T, 1);
        P.Draw(5);
        break;
      }
      case FS_DigiWheel:
        P.LineColor(Brighten(G, Rnd(c)));
        // These amounts are not multiplied by K, so the ramp has the same strength on dark and
        // bright colours.
        P.Shade(G, 0, 18, 0, 0, 1);
        // Centred on the left edge with twice the stretch, so one half of the ellipse covers the
        // full width from left to right.
        P.RadialOver(Rc, T, 1, Rc.Left, 2);
        P.Join(0);
        P.Draw(1);
        P.Draw(0);
        break;
      case FS_SoberSunken:
        P.LineColor(Brighten(G, Rnd(c - 4 * K * A)));
        P.Shade(G, 1, (6 - 4 * A) * K, -4 * K * A, 0, 1);
        P.RadialOver(Rc, T, 1);
        P.Join(0);
        P.Draw(5);
        break;
      case FS_SoberOutline:
      case FS_SoberOutlineColor:
      case FS_SoberOutlineTransparent:
      case FS_SoberOutlineSwitch:
        P.LineColor(G);
        P.Join(0);
        // As A goes from 0 to 1 the line moves inward by one line width, at unchanged thickness.
        P.Outline(T - A * LW, T + kOutlineAA);
        P.Draw(1);
        break;
      case FS_SoberOutlineFill:
        P.Join(0);
        // The parent-coloured stroke goes first and shares G's alpha, so both fade in together and
        // the coloured line ends up on top.
        P.LineColor(WithAlpha(Spec.ParentColor, Alpha(G)));
        P.Outline(-A * LW, -1);
        P.Draw(1);
        P.LineColor(G);
        P.Outline(T - A * LW, T + kOutlineAA);
        P.Draw(1);
        break;
      case FS_Channel:
        P.Shade(G, 0, w, c, A <= 0 ? 0 : -0.1, 0);
        P.Vertical(Rb, half, 0);
        if (A <= 0)
          P.Shade(G, 0, K * (v + 5.4), K * (v - 5.4), 0, 1);
        else
          P.Shade(G, 0, -6.4 * K, -13.6 * K, 0.2, 1);
        P.Vertical(Rb, half, 1);
        if (A <= 0) P.Join(0);
        P.Draw(5);
        break;
      default: {
        // FS_Sober and every style without its own recipe; FS_Pad2Color paints its frame
        // this way at rest before its two pads.
        const bool rest = A <= 0 || style == FS_Pad2Color;
        // The same rest test must hold here as in step 2, where w, c and v were chosen;
        // FS_Pad2Color counts as at rest in both places.
        P.Shade(G, 0, w, c, rest ? -0.2 : -0.1, 0);
        P.Vertical(Rb, half, 0);
        if (rest)
          P.Shade(G, 0, K * (v + 9), K * (v - 9), 0.1, 1);
        else
          P.Shade(G, 0, -4 * K, -16 * K, 0.2, 1);
        P.Vertical(Rb, half, 1);
        if (rest) P.Join(0);
        P.Draw(5);
        if (style == FS_Pad2Color) {
          // Two pads stacked in the content rectangle inside a frame of one line width
          // of the body, a dark and a light row between them.
          const TRectF in = Rc.Inset(LW);
          const int top = Rnd(in.Top), bottom = Rnd(in.Bottom), left = Rnd(in.Left), right = Rnd(in.Right);
          // Two rows are reserved for the divider. From 10 to 60 the split is 34, giving pads
          // 10..34 and 36..60 of 24 rows each; an odd remainder goes to the lower pad.
          const int split = top + (bottom - top - 2) / 2;
          // PaintPad replaces the rasterizer's path and outline, so the frame must be finished
          // before this call.
          PaintPad(P, Spec, {in.Left, in.Top, in.Right, static_cast<float>(split)}, Opaque(Spec.Color), A, true);
          Target.Surface.FillRect({left, split, right, split + 1}, ToDIB(Brighten(G, -8)), 256);
          Target.Surface.FillRect({left, split + 1, right, split + 2}, ToDIB(G), 256);
          PaintPad(P, Spec, {in.Left, static_cast<float>(split + 2), in.Right, in.Bottom}, Opaque(Spec.ExtraColor), A,
                   false);
        }
        break;
      }
    }
  }
  // Puts back the join that many styles set to 0, so the next shape starts from the same state.
  // The earlier returns happen before any join is changed.
  P.Join(2);
}

}  // namespace vantor
