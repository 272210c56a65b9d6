// The named font presets and the table of the system's installed font files.
//
// Controls name their fonts by preset ("P_Normal", "P_SmallBold", ...) so the toolkit's
// look changes in one place and adapts to the faces the machine has: a preset uses
// Segoe UI when "segoeui.ttf" is in the system fonts folder and Open Sans from the
// shared "Artwork\Fonts" folder otherwise. BuildPresets adds the two font folders and
// registers the presets in their fixed order, once.
//
// The system font table lists every TrueType / OpenType face of the machine's font
// registry key with its file; a value name may hold several faces joined by "&", and
// the style words (" Bold", " Italic", " Underline", " Strikeout") become style bits.
// FindSystemFont turns a face name into a file, preferring the exact style, then the
// nearest one. Built at the unit's start-up; user-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/System.h"

namespace vantor {

using vcl::String;

// Style bits of a table entry.
enum : uint8_t { fsrBold = 1, fsrItalic = 2, fsrUnderline = 4, fsrStrikeout = 8 };

struct TFontRecord {
  String FaceName;
  String FileName;  // as the registry lists it, usually without folder
  uint8_t Style = 0;
};
using TFontArray = std::vector<TFontRecord>;

// The process-wide table.
TFontArray& SystemFonts();
// Reads the table from HKEY_LOCAL_MACHINE's font key (empty when it cannot be opened).
void ScanSystemFonts();
// One registry value: appends its faces to Table; false when the value is not a
// TrueType or OpenType entry (".ttf", ".ttc", ".otf").
bool ParseFontValue(const String& ValueName, const String& FileName, TFontArray& Table);
// 0: no face of that name; 1: exact style; 2: nearest style. FileName is empty for 0.
int FindSystemFont(const String& FaceName, int Style, String& FileName, int& FoundStyle);
int FindSystemFontIn(const TFontArray& Table, const String& FaceName, int Style, String& FileName,
                     int& FoundStyle);

// Adds the font folders (system fonts folder, shared "Artwork\Fonts") and registers
// the presets; EnsureFonts calls it once.
void BuildPresets();
// Whether the presets were built with Segoe UI.
bool PresetsUseSegoe();

// The presets' names in their registration order.
extern const wchar_t* const PresetNames[15];

}  // namespace vantor
