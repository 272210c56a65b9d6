// cvfont_gallery - pictures of the compiled glyph fonts, for looking at the artwork.
//
//   cvfont_gallery <folder with the .cvfont files> <output folder>
//
// glyphs.png: every glyph of CVGlyphsEx.cvfont at 12, 16, 24 and 32 pixels, black on
// white, as menus draw them (sharper filter, grid hinting). cursors.png: every cursor
// of CVCursors.cvfont at the glyph heights of 32, 48, 64 and 128 pixel cursors, drawn
// as the toolkit draws them (a black emboldened pass, then the white body) on a
// checkerboard, with the hot spot marked by a red pixel beside the glyph's row.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "companions/fontcache/FontEngine.h"

#include "tools/png_out/PngOut.h"

using namespace fontcache;

namespace {

struct TImage {
  int w, h;
  std::vector<uint32_t> px;
  TImage(int w_, int h_, uint32_t fill) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
  bool Save(const std::string& path) const { return pngout::WriteRgb(path, px.data(), w, h); }
};

void Draw(TFontEngine& e, const std::string& file, const TFontParams& p, char16_t ch, TImage& img, int x, int y,
          uint32_t color) {
  TFont* f = e.Acquire(file, p);
  char16_t text[2] = {ch, 0};
  TRenderRequest r{};
  r.Pixels = reinterpret_cast<uint8_t*>(img.px.data());
  r.Stride = img.w * 4;
  r.Width = img.w, r.Height = img.h;
  r.Left = x, r.Top = y, r.Right = img.w, r.Bottom = img.h;
  r.Text = text;
  r.Color = color;
  r.Opacity = 256;
  r.YSpacing = 1;
  r.Flags = rfNoPrefix;
  f->Render(r);
  f->Release();
}

TFontParams Params(float height, uint16_t filter, uint16_t hinting, float weight, float weightAspect) {
  TFontParams p{};
  p.Height = height;
  p.Aspect = 1;
  p.Sharpness = 1;
  p.Filter = filter;
  p.Hinting = hinting;
  p.Weight = weight;
  p.WeightAspect = weightAspect;
  p.GlyphOptions = goGlyphFont;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cvfont_gallery <fonts folder> <output folder>\n");
    return 2;
  }
  const std::string dir = argv[1], out = argv[2];
  TFontEngine engine;
  int rc = 0;

  {
    const std::string file = dir + "/CVGlyphsEx.cvfont";
    const std::u16string chars = u"abcdefghijklv^><o=:";
    const int sizes[] = {12, 16, 24, 32};
    TImage img(int(chars.size()) * 40 + 10, 4 * 40 + 10, 0xFFFFFF);
    int y = 5;
    for (int s : sizes) {
      for (size_t i = 0; i < chars.size(); ++i)
        Draw(engine, file, Params(float(s), QFF_Sharper, QFH_Internal, 0, 0), chars[i], img, 5 + int(i) * 40, y, 0);
      y += 40;
    }
    if (!img.Save(out + "/glyphs.png")) rc = 1;
  }
  {
    const std::string file = dir + "/CVCursors.cvfont";
    const std::u16string chars = u"ZURlqnsMPGHONAIJCDEFVmWQtuv";
    const int heights[] = {16, 24, 32, 64};
    int total = 10;
    for (int h : heights) total += h * 2 + 20;
    const int widest = heights[3] * 2;
    TImage img(int(chars.size()) * widest + 40, total, 0);
    for (int y = 0; y < img.h; ++y)
      for (int x = 0; x < img.w; ++x) img.px[size_t(y) * img.w + x] = ((x / 8 + y / 8) & 1) ? 0x9A9A9A : 0xB8B8B8;
    int y = 12;
    for (int h : heights) {
      const int step = std::max(h * 2, 40);
      for (size_t i = 0; i < chars.size(); ++i) {
        int x = 12 + int(i) * step;
        int hx = x + h / 2, hy = y + h / 3;
        Draw(engine, file, Params(float(h), QFF_None, QFH_Internal, 1.25f, 1), chars[i], img, hx, hy, 0);
        Draw(engine, file, Params(float(h), QFF_Sharper, QFH_Internal, 0, 0), chars[i], img, hx, hy, 0xFFFFFF);
        // Red ticks left of and above the hot spot pixel.
        img.px[size_t(hy) * img.w + hx - 4] = img.px[size_t(hy) * img.w + hx - 5] = 0xFF0000;
        img.px[size_t(hy - 4) * img.w + hx] = img.px[size_t(hy - 5) * img.w + hx] = 0xFF0000;
      }
      y += h * 2 + 20;
    }
    if (!img.Save(out + "/cursors.png")) rc = 1;
  }
  if (rc) std::fprintf(stderr, "cvfont_gallery: cannot write into %s\n", out.c_str());
  return rc;
}
