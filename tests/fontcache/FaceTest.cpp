// Font files as hostile input: the TrueType checks before stb_truetype, the .cvfont
// reader, and what faces report for good files.
#include <gtest/gtest.h>

#include <functional>

#include "companions/fontcache/CvFontFormat.h"
#include "companions/fontcache/Face_p.h"
#include "companions/fontcache/SfntCheck_p.h"
#include "tests/fontcache/TestFonts.h"

using namespace fontcache;
using fctest::TBuiltFont;

namespace {

// The result is dereferenced straight away in these tests, even for refused bytes, so they rely on
// LoadFace returning a face object every time; Loaded() tells a refused file from a good one.
std::shared_ptr<const TFace> Load(const std::vector<uint8_t>& bytes, std::string* why = nullptr) {
  return LoadFace(bytes, why);
}

// Every glyph of the face, by outline, advance and character lookups: none may crash.
void TouchEverything(const TFace& f) {
  // One outline object is reused for all glyphs, so each call also meets whatever the previous
  // glyph left in it.
  TOutline o;
  // Two indices past the end are tried on purpose. With a glyph count of 0, as an empty face may
  // report, the body still runs for glyphs 0 and 1.
  for (uint32_t g = 0; g < f.GlyphCount() + 2; ++g) {
    f.Outline(g, o);
    f.Advance(g);
    f.Kerning(g, g + 1);
  }
  // The values sit on borders: the last 16-bit code, the first beyond it, the last Unicode code
  // point, and a number that is no code point. Results are ignored; getting through is the check.
  for (uint32_t cp : {0u, 32u, 65u, 0xFFFFu, 0x10000u, 0x10FFFFu, 0xFFFFFFFFu}) f.GlyphIndex(cp);
}

TEST(TrueTypeFace, StandardFixtureLoads) {
  TBuiltFont font = fctest::StandardTestFont();
  std::string why;
  auto face = Load(font.bytes, &why);
  ASSERT_TRUE(face->Loaded()) << why;
  EXPECT_EQ(face->GlyphCount(), 7u);
  EXPECT_EQ(face->GlyphIndex('H'), 1u);
  EXPECT_EQ(face->GlyphIndex('C'), 6u);
  // A character the font does not map gives glyph 0, the missing glyph.
  EXPECT_EQ(face->GlyphIndex('z'), 0u);
  EXPECT_FLOAT_EQ(face->Advance(1), 700);
  EXPECT_FLOAT_EQ(face->Kerning(3, 4), -150);
  // Kerning depends on order: the pair (3, 4) is in the table, the reversed pair is not and gives
  // 0.
  EXPECT_FLOAT_EQ(face->Kerning(4, 3), 0);
  EXPECT_FLOAT_EQ(face->Metrics().ascent, 800);
  EXPECT_FLOAT_EQ(face->Metrics().descent, 200);
  TOutline o;
  ASSERT_TRUE(face->Outline(6, o));  // composite: H then o moved by 700
  EXPECT_EQ(o.contourEnds.size(), 5u);
  TBox box = o.ControlBox();
  EXPECT_FLOAT_EQ(box.left, 100);
  // The component's move must reach the points: a right edge of 1250 is 700 plus the 550 where the
  // second component ends on its own.
  EXPECT_FLOAT_EQ(box.right, 1250);
}

TEST(TrueTypeFace, RealFontsLoadWithMetricsAndKerning) {
  for (const std::string& path : {fctest::OpenSansPath(), fctest::LiberationSansPath()}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes)) << path;
    std::string why;
    auto face = Load(bytes, &why);
    ASSERT_TRUE(face->Loaded()) << path << ": " << why;
    EXPECT_GT(face->GlyphCount(), 200u);
    const TFaceMetrics& m = face->Metrics();
    EXPECT_GT(m.ascent, m.xHeight);
    EXPECT_GT(m.capHeight, m.xHeight);
    uint32_t a = face->GlyphIndex('A'), v = face->GlyphIndex('V');
    EXPECT_LT(face->Kerning(a, v), 0) << path;
    TOutline o;
    EXPECT_TRUE(face->Outline(face->GlyphIndex('g'), o));
    EXPECT_GT(o.contourEnds.size(), 0u);
    TouchEverything(*face);
  }
}

// One damaged field at a time. The face either refuses the file (empty face) or keeps
// the damage away from the reader; either way nothing crashes.
struct TDamage {
  const char* what;
  std::function<void(TBuiltFont&)> apply;
  // True expects an empty face from the whole load.
  bool fileRefused;  // else: the file loads and `glyphBad` glyph draws empty
  // -1 skips the glyph check, for refused files and for damage that belongs to no single glyph.
  int glyphBad;
};

