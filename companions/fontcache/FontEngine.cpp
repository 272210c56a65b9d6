/*
 * Turns font requests into cached fonts and renders or measures text with them. The engine cleans
 * the parameters, finds or builds the font for that file name and parameter set, and counts
 * references; the operation table leads calls on the handed-out object back to that font. A render
 * lays the text out, then either writes a box back or blends cached glyph bitmaps, rasterized on
 * first use, into the caller's pixels. The engine's lock guards reference counts and the font and
 * face maps, while a font's own lock guards its bitmaps and rasterizer. Where both are held, the
 * engine's is taken first.
 */
#include "companions/fontcache/FontEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "companions/fontcache/Blend_p.h"
#include "companions/fontcache/Face_p.h"
#include "companions/rasterizer/RasterCore.h"

namespace fontcache {
namespace {

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

int32_t FC_STDCALL OpRelease(TFontObject* o) { return o ? TFont::FromObject(o)->Release() : 0; }
int32_t FC_STDCALL OpAddRef(TFontObject* o) { return o ? TFont::FromObject(o)->AddRef() : 0; }
int32_t FC_STDCALL OpGetInfo(TFontObject* o, TFontInfo* info) {
  if (!o || !info || info->Size < sizeof(TFontInfo)) return 0;
  TFont::FromObject(o)->GetInfo(*info);
  return 1;
}
int32_t FC_STDCALL OpRender(TFontObject* o, TRenderRequest* r) {
  if (!o || !r) return -1;
  try {
    return TFont::FromObject(o)->Render(*r);
  } catch (...) {
    return 0;  // out of memory: nothing drawn, nothing thrown across the boundary
  }
}
int32_t FC_STDCALL OpGetMetrics(TFontObject* o, float* values) {
  if (!o || !values) return 0;
  TFont::FromObject(o)->GetMetrics(values);
  return 1;
}
// Callers reach these by position, so the order must match the fields of TFontObjectOps.
const TFontObjectOps kFontOps = {OpRelease, OpAddRef, OpGetInfo, OpRender, OpGetMetrics};

}  // namespace

// The result also serves as part of the cache key, so equivalent requests should end up with equal
// bytes: Reserved is zeroed, and a Height of -16 becomes 16 and shares the font of 16.
TFontParams Sanitize(const TFontParams& in) {
  TFontParams p = in;
  p.Reserved = 0;
  p.Height = std::clamp(std::fabs(Finite(in.Height, 16)), 1.0f, 1000.0f);
  p.Aspect = Finite(in.Aspect, 1);
  // Written as a negated comparison, this sends zero and negative scales to 1 before the clamp
  // could turn them into 0.05.
  if (!(p.Aspect > 0)) p.Aspect = 1;
  p.Aspect = std::clamp(p.Aspect, 0.05f, 20.0f);
  p.Weight = std::clamp(Finite(in.Weight, 0), -8.0f, 8.0f);
  p.WeightAspect = std::clamp(Finite(in.WeightAspect, 0), 0.0f, 8.0f);
  p.Italic = std::clamp(Finite(in.Italic, 0), -4.0f, 4.0f);
  p.Sharpness = Finite(in.Sharpness, 1);
  if (!(p.Sharpness > 0)) p.Sharpness = 1;
  p.Sharpness = std::clamp(p.Sharpness, 0.25f, 8.0f);
  if (p.Filter >= QFF_Count) p.Filter = QFF_Default;
  if (p.Hinting >= QFH_Count) p.Hinting = QFH_Default;
  return p;
}

// ---- TFont ----------------------------------------------------------------------

TFont::TFont(TFontEngine* engine, std::shared_ptr<const TFace> face, const TFontParams& params, std::string key)
    : engine_(engine), face_(std::move(face)), params_(params), key_(std::move(key)) {
  object_.base.Ops = &kFontOps;
  object_.self = this;
  shape_.Setup(params_, *face_);
  const TFaceMetrics& m = face_->Metrics();
  const bool hinted = params_.Hinting != QFH_None;
  // Hinted metrics are rounded one by one and the line height is their sum, so lines fall on whole
  // pixels: 14.6 and 3.7 with no gap give 15 + 4 = 19, not round(18.3) = 18.
  auto px = [&](float units) { double v = double(units) * shape_.scaleY; return hinted ? std::round(v) : v; };
  ascent_ = px(m.ascent);
  descent_ = px(m.descent);
  lineGap_ = px(m.lineGap);
  lineHeight_ = std::max(1.0, ascent_ + descent_ + lineGap_);
  float from[3], to[3];
  int n = shape_.zonesPx.Knots(false, from, to);
  xHeight_ = (hinted && n >= 2) ? to[1] : m.xHeight * shape_.scaleY;
  capHeight_ = (hinted && n >= 3) ? to[2] : hinted ? std::round(m.capHeight * shape_.scaleY) : m.capHeight * shape_.scaleY;
  privateUse_ = (params_.GlyphOptions & goPrivateUseFallback) || face_->IsSymbolMap();
}

TFont::~TFont() = default;

// Works because the address handed out is that of the TObject holding the base, whose self field
// points at the font.
TFont* TFont::FromObject(TFontObject* o) { return reinterpret_cast<TObject*>(o)->self; }

// The caller must already hold a reference: a font at zero sits in the unused list, and only
// Acquire takes it out again.
int32_t TFont::AddRef() {
  std::lock_guard<std::mutex> g(engine_->lock_);
  return ++refs_;
}

// Goes through the engine because the font may be deleted during the call; no member may be
// touched after it.
int32_t TFont::Release() { return engine_->ReleaseFont(this); }

uint32_t TFont::Glyph(uint32_t cp) const {
  uint32_t g = face_->GlyphIndex(cp);
  // Only codes below 0x100 are retried, so 'a' (0x61) is looked up again at 0xF061. A glyph found
  // directly takes precedence.
  if (!g && privateUse_ && cp < 0x100) g = face_->GlyphIndex(0xF000 + cp);
  return g;
}

double TFont::Advance(uint32_t glyph) const { return double(face_->Advance(glyph)) * shape_.scaleX; }

double TFont::Kerning(uint32_t a, uint32_t b) const { return double(face_->Kerning(a, b)) * shape_.scaleX; }

// Splits a position into a whole pixel and one of shape_.phases sub-pixel steps, rounding to the
// nearest step. With 4 phases, 10.3 gives q = 41, so pixel 10 and phase 1; 10.9 gives q = 44, so
// pixel 11 and phase 0.
void TFont::Place(double x, int& ix, int& phase) const {
  const int n = shape_.phases;
  double q = std::floor(x * n + 0.5);
  q = std::clamp(q, -1e9, 1e9);
  // Floor rather than truncation keeps the phase non-negative left of zero: -0.25 gives q = -1, so
  // pixel -1 and phase 3.
  double whole = std::floor(q / n);
  ix = int(whole);
  phase = int(q - whole * n);
}

// The box is left, top, right, bottom with the last two exclusive. Its vertical values are
// relative to the baseline, since no line position is passed in. Returns false and leaves the box
// untouched for a glyph without pixels.
bool TFont::InkBox(uint32_t glyph, double x, int box[4]) const {
  int ix, phase;
  Place(x, ix, phase);
  std::lock_guard<std::mutex> g(lock_);
  const TGlyphBitmap& b = BitmapLocked(glyph, phase);
  if (b.Empty()) return false;
  box[0] = ix + b.left, box[1] = b.top, box[2] = ix + b.left + b.width, box[3] = b.top + b.height;
  return true;
}

const TGlyphBitmap& TFont::Bitmap(uint32_t glyph, int phase) {
  std::lock_guard<std::mutex> g(lock_);
  return BitmapLocked(glyph, phase);
}

// The caller must hold lock_, which covers both the map and the shared rasterizer. The reference
// is good only until the cache is next emptied.
const TGlyphBitmap& TFont::BitmapLocked(uint32_t glyph, int phase) const {
  // The phase takes the low two bits, so glyph 5 at phase 3 has key 23. More than four phases
  // would make keys collide.
  const uint32_t key = glyph << 2 | uint32_t(phase & 3);
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  if (!raster_) {
    raster_ = std::make_unique<vantor::raster::CoverageRasterizer>();
    // A sixty-fourth of a pixel keeps curves within a quarter of a coverage step.
    raster_->SetTolerance(1.0 / 64);
  }
  TGlyphBitmap bmp;
  RenderGlyph(*face_, glyph, phase, shape_, *raster_, bmp);
  engine_->glyphsRasterized.fetch_add(1, std::memory_order_relaxed);
  // A bitmap larger than the whole budget is still stored, alone, after the cache has been
  // emptied.
  if (cacheBytes_ + bmp.Bytes() > kCacheBudget) {
    // Callers use a returned bitmap before asking for the next one, so emptying the
    // cache here never leaves them holding a dangling reference.
    cache_.clear();
    cacheBytes_ = 0;
  }
  cacheBytes_ += bmp.Bytes();
  return cache_.emplace(key, std::move(bmp)).first->second;
}

size_t TFont::CachedGlyphs() const {
  std::lock_guard<std::mutex> g(lock_);
  return cache_.size();
}

void TFont::DropCache() {
  std::lock_guard<std::mutex> g(lock_);
  cache_.clear();
  cacheBytes_ = 0;
}

void TFont::GetMetrics(float v[fmCount]) const {
  v[fmAscent] = float(ascent_);
  v[fmDescent] = float(descent_);
  v[fmLineGap] = float(lineGap_);
  v[fmLineHeight] = float(lineHeight_);
  v[fmXHeight] = float(xHeight_);
  v[fmCapHeight] = float(capHeight_);
  v[fmEmHeight] = params_.Height;
}

void TFont::GetInfo(TFontInfo& info) {
  info.Flags = (face_->Loaded() ? 1u : 0u) | (shape_.glyphFont ? 2u : 0u);
  info.GlyphCount = face_->GlyphCount();
  info.CachedGlyphs = uint32_t(CachedGlyphs());
}

int32_t TFont::Render(TRenderRequest& r) {
  const uint32_t flags = r.Flags;
  const bool measure = (flags & (rfMeasure | rfMeasureModes)) != 0;
  // Measuring skips this test because it needs neither pixels nor a target size.
  if (!measure && (r.Opacity <= 0 || !r.Pixels || r.Width <= 0 || r.Height <= 0)) return 0;

  TLayoutInput in;
  in.text = r.Text;
  in.left = r.Left, in.top = r.Top, in.right = r.Right, in.bottom = r.Bottom;
  in.flags = flags;
  in.xSpacing = r.XSpacing, in.ySpacing = r.YSpacing, in.maxXSpacing = r.MaxXSpacing;
  in.needInk = measure && (flags & rfMeasureInk);
  TLayoutResult res;
  // Runs before lock_ is taken: the layout is given this font, and InkBox and Bitmap lock the same
  // non-recursive mutex themselves.
  LayoutText(*this, in, res);
  const int32_t count = int32_t(res.glyphs.size());

  if (measure) {
    uint32_t mode = flags & rfMeasureModes;
    if (mode == 0) mode = rfMeasureLayout;
    double l = res.boxLeft, t = res.boxTop, rt = res.boxRight, b = res.boxBottom;
    if (mode == rfMeasureInk) {
      // Without ink the box collapses to the layout's top-left corner, with 0 replacing a
      // non-finite coordinate.
      if (res.hasInk) l = res.ink[0], t = res.ink[1], rt = res.ink[2], b = res.ink[3];
      else l = rt = std::isfinite(r.Left) ? r.Left : 0, t = b = std::isfinite(r.Top) ? r.Top : 0;
    } else if (mode == rfMeasureModes && res.hasInk) {
      l = std::min(l, double(res.ink[0])), t = std::min(t, double(res.ink[1]));
      rt = std::max(rt, double(res.ink[2])), b = std::max(b, double(res.ink[3]));
    }
    r.Left = l, r.Top = t, r.Right = rt, r.Bottom = b;
    return count;
  }

  TClip clip{0, 0, r.Width, r.Height};
  if (flags & rfClipToLayout) {
    // Rounds an edge to the nearest pixel within the target. Positive infinity gives the upper
    // limit, negative infinity and NaN the lower one, so the conversion to int stays in range.
    auto rnd = [](double v, int lo, int hi) {
      if (!std::isfinite(v)) return v > 0 ? hi : lo;
      return int(std::clamp(std::floor(v + 0.5), double(lo), double(hi)));
    };
    clip.left = std::max(clip.left, rnd(r.Left, 0, r.Width));
    clip.top = std::max(clip.top, rnd(r.Top, 0, r.Height));
    clip.right = std::min(clip.right, rnd(r.Right, 0, r.Width));
    clip.bottom = std::min(clip.bottom, rnd(r.Bottom, 0, r.Height));
    if (clip.left >= clip.right || clip.top >= clip.bottom) return count;
  }
  const TPaint paint(r.Color & 0xFFFFFF, r.Opacity);
  // Held through both passes so that no other thread can empty the cache while a bitmap is being
  // blended.
  std::lock_guard<std::mutex> g(lock_);
  // Effects (shadows, halos) of every glyph first, so none darkens a neighbour's ink.
  for (int pass = 0; pass < 2; ++pass) {
    for (const TPlacedGlyph& pg : res.glyphs) {
      int ix, phase;
      Place(pg.x, ix, phase);
      const TGlyphBitmap& bmp = BitmapLocked(pg.glyph, phase);
      if (bmp.Empty()) continue;
      // Vertical positions have no phases, so the baseline goes to the nearest whole pixel: 10.5
      // becomes 11.
      const int iy = int(std::clamp(std::floor(pg.y + 0.5), -1e9, 1e9));
      if (pass == 0) {
        if (bmp.effect.empty()) continue;
        // A black effect ignores the text colour but still follows the request's opacity.
        const TPaint effect(bmp.effectBlack ? 0 : (r.Color & 0xFFFFFF), r.Opacity);
        BlendMask(r.Pixels, r.Stride, clip, bmp.effect.data(), bmp.width, bmp.height, ix + bmp.left,
                  iy + bmp.top, effect);
      } else {
        BlendMask(r.Pixels, r.Stride, clip, bmp.ink.data(), bmp.width, bmp.height, ix + bmp.left, iy + bmp.top,
                  paint);
      }
    }
  }
  for (const TUnderline& u : res.underlines)
    BlendBar(r.Pixels, r.Stride, clip, u.x0, u.x1, int(std::floor(u.y + 0.5)), int(u.height), paint);
  // Counts placed glyphs, including those skipped above because their bitmap is empty.
  engine_->glyphsDrawn.fetch_add(uint64_t(count), std::memory_order_relaxed);
  return count;
}

// ---- TFontEngine ----------------------------------------------------------------

namespace {
std::atomic<TFontEngine*> gShared{nullptr};
std::mutex gSharedLock;
}  // namespace

// The first load avoids the mutex once the engine exists; its acquire pairs with the release
// store, so a thread that sees the pointer also sees a fully built engine. The second check, under
// the lock, keeps two racing threads from creating two.
TFontEngine& TFontEngine::Shared() {
  if (TFontEngine* e = gShared.load(std::memory_order_acquire)) return *e;
  std::lock_guard<std::mutex> g(gSharedLock);
  if (!gShared.load()) gShared.store(new TFontEngine(), std::memory_order_release);
  return *gShared.load();
}

// Fonts still referenced are deleted too, so no font object may be used afterwards. A later call
// to Shared builds a new engine.
void TFontEngine::DestroyShared() {
  std::lock_guard<std::mutex> g(gSharedLock);
  delete gShared.exchange(nullptr);
}

TFontEngine::TFontEngine() = default;

TFontEngine::~TFontEngine() {
  // Unused fonts are still in fonts_ as well, so this one loop frees them all, once each.
  for (auto& [key, font] : fonts_) delete font;
}

// Call with lock_ held. The map keeps weak pointers, so a file stays in memory only as long as
// some font uses its face, and an expired entry is loaded again and overwritten.
std::shared_ptr<const TFace> TFontEngine::FaceFor(const std::string& fileName) {
  auto it = faces_.find(fileName);
  if (it != faces_.end())
    if (auto face = it->second.lock()) return face;
  std::vector<uint8_t> bytes;
  // A missing file is not remembered: it may be installed while the process runs.
  if (!ReadFileBytes(fileName, bytes)) return std::make_shared<TEmptyFace>();
  std::shared_ptr<const TFace> face = LoadFace(std::move(bytes));
  faces_[fileName] = face;
  return face;
}

TFont* TFontEngine::Acquire(const std::string& fileName, const TFontParams& raw) {
  const TFontParams params = Sanitize(raw);
  std::string key = fileName;
  // The NUL separates the path from the raw parameter bytes: "a.ttf" gives a key of 5 + 1 + 36 =
  // 42 bytes.
  key.push_back('\0');
  key.append(reinterpret_cast<const char*>(&params), sizeof(params));
  std::lock_guard<std::mutex> g(lock_);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) {
    TFont* f = it->second;
    // A parked font is revived with its glyph cache intact. It must leave the unused list here, or
    // a later eviction would delete it while in use.
    if (f->unused_) {
      unused_.erase(f->unusedPos_);
      f->unused_ = false;
    }
    ++f->refs_;
    return f;
  }
  TFont* f = new TFont(this, FaceFor(fileName), params, key);
  f->refs_ = 1;
  fonts_.emplace(std::move(key), f);
  return f;
}

