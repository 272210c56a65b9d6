/*
 * Turns one glyph of a face into a trimmed coverage bitmap, with a second plane for a shadow or
 * halo where the filter asks for one. TShape::Setup has to run first: it condenses the parameters
 * into scales, flags and a 256-entry curve that the other functions read. RenderGlyph then calls
 * ShapeOutline for the distorted outline, flips it to y down, rasterizes it into a box padded for
 * the filter, maps the bytes through the curve, filters them and trims the result. The caller's
 * rasterizer is reset before use, so no state passes from one glyph to the next.
 */
#include "companions/fontcache/GlyphRaster_p.h"

#include <algorithm>
#include <cmath>

#include "companions/fontcache/Face_p.h"
#include "companions/rasterizer/RasterCore.h"

namespace fontcache {
namespace {

// An S-curve that is symmetric about 0.5: exponents above 1 push coverage towards 0 and 1, those
// below 1 flatten it. With a = 2, c = 0.25 gives 0.0625 / (0.0625 + 0.5625) = 0.1. The early
// returns keep both ends exact.
float Contrast(float c, float a) {
  if (c <= 0) return 0;
  if (c >= 1) return 1;
  if (a == 1) return c;
  float p = std::pow(c, a), q = std::pow(1 - c, a);
  return p / (p + q);
}

// 3 x 3 binomial blur ([1 2 1] x [1 2 1] / 16) of a w x h plane, in place.
void Blur3(std::vector<uint8_t>& plane, int w, int h) {
  // Sixteen bits, because the horizontal sums reach 4 * 255 = 1020; rounding happens once, after
  // the vertical pass.
  std::vector<uint16_t> tmp(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = &plane[size_t(y) * w];
    for (int x = 0; x < w; ++x) {
      // Pixels beyond the plane count as zero and spill past its edge is lost, which is why the
      // box is padded by FilterMargins beforehand.
      int l = x > 0 ? row[x - 1] : 0, r = x + 1 < w ? row[x + 1] : 0;
      tmp[size_t(y) * w + x] = uint16_t(l + 2 * row[x] + r);
    }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int u = y > 0 ? tmp[size_t(y - 1) * w + x] : 0;
      int d = y + 1 < h ? tmp[size_t(y + 1) * w + x] : 0;
      plane[size_t(y) * w + x] = uint8_t((u + 2 * tmp[size_t(y) * w + x] + d + 8) / 16);
    }
}

// 3 x 3 maximum.
void Dilate3(std::vector<uint8_t>& plane, int w, int h) {
  // The maximum must read unmodified pixels; working in place would smear one bright pixel across
  // the rest of the plane.
  std::vector<uint8_t> src(plane);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t m = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int xx = x + dx, yy = y + dy;
          if (xx >= 0 && yy >= 0 && xx < w && yy < h) m = std::max(m, src[size_t(yy) * w + xx]);
        }
      plane[size_t(y) * w + x] = m;
    }
}

// Copy of `src` moved by (dx, dy) whole pixels.
std::vector<uint8_t> Shifted(const std::vector<uint8_t>& src, int w, int h, int dx, int dy) {
  std::vector<uint8_t> out(src.size(), 0);
  for (int y = 0; y < h; ++y) {
    // Each target pixel pulls from its source, so positive offsets move the image right and down.
    // What leaves the plane is dropped, and uncovered pixels stay 0.
    int sy = y - dy;
    if (sy < 0 || sy >= h) continue;
    for (int x = 0; x < w; ++x) {
      int sx = x - dx;
      if (sx >= 0 && sx < w) out[size_t(y) * w + x] = src[size_t(sy) * w + sx];
    }
  }
  return out;
}

// Multiplies by factor256 / 256 with rounding; 102 turns 255 into 102. Factors up to 256 keep the
// result within a byte.
void Scale(std::vector<uint8_t>& plane, int factor256) {
  for (uint8_t& v : plane) v = uint8_t((v * factor256 + 128) >> 8);
}

// Margins (left/top, right/bottom) a filter needs around the outline's box.
void FilterMargins(int filter, int& before, int& after) {
  // A blur pass or a dilation reaches one pixel further and a shift reaches its own offset. Glow
  // needs 1 + 2 = 3 and gets 4, the strong shadow needs 2 + 2 = 4 after the box and gets 5;
  // trimming removes the surplus. Adding a pass to a filter means checking its margins here.
  switch (filter) {
    case QFF_Smoother: before = after = 1; break;
    case QFF_Blur: before = after = 2; break;
    case QFF_LightShadow: before = 1, after = 3; break;
    case QFF_StrongShadow: before = 2, after = 5; break;
    case QFF_Glow:
    case QFF_OutGlow: before = after = 4; break;
    default: before = after = 0; break;
  }
}

}  // namespace

