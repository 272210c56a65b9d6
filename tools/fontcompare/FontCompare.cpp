// fontcompare - our glyph coverage against FreeType's, on the same font file.
//
//   fontcompare [--font file.ttf]... [--out folder] [--sizes 9-18]
//
// For every font and size it renders the printable ASCII glyphs with both engines,
// unhinted and without filters on our side (the raw exact-area coverage), aligned at
// the pen origin, and prints per size the mean absolute coverage difference per inked
// pixel, the largest single-pixel difference and the worst glyph. It also writes
// <out>/compare-<font>.png: sample lines at several sizes, FreeType (light hinting) on
// the left, ours (default hinting and filter, as the toolkit draws) on the right.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "companions/fontcache/FontEngine.h"

#include "tools/png_out/PngOut.h"

using namespace fontcache;

namespace {

struct TGray {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // coverage of ink
  TGray(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_, 0) {}
  void Put(int x, int y, uint8_t c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t& d = px[size_t(y) * w + x];
    d = uint8_t(std::min(255, d + c));
  }
};

TFontParams Params(float height, uint16_t hinting, uint16_t filter) {
  TFontParams p{};
  p.Height = height;
  p.Aspect = 1;
  p.Sharpness = 1;
  p.Hinting = hinting;
  p.Filter = filter;
  return p;
}

struct TGlyphStats {
  double sumDiff = 0;
  long inked = 0;
  int maxDiff = 0;
};

// Coverage of one glyph from both engines compared on a common grid.
TGlyphStats CompareGlyph(FT_Face ft, TFont& ours, uint32_t cp) {
  TGlyphStats s;
  FT_UInt gi = FT_Get_Char_Index(ft, cp);
  if (!gi || FT_Load_Glyph(ft, gi, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT)) return s;
  if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL)) return s;
  const FT_Bitmap& fb = ft->glyph->bitmap;
  const int fl = ft->glyph->bitmap_left, ftop = -ft->glyph->bitmap_top;
  const TGlyphBitmap& ob = ours.Bitmap(ours.Glyph(cp), 0);
  const int l = std::min(fl, ob.left), t = std::min(ftop, ob.top);
  const int r = std::max(fl + int(fb.width), ob.left + ob.width), b = std::max(ftop + int(fb.rows), ob.top + ob.height);
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      int a = 0, c = 0;
      int fx = x - fl, fy = y - ftop;
      if (fx >= 0 && fy >= 0 && fx < int(fb.width) && fy < int(fb.rows)) a = fb.buffer[fy * fb.pitch + fx];
      int ox = x - ob.left, oy = y - ob.top;
      if (ox >= 0 && oy >= 0 && ox < ob.width && oy < ob.height) c = ob.ink[size_t(oy) * ob.width + ox];
      if (a == 0 && c == 0) continue;
      int d = std::abs(a - c);
      s.sumDiff += d;
      s.maxDiff = std::max(s.maxDiff, d);
      ++s.inked;
    }
  return s;
}

// A line of text with FreeType: light hinting, advances and kerning from FreeType.
void DrawFreeType(FT_Face ft, int size, const char* text, TGray& img, int x0, int baseline) {
  FT_Set_Pixel_Sizes(ft, 0, size);
  double pen = x0;
  FT_UInt prev = 0;
  for (const char* p = text; *p; ++p) {
    FT_UInt gi = FT_Get_Char_Index(ft, uint8_t(*p));
    if (prev && gi && FT_HAS_KERNING(ft)) {
      FT_Vector k;
      if (!FT_Get_Kerning(ft, prev, gi, FT_KERNING_UNFITTED, &k)) pen += k.x / 64.0;
    }
    if (FT_Load_Glyph(ft, gi, FT_LOAD_TARGET_LIGHT) || FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_LIGHT)) continue;
    const FT_Bitmap& b = ft->glyph->bitmap;
    int gx = int(std::lround(pen)) + ft->glyph->bitmap_left, gy = baseline - ft->glyph->bitmap_top;
    for (unsigned y = 0; y < b.rows; ++y)
      for (unsigned x = 0; x < b.width; ++x) img.Put(gx + int(x), gy + int(y), b.buffer[y * b.pitch + x]);
    pen += ft->glyph->linearHoriAdvance / 65536.0;
    prev = gi;
  }
}

// A line of text with our engine, drawn black on white and read back as coverage.
void DrawOurs(TFontEngine& engine, const std::string& file, TFontParams p, const char* text, TGray& img, int x0,
              int top) {
  TFont* f = engine.Acquire(file, p);
  std::vector<uint32_t> px(size_t(img.w) * img.h, 0xFFFFFFFF);
  std::u16string t(text, text + std::strlen(text));
  TRenderRequest r{};
  r.Pixels = reinterpret_cast<uint8_t*>(px.data());
  r.Stride = img.w * 4;
  r.Width = img.w, r.Height = img.h;
  r.Left = x0, r.Top = top, r.Right = img.w, r.Bottom = img.h;
  r.Text = t.c_str();
  r.Color = 0;
  r.Opacity = 256;
  r.YSpacing = 1;
  r.MaxXSpacing = 8;
  r.Flags = rfNoPrefix;
  f->Render(r);
  for (size_t i = 0; i < px.size(); ++i) img.px[i] = uint8_t(std::min(255, img.px[i] + (255 - int(px[i] & 0xFF))));
  f->Release();
}

