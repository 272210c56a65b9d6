// The image strip that buttons share: its default cell size follows the bitmap, it
// rescales with the display density and survives form files.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/BmpLists.h"
#include "vcl/Filer.h"

namespace vantor {
namespace {

void Paint(TDIB& d) {
  for (int y = 0; y < d.Height(); ++y)
    for (int x = 0; x < d.Width(); ++x) d.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 7 + y * 131));
}

TEST(DIBmpList, TheDefaultSizeFollowsTheCellsOfANonEmptyBitmap) {
  TDIBmpList list(nullptr);
  EXPECT_EQ(list.DefaultWidth(), 0);
  TDIBmp strip(60, 20, 32);
  strip.SetCVCount(3);
  list.SetGlyph(&strip);
  EXPECT_EQ(list.Glyph()->Width(), 60);
  EXPECT_NE(list.Glyph(), &strip) << "the list keeps its own bitmap";
  EXPECT_EQ(list.DefaultWidth(), 20);
  EXPECT_EQ(list.DefaultHeight(), 20);
  struct Case {
    int cvCount, width;
  };
  for (const Case& c : {Case{4, 15}, Case{-12, 12}, Case{1, 60}}) {
    list.Glyph()->SetCVCount(c.cvCount);
    EXPECT_EQ(list.DefaultWidth(), c.width) << c.cvCount;
  }
  // An empty bitmap keeps the last size.
  TDIBmp empty;
  list.SetGlyph(&empty);
  EXPECT_TRUE(list.Glyph()->Empty());
  EXPECT_EQ(list.DefaultWidth(), 60);
  EXPECT_EQ(list.DefaultHeight(), 20);
  list.SetGlyph(nullptr);
  EXPECT_EQ(list.DefaultWidth(), 60);
}

TEST(DIBmpList, ScalingForADensityScalesEveryCell) {
  TDIBmpList list(nullptr);
  TDIBmp strip(40, 16, 32);
  strip.SetCVCount(2);
  Paint(strip);
  list.SetGlyph(&strip);
  list.SetPixelsPerInch(144);
  EXPECT_EQ(list.Glyph()->Width(), 60);
  EXPECT_EQ(list.Glyph()->Height(), 24);
  EXPECT_EQ(list.DefaultWidth(), 30);
  EXPECT_EQ(list.DefaultHeight(), 24);
  list.SetPixelsPerInch(144);  // the same density again changes nothing
  EXPECT_EQ(list.Glyph()->Width(), 60);
}

TEST(DIBmpList, FormFilesCarryTheStripAndAStoredSizeWins) {
  TDIBmpList a(nullptr);
  a.SetName(L"Strip");
  TDIBmp strip(30, 10, 32);
  strip.SetCVCount(3);
  Paint(strip);
  a.SetGlyph(&strip);
  a.SetDefaultWidth(12);  // chosen by hand after the glyph
  const std::string text = vcl::WriteComponentText(&a);
  EXPECT_NE(text.find("Glyph.DIB"), std::string::npos) << text;
  EXPECT_NE(text.find("DefaultHeight = 10"), std::string::npos) << text;
  TDIBmpList b(nullptr);
  vcl::ReadComponentText(text, &b);
  EXPECT_EQ(b.Glyph()->Width(), 30);
  EXPECT_EQ(b.Glyph()->CVCount(), 3);
  EXPECT_EQ(b.Glyph()->GetPixel(17, 3), strip.GetPixel(17, 3));
  EXPECT_EQ(b.DefaultWidth(), 12);
  EXPECT_EQ(b.DefaultHeight(), 10);
  // A list without a bitmap still stores its size (no defaults).
  TDIBmpList c(nullptr);
  c.SetName(L"Bare");
  const std::string bare = vcl::WriteComponentText(&c);
  EXPECT_NE(bare.find("DefaultWidth = 0"), std::string::npos) << bare;
  EXPECT_EQ(bare.find("Glyph"), std::string::npos) << bare;
}

}  // namespace
}  // namespace vantor
