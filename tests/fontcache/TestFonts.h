// Builders and helpers shared by the font cache tests: a minimal TrueType writer (so a
// test can damage exactly one field), paths of the fonts on this machine and of the
// compiled glyph fonts, and a small 32-bit canvas.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "companions/fontcache/FontCache.h"

namespace fctest {

struct TGlyphSpec {
  int advance = 500;
  std::vector<std::vector<std::pair<int, int>>> contours;       // straight polygons, font units
  std::vector<std::pair<uint16_t, std::pair<int, int>>> parts;  // composite: glyph, offset
};

struct TBuiltFont {
  std::vector<uint8_t> bytes;
  std::map<std::string, std::pair<uint32_t, uint32_t>> tables;  // tag -> offset, length
  std::vector<uint32_t> glyphOffsets;                            // of each glyph in the file
  uint32_t Table(const char* tag) const { return tables.at(tag).first; }
  void Put16(uint32_t at, uint16_t v) { bytes[at] = uint8_t(v >> 8), bytes[at + 1] = uint8_t(v); }
  void Put32(uint32_t at, uint32_t v) { Put16(at, uint16_t(v >> 16)), Put16(at + 2, uint16_t(v)); }
};

// A TrueType file: glyph 0 is .notdef, cmap maps characters to glyph numbers (format 4),
// kern pairs go into a format 0 kern table. Units per em 1000, ascent 800, descent 200.
// `encoding` is the Windows encoding of the character map: 1 Unicode, 0 symbol.
TBuiltFont BuildTrueType(const std::vector<TGlyphSpec>& glyphs, const std::map<uint32_t, uint16_t>& cmap,
                         const std::vector<std::pair<std::pair<uint16_t, uint16_t>, int16_t>>& kerning = {},
                         uint16_t encoding = 1);

// The usual fixture: .notdef box, 'H' (two stems and a bar), 'o' square ring, 'A'
// triangle, 'V' triangle (kerned against 'A'), a space, and 'C' = composite of 'H' and 'o'.
TBuiltFont StandardTestFont();

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::string TempPath(const std::string& name);

// Fonts of this machine (Debian packages) and the build's glyph fonts.
std::string OpenSansPath();
std::string LiberationSansPath();
std::string GlyphFontPath();
std::string CursorFontPath();

fontcache::TFontParams Params(float height, uint16_t hinting = fontcache::QFH_Default,
                              uint16_t filter = fontcache::QFF_Default);

// Premultiplied 32-bit pixels, blue in the low byte.
struct TCanvas {
  int w, h;
  std::vector<uint32_t> px;
  TCanvas(int w_, int h_, uint32_t fill = 0) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
  uint32_t At(int x, int y) const { return px[size_t(y) * w + x]; }
  uint8_t Alpha(int x, int y) const { return uint8_t(At(x, y) >> 24); }
  // Bounding box of pixels that differ from `background` (left, top, right, bottom; exclusive).
  bool InkBox(int box[4], uint32_t background = 0) const;
  fontcache::TRenderRequest Request(const char16_t* text, double l, double t, double r, double b,
                                    uint32_t flags = fontcache::rfNoPrefix);
};

}  // namespace fctest