// Damage to the directory, the header tables or cmap refuses the file, because every lookup
// depends on them. Damage inside one glyph costs only that glyph, and a bad kern table costs only
// the kerning.
TEST(TrueTypeFace, DamagedFilesAreRefusedOrContained) {
  // Offsets follow the TrueType layout. 400 directory entries would need 12 + 16 * 400 = 6412
  // bytes. Glyph data has a 10-byte header, so + 10 is the first contour end point, or the first
  // component's flags in a composite. That component takes 8 bytes, which puts the second at 18
  // and its x move at 18 + 4; 32700 plus a right edge of 550 is 33250, above the 16-bit limit of
  // 32767.
  const std::vector<TDamage> cases = {
      {"table directory runs past the end", [](TBuiltFont& f) { f.Put16(4, 400); }, true, -1},
      {"table outside the file", [](TBuiltFont& f) { f.Put32(12 + 16 * 0 + 8, 0x7FFFFF00); }, true, -1},
      {"no glyf table (CFF-style)", [](TBuiltFont& f) { f.Put32(0, 0x4F54544F); }, true, -1},
      {"units per em zero", [](TBuiltFont& f) { f.Put16(f.Table("head") + 18, 0); }, true, -1},
      {"loca format 2", [](TBuiltFont& f) { f.Put16(f.Table("head") + 50, 2); }, true, -1},
      {"glyph count past loca", [](TBuiltFont& f) { f.Put16(f.Table("maxp") + 4, 5000); }, true, -1},
      {"no horizontal metrics", [](TBuiltFont& f) { f.Put16(f.Table("hhea") + 34, 0); }, true, -1},
      {"cmap records past the table", [](TBuiltFont& f) { f.Put16(f.Table("cmap") + 2, 900); }, true, -1},
      {"cmap subtable offset outside", [](TBuiltFont& f) { f.Put32(f.Table("cmap") + 8, 0xFFFFFF0); }, true, -1},
      {"format 4 segment count too large", [](TBuiltFont& f) { f.Put16(f.Table("cmap") + 12 + 6, 2000); }, true, -1},
      {"format 4 range offset outside",
       [](TBuiltFont& f) {
         // The cmap header (4 bytes) and one encoding record (8) come before the subtable, hence
         // 12. segX2 is twice the segment count, so 14 means seven segments.
         uint32_t sub = f.Table("cmap") + 12, segX2 = 14;
         // Range offsets follow 14 header bytes, the end codes, 2 bytes of padding, the start
         // codes and the deltas: 16 + 3 * 14 = 58 bytes into the subtable.
         f.Put16(sub + 16 + 3 * segX2, 0x7FF0);
       },
       true, -1},
      {"loca points past glyf",
       [](TBuiltFont& f) { f.Put32(f.Table("loca") + 4 * 2, 0x00FFFFFF); }, false, 1},
      {"contour end points decreasing",
       [](TBuiltFont& f) { f.Put16(f.glyphOffsets[1] + 10 + 2, 1); }, false, 1},
      {"point count beyond the glyph data",
       [](TBuiltFont& f) { f.Put16(f.glyphOffsets[1] + 10 + 4, 5000); }, false, 1},
      {"instruction length beyond the glyph",
       [](TBuiltFont& f) { f.Put16(f.glyphOffsets[2] + 10 + 4, 0xFFFF); }, false, 2},
      {"composite refers to itself",
       [](TBuiltFont& f) { f.Put16(f.glyphOffsets[6] + 10 + 2, 6); }, false, 6},
      {"composite component out of range",
       [](TBuiltFont& f) { f.Put16(f.glyphOffsets[6] + 10 + 2, 900); }, false, 6},
      {"composite moved beyond 16-bit coordinates",
       [](TBuiltFont& f) { f.Put16(f.glyphOffsets[6] + 18 + 4, 32700); }, false, 6},
      {"composite anchored by points",
       [](TBuiltFont& f) { f.Put16(f.glyphOffsets[6] + 10, 0x0021); }, false, 6},
      {"kern pair count beyond the table",
       [](TBuiltFont& f) { f.Put16(f.Table("kern") + 10, 9000); }, false, -1},
  };
  for (const TDamage& d : cases) {
    SCOPED_TRACE(d.what);
    // A fresh font for each case keeps damages from adding up.
    TBuiltFont font = fctest::StandardTestFont();
    d.apply(font);
    auto face = Load(font.bytes);
    EXPECT_EQ(face->Loaded(), !d.fileRefused);
    // Refused faces are exercised too, since callers may still query an empty face.
    TouchEverything(*face);
    if (d.glyphBad >= 0) {
      TOutline o;
      EXPECT_FALSE(face->Outline(uint32_t(d.glyphBad), o));
      // A composite can fail at its second component, after the first was read; nothing of the
      // first may remain in the outline.
      EXPECT_TRUE(o.Empty());
      // No case alters glyph 3's data or its loca entries. Glyph 2 would not do here: the damaged
      // loca entry 2 ends glyph 1 and also starts glyph 2.
      EXPECT_TRUE(face->Outline(3, o));  // other glyphs are unaffected
    }
  }
}

