// Font cache benchmark: glyphs per second at the font presets' sizes and looks, for
// cached drawing (the glyphs' coverage is in the cache: layout and blending only) and
// for first-time rasterization (outline, shaping, exact-area coverage, filter, with the
// file already loaded). Prints
// its figures; it never fails on speed.
//
//   fontcache_bench [folder with CVGlyphsEx.cvfont]
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "companions/fontcache/Face_p.h"
#include "companions/fontcache/FontEngine.h"

using namespace fontcache;

namespace {

struct TPreset {
  const char* name;
  const char* file;  // "sans", "cond" or "glyphs"
  float height, aspect, weight, sharpness;
  uint16_t filter, hinting;
  uint32_t options;
};

// The presets as the toolkit builds them without Segoe on the machine.
const TPreset kPresets[] = {
    {"P_Tiny", "sans", 7, 0.8f, 0.7f, 1.5f, QFF_Default, QFH_Default, 0},
    {"P_Small", "sans", 9, 1, 0.1f, 1, QFF_Default, QFH_Default, 0},
    {"P_SmallBold", "sans", 9, 1, 0.65f, 1, QFF_Default, QFH_Default, 0},
    {"P_Normal", "sans", 11, 0.96f, -0.075f, 1, QFF_Default, QFH_Default, 0},
    {"P_NormalBold", "sans", 11, 0.96f, 0.5f, 1, QFF_Default, QFH_Default, 0},
    {"P_Large", "sans", 13, 0.96f, -0.075f, 1, QFF_Default, QFH_Default, 0},
    {"P_CVGlyphs", "glyphs", 16, 1, 0, 1, QFF_Sharper, QFH_Internal, goGlyphFont},
    {"P_DigitWheel", "cond", 18, 1, 0.2f, 1, QFF_Default, QFH_Default, 0},
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

#if defined(_WIN32)
const char* kSans = "Z:\\usr\\share\\fonts\\truetype\\open-sans\\OpenSans-Regular.ttf";
const char* kCond = "Z:\\usr\\share\\fonts\\truetype\\open-sans\\OpenSans-CondLight.ttf";
#else
const char* kSans = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
const char* kCond = "/usr/share/fonts/truetype/open-sans/OpenSans-CondLight.ttf";
#endif

}  // namespace

int main(int argc, char** argv) {
  std::string glyphDir = argc > 1 ? argv[1] : ".";
#if defined(__SANITIZE_ADDRESS__)
  std::printf("(built with sanitizers: figures are several times lower than in the product)\n");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  std::printf("(built with sanitizers: figures are several times lower than in the product)\n");
#endif
#endif
  const std::u16string text = u"Threshold -24.0 dB Ratio 4.0:1 Attack 10.0 ms Release 120 ms Gain +3.5 dB";
  const std::u16string glyphText = u"abcdefghijklv^<>o=:";
  std::vector<uint32_t> px(512 * 64, 0xFFFFFFFF);

  std::printf("%-14s %6s %22s %24s\n", "preset", "height", "cached glyphs/s", "first-time glyphs/s");
  for (const TPreset& p : kPresets) {
    std::string file = std::string(p.file) == "sans" ? kSans : std::string(p.file) == "cond" ? kCond
                                                                                                : glyphDir + "/CVGlyphsEx.cvfont";
    TFontParams params{};
    params.Height = p.height, params.Aspect = p.aspect, params.Weight = p.weight, params.Sharpness = p.sharpness;
    params.Filter = p.filter, params.Hinting = p.hinting, params.GlyphOptions = p.options;
    const std::u16string& t = p.options ? glyphText : text;

    TRenderRequest r{};
    r.Pixels = reinterpret_cast<uint8_t*>(px.data());
    r.Stride = 512 * 4, r.Width = 512, r.Height = 64;
    r.Left = 2, r.Top = 2, r.Right = 510, r.Bottom = 62;
    r.Text = t.c_str();
    r.Opacity = 256;
    r.Flags = rfNoPrefix | rfVertCenter;
    r.YSpacing = 1, r.MaxXSpacing = 8;

    {
      TFontEngine probe;
      TFont* f = probe.Acquire(file, params);
      bool loaded = f->Face().Loaded();
      f->Release();
      if (!loaded) {
        std::printf("%-14s %6.0f   (font file missing: %s)\n", p.name, p.height, file.c_str());
        continue;
      }
    }
    // First time: the glyph cache is emptied before every round (the file stays loaded).
    TFontEngine engine;
    TFont* f = engine.Acquire(file, params);
    auto start = std::chrono::steady_clock::now();
    do {
      f->DropCache();
      f->Render(r);
    } while (Seconds(std::chrono::steady_clock::now() - start) < 0.3);
    const double firstRate = engine.glyphsRasterized.load() / Seconds(std::chrono::steady_clock::now() - start);

    // Cached: the same request again and again.
    f->Render(r);
    uint64_t drawn = 0;
    start = std::chrono::steady_clock::now();
    do {
      for (int i = 0; i < 50; ++i) drawn += uint64_t(f->Render(r));
    } while (Seconds(std::chrono::steady_clock::now() - start) < 0.3);
    const double cachedRate = drawn / Seconds(std::chrono::steady_clock::now() - start);
    f->Release();
    std::printf("%-14s %6.0f %22.0f %24.0f\n", p.name, p.height, cachedRate, firstRate);
  }
  return 0;
}
