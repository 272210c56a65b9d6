// TextLayout_p.h - lines, breaks, ellipses and placement of a render request's text.
//
// Input: UTF-16 text, the layout rectangle, the rf* flags and the spacing values of a
// request, and a font seen through TLayoutFont (pixel advances, kerning, ink boxes).
// Output: glyphs at pen positions (x fractional, baselines on whole pixels when the
// font is hinted), accelerator underlines, the box of the laid-out lines and, when
// asked for, the exact ink box.
//
// Steps: decode (surrogate pairs; '&' prefixes unless rfNoPrefix), split at line
// breaks (unless rfSingleLine), wrap at spaces (rfWordWrap), shorten lines that do not
// fit (ellipsis modes), place lines horizontally (alignment, fill, keep-inside) and the
// block vertically.
#pragma once

#include <cstdint>
#include <vector>

namespace fontcache {

// The font as the layout needs it; all values in pixels.
class TLayoutFont {
public:
  virtual ~TLayoutFont() = default;
  virtual uint32_t Glyph(uint32_t codepoint) const = 0;  // 0: missing
  virtual double Advance(uint32_t glyph) const = 0;
  virtual double Kerning(uint32_t left, uint32_t right) const = 0;
  // Ink of a glyph drawn with its pen at x (fractional) on baseline 0: left, top,
  // right, bottom in pixels (right/bottom exclusive); false when it draws nothing.
  virtual bool InkBox(uint32_t glyph, double x, int box[4]) const = 0;
  virtual double Ascent() const = 0;
  virtual double Descent() const = 0;
  virtual double LineHeight() const = 0;
  virtual double CapHeight() const = 0;
  virtual bool RoundBaselines() const = 0;
};

struct TLayoutInput {
  const char16_t* text = nullptr;
  double left = 0, top = 0, right = 0, bottom = 0;
  uint32_t flags = 0;
  double xSpacing = 0, ySpacing = 1, maxXSpacing = 8;
  bool needInk = false;  // compute inkBox (mode 2 measuring, ink centring always does)
};

struct TPlacedGlyph {
  uint32_t glyph;
  double x;   // pen position
  double y;   // baseline
};

struct TUnderline {
  double x0, x1;
  double y;       // top of the bar
  double height;
};

struct TLayoutResult {
  std::vector<TPlacedGlyph> glyphs;
  std::vector<TUnderline> underlines;
  double boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;  // laid-out lines
  bool hasInk = false;
  int ink[4] = {0, 0, 0, 0};  // exact ink box when hasInk
  int lines = 0;
};

void LayoutText(const TLayoutFont& font, const TLayoutInput& in, TLayoutResult& out);

}  // namespace fontcache
