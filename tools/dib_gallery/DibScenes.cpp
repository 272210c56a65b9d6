/*
 * Draws fixed test pictures that exercise the bitmap primitives over ranges of radii, flags,
 * curves and corner sizes. A static table pairs each drawing function with a name, a canvas size
 * and a background; FindScene looks a name up in it, and Render fills a pixel buffer with the
 * background and lets the function draw into it through a view. Coordinates are hard-coded, so a
 * scene's layout and its size in the table must change together.
 */
#include "tools/dib_gallery/DibScenes.h"

#include <cmath>
#include <numbers>

#include "graphics/DIBVector.h"

namespace dib_gallery {
namespace {

using namespace vantor;
constexpr float kPi = std::numbers::pi_v<float>;

constexpr TDIBColor kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kAmber = 0xFFF0A020, kTeal = 0xFF20B0A0;

void Discs(TDIBSurface& S) {
  // Radii from 1 to 40 (small and large-disc methods), off-grid centres, half alpha.
  const float radii[] = {1, 1.5f, 2.5f, 3, 5, 8, 12, 17, 25, 40};
  float x = 4;
  for (float r : radii) {
    // Advancing by the radius before and after drawing leaves 3 pixels between neighbours whatever
    // their sizes: radius 1 is centred at x = 8, radius 1.5 at 13.5.
    x += r + 3;
    FillDisc(S, kWhite, x + 0.3f, 45, r, 0, 1);
    FillDisc(S, kAmber, x, 100 + 0.5f, r, 0, 0.5f);
    x += r;
  }
}

void Rings(TDIBSurface& S) {
  // Inner radii from below 1 (a full disc) to thin large rings (the two-span method).
  const float inner[] = {0.5f, 1, 1.5f, 4, 10, 20, 30, 34, 36.5f};
  // Cells are 90 pixels apart, five to a row: i = 7 gives column 2, row 1, centre (225, 135).
  for (int i = 0; i < 9; ++i) FillDisc(S, i % 2 ? kTeal : kWhite, 45 + (i % 5) * 90.0f, 45 + (i / 5) * 90.0f, 38, inner[i], 1);
}

void SoftRings(TDIBSurface& S) {
  for (int i = 0; i < 4; ++i) {
    FillSoftRing(S, kWhite, 45 + i * 90.0f, 45, 38, i * 8.0f, 1, false);
    FillSoftRing(S, kAmber, 45 + i * 90.0f, 135, 38, i * 8.0f, 1, true);
  }
}

void Glows(TDIBSurface& S) {
  const float curves[] = {0, 1, 4, 16, -0.5f};
  for (int i = 0; i < 5; ++i) {
    FillGlow(S, kWhite, 45 + i * 90.0f, 45, 40, 0, 1, curves[i]);
    FillGlow(S, kTeal, 45 + i * 90.0f, 135, 40, 15, 1, curves[i]);
  }
  // Additive glow dots as the knobs' pointer draws them.
  S.SetPixelMode(pmAdd);
  for (int i = 0; i < 5; ++i) FillGlow(S, 0x80808080, 45 + i * 90.0f, 215, 20.5f, 0, 0.5f, 16);
  // The mode stays on the surface, so it is put back for whatever is drawn next.
  S.SetPixelMode(pmNormal);
}

void EllipseGlows(TDIBSurface& S) {
  const float scales[] = {0.25f, 0.5f, 1, 1.5f};
  for (int i = 0; i < 4; ++i) FillEllipseGlow(S, kWhite, 60 + i * 120.0f, 60, 50, scales[i], 1, i * 2.0f);
  // The split line and shadow of a bevel: the same glow clipped to a row and the rest.
  S.SetClipRect({10, 150, 470, 151});
  // The scale is the wanted height over the radius: 230 * 40/230 = 40, which is why the second
  // clip ends at 190, 40 below the centre. Both calls share one centre and differ in colour and
  // curve, so the one-row clip keeps the white glow off the shadow.
  FillEllipseGlow(S, kWhite, 240, 150, 230, 40 / 230.0f, 1 / 3.0f, 1);
  S.SetClipRect({10, 151, 470, 190});
  FillEllipseGlow(S, kBlack, 240, 150, 230, 40 / 230.0f, 1 / 3.0f, 5);
  S.ResetClip();
}

void Lines(TDIBSurface& S) {
  // A fan of angles and widths, then the trims.
  for (int i = 0; i < 16; ++i) {
    // Sixteen steps of 11.25 degrees cover 0 to 168.75, a half turn without drawing the opposite
    // direction twice; hw grows from 0.5 to 4.25.
    const float a = i * kPi / 16, hw = 0.5f + i * 0.25f;
    DrawLine(S, kWhite, 0, 1, hw, 100 + 20 * std::cos(a), 100 + 20 * std::sin(a), 100 + 90 * std::cos(a),
             100 + 90 * std::sin(a));
  }
  const int trims[][2] = {{0, 0}, {255, 0}, {0, 255}, {255, 255}, {128, 128}};
  for (int i = 0; i < 5; ++i)
    DrawLine(S, kAmber, LineTrims(trims[i][0], trims[i][1]), 1, 6, 230, 30 + i * 35.0f, 420, 30 + i * 35.0f);
  DrawLine(S, kTeal, 0, 0.5f, 4, 230, 200, 420, 190);
}

void AngularRings(TDIBSurface& S) {
  // Every flag alone, then the combinations the cap styles use.
  const int flags[] = {0, arLinear, arSquare, arSmooth, arCentreFade, arRipple, arQuadrants, 26, 10, 30, 36, 5, 12};
  // The 13 flag sets fill the first cells of a 5 by 3 grid, leaving columns 3 and 4 of the last
  // row to the contrast pair below. Another entry would collide with that pair.
  for (int i = 0; i < 13; ++i) {
    const float cx = 45 + (i % 5) * 90.0f, cy = 45 + (i / 5) * 90.0f;
    FillDisc(S, 0xFF303030, cx, cy, 38, 0, 1);
    FillAngularRing(S, kWhite, 2 + i % 3, 0, 0.3f, 1, 0.4f, flags[i], 1, 38, i % 2 ? 12.0f : 0.0f, cx, cy);
  }
  // Contrast from -0.5 to 0.5 on the last row.
  for (int i = 0; i < 2; ++i)
    FillAngularRing(S, kAmber, 3, i ? 0.5f : -0.5f, 0, 0, 0, arLinear, 1, 38, 0, 45 + (3 + i) * 90.0f, 225);
}

void RoundRects(TDIBSurface& S) {
  for (int i = 0; i < 4; ++i) {
    const int l = 10 + i * 115;
    FillRoundRect(S, {l, 10, l + 100, 60}, 2 + i * 6, kWhite, 256, true, true, true, true);
    // Exactly one of the four closing flags is off in each column. Corner sizes run 8, 38, 68, 98
    // on a box 50 high, so the later ones are larger than the box can hold.
    FillRoundRect(S, {l, 70, l + 100, 120}, 8 + i * 30, kTeal, 160, i != 1, i != 2, i != 3, i != 0);
    FillRoundRectGradient(S, {l, 130, l + 100, 180}, 3 + i * 5, 0xFF606060, 256, 0xFF202020, true, true,
                          i % 2 == 0, i % 2 == 0);
    FrameRoundRect(S, {l, 190, l + 100, 240}, 4 + i * 4, kAmber, 256, 1 + i, true, i != 1, true, i != 3);
  }
}

void Gradients(TDIBSurface& S) {
  // Boxes are 256 rows high, so a black to white ramp has one row for each 8-bit level.
  GradientFill(S, {10, 10, 110, 266}, kBlack, 0, 256, kWhite);
  GradientFill(S, {120, 10, 220, 266}, 0xFF202840, gfFromAbove, 256, 0xFF303850);
  GradientFill(S, {230, 10, 330, 266}, kBlack, gfSquared, 256, kAmber);
  GradientFill(S, {340, 10, 440, 266}, kWhite, 0, 100, kTeal);
}

void Patterns(TDIBSurface& S) {
  for (int kind = 0; kind < 5; ++kind) {
    const int l = 10 + kind * 90;
    PatternFill(S, {l, 10, l + 80, 90}, kWhite, kind, 0xFF808080, kBlack);
    S.SetPatternOrigin(1, 2);
    PatternFill(S, {l, 100, l + 80, 180}, kAmber, kind, kTeal, 0xFF202020);
    // Without this the upper box of the next kind would be drawn with the shifted origin too.
    S.ClearPatternOrigin();
  }
}

void Knob(TDIBSurface& S) {
  // A knob as the editor builds one from the primitives: rail ring, glow dot, cap ring
  // and pointer line.
  const float cx = 60, cy = 60;
  FillDisc(S, 0xFF404040, cx, cy, 50.5f, 44.5f, 1);
  FillDisc(S, 0xFF2A2A2A, cx, cy, 40, 0, 1);
  FillDisc(S, 0xFF000000, cx, cy, 40.8f, 37.6f, 0.6f);
  FillAngularRing(S, kWhite, 2, 0, 0.2f, 1, 0, 10, 0.25f, 40, 0, cx, cy);
  // The angle is measured from the vertical: x takes sin and y takes -cos. At -45 degrees the
  // pointer runs from about (51.5, 51.5) to (34.5, 34.5), and the glow at distance 47 falls inside
  // the rail, which spans 44.5 to 50.5.
  const float a = -kPi / 4;
  DrawLine(S, kAmber, LineTrims(255, 255), 1, 2.5f, cx + 12 * std::sin(a), cy - 12 * std::cos(a),
           cx + 36 * std::sin(a), cy - 36 * std::cos(a));
  S.SetPixelMode(pmAdd);
  FillGlow(S, 0x60606060, cx + 47 * std::sin(a), cy - 47 * std::cos(a), 12.5f, 0, 0.5f, 16);
  S.SetPixelMode(pmNormal);
}

}  // namespace

const std::vector<TScene>& Scenes() {
  // Built on the first call and kept until exit, so pointers to entries stay valid. The name is
  // also the command-line argument and part of the output file name.
  static const std::vector<TScene> scenes = {
      {"discs", 400, 150, 0xFF202020, Discs},
      {"rings", 450, 180, 0xFF202020, Rings},
      {"soft-rings", 360, 180, 0xFF202020, SoftRings},
      {"glows", 450, 240, 0xFF202020, Glows},
      {"ellipse-glows", 480, 200, 0xFF505050, EllipseGlows},
      {"lines", 440, 230, 0xFF202020, Lines},
      {"angular-rings", 450, 270, 0xFF202020, AngularRings},
      {"round-rects", 470, 250, 0xFF404040, RoundRects},
      {"gradients", 450, 276, 0xFF000000, Gradients},
      {"patterns", 460, 190, 0xFF000000, Patterns},
      {"knob", 120, 120, 0xFF333333, Knob},
  };
  return scenes;
}

// The match is exact, case included; an unknown name gives nullptr, which the caller must check.
const TScene* FindScene(const std::string& Name) {
  for (const TScene& s : Scenes())
    if (Name == s.Name) return &s;
  return nullptr;
}

std::vector<uint32_t> Render(const TScene& Scene) {
  std::vector<uint32_t> px(static_cast<size_t>(Scene.Width) * Scene.Height, Scene.Background);
  // The view draws straight into px, with rows of Width * 4 bytes, so px must not be resized while
  // it is in use. A new view for each call keeps a scene's clip, mode or pattern origin from
  // reaching the next one.
  TDIBView view(px.data(), Scene.Width, Scene.Height, 32, Scene.Width * 4);
  Scene.Draw(view);
  return px;
}

}  // namespace dib_gallery
