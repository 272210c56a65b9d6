// CvFontFormat.h - the ".cvfont" glyph font format: layout, reader and writer.
//
// A .cvfont file holds vector glyphs (menu symbols, cursors) drawn on a design grid.
// All numbers are little-endian.
//
//   Header (40 bytes)
//     0  char[4] "CVFT"
//     4  u16     version (1)
//     6  u16     header size (40)
//     8  u16     units per em (16 .. 16384)
//    10  i16     ascent (above the baseline), 12 i16 descent (below, positive),
//    14  i16     line gap, 16 i16 x-height, 18 i16 cap height
//    20  u32     glyph count (at most 65535)
//    24  u32     offset of the glyph table, 28 u32 offset and 32 u32 size of the path data
//    36  u32     CRC-32 (IEEE) of the whole file computed with this field zero
//   Glyph table: one 16-byte record per glyph, code points strictly ascending
//     0  u32 code point (at most 0x10FFFF), 4 i16 advance, 6 u16 flags (cgGridFit),
//     8  u32 offset of its path within the path data, 12 u32 path size in bytes
//   Path: commands, each one byte followed by i16 coordinates in font units, y up,
//   origin at the pen position on the baseline:
//     'M' x y   starts a contour      'L' x y         straight edge
//     'Q' cx cy x y  quadratic curve  'C' c1x c1y c2x c2y x y  cubic curve
//     'Z'       closes the contour (contours are also closed by 'M' and at the end)
//   Filled areas wind clockwise (y up), holes the other way; overlaps are joined by the
//   non-zero rule.
//
// The reader checks every field, range and command before anything is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontcache {

inline constexpr char kCvFontMagic[4] = {'C', 'V', 'F', 'T'};
inline constexpr uint16_t kCvFontVersion = 1;
inline constexpr uint32_t kCvFontHeaderSize = 40;
inline constexpr uint32_t kCvFontRecordSize = 16;
inline constexpr uint32_t kCvFontMaxGlyphs = 65535;
inline constexpr uint32_t kCvFontMaxPoints = 65535;  // per glyph

enum : uint16_t {
  cgGridFit = 1,  // the artwork's straight edges snap to the pixel grid when hinted
};

struct TCvCommand {
  char op;        // 'M', 'L', 'Q', 'C', 'Z'
  int16_t v[6];   // 2, 2, 4, 6 or 0 coordinates used
};

struct TCvGlyph {
  uint32_t codepoint = 0;
  int16_t advance = 0;
  uint16_t flags = cgGridFit;
  std::vector<TCvCommand> path;
};

struct TCvFont {
  uint16_t unitsPerEm = 1024;
  int16_t ascent = 0, descent = 0, lineGap = 0, xHeight = 0, capHeight = 0;
  std::vector<TCvGlyph> glyphs;  // sorted by code point
};

// Number of coordinates that follow a command byte, or -1 for an unknown command.
int CvCommandArgs(char op);

// Serializes (glyphs are sorted; duplicates are an error reported as false).
bool WriteCvFont(const TCvFont& font, std::vector<uint8_t>& bytes, std::string* why = nullptr);
// Parses and checks a whole file.
bool ReadCvFont(const uint8_t* data, size_t size, TCvFont& font, std::string* why = nullptr);

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

}  // namespace fontcache
