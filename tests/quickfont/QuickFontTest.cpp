// TQuickFont through the real font cache library: parameter limits and notifications,
// presets by name, file resolution through the font folders, measuring against what a
// draw touches, the layout flags, the library binding and the shared animation timer.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/DIBmp.h"
#include "graphics/FontPresets.h"
#include "graphics/QuickFont.h"
#include "tests/quickfont/QuickFontTestEnv.h"
#include "vcl/GraphicsObjects.h"

using namespace vantor;

namespace {

// Follows a TQuickFont from its setters through name resolution to the pixels and sizes the font
// cache delivers. A changed parameter marks the font dirty and fires OnChange, which this struct
// counts, and Acquire clears the mark. DrawText serves both purposes: it paints, or with a measure
// flag rewrites the rectangle it was given, and InkOf supplies the painted bounds to compare with.
// Presets, font folders, the system font table and the library binding belong to the whole
// process, so the tests that change them put them back.
struct TChangeCounter {
  int Count = 0;
  void Changed(vcl::TObject*) { ++Count; }
};

TEST(QuickFontParams, HeightAndSizeLimits) {
  // Size is three quarters of the height: 9 gives 9 * 4 / 3 = 12, and -7.5 gives 10. The sign is
  // dropped before the lower limit applies, otherwise -20 would end as 1. NaN must come out as 1
  // too, although it compares false with each limit.
  struct {
    const char* what;
    bool size;
    double value, height;
  } cases[] = {
      {"size 9 is 12 pixels", true, 9, 12},     {"size 12 is the default 16", true, 12, 16},
      {"below 1 becomes 1", false, 0.2, 1},     {"negative is made positive", false, -20, 20},
      {"above 1000 becomes 1000", false, 5000, 1000}, {"negative size", true, -7.5, 10},
      {"not a number becomes 1", false, NAN, 1},
  };
  for (const auto& c : cases) {
    // A fresh font per case, so no value is left over from the one before.
    TQuickFont f;
    if (c.size)
      f.SetSize(c.value);
    else
      f.SetHeight(c.value);
    EXPECT_DOUBLE_EQ(f.Height(), c.height) << c.what;
    EXPECT_DOUBLE_EQ(f.Size(), c.height * 3 / 4) << c.what;
  }
}

TEST(QuickFontParams, ChangesMarkDirtyAndNotifyOnlyWhenTheyChange) {
  TQuickFont f;
  TChangeCounter counter;
  f.OnChange = vcl::MakeEvent<&TChangeCounter::Changed>(&counter);
  // Clears the dirty mark first; without that the checks for an unchanged font would prove
  // nothing.
  f.Acquire();
  ASSERT_FALSE(f.Dirty());
  f.SetWeight(0);  // unchanged
  f.SetHeight(16);
  EXPECT_EQ(counter.Count, 0);
  EXPECT_FALSE(f.Dirty());
  f.SetWeight(0.5);
  EXPECT_EQ(counter.Count, 1);
  EXPECT_TRUE(f.Dirty());
  // Clears the mark left by the weight, so that the colour change is judged alone.
  f.Acquire();
  f.SetColor(0x123456);  // colour: a notification, but the handle stays
  EXPECT_EQ(counter.Count, 2);
  EXPECT_FALSE(f.Dirty());
  // The value is limited before it is compared with the old one, so -3 counts as no change.
  f.SetWeightAspect(-3);
  EXPECT_DOUBLE_EQ(f.WeightAspect(), 0);
  EXPECT_EQ(counter.Count, 2);  // raised to 0, which it was
}

TEST(QuickFontParams, DefaultsAndAssign) {
  TQuickFont f;
  EXPECT_EQ(f.Name(), L"arial");
  EXPECT_EQ(f.FileName(), FontFolders().front() + L"arial.ttf");
  const fontcache::TFontParams& p = f.FontParams();
  EXPECT_EQ(p.Reserved, 0u);
  EXPECT_FLOAT_EQ(p.Height, 16);
  EXPECT_FLOAT_EQ(p.Aspect, 1);
  EXPECT_FLOAT_EQ(p.Sharpness, 1);
  EXPECT_EQ(p.Filter, QFF_Default);
  EXPECT_EQ(p.Hinting, QFH_Default);
  EXPECT_EQ(p.GlyphOptions, 0u);
  EXPECT_EQ(f.XSpacing(), 0);
  EXPECT_EQ(f.YSpacing(), 1);
  EXPECT_EQ(f.MaxXSpacing(), 8);
  EXPECT_EQ(f.Color(), -1);

  TQuickFont g;
  g.SetName(L"P_DigitWheel");
  g.SetYOffset(2);
  g.SetColor(0x00FF00);
  f.Assign(&g);
  EXPECT_EQ(f.Name(), L"P_DigitWheel");
  EXPECT_EQ(f.FileName(), g.FileName());
  // Compares the whole parameter block byte by byte, which covers fields that have no check of
  // their own here.
  EXPECT_EQ(std::memcmp(&f.FontParams(), &g.FontParams(), sizeof(fontcache::TFontParams)), 0);
  EXPECT_EQ(f.XSpacing(), g.XSpacing());
  EXPECT_EQ(f.YOffset(), 2);
  EXPECT_EQ(f.Color(), 0x00FF00);
  // A new font with the default colour -1, so a colour copied from g would be noticed.
  TQuickFont h;
  h.AssignParams(g);
  EXPECT_EQ(h.Color(), -1);  // AssignParams leaves the colour
}

TEST(QuickFontParams, ItemHeightIsTheLineHeightPlusAnOddDistance) {
  EXPECT_EQ(TQuickFont::ItemHeightFor(10, 1), 25);
  EXPECT_EQ(TQuickFont::ItemHeightFor(12, 1), 31);
  EXPECT_EQ(TQuickFont::ItemHeightFor(12, 1.5), 12 + ((45 - 12) | 1));
  // Steps of 0.7 bring in fractional line heights, which are rounded before the distance is added.
  // A remainder of 1 also means the distance is positive, since a negative odd number leaves -1.
  for (double line = 5; line < 40; line += 0.7)
    EXPECT_EQ((TQuickFont::ItemHeightFor(line, 1.25) - std::lround(line)) % 2, 1) << line;
  TQuickFont f;
  f.SetName(L"P_Normal");
  const double line = f.LineHeight();
  ASSERT_GT(line, 0);
  EXPECT_EQ(f.ItemHeight(1), TQuickFont::ItemHeightFor(line, 1));
}

TEST(QuickFontPresets, NamesIgnoreCaseAndTheirParametersAreNotStored) {
  TQuickFont f;
  f.SetName(L"p_normal");
  const TQuickFont* preset = Preset(FindPreset(L"P_Normal"));
  ASSERT_NE(preset, nullptr);
  // The font takes on the preset's own spelling, not the one passed in.
  EXPECT_EQ(f.Name(), L"P_Normal");
  EXPECT_EQ(f.FileName(), preset->FileName());
  EXPECT_FLOAT_EQ(f.FontParams().Height, 11);
  EXPECT_TRUE(f.IsPreset());
  const vcl::TClassInfo& info = TQuickFont::StaticClass();
  // These values come from the preset, so only the name and the colour need to be written out with
  // the font.
  for (const char* name : {"Height", "Aspect", "Weight", "WeightAspect", "Italic", "Sharpness", "Filter",
                           "Hinting", "XSpacing", "YSpacing", "MaxXSpacing", "YOffset"}) {
    const vcl::TPropInfo* p = info.FindProperty(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_FALSE(p->IsStored(&f)) << name;
  }
  EXPECT_TRUE(info.FindProperty("Name")->IsStored(&f));
  EXPECT_TRUE(info.FindProperty("Color")->IsStored(&f));
  EXPECT_FALSE(info.FindProperty("Size")->IsStored(&f));

  TQuickFont plain;
  plain.SetName(L"somefile");
  EXPECT_FALSE(plain.IsPreset());
  // Without a preset behind the name, the height has to be stored, even at its default of 16.
  EXPECT_TRUE(info.FindProperty("Height")->IsStored(&plain));
}

// ---- File resolution ----------------------------------------------------------------

class FontFolderFixture : public ::testing::Test {
 protected:
  // Saves the folder list before replacing it with three empty temporary folders; a_, b_, c_ is
  // the order in the list, which the expected paths below depend on.
  void SetUp() override {
    saved_ = FontFolders();
    FontFolders().clear();
    for (auto* f : {&a_, &b_, &c_}) AddFontFolder(f->Path().substr(0, f->Path().size() - 1));  // no backslash
  }
  void TearDown() override { FontFolders() = saved_; }
  // The file stays empty and is closed at once: name resolution here needs it to exist, not to be
  // a real font.
  void Touch(const qftest::TTempFolder& folder, const wchar_t* name) {
    HANDLE h = CreateFileW((folder.Path() + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
  }
  std::vector<String> saved_;
  qftest::TTempFolder a_{L"fa"}, b_{L"fb"}, c_{L"fc"};
};

TEST_F(FontFolderFixture, SetNameResolvesThroughTheFolders) {
  ASSERT_EQ(FontFolders()[0], a_.Path());  // a backslash was added
  Touch(b_, L"inb.ttf");
  Touch(b_, L"inbc.ttf");
  Touch(c_, L"inbc.ttf");
  Touch(a_, L"ina.ttf");
  Touch(c_, L"inc.ttf");
  Touch(b_, L"open.otf");
  // The folders are tried from last to first, and the first one also supplies the answer when
  // nothing is found. "inbc" exists in b_ and c_, so c_ wins; "nowhere" ends as a path in a_ with
  // .ttf added.
  struct {
    const wchar_t* name;
    String expected;
  } cases[] = {
      {L"nowhere", a_.Path() + L"nowhere.ttf"},   // the last candidate: the first folder
      {L"ina", a_.Path() + L"ina.ttf"},
      {L"inb", b_.Path() + L"inb.ttf"},
      {L"inbc", c_.Path() + L"inbc.ttf"},         // from the last folder first
      {L"inc", c_.Path() + L"inc.ttf"},
      {L"open.otf", b_.Path() + L"open.otf"},     // an extension is kept
      {L"X:\\gone\\inb.ttf", b_.Path() + L"inb.ttf"},  // a missing folder falls back by bare name
  };
  for (const auto& c : cases) {
    TQuickFont f;
    f.SetName(c.name);
    EXPECT_EQ(f.FileName(), c.expected) << std::wstring(c.name);
    // The name stays as it was given, even where the file was found in a different folder.
    EXPECT_EQ(f.Name(), c.name);
  }
  const String full = b_.Path() + L"inb.ttf";
  TQuickFont f;
  // A full path to an existing file is taken as it is, with no search through the folders.
  f.SetName(full);
  EXPECT_EQ(f.FileName(), full);
}

TEST_F(FontFolderFixture, FaceNamesGoThroughTheSystemFontTable) {
  // Two entries go to the end of the shared table, and the resize below takes the last two off
  // again, so nothing else may be appended in between.
  SystemFonts().push_back({L"Vantor Test Face", L"vtf-regular.ttf", 0});
  SystemFonts().push_back({L"Vantor Test Face", L"vtf-bold.ttf", fsrBold});
  Touch(c_, L"vtf-regular.ttf");
  TQuickFont f;
  TChangeCounter counter;
  f.OnChange = vcl::MakeEvent<&TChangeCounter::Changed>(&counter);
  f.SetName(L"Vantor Test Face");
  // The new font has no bold or italic set, so the lookup asks for style 0 and gets the regular
  // file.
  EXPECT_EQ(f.FileName(), c_.Path() + L"vtf-regular.ttf");
  EXPECT_EQ(f.Name(), L"Vantor Test Face");
  EXPECT_EQ(counter.Count, 1);
  f.SetName(L"Vantor Test Face");  // the same file: no change
  EXPECT_EQ(counter.Count, 1);
  SystemFonts().resize(SystemFonts().size() - 2);
}

// ---- Measuring and drawing --------------------------------------------------------------

struct TInk {
  // An inside-out box: the first pixel replaces all four values, and Right < Left means that none
  // was found. Right and Bottom lie one past the last inked pixel.
  int Left = 1 << 30, Top = 1 << 30, Right = -(1 << 30), Bottom = -(1 << 30);
  bool Empty() const { return Right < Left; }
};

TInk InkOf(TDIB& dib) {
  TInk ink;
  for (int y = 0; y < dib.Height(); ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(dib.ScanLine(y));
    for (int x = 0; x < dib.Width(); ++x) {
      // Any non-zero word counts as ink, alpha included, so the bitmap must be cleared before the
      // draw being measured.
      if (row[x] == 0) continue;
      ink.Left = std::min(ink.Left, x), ink.Right = std::max(ink.Right, x + 1);
      ink.Top = std::min(ink.Top, y), ink.Bottom = std::max(ink.Bottom, y + 1);
    }
  }
  return ink;
}

void Clear(TDIB& dib) {
  // Goes through ScanLine row by row, so neither row order nor padding matters. Four bytes per
  // pixel limit it to 32-bit bitmaps.
  for (int y = 0; y < dib.Height(); ++y) std::memset(dib.ScanLine(y), 0, size_t(dib.Width()) * 4);
}

TEST(QuickFontDraw, DrawnInkLiesInsideTheMeasuredBox) {
  TDIB dib(300, 80, 32, true);
  const wchar_t* texts[] = {L"Threshold", L"-12.5 dB", L"Wy&gj", L"AVA"};
  for (const wchar_t* preset : {L"P_Normal", L"P_SmallBold", L"P_Large", L"P_DigitWheel", L"P_NormalLight"}) {
    TQuickFont f;
    f.SetName(preset);
    // The third character is L in P_Large alone among these names, so that preset is drawn with an
    // offset of 1.5 and the others with 0.
    f.SetYOffset(preset[2] == L'L' ? 1.5 : 0);
    for (const wchar_t* text : texts) {
      Clear(dib);
      // The fractional left edge makes glyphs start between pixels, where rounding errors in the
      // measured box would show.
      TQFRect layout{20.25, 10, 280, 70};
      f.DrawText(dib, text, 256, 0xFFFFFF, 0x8000, layout);
      const TInk ink = InkOf(dib);
      ASSERT_FALSE(ink.Empty()) << std::wstring(preset) << " " << text;
      // A copy, because the measuring call overwrites its rectangle and the original left edge is
      // needed further down.
      TQFRect box = layout;
      f.DrawText(dib, text, 256, 0, 0x8000 | qfMeasureInk, box);
      EXPECT_LE(box.Left, ink.Left + 1e-9) << std::wstring(preset) << " " << text;
      EXPECT_LE(box.Top, ink.Top + 1e-9);
      EXPECT_GE(box.Right, ink.Right - 1e-9);
      EXPECT_GE(box.Bottom, ink.Bottom - 1e-9);
      // The ink counts whole pixels while the box has fractional edges, hence a slack of under 2
      // pixels in width.
      EXPECT_LT(box.Right - box.Left, ink.Right - ink.Left + 2);  // and tight

      int w = 0, h = 0;
      f.TextExtent(text, 0x8000, w, h);
      // The text extent is a layout width in whole pixels; ink may reach at most one pixel beyond
      // it.
      EXPECT_GE(layout.Left + w + 1, ink.Right) << std::wstring(preset) << " " << text;
      EXPECT_GE(h, std::lround(f.LineHeight()) - 1);
    }
  }
}

TEST(QuickFontDraw, OpacityZeroDrawsNothingButStillMeasures) {
  TDIB dib(100, 30, 32, true);
  Clear(dib);
  TQuickFont f;
  f.SetName(L"P_Normal");
  TQFRect r{0, 0, 100, 30};
  f.DrawText(dib, L"Gain", 0, 0xFFFFFF, 0x8000, r);
  EXPECT_TRUE(InkOf(dib).Empty());
  f.DrawText(dib, L"Gain", 0, 0xFFFFFF, 0x8000 | qfMeasureLayout, r);
  EXPECT_GT(r.Right - r.Left, 10);
  EXPECT_GT(r.Bottom - r.Top, 5);
}

TEST(QuickFontDraw, AlignmentEllipsisAndWrapFlags) {
  TDIB dib(200, 60, 32, true);
  TQuickFont f;
  f.SetName(L"P_Normal");
  // The rectangle comes in by value, so the const boxes below serve several draws. Clearing first
  // keeps earlier ink out of the result.
  auto draw = [&](const wchar_t* text, uint32_t flags, TQFRect r) {
    Clear(dib);
    f.DrawText(dib, text, 256, 0xFFFFFF, flags | 0x8000, r);
    return InkOf(dib);
  };
  const TQFRect box{10, 5, 190, 55};
  // The low flag values choose the alignment: 0 left, 1 right, 2 centre. The box runs from 10 to
  // 190, so its middle is 100.
  const TInk left = draw(L"Ratio", 0, box), right = draw(L"Ratio", 1, box), centre = draw(L"Ratio", 2, box);
  EXPECT_LE(left.Left, 12);
  EXPECT_GE(right.Right, 188);
  EXPECT_LE(right.Right, 190);
  EXPECT_NEAR((centre.Left + centre.Right) / 2.0, 100, 2);
  EXPECT_NEAR(left.Right - left.Left, right.Right - right.Left, 1);  // sub-pixel placement
  const TInk vcentre = draw(L"Ratio", 24, box);
  EXPECT_GT(vcentre.Top, left.Top + 5);

  const wchar_t* longText = L"A caption far too long for its narrow box";
  const TQFRect narrow{10, 5, 80, 55};
  const TInk cut = draw(longText, 64, narrow);
  EXPECT_LE(cut.Right, 80);
  // The control case: the same text without a flag does overrun 80, so the limits checked around
  // it are really the work of the flags.
  const TInk whole = draw(longText, 0, narrow);
  EXPECT_GT(whole.Right, 80);  // without the flag it runs out of the box
  const TInk clipped = draw(longText, qfClipToRect, narrow);
  EXPECT_LE(clipped.Right, 80);

  const TInk wrapped = draw(longText, 2048, narrow);
  EXPECT_LE(wrapped.Right, 80);
  // Ink taller than two line heights means the text broke into at least three lines.
  EXPECT_GT(wrapped.Bottom - wrapped.Top, 2 * f.LineHeight());

  // The clip flag with an empty intersection: nothing drawn, a measure gives zero.
  TQFRect outside{300, 5, 400, 30};
  // The rectangle starts at 300 in a bitmap 200 wide, so nothing is left to draw on. The clip
  // rectangle must be restored on this path too.
  f.DrawText(dib, L"x", 256, 0xFFFFFF, qfClipToRect | qfMeasureLayout, outside);
  EXPECT_EQ(outside.Right, 0);
  EXPECT_EQ(dib.GetClipRect(), TRect(0, 0, 200, 60));  // restored
}

TEST(QuickFontDraw, DrawTextRectRoundsTheMeasureBack) {
  TDIB dib(100, 40, 32, true);
  TQuickFont f;
  f.SetName(L"P_Normal");
  TRect r(3, 4, 100, 40);
  f.DrawTextRect(dib, L"Attack", 256, 0, qfMeasureLayout, r);
  EXPECT_EQ(r.Left, 3);
  EXPECT_EQ(r.Top, 4);
  double w = 0, h = 0;
  f.TextExtentF(L"Attack", 0, w, h);
  // The rectangle holds whole pixels and the extent is fractional, so they may differ by up to 1.
  EXPECT_NEAR(r.Width(), w, 1);
}

TEST(QuickFontFramework, AssignFromFontPicksPresets) {
  // A preset brings its own height, so the result can differ from the pixels asked for: Tahoma at
  // 10 becomes P_Small at 9. "Segoe UI" is not replaced and keeps both its name and its height of
  // 14.
  struct {
    const wchar_t* face;
    int pixels;
    bool bold;
    const wchar_t* name;
    double height;
  } cases[] = {
      {L"Tahoma", 9, true, L"P_SmallBold", 9},    {L"Tahoma", 10, false, L"P_Small", 9},
      {L"Tahoma", 12, true, L"P_Normal", 11},     {L"MS Sans Serif", 16, false, L"P_Normal", 11},
      {L"Arial", 12, true, L"P_NormalBold", 11},  {L"Arial", 10, false, L"segoeui", 9},
      {L"Arial", 12, false, L"segoeui", 13},      {L"Segoe UI", 14, false, L"Segoe UI", 14},
  };
  for (const auto& c : cases) {
    vcl::TFont font;
    font.SetName(c.face);
    // A negative height asks for the character height; a positive one would mean the cell height,
    // which includes the internal leading.
    font.SetHeight(-c.pixels);
    font.SetStyle(c.bold ? vcl::TFontStyles{vcl::fsBold} : vcl::TFontStyles{});
    font.SetColor(0x0000FF);
    TQuickFont q;
    q.AssignFromFont(font);
    EXPECT_EQ(q.Name(), c.name) << std::wstring(c.face) << " " << c.pixels;
    EXPECT_DOUBLE_EQ(q.Height(), c.height) << std::wstring(c.face) << " " << c.pixels;
    EXPECT_EQ(q.Color(), 0x0000FF);
  }
  vcl::TFont italic;
  italic.SetName(L"Courier");
  italic.SetHeight(-15);
  italic.SetStyle(vcl::TFontStyles{vcl::fsItalic});
  TQuickFont q;
  q.AssignFromFont(italic);
  EXPECT_FLOAT_EQ(q.FontParams().Italic, 0.5);
  EXPECT_FLOAT_EQ(q.FontParams().Aspect, 0.96f);

  TQuickFont named;
  named.SetName(L"P_Small");
  vcl::TFont red;
  red.SetColor(0x0000FF);
  // The control's font hands over its colour here, but its face must not displace a preset name.
  named.UpdateFromControlFont(&red);
  EXPECT_EQ(named.Name(), L"P_Small");
  EXPECT_EQ(named.Color(), 0x0000FF);
  // Null has to be accepted; getting past this call is the whole check.
  named.UpdateFromControlFont(nullptr);
}

// ---- Timing -------------------------------------------------------------------------

TEST(QuickFontTiming, FramePeriodSources) {
  // The sign tells the source: positive from the composition rate, negative from the display mode.
  // One extra frame at 60 Hz gives 2 * 1000 / 60 = 33. At 144 Hz a frame is 6 ms in whole numbers,
  // doubled to 12. A display mode of 144 is halved first, so 1000 / 72 gives 13.
  struct {
    int frames;
    bool composition;
    uint32_t num, den;
    int rate, expected;
  } cases[] = {
      {0, true, 60, 1, 0, 16},     {0, true, 144, 1, 0, 12},    // doubled while below 8
      {1, true, 60, 1, 0, 33},     {0, true, 30, 1, 60, -16},   // above 20: the display mode
      {0, false, 0, 0, 60, -16},   {0, false, 0, 0, 144, -13},  // 144 Hz halved to 72
      {0, false, 0, 0, 0, -16},    {0, false, 0, 0, 1, -16},    // unknown rate: 60 Hz
      {2, false, 0, 0, 0, -49},    {0, true, 0, 0, 75, -13},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FramePeriodFrom(c.frames, c.composition, c.num, c.den, c.rate), c.expected)
        << c.frames << " " << c.num << "/" << c.den << " " << c.rate;
  // The real period depends on the machine, so only a result of 0 is ruled out.
  EXPECT_NE(FramePeriod(0), 0);
}

struct TClient {
  int Calls = 0;
  // Static, because the timer takes a plain function pointer; the object comes back through the
  // data argument.
  static void __stdcall Tick(void* data) { ++static_cast<TClient*>(data)->Calls; }
  static void __stdcall Other(void*) {}
};

TEST(QuickFontTiming, StartAnimationRegistersOnceAndCallsOnce) {
  ASSERT_NE(SharedAnimTimer(), nullptr);
  TClient client;
  // True asks for one immediate call on registering. The callback and its data together identify a
  // registration, so repeating the pair succeeds without another call.
  EXPECT_TRUE(StartAnimation(true, &TClient::Tick, &client));
  EXPECT_EQ(client.Calls, 1);
  EXPECT_TRUE(StartAnimation(true, &TClient::Tick, &client));  // registered already: no call
  EXPECT_EQ(client.Calls, 1);
  TClient quiet;
  EXPECT_TRUE(StartAnimation(false, &TClient::Tick, &quiet));
  EXPECT_EQ(quiet.Calls, 0);
  EXPECT_FALSE(StartAnimation(true, nullptr, &client));
  // The same data with another callback is a registration of its own, and it survives when Tick is
  // stopped below.
  EXPECT_TRUE(StartAnimation(false, &TClient::Other, &client));
  EXPECT_TRUE(StopAnimation(&TClient::Tick, &client));
  // Stopping answers true only if something was removed, so a second stop of the same pair gives
  // false.
  EXPECT_FALSE(StopAnimation(&TClient::Tick, &client));
  EXPECT_TRUE(StopAnimations(&client));  // Other remained
  EXPECT_FALSE(StopAnimations(&client));
  // The clients live on the stack, so they must be unregistered before the test returns, or the
  // timer would keep their dead addresses.
  EXPECT_TRUE(StopAnimations(&quiet));
  EXPECT_GT(SharedAnimTimer()->Ops->GetPeriod(SharedAnimTimer()), 0);
}

// ---- Library ----------------------------------------------------------------------------

TEST(QuickFontLibrary, BindsTheExportsByName) {
  ASSERT_TRUE(LoadFontCache());
  EXPECT_NE(FontCache().AcquireFont, nullptr);
  EXPECT_NE(FontCache().AcquireSharedAnimTimer, nullptr);
  EXPECT_NE(FontCache().CleanUp, nullptr);
  EXPECT_NE(FontCache().GetStats, nullptr);
  // A successful load has to stay silent.
  EXPECT_EQ(qftest::MessageCount(), 0);
}

TEST(QuickFontLibrary, AMissingLibraryIsReportedOnceAndFontsStaySilent) {
  // The presets are fonts as well and may hold handles from the library, so they go before it is
  // unloaded.
  ClearPresets();
  UnloadFontCache();
  EXPECT_FALSE(LoadFontCache(L"NoSuchFontCacheLibrary.dll"));
  // A second attempt fails again but adds no message.
  EXPECT_FALSE(LoadFontCache(L"NoSuchFontCacheLibrary.dll"));
  EXPECT_EQ(qftest::MessageCount(), 1);
  EXPECT_EQ(qftest::LastMessage(), std::wstring(FontCacheMissingText) + L"|" + FontCacheMissingCaption);
  EXPECT_EQ(FontCache().AcquireFont, nullptr);
  TQuickFont f;
  TDIB dib(40, 20, 32, true);
  Clear(dib);
  TQFRect r{0, 0, 40, 20};
  f.DrawText(dib, L"x", 256, 0xFFFFFF, 0, r);
  EXPECT_TRUE(InkOf(dib).Empty());
  // Non-zero start values show that TextExtent writes zeros and does not just leave its outputs
  // alone.
  int w = 7, h = 7;
  f.TextExtent(L"x", 0, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(f.LineHeight(), 0);
  // The refusal must come before any call, because Tick would treat the font behind this pointer
  // as a TClient.
  EXPECT_FALSE(StartAnimation(true, &TClient::Tick, &f));

  // Unloading does not reset the memory of the message having been shown.
  UnloadFontCache();
  EXPECT_FALSE(LoadFontCache(L"NoSuchFontCacheLibrary.dll"));
  EXPECT_EQ(qftest::MessageCount(), 1);  // once per process
  UnloadFontCache();
  // Brings the real library back for whatever runs later in this process. The font that stayed
  // silent above then works again once it is given a name.
  ASSERT_TRUE(LoadFontCache());
  f.SetName(L"P_Normal");  // the presets come back on demand
  EXPECT_GT(f.LineHeight(), 0);
}

}  // namespace

namespace {
// Registers the environment while globals are being initialised, before the tests start. The
// framework takes ownership, so the pointer must not be deleted; the variable exists only to make
// the call happen.
const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new qftest::TUnits);
}