void TShape::Setup(const TFontParams& p, const TFace& face) {
  const TFaceMetrics& m = face.Metrics();
  glyphFont = face.IsGlyphFont() || (p.GlyphOptions & goGlyphFont);
  hinting = p.Hinting;
  filter = p.Filter;
  scaleY = p.Height / m.unitsPerEm;
  scaleX = scaleY * p.Aspect;
  // For glyph fonts the weight grows with the size: weight 1 moves edges by 1 pixel at height 16
  // and by 2 at height 32. For text fonts it is half a pixel at any height.
  if (glyphFont) {
    emboldenX = p.Weight * p.Height / 16;
  } else {
    emboldenX = p.Weight / 2;
  }
  emboldenY = emboldenX * p.WeightAspect;
  shear = 0.4f * p.Italic;
  zones = !glyphFont && hinting != QFH_None;
  lightZones = hinting == QFH_Light;
  zonesPx.xHeight = m.xHeight * scaleY;
  zonesPx.capHeight = m.capHeight * scaleY;
  integerOrigins = hinting == QFH_Internal || hinting == QFH_LCD || (glyphFont && hinting != QFH_None);
  // One phase means one cached bitmap per glyph; four phases place it at quarter pixels.
  phases = integerOrigins ? 1 : 4;

  float a = p.Sharpness;
  float gamma = 1;
  switch (filter) {
    case QFF_Sharper: a *= 1.6f; break;
    case QFF_Greyscale: gamma = 1.2f; break;
    case QFF_None:
    case QFF_Smoother:
    case QFF_Blur: break;
    default: gamma = 1 / 1.2f; break;  // Default and the filters built on it
  }
  // Tabulated once per font, so that a pixel costs one lookup. The gamma comes after the contrast:
  // coverage 0.5 becomes about 0.56 with the default exponent 1 / 1.2 and about 0.44 with 1.2.
  for (int i = 0; i < 256; ++i) {
    float c = Contrast(i / 255.0f, a);
    if (gamma != 1) c = std::pow(c, gamma);
    curve[i] = uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255));
  }
  curve[0] = 0;
}

// When the face itself is a glyph font it decides glyph by glyph; a face treated as one through
// goGlyphFont has all its glyphs fitted.
bool TShape::GridFits(const TFace& face, uint32_t glyph) const {
  return glyphFont && hinting != QFH_None && (face.GridFitted(glyph) || !face.IsGlyphFont());
}

// The order matters: zones and grid fitting work in pixels and so follow the scaling, and the
// slant comes last because grid fitting looks for axis-parallel edges, which it would tilt.
bool ShapeOutline(const TFace& face, uint32_t glyph, const TShape& s, TOutline& o) {
  if (!face.Outline(glyph, o)) return false;
  if (o.Empty()) return true;
  o.Transform(s.scaleX, 0, 0, s.scaleY, 0, 0);
  if (s.GridFits(face, glyph)) {
    o.GridFit(0);
    o.GridFit(1);
  } else if (s.zones) {
    // Knots writes at most three entries: baseline, x-height and capital height.
    float from[3], to[3];
    int n = s.zonesPx.Knots(s.lightZones, from, to);
    o.MapY(from, to, n);
  }
  o.Embolden(s.emboldenX, s.emboldenY);
  if (s.shear != 0) o.Transform(1, s.shear, 0, 1, 0, 0);
  return true;
}

