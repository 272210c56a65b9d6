/*
 * Converts glyph fonts between a TCvFont and the bytes of a file. WriteCvFont sorts the glyphs,
 * builds the record table and the path data separately, joins them behind the header and stamps
 * the checksum last. It then passes the result to ReadCvFont, so both directions obey one set of
 * checks. The reader verifies the header and checksum first, then the block ranges, then each
 * record and its commands.
 */
#include "companions/fontcache/CvFontFormat.h"

#include <algorithm>
#include <cstring>

namespace fontcache {
namespace {

// Numbers are assembled byte by byte, so neither the alignment of the data nor the byte order of
// the machine matters.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void Put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, uint16_t(v)), Put16(b, uint16_t(v >> 16)); }
void Set32(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24); }

bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

// Reader and writer both step through paths by these counts, so a new command needs an entry here
// as well as a case in the face's Outline.
int CvCommandArgs(char op) {
  switch (op) {
    case 'M': case 'L': return 2;
    case 'Q': return 4;
    case 'C': return 6;
    case 'Z': return 0;
    default: return -1;
  }
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
  static uint32_t table[256];
  // The initializer of a function-local static runs once, even with several threads, so the table
  // is filled before its first use.
  static bool ready = [] {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return true;
  }();
  (void)ready;
  // Inverting here undoes the inversion at the end of an earlier call, so passing that result as
  // crc continues the sum: two pieces give the same value as one joined buffer.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

bool WriteCvFont(const TCvFont& font, std::vector<uint8_t>& out, std::string* why) {
  std::vector<TCvGlyph> glyphs = font.glyphs;
  // Sorting works on a copy, leaving the caller's font as it was, and puts equal code points side
  // by side for the duplicate test.
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [](const TCvGlyph& a, const TCvGlyph& b) { return a.codepoint < b.codepoint; });
  for (size_t i = 1; i < glyphs.size(); ++i)
    if (glyphs[i].codepoint == glyphs[i - 1].codepoint) return Fail(why, "two glyphs for one character");
  if (glyphs.size() > kCvFontMaxGlyphs) return Fail(why, "too many glyphs");
  if (font.unitsPerEm < 16 || font.unitsPerEm > 16384) return Fail(why, "units per em");

  std::vector<uint8_t> paths;
  std::vector<uint8_t> table;
  for (const TCvGlyph& g : glyphs) {
    if (g.codepoint > 0x10FFFF) return Fail(why, "code point");
    // Offsets count from the start of the path data, not of the file.
    uint32_t start = uint32_t(paths.size());
    for (const TCvCommand& c : g.path) {
      int n = CvCommandArgs(c.op);
      if (n < 0) return Fail(why, "unknown path command");
      paths.push_back(uint8_t(c.op));
      for (int k = 0; k < n; ++k) Put16(paths, uint16_t(c.v[k]));
    }
    // These fields take 4 + 2 + 2 + 4 + 4 = 16 bytes and must keep adding up to kCvFontRecordSize.
    Put32(table, g.codepoint);
    Put16(table, uint16_t(g.advance));
    Put16(table, g.flags);
    Put32(table, start);
    Put32(table, uint32_t(paths.size()) - start);
  }

  out.clear();
  for (char c : kCvFontMagic) out.push_back(uint8_t(c));
  Put16(out, kCvFontVersion);
  Put16(out, kCvFontHeaderSize);
  Put16(out, font.unitsPerEm);
  Put16(out, uint16_t(font.ascent));
  Put16(out, uint16_t(font.descent));
  Put16(out, uint16_t(font.lineGap));
  Put16(out, uint16_t(font.xHeight));
  Put16(out, uint16_t(font.capHeight));
  Put32(out, uint32_t(glyphs.size()));
  Put32(out, kCvFontHeaderSize);
  // Paths follow the table directly: with two glyphs the table starts at 40 and the paths at 40 +
  // 32 = 72.
  Put32(out, kCvFontHeaderSize + uint32_t(table.size()));
  Put32(out, uint32_t(paths.size()));
  Put32(out, 0);
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), paths.begin(), paths.end());
  // Must come last, while the field at 36 still holds the zero written above, since the sum covers
  // the whole file.
  Set32(out.data() + 36, Crc32(out.data(), out.size()));
  // Round trip: what we write must read back.
  TCvFont check;
  // Catches what the loop above does not test, such as an edge before any 'M' or too many points.
  // The bytes stay in out even on failure, so go by the return value.
  return ReadCvFont(out.data(), out.size(), check, why);
}