TEST(TrueTypeFace, DamagedKernTableIsIgnored) {
  TBuiltFont font = fctest::StandardTestFont();
  // The pair count follows the 4-byte table header and 6 bytes of subtable header. 9000 pairs of 6
  // bytes would need 54000 bytes.
  font.Put16(font.Table("kern") + 10, 9000);
  auto face = Load(font.bytes);
  ASSERT_TRUE(face->Loaded());
  // The undamaged fixture gives -150 for this pair, so 0 shows that the table was dropped as a
  // whole.
  EXPECT_FLOAT_EQ(face->Kerning(3, 4), 0);
}

// These three fields can be derived from the segment count, so wrong values do not refuse the
// file. stb_truetype steers its search by them, and using these would take it far outside the
// table. For seven segments the right values are 8, 2 and 6.
TEST(TrueTypeFace, WrongSearchHeaderIsRepaired) {
  TBuiltFont font = fctest::StandardTestFont();
  uint32_t sub = font.Table("cmap") + 12;
  font.Put16(sub + 8, 0xFFFE);  // searchRange
  font.Put16(sub + 10, 15);     // entrySelector
  font.Put16(sub + 12, 0xFFFE); // rangeShift
  auto face = Load(font.bytes);
  ASSERT_TRUE(face->Loaded());
  EXPECT_EQ(face->GlyphIndex('V'), 4u);
  // A missing character must end the search properly as well, not only a present one.
  EXPECT_EQ(face->GlyphIndex(0xFFF0), 0u);
}

TEST(TrueTypeFace, EveryTruncationIsSafe) {
  TBuiltFont font = fctest::StandardTestFont();
  // The step of 7 is odd, so cuts fall on even and odd offsets, also in the middle of 16-bit
  // fields. Length 0 is included, the full length is not.
  for (size_t len = 0; len < font.bytes.size(); len += 7) {
    std::vector<uint8_t> cut(font.bytes.begin(), font.bytes.begin() + len);
    // The temporary pointer keeps the face alive until the call returns. Whether a cut file loads
    // is left open.
    TouchEverything(*Load(cut));
  }
}

TEST(TrueTypeFace, CollectionUsesItsFirstFace) {
  TBuiltFont font = fctest::StandardTestFont();
  // Tag, version 1.0, one font, and that font's offset: 16 bytes, so the font follows directly.
  std::vector<uint8_t> ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16};
  // Table offsets in a collection count from the start of the file.
  TBuiltFont moved = font;
  uint16_t count = uint16_t(moved.bytes[4] << 8 | moved.bytes[5]);
  for (uint16_t i = 0; i < count; ++i) {
    uint32_t at = 12 + 16 * i + 8;
    uint32_t off = uint32_t(moved.bytes[at]) << 24 | moved.bytes[at + 1] << 16 | moved.bytes[at + 2] << 8 | moved.bytes[at + 3];
    // Without this shift each table would be looked for 16 bytes too early.
    moved.Put32(at, off + 16);
  }
  ttc.insert(ttc.end(), moved.bytes.begin(), moved.bytes.end());
  auto face = Load(ttc);
  ASSERT_TRUE(face->Loaded());
  EXPECT_EQ(face->GlyphIndex('A'), 3u);
}

// ---- .cvfont ----------------------------------------------------------------------

TCvFont SmallCvFont() {
  TCvFont f;
  f.unitsPerEm = 1024;
  f.ascent = 832, f.descent = 192, f.xHeight = 512, f.capHeight = 704;
  TCvGlyph a;
  a.codepoint = 'a';
  a.advance = 1024;
  a.path = {{'M', {100, 100}}, {'L', {900, 100}}, {'L', {500, 800}}, {'Z', {}}};
  TCvGlyph b;
  b.codepoint = 0x1F600;
  b.advance = 512;
  // Clearing the flags turns grid fitting off for this glyph; the other keeps its default flags,
  // and the read-back test expects the two to differ.
  b.flags = 0;
  b.path = {{'M', {0, 0}}, {'Q', {256, 512, 512, 0}}, {'C', {400, -100, 100, -100, 0, 0}}, {'Z', {}}};
  f.glyphs = {b, a};  // unsorted on purpose
  return f;
}

