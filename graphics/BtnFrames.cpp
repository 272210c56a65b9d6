/*
 * Paints button frames and faces in the classic styles by drawing lines around a rectangle,
 * shrinking it and filling what is left. MakeColorShades derives the dark and light shades from a
 * base colour, and PaintClassicFrame clips to the caller's rectangle and picks the steps for the
 * style. The steps share one TFramer, whose rectangle they change as they go, so each line lands
 * where the earlier insets left it and the order of calls matters. ClassicVerticalGradient keeps
 * no such state and works on any surface.
 */
#include "graphics/BtnFrames.h"

#include <algorithm>
#include <cmath>

#include "graphics/BtnShapes.h"

namespace vantor {

using namespace shapecolor;

namespace {

// Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2. The clamp keeps
// large values within the range of int.
int Rnd(double V) { return static_cast<int>(std::nearbyint(std::clamp(V, -1.0e9, 1.0e9))); }

inline TDIBColor Pix(uint32_t C) { return ToDIB(Opaque(C)); }
constexpr TDIBColor kBlack = 0xFF000000u;

// One routine's drawing state: the shrinking rectangle and the shades.
class TFramer {
 public:
  // The rectangle is copied, but the surface and shades are held by reference and must outlive the
  // framer.
  TFramer(TDIBSurface& S, const TRect& Rect, const TColorShades& Sh) : R(Rect), S_(S), Sh_(Sh) {}

  TRect R;

  TDIBColor B() const { return Pix(Sh_.Base); }
  TDIBColor D() const { return Pix(Sh_.Dark); }
  TDIBColor L() const { return Pix(Sh_.Light); }
  // Base brightened by round(F x ShadeAmount).
  TDIBColor Sf(double F) const { return Pix(Brighten(Sh_.Base, Rnd(F * Sh_.ShadeAmount))); }
  TDIBColor Plus(int N) const { return Pix(Brighten(Sh_.Base, N)); }
  // The same shade as Sf, but as a colour for ClassicVerticalGradient, which does its own
  // conversion to pixels.
  TColor ShadeColor(double F) const { return static_cast<TColor>(Brighten(Sh_.Base, Rnd(F * Sh_.ShadeAmount))); }

  bool Empty() const { return R.Left >= R.Right || R.Top >= R.Bottom; }
  // May turn a small rectangle inside out; Empty counts that as empty too.
  void Inset(int N = 1) { R = {R.Left + N, R.Top + N, R.Right - N, R.Bottom - N}; }
  // Top row and left column in C1, then bottom row and right column in C2.
  void BevelLines(TDIBColor C1, TDIBColor C2) {
    if (!Empty()) S_.Bevel(R, C1, 256, C2);
  }
  void Fill(TDIBColor C) { S_.FillRect(R, C, 256); }
  void Fill(const TRect& Area, TDIBColor C) { S_.FillRect(Area, C, 256); }
  void Frame(TDIBColor C, int Thickness = 1) { S_.FrameRect(R, C, Thickness, 256); }
  void Pixel(int X, int Y, TDIBColor C) { S_.SetPixel(X, Y, C); }
  // Leaves R as it is, so callers step Left and Top past the lines themselves.
  void LeftAndTop(TDIBColor C) {
    Fill({R.Left, R.Top, R.Right, R.Top + 1}, C);
    Fill({R.Left, R.Top + 1, R.Left + 1, R.Bottom}, C);
  }
  TDIBSurface& Surface() { return S_; }

