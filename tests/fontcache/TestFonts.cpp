/*
 * Assembles small TrueType fonts in memory for tests and supplies the paths, parameters and pixel
 * checks that go with them. BuildTrueType serialises each table into a map keyed by tag, then lays
 * out the directory and the table bodies from that one map, so offsets and data follow the same
 * order. It also returns where every table and glyph landed, which lets a caller find particular
 * bytes in the result. StandardTestFont feeds it a fixed set of straight-edged glyphs, and
 * WriteFile with TempPath puts the bytes on disk for code that loads by path.
 */
#include "tests/fontcache/TestFonts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace fctest {
namespace {

// Appends values most significant byte first, as sfnt tables require; U16(0x1234) yields 12 then
// 34 in hex.
struct TWriter {
  std::vector<uint8_t> b;
  void U8(uint8_t v) { b.push_back(v); }
  void U16(uint16_t v) { U8(uint8_t(v >> 8)), U8(uint8_t(v)); }
  void S16(int16_t v) { U16(uint16_t(v)); }
  void U32(uint32_t v) { U16(uint16_t(v >> 16)), U16(uint16_t(v)); }
  void Pad() { while (b.size() % 4) U8(0); }
};

}  // namespace

// A glyph's index is its position in `glyphs`, and cmap, kerning and composite parts all refer to
// that index. When a spec has both parts and contours, the parts win.
TBuiltFont BuildTrueType(const std::vector<TGlyphSpec>& glyphs, const std::map<uint32_t, uint16_t>& cmap,
                         const std::vector<std::pair<std::pair<uint16_t, uint16_t>, int16_t>>& kerning,
                         uint16_t encoding) {
  const uint16_t n = uint16_t(glyphs.size());
  std::map<std::string, std::vector<uint8_t>> tables;
  std::vector<uint32_t> glyphStart;  // within glyf

  {  // glyf and loca (long offsets)
    TWriter g, l;
    for (const TGlyphSpec& gs : glyphs) {
      // Every start is recorded before the glyph is written, so a glyph with neither parts nor
      // contours gets the same offset as its successor, which is how loca marks an empty outline.
      l.U32(uint32_t(g.b.size()));
      glyphStart.push_back(uint32_t(g.b.size()));
      if (!gs.parts.empty()) {
        g.S16(-1);
        g.S16(0), g.S16(0), g.S16(1000), g.S16(1000);
        for (size_t i = 0; i < gs.parts.size(); ++i) {
          // Arguments are 16-bit words and mean x/y offsets; 0x0020 announces another component,
          // so the last part must not carry it.
          uint16_t flags = 0x0001 | 0x0002 | (i + 1 < gs.parts.size() ? 0x0020 : 0);
          g.U16(flags);
          g.U16(gs.parts[i].first);
          g.S16(int16_t(gs.parts[i].second.first));
          g.S16(int16_t(gs.parts[i].second.second));
        }
      } else if (!gs.contours.empty()) {
        int minX = 32767, minY = 32767, maxX = -32768, maxY = -32768;
        for (auto& c : gs.contours)
          for (auto& p : c) minX = std::min(minX, p.first), maxX = std::max(maxX, p.first),
                            minY = std::min(minY, p.second), maxY = std::max(maxY, p.second);
        g.S16(int16_t(gs.contours.size()));
        g.S16(int16_t(minX)), g.S16(int16_t(minY)), g.S16(int16_t(maxX)), g.S16(int16_t(maxY));
        // Contour ends are inclusive point indices counted across the whole glyph: starting from
        // -1, two contours of four points give 3 and 7.
        int end = -1;
        for (auto& c : gs.contours) end += int(c.size()), g.U16(uint16_t(end));
        g.U16(0);  // no instructions
        for (auto& c : gs.contours)
          for (size_t i = 0; i < c.size(); ++i) g.U8(1);  // on-curve, word coordinates
        // Coordinates are stored as differences from the previous point, and the running value
        // carries over from one contour to the next. All x values come before all y values.
        int x = 0;
        for (auto& c : gs.contours)
          for (auto& p : c) g.S16(int16_t(p.first - x)), x = p.first;
        int y = 0;
        for (auto& c : gs.contours)
          for (auto& p : c) g.S16(int16_t(p.second - y)), y = p.second;
      }
      g.Pad();
    }
    // One entry beyond the last glyph, since a glyph's length is the distance to the next offset.
    l.U32(uint32_t(g.b.size()));
    tables["glyf"] = g.b;
    tables["loca"] = l.b;
  }
  {
    TWriter h;
    h.U32(0x00010000), h.U32(0x00010000), h.U32(0), h.U32(0x5F0F3CF5);
    h.U16(0), h.U16(1000);  // flags, units per em
    for (int i = 0; i < 16; ++i) h.U8(0);  // dates
    h.S16(0), h.S16(-200), h.S16(1000), h.S16(800);
    h.U16(0), h.U16(8), h.S16(2), h.S16(1), h.S16(0);  // style, lowest ppem, direction, loca long, glyph format
    tables["head"] = h.b;
  }
  {
    TWriter h;
    h.U32(0x00010000), h.S16(800), h.S16(-200), h.S16(0), h.U16(1000);
    for (int i = 0; i < 11; ++i) h.S16(0);
    h.U16(n);  // every glyph has a long metric
    tables["hhea"] = h.b;
  }
  {
    TWriter m;
    // Version 0.5 of the table, which holds just the glyph count.
    m.U32(0x00005000), m.U16(n);
    tables["maxp"] = m.b;
  }
  {
    TWriter m;
    for (const TGlyphSpec& gs : glyphs) m.U16(uint16_t(gs.advance)), m.S16(0);
    tables["hmtx"] = m.b;
  }
  {  // cmap: one (3, 1) format 4 subtable, one segment per character plus the final one
    // The map's ascending keys give the sorted segment ends that format 4 lookups rely on.
    std::vector<std::pair<uint32_t, uint16_t>> map(cmap.begin(), cmap.end());
    TWriter s;
    uint16_t seg = uint16_t(map.size() + 1);
    s.U16(4), s.U16(uint16_t(16 + 8 * seg)), s.U16(0), s.U16(uint16_t(2 * seg));
    // Binary search hints from the largest power of two not above seg. Seven segments give pow2 4
    // and log2 2, so the fields become 8, 2 and 6.
    uint16_t pow2 = 1, log2 = 0;
    while (pow2 * 2 <= seg) pow2 *= 2, ++log2;
    s.U16(uint16_t(2 * pow2)), s.U16(log2), s.U16(uint16_t(2 * seg - 2 * pow2));
    for (auto& m : map) s.U16(uint16_t(m.first));
    s.U16(0xFFFF);
    s.U16(0);
    for (auto& m : map) s.U16(uint16_t(m.first));
    s.U16(0xFFFF);
    // The delta is added to the character modulo 65536: 'H' (72) mapped to glyph 1 stores -71 as
    // 65465. The closing segment's delta of 1 wraps 0xFFFF to glyph 0.
    for (auto& m : map) s.U16(uint16_t(m.second - m.first));
    s.U16(1);
    for (size_t i = 0; i < seg; ++i) s.U16(0);
    TWriter c;
    c.U16(0), c.U16(1), c.U16(3), c.U16(encoding), c.U32(12);
    c.b.insert(c.b.end(), s.b.begin(), s.b.end());
    tables["cmap"] = c.b;
  }
  if (!kerning.empty()) {
    auto pairs = kerning;
    // Pairs must ascend by left glyph, then right glyph, for a binary search; the sort works on a
    // copy because the argument is const.
    std::sort(pairs.begin(), pairs.end());
    TWriter k;
    k.U16(0), k.U16(1);
    k.U16(0), k.U16(uint16_t(14 + 6 * pairs.size())), k.U16(1);
    k.U16(uint16_t(pairs.size())), k.U16(0), k.U16(0), k.U16(0);
    for (auto& p : pairs) k.U16(p.first.first), k.U16(p.first.second), k.S16(p.second);
    tables["kern"] = k.b;
  }

  TBuiltFont out;
  TWriter f;
  const uint16_t count = uint16_t(tables.size());
  f.U32(0x00010000), f.U16(count), f.U16(0), f.U16(0), f.U16(0);
  // Bodies start after the 12-byte header and 16 bytes per directory entry. With eight tables the
  // first, cmap, starts at 140; the standard font's 84-byte cmap then puts glyf at 224.
  uint32_t offset = 12 + 16 * count;
  for (auto& [tag, data] : tables) {
    for (char c : tag) f.U8(uint8_t(c));
    f.U32(0), f.U32(offset), f.U32(uint32_t(data.size()));
    out.tables[tag] = {offset, uint32_t(data.size())};
    // Must round exactly as Pad does below, or later directory offsets would miss their data. The
    // directory itself keeps the unpadded size.
    offset += uint32_t((data.size() + 3) & ~size_t(3));
  }
  for (auto& [tag, data] : tables) {
    f.b.insert(f.b.end(), data.begin(), data.end());
    f.Pad();
  }
  out.bytes = std::move(f.b);
  // Turns offsets within glyf into offsets from the start of the font bytes.
  for (uint32_t s : glyphStart) out.glyphOffsets.push_back(out.tables["glyf"].first + s);
  return out;
}