TEST(CvFont, WritesAndReadsBack) {
  std::vector<uint8_t> bytes;
  std::string why;
  ASSERT_TRUE(WriteCvFont(SmallCvFont(), bytes, &why)) << why;
  TCvFont back;
  ASSERT_TRUE(ReadCvFont(bytes.data(), bytes.size(), back, &why)) << why;
  ASSERT_EQ(back.glyphs.size(), 2u);
  // Glyphs come back in ascending code point order although the font was built the other way
  // round.
  EXPECT_EQ(back.glyphs[0].codepoint, uint32_t('a'));
  EXPECT_EQ(back.glyphs[1].codepoint, 0x1F600u);
  EXPECT_EQ(back.glyphs[1].path.size(), 4u);
  EXPECT_EQ(back.glyphs[1].path[2].v[4], 0);
  EXPECT_EQ(back.ascent, 832);

  // LoadFace gets only bytes, no file name, so it must recognise the format from the content.
  auto face = Load(bytes, &why);
  ASSERT_TRUE(face->Loaded()) << why;
  EXPECT_TRUE(face->IsGlyphFont());
  // Index 0 stays reserved for missing characters, even though 'a' is the first glyph in the file.
  EXPECT_NE(face->GlyphIndex('a'), 0u);
  EXPECT_EQ(face->GlyphIndex('b'), 0u);
  EXPECT_TRUE(face->GridFitted(face->GlyphIndex('a')));
  EXPECT_FALSE(face->GridFitted(face->GlyphIndex(0x1F600)));
  TOutline o;
  ASSERT_TRUE(face->Outline(face->GlyphIndex(0x1F600), o));
  EXPECT_EQ(o.points.size(), 5u);  // start, quad control, end, two cubic controls (the end is the start)
}

TEST(CvFont, WriterRefusesDuplicatesAndBadCommands) {
  TCvFont f = SmallCvFont();
  f.glyphs.push_back(f.glyphs[1]);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(WriteCvFont(f, bytes));
  // Starting again from a good font makes the unknown command the only reason left for refusal.
  f = SmallCvFont();
  f.glyphs[0].path.push_back({'X', {}});
  EXPECT_FALSE(WriteCvFont(f, bytes));
}

TEST(CvFont, DamagedFilesAreRefused) {
  std::vector<uint8_t> good;
  ASSERT_TRUE(WriteCvFont(SmallCvFont(), good));
  // The .cvfont numbers are little-endian, unlike those in TrueType files.
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  // Reseals the checksum so that the structural checks are what refuses.
  auto reseal = [&](std::vector<uint8_t>& b) {
    // The checksum is computed with its own field set to zero, so the field must be cleared before
    // the sum is taken.
    put32(b, 36, 0);
    put32(b, 36, Crc32(b.data(), b.size()));
  };
  struct TCase {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
  };
  // The header takes 40 bytes and the glyph records follow, each starting with its code point.
  // Raising the first to 0x20000 puts it above the second, 0x1F600, which breaks the ascending
  // order.
  const std::vector<TCase> cases = {
      {"flipped byte (checksum)", [](std::vector<uint8_t>& b) { b[b.size() - 3] ^= 0x40; }},
      {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() - 5); }},
      {"header only", [](std::vector<uint8_t>& b) { b.resize(40); }},
      {"version", [&](std::vector<uint8_t>& b) { b[4] = 9; reseal(b); }},
      {"glyph count", [&](std::vector<uint8_t>& b) { put32(b, 20, 0x7FFFFFFF); reseal(b); }},
      {"path range", [&](std::vector<uint8_t>& b) { put32(b, 40 + 12, 0x10000); reseal(b); }},
      {"glyph order", [&](std::vector<uint8_t>& b) { put32(b, 40, 0x20000); reseal(b); }},
      {"unknown command", [&](std::vector<uint8_t>& b) {
         // Two bytes of the offset are enough because this small file's paths start well below
         // 65536.
         uint32_t paths = b[28] | b[29] << 8;
         b[paths] = 'X';
         reseal(b);
       }},
      {"edge without start", [&](std::vector<uint8_t>& b) {
         uint32_t paths = b[28] | b[29] << 8;
         // 'L' takes one point just like the 'M' it replaces, so the path still parses and only
         // the missing start is wrong.
         b[paths] = 'L';
         reseal(b);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good;
    c.apply(bytes);
    TCvFont f;
    EXPECT_FALSE(ReadCvFont(bytes.data(), bytes.size(), f));
    // The loader must refuse what the reader refuses, and not let the bytes pass as another
    // format.
    auto face = Load(bytes);
    EXPECT_FALSE(face->Loaded());
    TouchEverything(*face);
  }
}

TEST(FaceLoading, MissingAndEmptyFilesGiveEmptyFaces) {
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(ReadFileBytes(fctest::TempPath("does-not-exist.ttf"), bytes));
  EXPECT_FALSE(Load({})->Loaded());
  // Four bytes are far short of the 40-byte header, so the length must be checked before any
  // header field is read.
  EXPECT_FALSE(Load({'C', 'V', 'F', 'T'})->Loaded());
  EXPECT_FALSE(Load(std::vector<uint8_t>(5000, 0xFF))->Loaded());
}

}  // namespace
