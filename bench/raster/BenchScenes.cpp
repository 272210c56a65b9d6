/*
 * Builds the benchmark's scenes as lists of shapes and draws nothing itself: four come from fixed
 * numbers and seeded generators, one from the glyph outlines of a font file. MakeScenes calls the
 * builders in turn and collects their scenes; no state passes between them, since each random
 * scene seeds its own generator. The text builder turns each glyph that has an outline into one
 * shape, and reports failure when the font cannot be used.
 */
#include "bench/raster/BenchScenes.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#define STB_TRUETYPE_IMPLEMENTATION
#include "stb_truetype.h"

namespace raster_bench {
namespace {

// 32-bit linear congruential generator (Numerical Recipes constants): the same sequence on
// every platform and standard library.
struct Lcg {
  uint32_t s;
  uint32_t Next() { return s = s * 1664525u + 1013904223u; }
  // Drops the low 8 bits, the least random ones of such a generator; the other 24 divided by 2^24
  // give a fraction from 0 to just under 1, so hi is not reached.
  double Uniform(double lo, double hi) { return lo + (hi - lo) * (Next() >> 8) / 16777216.0; }
};

Scene Discs() {
  Scene s{"1000 discs r 2-40"};
  Lcg rng{12345};
  for (int i = 0; i < 1000; ++i) {
    Shape sh;
    double r = rng.Uniform(2, 40), x = rng.Uniform(0, 512), y = rng.Uniform(0, 512);
    sh.path.push_back({PathOp::Ellipse, {x, y, r, r, 1}});
    // Alpha is 128 to 255: as hi is excluded, the cast cannot give 256, which the shift would turn
    // into alpha 0.
    sh.color = (rng.Next() & 0x00FFFFFFu) | (static_cast<uint32_t>(rng.Uniform(128, 256)) << 24);
    s.shapes.push_back(sh);
  }
  return s;
}

Scene Ring() {
  Scene s{"ring of two ellipses"};
  Shape sh;
  sh.path.push_back({PathOp::Ellipse, {256, 256, 240, 180, 1}});
  // Runs against the outer ellipse, so the windings cancel and the non-zero rule leaves a hole;
  // with equal directions the whole outer ellipse would fill.
  sh.path.push_back({PathOp::Ellipse, {256, 256, 200, 140, 0}});
  sh.color = 0xFF30A0F0u;
  s.shapes.push_back(sh);
  return s;
}

Scene Polyline() {
  Scene s{"10000-segment polyline w 1.5"};
  Shape sh;
  Lcg rng{777};
  double x = 256, y = 256;
  sh.path.push_back({PathOp::Move, {x, y}});
  for (int i = 0; i < 10000; ++i) {
    x = std::fmin(508, std::fmax(4, x + rng.Uniform(-12, 12)));
    y = std::fmin(508, std::fmax(4, y + rng.Uniform(-12, 12)));
    sh.path.push_back({PathOp::Line, {x, y}});
  }
  sh.stroke = true;
  sh.strokeWidth = 1.5;
  sh.color = 0xFFFFFFFFu;
  s.shapes.push_back(sh);
  return s;
}

Scene RadialDisc() {
  Scene s{"radial-gradient disc r 200"};
  Shape sh;
  sh.path.push_back({PathOp::Ellipse, {256, 256, 200, 200, 1}});
  sh.radial = true;
  // The gradient centre is about 94 pixels from the disc's, so the disc reaches 294 pixels from
  // it, past the ramp's end at 260.
  sh.cx = 200;
  sh.cy = 180;
  sh.radius = 260;
  sh.rampFrom = 0xFFFFFFFFu;
  sh.rampTo = 0xFF402010u;
  s.shapes.push_back(sh);
  return s;
}

bool TextLine(const std::string& fontPath, Scene& s) {
  FILE* f = std::fopen(fontPath.c_str(), "rb");
  if (!f) return false;
  std::vector<unsigned char> data;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  stbtt_fontinfo font;
  // The font info points into data rather than copying it, so data must live until the last glyph
  // is read.
  if (data.empty() || !stbtt_InitFont(&font, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) return false;
  const float scale = stbtt_ScaleForPixelHeight(&font, 11);
  const char* text = "The quick brown fox jumps over the lazy dog: 0123456789 (Ratio 4.0:1, -12.5 dB)";
  s.name = "text line at 11 px";
  s.width = 512;
  s.height = 16;
  double penX = 2, baseY = 12;
  for (const char* c = text; *c; ++c) {
    int advance, lsb;
    stbtt_GetCodepointHMetrics(&font, *c, &advance, &lsb);
    stbtt_vertex* v = nullptr;
    int count = stbtt_GetCodepointShape(&font, *c, &v);
    Shape sh;
    sh.color = 0xFFE8E8E8u;
    auto X = [&](double fx) { return penX + fx * scale; };
    // Font units grow upwards and pixel rows downwards, hence the minus.
    auto Y = [&](double fy) { return baseY - fy * scale; };
    for (int i = 0; i < count; ++i) {
      const stbtt_vertex& p = v[i];
      switch (p.type) {
        case STBTT_vmove: sh.path.push_back({PathOp::Move, {X(p.x), Y(p.y)}}); break;
        case STBTT_vline: sh.path.push_back({PathOp::Line, {X(p.x), Y(p.y)}}); break;
        case STBTT_vcurve: sh.path.push_back({PathOp::Quad, {X(p.cx), Y(p.cy), X(p.x), Y(p.y)}}); break;
        case STBTT_vcubic:
          sh.path.push_back({PathOp::Cubic, {X(p.cx), Y(p.cy), X(p.cx1), Y(p.cy1), X(p.x), Y(p.y)}});
          break;
      }
    }
    stbtt_FreeShape(&font, v);
    // A space has no outline and adds no shape, but the pen still advances.
    if (!sh.path.empty()) s.shapes.push_back(sh);
    penX += advance * scale;
  }
  return true;
}

}  // namespace

std::vector<Scene> MakeScenes(const std::string& fontPath) {
  std::vector<Scene> scenes = {Discs(), Ring(), Polyline(), RadialDisc()};
  Scene text;
  if (TextLine(fontPath, text)) scenes.push_back(text);
  return scenes;
}

}  // namespace raster_bench
