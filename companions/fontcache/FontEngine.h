// FontEngine.h - the font cache behind the library's exports, usable directly in C++.
//
// TFontEngine keeps the process's fonts: one TFont per (file, parameters), shared and
// reference-counted; a font whose last reference is given back stays for re-use until
// more than kKeptUnused others wait (a control that flips between two looks re-acquires
// for free). Files are read and checked once and shared by their fonts.
//
// TFont renders and measures render requests (FontCache.h) and caches glyph coverage
// per (glyph, sub-pixel phase), within a memory budget per font (the cache is emptied
// when it is exceeded). Each font serializes its own requests; different fonts may be
// used from different threads.
//
// Hot path: TFont::Render of cached glyphs (layout, then BlendMask per glyph).
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "companions/fontcache/FontCache.h"
#include "companions/fontcache/GlyphRaster_p.h"
#include "companions/fontcache/TextLayout_p.h"

namespace vantor::raster {
class CoverageRasterizer;
}

namespace fontcache {

class TFace;
class TFontEngine;

// Limits every parameter to its range; non-finite values take the defaults.
TFontParams Sanitize(const TFontParams& p);

class TFont final : public TLayoutFont {
public:
  static constexpr size_t kCacheBudget = 4u << 20;  // bytes of glyph coverage per font

  TFont(TFontEngine* engine, std::shared_ptr<const TFace> face, const TFontParams& params, std::string key);
  ~TFont() override;
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  // The object handed across the library boundary (its first word is the table).
  TFontObject* Object() { return &object_.base; }
  static TFont* FromObject(TFontObject* o);

  int32_t AddRef();
  int32_t Release();
  int32_t Render(TRenderRequest& request);
  int32_t Render(TRenderRequest&& request) { return Render(request); }
  void GetMetrics(float values[fmCount]) const;
  void GetInfo(TFontInfo& info);

  const TFontParams& Params() const { return params_; }
  const TFace& Face() const { return *face_; }
  const TShape& Shape() const { return shape_; }
  // Coverage of one glyph (from the cache, rasterized on first use). Never null.
  const TGlyphBitmap& Bitmap(uint32_t glyph, int phase);
  size_t CachedGlyphs() const;
  void DropCache();

  // TLayoutFont
  uint32_t Glyph(uint32_t codepoint) const override;
  double Advance(uint32_t glyph) const override;
  double Kerning(uint32_t left, uint32_t right) const override;
  bool InkBox(uint32_t glyph, double x, int box[4]) const override;
  double Ascent() const override { return ascent_; }
  double Descent() const override { return descent_; }
  double LineHeight() const override { return lineHeight_; }
  double CapHeight() const override { return capHeight_; }
  bool RoundBaselines() const override { return params_.Hinting != QFH_None; }

private:
  friend class TFontEngine;
  struct TObject {
    TFontObject base;
    TFont* self;
  };
  // Pen position to whole pixel and phase.
  void Place(double x, int& ix, int& phase) const;
  const TGlyphBitmap& BitmapLocked(uint32_t glyph, int phase) const;

  TObject object_;
  TFontEngine* engine_;
  std::shared_ptr<const TFace> face_;
  TFontParams params_;
  std::string key_;
  TShape shape_;
  double ascent_ = 0, descent_ = 0, lineGap_ = 0, lineHeight_ = 0, xHeight_ = 0, capHeight_ = 0;
  bool privateUse_ = false;

  int32_t refs_ = 0;  // guarded by the engine's lock
  std::list<TFont*>::iterator unusedPos_;
  bool unused_ = false;

  mutable std::mutex lock_;  // glyph cache and rasterizer
  mutable std::unordered_map<uint32_t, TGlyphBitmap> cache_;
  mutable size_t cacheBytes_ = 0;
  mutable std::unique_ptr<vantor::raster::CoverageRasterizer> raster_;
};

class TFontEngine {
public:
  static constexpr size_t kKeptUnused = 64;

  // The process-wide engine (the library's). Tests may make their own.
  static TFontEngine& Shared();
  // At library unload: frees the shared engine with all its fonts.
  static void DestroyShared();
  TFontEngine();
  ~TFontEngine();

  // A new reference to the font for this file and these parameters. Never null.
  TFont* Acquire(const std::string& fileName, const TFontParams& params);
  // Frees every unused font and the files nothing uses; returns the fonts freed.
  int32_t CleanUp();
  void GetStats(TFontCacheStats& stats);

  std::atomic<uint64_t> glyphsRasterized{0};
  std::atomic<uint64_t> glyphsDrawn{0};

private:
  friend class TFont;
  int32_t ReleaseFont(TFont* font);
  std::shared_ptr<const TFace> FaceFor(const std::string& fileName);

  std::mutex lock_;
  std::unordered_map<std::string, TFont*> fonts_;
  std::list<TFont*> unused_;  // most recently released at the front
  std::unordered_map<std::string, std::weak_ptr<const TFace>> faces_;
};

}  // namespace fontcache