// Ink is dark on white.
void WritePng(const std::string& path, const TGray& img) {
  std::vector<uint8_t> grey(img.px.size());
  for (size_t i = 0; i < img.px.size(); ++i) grey[i] = uint8_t(255 - img.px[i]);
  if (!pngout::WriteGrey(path, grey.data(), img.w, img.h))
    std::fprintf(stderr, "fontcompare: cannot write %s\n", path.c_str());
}

std::string BaseName(const std::string& path) {
  size_t s = path.find_last_of("/\\");
  std::string b = s == std::string::npos ? path : path.substr(s + 1);
  size_t dot = b.rfind('.');
  return dot == std::string::npos ? b : b.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> fonts;
  std::string out = ".";
  int minSize = 9, maxSize = 18;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--font" && i + 1 < argc) fonts.push_back(argv[++i]);
    else if (a == "--out" && i + 1 < argc) out = argv[++i];
    else if (a == "--sizes" && i + 1 < argc) std::sscanf(argv[++i], "%d-%d", &minSize, &maxSize);
    else {
      std::fprintf(stderr, "usage: fontcompare [--font file]... [--out folder] [--sizes 9-18]\n");
      return 2;
    }
  }
  if (fonts.empty()) {
    fonts = {"/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf",
             "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"};
  }
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) return 1;
  TFontEngine engine;
  int rc = 0;
  for (const std::string& file : fonts) {
    FT_Face ft;
    if (FT_New_Face(lib, file.c_str(), 0, &ft)) {
      std::fprintf(stderr, "fontcompare: cannot open %s\n", file.c_str());
      rc = 1;
      continue;
    }
    std::printf("%s\n  size  mean diff / inked px  max px diff  worst glyph    straight-edged glyphs (mean, max)\n",
                file.c_str());
    for (int size = minSize; size <= maxSize; ++size) {
      FT_Set_Pixel_Sizes(ft, 0, size);
      TFont* ours = engine.Acquire(file, Params(float(size), QFH_None, QFF_None));
      double sum = 0;
      long inked = 0;
      int maxDiff = 0;
      double worst = -1;
      char worstChar = ' ';
      // Glyphs without curves isolate the rasterizers from curve flattening.
      const std::string straight = "EFHILT[]_|-il";
      double sSum = 0;
      long sInked = 0;
      int sMax = 0;
      for (uint32_t cp = 0x21; cp < 0x7F; ++cp) {
        TGlyphStats g = CompareGlyph(ft, *ours, cp);
        if (straight.find(char(cp)) != std::string::npos) sSum += g.sumDiff, sInked += g.inked, sMax = std::max(sMax, g.maxDiff);
        sum += g.sumDiff;
        inked += g.inked;
        maxDiff = std::max(maxDiff, g.maxDiff);
        double mean = g.inked ? g.sumDiff / g.inked : 0;
        if (mean > worst) worst = mean, worstChar = char(cp);
      }
      std::printf("  %4d  %8.3f / 255          %4d        '%c' (%.2f)     %.3f, %d\n", size,
                  inked ? sum / inked : 0.0, maxDiff, worstChar, worst, sInked ? sSum / sInked : 0.0, sMax);
      ours->Release();
    }

    // Side by side: FreeType left, ours right.
    const char* lines[] = {"Threshold  Ratio  Attack  Release  Gain  Type",
                           "-24.0 dB  4.0:1  10.0 ms  120 ms  +3.5 dB",
                           "The quick brown fox jumps over the lazy dog.",
                           "AVATAR Wave Type Ky LT fi 0123456789"};
    const int sizes[] = {9, 11, 13, 18};
    const int colW = 460;
    int height = 8;
    for (int s : sizes) height += int(4 * s * 1.45) + 10;
    TGray img(2 * colW + 20, height);
    int y = 6;
    for (int s : sizes) {
      for (const char* text : lines) {
        int baseline = y + int(std::lround(s * 1.1));
        DrawFreeType(ft, s, text, img, 8, baseline);
        TFontParams p = Params(float(s), QFH_Default, QFF_Default);
        TFont* f = engine.Acquire(file, p);
        float m[fmCount];
        f->GetMetrics(m);
        f->Release();
        DrawOurs(engine, file, p, text, img, colW + 20, baseline - int(m[fmAscent]));
        y += int(s * 1.45);
      }
      y += 10;
    }
    std::string png = out + "/compare-" + BaseName(file) + ".png";
    WritePng(png, img);
    std::printf("  side by side: %s\n", png.c_str());
    FT_Done_Face(ft);
  }
  FT_Done_FreeType(lib);
  return rc;
}
