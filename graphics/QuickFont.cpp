/*
 * Turns a face, file or preset name plus style values into a font object of the cache library, and
 * sends measure and draw requests through it. Setters only store values; changes to the parameter
 * block or file set Dirty_, and the next LineHeight or Render acquires a matching handle. All text
 * calls fill a request and end in Render. Folders, presets, the bound library and the animation
 * timer sit in one shared TFontUnit, whose Generation tells fonts that their handle belongs to a
 * library already freed. At shutdown the presets must go before the library.
 */
#include "graphics/QuickFont.h"

#include <windows.h>
#include <dwmapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "graphics/DIBmp.h"
#include "graphics/FontPresets.h"
#include "platform/CVLibrary.h"
#include "platform/QuickDispMetrics.h"
#include "vcl/GraphicsObjects.h"
#include "vcl/SysInit.h"
#include "vcl/SysUtils.h"

namespace vantor {

namespace {
const char* const kFilterNames[] = {"QFF_None",     "QFF_Default",     "QFF_Sharper",      "QFF_Smoother",
                                    "QFF_Greyscale", "QFF_Blur",       "QFF_LightShadow",  "QFF_StrongShadow",
                                    "QFF_Glow",     "QFF_OutGlow"};
const char* const kHintingNames[] = {"QFH_None", "QFH_Default", "QFH_Light", "QFH_Internal", "QFH_LCD"};
}  // namespace

const vcl::TEnumInfo QFFilterInfo{"TQFFilter", kFilterNames};
const vcl::TEnumInfo QFHintingInfo{"TQFHinting", kHintingNames};

const wchar_t* const FontCacheMissingText = L"ZavivUrezAvoro DLL not found!";
const wchar_t* const FontCacheMissingCaption = L"Failed to load ZavivUrezAvoro";

namespace {

void SystemMessage(const wchar_t* text, const wchar_t* caption) {
  MessageBoxW(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

// The one shared state of the unit. UnloadFontCache resets the library fields but leaves
// MessageShown and Generation alone, so the message is not repeated after a reload and old handles
// stay recognisable.
struct TFontUnit {
  std::vector<String> Folders;
  std::vector<std::unique_ptr<TQuickFont>> Presets;
  bool FoldersMade = false;
  bool PresetsBuilt = false;
  TFontCacheLibrary Library;
  HMODULE Module = nullptr;
  bool LoadTried = false;
  bool MessageShown = false;
  uint32_t Generation = 1;  // changes when the library is freed: older handles are gone
  fontcache::TAnimTimer* Timer = nullptr;
};

// The function-local static is built on the first call, so code running during static
// initialisation can already use it.
TFontUnit& Unit() {
  static TFontUnit unit;
  return unit;
}

// Critical-error dialogs (an empty drive, a missing share) suppressed for one query.
class TQuietErrors {
 public:
  // SetErrorMode applies to the whole process and returns the previous mode, which the destructor
  // puts back.
  TQuietErrors() : old_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
  ~TQuietErrors() { SetErrorMode(old_); }

 private:
  UINT old_;
};

// A colon counts too, so a drive-relative name such as "C:arial.ttf" is treated as having a
// folder.
bool HasFolder(const String& s) { return s.find_first_of(L"\\/:") != String::npos; }

// The last dot must follow the last separator: "fonts.old\arial" has its dot at 5 and its
// separator at 9, so it has no extension.
bool HasExtension(const String& s) {
  size_t dot = s.find_last_of(L'.');
  if (dot == String::npos) return false;
  size_t sep = s.find_last_of(L"\\/:");
  return sep == String::npos || dot > sep;
}

String BareName(const String& s) {
  size_t sep = s.find_last_of(L"\\/:");
  return sep == String::npos ? s : s.substr(sep + 1);
}

// The system's single-byte form of a path; a path that does not survive the code page
// is handed over in its short form, which does.
std::string ToSingleByte(const String& path) {
  // The first call only asks for the size, which includes the terminator because the length is -1.
  // A failed conversion gives n = 0 and ends as an empty string; the strlen cut removes the
  // terminator otherwise.
  auto convert = [](const String& s, bool& lossy) {
    BOOL used = FALSE;
    int n = WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, nullptr, 0, nullptr, &used);
    std::string out(n > 0 ? n : 1, '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, out.data(), n, nullptr, &used);
    out.resize(std::strlen(out.c_str()));
    lossy = used != FALSE;
    return out;
  };
  bool lossy = false;
  std::string out = convert(path, lossy);
  if (lossy) {
    wchar_t shortPath[MAX_PATH];
    DWORD n = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    // On a buffer that is too small the call returns the size it needs, hence the upper bound; 0
    // means failure, for instance because the file does not exist. In both cases the lossy form is
    // returned after all.
    if (n > 0 && n < MAX_PATH) {
      bool again = false;
      std::string alt = convert(String(shortPath, n), again);
      if (!again) return alt;
    }
  }
  return out;
}

// lround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundInt(double v) { return static_cast<int>(std::lround(v)); }

// The font cache library is loaded at the first font request or animation, not here: a
// host scanning its plugins creates an instance that never draws.
void InitUnit() { DisplayHooks.InitFonts = &EnsureFonts; }

// The presets are destroyed first because their destructors release handles through the library,
// which UnloadFontCache then frees. The hook is cleared only while it still points here, so a
// replacement set by other code survives.
void FiniUnit() {
  if (DisplayHooks.InitFonts == &EnsureFonts) DisplayHooks.InitFonts = nullptr;
  ClearPresets();
  Unit().Folders.clear();
  Unit().FoldersMade = false;
  UnloadFontCache();
}

vcl::TUnitRegistration registration("QuickFont", vcl::urFonts + 10, &InitUnit, &FiniUnit);

}  // namespace

void (*ShowLibraryMessage)(const wchar_t* Text, const wchar_t* Caption) = &SystemMessage;

// ---- TQuickFont ---------------------------------------------------------------------

VCL_DEFINE_CLASS(TQuickFont)

void TQuickFont::DeclareProperties(vcl::TClassDecl<TQuickFont>& d) {
  // The defaults below equal the values SetDefaults assigns, and the two must change together: a
  // property left out of a stream as default has to come back as the same value from the
  // constructor.
  d.Str<&TQuickFont::Name, &TQuickFont::SetName>("Name").Default(L"arial");
  d.Float<&TQuickFont::Height, &TQuickFont::SetHeight>("Height").Default(16.0).StoredIf<&TQuickFont::ParamsStored>();
  // Size is computed from Height, so storing it would write the same value twice.
  d.Float<&TQuickFont::Size, &TQuickFont::SetSize>("Size").Stored(false);
  d.Float<&TQuickFont::Aspect, &TQuickFont::SetAspect>("Aspect").Default(1.0).StoredIf<&TQuickFont::ParamsStored>();
  d.Float<&TQuickFont::Weight, &TQuickFont::SetWeight>("Weight").Default(0.0).StoredIf<&TQuickFont::ParamsStored>();
  d.Float<&TQuickFont::WeightAspect, &TQuickFont::SetWeightAspect>("WeightAspect")
      .Default(0.0)
      .StoredIf<&TQuickFont::ParamsStored>();
  d.Float<&TQuickFont::Italic, &TQuickFont::SetItalic>("Italic").Default(0.0).StoredIf<&TQuickFont::ParamsStored>();
  d.Float<&TQuickFont::Sharpness, &TQuickFont::SetSharpness>("Sharpness")
      .Default(1.0)
      .StoredIf<&TQuickFont::ParamsStored>();
  d.Enum<&TQuickFont::Filter, &TQuickFont::SetFilter>("Filter", QFFilterInfo)
      .Default(QFF_Default)
      .StoredIf<&TQuickFont::ParamsStored>();
  d.Enum<&TQuickFont::Hinting, &TQuickFont::SetHinting>("Hinting", QFHintingInfo)
      .Default(QFH_Default)
      .StoredIf<&TQuickFont::ParamsStored>();
  d.Float<&TQuickFont::XSpacing, &TQuickFont::SetXSpacing>("XSpacing").Default(0.0).StoredIf<&TQuickFont::ParamsStored>();
  d.Float<&TQuickFont::YSpacing, &TQuickFont::SetYSpacing>("YSpacing").Default(1.0).StoredIf<&TQuickFont::ParamsStored>();
  d.Float<&TQuickFont::MaxXSpacing, &TQuickFont::SetMaxXSpacing>("MaxXSpacing")
      .Default(8.0)
      .StoredIf<&TQuickFont::ParamsStored>();
  d.Float<&TQuickFont::YOffset, &TQuickFont::SetYOffset>("YOffset").Default(0.0).StoredIf<&TQuickFont::ParamsStored>();
  d.Int<&TQuickFont::Color, &TQuickFont::SetColor>("Color", vcl::ColorIdents()).Default(-1);
  d.Event<&TQuickFont::OnChange>("OnChange");
}

TQuickFont::TQuickFont() { SetDefaults(); }

TQuickFont::~TQuickFont() { ReleaseHandle(); }

void TQuickFont::ReleaseHandle() {
  if (Handle_) {
    // After an unload the object and its Ops table may lie in freed memory, so a handle of another
    // generation is dropped without being touched.
    if (Generation_ == Unit().Generation && FontCache().AcquireFont) Handle_->Ops->Release(Handle_);
    Handle_ = nullptr;
  }
}

// Writes the fields directly, so OnChange does not fire. An existing handle is kept until the next
// measure or draw sees Dirty_ and replaces it.
void TQuickFont::SetDefaults() {
  const std::vector<String>& folders = FontFolders();
  Name_ = L"arial";
  // The path is composed without checking that the file exists.
  FileName_ = (folders.empty() ? String() : folders.front()) + L"arial.ttf";
  Params_ = fontcache::TFontParams{};
  Params_.Height = 16;
  Params_.Aspect = 1;
  Params_.Sharpness = 1;
  Params_.Filter = QFF_Default;
  Params_.Hinting = QFH_Default;
  XSpacing_ = 0;
  YSpacing_ = 1;
  MaxXSpacing_ = 8;
  YOffset_ = 0;
  Color_ = -1;
  Dirty_ = true;
}

void TQuickFont::Changed(bool MarkDirty) {
  if (MarkDirty) Dirty_ = true;
  if (OnChange) OnChange(this);
}

// Color_ is left out on purpose of the copy, so a font that takes a preset keeps its own colour.
// OnChange fires once even when all values were equal already; assigning a font to itself does
// nothing.
void TQuickFont::AssignParams(const TQuickFont& Source) {
  if (&Source == this) return;
  Name_ = Source.Name_;
  FileName_ = Source.FileName_;
  Params_ = Source.Params_;
  XSpacing_ = Source.XSpacing_;
  YSpacing_ = Source.YSpacing_;
  MaxXSpacing_ = Source.MaxXSpacing_;
  YOffset_ = Source.YOffset_;
  Changed(true);
}

void TQuickFont::Assign(vcl::TPersistent* Source) {
  if (auto* font = dynamic_cast<TQuickFont*>(Source)) {
    AssignParams(*font);
    // The colour gets its own notification, so OnChange can fire twice in one Assign.
    if (Color_ != font->Color_) {
      Color_ = font->Color_;
      Changed(false);
    }
    return;
  }
  inherited::Assign(Source);
}

bool TQuickFont::IsPreset() const { return FindPreset(Name_) >= 0; }

// With a preset, Name_ becomes the preset's own spelling, since AssignParams copies it. With any
// other name the style parameters stay as they are, and OnChange fires only if the resolved file
// differs.
void TQuickFont::SetName(const String& Value) {
  int preset = FindPreset(Value);
  if (preset >= 0) {
    TQuickFont* source = Preset(preset);
    // True for a preset being given its own name, where there is nothing to copy.
    if (source != this) AssignParams(*source);
    return;
  }
  SetFile(Value);
  Name_ = Value;
}

void TQuickFont::SetFile(const String& Value) {
  String file = Value;
  String systemFile;
  int foundStyle = 0;
  // A value unknown to the system font table is taken as a file name instead.
  if (FindSystemFont(Value, 0, systemFile, foundStyle) != 0) file = systemFile;
  String resolved = ResolveFontFile(file);
  if (resolved != FileName_) {
    FileName_ = resolved;
    Changed(true);
  }
}

void TQuickFont::SetParam(float& Field, double Value) {
  // The value is narrowed before the comparison. A double such as 0.96 differs from its float
  // form, so comparing it directly would mark the font dirty on each repeated set.
  const float v = static_cast<float>(Value);
  if (Field == v) return;
  Field = v;
  Changed(true);
}

void TQuickFont::SetHeight(double Value) {
  double v = std::fabs(Value);
  if (!(v >= 1)) v = 1;  // also NaN
  if (v > 1000) v = 1000;
  SetParam(Params_.Height, v);
}

// One point is 4/3 pixel at 96 pixels per inch, so size 12 gives height 16.
void TQuickFont::SetSize(double Value) { SetHeight(Value * 4.0 / 3.0); }
void TQuickFont::SetAspect(double Value) { SetParam(Params_.Aspect, Value); }
void TQuickFont::SetWeight(double Value) { SetParam(Params_.Weight, Value); }
void TQuickFont::SetWeightAspect(double Value) { SetParam(Params_.WeightAspect, Value < 0 ? 0 : Value); }
void TQuickFont::SetItalic(double Value) { SetParam(Params_.Italic, Value); }
void TQuickFont::SetSharpness(double Value) { SetParam(Params_.Sharpness, Value); }

void TQuickFont::SetFilter(TQFFilter Value) {
  if (Params_.Filter == Value) return;
  Params_.Filter = Value;
  Changed(true);
}

void TQuickFont::SetHinting(TQFHinting Value) {
  if (Params_.Hinting == Value) return;
  Params_.Hinting = Value;
  Changed(true);
}

void TQuickFont::SetGlyphOptions(uint32_t Value) {
  if (Params_.GlyphOptions == Value) return;
  Params_.GlyphOptions = Value;
  Changed(true);
}

// The spacing doubles travel in every request and need no new handle.
void TQuickFont::SetXSpacing(double Value) {
  if (XSpacing_ == Value) return;
  XSpacing_ = Value;
  Changed(false);
}
void TQuickFont::SetYSpacing(double Value) {
  if (YSpacing_ == Value) return;
  YSpacing_ = Value;
  Changed(false);
}
void TQuickFont::SetMaxXSpacing(double Value) {
  if (MaxXSpacing_ == Value) return;
  MaxXSpacing_ = Value;
  Changed(false);
}
void TQuickFont::SetYOffset(double Value) {
  if (YOffset_ == Value) return;
  YOffset_ = Value;
  Changed(false);
}

// The colour is not in the parameter block, and DrawText receives its colour as an argument, so
// the handle stays valid.
void TQuickFont::SetColor(vcl::TColor Value) {
  if (Color_ == Value) return;
  Color_ = Value;
  Changed(false);
}

void TQuickFont::Acquire() {
  ReleaseHandle();
  LoadFontCache();
  if (FontCache().AcquireFont) {
    std::string file = ToSingleByte(FileName_);
    Handle_ = FontCache().AcquireFont(file.c_str(), &Params_);
    Generation_ = Unit().Generation;
  }
  // Cleared even when no handle was obtained. A missing library or font is therefore not tried
  // again on each paint, only after the next change that marks the font dirty.
  Dirty_ = false;
}

double TQuickFont::LineHeight() {
  // The second test catches a library that was freed, and perhaps loaded again, since the handle
  // was made.
  if (Dirty_ || (Handle_ && Generation_ != Unit().Generation)) Acquire();
  if (!Handle_) return 0;
  float values[fontcache::fmCount + 1] = {};
  Handle_->Ops->GetMetrics(Handle_, values);
  return values[fontcache::fmLineHeight];
}

int TQuickFont::ItemHeight(double Scale) { return ItemHeightFor(LineHeight(), Scale); }

int TQuickFont::ItemHeightFor(double line, double Scale) {
  const int r = RoundInt(line);
  const int distance = (RoundInt(line * 2.5 * Scale) - r) | 1;
  return r + distance;
}

int TQuickFont::Render(fontcache::TRenderRequest& Request) {
  if (Dirty_ || (Handle_ && Generation_ != Unit().Generation)) Acquire();
  // 0 is not an error code, so callers that read results back must test Handle_ as well as a
  // negative return.
  if (!Handle_) return 0;
  Request.XSpacing = XSpacing_;
  Request.YSpacing = YSpacing_;
  Request.MaxXSpacing = MaxXSpacing_;
  return Handle_->Ops->Render(Handle_, &Request);
}

namespace {

// A mode bit alone makes a request a measurement, even without qfMeasure.
bool IsMeasure(uint32_t flags) { return (flags & (qfMeasure | qfMeasureModes)) != 0; }

uint32_t MeasureFlags(uint32_t flags) {
  // Without a mode the layout box is chosen. Flags 0 and flags 1 both end as 0x00180000, because
  // bit 0 is among the cleared layout bits.
  if (!(flags & qfMeasureModes)) flags |= qfMeasureLayout;
  return (flags | qfMeasure) & ~qfMeasureClears;
}

// The request keeps only a pointer to the characters, so text must outlive it. The layout box is
// 2^20 pixels each way, and Pixels stays null because nothing is drawn.
fontcache::TRenderRequest MeasureRequest(const String& text, uint32_t flags) {
  fontcache::TRenderRequest r{};
  r.Left = 0, r.Top = 0, r.Right = 1048576, r.Bottom = 1048576;
  r.Text = reinterpret_cast<const char16_t*>(text.c_str());
  r.Opacity = 256;
  r.Flags = MeasureFlags(flags);
  return r;
}

}  // namespace

void TQuickFont::TextExtent(const String& Text, uint32_t Flags, int& Width, int& Height) {
  fontcache::TRenderRequest r = MeasureRequest(Text, Flags);
  if (Render(r) < 0 || !Handle_) {
    Width = Height = 0;
    return;
  }
  // Adding 0.5 before rounding gives the next whole pixel above the right edge: 10.2 and 10.0 both
  // give 11. The height is rounded to the nearest pixel, so 18.4 gives 18.
  Width = RoundInt(r.Right + 0.5);
  Height = RoundInt(r.Bottom);
}

void TQuickFont::TextExtentF(const String& Text, uint32_t Flags, double& Width, double& Height) {
  fontcache::TRenderRequest r = MeasureRequest(Text, Flags);
  if (Render(r) < 0 || !Handle_) {
    Width = Height = 0;
    return;
  }
  // Bit 0 is read from the caller's flags, since MeasureFlags removes it from the request. For a
  // box from 2 to 50 the width is 50 with the bit, measured from the origin, and 48 without it.
  Width = (Flags & 1) ? r.Right : r.Right - r.Left;
  Height = r.Bottom - r.Top;
}

void TQuickFont::MeasureRect(const String& Text, uint32_t Flags, TQFRect& Rect) {
  fontcache::TRenderRequest r{};
  r.Left = Rect.Left, r.Top = Rect.Top, r.Right = Rect.Right, r.Bottom = Rect.Bottom;
  r.Text = reinterpret_cast<const char16_t*>(Text.c_str());
  r.Opacity = 256;
  r.Flags = MeasureFlags(Flags);
  if (Render(r) < 0 || !Handle_) {
    Rect = TQFRect{};
    return;
  }
  Rect = TQFRect{r.Left, r.Top, r.Right, r.Bottom};
}

void TQuickFont::DrawText(TDIB& DIB, const String& Text, int Opacity, TDIBColor Color, uint32_t Flags,
                          TQFRect& Rect) {
  const bool measure = IsMeasure(Flags);
  // Opacity matters only for drawing; a measurement goes on with any value.
  if (!measure && Opacity < 1) return;
  // Every exit after the clip has been narrowed must put this rectangle back, or the caller's
  // later drawing would stay clipped to Rect.
  const TRect savedClip = DIB.GetClipRect();
  bool narrowed = false;
  if (Flags & qfClipToRect) {
    const TRect r(RoundInt(Rect.Left), RoundInt(Rect.Top), RoundInt(Rect.Right), RoundInt(Rect.Bottom));
    narrowed = true;
    if (!DIB.IntersectClipRect(r)) {
      DIB.SetClipRect(savedClip);
      if (measure) Rect = TQFRect{};
      return;
    }
  }
  const TRect clip = DIB.GetClipRect();
  fontcache::TRenderRequest req{};
  // The library writes premultiplied 32-bit pixels only; other depths are measured.
  const bool canDraw = !measure && DIB.BitCount() == 32 && !clip.IsEmpty();
  // Leaves before Render, so a draw that cannot show anything does not acquire a handle.
  // Measurements continue even with an empty clip or another bit depth.
  if (!measure && !canDraw) {
    if (narrowed) DIB.SetClipRect(savedClip);
    return;
  }
  if (canDraw) {
    DIB.Bits();  // flushes pending device drawing
    // The target starts at the corner of the clip, which is why the rectangle is shifted to
    // clip-relative coordinates below.
    req.Pixels = DIB.PixelAddress(clip.Left, clip.Top);
    req.Stride = DIB.WidthBytes();
  }
  req.Width = clip.Width();
  req.Height = clip.Height();
  // With the clip at (10, 20) and YOffset_ 2, dx is -10 and dy is -18. A Rect.Top of 30 becomes 12
  // in the request, which is row 32 of the bitmap: the wanted 30 plus the offset.
  const double dx = -clip.Left, dy = -(clip.Top - YOffset_);
  req.Left = Rect.Left + dx;
  req.Top = Rect.Top + dy;
  req.Right = Rect.Right + dx;
  req.Bottom = Rect.Bottom + dy;
  req.Text = reinterpret_cast<const char16_t*>(Text.c_str());
  req.Color = Color;
  req.Opacity = Opacity;
  req.Flags = measure ? MeasureFlags(Flags) : Flags;
  const int laidOut = Render(req);
  if (measure) {
    if (!Handle_ || laidOut < 0) {
      Rect = TQFRect{};
    } else {
      // The ink box keeps YOffset_, because it tells where pixels land; the layout box has it
      // taken out again, so it compares with the caller's Rect. In the example above, 12 goes back
      // to 32 for ink and to 30 for layout.
      const double backY = (req.Flags & qfMeasureModes) == qfMeasureInk ? clip.Top : clip.Top - YOffset_;
      Rect.Left = req.Left + clip.Left;
      Rect.Right = req.Right + clip.Left;
      Rect.Top = req.Top + backY;
      Rect.Bottom = req.Bottom + backY;
    }
  }
  if (narrowed) DIB.SetClipRect(savedClip);
}

void TQuickFont::DrawTextRect(TDIB& DIB, const String& Text, int Opacity, TDIBColor Color, uint32_t Flags,
                              vcl::TRect& Rect) {
  TQFRect r{double(Rect.Left), double(Rect.Top), double(Rect.Right), double(Rect.Bottom)};
  DrawText(DIB, Text, Opacity, Color, Flags, r);
  // A plain draw leaves the caller's rectangle unchanged.
  if (IsMeasure(Flags))
    Rect = vcl::TRect(RoundInt(r.Left), RoundInt(r.Top), RoundInt(r.Right), RoundInt(r.Bottom));
}

// Maps a framework font to a preset or to Segoe UI. The style setters run first and SetName last:
// a preset then overwrites all of them, while a plain face replaces only the file and keeps
// height, weight, aspect and italic.
void TQuickFont::AssignFromFont(const vcl::TFont& Font) {
  SetDefaults();
  const String face = Font.Name();
  Name_ = face;
  SetSize(Font.Size());
  SetHeight(std::abs(Font.Height()));
  const bool bold = Font.Style().Contains(vcl::fsBold);
  if (bold)
    SetWeight(1.0 / 3.0);
  else
    SetAspect(0.96);
  if (Font.Style().Contains(vcl::fsItalic)) SetItalic(0.5);
  const double h = Height();
  String name;
  // The order of the tests counts. Bold Tahoma of height 9 must be caught here, or the next test
  // would take it as P_Small; Tahoma above 12 falls through to Segoe UI. Heights are whole
  // numbers, so comparing with == is exact.
  if (face == L"Tahoma" && h == 9 && bold) {
    name = L"P_SmallBold";
  } else if (face == L"Tahoma" && h <= 10) {
    name = L"P_Small";
  } else if (face == L"Tahoma" && h <= 12) {
    name = L"P_Normal";
  } else if (face == L"MS Sans Serif") {
    name = L"P_Normal";
  } else if (bold && face == L"Arial" && h <= 12) {
    name = L"P_NormalBold";
  } else {
    // "Segoe UI" is a face name for the system font table, whereas "segoeui" can also resolve as a
    // file name once ".ttf" is added.
    name = face == L"Segoe UI" ? face : String(L"segoeui");
    if (h == 10)
      SetHeight(9);
    else if (h == 12)
      SetHeight(13);
  }
  SetName(name);
  // Set after SetName, which never touches the colour.
  SetColor(Font.Color());
}

// An empty name takes everything from the control. A named font takes only the colour, and only
// while its own is -1.
void TQuickFont::UpdateFromControlFont(const vcl::TFont* Font) {
  if (!Font) return;
  if (Name_.empty())
    AssignFromFont(*Font);
  else if (Color_ == -1)
    SetColor(Font->Color());
}

// ---- Font folders and presets --------------------------------------------------------

namespace {
// A trailing forward slash is accepted as it is; an empty path becomes a single backslash.
String WithBackslash(const String& path) {
  String p = path;
  if (p.empty() || (p.back() != L'\\' && p.back() != L'/')) p += L'\\';
  return p;
}
}  // namespace

// Made on first use: the system fonts folder, then the shared "Artwork\Fonts" folder.
std::vector<String>& FontFolders() {
  TFontUnit& u = Unit();
  if (!u.FoldersMade) {
    u.FoldersMade = true;
    // The order has meaning: ResolveFontFile tries the first folder first for a bare name, then
    // walks the list from its end.
    u.Folders.insert(u.Folders.begin(), {WithBackslash(ShellFolder(CSIDL_FONTS)),
                                         SharedDllFolder() + L"Artwork\\Fonts\\"});
  }
  return u.Folders;
}

// The new folder goes last, so the fallback search reaches it before the others. A file of that
// name in the system folder still wins for a bare name.
void AddFontFolder(const String& Path) { FontFolders().push_back(WithBackslash(Path)); }

bool FontFileExists(const String& Path) {
  if (Path.empty()) return false;
  TQuietErrors quiet;
  DWORD attributes = GetFileAttributesW(Path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

String ResolveFontFile(const String& Value) {
  const std::vector<String>& folders = FontFolders();
  String file = Value;
  if (!HasExtension(file)) file += L".ttf";
  String path = file;
  if (!HasFolder(file) && !folders.empty()) path = folders.front() + file;
  // A path that exists is used as given. Otherwise its folder is discarded and the bare file name
  // is looked for in each font folder, so a stale "D:\x\foo.ttf" can still be found elsewhere.
  if (FontFileExists(path) || folders.empty()) return path;
  const String bare = BareName(file);
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    path = *it + bare;
    if (FontFileExists(path)) break;
  }
  return path;
}

// May build the presets as a side effect. While they are being built, only those registered so far
// can be found.
int FindPreset(const String& Name) {
  EnsureFonts();
  const auto& presets = Unit().Presets;
  for (size_t i = 0; i < presets.size(); ++i)
    if (vcl::SameText(presets[i]->Name(), Name)) return static_cast<int>(i);
  return -1;
}

// Does not build the presets, so the list may still be empty here. The unit keeps ownership of the
// returned font.
TQuickFont* Preset(int Index) {
  const auto& presets = Unit().Presets;
  return Index >= 0 && Index < static_cast<int>(presets.size()) ? presets[Index].get() : nullptr;
}

int PresetCount() { return static_cast<int>(Unit().Presets.size()); }

void RegisterPreset(TQuickFont* Font) {
  if (!Font) return;
  auto& presets = Unit().Presets;
  for (auto& p : presets) {
    if (vcl::SameText(p->Name(), Font->Name())) {
      // Registering the held font again must do nothing, since reset with the same pointer would
      // destroy it. A real replacement keeps the index but invalidates earlier pointers to the old
      // preset.
      if (p.get() != Font) p.reset(Font);
      return;
    }
  }
  presets.emplace_back(Font);
}

void ClearPresets() {
  Unit().Presets.clear();
  // Lets the next EnsureFonts build the list anew.
  Unit().PresetsBuilt = false;
}

void EnsureFonts() {
  TFontUnit& u = Unit();
  if (u.PresetsBuilt) return;
  u.PresetsBuilt = true;  // before building: the presets' own SetName calls land here
  BuildPresets();
}

// ---- The font cache library -------------------------------------------------------------

const TFontCacheLibrary& FontCache() { return Unit().Library; }

bool LoadFontCache(const wchar_t* LibraryName) {
  TFontUnit& u = Unit();
  // The first attempt decides, success or failure, and later calls ignore LibraryName until
  // UnloadFontCache clears the flag.
  if (u.LoadTried) return u.Module != nullptr;
  u.LoadTried = true;
  u.Module = LoadSharedLibrary(LibraryName, true);
  if (!u.Module) {
    if (!u.MessageShown) {
      u.MessageShown = true;
      if (ShowLibraryMessage) ShowLibraryMessage(FontCacheMissingText, FontCacheMissingCaption);
    }
    return false;
  }
  // A missing export leaves its pointer null while the load still counts as successful, so each
  // user tests the pointer it needs.
  auto bind = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(u.Module, name)); };
  TFontCacheLibrary& lib = u.Library;
  lib.Module = u.Module;
  lib.AcquireFont = reinterpret_cast<fontcache::TFontCache_AcquireFont>(bind("FontCache_AcquireFont"));
  lib.AcquireSharedAnimTimer =
      reinterpret_cast<fontcache::TAcquireSharedAnimTimer>(bind("AcquireSharedAnimTimer"));
  lib.AcquireSharedThreadBank = bind("AcquireSharedThreadBank");
  lib.CleanUp = reinterpret_cast<fontcache::TFontCache_CleanUp>(bind("FontCache_CleanUp"));
  lib.GetStats = reinterpret_cast<fontcache::TFontCache_GetStats>(bind("FontCache_GetStats"));
  return true;
}

void UnloadFontCache() {
  TFontUnit& u = Unit();
  // The timer's release code is in the library, so this must come before FreeLibrary.
  if (u.Timer) {
    u.Timer->Ops->Release(u.Timer);
    u.Timer = nullptr;
  }
  if (u.Module) {
    FreeLibrary(u.Module);
    // Tells every font that still holds a handle to drop it without calling into the freed module.
    ++u.Generation;
  }
  u.Module = nullptr;
  u.Library = TFontCacheLibrary{};
  u.LoadTried = false;
}

// ---- Animation timing ------------------------------------------------------------------

int FramePeriodFrom(int Frames, bool Composition, uint32_t Numerator, uint32_t Denominator, int DisplayRate) {
  const int n = Frames + 1;
  if (Composition && Numerator > 0 && Denominator > 0) {
    // For one frame, 60 Hz gives 16. At 144 Hz the 6 is doubled to 12, so the period does not fall
    // below 8 ms per frame. At 30 Hz the 33 exceeds 20 and is discarded, and the display rate
    // decides instead.
    int p = RoundInt(1000.0 * n * Denominator / Numerator - 0.5);
    while (p > 0 && p < 8 * n) p *= 2;
    if (p > 20 * n) p = 0;
    if (p > 0) return p;
  }
  if (DisplayRate > 49) {
    // Fast displays are halved to at most 119 Hz: 144 becomes 72 and returns -13, 240 becomes 60
    // and returns -16. Rates up to 49, including the 0 or 1 Windows reports for a default rate,
    // use 60 Hz.
    double rate = DisplayRate;
    while (rate > 119) rate /= 2;
    return -RoundInt(1000.0 / rate * n - 0.5);
  }
  return -RoundInt(n * 16.666666666666666 - 0.5);
}

int FramePeriod(int Frames) {
  bool composition = false;
  uint32_t num = 0, den = 0;
  if (HMODULE dwm = LoadLibraryW(L"dwmapi.dll")) {
    using IsEnabledFn = HRESULT(WINAPI*)(BOOL*);
    using TimingFn = HRESULT(WINAPI*)(HWND, DWM_TIMING_INFO*);
    auto isEnabled = reinterpret_cast<IsEnabledFn>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmIsCompositionEnabled")));
    auto timing =
        reinterpret_cast<TimingFn>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmGetCompositionTimingInfo")));
    BOOL enabled = FALSE;
    if (isEnabled && timing && SUCCEEDED(isEnabled(&enabled)) && enabled) {
      DWM_TIMING_INFO info{};
      // The call checks the structure size, so it must be set first.
      info.cbSize = sizeof info;
      if (SUCCEEDED(timing(nullptr, &info))) {
        composition = true;
        num = info.rateRefresh.uiNumerator;
        den = info.rateRefresh.uiDenominator;
      }
    }
    FreeLibrary(dwm);
  }
  // Stays 0 when the mode cannot be read, which selects the 60 Hz default.
  int rate = 0;
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) rate = static_cast<int>(mode.dmDisplayFrequency);
  return FramePeriodFrom(Frames, composition, num, den, rate);
}

fontcache::TAnimTimer* SharedAnimTimer() {
  TFontUnit& u = Unit();
  if (u.Timer) return u.Timer;
  LoadFontCache();
  if (!u.Library.AcquireSharedAnimTimer) return nullptr;
  u.Timer = u.Library.AcquireSharedAnimTimer();
  if (u.Timer) {
    // The sign of FramePeriod only names its source, so the timer gets the magnitude. The period
    // the timer returns, not the one requested, is passed on.
    const int period = u.Timer->Ops->SetPeriod(u.Timer, std::abs(FramePeriod(0)));
    SetAnimationInterval(period);
  }
  return u.Timer;
}

bool StartAnimation(bool CallNow, fontcache::TAnimProc Code, void* Data) {
  fontcache::TAnimTimer* timer = SharedAnimTimer();
  if (!timer || !Code) return false;
  const int result = timer->Ops->AddClient(timer, Code, Data);
  // A result of 1 means a new registration; other non-zero results mean it was there before, and
  // Code is not called.
  if (result == 1 && CallNow) Code(Data);
  return result != 0;
}

bool StopAnimation(fontcache::TAnimProc Code, void* Data) {
  // Reads the stored timer rather than calling SharedAnimTimer, so stopping never loads the
  // library or creates a timer.
  fontcache::TAnimTimer* timer = Unit().Timer;
  return timer && timer->Ops->RemoveClient(timer, Code, Data) != 0;
}

bool StopAnimations(void* Data) {
  fontcache::TAnimTimer* timer = Unit().Timer;
  return timer && timer->Ops->RemoveClients(timer, Data) != 0;
}

}  // namespace vantor
