// FontCache.h - the binary interface of the font cache library ZavivUrezAvoro.dll.
//
// The library renders and measures text for the toolkit's fonts and hands out the
// process-wide animation timer. Everything that crosses the library boundary is
// declared here: the exports, the records passed by address (byte layouts fixed,
// little-endian, 32-bit pointers in the Windows library) and the operation tables of
// the two objects. Every export and every operation uses the stdcall convention; an
// object is a pointer whose first word points at its operation table.
//
// Exports (undecorated names):
//   FontCache_AcquireFont(FileName, Params) -> TFontObject*
//       FileName: single-byte (system code page), NUL-terminated path of a TrueType /
//       OpenType (glyf outlines) file, a collection (first face) or a .cvfont glyph
//       font. Params: the 36-byte TFontParams. Returns a font object holding one
//       reference for the caller (give it back with Ops->Release). Equal file names and
//       parameters share one object. A file that is missing or fails validation still
//       gives an object: it measures zero-width text with the line height of Params
//       and draws nothing. Null only when FileName or Params is null.
//   AcquireSharedAnimTimer() -> TAnimTimer*
//       The one animation timer of the process, with one more reference (Ops->Release).
//   FontCache_CleanUp() -> number of font objects dropped
//       Frees unused fonts, files and cached glyph coverage.
//   FontCache_GetStats(TFontCacheStats*) -> 1, or 0 for a null pointer.
//
// The toolkit's glyph fonts (sources in artwork/, characters listed there):
//   CVGlyphsEx.cvfont - symbols on a 16-unit em: at Height 16 each glyph fills one
//     16 x 16 box (ascent 13, descent 3, advance 16) and centres with rfAlignCenter |
//     rfVertCenter; "a" to "l" are the menu glyphs, "v" the drop arrow, "o" the options
//     glyph.
//   CVCursors.cvfont - cursor bodies; one unit is one pixel at Height 16 (32-pixel
//     cursors). Ascent 0 and every glyph's origin is its hot spot, so a glyph drawn with
//     the layout's top-left at (x, y) has its hot spot at pixel (x, y); a mode 2 measure
//     of one character with the layout at (0, 0) gives its ink relative to the hot spot.
//
// This header is platform-independent: the native build of the engine uses the same
// records with native pointer sizes.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define FC_STDCALL __stdcall
#else
#define FC_STDCALL
#endif

