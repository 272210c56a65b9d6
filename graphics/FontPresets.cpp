/*
 * Builds a table of installed font faces from the registry, and a fixed set of named fonts whose
 * files depend on what the first font folder holds. ScanSystemFonts passes registry values to
 * ParseFontValue, which splits them into faces with style bits, and FindSystemFont searches the
 * result. BuildPresets does not use that table: it probes for files directly and records its
 * choice in usesSegoe. The order of its steps matters, because some presets take an earlier one as
 * their source.
 */
#include "graphics/FontPresets.h"

#include <windows.h>

#include <cstdlib>

#include "graphics/QuickFont.h"
#include "vcl/SysInit.h"
#include "vcl/SysUtils.h"

namespace vantor {

// The entries follow the order of the RegisterPreset calls in BuildPresets, so a preset added or
// moved there needs the same change here.
const wchar_t* const PresetNames[15] = {
    L"P_SmallBold", L"P_Small",   L"P_Tiny",     L"P_Tiny2",         L"P_Normal",
    L"P_NormalLight", L"P_NormalBold", L"P_Large", L"P_LargeBold",    L"P_TitleBar",
    L"P_LargeTitleBar", L"P_DigitWheel", L"P_Monospaced", L"P_CVGlyphs", L"P_WebSymbols"};

namespace {

const wchar_t* const kFontsKey = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
bool usesSegoe = false;

// Removes the first occurrence of Word; true when there was one.
bool RemoveFirst(String& s, const wchar_t* word) {
  size_t at = s.find(word);
  if (at == String::npos) return false;
  s.erase(at, wcslen(word));
  return true;
}

// Lower-cases the result and keeps the dot, so "ARIAL.TTF" gives ".ttf" and callers can compare
// directly. A dot in front of the last separator belongs to a folder name and gives an empty
// string.
String Extension(const String& file) {
  size_t dot = file.find_last_of(L'.');
  size_t sep = file.find_last_of(L"\\/:");
  if (dot == String::npos || (sep != String::npos && dot < sep)) return String();
  String ext = file.substr(dot);
  if (!ext.empty()) CharLowerBuffW(ext.data(), static_cast<DWORD>(ext.size()));
  return ext;
}

// Bold alone and italic alone both weigh 1, so they count as equally near to each other; underline
// and strikeout add nothing.
int StyleWeight(int style) { return (style & fsrBold ? 1 : 0) + (style & fsrItalic ? 1 : 0); }

void InitUnit() { ScanSystemFonts(); }
void FiniUnit() { SystemFonts().clear(); }
vcl::TUnitRegistration registration("QuickFont_Util", vcl::urFonts, &InitUnit, &FiniUnit);

}  // namespace

// A function-local static is constructed on the first call, so the table exists however early in
// start-up it is asked for.
TFontArray& SystemFonts() {
  static TFontArray table;
  return table;
}

// "Arial Bold Italic (TrueType)" becomes face "Arial" with style 1 + 2 = 3. "Cambria & Cambria
// Math (TrueType)" appends two records that share one file name. Table is left as it was when the
// result is false.
bool ParseFontValue(const String& ValueName, const String& FileName, TFontArray& Table) {
  const String ext = Extension(FileName);
  String name = ValueName;
  const bool typed = RemoveFirst(name, L"(TrueType)") || RemoveFirst(name, L"(OpenType)");
  if (!typed || (ext != L".ttf" && ext != L".ttc" && ext != L".otf")) return false;
  std::vector<String> parts;
  size_t start = 0;
  for (;;) {
    size_t amp = name.find(L'&', start);
    String part = vcl::Trim(std::wstring_view(name).substr(start, amp == String::npos ? String::npos : amp - start));
    const bool last = amp == String::npos;
    // Drops the empty piece in front of a leading "&". Other empty pieces are kept, so a name
    // without "&" yields exactly one record.
    if (!(parts.empty() && start == 0 && part.empty() && !last)) parts.push_back(part);
    if (last) break;
    start = amp + 1;
  }
  for (String& part : parts) {
    uint8_t style = 0;
    // The leading space in the style words keeps a face whose name starts with such a word intact.
    if (RemoveFirst(part, L" Bold")) style |= fsrBold;
    if (RemoveFirst(part, L" Italic")) style |= fsrItalic;
    if (RemoveFirst(part, L" Underline")) style |= fsrUnderline;
    if (RemoveFirst(part, L" Strikeout")) style |= fsrStrikeout;
    Table.push_back({vcl::Trim(part), FileName, style});
  }
  return true;
}

void ScanSystemFonts() {
  TFontArray& table = SystemFonts();
  table.clear();
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD maxName = 0, maxData = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData, nullptr,
                   nullptr);
  // The reported name length is in characters and leaves out the terminator, hence the extra room;
  // the data length is in bytes.
  std::vector<wchar_t> name(maxName + 2);
  std::vector<BYTE> data(maxData + 4);
  for (DWORD i = 0;; ++i) {
    // Both lengths are overwritten by the call and must be reset for every value. Holding back two
    // bytes of data leaves room for the NUL written below.
    DWORD nameLen = static_cast<DWORD>(name.size()), dataLen = static_cast<DWORD>(data.size()) - 2, type = 0;
    LONG rc = RegEnumValueW(key, i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    data[dataLen] = 0, data[dataLen + 1] = 0;  // values need not end in a NUL
    String file(reinterpret_cast<const wchar_t*>(data.data()));
    ParseFontValue(String(name.data(), nameLen), file, table);
  }
  RegCloseKey(key);
}

// The first record with the exact style ends the search at once. Otherwise the whole table is
// read, since a later record may be nearer or exact.
int FindSystemFontIn(const TFontArray& Table, const String& FaceName, int Style, String& FileName,
                     int& FoundStyle) {
  const TFontRecord* best = nullptr;
  const TFontRecord* lastPlain = nullptr;
  int bestDistance = 0;
  for (const TFontRecord& r : Table) {
    if (r.FaceName != FaceName) continue;
    if (r.Style == Style) {
      FileName = r.FileName;
      FoundStyle = r.Style;
      return 1;
    }
    const int distance = std::abs(StyleWeight(r.Style) - StyleWeight(Style));
    // The strict comparison lets the earliest record win a tie.
    if (!best || distance < bestDistance) best = &r, bestDistance = distance;
    if (StyleWeight(r.Style) == 0) lastPlain = &r;
  }
  if (!best) {
    FileName.clear();
    FoundStyle = 0;
    return 0;
  }
  // A plain face replaces the nearest one unless that has the same weight. With Bold and Regular
  // listed, a request for bold italic (weight 2) finds Bold at distance 1 and then returns
  // Regular, while a request for italic finds Bold at distance 0 and keeps it.
  if (bestDistance > 0 && lastPlain) best = lastPlain;
  FileName = best->FileName;
  FoundStyle = best->Style;
  return 2;
}

int FindSystemFont(const String& FaceName, int Style, String& FileName, int& FoundStyle) {
  return FindSystemFontIn(SystemFonts(), FaceName, Style, FileName, FoundStyle);
}

bool PresetsUseSegoe() { return usesSegoe; }

void BuildPresets() {
  const std::vector<String>& folders = FontFolders();
  // The folder is joined to the file name as it stands, so it has to end in a separator.
  const String first = folders.empty() ? String() : folders.front();
  const bool segoe = FontFileExists(first + L"segoeui.ttf");
  const bool segoeLight = FontFileExists(first + L"segoeuisl.ttf");
  usesSegoe = segoe;
  const wchar_t* text = segoe ? L"segoeui" : L"OpenSans-Regular";

  // A preset from a file, or from the preset it is based on (SetName copies it).
  auto make = [](const wchar_t* name, const wchar_t* source, double height) {
    auto* f = new TQuickFont;
    // The source is set first, so that the preset's own name and height replace what came with it:
    // P_Large ends at 13, not at P_Normal's 11.
    f->SetName(source);
    f->SetNameDirect(name);
    f->SetHeight(height);
    return f;
  };
  auto weighted = [](TQuickFont* f, double weight, double xSpacing) {
    f->SetWeight(weight);
    f->SetXSpacingDirect(xSpacing);
  };

  TQuickFont* f = make(L"P_SmallBold", text, 9);
  weighted(f, 0.65, 0.65);
  RegisterPreset(f);

  f = make(L"P_Small", text, 9);
  weighted(f, 0.1, segoe ? 0.1 : 0.3);
  RegisterPreset(f);

  f = make(L"P_Tiny", segoe ? L"segoeui" : L"tahoma", 7);
  f->SetSharpness(1.5);
  f->SetAspect(0.8);
  if (segoe)
    weighted(f, 1, 2);
  else
    weighted(f, 0.7, 1.7);
  RegisterPreset(f);

  // P_Tiny must already be registered here, as it is the source; its aspect of 0.8 is then
  // replaced.
  f = make(L"P_Tiny2", L"P_Tiny", 7);
  f->SetAspect(0.9);
  RegisterPreset(f);

  f = make(L"P_Normal", text, 11);
  if (!segoe) {
    f->SetWeight(-0.075);
    f->SetAspect(0.96);
  }
  RegisterPreset(f);

  f = make(L"P_NormalLight", L"P_Normal", 11);
  // With both Segoe files the light face is used. Without the light file, P_Normal is thinned by a
  // negative weight instead. With the light file alone, the preset stays as copied from P_Normal.
  if (segoe && segoeLight) {
    f->SetFile(L"segoeuisl");
  } else if (!segoeLight) {
    f->SetWeight(-0.2);
    f->SetXSpacingDirect(-0.2);
  }
  RegisterPreset(f);

  f = make(L"P_NormalBold", text, 11);
  weighted(f, 0.5, 0.5);
  if (!segoe) f->SetAspect(0.96);
  RegisterPreset(f);

  RegisterPreset(make(L"P_Large", L"P_Normal", 13));
  RegisterPreset(make(L"P_LargeBold", L"P_NormalBold", 13));

  f = make(L"P_TitleBar", text, 11);
  weighted(f, 0.5, 0.5);
  if (!segoe) f->SetAspect(0.96);
  RegisterPreset(f);

  RegisterPreset(make(L"P_LargeTitleBar", L"P_TitleBar", 13));

  f = make(L"P_DigitWheel", L"OpenSans-CondLight", 18);
  weighted(f, 0.2, 0.2);
  RegisterPreset(f);

  // The presence of Segoe UI decides this face too; the monospaced file itself is not probed.
  RegisterPreset(make(L"P_Monospaced", segoe ? L"consola" : L"lucon", 11));

  f = make(L"P_CVGlyphs", L"CVGlyphsEx.cvfont", 16);
  f->SetFilter(QFF_Sharper);
  f->SetHinting(QFH_Internal);
  f->SetGlyphOptions(fontcache::goGlyphFont);
  RegisterPreset(f);

  f = make(L"P_WebSymbols", L"WebSymbols-Regular.otf", 16);
  f->SetFilter(QFF_Sharper);
  f->SetHinting(QFH_Internal);
  f->SetGlyphOptions(fontcache::goGlyphFont | fontcache::goPrivateUseFallback);
  RegisterPreset(f);
}

}  // namespace vantor