// Filled contours run clockwise and holes the other way, so the inner squares stay empty. Tests
// depend on these indices and sizes: the 700-unit 'V', for example, is 70 pixels tall at 100
// pixels per em.
TBuiltFont StandardTestFont() {
  std::vector<TGlyphSpec> g(7);
  g[0].contours = {{{50, 0}, {50, 700}, {450, 700}, {450, 0}}, {{100, 50}, {400, 50}, {400, 650}, {100, 650}}};
  g[1].advance = 700;  // H
  g[1].contours = {{{100, 0}, {100, 700}, {200, 700}, {200, 0}},
                   {{500, 0}, {500, 700}, {600, 700}, {600, 0}},
                   {{200, 300}, {200, 400}, {500, 400}, {500, 300}}};
  g[2].advance = 600;  // o: a square ring
  g[2].contours = {{{50, 0}, {50, 500}, {550, 500}, {550, 0}}, {{150, 100}, {450, 100}, {450, 400}, {150, 400}}};
  g[3].advance = 600;  // A
  g[3].contours = {{{0, 0}, {300, 700}, {600, 0}}};
  g[4].advance = 600;  // V
  g[4].contours = {{{0, 700}, {600, 700}, {300, 0}}};
  g[5].advance = 250;  // space
  g[6].advance = 1300;  // composite of H and o
  // The second part is shifted by the first one's advance of 700, so the total is 700 + 600 =
  // 1300.
  g[6].parts = {{1, {0, 0}}, {2, {700, 0}}};
  return BuildTrueType(g, {{'H', 1}, {'o', 2}, {'A', 3}, {'V', 4}, {' ', 5}, {'C', 6}}, {{{3, 4}, -150}});
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is evaluated first so that the file is closed even after a short write, and its result
  // catches errors in flushing buffered data.
  return std::fclose(f) == 0 && ok;
}