bool ReadCvFont(const uint8_t* data, size_t size, TCvFont& font, std::string* why) {
  // Old content is dropped first. A later failure can leave font partly filled, so use it only
  // after true.
  font = TCvFont{};
  if (!data || size < kCvFontHeaderSize) return Fail(why, "file too short");
  if (size > 0x7FFFFFFF) return Fail(why, "file too large");
  if (std::memcmp(data, kCvFontMagic, 4) != 0) return Fail(why, "not a glyph font");
  if (Get16(data + 4) != kCvFontVersion) return Fail(why, "unknown version");
  if (Get16(data + 6) != kCvFontHeaderSize) return Fail(why, "header size");
  {
    uint32_t stored = Get32(data + 36);
    // Four zero bytes stand in for the stored checksum, which gives the writer's sum without
    // copying or changing the input.
    uint8_t zero[4] = {0, 0, 0, 0};
    uint32_t crc = Crc32(data, 36);
    crc = Crc32(zero, 4, crc);
    crc = Crc32(data + 40, size - 40, crc);
    if (crc != stored) return Fail(why, "checksum");
  }
  font.unitsPerEm = Get16(data + 8);
  font.ascent = int16_t(Get16(data + 10));
  font.descent = int16_t(Get16(data + 12));
  font.lineGap = int16_t(Get16(data + 14));
  font.xHeight = int16_t(Get16(data + 16));
  font.capHeight = int16_t(Get16(data + 18));
  if (font.unitsPerEm < 16 || font.unitsPerEm > 16384) return Fail(why, "units per em");
  uint32_t count = Get32(data + 20), tableOff = Get32(data + 24);
  uint32_t pathOff = Get32(data + 28), pathSize = Get32(data + 32);
  if (count > kCvFontMaxGlyphs) return Fail(why, "glyph count");
  // The offset is tested first so that size - tableOff cannot wrap. The path checks follow the
  // same pattern: adding offset and length in 32 bits could wrap round to a small, passing value.
  if (tableOff > size || uint64_t(count) * kCvFontRecordSize > size - tableOff) return Fail(why, "glyph table");
  if (pathOff > size || pathSize > size - pathOff) return Fail(why, "path data");
  const uint8_t* paths = data + pathOff;

  font.glyphs.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* r = data + tableOff + i * kCvFontRecordSize;
    TCvGlyph& g = font.glyphs[i];
    g.codepoint = Get32(r);
    g.advance = int16_t(Get16(r + 4));
    g.flags = Get16(r + 6);
    uint32_t off = Get32(r + 8), len = Get32(r + 12);
    if (g.codepoint > 0x10FFFF) return Fail(why, "code point");
    // Strict order also rules out duplicates, and glyph lookup by binary search depends on it.
    if (i > 0 && g.codepoint <= font.glyphs[i - 1].codepoint) return Fail(why, "glyph order");
    if (off > pathSize || len > pathSize - off) return Fail(why, "glyph path range");
    const uint8_t* p = paths + off;
    const uint8_t* end = p + len;
    bool open = false;
    uint32_t points = 0;
    while (p < end) {
      TCvCommand c{};
      c.op = char(*p++);
      int n = CvCommandArgs(c.op);
      if (n < 0) return Fail(why, "unknown path command");
      // Each coordinate takes two bytes, so a 'C' needs 12 more within this glyph's own range.
      if (end - p < 2 * n) return Fail(why, "truncated path");
      for (int k = 0; k < n; ++k, p += 2) c.v[k] = int16_t(Get16(p));
      // After 'Z' a new 'M' is required before the next edge, while an 'M' inside an open contour
      // is accepted.
      if (c.op == 'M') open = true;
      else if (c.op == 'Z') open = false;
      else if (!open) return Fail(why, "path edge without a start point");
      // Control points count too: a 'C' adds 3, a 'Q' 2 and a 'Z' none.
      points += uint32_t(n / 2);
      if (points > kCvFontMaxPoints) return Fail(why, "too many points");
      g.path.push_back(c);
    }
  }
  return true;
}

}  // namespace fontcache
