// The scroller's drawing: the track in each style, the knob (a bar of the glyph colour
// for transparent knobs, the button's own frame with grip marks otherwise) and the
// arrows' chevrons. Everything goes into the paint's 32-bit bitmap; colours are made
// opaque before they reach it.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "companions/rasterizer/RasterObject.h"
#include "toolkit/QuickScroller.h"

namespace vantor {

namespace {

constexpr double kPi = std::numbers::pi;

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int RoundInt(double V) { return static_cast<int>(std::nearbyint(V)); }

// Takes a colour with red in the low byte. A plain 0 still comes out as solid black, because the
// alpha is forced before the conversion.
TDIBColor Dib(uint32_t RedLow) { return shapecolor::ToDIB(shapecolor::Opaque(RedLow)); }

// Every channel times Num / 256.
uint32_t ScaleChannels(uint32_t C, int Num) {
  // The product is taken before the shift, so 200 with Num 220 gives 44000 >> 8 = 171. Num has to
  // stay within 0..256, since a larger one could carry a channel into its neighbour. The top byte
  // of C is dropped.
  const uint32_t r = (C & 255) * Num >> 8, g = (C >> 8 & 255) * Num >> 8, b = (C >> 16 & 255) * Num >> 8;
  return r | g << 8 | b << 16;
}

// The bitmap's rasterizer at the bitmap's present origin and clip.
::TRasterObject* PreparedRasterizer(TDIB& DIB) {
  ::TRasterObject* r = DIB.Rasterizer();
  if (!r) return nullptr;
  // The clip rectangle is shifted by the origin before it becomes the clip box. The rasterizer
  // belongs to the bitmap and may still hold the clip and transform of earlier drawing, so both
  // are set again for each use.
  const TRect box = DIB.GetClipRect().Offset(DIB.OriginX(), DIB.OriginY());
  r->ops->SetClipBox(r, box.Left, box.Top, box.Right, box.Bottom);
  DIB.ResetRasterTransform();
  return r;
}

}  // namespace

// Builds the chevron in its own axes, u across and v towards the tip, then rotates it about the
// pixel centre of (X, Y). Flag 1 strokes the two sides instead of filling the shape, flag 2 keeps
// the size unrounded, and flag 4 keeps the colour already set in the rasterizer. LineWidth is a
// pen width when stroking but a fraction of the glyph's height when filling.
void DrawArrowGlyph(TDIB& DIB, uint32_t Color, int Flags, double Angle, double LineWidth, double Aspect, double Size,
                    double X, double Y) {
  ::TRasterObject* r = PreparedRasterizer(DIB);
  if (!r) return;
  double q, p;
  if (Flags & 2) {
    q = Size / 2;
    p = -q / 2;
  } else {
    // Whole pixels keep the glyph's ends on the grid. Size 12 gives qi 6 and p -2.5, so v runs
    // from -2.5 to 3.5; pointing left, with the half pixel added below, the tip lands at X - 3 and
    // the base at X + 3.
    const int qi = RoundInt(Size + 1) / 2;
    q = qi;
    p = -0.5 - ((qi - 1) / 2);
  }
  const double h = Aspect * q;
  // Angles run counter-clockwise from the right: 0 points right, kPi / 2 up, kPi left and 3 * kPi
  // / 2 down. In the last case phi is 0 and v simply grows downwards.
  const double phi = Angle - 3 * kPi / 2, c = std::cos(phi), s = std::sin(phi);
  auto X_ = [&](double u, double v) { return X + 0.5 - c * u + s * v; };
  auto Y_ = [&](double u, double v) { return Y + 0.5 + s * u + c * v; };
  const double ax = 0, ay = p + q;
  const double b1x = -h, b2x = h, by = p;
  const double h1x = -0.12 * h, h2x = 0.12 * h, hy = p + q;
  // Used only by the filled form, as the height the underside is pulled towards. Both control
  // points sit there, so the middle of the curve reaches three quarters of it: LineWidth 0.4
  // hollows the base by 0.3 * q.
  const double ny = p + q * LineWidth;
  r->ops->ResetPath(r);
  r->ops->MoveTo(r, X_(b2x, by), Y_(b2x, by));
  r->ops->CubicTo(r, X_(h2x, hy), Y_(h2x, hy), X_(h2x, hy), Y_(h2x, hy), X_(ax, ay), Y_(ax, ay));
  r->ops->CubicTo(r, X_(h1x, hy), Y_(h1x, hy), X_(h1x, hy), Y_(h1x, hy), X_(b1x, by), Y_(b1x, by));
  if (Flags & 1) {
    if (!(Flags & 4)) r->ops->SetLineColor(r, Color);
    r->ops->SetLineWidth(r, LineWidth);
    r->ops->SetLineCap(r, 2);
    r->ops->SetLineJoin(r, 2);
    r->ops->DrawPath(r, 2);
  } else {
    if (LineWidth != 0)
      r->ops->CubicTo(r, X_(0, ny), Y_(0, ny), X_(0, ny), Y_(0, ny), X_(b2x, by), Y_(b2x, by));
    else
      r->ops->LineTo(r, X_(b2x, by), Y_(b2x, by));
    r->ops->ClosePath(r);
    if (!(Flags & 4)) r->ops->SetFillColor(r, Color);
    r->ops->DrawPath(r, 0);
  }
  // The path lives in the bitmap's rasterizer, so it is emptied to keep this glyph out of the next
  // drawing.
  r->ops->ResetPath(r);
}

// ---- the track ------------------------------------------------------------------------------

void TQuickScroller::Paint() {
  TDIB* dib = QuickCanvas()->DIB;
  if (!dib) return;
  PaintTrack(*dib);
}

// Lays the track out along one axis and lets span turn it into rectangles for either orientation.
// The default and opaque sober styles leave out the stretch under a visible knob; the others paint
// straight through it.
void TQuickScroller::PaintTrack(TDIB& DIB) {
  const TDispMetrics& m = Metrics();
  const int lw = m.LineWidth;
  const bool vertical = orientation_ == trVertical;
  const TRect client = GetClientRect();
  const int thick = vertical ? client.Width() : client.Height();
  // Along-axis spans become rectangles across the whole thickness.
  auto span = [&](int From, int To) -> TRect {
    return vertical ? TRect{0, From, thick, To} : TRect{From, 0, To, thick};
  };
  // One line width is added at both ends, so the track's border reaches past the track proper.
  // knobStart below is moved back by the same amount.
  TRect R = span(trackStart_ - lw, trackStart_ + trackLength_ + lw);
  const bool focused = Focused();
  // A handler replaces the whole track. It is told the part, -1 for the track, and whether the
  // scroller has the focus.
  if (OnPaintKnob && options_.Contains(nbPaint_Background)) {
    OnPaintKnob(this, Canvas(), R, -1, focused ? 1 : 0);
    return;
  }
  const bool knobShown = knob_ && knob_->Visible();
  const int knobStart = trackStart_ + knobPos_ - lw;
  const TColorShades& sh = shades_;
  const uint32_t base = sh.Base & 0xFFFFFF;
  const uint32_t q = focused ? shapecolor::Brighten(base, RoundInt(0.5 * sh.ShadeAmount)) & 0xFFFFFF : base;

  switch (style_) {
    case ssDefault: {
      // With the focus the track is the base colour darkened by half the shade amount; without it
      // the ready-made dark shade is used.
      const uint32_t Q =
          focused ? shapecolor::Brighten(base, RoundInt(-0.5 * sh.ShadeAmount)) & 0xFFFFFF : sh.Dark & 0xFFFFFF;
      DIB.FrameRect(R, 0xFF000000u, lw, 256);
      R = {R.Left + lw, R.Top + lw, R.Right - lw, R.Bottom - lw};
      const TDIBColor C = Dib(Q), C2 = Dib(ScaleChannels(Q, 220));
      const int a0 = vertical ? R.Top : R.Left, a1 = vertical ? R.Bottom : R.Right;
      auto part = [&](int From, int To) {
        TRect p = span(From, To);
        p = vertical ? TRect{R.Left, p.Top, R.Right, p.Bottom} : TRect{p.Left, R.Top, p.Right, R.Bottom};
        if (p.Right > p.Left && p.Bottom > p.Top) DIB.FrameFill(p, C2, lw, 256, C);
      };
      if (!knobShown) {
        part(a0, a1);
      } else {
        // The min and max keep both pieces inside the border, and part drops an empty one when the
        // knob touches an end. With lw 1, trackStart_ 16, trackLength_ 100, knobPos_ 10 and
        // knobLength_ 30, the pieces are 16..25 and 55..116.
        part(a0, std::min(a1, knobStart));
        part(std::max(a0, knobStart + knobLength_), a1);
      }
      break;
    }
    case ssSimple:
    case ssSimpleOpaque:
    case ssSimpleTransparent: {
      if (style_ != ssSimpleTransparent) {
        // Weights are out of 256, so the simple style covers seven eighths and lets an eighth of
        // the background through.
        const int w = style_ == ssSimple ? 224 : 256;
        if (BorderStyle() == bsBlack)
          DIB.FrameFill(client, 0xFF000000u, lw, w, Dib(base));
        else
          DIB.FillRect(client, Dib(base), w);
      }
      if (options_.Contains(nbPages) && pagePixels_ > 0) {
        const float across = (thick - 1) / 2.0f;
        // The ring scales with the page step: with pagePixels_ 15 and lw 1 the outer radius is 5.5
        // and the inner 4.3. Centres are in pixel-centre coordinates, hence the half pixel taken
        // off: the first one lies at start + 7.
        const float outer = pagePixels_ / 3.0f + 0.5f, inner = outer - 1.2f * lw;
        const int start = vertical ? R.Top : R.Left;
        for (int i = 0, n = PageCount(); i < n; ++i) {
          const float along = static_cast<float>(start + (i + 0.5) * pagePixels_ - 0.5);
          DIB.FillDisc(0xFF000000u, vertical ? across : along, vertical ? along : across, outer, inner, 0.21875f);
        }
      }
      break;
    }
    case ssSoberOpaque: {
      const uint32_t frame =
          BorderStyle() == bsBlack ? 0 : shapecolor::Brighten(base, RoundInt(-1.2 * sh.ShadeAmount)) & 0xFFFFFF;
      DIB.FrameRect(client, Dib(frame), lw, 256);
      const TRect in{client.Left + lw, client.Top + lw, client.Right - lw, client.Bottom - lw};
      // A groove: the colour with its upper (left) edge a shade darker.
      const uint32_t dark = shapecolor::Brighten(q, RoundInt(-0.6 * sh.ShadeAmount)) & 0xFFFFFF;
      auto groove = [&](int From, int To) {
        TRect p = span(From, To);
        p = vertical ? TRect{in.Left, std::max(p.Top, in.Top), in.Right, std::min(p.Bottom, in.Bottom)}
                     : TRect{std::max(p.Left, in.Left), in.Top, std::min(p.Right, in.Right), in.Bottom};
        // The clamping above can turn a piece inside out when the knob lies at or over the border;
        // such a piece is skipped.
        if (p.Right <= p.Left || p.Bottom <= p.Top) return;
        DIB.FillRect(p, Dib(q), 256);
        const TRect edge = vertical ? TRect{p.Left, p.Top, p.Left + lw, p.Bottom} : TRect{p.Left, p.Top, p.Right, p.Top + lw};
        DIB.FillRect(edge, Dib(dark), 256);
      };
      const int a0 = vertical ? in.Top : in.Left, a1 = vertical ? in.Bottom : in.Right;
      if (!knobShown) {
        groove(a0, a1);
      } else {
        groove(a0, knobStart);
        groove(knobStart + knobLength_, a1);
      }
      break;
    }
    case ssSober:
    case ssArrowEnds:
    case ssRoundedEnds: {
      // There must be at least a pixel left between the two borders in both directions, otherwise
      // nothing is drawn.
      if (R.Width() <= 2 * lw || R.Height() <= 2 * lw) break;
      TShapeSpec s;
      s.Color = q;
      s.ParentColor = vcl::ColorToRGB(Color()) & 0xFFFFFF;
      s.Left = static_cast<float>(R.Left);
      s.Top = static_cast<float>(R.Top);
      s.Right = static_cast<float>(R.Right);
      s.Bottom = static_cast<float>(R.Bottom);
      SetAllCorners(s.Corners, options_.Contains(nbHideArrows) ? BC_Square : BC_Rounded_Light);
      // Classic knob styles have no vector recipe: the track then takes the plain sober one.
      s.FrameStyle = btnStyle_ > FS_VectorTransparent ? btnStyle_ : FS_Sober;
      s.Metrics = &m;
      // Called for its effect only: it sets the clip and transform on the bitmap's rasterizer
      // before the shape is painted.
      PreparedRasterizer(DIB);
      PaintShape(s, DIB);
      break;
    }
  }
}

// ---- the knob -------------------------------------------------------------------------------

void TQuickScrollerHandle::Paint() {
  TDIB* dib = QuickCanvas()->DIB;
  TQuickScroller* sc = Scroller();
  if (!dib || !sc) {
    TQuickBtn::Paint();
    return;
  }
  const TNumBarOptions o = sc->Options();
  // The handler replaces the knob entirely, grip included. It gets part -2 and the pressed state.
  if (sc->OnPaintKnob && o.Contains(nbPaint_Handle)) {
    sc->OnPaintKnob(sc, Canvas(), ClientBounds, -2, Down() ? 1 : 0);
    return;
  }
  const TDispMetrics& m = *QuickCanvas()->DispMetrics;
  const bool vertical = sc->Orientation() == trVertical;
  if (Style() == FS_VectorTransparent && Caption().empty()) {
    const uint32_t k = static_cast<uint32_t>(sc->GlyphColor(Level())) & 0xFFFFFF;
    const float f = static_cast<float>(vertical ? Width() : Height());
    TShapeSpec s;
    s.Left = 0;
    s.Top = 0;
    s.Right = static_cast<float>(Width());
    s.Bottom = static_cast<float>(Height());
    if (!o.Contains(nbPages)) {
      // The inset on both sides of the bar, where f is the knob's thickness. If ScaleF leaves its
      // argument as it is, f 16 gives 6.56 and a bar 2.88 wide, f 8 gives 2.75 and a bar 2.5 wide,
      // and at f 4 the inset of 2 leaves nothing, which the check further down catches.
      const float a = std::max(m.ScaleF(2), std::min(0.41f * f, (f - m.ScaleF(2.5f)) / 2));
      if (vertical) {
        s.Left += a;
        s.Right -= a;
      } else {
        s.Top += a;
        s.Bottom -= a;
      }
      vantor::SetAllCorners(s.Corners, vertical ? BC_Drop_V : BC_Drop_H);
    } else {
      // The thickness cancels out: the mark is 2 * (PagePixels / 3 - ScaleFloor(3)) across, which
      // keeps it inside the ring the track draws for a page. With f 20, a step of 15 and a scaled
      // 3 of 3, the inset is 8 and the mark 4 wide.
      const float a = m.ScaleFloor(3) + f / 2 - sc->PagePixels() / 3.0f;
      s.Left += a;
      s.Top += a;
      s.Right -= a;
      s.Bottom -= a;
      vantor::SetAllCorners(s.Corners, BC_Rounded_Full);
    }
    if (s.Right <= s.Left || s.Bottom <= s.Top) return;
    s.Metrics = &m;
    ::TRasterObject* r = PreparedRasterizer(*dib);
    if (!r) return;
    DrawShapeOutline(s, r);
    r->ops->SetFillColor(r, shapecolor::Opaque(k));
    r->ops->DrawPath(r, 0);
    r->ops->ResetPath(r);
    return;
  }
  TQuickBtn::Paint();
  const bool captionShown = !Caption().empty() && !Options().Contains(tbNoText);
  // The grip goes over the finished button and would collide with a caption, so a visible caption
  // suppresses it.
  if (!o.Contains(nbNoGrip) && !captionShown) PaintGrip(*dib);
}

void TQuickScrollerHandle::PaintGrip(TDIB& DIB) {
  TQuickScroller* sc = Scroller();
  const bool vertical = sc->Orientation() == trVertical;
  const int length = vertical ? Height() : Width(), thick = vertical ? Width() : Height();
  const int mid = length / 2;
  // A line across the knob at Along, from From to To across it.
  auto line = [&](int Along, int From, int To, TDIBColor C, int Weight) {
    // Lines falling outside the knob are dropped, not moved to its edge.
    if (To <= From || Along < 0 || Along >= length) return;
    const TRect r = vertical ? TRect{From, Along, To, Along + 1} : TRect{Along, From, Along + 1, To};
    DIB.FillRect(r, C, Weight);
  };
  if (Style() == FS_GolFlat2) {
    if (length < 12 || thick < 10) return;
    const TDIBColor dark = Dib(sc->Shades().Dark & 0xFFFFFF), light = Dib(sc->Shades().Light & 0xFFFFFF);
    const int shift = Down() ? 1 : 0;
    for (int i = -1; i <= 1; ++i) {
      // Three grooves, 3 pixels apart: length 20 puts the dark lines at 6, 9 and 12 with a light
      // one after each. Pressed, they move on by one and lose the light lines.
      const int at = mid + 3 * i - 1 + shift;
      line(at, 4, thick - 4, dark, 256);
      if (!Down()) line(at + 1, 4, thick - 4, light, 256);
    }
    return;
  }
  if (Style() == FS_VectorTransparent) return;
  const TDispMetrics& m = *QuickCanvas()->DispMetrics;
  const int lw = m.LineWidth;
  const int barLength = std::max(2, thick / 3);
  // The bars and the gap between them take 4 * lw + 2 pixels, so this leaves at least one free
  // pixel at either end. With lw 1 and length 8 the bars are at 1 and 6.
  if (length < 4 * lw + 4 || thick < barLength + 2) return;
  // Two short bars, darker or lighter than the knob as its luma asks, fading in with the effect.
  const uint32_t c = static_cast<uint32_t>(vcl::ColorToRGB(Color())) & 0xFFFFFF;
  const int luma = shapecolor::Luma16(c) >> 14;  // 0..255
  // Contrast grows with the knob's luma: 200 is darkened by 70, while 50 is brightened by 72 + 15
  // = 87.
  const uint32_t shade = shapecolor::Brighten(c, luma > 110 ? -RoundInt(luma * 0.35) : RoundInt(72 + luma * 0.3));
  const int weight = 128 + RoundInt(128 * Level());
  const int from = (thick - barLength) / 2;
  for (int i : {-1, 1}) {
    const int at = mid + i * (lw + 1) - (i < 0 ? lw : 0);
    for (int k = 0; k < lw; ++k) line(at + k, from, from + barLength, Dib(shade & 0xFFFFFF), weight);
  }
}

// ---- the arrows -----------------------------------------------------------------------------

void TQuickScrollerBtn::Paint() {
  TDIB* dib = QuickCanvas()->DIB;
  TQuickScroller* sc = Scroller();
  if (!dib || !sc) {
    TQuickBtn::Paint();
    return;
  }
  if (sc->OnPaintKnob && sc->Options().Contains(nbPaint_Arrows)) {
    sc->OnPaintKnob(sc, Canvas(), ClientBounds, Tag, Down() ? 1 : 0);
    return;
  }
  TQuickBtn::Paint();
  const TDispMetrics& m = *QuickCanvas()->DispMetrics;
  const double L = Level();
  // Bit 1 of the tag selects the vertical axis and bit 0 the far end, so 0 to 3 mean left, right,
  // up and down. kAngles below is in the same order.
  const int tag = static_cast<int>(Tag) & 3;
  const bool vertical = tag >= 2;
  const int length = vertical ? Height() : Width(), across = vertical ? Width() : Height();
  const double mid = (across - 1) / 2.0;
  const double h = (length - 1) / 2.0;
  // The distance from the button's outer edge. It shrinks by up to one line width as the effect
  // level rises, so the chevron glides outwards: length 41 gives 19 at rest and 18 at level 1 with
  // a line width of 1, mirrored to 22 for the far arrow.
  const double o = RoundInt(0.95 * h) - m.LineWidthF * L;
  const double along = (tag & 1) ? length - 1 - o : o;
  double x = vertical ? mid : along, y = vertical ? along : mid;
  if (Options().Contains(tbShowPressed) && Down()) {
    const int dx = (Style() >= FS_VectorTransparent && Style() <= FS_PanelTab) ? 0 : 1;
    x += dx;
    y += (m.LineWidth + 1) / 2;
  }
  const double S = std::max(std::min(Width(), Height()) / 3.0, static_cast<double>(m.ScaleFloor(6)));
  const bool stroked = Style() != FS_GolFlat2;
  double w = 0;
  if (stroked) {
    // The pen is 15% of the glyph but at least 1.1: S 12 gives 1.8, and S 6 is lifted from 0.9. A
    // press that does not shift the glyph thickens it by a quarter instead, and the full level
    // adds another quarter. Width 0 remains for the filled form, whose base is then straight.
    w = std::max(0.15 * S, 1.1);
    if (Down() && !Options().Contains(tbShowPressed)) w *= 1.25;
    w *= 0.25 * L + 1;
  }
  const uint32_t color = static_cast<uint32_t>(sc->GlyphColor(L)) & 0xFFFFFF;
  static constexpr double kAngles[4] = {kPi, 0, kPi / 2, 3 * kPi / 2};
  const double angle = kAngles[tag];
  if (m.LineWidth > 1 && Style() == FS_Sober) {
    // A faint white copy one pixel lower, drawn first so that the glyph covers it. Its alpha falls
    // from 64 at rest to 0 at full level.
    const int a = 64 - RoundInt(64 * L);
    if (a > 0)
      DrawArrowGlyph(*dib, shapecolor::WithAlpha(0xFFFFFF, a), stroked ? 1 : 0, angle, w, 1, S, x, y + 1);
  }
  DrawArrowGlyph(*dib, shapecolor::Opaque(color), stroked ? 1 : 0, angle, w, 1, S, x, y);
}

}  // namespace vantor