int32_t TFontEngine::ReleaseFont(TFont* f) {
  std::lock_guard<std::mutex> g(lock_);
  if (f->refs_ <= 0) return 0;  // a release too many is ignored
  int32_t left = --f->refs_;
  if (left == 0) {
    unused_.push_front(f);
    f->unusedPos_ = unused_.begin();
    f->unused_ = true;
    // New arrivals go to the front, so the font released longest ago is evicted first. It is
    // erased from the map before deletion because the key is stored in the font itself.
    while (unused_.size() > kKeptUnused) {
      TFont* old = unused_.back();
      unused_.pop_back();
      fonts_.erase(old->key_);
      delete old;
    }
  }
  return left;
}

int32_t TFontEngine::CleanUp() {
  std::vector<TFont*> dead;
  {
    std::lock_guard<std::mutex> g(lock_);
    for (TFont* f : unused_) {
      fonts_.erase(f->key_);
      dead.push_back(f);
    }
    unused_.clear();
    // Fonts in use lose only their bitmaps. DropCache waits for the font's lock, so a draw in
    // progress finishes first.
    for (auto& [key, f] : fonts_) f->DropCache();
  }
  // Already unreachable through the maps, these fonts can be deleted without blocking other
  // callers. It has to happen before the sweep below, as deleting them is what lets their faces
  // expire.
  for (TFont* f : dead) delete f;
  std::lock_guard<std::mutex> g(lock_);
  for (auto it = faces_.begin(); it != faces_.end();)
    it = it->second.expired() ? faces_.erase(it) : std::next(it);
  return int32_t(dead.size());
}

void TFontEngine::GetStats(TFontCacheStats& s) {
  std::lock_guard<std::mutex> g(lock_);
  s.Fonts = uint32_t(fonts_.size());
  uint32_t files = 0;
  for (auto& [k, w] : faces_) files += w.expired() ? 0 : 1;
  s.Files = files;
  s.CachedGlyphs = 0;
  s.CachedBytes = 0;
  for (auto& [k, f] : fonts_) {
    // Taking a font's lock inside the engine's is the same order as in CleanUp; code holding a
    // font's lock must not take the engine's, or the two could deadlock.
    std::lock_guard<std::mutex> fl(f->lock_);
    s.CachedGlyphs += uint32_t(f->cache_.size());
    s.CachedBytes += f->cacheBytes_;
  }
  s.GlyphsRasterized = glyphsRasterized.load();
  s.GlyphsDrawn = glyphsDrawn.load();
}

}  // namespace fontcache