bool RenderGlyph(const TFace& face, uint32_t glyph, int phase, const TShape& s,
                 vantor::raster::CoverageRasterizer& raster, TGlyphBitmap& out) {
  // Cleared first, so that the early returns below leave an empty bitmap instead of the caller's
  // old one.
  out = TGlyphBitmap{};
  TOutline o;
  if (!ShapeOutline(face, glyph, s, o)) return false;
  if (o.Empty()) return true;
  const float dx = s.phases > 1 ? float(phase) / s.phases : 0.0f;
  // The flip reverses the winding. Non-zero filling gives the same result either way, while
  // Embolden, which does read the direction, has already run.
  o.Transform(1, 0, 0, -1, dx, 0);  // y down from here on
  TBox box = o.ControlBox();
  // Absurd sizes draw nothing: a glyph many ems across only comes from a corrupt font,
  // which must not make every text call rasterize and filter bitmaps of megapixels.
  const float em = face.Metrics().unitsPerEm;
  const float maxWidth = std::min(4096.0f, 256 + 8 * std::fabs(s.scaleX) * em);
  const float maxHeight = std::min(4096.0f, 256 + 8 * std::fabs(s.scaleY) * em);
  // Written as a negated "less than" so that NaN extents also end here, before the planes are
  // allocated. At 16 pixels per em the limit is 256 + 8 * 16 = 384 pixels.
  if (!(box.right - box.left < maxWidth && box.bottom - box.top < maxHeight)) return true;
  int before = 0, after = 0;
  FilterMargins(s.filter, before, after);
  // Rounding outward keeps partly covered edge pixels: a left edge at -0.3 starts the box at -1.
  const int x0 = int(std::floor(box.left)) - before, y0 = int(std::floor(box.top)) - before;
  const int x1 = int(std::ceil(box.right)) + after, y1 = int(std::ceil(box.bottom)) + after;
  const int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0) return true;

  raster.Reset();
  raster.SetClipBox(x0, y0, x1, y1);
  uint32_t start = 0;
  for (uint32_t end : o.contourEnds) {
    const TOutlinePoint* p = o.points.data();
    if (end > start) {
      raster.MoveTo(p[start].x, p[start].y);
      uint32_t i = start + 1;
      // Indices at or past the end yield the start point, which closes the contour implicitly. The
      // pass with i == end draws the closing line; a curve whose controls come last ends on the
      // start point in the same way.
      auto at = [&](uint32_t k) { return p[k < end ? k : start]; };
      while (i <= end) {
        TOutlinePoint q = at(i);
        if (q.tag == ptOn) {
          raster.LineTo(q.x, q.y);
          i += 1;
        } else if (q.tag == ptQuad) {
          TOutlinePoint e = at(i + 1);
          raster.QuadTo(q.x, q.y, e.x, e.y);
          i += 2;
        } else {
          TOutlinePoint c2 = at(i + 1), e = at(i + 2);
          raster.CubicTo(q.x, q.y, c2.x, c2.y, e.x, e.y);
          i += 3;
        }
      }
      raster.Close();
    }
    start = end;
  }
  std::vector<uint8_t> cov(size_t(w) * h, 0);
  raster.RenderMask(vantor::raster::FillRule::NonZero, cov.data(), w, h, w, x0, y0);
  // The curve goes before the filters, so blurs and shadows are built from the adjusted coverage.
  for (uint8_t& c : cov) c = s.curve[c];

  TGlyphBitmap g;
  g.left = x0, g.top = y0, g.width = w, g.height = h;
  switch (s.filter) {
    case QFF_Smoother: {
      std::vector<uint8_t> soft(cov);
      Blur3(soft, w, h);
      // The mean of sharp and blurred coverage: 255 and 128 give 192.
      for (size_t i = 0; i < cov.size(); ++i) cov[i] = uint8_t((cov[i] + soft[i] + 1) / 2);
      break;
    }
    case QFF_Blur:
      Blur3(cov, w, h);
      Blur3(cov, w, h);
      break;
    case QFF_LightShadow:
      g.effect = Shifted(cov, w, h, 1, 1);
      Blur3(g.effect, w, h);
      Scale(g.effect, 102);
      g.effectBlack = true;
      break;
    case QFF_StrongShadow: {
      // Averaging the copies at offsets 1 and 2 stretches the shadow along the diagonal before it
      // is softened and scaled to 192 / 256, three quarters.
      std::vector<uint8_t> a = Shifted(cov, w, h, 1, 1), b = Shifted(cov, w, h, 2, 2);
      for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t((a[i] + b[i] + 1) / 2);
      Blur3(a, w, h);
      Blur3(a, w, h);
      Scale(a, 192);
      g.effect = std::move(a);
      g.effectBlack = true;
      break;
    }
    case QFF_Glow:
    case QFF_OutGlow: {
      std::vector<uint8_t> halo(cov);
      Dilate3(halo, w, h);
      Blur3(halo, w, h);
      Blur3(halo, w, h);
      Scale(halo, 128);
      if (s.filter == QFF_OutGlow) {
        // The halo is cut out by the ink, so this has to happen before the ink is erased: full ink
        // leaves 0, no ink leaves the halo as it was.
        for (size_t i = 0; i < halo.size(); ++i) halo[i] = uint8_t(halo[i] * (255 - cov[i]) / 255);
        std::fill(cov.begin(), cov.end(), 0);
      }
      g.effect = std::move(halo);
      break;
    }
    default: break;
  }
  g.ink = std::move(cov);

  // Trim to the pixels that carry anything.
  int tl = w, tt = h, tr = -1, tb = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t i = size_t(y) * w + x;
      // Both planes share one box, so a pixel of either extends it.
      if (g.ink[i] || (!g.effect.empty() && g.effect[i])) {
        tl = std::min(tl, x), tr = std::max(tr, x);
        tt = std::min(tt, y), tb = std::max(tb, y);
      }
    }
  if (tr < 0) return true;  // nothing visible
  const int nw = tr - tl + 1, nh = tb - tt + 1;
  // The trimmed offset stays relative to the pen: x0 = -3 with two empty columns gives left = -1.
  out.left = x0 + tl, out.top = y0 + tt, out.width = nw, out.height = nh;
  out.effectBlack = g.effectBlack;
  out.ink.resize(size_t(nw) * nh);
  if (!g.effect.empty()) out.effect.resize(size_t(nw) * nh);
  for (int y = 0; y < nh; ++y) {
    std::copy_n(&g.ink[size_t(y + tt) * w + tl], nw, &out.ink[size_t(y) * nw]);
    if (!g.effect.empty()) std::copy_n(&g.effect[size_t(y + tt) * w + tl], nw, &out.effect[size_t(y) * nw]);
  }
  return true;
}

}  // namespace fontcache
