// The system font table read from registry values, face lookup by nearest style, and
// the presets in their order and with the files the machine offers.
#include <gtest/gtest.h>

#include "graphics/FontPresets.h"
#include "graphics/QuickFont.h"
#include "tests/quickfont/QuickFontTestEnv.h"

using namespace vantor;

namespace {

// Covers the way from registry text to a usable font file. ParseFontValue splits a value into
// faces with style bits, FindSystemFontIn picks the nearest entry of such a table, and the presets
// are ready-made fonts whose parameters SetName takes over by name. Parsing and lookup run on
// tables built in the tests, while the other checks depend on the fonts installed on the machine.
// The presets are shared by the whole process, so the test that replaces one clears them again and
// lets them be rebuilt.
TEST(SystemFontTable, RegistryValuesBecomeFacesWithStyles) {
  // A value is cut at each ampersand, then style words come off the end of each part: "B Italic"
  // becomes face B with fsrItalic. Only the last type suffix is removed, which is why "Both
  // (OpenType)" survives as a face name.
  struct {
    const wchar_t* value;
    const wchar_t* file;
    bool kept;
    std::vector<std::pair<String, int>> faces;
  } cases[] = {
      {L"Arial (TrueType)", L"arial.ttf", true, {{L"Arial", 0}}},
      {L"Segoe UI Bold (TrueType)", L"segoeuib.ttf", true, {{L"Segoe UI", fsrBold}}},
      {L"Arial Bold Italic (TrueType)", L"ARIALBI.TTF", true, {{L"Arial", fsrBold | fsrItalic}}},
      {L"Cambria & Cambria Math (TrueType)", L"cambria.ttc", true, {{L"Cambria", 0}, {L"Cambria Math", 0}}},
      {L"  A Bold &B Italic  & C Underline Strikeout (OpenType)", L"abc.otf", true,
       {{L"A", fsrBold}, {L"B", fsrItalic}, {L"C", fsrUnderline | fsrStrikeout}}},
      {L"& Lead (TrueType)", L"lead.ttf", true, {{L"Lead", 0}}},  // an empty first part is skipped
      {L"Courier 10,12,15", L"coure.fon", false, {}},
      {L"Bitmap (TrueType)", L"bitmap.fon", false, {}},   // the extension decides too
      {L"Untyped Face", L"untyped.ttf", false, {}},       // neither (TrueType) nor (OpenType)
      {L"Both (OpenType) (TrueType)", L"both.otf", true, {{L"Both (OpenType)", 0}}},
  };
  for (const auto& c : cases) {
    TFontArray table;
    EXPECT_EQ(ParseFontValue(c.value, c.file, table), c.kept) << std::wstring(c.value);
    // Fatal, because the loop below indexes both lists with one counter. For a rejected value it
    // also proves that nothing was added to the table.
    ASSERT_EQ(table.size(), c.faces.size()) << std::wstring(c.value);
    for (size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(table[i].FaceName, c.faces[i].first) << std::wstring(c.value);
      EXPECT_EQ(table[i].Style, c.faces[i].second) << std::wstring(c.value);
      EXPECT_EQ(table[i].FileName, c.file);
    }
  }
}

TEST(SystemFontTable, FindSystemFontPrefersExactThenNearestStyle) {
  const TFontArray table = {
      {L"Face", L"face-bi.ttf", fsrBold | fsrItalic}, {L"Face", L"face-b.ttf", fsrBold},
      {L"Face", L"face.ttf", 0},       {L"Face", L"face-u.ttf", fsrUnderline},
      {L"Other", L"other-b.ttf", fsrBold}, {L"Other", L"other-bi.ttf", fsrBold | fsrItalic},
      {L"Plain", L"plain1.ttf", 0},    {L"Plain", L"plain2.ttf", 0},
      {L"Mixed", L"mixed-i.ttf", fsrItalic}, {L"Mixed", L"mixed-1.ttf", 0}, {L"Mixed", L"mixed-2.ttf", 0},
  };
  // Result 1 is an exact style, 2 a substitute, 0 an unknown face. The substitutes follow an
  // order: an entry with as many of bold and italic as were asked for, then the last plain entry,
  // then the nearest. "Mixed" with bold and italic asks for two; its italic entry has one, so the
  // plain mixed-2.ttf wins. Underline does not count towards the distance.
  struct {
    const wchar_t* face;
    int style;
    int result;
    const wchar_t* file;
    int found;
  } cases[] = {
      {L"Face", 0, 1, L"face.ttf", 0},
      {L"Face", fsrBold, 1, L"face-b.ttf", fsrBold},
      {L"Face", fsrItalic, 2, L"face-b.ttf", fsrBold},    // bold and italic weigh the same
      {L"Other", fsrBold | fsrItalic | fsrUnderline, 2, L"other-bi.ttf", fsrBold | fsrItalic},
      {L"Face", fsrUnderline | fsrBold, 2, L"face-b.ttf", fsrBold},  // distance 0 beats plain
      {L"Other", 0, 2, L"other-b.ttf", fsrBold},          // nearest, first on ties
      {L"Other", fsrItalic, 2, L"other-b.ttf", fsrBold},
      {L"Plain", fsrBold, 2, L"plain2.ttf", 0},           // the last plain candidate
      {L"Mixed", fsrBold | fsrItalic, 2, L"mixed-2.ttf", 0},
      {L"face", 0, 0, L"", 0},                            // names compare exactly
      {L"Missing", 0, 0, L"", 0},
  };
  for (const auto& c : cases) {
    // Starts with text so that a miss has to clear it; the found style is compared only after a
    // hit.
    String file = L"stale";
    int found = -1;
    EXPECT_EQ(FindSystemFontIn(table, c.face, c.style, file, found), c.result) << std::wstring(c.face) << c.style;
    EXPECT_EQ(file, c.file) << std::wstring(c.face) << c.style;
    if (c.result) EXPECT_EQ(found, c.found) << std::wstring(c.face) << c.style;
  }
}

TEST(SystemFontTable, TheInstalledArialResolves) {
  // The installation lists a free Arial-compatible face under the name "Arial".
  String file;
  int style = -1;
  // An exact or a substitute hit will do here, but the next check insists that the entry found is
  // a plain one.
  ASSERT_NE(FindSystemFont(L"Arial", 0, file, style), 0) << "run tools/install-prefix.sh";
  EXPECT_EQ(style, 0);
  TQuickFont f;
  f.SetName(L"Arial");
  EXPECT_TRUE(FontFileExists(f.FileName())) << std::wstring(f.FileName());
  EXPECT_GT(f.LineHeight(), 10);
}

TEST(FontPresetsTable, RegisteredInOrderWithTheirValues) {
  ASSERT_EQ(PresetCount(), 15);
  // Positions matter as well as names: 8 for P_LargeBold is checked below, and the replacement
  // test counts on P_Normal at 4.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(Preset(i)->Name(), PresetNames[i]);
  EXPECT_EQ(FindPreset(L"p_largebold"), 8);
  EXPECT_EQ(FindPreset(L"Arial"), -1);

  // Passes the index on unchecked, so it may be used only with names that are registered.
  auto p = [](const wchar_t* name) { return Preset(FindPreset(name)); };
  // The preset files are expected in the second font folder; at() throws if there is none, instead
  // of reading past the end.
  const String shared = FontFolders().at(1);
  // These values hold only when the presets are not built on Segoe. The checks after this block
  // must pass with either choice.
  if (!PresetsUseSegoe()) {
    EXPECT_EQ(p(L"P_Normal")->FileName(), shared + L"OpenSans-Regular.ttf");
    EXPECT_FLOAT_EQ(p(L"P_Normal")->FontParams().Weight, -0.075f);
    EXPECT_FLOAT_EQ(p(L"P_Normal")->FontParams().Aspect, 0.96f);
    EXPECT_DOUBLE_EQ(p(L"P_Small")->XSpacing(), 0.3);
    EXPECT_FLOAT_EQ(p(L"P_Tiny")->FontParams().Weight, 0.7f);
    EXPECT_DOUBLE_EQ(p(L"P_Tiny")->XSpacing(), 1.7);
    EXPECT_FLOAT_EQ(p(L"P_NormalLight")->FontParams().Weight, -0.2f);
    EXPECT_DOUBLE_EQ(p(L"P_NormalLight")->XSpacing(), -0.2);
    EXPECT_TRUE(FontFileExists(p(L"P_Normal")->FileName())) << "run tools/install-prefix.sh";
  }
  struct {
    const wchar_t* name;
    float height;
  } heights[] = {{L"P_SmallBold", 9}, {L"P_Small", 9},       {L"P_Tiny", 7},       {L"P_Tiny2", 7},
                 {L"P_Normal", 11},   {L"P_NormalLight", 11}, {L"P_NormalBold", 11}, {L"P_Large", 13},
                 {L"P_LargeBold", 13}, {L"P_TitleBar", 11},  {L"P_LargeTitleBar", 13}, {L"P_DigitWheel", 18},
                 {L"P_Monospaced", 11}, {L"P_CVGlyphs", 16}, {L"P_WebSymbols", 16}};
  for (const auto& h : heights) EXPECT_FLOAT_EQ(p(h.name)->FontParams().Height, h.height) << std::wstring(h.name);

  // Based presets copy their base and change only what is listed.
  EXPECT_EQ(p(L"P_Large")->FileName(), p(L"P_Normal")->FileName());
  // Compared with the base rather than with a number, so it holds whichever font family P_Normal
  // uses.
  EXPECT_FLOAT_EQ(p(L"P_Large")->FontParams().Weight, p(L"P_Normal")->FontParams().Weight);
  EXPECT_FLOAT_EQ(p(L"P_Tiny2")->FontParams().Aspect, 0.9f);
  EXPECT_FLOAT_EQ(p(L"P_Tiny2")->FontParams().Sharpness, 1.5f);
  EXPECT_DOUBLE_EQ(p(L"P_LargeBold")->XSpacing(), 0.5);
  EXPECT_FLOAT_EQ(p(L"P_SmallBold")->FontParams().Weight, 0.65f);
  EXPECT_FLOAT_EQ(p(L"P_DigitWheel")->FontParams().Weight, 0.2f);
  EXPECT_EQ(p(L"P_DigitWheel")->FileName(), shared + L"OpenSans-CondLight.ttf");
  const TQuickFont* glyphs = p(L"P_CVGlyphs");
  EXPECT_EQ(glyphs->FileName(), shared + L"CVGlyphsEx.cvfont");
  EXPECT_EQ(glyphs->FontParams().GlyphOptions, 0x20u);
  EXPECT_EQ(glyphs->Filter(), QFF_Sharper);
  EXPECT_EQ(glyphs->Hinting(), QFH_Internal);
  EXPECT_EQ(p(L"P_WebSymbols")->FontParams().GlyphOptions, 0x120u);
  EXPECT_TRUE(FontFileExists(glyphs->FileName())) << "run tools/install-prefix.sh";
}

TEST(FontPresetsTable, RegisterPresetReplacesByName) {
  const int count = PresetCount();
  // The test never deletes this font, and it does not touch it again after ClearPresets.
  auto* bigger = new TQuickFont;
  bigger->SetName(L"p_normal");  // takes the name "P_Normal" with the preset
  // Has to follow SetName, which loads the preset's height of 11 and would overwrite the 30.
  bigger->SetHeight(30);
  RegisterPreset(bigger);
  EXPECT_EQ(PresetCount(), count);
  EXPECT_EQ(Preset(FindPreset(L"P_Normal")), bigger);
  EXPECT_EQ(FindPreset(L"P_Normal"), 4);  // in the old one's place
  TQuickFont user;
  // A font copies the parameters when it is given the name. That is why the same name is set once
  // more after ClearPresets, to go from 30 back to 11.
  user.SetName(L"P_Normal");
  EXPECT_FLOAT_EQ(user.FontParams().Height, 30);
  ClearPresets();  // rebuilt on the next lookup
  // Counting does not trigger the rebuild, so the empty table can be observed here.
  EXPECT_EQ(PresetCount(), 0);
  user.SetName(L"P_Normal");
  EXPECT_FLOAT_EQ(user.FontParams().Height, 11);
  EXPECT_EQ(PresetCount(), count);
}

}  // namespace