namespace fontcache {

// ---- Font parameters --------------------------------------------------------------

enum TQFFilter : uint16_t {
  QFF_None,         // exact-area coverage, shaped only by Sharpness
  QFF_Default,      // coverage with a mild stem darkening (gamma 1/1.2) for small text
  QFF_Sharper,      // steeper edges: Sharpness x 1.6
  QFF_Smoother,     // half of a 3 x 3 binomial blur mixed in
  QFF_Greyscale,    // coverage lightened (gamma 1.2) for light text on dark grounds
  QFF_Blur,         // two 3 x 3 binomial blurs: soft text
  QFF_LightShadow,  // Default, over a soft black shadow 1 px right and down at 40 %
  QFF_StrongShadow, // Default, over a wider black shadow 1.5 px right and down at 75 %
  QFF_Glow,         // Default, over a halo of the text colour at 50 %
  QFF_OutGlow,      // only the halo outside the glyphs, in the text colour
  QFF_Count
};

enum TQFHinting : uint16_t {
  QFH_None,      // outlines as designed, quarter-pixel positions, fractional metrics
  QFH_Default,   // baseline, x-height and cap height on whole pixels; quarter-pixel positions
  QFH_Light,     // the outline scaled vertically so the x-height is a whole pixel
  QFH_Internal,  // glyph fonts: edges of the artwork snapped to the grid on both axes;
                 // text fonts: as QFH_Default; glyph origins on whole pixels
  QFH_LCD,       // as QFH_Default with glyph origins on whole pixels (no colour
                 // sub-pixels: targets may be transparent)
  QFH_Count
};

// GlyphOptions bits.
enum : uint32_t {
  // Symbol-font behaviour for any file (always on for .cvfont files): every edge moves
  // by Weight x Height / 16 pixels (so an outline keeps its proportion at every size),
  // and the artwork is snapped to the grid unless Hinting is QFH_None.
  goGlyphFont = 0x20,
  // A character the font lacks is looked up again at U+F000 + its code (symbol fonts
  // that keep their glyphs in the private use area).
  goPrivateUseFallback = 0x100,
};

#pragma pack(push, 4)
// 36 bytes. Lengths are pixels; out-of-range values are limited (see Sanitize in
// FontEngine.h), non-finite ones take the defaults.
struct TFontParams {
  uint32_t Reserved;      // 0
  float Height;           // em size in pixels, 1..1000 (default 16)
  float Aspect;           // horizontal scale of the outlines (1)
  float Weight;           // text: every stroke thickens by this many pixels horizontally (each
                          // edge moves half of it); glyph fonts: see goGlyphFont; negative thins (0)
  float WeightAspect;     // vertical thickening relative to the horizontal one, >= 0 (0)
  float Italic;           // slant: x moves by 0.4 x Italic x height above the baseline (0)
  float Sharpness;        // edge contrast: coverage c -> c^s / (c^s + (1-c)^s) (1)
  uint16_t Filter;        // TQFFilter
  uint16_t Hinting;       // TQFHinting
  uint32_t GlyphOptions;  // go* bits
};
#pragma pack(pop)
static_assert(sizeof(TFontParams) == 36);
static_assert(offsetof(TFontParams, Filter) == 28 && offsetof(TFontParams, GlyphOptions) == 32);

// ---- Render requests ----------------------------------------------------------------

// Flag bits of TRenderRequest::Flags. Values are additive.
enum : uint32_t {
  rfAlignMask = 0x0003,      // horizontal placement of each line in the layout rectangle:
  rfAlignLeft = 0,
  rfAlignRight = 1,
  rfAlignCenter = 2,
  rfAlignFill = 3,           //   spread the letters over the width (at most MaxXSpacing extra per gap)
  rfSingleLine = 0x0004,     // line breaks are drawn as spaces
  rfVertMask = 0x0018,       // vertical placement of the block of lines:
  rfVertTop = 0,
  rfVertBottom = 0x0008,
  rfVertCenterInk = 0x0010,  //   the ink of the text centred
  rfVertCenter = 0x0018,     //   the line boxes centred
  rfVertCenterUpper = 0x0020,// the band from cap height to baseline centred (digits and capitals)
  rfEllipsisMask = 0x00C0,   // a line that does not fit is shortened with an ellipsis:
  rfEllipsisEnd = 0x0040,    //   at its end
  rfEllipsisMiddle = 0x0080, //   in its middle
  rfEllipsisStart = 0x00C0,  //   at its start
  rfPathEllipsis = 0x0100,   // in the folder part of a path, keeping the last component
  rfWordWrap = 0x0800,       // lines are broken at spaces to fit the width
  rfHidePrefix = 0x1000,     // '&' is processed but the accelerator is not underlined
  rfNoPrefix = 0x8000,       // '&' is drawn as text (otherwise "&&" is '&' and "&x" underlines x)
  rfClipToLayout = 0x40000,  // nothing is drawn outside the layout rectangle
  rfMeasure = 0x80000,       // measure, do not draw
  rfMeasureLayout = 0x100000,// measure mode 1: the box of the laid-out lines
  rfMeasureInk = 0x200000,   // measure mode 2: the exact box of the pixels a draw touches
  rfMeasureModes = rfMeasureLayout | rfMeasureInk,
  rfKeepInside = 0x2000000,  // the ink is moved inside the layout rectangle where it fits
};

#pragma pack(push, 4)
// 96 bytes in the Windows library.
struct TRenderRequest {
  uint32_t Reserved0;
  uint8_t* Pixels;      // pixel at the target's top-left (premultiplied 32-bit, blue in the
                        // low byte, alpha in the high byte); null when measuring
  int32_t Stride;       // bytes per row (negative for bottom-up memory)
  int32_t Width;        // target width and height in pixels
  int32_t Height;
  double Left, Top, Right, Bottom;  // layout rectangle relative to the target's top-left;
                                    // measuring writes the result here
  const char16_t* Text; // NUL-terminated UTF-16
  uint32_t Color;       // text colour, blue in the low byte; the high byte is ignored
  int32_t Opacity;      // 256 = opaque; up to 1024 strengthens partial coverage
  uint32_t Flags;       // rf* bits
  double XSpacing;      // pixels added between letters
  double YSpacing;      // line distance as a factor of the line height
  double MaxXSpacing;   // largest extra gap rfAlignFill may add
  uint32_t Reserved1;
};
#pragma pack(pop)
static_assert(sizeof(void*) != 4 || sizeof(TRenderRequest) == 96);
static_assert(sizeof(void*) != 4 || offsetof(TRenderRequest, Left) == 20);
static_assert(sizeof(void*) != 4 || offsetof(TRenderRequest, Text) == 52);
static_assert(sizeof(void*) != 4 || offsetof(TRenderRequest, XSpacing) == 68);

// ---- The font object ----------------------------------------------------------------

// Indices into the seven values of GetMetrics, all in pixels (whole pixels when hinted).
enum : int {
  fmAscent, fmDescent, fmLineGap,
  fmLineHeight,  // ascent + descent + line gap: the distance of two lines at YSpacing 1
  fmXHeight, fmCapHeight, fmEmHeight,
  fmCount
};

// What GetInfo reports about the font object.
struct TFontInfo {
  uint32_t Size;        // set by the caller to sizeof(TFontInfo)
  uint32_t Flags;       // bit 0: a face was loaded; bit 1: glyph font
  uint32_t GlyphCount;  // glyphs of the face
  uint32_t CachedGlyphs;
};

struct TFontObject;
struct TFontObjectOps {
  // 1: gives back one reference; returns the references left (0: the caller's was the last).
  int32_t(FC_STDCALL* Release)(TFontObject* self);
  // 2: takes one more reference; returns the new count.
  int32_t(FC_STDCALL* AddRef)(TFontObject* self);
  // 3: fills Info (Info->Size must be set); 1 on success.
  int32_t(FC_STDCALL* GetInfo)(TFontObject* self, TFontInfo* info);
  // 4: draws (no rfMeasure / rfMeasureModes bit) or measures (any of them; without a
  //    mode bit, mode 1). Measuring writes the box into Left..Bottom: mode 1 the laid-out
  //    lines (advances, line heights), mode 2 the exact ink, both mode bits the union.
  //    Empty text measures as a zero-width box one line high (mode 1) or an empty box at
  //    the layout's top-left (mode 2). Returns the number of glyphs laid out (0 for a
  //    draw that cannot show anything: opacity 0, no pixels, empty target), or -1 for a
  //    null request.
  int32_t(FC_STDCALL* Render)(TFontObject* self, TRenderRequest* request);
  // 5: fills seven singles (fm* indices); returns 1.
  int32_t(FC_STDCALL* GetMetrics)(TFontObject* self, float* values);
};
struct TFontObject {
  const TFontObjectOps* Ops;
};

// ---- The shared animation timer -----------------------------------------------------

// A client is a parameterless method: Code called with Data, stdcall.
typedef void(FC_STDCALL* TAnimProc)(void* data);

struct TAnimTimer;
// Operations by position (1-based, as the toolkit names them).
struct TAnimTimerOps {
  // 1: one more reference; returns the count.
  int32_t(FC_STDCALL* AddRef)(TAnimTimer* self);
  // 2: for the client being called right now: the ticks since its previous call (at
  //    least 1; counted from elapsed time, so missed ticks are included). Outside a
  //    tick: 1.
  int32_t(FC_STDCALL* TicksSinceLastCall)(TAnimTimer* self);
  // 3: the period in milliseconds.
  int32_t(FC_STDCALL* GetPeriod)(TAnimTimer* self);
  // 4: the number of registered clients.
  int32_t(FC_STDCALL* ClientCount)(TAnimTimer* self);
  // 5: sets the period (limited to 1..1000 ms); returns the period now in force.
  int32_t(FC_STDCALL* SetPeriod)(TAnimTimer* self, int32_t milliseconds);
  // 6: gives back one reference; returns the count left. The last one stops the timer
  //    and forgets every client.
  int32_t(FC_STDCALL* Release)(TAnimTimer* self);
  // 7: ticks since the timer started.
  uint32_t(FC_STDCALL* TickCount)(TAnimTimer* self);
  // 8: a window has become visible: the next tick comes one period from now, so a
  //    new animation starts without a jump; returns the client count.
  int32_t(FC_STDCALL* Wake)(TAnimTimer* self);
  // 9: registers (Code, Data): 1 registered, 2 registered already, 0 not registered
  //    (null Code). Clients added during a tick are first called on the next tick.
  int32_t(FC_STDCALL* AddClient)(TAnimTimer* self, TAnimProc code, void* data);
  // 10: 1 when (Code, Data) was registered (and is now removed), else 0.
  int32_t(FC_STDCALL* RemoveClient)(TAnimTimer* self, TAnimProc code, void* data);
  // 11: removes every client with Data; 1 when there was one. Safe during a tick
  //     (also from inside the client's own call): a removed client is never called again.
  int32_t(FC_STDCALL* RemoveClients)(TAnimTimer* self, void* data);
};
struct TAnimTimer {
  const TAnimTimerOps* Ops;
};

// The toolkit's StartAnimation on top of the timer: registers (Code, Data) and, when
// CallNow is set and the method was not registered before, calls it once at once.
// Returns whether the method is registered (it may unregister itself in that first call).
inline bool StartAnimation(TAnimTimer* timer, bool callNow, TAnimProc code, void* data) {
  if (!timer || !code) return false;
  const int32_t r = timer->Ops->AddClient(timer, code, data);
  if (r == 0) return false;
  if (callNow && r == 1) code(data);
  return true;
}

// ---- Statistics ---------------------------------------------------------------------

struct TFontCacheStats {
  uint32_t Size;           // set by the caller to sizeof(TFontCacheStats)
  uint32_t Fonts;          // font objects alive (used or kept for re-use)
  uint32_t Files;          // font files held in memory
  uint32_t CachedGlyphs;   // glyph coverages cached over all fonts
  uint64_t CachedBytes;    // memory of those coverages
  uint64_t GlyphsRasterized;
  uint64_t GlyphsDrawn;
};

// Export signatures, for binding by name.
typedef TFontObject*(FC_STDCALL* TFontCache_AcquireFont)(const char* fileName, const TFontParams* params);
typedef TAnimTimer*(FC_STDCALL* TAcquireSharedAnimTimer)();
typedef int32_t(FC_STDCALL* TFontCache_CleanUp)();
typedef int32_t(FC_STDCALL* TFontCache_GetStats)(TFontCacheStats* stats);

}  // namespace fontcache
