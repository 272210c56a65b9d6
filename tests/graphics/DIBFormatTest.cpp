// Pixel formats, row conversions between depths and colour reduction.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/DIBFormat.h"

namespace vantor {
namespace {

TEST(DIBPixelFormat, FromBitsGivesMasksShiftsAndLosses) {
  struct TCase {
    int R, G, B;
    int32_t RMask, GMask, BMask, RShift, GShift, BShift;
  };
  const TCase cases[] = {
      {8, 8, 8, 0xFF0000, 0xFF00, 0xFF, 16, 8, 0},
      {5, 5, 5, 0x7C00, 0x3E0, 0x1F, 7, 2, 3},
      {5, 6, 5, 0xF800, 0x7E0, 0x1F, 8, 3, 3},
      {1, 1, 1, 0x4, 0x2, 0x1, -5, -6, 7},
  };
  for (const TCase& c : cases) {
    const TDIBPixelFormat f = TDIBPixelFormat::FromBits(c.R, c.G, c.B);
    EXPECT_EQ(c.RMask, f.RedMask);
    EXPECT_EQ(c.GMask, f.GreenMask);
    EXPECT_EQ(c.BMask, f.BlueMask);
    EXPECT_EQ(c.RShift, f.RedShift);
    EXPECT_EQ(c.GShift, f.GreenShift);
    EXPECT_EQ(c.BShift, f.BlueShift);
    EXPECT_EQ(8 - c.R, f.RedLoss);
    // Full channels unpack to 255, and packing what was unpacked is lossless.
    uint8_t r, g, b;
    f.Unpack(static_cast<uint32_t>(c.RMask | c.GMask | c.BMask), r, g, b);
    EXPECT_EQ(255, r);
    EXPECT_EQ(255, g);
    EXPECT_EQ(255, b);
    for (uint32_t v = 0; v <= static_cast<uint32_t>(c.RMask | c.GMask | c.BMask); v += 37) {
      f.Unpack(v, r, g, b);
      ASSERT_EQ(v, f.Pack(r, g, b)) << v;
    }
  }
  // The channel's bits repeat into the low ones: 5-bit 10000 is 10000 100, 1-bit 1 is 255,
  // 3-bit 101 is 101 101 10.
  uint8_t r, g, b;
  TDIBPixelFormat::Default16().Unpack(16 << 10, r, g, b);
  EXPECT_EQ(0x84, r);
  TDIBPixelFormat::FromBits(1, 3, 4).Unpack(0x80 | (5 << 4) | 0x8, r, g, b);
  EXPECT_EQ(255, r);
  EXPECT_EQ(0xB6, g);
  EXPECT_EQ(0x88, b);
}

TEST(DIBPixelFormat, FromMasksCountsTheRunFromTheLowestBit) {
  TDIBPixelFormat f;
  ASSERT_TRUE(TDIBPixelFormat::FromMasks(0xF800, 0x07E0, 0x001F, 16, f));
  EXPECT_EQ(TDIBPixelFormat::FromBits(5, 6, 5), f);
  // Only the run starting at the lowest set bit counts.
  ASSERT_TRUE(TDIBPixelFormat::FromMasks(0x0B00, 0x00F0, 0x000F, 16, f));
  EXPECT_EQ(2, f.RedBits);
  EXPECT_FALSE(TDIBPixelFormat::FromMasks(0, 0xF0, 0xF, 16, f));
  EXPECT_FALSE(TDIBPixelFormat::FromMasks(0x3FF00000, 0xFFC00, 0x3FF, 32, f)) << "10-bit channels";
}

TEST(DIBRows, ConversionsBetweenDepthsKeepColours) {
  TColorTable table{};
  for (int i = 0; i < 256; ++i)
    table[i] = TRGBQuad{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7), 0};
  const int width = 21;
  std::mt19937 rng(5);
  const TDIBPixelFormat f888, f555 = TDIBPixelFormat::Default16();
  for (int indexBits : {1, 4, 8}) {
    SCOPED_TRACE(indexBits);
    std::vector<uint8_t> src(DIBWidthBytes(width, indexBits));
    for (int x = 0; x < width; ++x) WriteRowIndex(src.data(), x, indexBits, static_cast<uint8_t>(rng() % (1 << indexBits)));
    // Index -> 24 and 32 bits looks the colours up; 32-bit targets get alpha 255.
    for (int bits : {24, 32}) {
      std::vector<uint8_t> wide(DIBWidthBytes(width, bits));
      ConvertRow(src.data(), indexBits, f888, table.data(), wide.data(), bits, f888, nullptr, width);
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(QuadToColor(table[ReadRowIndex(src.data(), x, indexBits)]) | 0xFF000000u,
                  ReadRowPixel(wide.data(), x, bits, f888, nullptr, true));
      // And back to indices through the nearest colour of the same table.
      TNearestColorMap map(table.data(), 1 << indexBits);
      std::vector<uint8_t> back(src.size(), 0);
      ConvertRow(wide.data(), bits, f888, nullptr, back.data(), indexBits, f888, &map, width);
      for (int x = 0; x < width; ++x) ASSERT_EQ(ReadRowIndex(src.data(), x, indexBits), ReadRowIndex(back.data(), x, indexBits));
    }
    // Index -> index copies indices (bit-packed as the target needs).
    std::vector<uint8_t> eight(DIBWidthBytes(width, 8));
    ConvertRow(src.data(), indexBits, f888, table.data(), eight.data(), 8, f888, nullptr, width);
    for (int x = 0; x < width; ++x) ASSERT_EQ(ReadRowIndex(src.data(), x, indexBits), eight[x]);
  }
  // 24 -> 16 (5-5-5) -> 32: the top five bits survive, repeated into the low ones.
  const uint8_t rgb[3] = {0x08, 0x84, 0xFF};
  uint8_t sixteen[2], out[4];
  ConvertRow(rgb, 24, f888, nullptr, sixteen, 16, f555, nullptr, 1);
  ConvertRow(sixteen, 16, f555, nullptr, out, 32, f888, nullptr, 1);
  EXPECT_EQ(0x08, out[0]);  // 00001 -> 00001 000
  EXPECT_EQ(0x84, out[1]);  // 10000 -> 10000 100
  EXPECT_EQ(0xFF, out[2]);
  EXPECT_EQ(0xFF, out[3]);
}

TEST(DIBRows, ReducedColourTableIsExactWhenTheColoursFit) {
  // A 24-bit image with 3 colours fits a 4-bit table exactly; 300 colours do not fit 8 bits.
  const int w = 30, h = 10;
  std::vector<uint8_t> bits(DIBWidthBytes(w, 24) * h);
  const uint32_t colors[3] = {0x102030, 0xFFFFFF, 0x00FF00};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = colors[(x + y) % 3];
      uint8_t* p = &bits[y * DIBWidthBytes(w, 24) + 3 * x];
      p[0] = c & 255, p[1] = (c >> 8) & 255, p[2] = c >> 16;
    }
  TColorTable table;
  const TDIBPixelFormat f;
  EXPECT_EQ(3, BuildReducedColorTable(bits.data(), w, h, DIBWidthBytes(w, 24), 24, f, 4, table));
  TNearestColorMap map(table.data(), 3);
  for (uint32_t c : colors) {
    const TRGBQuad& q = table[map.Map(c >> 16, (c >> 8) & 255, c & 255)];
    EXPECT_EQ(c, QuadToColor(q));
  }
  for (int i = 0; i < w * h; ++i) {
    uint8_t* p = &bits[(i / w) * DIBWidthBytes(w, 24) + 3 * (i % w)];
    p[0] = static_cast<uint8_t>(i), p[1] = static_cast<uint8_t>(i >> 8), p[2] = 0;
  }
  EXPECT_EQ(256, BuildReducedColorTable(bits.data(), w, h, DIBWidthBytes(w, 24), 24, f, 8, table));
  EXPECT_EQ(2, BuildReducedColorTable(bits.data(), w, h, DIBWidthBytes(w, 24), 24, f, 1, table));
}

}  // namespace
}  // namespace vantor