std::string TempPath(const std::string& name) {
  // Fixed on first use, so repeated calls with one name return the same path for the life of the
  // process.
  static const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return (std::filesystem::temp_directory_path() / ("vantor-fc-" + std::to_string(stamp) + "-" + name)).string();
}

#if defined(_WIN32)
std::string OpenSansPath() { return "Z:\\usr\\share\\fonts\\truetype\\open-sans\\OpenSans-Regular.ttf"; }
std::string LiberationSansPath() { return "Z:\\usr\\share\\fonts\\truetype\\liberation2\\LiberationSans-Regular.ttf"; }
std::string GlyphFontPath() { return std::string(VANTOR_BIN_DIR_WIN) + "\\Artwork\\Fonts\\CVGlyphsEx.cvfont"; }
std::string CursorFontPath() { return std::string(VANTOR_BIN_DIR_WIN) + "\\Artwork\\Fonts\\CVCursors.cvfont"; }
#else
std::string OpenSansPath() { return "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf"; }
std::string LiberationSansPath() { return "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"; }
std::string GlyphFontPath() { return std::string(VANTOR_BIN_DIR) + "/Artwork/Fonts/CVGlyphsEx.cvfont"; }
std::string CursorFontPath() { return std::string(VANTOR_BIN_DIR) + "/Artwork/Fonts/CVCursors.cvfont"; }
#endif

fontcache::TFontParams Params(float height, uint16_t hinting, uint16_t filter) {
  // Zero-initialised, so fields not set here, such as Weight and Italic, start out with no effect.
  fontcache::TFontParams p{};
  p.Height = height;
  p.Aspect = 1;
  p.Sharpness = 1;
  p.Hinting = hinting;
  p.Filter = filter;
  return p;
}

// Right and bottom are exclusive: a single differing pixel at (3, 4) gives 3, 4, 4, 5. If every
// pixel matches the background, it returns false and leaves `box` unwritten.
bool TCanvas::InkBox(int box[4], uint32_t background) const {
  bool any = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (At(x, y) == background) continue;
      if (!any) box[0] = x, box[1] = y, box[2] = x + 1, box[3] = y + 1, any = true;
      box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
      box[2] = std::max(box[2], x + 1), box[3] = std::max(box[3], y + 1);
    }
  return any;
}

fontcache::TRenderRequest TCanvas::Request(const char16_t* text, double l, double t, double r, double b,
                                          uint32_t flags) {
  fontcache::TRenderRequest q{};
  // The request points into the canvas's own pixels, so the canvas must outlive it and px must not
  // be reallocated meanwhile.
  q.Pixels = reinterpret_cast<uint8_t*>(px.data());
  q.Stride = w * 4;
  q.Width = w, q.Height = h;
  q.Left = l, q.Top = t, q.Right = r, q.Bottom = b;
  q.Text = text;
  q.Color = 0x000000;
  q.Opacity = 256;
  q.Flags = flags;
  q.XSpacing = 0, q.YSpacing = 1, q.MaxXSpacing = 8;
  return q;
}

}  // namespace fctest
