// TrueType faces through stb_truetype, after SfntCheck has vetted the file.
//
// stb_truetype is compiled privately into this file. Every call into it goes through
// TTrueTypeFace, which keeps glyph numbers below the glyph count and checks a glyph's
// data before asking for its outline. stb's GPOS reader is switched off (not vetted);
// kerning comes from a checked kern table.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "companions/fontcache/CvFontFormat.h"
#include "companions/fontcache/Face_p.h"
#include "companions/fontcache/SfntCheck_p.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_assert(x) ((void)0)
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include "stb_truetype.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace fontcache {

std::shared_ptr<const TFace> LoadCvFontFace(std::vector<uint8_t> bytes, std::string* why);

namespace {

class TTrueTypeFace final : public TFace {
public:
  static std::shared_ptr<const TFace> Load(std::vector<uint8_t> bytes, std::string* why);

  uint32_t GlyphIndex(uint32_t cp) const override {
    if (cp < ascii_.size()) return ascii_[cp];
    return Lookup(cp);
  }
  uint32_t GlyphCount() const override { return layout_.numGlyphs; }
  float Advance(uint32_t g) const override {
    if (g >= layout_.numGlyphs) g = 0;
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&info_, int(g), &advance, &lsb);
    return float(advance);
  }
  float Kerning(uint32_t a, uint32_t b) const override {
    if (!layout_.kernUsable || a >= layout_.numGlyphs || b >= layout_.numGlyphs) return 0;
    return float(stbtt_GetGlyphKernAdvance(&info_, int(a), int(b)));
  }
  bool Outline(uint32_t g, TOutline& out) const override;
  bool IsSymbolMap() const override { return layout_.symbolCmap; }

private:
  uint32_t Lookup(uint32_t cp) const {
    if (cp > 0x10FFFF) return 0;
    int g = stbtt_FindGlyphIndex(&info_, int(cp));
    return (g > 0 && uint32_t(g) < layout_.numGlyphs) ? uint32_t(g) : 0;
  }

  std::vector<uint8_t> bytes_;
  TSfntLayout layout_;
  stbtt_fontinfo info_{};
  std::array<uint16_t, 256> ascii_{};
  mutable std::mutex checkLock_;
  mutable std::unique_ptr<TGlyphChecker> checker_;
};

std::shared_ptr<const TFace> TTrueTypeFace::Load(std::vector<uint8_t> bytes, std::string* why) {
  auto face = std::make_shared<TTrueTypeFace>();
  face->bytes_ = std::move(bytes);
  std::string reason;
  if (!CheckSfnt(face->bytes_.data(), face->bytes_.size(), face->layout_, reason)) {
    if (why) *why = reason;
    return nullptr;
  }
  const TSfntLayout& L = face->layout_;
  // The reader only opens files with a Unicode map it knows; our chosen map (perhaps a
  // symbol map) is presented as one, and set as the lookup table below anyway.
  face->bytes_[L.cmapRecord] = 0, face->bytes_[L.cmapRecord + 1] = 3;
  face->bytes_[L.cmapRecord + 2] = 0, face->bytes_[L.cmapRecord + 3] = 1;
  if (!stbtt_InitFont(&face->info_, face->bytes_.data(), int(L.fontStart))) {
    if (why) *why = "not accepted by the TrueType reader";
    return nullptr;
  }
  // Our choice of character map, and no unchecked tables.
  face->info_.index_map = int(L.cmapSubtable);
  face->info_.gpos = 0;
  face->info_.kern = L.kernUsable ? int(L.kern.offset) : 0;
  face->info_.numGlyphs = L.numGlyphs;
  face->checker_ = std::make_unique<TGlyphChecker>(face->bytes_.data(), face->bytes_.size(), L);
  for (uint32_t c = 0; c < face->ascii_.size(); ++c) face->ascii_[c] = uint16_t(face->Lookup(c));

  TFaceMetrics& m = face->metrics_;
  m.unitsPerEm = L.unitsPerEm;
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&face->info_, &asc, &desc, &gap);
  if (L.hasTypo && L.useTypo) asc = L.typoAscender, desc = L.typoDescender, gap = L.typoLineGap;
  if (asc == 0 && desc == 0 && L.hasTypo) asc = L.winAscent, desc = -int(L.winDescent), gap = 0;
  if (asc <= 0) asc = int(L.unitsPerEm * 0.8f);
  m.ascent = float(asc);
  m.descent = float(std::max(0, -desc));
  m.lineGap = float(std::max(0, gap));
  auto top = [&](uint32_t cp, float fallback) {
    TOutline o;
    uint32_t g = face->GlyphIndex(cp);
    if (g && face->Outline(g, o) && !o.Empty()) return o.ControlBox().bottom;  // y up: max y
    return fallback;
  };
  // Hinting zones come from the flat tops of 'x' and 'H' (the OS/2 values often include
  // the overshoot of round letters); the OS/2 values serve when those glyphs are absent.
  m.xHeight = top('x', L.xHeight > 0 ? float(L.xHeight) : L.unitsPerEm * 0.5f);
  m.capHeight = top('H', L.capHeight > 0 ? float(L.capHeight) : L.unitsPerEm * 0.7f);
  return face;
}

bool TTrueTypeFace::Outline(uint32_t g, TOutline& out) const {
  out.Clear();
  if (g >= layout_.numGlyphs) return false;
  {
    std::lock_guard<std::mutex> lock(checkLock_);
    if (!checker_->Check(g)) return false;
  }
  stbtt_vertex* v = nullptr;
  int n = stbtt_GetGlyphShape(&info_, int(g), &v);
  for (int i = 0; i < n; ++i) {
    switch (v[i].type) {
      case STBTT_vmove: out.MoveTo(v[i].x, v[i].y); break;
      case STBTT_vline: out.LineTo(v[i].x, v[i].y); break;
      case STBTT_vcurve: out.QuadTo(v[i].cx, v[i].cy, v[i].x, v[i].y); break;
      case STBTT_vcubic: out.CubicTo(v[i].cx, v[i].cy, v[i].cx1, v[i].cy1, v[i].x, v[i].y); break;
      default: break;
    }
  }
  out.Close();
  stbtt_FreeShape(&info_, v);
  return true;
}

}  // namespace

std::shared_ptr<const TFace> LoadFace(std::vector<uint8_t> bytes, std::string* why) {
  std::shared_ptr<const TFace> face;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kCvFontMagic, 4) == 0)
    face = LoadCvFontFace(std::move(bytes), why);
  else
    face = TTrueTypeFace::Load(std::move(bytes), why);
  if (!face) face = std::make_shared<TEmptyFace>();
  return face;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (path.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && size <= 64L * 1024 * 1024 && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(size_t(size));
    ok = size == 0 || std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  std::fclose(f);
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace fontcache
