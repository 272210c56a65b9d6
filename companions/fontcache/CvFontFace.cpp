// Glyph fonts (.cvfont) as faces: the checked file is decoded once into command lists.
#include <algorithm>

#include "companions/fontcache/CvFontFormat.h"
#include "companions/fontcache/Face_p.h"

namespace fontcache {
namespace {

// Owns the decoded font and does not change it after construction. Glyph numbers are positions in
// the sorted glyph list, so reordering that list would change what every number means.
class TCvFontFace final : public TFace {
public:
  explicit TCvFontFace(TCvFont font) : font_(std::move(font)) {
    // A negative line gap becomes 0, and heights that are zero or negative are replaced by a share
    // of the em: at 1000 units per em, 500 for x-height and 700 for capitals.
    metrics_.unitsPerEm = font_.unitsPerEm;
    metrics_.ascent = font_.ascent;
    metrics_.descent = font_.descent;
    metrics_.lineGap = std::max<int16_t>(0, font_.lineGap);
    metrics_.xHeight = font_.xHeight > 0 ? font_.xHeight : font_.unitsPerEm * 0.5f;
    metrics_.capHeight = font_.capHeight > 0 ? font_.capHeight : font_.unitsPerEm * 0.7f;
  }

  // Glyph numbers are record index + 1 (0 means missing).
  uint32_t GlyphIndex(uint32_t cp) const override {
    // The binary search relies on strictly ascending code points, which ReadCvFont has already
    // enforced.
    auto it = std::lower_bound(font_.glyphs.begin(), font_.glyphs.end(), cp,
                               [](const TCvGlyph& g, uint32_t c) { return g.codepoint < c; });
    if (it == font_.glyphs.end() || it->codepoint != cp) return 0;
    return uint32_t(it - font_.glyphs.begin()) + 1;
  }
  // One more than the records, because number 0 is counted as well.
  uint32_t GlyphCount() const override { return uint32_t(font_.glyphs.size()) + 1; }
  float Advance(uint32_t g) const override { return Get(g) ? Get(g)->advance : 0; }
  float Kerning(uint32_t, uint32_t) const override { return 0; }
  bool IsGlyphFont() const override { return true; }

  bool Outline(uint32_t g, TOutline& out) const override {
    out.Clear();
    const TCvGlyph* glyph = Get(g);
    if (!glyph) return false;
    for (const TCvCommand& c : glyph->path) {
      switch (c.op) {
        case 'M': out.MoveTo(c.v[0], c.v[1]); break;
        case 'L': out.LineTo(c.v[0], c.v[1]); break;
        case 'Q': out.QuadTo(c.v[0], c.v[1], c.v[2], c.v[3]); break;
        case 'C': out.CubicTo(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]); break;
        case 'Z': out.Close(); break;
        default: break;
      }
    }
    // The format lets the last contour end without 'Z', so it is closed here.
    out.Close();
    return true;
  }

  bool GridFitted(uint32_t g) const override { return Get(g) && (Get(g)->flags & cgGridFit); }

private:
  const TCvGlyph* Get(uint32_t g) const {
    // The upper bound is inclusive because numbers are shifted by one: with 3 records, 1 to 3 are
    // valid and map to 0 to 2. Callers must handle null.
    return (g >= 1 && g <= font_.glyphs.size()) ? &font_.glyphs[g - 1] : nullptr;
  }
  TCvFont font_;
};

}  // namespace

// Returns null if the file fails a check, with the reason in why when that is given. The face
// holds only the decoded font, so the raw bytes are not needed afterwards.
std::shared_ptr<const TFace> LoadCvFontFace(std::vector<uint8_t> bytes, std::string* why) {
  TCvFont font;
  if (!ReadCvFont(bytes.data(), bytes.size(), font, why)) return nullptr;
  return std::make_shared<TCvFontFace>(std::move(font));
}

}  // namespace fontcache
