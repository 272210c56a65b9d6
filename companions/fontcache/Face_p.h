// Face_p.h - one loaded font file, as the engine sees it.
//
// A face maps characters to glyphs and hands out advances, kerning and outlines in
// font units (y up, pen origin on the baseline). Faces are immutable after loading and
// shared by every font object made from the same file; their methods may be called
// from several font objects at once (each face guards what it memoizes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "companions/fontcache/Outline_p.h"

namespace fontcache {

struct TFaceMetrics {
  float unitsPerEm = 1000;
  float ascent = 800;   // above the baseline, positive
  float descent = 200;  // below the baseline, positive
  float lineGap = 0;
  float xHeight = 500;
  float capHeight = 700;
};

class TFace {
public:
  virtual ~TFace() = default;

  // 0 when the face has no glyph for the character.
  virtual uint32_t GlyphIndex(uint32_t codepoint) const = 0;
  virtual uint32_t GlyphCount() const = 0;
  virtual float Advance(uint32_t glyph) const = 0;
  virtual float Kerning(uint32_t left, uint32_t right) const = 0;
  // Replaces `out` with the glyph's outline; false (and empty) for a missing or invalid glyph.
  virtual bool Outline(uint32_t glyph, TOutline& out) const = 0;
  // Glyph fonts hold symbols designed on a grid (the .cvfont files).
  virtual bool IsGlyphFont() const { return false; }
  // The glyph's artwork is meant to be snapped to the pixel grid when hinting is on.
  virtual bool GridFitted(uint32_t glyph) const { return IsGlyphFont(); }
  // The character map is a symbol encoding (characters at U+F000 and up).
  virtual bool IsSymbolMap() const { return false; }
  virtual bool Loaded() const { return true; }

  const TFaceMetrics& Metrics() const { return metrics_; }

protected:
  TFaceMetrics metrics_;
};

// A face without glyphs, for files that are missing or fail validation.
class TEmptyFace final : public TFace {
public:
  uint32_t GlyphIndex(uint32_t) const override { return 0; }
  uint32_t GlyphCount() const override { return 0; }
  float Advance(uint32_t) const override { return 0; }
  float Kerning(uint32_t, uint32_t) const override { return 0; }
  bool Outline(uint32_t, TOutline& out) const override { out.Clear(); return false; }
  bool Loaded() const override { return false; }
};

// Loads a face from the bytes of a file: a .cvfont glyph font, a TrueType file or the
// first face of a TrueType collection. Never null: on failure an empty face, with the
// reason in `why`.
std::shared_ptr<const TFace> LoadFace(std::vector<uint8_t> bytes, std::string* why = nullptr);

// Reads a whole file (at most 64 MB); false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace fontcache
