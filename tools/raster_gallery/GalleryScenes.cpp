/*
 * Draws named test pictures through the raster object's function table and returns their pixels.
 * Render fills a buffer with the scene's background, attaches it to a new raster object, runs the
 * scene's draw function and releases the object, so no drawing state passes from one scene to the
 * next. Within a scene, paints, widths, joins, caps, clip box, outline and transform stay set
 * until changed, and a path stays until the next reset, so the order of calls shapes the picture.
 */
#include "tools/raster_gallery/GalleryScenes.h"

#include <cmath>
#include <numbers>

namespace raster_gallery {
namespace {

constexpr double kPi = std::numbers::pi;

// Short names for the table's operations.
struct R {
  // Borrowed: Render creates and releases the object, the wrapper only forwards to it.
  TRasterObject* o;
  const TRasterOps* p() const { return o->ops; }
  void Fill(uint32_t c) const { p()->SetFillColor(o, c); }
  void Line(uint32_t c) const { p()->SetLineColor(o, c); }
  void Width(double w) const { p()->SetLineWidth(o, w); }
  void Join(int j) const { p()->SetLineJoin(o, j); }
  void Cap(int c) const { p()->SetLineCap(o, c); }
  void Reset() const { p()->ResetPath(o); }
  void Move(double x, double y) const { p()->MoveTo(o, x, y); }
  void LineTo(double x, double y) const { p()->LineTo(o, x, y); }
  void Cubic(double a, double b, double c, double d, double e, double f) const { p()->CubicTo(o, a, b, c, d, e, f); }
  void Arc(double rx, double ry, double ang, int large, int sweep, double x, double y) const {
    p()->ArcTo(o, rx, ry, ang, large, sweep, x, y);
  }
  void Ellipse(double cx, double cy, double rx, double ry, int dir) const { p()->AddEllipse(o, cx, cy, rx, ry, dir); }
  void Close() const { p()->ClosePath(o); }
  // Modes as the scenes use them: 0 fills in the fill paint, 1 draws the outline band in the line
  // paint, 2 strokes the path, 3 fills it in the line paint, 5 fills the body and lays the band
  // over it. The path is kept, so it can be drawn again with other settings.
  void Draw(int mode) const { p()->DrawPath(o, mode); }
  void Outline(double off, double w) const { p()->SetOutlineParams(o, off, w); }
  void Stroke(double x1, double y1, double x2, double y2) const { p()->StrokeLine(o, x1, y1, x2, y2); }
  void Disc(double cx, double cy, double rx, double ry) const { p()->FillEllipse(o, cx, cy, rx, ry); }
  void Clip(int l, int t, int r, int b) const { p()->SetClipBox(o, l, t, r, b); }
};

// Replaces the current path with a closed rounded rectangle and leaves the drawing to the caller.
// The radius must be at most half the shorter side, or the straight edges run backwards.
void RoundRect(const R& r, double l, double t, double rt, double b, double rad) {
  // The factor is 1 - 0.55228475, because h is measured from the corner and not from the end of
  // the arc. With radius 20 it is about 8.95.
  const double h = rad * 0.44771525;  // control points of a quarter circle
  r.Reset();
  r.Move(l, t + rad);
  r.Cubic(l, t + h, l + h, t, l + rad, t);
  r.LineTo(rt - rad, t);
  r.Cubic(rt - h, t, rt, t + h, rt, t + rad);
  r.LineTo(rt, b - rad);
  r.Cubic(rt, b - h, rt - h, b, rt - rad, b);
  r.LineTo(l + rad, b);
  r.Cubic(l + h, b, l, b - h, l, b - rad);
  r.Close();
}

void Discs(TRasterObject* o) {
  R r{o};
  const double radii[] = {0.5, 1, 1.5, 2, 3, 4.5, 7, 11, 16, 24};
  double x = 4;
  for (int i = 0; i < 10; ++i) {
    double rad = radii[i];
    r.Fill(Rgba(230, 120 + i * 12, 40 + i * 20));
    r.Disc(x + rad, 30.5, rad, rad);
    r.Fill(Rgba(80 + i * 15, 200, 255 - i * 20, 160));
    r.Reset();
    // The quarter-pixel shift puts the edges on partly covered pixels. The direction alternates to
    // show that a lone contour fills either way.
    r.Ellipse(x + rad + 0.25, 85.25, rad, rad * 1.6, i & 1);
    r.Draw(0);
    // x is the left edge of the next disc, so the gap stays 5 pixels at any radius; the last disc
    // ends at 190.
    x += 2 * rad + 5;
  }
}

void Rings(TRasterObject* o) {
  R r{o};
  // Ring in the line paint around a disc in the fill paint, as knobs draw their caps.
  for (int i = 0; i < 4; ++i) {
    double cx = 30 + i * 60, cy = 40, rad = 10 + i * 4, w = 1 + i * 1.5;
    r.Line(Rgba(250, 250, 250));
    r.Fill(Rgba(60, 120 + i * 30, 200));
    r.Reset();
    r.Ellipse(cx, cy, rad + w, rad + w, 1);
    // The opposite direction cuts the hole. It is about 0.7 smaller than the disc drawn next, so
    // the disc covers the ring's inner edge and no background shows between them: for i = 0 the
    // ring spans 9.29 to 11 and the disc has radius 10.
    r.Ellipse(cx, cy, rad - 0.70710678118, rad - 0.70710678118, 0);
    r.Draw(3);
    r.Reset();
    r.Ellipse(cx, cy, rad, rad, 1);
    r.Draw(0);
  }
  // Elliptical rings of two directions, and a ring whose hole is off centre.
  r.Fill(Rgba(255, 160, 30));
  r.Reset();
  r.Ellipse(50, 100, 40, 18, 1);
  r.Ellipse(50, 100, 30, 9, 0);
  r.Draw(0);
  r.Fill(Rgba(120, 230, 120));
  r.Reset();
  // Directions are swapped against the ring before: a hole needs opposite directions, whichever
  // contour comes first.
  r.Ellipse(160, 100, 25, 25, 0);
  r.Ellipse(168, 96, 10, 12, 1);
  r.Draw(0);
}

void Winding(TRasterObject* o) {
  R r{o};
  // Square with a hole (opposite direction), overlap of one direction (no hole), star.
  r.Fill(Rgba(220, 80, 80));
  r.Reset();
  r.Move(10, 10); r.LineTo(70, 10); r.LineTo(70, 70); r.LineTo(10, 70); r.Close();
  // Runs against the outer square, so the windings add up to 0 inside and leave a hole. The green
  // pair below runs one way, adds up to 2 and stays filled, where an even-odd rule would empty it.
  r.Move(25, 25); r.LineTo(25, 55); r.LineTo(55, 55); r.LineTo(55, 25); r.Close();
  r.Draw(0);
  r.Fill(Rgba(80, 200, 80));
  r.Reset();
  r.Move(90, 10); r.LineTo(150, 10); r.LineTo(150, 70); r.LineTo(90, 70); r.Close();
  r.Move(105, 25); r.LineTo(135, 25); r.LineTo(135, 55); r.LineTo(105, 55); r.Close();
  r.Draw(0);
  r.Fill(Rgba(90, 140, 250));
  r.Reset();
  for (int i = 0; i < 5; ++i) {
    // Steps of 144 degrees visit every second corner of a pentagon, so the outline crosses itself
    // and winds twice around the middle.
    double a = -kPi / 2 + i * 4 * kPi / 5;
    double x = 200 + 32 * std::cos(a), y = 42 + 32 * std::sin(a);
    if (i == 0) r.Move(x, y); else r.LineTo(x, y);
  }
  r.Close();
  r.Draw(0);
}

void Arcs(TRasterObject* o) {
  R r{o};
  // The four large-arc and sweep combinations between the same two points, as pies.
  for (int i = 0; i < 4; ++i) {
    int large = i >> 1, sweep = i & 1;
    double ox = 10 + i * 62;
    r.Fill(Rgba(60 + i * 50, 180, 240 - i * 40, 220));
    r.Reset();
    r.Move(ox + 20, 50);
    // Both ends lie 20 from (ox + 20, 30) and also from (ox + 40, 50), so two circles fit and the
    // flags pick the circle and the way round. The line that follows goes to the first of these
    // centres.
    r.Arc(20, 20, 0, large, sweep, ox + 40, 30);
    r.LineTo(ox + 20, 30);
    r.Close();
    r.Draw(0);
  }
  // A gauge-like pie: from lower left over the top to lower right, closed through the centre.
  const double cx = 70, cy = 110, rad = 30, a0 = (1.5 - 1.0 / 7) * kPi, a1 = (1.5 + 1.0 / 7) * kPi;
  r.Fill(Rgba(90, 90, 90));
  r.Reset();
  r.Move(cx, cy);
  // Angles run counter-clockwise from the right while y grows downwards, hence the minus. a0 is
  // about 244.3 degrees, which gives (57, 137), lower left. The gap at the bottom is 2/7 of pi, so
  // the arc exceeds half a turn and needs the large flag.
  r.LineTo(cx + rad * std::cos(a0), cy - rad * std::sin(a0));
  r.Arc(rad, rad, 0, 1, 1, cx + rad * std::cos(a1), cy - rad * std::sin(a1));
  r.Close();
  r.Draw(0);
  // A rotated elliptical arc stroked.
  r.Line(Rgba(255, 220, 60));
  r.Width(2.5);
  r.Reset();
  r.Move(150, 120);
  r.Arc(40, 15, 0.5, 0, 1, 230, 100);
  r.Draw(2);
}

void Curves(TRasterObject* o) {
  R r{o};
  r.Fill(Rgba(200, 100, 220));
  RoundRect(r, 10.5, 10.5, 90.5, 60.5, 12);
  r.Draw(0);
  r.Fill(Rgba(100, 220, 200));
  // The radius is half the width of 40, so the top and bottom edges shrink to zero length and the
  // ends become half circles.
  RoundRect(r, 110, 10, 150, 60, 20);
  r.Draw(0);
  // A cubic "lens" and an S curve stroked at two widths.
  r.Fill(Rgba(250, 200, 60));
  r.Reset();
  r.Move(170, 60);
  r.Cubic(180, 0, 230, 0, 240, 60);
  r.Cubic(220, 40, 190, 40, 170, 60);
  r.Draw(0);
  r.Line(Rgba(240, 240, 240));
  for (int i = 0; i < 2; ++i) {
    r.Width(1 + i * 4);
    r.Reset();
    r.Move(20 + i * 120, 120);
    r.Cubic(60 + i * 120, 60, 60 + i * 120, 140, 110 + i * 120, 80);
    r.Draw(2);
  }
}

void Joins(TRasterObject* o) {
  R r{o};
  const char joins[] = {0, 2, 3};
  for (int j = 0; j < 3; ++j) {
    r.Join(joins[j]);
    for (int w = 0; w < 3; ++w) {
      double width = w == 0 ? 1 : w == 1 ? 3.5 : 9;
      // One column for each join, one row for each width.
      double ox = 12 + j * 85, oy = 15 + w * 38;
      r.Line(Rgba(120 + w * 60, 200, 255 - j * 70));
      r.Width(width);
      r.Reset();
      r.Move(ox, oy + 20);
      r.LineTo(ox + 15, oy);
      r.LineTo(ox + 30, oy + 20);
      r.LineTo(ox + 45, oy + 2);  // a sharp turn: mitre limit at work
      r.LineTo(ox + 50, oy + 22);
      r.LineTo(ox + 68, oy + 14);
      r.Draw(2);
    }
  }
  r.Join(2);
}

void Caps(TRasterObject* o) {
  R r{o};
  for (int c = 0; c < 3; ++c) {
    r.Cap(c);
    for (int w = 0; w < 5; ++w) {
      double width = 0.5 + w * 2.25, y = 12 + w * 18;
      r.Line(Rgba(250, 150 + c * 40, 80 + w * 30));
      r.Width(width);
      r.Stroke(15 + c * 85, y, 70 + c * 85, y + w * 2);
    }
    // Thin strokes of width 1.5 at many angles.
    r.Width(1.5);
    for (int a = 0; a < 12; ++a) {
      double ang = a * kPi / 12, cx = 42 + c * 85, cy = 128;
      r.Line(Rgba(200, 220, 255));
      // Twelve directions 15 degrees apart, fanning below the centre; starting 6 pixels out keeps
      // the strokes from piling up in the middle.
      r.Stroke(cx + 6 * std::cos(ang), cy + 6 * std::sin(ang), cx + 26 * std::cos(ang), cy + 26 * std::sin(ang));
    }
  }
  r.Cap(0);
}

void Outlines(TRasterObject* o) {
  R r{o};
  struct Band { double offset, width; };
  // A positive offset moves the band outwards and a negative one inwards; the four cases cover
  // both and zero.
  const Band bands[] = {{1, 1.70710678118}, {0, 1}, {3, 1.5}, {-2, 2}};
  for (int i = 0; i < 4; ++i) {
    double ox = 8 + i * 62;
    r.Line(Rgba(255, 255, 255));
    r.Fill(Rgba(60, 100, 180));
    r.Outline(bands[i].offset, bands[i].width);
    RoundRect(r, ox + 5, 10, ox + 50, 45, 8);
    r.Draw(5);  // body in the fill paint, band over it
    r.Reset();
    r.Ellipse(ox + 27.5, 80, 18, 18, 1);
    r.Draw(1);
  }
  // A negative width fills the moved path: shrunk in red, grown in translucent green.
  r.Line(Rgba(230, 60, 60));
  r.Outline(-3, -1);
  RoundRect(r, 20, 110, 110, 145, 10);
  r.Draw(1);
  r.Line(Rgba(60, 230, 60, 110));
  r.Outline(3, -1);
  // Draws the same rounded rectangle again: outline settings are read when drawing, so the path
  // needs no rebuilding. Green comes after red and blends over it, and the white band on the
  // unmoved edge comes last to stay visible.
  r.Draw(1);
  r.Line(Rgba(255, 255, 255));
  r.Outline(0, 1);
  r.Draw(1);
  // A mitred band around a pie.
  r.Join(0);
  r.Line(Rgba(255, 200, 0));
  r.Outline(1, 1.70710678118);
  r.Reset();
  r.Move(190, 150);
  r.LineTo(160, 120);
  r.Arc(42, 42, 0, 0, 1, 220, 120);
  r.Close();
  r.Draw(1);
  r.Join(2);
}

void Gradients(TRasterObject* o) {
  R r{o};
  auto rect = [&](double l, double t, double rt, double b) {
    r.Reset();
    r.Move(l, t); r.LineTo(rt, t); r.LineTo(rt, b); r.LineTo(l, b); r.Close();
  };
  // Ramp 1 belongs to the fill paint and ramp 0 to the line paint; the last argument of the
  // gradient calls selects the same way.
  SetRamp(o, 1, Rgba(255, 0, 0), Rgba(0, 0, 255));
  // The gradient runs from 10 to 70 but the rectangle from 5 to 75, so 5 pixels on each side show
  // the colour beyond the ends.
  o->ops->SetLinearGradient(o, 10, 0, 70, 0, 1);
  rect(5, 5, 75, 45);
  r.Draw(0);
  SetRamp(o, 1, Rgba(255, 255, 255), Rgba(0, 0, 0, 0));
  o->ops->SetLinearGradient(o, 0, 55, 0, 95, 1);
  rect(5, 55, 75, 95);
  r.Draw(0);
  SetRamp(o, 1, Rgba(255, 240, 100), Rgba(40, 20, 120));
  o->ops->SetLinearGradient(o, 90, 5, 160, 95, 1);
  rect(85, 5, 165, 95);
  r.Draw(0);
  SetRamp(o, 1, Rgba(255, 255, 255), Rgba(20, 80, 40));
  // Centred 9.5 above the disc's own centre, so the bottom of the disc is about 44.5 away and lies
  // past the gradient radius of 35.
  o->ops->SetSimpleRadialGradient(o, 205.5, 40.5, 35, 1);
  r.Reset();
  r.Ellipse(205, 50, 35, 35, 1);
  r.Draw(0);
  // Stretched radial (factor 1.5) from the bottom of a disc, as the gauge body.
  SetRamp(o, 1, Rgba(90, 90, 100), Rgba(40, 40, 48));
  o->ops->SetRadialGradient(o, 60, 150, 80, 0, 0, 1.5, 1);
  r.Reset();
  r.Ellipse(60, 125, 25, 25, 1);
  r.Draw(0);
  // A line-paint gradient on a ring.
  SetRamp(o, 0, Rgba(255, 255, 255), Rgba(30, 30, 30));
  o->ops->SetLinearGradient(o, 0, 100, 0, 150, 0);
  r.Reset();
  r.Ellipse(160, 125, 25, 25, 1);
  r.Ellipse(160, 125, 18, 18, 0);
  r.Draw(3);
}

void ClipBoxes(TRasterObject* o) {
  R r{o};
  const int boxes[][4] = {{10, 10, 60, 60}, {70, 20, 130, 50}, {140, 5, 150, 95}, {160, 40, 240, 41}};
  for (int i = 0; i < 4; ++i) {
    r.Clip(boxes[i][0], boxes[i][1], boxes[i][2], boxes[i][3]);
    r.Fill(Rgba(100 + i * 40, 180, 250 - i * 50));
    // The disc is larger than the clip boxes. The second box lies wholly inside it and fills
    // completely; the others also show part of the disc's own edge.
    r.Disc(boxes[i][0] + 30.3, 50.7, 45, 45);
  }
  // Opens the clip far beyond the picture; otherwise the last box, one pixel high, would cut off
  // the frames drawn next.
  r.Clip(-100000, -100000, 100000, 100000);
  r.Line(Rgba(255, 255, 255, 128));
  r.Width(1);
  r.Outline(0.5, 1);
  for (int i = 0; i < 4; ++i) {
    r.Reset();
    r.Move(boxes[i][0], boxes[i][1]);
    r.LineTo(boxes[i][2], boxes[i][1]);
    r.LineTo(boxes[i][2], boxes[i][3]);
    r.LineTo(boxes[i][0], boxes[i][3]);
    r.Close();
    r.Draw(1);
  }
  r.Outline(0, 1);
}

void Transforms(TRasterObject* o) {
  R r{o};
  const TRasterOps* p = o->ops;
  for (int i = 0; i < 5; ++i) {
    double s = 0.5 + i * 0.4, cx = 25 + i * 48.0, cy = 40;
    // Transform calls add to each other, so each shape starts from a clean one.
    p->ResetTransform(o);
    p->Translate(o, -cx, -cy);  // scale about (cx, cy)
    // Odd shapes are squashed to 0.6 of their height. The last has s = 2.1, so its half width of
    // 15 becomes 31.5.
    p->Scale(o, s, s * (i % 2 ? 0.6 : 1));
    p->Translate(o, cx, cy);
    r.Fill(Rgba(240, 120 + i * 25, 60));
    r.Line(Rgba(255, 255, 255));
    r.Outline(0.5, 1);
    RoundRect(r, cx - 15, cy - 15, cx + 15, cy + 15, 5);
    r.Draw(5);
  }
  p->ResetTransform(o);
  // Lets the wave be written around y = 0: its points land at x 0.5 to 240.5 and y about 70.5 to
  // 110.5.
  p->Translate(o, 0.5, 90.5);
  r.Line(Rgba(120, 200, 255));
  r.Width(2);
  r.Reset();
  for (int i = 0; i <= 40; ++i) {
    double x = i * 6.0, y = 20 * std::sin(i * 0.4);
    if (i == 0) r.Move(x, y); else r.LineTo(x, y);
  }
  r.Draw(2);
  p->ResetTransform(o);
}

void Alpha(TRasterObject* o) {
  R r{o};
  const uint32_t colors[] = {Rgba(255, 0, 0, 128), Rgba(0, 255, 0, 128), Rgba(0, 0, 255, 128), Rgba(255, 255, 255, 64)};
  // The first three centres are close enough for the discs to overlap pairwise and in the middle,
  // where the faint white disc is blended last.
  const double pos[][2] = {{60, 45}, {90, 45}, {75, 70}, {75, 55}};
  for (int i = 0; i < 4; ++i) {
    r.Fill(colors[i]);
    r.Disc(pos[i][0], pos[i][1], 28, 28);
  }
  // Adjacent shapes sharing an edge: no seam between them in one path, a faint one as two.
  r.Fill(Rgba(250, 250, 250));
  r.Reset();
  r.Move(150, 10); r.LineTo(200, 10); r.LineTo(170.3, 90); r.LineTo(150, 90); r.Close();
  // Both quads run the same way, so the slanted edge is walked down once and up once and cancels
  // out within the path.
  r.Move(200, 10); r.LineTo(240, 10); r.LineTo(240, 90); r.LineTo(170.3, 90); r.Close();
  r.Draw(0);
}

// A knob in the editor's style: gauge body, fill pie, bevelled cap with its rim, pointer.
void Knob(TRasterObject* o) {
  R r{o};
  const TRasterOps* p = o->ops;
  // Gives centre (56, 51) and gauge radius K = 44.
  const double W = 92, cx = W / 2 + 10, cy = W / 2 + 5, K = W / 2 - 2;
  const double a0 = (1.5 - 1.0 / 7) * kPi, a1 = (1.5 + 1.0 / 7) * kPi;
  auto pt = [&](double rad, double a, double& x, double& y) {
    x = cx + rad * std::cos(a);
    y = cy - rad * std::sin(a);
  };
  double x0, y0, x1, y1;
  pt(K, a0, x0, y0);
  pt(K, a1, x1, y1);
  r.Reset();
  r.Move(cx, cy);
  r.LineTo(x0, y0);
  r.Arc(K, K, 0, 1, 1, x1, y1);
  r.Close();
  r.Line(Rgba(30, 30, 34));
  r.Outline(1, 1.70710678118);
  // The band goes first and the gauge body is then filled from the same path, covering the part of
  // the band that lies inside.
  r.Draw(1);
  SetRamp(o, 1, Rgba(77, 72, 77), Rgba(65, 60, 65));
  p->SetRadialGradient(o, cx, cy + K, 2 * K, 0, 0, 1.5, 1);
  r.Draw(0);
  // Fill pie from the start to 60 % of the sweep.
  double sweep = a0 + 2 * kPi - a1, pa = a0 - sweep * 0.6;
  pt(K, pa, x1, y1);
  r.Reset();
  r.Move(cx, cy);
  r.LineTo(x0, y0);
  // The sweep is 12/7 of pi, about 308.6 degrees, and 60 % of it is 185.1, just over half a turn,
  // so the large flag is set here. The arc ends at about 59.1 degrees, upper right.
  r.Arc(K, K, 0, sweep * 0.6 > kPi, 1, x1, y1);
  r.Close();
  r.Fill(Rgba(255, 168, 48));
  r.Draw(0);
  // Cap: a rim in the line ramp around a face in the fill ramp, both lit from the top.
  const double Rc = K * 0.78, E = 1.4, Kc = Rc - E;
  SetRamp(o, 0, Rgba(120, 115, 120), Rgba(40, 36, 40));
  p->SetLinearGradient(o, cx, cy - Rc, cx, cy + Rc, 0);
  SetRamp(o, 1, Rgba(85, 80, 85), Rgba(60, 56, 60));
  p->SetLinearGradient(o, cx, cy - Rc, cx, cy + Rc, 1);
  r.Reset();
  r.Ellipse(cx, cy, Kc + E, Kc + E, 1);
  // As in Rings, the hole is a little smaller than the face of radius Kc, so the two overlap
  // without a gap.
  r.Ellipse(cx, cy, Kc - 0.70710678118, Kc - 0.70710678118, 0);
  r.Draw(3);
  r.Reset();
  r.Ellipse(cx, cy, Kc, Kc, 1);
  r.Draw(0);
  // Pointer with round ends.
  pt(0.31 * Kc, pa, x0, y0);
  // The round end adds half the width, 1.4, so the tip reaches 0.4 past the face and stays inside
  // the rim, which is 1.4 wide.
  pt(Kc - 1, pa, x1, y1);
  r.Line(Rgba(255, 168, 48));
  r.Width(2.8);
  r.Cap(2);
  r.Stroke(x0, y0, x1, y1);
  r.Cap(0);
}

}  // namespace

// Fills the 256 entries of one gradient ramp by blending each byte of the two colours separately,
// lowest byte first. Without a ramp it does nothing.
void SetRamp(TRasterObject* o, int index, uint32_t from, uint32_t to) {
  uint16_t* ramp = o->ops->GradientRamp(o, index);
  if (!ramp) return;
  for (int i = 0; i < 256; ++i)
    for (int ch = 0; ch < 4; ++ch) {
      double a = (from >> (8 * ch)) & 255, b = (to >> (8 * ch)) & 255;
      // Channels are stored times 128, so 255 becomes 32640 and fits 16 bits. Dividing by 255
      // makes entries 0 and 255 hit the end colours exactly: from 255 to 0, entry 51 is 204 * 128
      // = 26112.
      ramp[i * 4 + ch] = static_cast<uint16_t>(std::lround((a + (b - a) * i / 255.0) * 128));
    }
}

// The table is built on the first call and never changes afterwards, so references and pointers
// into it stay valid.
const std::vector<Scene>& Scenes() {
  static const std::vector<Scene> scenes = {
      {"discs", 256, 128, 0xFF202428u, Discs},
      {"rings", 256, 140, 0xFF202428u, Rings},
      {"winding", 256, 80, 0xFF202428u, Winding},
      {"arcs", 256, 150, 0xFF202428u, Arcs},
      {"curves", 256, 150, 0xFF202428u, Curves},
      {"joins", 256, 130, 0xFF202428u, Joins},
      {"caps", 256, 160, 0xFF202428u, Caps},
      {"outlines", 256, 160, 0xFF202428u, Outlines},
      {"gradients", 256, 160, 0xFF202428u, Gradients},
      {"clip", 256, 100, 0xFF202428u, ClipBoxes},
      {"transforms", 256, 120, 0xFF202428u, Transforms},
      {"alpha", 256, 100, 0xFF000000u, Alpha},
      {"knob", 112, 104, 0xFF3A3A3Eu, Knob},
  };
  return scenes;
}

// Compares the whole name, case included, and returns null when no scene has it. The result points
// into the shared table and must not be freed.
const Scene* FindScene(const std::string& name) {
  for (const Scene& s : Scenes())
    if (name == s.name) return &s;
  return nullptr;
}

std::vector<uint32_t> Render(const Scene& s) {
  std::vector<uint32_t> px(static_cast<size_t>(s.width) * s.height, s.background);
  TRasterObject* o = VantorCreateRasterObject();
  if (!o) return px;
  // The object draws straight into px, with the row length given in bytes, so it is released
  // before px is returned. If no object could be created, the caller gets the plain background.
  o->ops->AttachBuffer(o, px.data(), s.width, s.height, s.width * 4);
  s.draw(o);
  o->ops->Release(o);
  return px;
}

}  // namespace raster_gallery
