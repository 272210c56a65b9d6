// TQuickFont: a text face of the toolkit, drawn and measured by the font cache library.
//
// A font names a font file (TrueType, OpenType or our own .cvfont glyph format) and
// carries continuous style parameters in the 36-byte block the library takes
// (fontcache::TFontParams), plus the spacing doubles copied into every render request
// and a vertical offset used for placement. Every parameter change marks the font
// dirty; the next measure or draw gives the old font object back and acquires a new one
// (the library caches objects by file and parameters, so this is cheap and painting
// never reloads a file). A font without a library (or without a handle) draws nothing
// and measures 0.
//
// A font whose Name is a preset name ("P_Normal", any case) takes every parameter from
// that preset and stores only Name and Color in form streams.
//
// Unit state: the font folders (each ending in a backslash), the preset list, and the
// binding of the library's exports, loaded once through the shared-folder loader. A
// library that cannot be loaded is reported once, through ShowLibraryMessage (tests
// replace it). User-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "companions/fontcache/FontCache.h"
#include "graphics/DIBFormat.h"
#include "vcl/Colors.h"
#include "vcl/Events.h"
#include "vcl/Persistent.h"
#include "vcl/System.h"

// The system's DrawText macro would rename the method below; Win32 callers use DrawTextW.
#undef DrawText

namespace vcl {
class TFont;
}

namespace vantor {

using vcl::String;
class TDIB;

using fontcache::TQFFilter;
using fontcache::TQFHinting;
using fontcache::QFF_None, fontcache::QFF_Default, fontcache::QFF_Sharper, fontcache::QFF_Smoother,
    fontcache::QFF_Greyscale, fontcache::QFF_Blur, fontcache::QFF_LightShadow, fontcache::QFF_StrongShadow,
    fontcache::QFF_Glow, fontcache::QFF_OutGlow;
using fontcache::QFH_None, fontcache::QFH_Default, fontcache::QFH_Light, fontcache::QFH_Internal,
    fontcache::QFH_LCD;
extern const vcl::TEnumInfo QFFilterInfo;
extern const vcl::TEnumInfo QFHintingInfo;

// Flag bits this unit sets or reads; the others reach the library unchanged.
inline constexpr uint32_t qfClipToRect = 0x00040000;
inline constexpr uint32_t qfMeasure = 0x00080000;
inline constexpr uint32_t qfMeasureLayout = 0x00100000;
inline constexpr uint32_t qfMeasureInk = 0x00200000;
inline constexpr uint32_t qfMeasureModes = qfMeasureLayout | qfMeasureInk;
// Layout bits a measure request drops (alignment, vertical placement, ellipses, wrap).
inline constexpr uint32_t qfMeasureClears = 0x2DFB;

// Rectangles of DrawText: left, top, right, bottom in pixels of the bitmap.
struct TQFRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TQuickFont : public vcl::TPersistent {
  VCL_DECLARE_CLASS(TQuickFont, vcl::TPersistent)
 public:
  TQuickFont();
  ~TQuickFont() override;
  TQuickFont(const TQuickFont&) = delete;
  TQuickFont& operator=(const TQuickFont&) = delete;

  void SetDefaults();
  // Name, FileName, the parameter block and the four doubles; marks dirty, fires OnChange.
  void AssignParams(const TQuickFont& Source);
  // AssignParams and Color (from another TQuickFont; anything else as TPersistent does).
  void Assign(vcl::TPersistent* Source) override;

  // ---- Properties ----
  const String& Name() const { return Name_; }
  // A preset name takes that preset's parameters; anything else is a face or file
  // name resolved through the system font table and the font folders.
  void SetName(const String& Value);
  const String& FileName() const { return FileName_; }
  double Height() const { return Params_.Height; }
  void SetHeight(double Value);  // |Value| limited to 1..1000
  double Size() const { return Params_.Height * 3.0 / 4.0; }
  void SetSize(double Value);    // points at 96 pixels per inch
  double Aspect() const { return Params_.Aspect; }
  void SetAspect(double Value);
  double Weight() const { return Params_.Weight; }
  void SetWeight(double Value);
  double WeightAspect() const { return Params_.WeightAspect; }
  void SetWeightAspect(double Value);  // negative values become 0
  double Italic() const { return Params_.Italic; }
  void SetItalic(double Value);
  double Sharpness() const { return Params_.Sharpness; }
  void SetSharpness(double Value);
  TQFFilter Filter() const { return static_cast<TQFFilter>(Params_.Filter); }
  void SetFilter(TQFFilter Value);
  TQFHinting Hinting() const { return static_cast<TQFHinting>(Params_.Hinting); }
  void SetHinting(TQFHinting Value);
  uint32_t GlyphOptions() const { return Params_.GlyphOptions; }
  void SetGlyphOptions(uint32_t Value);
  double XSpacing() const { return XSpacing_; }
  void SetXSpacing(double Value);
  double YSpacing() const { return YSpacing_; }
  void SetYSpacing(double Value);
  double MaxXSpacing() const { return MaxXSpacing_; }
  void SetMaxXSpacing(double Value);
  double YOffset() const { return YOffset_; }
  void SetYOffset(double Value);
  // -1: the owning control's font colour is taken.
  vcl::TColor Color() const { return Color_; }
  void SetColor(vcl::TColor Value);  // fires OnChange, does not mark dirty
  vcl::TNotifyEvent OnChange;

  const fontcache::TFontParams& FontParams() const { return Params_; }
  bool Dirty() const { return Dirty_; }
  fontcache::TFontObject* Handle() const { return Handle_; }
  // True when Name is a preset name: the numeric properties are then not stored.
  bool IsPreset() const;
  bool ParamsStored() const { return !IsPreset(); }