 private:
  TDIBSurface& S_;
  const TColorShades& Sh_;
};

// The face of the Gol styles: bevels, then a light upper part, one middle row and a
// darker lower part, h rows down.
void GolFace(TFramer& F, bool Down) {
  TRect& r = F.R;
  // Taken from the full height, before the bevels shrink it. At 21 rows h is 9: the raised face
  // has 9 rows, the middle one and 8 below, and the pressed face has 10, 1 and 8.
  int h = Rnd((r.Bottom - r.Top - 3) * 0.5);
  if (Down) {
    F.LeftAndTop(F.D());
    ++r.Left, ++r.Top;
    F.Fill({r.Right - 1, r.Top, r.Right, r.Bottom}, F.Sf(-0.72));
    F.Fill({r.Left, r.Bottom - 1, r.Right, r.Bottom}, F.Sf(-0.72));
    --r.Right, --r.Bottom;
    ++h;
  } else {
    F.BevelLines(F.L(), F.D());
    F.Pixel(r.Left, r.Top, F.Sf(1.65));
    F.Inset();
    if (r.Left >= r.Right) return;
    F.BevelLines(kBlack, F.Sf(0.25));
    F.Inset();
    // After the inset, Right and Bottom lie just outside the rectangle, so this recolours the
    // bottom right corner of the bevel just drawn.
    F.Pixel(r.Right, r.Bottom, F.Sf(0.55));
    // Moves the face back over the black column, and the step below does the same for the black
    // row. A frame 3 pixels wide has no column left even then.
    --r.Left;
    if (r.Left >= r.Right) return;
    --r.Top;
  }
  // The middle row is laid even where the bevels left no face (a frame three pixels high).
  F.Fill({r.Left, r.Top, r.Right, r.Top + h}, F.Plus(Down ? 4 : 5));
  F.Fill({r.Left, r.Top + h, r.Right, r.Top + h + 1}, F.Plus(-2));
  F.Fill({r.Left, r.Top + h + 1, r.Right, r.Bottom}, F.Plus(-4));
}

// The last pixel falls on the corner of the second bevel, outside the filled face.
void GolFlatUp(TFramer& F) {
  F.BevelLines(F.L(), F.D());
  F.Pixel(F.R.Left, F.R.Top, F.Sf(1.75));
  F.Inset();
  F.BevelLines(F.Sf(-0.3), F.Sf(0.25));
  F.Inset();
  F.Fill(F.B());
  F.Pixel(F.R.Right, F.R.Bottom, F.Sf(0.55));
}

void Glass(TFramer& F, bool Down, const TColorShades& Sh) {
  const TRect r = F.R;
  const int n = r.Bottom - r.Top;
  if (n <= 0 || r.Right <= r.Left) return;
  const int last = n - 1;
  // Pressed, the base is brightened by 16 and each offset below loses 6, a net gain of 10 before
  // any limit on a channel.
  const uint32_t C = Down ? Brighten(Sh.Base, 16) : static_cast<uint32_t>(Sh.Base);
  const int o = Down ? 6 : 0;
  for (int i = 0; i <= last; ++i) {
    // A single row has no curve: it is lit as the first (and last) row.
    const double p = last > 0 ? 1 - i / (1.6 * last) : 1;
    // The darkening grows down the button: with 21 rows p falls from 1 to 0.375 and l rises from 0
    // to 12.
    const int l = Rnd((1 - p * p) * 14);
    const uint32_t m = Brighten(C, -l - 16);
    const bool edge = i == 0 || i == last, second = i == 1 || i == last - 1;
    const int y = r.Top + i;
    const TDIBColor outer = Pix(Brighten(m, 16 - o + (edge ? 12 : 0)));
    const TDIBColor inner = Pix(Brighten(m, -18 - o + (edge ? 34 : 0) + (second ? 10 : 0) + (i < 3 ? 2 : 0)));
    F.Fill({r.Left + 1, y, r.Right - 1, y + 1}, inner);
    F.Pixel(r.Left, y, outer);
    F.Pixel(r.Right - 1, y, outer);
  }
}

}  // namespace

TColorShades MakeColorShades(TColor Base, int Depth) {
  TColorShades s;
  s.Base = Base & 0xFFFFFF;
  // Shades scale with the brightness of the base. White at depth 64 gives 63.75, a step of 64;
  // black gives 0, so its dark and light shades equal the base.
  const double luma = 0.299 * Red(s.Base) + 0.587 * Green(s.Base) + 0.114 * Blue(s.Base);
  s.ShadeAmount = static_cast<float>(Depth * luma / 256);
  const int d = Rnd(s.ShadeAmount);
  s.Dark = static_cast<TColor>(Brighten(s.Base, -d));
  s.Light = static_cast<TColor>(Brighten(s.Base, d));
  return s;
}

void ClassicVerticalGradient(TDIBSurface& S, const TRect& Rect, TColor Top, TColor Bottom) {
  const int n = Rect.Bottom - Rect.Top;
  // A single row draws nothing, and the division by n - 1 below needs at least two.
  if (n <= 1) return;
  const uint32_t t = static_cast<uint32_t>(Top), b = static_cast<uint32_t>(Bottom);
  for (int k = 0; k < n; ++k) {
    // Five rows get weights 0, 64, 128, 192 and 256, so the last row is exactly Bottom.
    const int w = k * 256 / (n - 1);
    // An arithmetic shift: negative differences round down.
    const auto ch = [w](int T, int B) { return static_cast<uint32_t>(std::clamp(T + (((B - T) * w) >> 8), 0, 255)); };
    const uint32_t c = ch(Red(t), Red(b)) | (ch(Green(t), Green(b)) << 8) | (ch(Blue(t), Blue(b)) << 16);
    S.FillRect({Rect.Left, Rect.Top + k, Rect.Right, Rect.Top + k + 1}, Pix(c), 256);
  }
}

void PaintClassicFrame(int Style, TDIBSurface& S, const TRect& Rect, bool Down, const TColorShades& Shades,
                       const TDispMetrics* Metrics) {
  // The routines' single pixels just beyond a shrunk rectangle, and the face row of a
  // very low one, must not reach past the caller's rectangle.
  const TRect savedClip = S.GetClipRect();
  // The clip is put back on this path too. The cases below must leave through break, not return,
  // or the surface would keep the narrowed clip.
  if (!S.IntersectClipRect(Rect)) {
    S.SetClipRect(savedClip);
    return;
  }
  TFramer f(S, Rect, Shades);
  // An alias of the framer's rectangle: changes made through r are seen by the next call on f.
  TRect& r = f.R;
  switch (Style) {
    case FS_Gol3D:
    case FS_Gol3D2:
      f.Frame(kBlack);
      // Pressed, the black lines at the left and top stay visible; raised, the bevel of GolFace
      // paints over them.
      if (Down) ++r.Left, ++r.Top;
      --r.Right, --r.Bottom;
      GolFace(f, Down);
      break;
    case FS_GolFlat:
      if (Down) {
        f.LeftAndTop(kBlack);
        ++r.Left, ++r.Top;
        S.FrameFill(r, f.D(), 1, 256, f.B());
      } else {
        GolFlatUp(f);
      }
      break;
    case FS_GolFlat2:
      GolFace(f, Down);
      break;
    case FS_GolGradient:
      // This branch doesn't shrink r; each area is given relative to the full frame.
      if (Down) {
        f.Frame(kBlack);
        f.Fill({r.Left + 1, r.Top + 1, r.Right - 1, r.Top + 2}, f.D());
        f.Fill({r.Left + 1, r.Top + 2, r.Left + 2, r.Bottom - 1}, f.D());
        ClassicVerticalGradient(S, {r.Left + 2, r.Top + 2, r.Right - 1, r.Bottom - 1}, f.ShadeColor(0.5),
                                f.ShadeColor(-0.5));
      } else {
        f.Fill({r.Left, r.Bottom - 1, r.Right, r.Bottom}, kBlack);
        f.Fill({r.Right - 1, r.Top, r.Right, r.Bottom - 1}, kBlack);
        --r.Right, --r.Bottom;
        f.BevelLines(f.L(), f.D());
        f.Inset();
        f.BevelLines(f.Sf(-0.3), f.Sf(0.25));
        f.Inset();
        ClassicVerticalGradient(S, r, f.ShadeColor(0.55), f.ShadeColor(-0.1));
        f.Pixel(r.Right, r.Bottom, f.Sf(0.5));
      }
      break;
    case FS_Raised:
      if (Down)
        f.BevelLines(f.D(), f.L());
      else
        f.BevelLines(f.L(), f.D());
      f.Inset();
      f.Fill(f.B());
      break;
    case FS_Engraved:
      f.BevelLines(f.D(), f.L());
      f.Inset();
      if (Down) {
        f.LeftAndTop(kBlack);
        ++r.Left, ++r.Top;
      } else {
        f.BevelLines(f.L(), f.D());
        f.Inset();
      }
      f.Fill(f.B());
      break;
    case FS_Plain:
      f.Fill(f.B());
      break;
    case FS_FlatBorder: {
      const TDispMetrics* m = Metrics ? Metrics : MainMetrics;
      // Falls back to the main metrics, then to one pixel, and a width below 1 counts as 1.
      const int W = std::max(m ? m->LineWidth : 1, 1);
      f.Frame(kBlack, W);
      f.Inset(W);
      if (Down) {
        // Makes room for the dark bands drawn next. With W = 2 and a frame from 0 to 20, the face
        // runs from 4 to 18 and the bands cover 2 to 4 at the left and top.
        r.Left += W, r.Top += W;
        f.Fill(f.B());
        f.Fill({r.Left - W, r.Top - W, r.Right, r.Top}, f.D());
        f.Fill({r.Left - W, r.Top, r.Left, r.Bottom}, f.D());
      } else {
        S.FrameFill(r, f.Sf(1.4), W, 256, f.B());
      }
      break;
    }
    case FS_Glass:
      Glass(f, Down, Shades);
      break;
    case FS_Glass2:
      f.BevelLines(f.Sf(0.7), kBlack);
      f.Pixel(r.Left, r.Top, f.Sf(2));
      f.Inset();
      f.BevelLines(kBlack, f.Sf(-0.7));
      f.Inset();
      // Falls on the corner of the inner bevel, so the black fill that follows doesn't cover it.
      f.Pixel(r.Right, r.Bottom, f.B());
      f.Fill(kBlack);
      break;
    case FS_GolFlatOld:
      if (Down) {
        f.LeftAndTop(f.D());
        ++r.Left, ++r.Top;
        f.Fill(f.B());
      } else {
        GolFlatUp(f);
      }
      break;
    default:  // FS_Bitmap, FS_Transparent and the vector styles
      break;
  }
  S.SetClipRect(savedClip);
}

}  // namespace vantor
