// SfntCheck_p.h - validation of TrueType files before stb_truetype reads them.
//
// stb_truetype trusts every offset it finds. Nothing reaches it until this unit has
// checked, against the end of the buffer, everything it will read: the table
// directory, head, hhea, hmtx, maxp, loca, the cmap subtable chosen for lookups (whose
// binary-search header is rewritten from its segment count), the kern table, and -
// glyph by glyph, before its outline is requested - the glyph's data, including every
// component of a composite glyph with cycle and size limits.
//
// Files with CFF outlines (no glyf table) are refused: their charstring interpreter
// is too large a surface to vet here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fontcache {

struct TTableRef {
  uint32_t offset = 0;  // from the start of the file
  uint32_t length = 0;
  bool found = false;
  bool Present() const { return found; }
};

struct TSfntLayout {
  uint32_t fontStart = 0;  // offset of the table directory (non-zero inside collections)
  TTableRef head, hhea, hmtx, maxp, loca, glyf, cmap, kern, os2;
  uint16_t unitsPerEm = 0;
  uint16_t numGlyphs = 0;
  uint16_t numHMetrics = 0;
  int16_t indexToLocFormat = 0;
  uint32_t cmapSubtable = 0;  // absolute offset of the subtable used for lookups
  uint32_t cmapRecord = 0;    // absolute offset of its encoding record
  uint16_t cmapFormat = 0;
  bool symbolCmap = false;    // the subtable is the (3, 0) symbol encoding
  bool kernUsable = false;    // kern table has a checked horizontal format 0 subtable
  // From OS/2 when present (font units, 0 when absent).
  int16_t xHeight = 0, capHeight = 0;
  int16_t typoAscender = 0, typoDescender = 0, typoLineGap = 0;
  uint16_t winAscent = 0, winDescent = 0;
  bool hasTypo = false, useTypo = false;
};

// Checks the file's structure. `data` must be writable: the cmap search header is
// normalised in place. On failure returns false with a short reason.
bool CheckSfnt(uint8_t* data, size_t size, TSfntLayout& layout, std::string& why);

// Per-glyph checks, remembered. A glyph that fails is drawn empty.
class TGlyphChecker {
public:
  TGlyphChecker(const uint8_t* data, size_t size, const TSfntLayout& layout);
  // True when stb_truetype may safely build this glyph's outline.
  bool Check(uint32_t glyph);

  static constexpr int kMaxDepth = 8;           // composite nesting
  static constexpr uint32_t kMaxPoints = 65535; // points of a glyph after expansion

private:
  enum : uint8_t { stUnknown, stGood, stBad, stBusy };
  // Returns the number of points of the glyph, or UINT32_MAX when it is invalid.
  uint32_t Visit(uint32_t glyph, int depth);
  bool GlyphRange(uint32_t glyph, uint32_t& start, uint32_t& length) const;

  const uint8_t* data_;
  size_t size_;
  TSfntLayout layout_;
  std::vector<uint8_t> state_;
  std::vector<uint32_t> points_;
  std::vector<float> extent_;  // largest absolute coordinate of each checked glyph
};

}  // namespace fontcache