  // ---- Library ----
  // Gives the handle back and acquires one for FileName and the parameters; clears Dirty.
  void Acquire();
  // The line height of the font (0 without a library).
  double LineHeight();
  // Menu rows: the line height plus an odd distance above it.
  int ItemHeight(double Scale);
  static int ItemHeightFor(double LineHeight, double Scale);

  // ---- Measuring and drawing ----
  void TextExtent(const String& Text, uint32_t Flags, int& Width, int& Height);
  void TextExtentF(const String& Text, uint32_t Flags, double& Width, double& Height);
  // A measure request at the layout rectangle Rect (no target), the box written back:
  // mode 1 (qfMeasureLayout, the default) the laid-out lines, mode 2 (qfMeasureInk) the
  // pixels a draw at Rect touches. Rect is zeroed without a handle.
  void MeasureRect(const String& Text, uint32_t Flags, TQFRect& Rect);
  // Draws Text into a 32-bit DIB inside its clip (premultiplied; Color in TDIBColor
  // order, Opacity 256 = opaque), or measures it with a measure bit in Flags, writing
  // the box back into Rect.
  void DrawText(TDIB& DIB, const String& Text, int Opacity, TDIBColor Color, uint32_t Flags, TQFRect& Rect);
  void DrawTextRect(TDIB& DIB, const String& Text, int Opacity, TDIBColor Color, uint32_t Flags,
                    vcl::TRect& Rect);

  // ---- The framework's fonts ----
  void AssignFromFont(const vcl::TFont& Font);
  void UpdateFromControlFont(const vcl::TFont* Font);

 protected:
  void Changed(bool MarkDirty);
  // Steps of SetName after the preset check: the resolved file becomes FileName.
  void SetFile(const String& Value);
  friend void BuildPresets();
  void SetNameDirect(const String& Value) { Name_ = Value; }
  void SetXSpacingDirect(double Value) { XSpacing_ = Value; }

 private:
  void SetParam(float& Field, double Value);
  void ReleaseHandle();
  int Render(fontcache::TRenderRequest& Request);

  fontcache::TFontObject* Handle_ = nullptr;
  uint32_t Generation_ = 0;  // of the library that made Handle_
  String Name_;
  String FileName_;
  fontcache::TFontParams Params_{};
  double XSpacing_ = 0, YSpacing_ = 1, MaxXSpacing_ = 8, YOffset_ = 0;
  vcl::TColor Color_ = -1;
  bool Dirty_ = true;
};

// ---- Font folders and presets ----

// The folders searched for font files, in order; each ends in a backslash.
std::vector<String>& FontFolders();
void AddFontFolder(const String& Path);
// Resolves a font file as SetName does: ".ttf" added without extension, the first
// folder prepended without folder, then the folders from the last to the first until
// the file exists (the last candidate stays when none does).
String ResolveFontFile(const String& Value);
bool FontFileExists(const String& Path);

// Index of the preset named Name (case ignored), or -1.
int FindPreset(const String& Name);
TQuickFont* Preset(int Index);
int PresetCount();
// Adds Font (taking ownership), or replaces and destroys the preset of the same name.
void RegisterPreset(TQuickFont* Font);
// Destroys the presets.
void ClearPresets();
// The font folders and presets, once (unit start-up or the first font that needs them).
void EnsureFonts();

// ---- The font cache library ----

struct TFontCacheLibrary {
  void* Module = nullptr;
  fontcache::TFontCache_AcquireFont AcquireFont = nullptr;
  fontcache::TAcquireSharedAnimTimer AcquireSharedAnimTimer = nullptr;
  void* AcquireSharedThreadBank = nullptr;
  fontcache::TFontCache_CleanUp CleanUp = nullptr;
  fontcache::TFontCache_GetStats GetStats = nullptr;
};
// The bound exports (each null when missing).
const TFontCacheLibrary& FontCache();
// Loads the library once, by file name through the shared folders; true when it is
// loaded. A failure shows the message once per process and leaves every pointer empty.
bool LoadFontCache(const wchar_t* LibraryName = L"ZavivUrezAvoro.dll");
// Releases the shared timer and frees the library (unit finalization, after the presets).
void UnloadFontCache();
extern const wchar_t* const FontCacheMissingText;
extern const wchar_t* const FontCacheMissingCaption;
// The message box of a missing library; tests replace it so nothing blocks.
extern void (*ShowLibraryMessage)(const wchar_t* Text, const wchar_t* Caption);

// ---- Animation timing ----

// Milliseconds per Frames + 1 display frames: positive from desktop-composition timing,
// negative from the display mode's refresh rate or the 60 Hz default.
int FramePeriod(int Frames);
// The same from given facts (Composition: whether composition timing answered with
// Numerator / Denominator; DisplayRate: the display mode's refresh rate, 0 if unknown).
int FramePeriodFrom(int Frames, bool Composition, uint32_t Numerator, uint32_t Denominator, int DisplayRate);

// The shared animation timer of the library (acquired on first use, its period set to
// |FramePeriod(0)|), or nullptr without the library.
fontcache::TAnimTimer* SharedAnimTimer();
// Registers (Code, Data) with the shared timer; with CallNow a method that was not
// registered before is called once at once. True when the method is registered.
bool StartAnimation(bool CallNow, fontcache::TAnimProc Code, void* Data);
bool StopAnimation(fontcache::TAnimProc Code, void* Data);
// Every registration of Data (destructors of possible clients call it).
bool StopAnimations(void* Data);

}  // namespace vantor
