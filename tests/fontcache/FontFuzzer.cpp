// Fuzz target for both font file formats (the first bytes pick the look): load the
// bytes as a face, then shape, rasterize, lay out, draw and measure text with it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "companions/fontcache/CvFontFormat.h"
#include "companions/fontcache/Face_p.h"
#include "companions/fontcache/FontEngine.h"

using namespace fontcache;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t look = data[0], size8 = data[1];
  std::vector<uint8_t> bytes(data + 2, data + size);
  // Glyph fonts carry a checksum: reseal it so that mutations reach the structure checks.
  if (bytes.size() >= 40 && std::memcmp(bytes.data(), kCvFontMagic, 4) == 0) {
    std::memset(&bytes[36], 0, 4);
    uint32_t crc = Crc32(bytes.data(), bytes.size());
    for (int i = 0; i < 4; ++i) bytes[36 + i] = uint8_t(crc >> (8 * i));
  }
  std::shared_ptr<const TFace> face = LoadFace(std::move(bytes));

  TOutline o;
  for (uint32_t g = 0; g < std::min<uint32_t>(face->GlyphCount(), 64); ++g) face->Outline(g, o);

  TFontParams p{};
  p.Height = 4 + (size8 & 63);
  p.Aspect = (look & 1) ? 0.8f : 1;
  p.Weight = (look & 2) ? 1.25f : 0;
  p.WeightAspect = (look & 4) ? 1 : 0;
  p.Italic = (look & 8) ? 0.5f : 0;
  p.Sharpness = 1;
  p.Filter = uint16_t((look >> 4) % QFF_Count);
  p.Hinting = uint16_t((look >> 2) % QFH_Count);
  p.GlyphOptions = (size8 & 64) ? goGlyphFont : 0;
  TFontEngine engine;
  TFont font(&engine, face, Sanitize(p), "fuzz");

  std::vector<uint32_t> px(64 * 32, 0);
  TRenderRequest r{};
  r.Pixels = reinterpret_cast<uint8_t*>(px.data());
  r.Stride = 64 * 4, r.Width = 64, r.Height = 32;
  r.Left = -3, r.Top = 1, r.Right = 60, r.Bottom = 30;
  r.Text = u"&Ab gjy AV\x2026 a\tb\nZlMu";
  r.Color = 0x112233;
  r.Opacity = 300;
  r.Flags = rfWordWrap | rfEllipsisEnd | rfAlignCenter | rfVertCenter | rfKeepInside;
  r.YSpacing = 1, r.MaxXSpacing = 8;
  font.Render(r);
  r.Flags = rfMeasure | rfMeasureModes;
  font.Render(r);
  float m[fmCount];
  font.GetMetrics(m);
  return 0;
}
