// The BMP, TGA and PNG codecs on hand-built files: the pictures they must give, round
// trips, and hostile files that must fail cleanly without touching memory outside the
// buffers (the native tree runs this under AddressSanitizer).
#include <gtest/gtest.h>

#include <random>

#include "graphics/BmpCodec.h"
#include "graphics/PngCodec.h"
#include "graphics/TgaCodec.h"
#include "tests/graphics/ImageBuilders.h"

namespace vantor {
namespace {

using testimg::TBytes;
using testimg::MakeBmp;
using testimg::MakePng;
using testimg::MakeTga;

struct TDecoded {
  TImageStatus Status = TImageStatus::Invalid;
  TDIBDescription Desc;
  TBytes Pixels;
  size_t Consumed = 0;
};

enum class TFormat { DibBlock, BmpFile, Tga, Png };

TDecoded Decode(const TBytes& file, TFormat format, TImageLimits limits = {}) {
  TDecoded out;
  TMemoryReader source(file.data(), file.size());
  std::unique_ptr<TImageReader> reader;
  switch (format) {
    case TFormat::DibBlock: reader = std::make_unique<TDIBBlockReader>(source, limits); break;
    case TFormat::BmpFile: {
      uint32_t offset = 0;
      out.Status = ReadBmpFileHeader(source, offset);
      if (out.Status != TImageStatus::Ok) return out;
      reader = std::make_unique<TDIBBlockReader>(source, limits, int64_t{offset} - 14);
      break;
    }
    case TFormat::Tga: reader = std::make_unique<TTgaReader>(source, limits); break;
    case TFormat::Png: reader = std::make_unique<TPngReader>(source, limits); break;
  }
  out.Status = reader->ReadHeader();
  out.Desc = reader->Description();
  if (out.Status == TImageStatus::Ok && out.Desc.Width > 0) {
    out.Pixels.assign(static_cast<size_t>(out.Desc.ImageSize()), 0);
    out.Status = reader->ReadPixels(out.Pixels.data(), out.Pixels.size());
  }
  out.Consumed = source.Position();
  return out;
}

// Pixel (x, y) of a decoded image as a colour.
TDIBColor At(const TDecoded& d, int x, int y) {
  const uint8_t* row = d.Pixels.data() + y * d.Desc.WidthBytes();
  return ReadRowPixel(row, x, d.Desc.BitCount, d.Desc.Format, d.Desc.ColorTable.data(), true);
}

TBytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  TBytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(rng());
  return b;
}

// ---- BMP ------------------------------------------------------------------------------

TEST(BmpCodec, WriteThenReadGivesTheSameImageAtEveryDepth) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    TDIBDescription desc;
    desc.Width = 13;
    desc.Height = 5;
    desc.BitCount = bits;
    desc.Format = bits == 16 ? TDIBPixelFormat::FromBits(5, 6, 5) : TDIBPixelFormat{};
    for (int i = 0; i < desc.ColorCount(); ++i)
      desc.ColorTable[i] = TRGBQuad{static_cast<uint8_t>(i), static_cast<uint8_t>(3 * i), static_cast<uint8_t>(255 - i), 0};
    const TBytes pixels = RandomBytes(static_cast<size_t>(desc.ImageSize()), bits);
    for (TFormat f : {TFormat::DibBlock, TFormat::BmpFile}) {
      TVectorWriter w;
      if (f == TFormat::BmpFile)
        WriteBmpFile(w, desc, pixels.data());
      else
        WriteDIBBlock(w, desc, pixels.data());
      const TDecoded d = Decode(w.Bytes, f);
      ASSERT_EQ(TImageStatus::Ok, d.Status);
      EXPECT_EQ(desc.Width, d.Desc.Width);
      EXPECT_EQ(desc.Height, d.Desc.Height);
      EXPECT_EQ(desc.Format, d.Desc.Format);
      EXPECT_EQ(desc.ColorTable, d.Desc.ColorTable);
      EXPECT_EQ(pixels, d.Pixels);
      EXPECT_EQ(w.Bytes.size(), d.Consumed) << "reads exactly the image";
    }
  }
}

TEST(BmpCodec, BottomUpAndTopDownFilesGiveTheSamePicture) {
  // A 3 x 3 24-bit picture with distinct pixels, stored both ways, with both headers.
  std::vector<TBytes> rows;
  for (int y = 0; y < 3; ++y) {
    TBytes r;
    for (int x = 0; x < 3; ++x) r.insert(r.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0x80});
    rows.push_back(r);
  }
  testimg::TBmpLayout up{.Width = 3, .Height = 3, .Pixels = testimg::PadRows(rows, true)};
  testimg::TBmpLayout down = up;
  down.Height = -3;
  down.Pixels = testimg::PadRows(rows, false);
  testimg::TBmpLayout core = up;
  core.Core = true;
  const TDecoded a = Decode(MakeBmp(up), TFormat::DibBlock);
  const TDecoded b = Decode(MakeBmp(down), TFormat::DibBlock);
  const TDecoded c = Decode(MakeBmp(core), TFormat::DibBlock);
  ASSERT_EQ(TImageStatus::Ok, a.Status);
  ASSERT_EQ(TImageStatus::Ok, b.Status);
  ASSERT_EQ(TImageStatus::Ok, c.Status);
  EXPECT_EQ(a.Pixels, b.Pixels);
  EXPECT_EQ(a.Pixels, c.Pixels);
  EXPECT_EQ(0xFF800201u, At(a, 1, 2));  // red 0x80, green = row, blue = column
}

TEST(BmpCodec, SixteenBitPixelsUseFiveFiveFiveOrTheirMasks) {
  // 7FFF and 001F without masks; F800 and 07E0 with 5-6-5 masks.
  const TBytes px = {0xFF, 0x7F, 0x1F, 0x00, 0x00, 0xF8, 0xE0, 0x07};
  testimg::TBmpLayout s{.Width = 4, .Height = -1, .BitCount = 16, .Pixels = px};
  const TDecoded d = Decode(MakeBmp(s), TFormat::DibBlock);
  ASSERT_EQ(TImageStatus::Ok, d.Status);
  EXPECT_EQ(TDIBPixelFormat::Default16(), d.Desc.Format);
  EXPECT_EQ(0xFFFFFFFFu, At(d, 0, 0)) << "5-bit 31 reads back as 255";
  EXPECT_EQ(0xFF0000FFu, At(d, 1, 0));

  s.Compression = 3;
  s.Masks = {0xF800, 0x07E0, 0x001F};
  const TDecoded m = Decode(MakeBmp(s), TFormat::DibBlock);
  ASSERT_EQ(TImageStatus::Ok, m.Status);
  EXPECT_EQ(6, m.Desc.Format.GreenBits);
  EXPECT_EQ(0xFFFF0000u, At(m, 2, 0));
  EXPECT_EQ(0xFF00FF00u, At(m, 3, 0));
}

TEST(BmpCodec, IndexedImagesCarryTheirColourTable) {
  // A 2-colour core image (3-byte entries) and a 4-bit image that uses 3 of 16 colours.
  testimg::TBmpLayout mono{.Core = true, .Width = 9, .Height = 1, .BitCount = 1,
                         .Colors = {0x000000, 0x00FF8040}, .Pixels = {0xA5, 0x80, 0, 0}};
  const TDecoded m = Decode(MakeBmp(mono), TFormat::DibBlock);
  ASSERT_EQ(TImageStatus::Ok, m.Status);
  EXPECT_EQ(0xFFFF8040u, At(m, 0, 0));
  EXPECT_EQ(0xFF000000u, At(m, 1, 0));
  EXPECT_EQ(0xFFFF8040u, At(m, 8, 0));

  testimg::TBmpLayout nib{.Width = 3, .Height = 1, .BitCount = 4, .ColorsUsed = 3,
                        .Colors = {0x111111, 0x222222, 0x333333}, .Pixels = {0x21, 0x00, 0, 0}};
  const TDecoded n = Decode(MakeBmp(nib), TFormat::DibBlock);
  ASSERT_EQ(TImageStatus::Ok, n.Status);
  EXPECT_EQ(0xFF333333u, At(n, 0, 0));
  EXPECT_EQ(0xFF222222u, At(n, 1, 0));
  EXPECT_EQ(0xFF111111u, At(n, 2, 0));
  EXPECT_EQ(TRGBQuad{}, n.Desc.ColorTable[3]) << "unused entries stay zero";
}

TEST(BmpCodec, FileHeaderOffsetSkipsAGapBeforeThePixels) {
  testimg::TBmpLayout s{.Width = 1, .Height = 1, .Pixels = {1, 2, 3, 0}, .FileHeader = true, .Gap = 10};
  const TDecoded d = Decode(MakeBmp(s), TFormat::BmpFile);
  ASSERT_EQ(TImageStatus::Ok, d.Status);
  EXPECT_EQ(0xFF030201u, At(d, 0, 0));
}

TEST(BmpCodec, RunLengthDecoding) {
  struct TCase {
    const char* Name;
    int Bits, Width, Height;
    TBytes Data;
    std::vector<TBytes> Expect;  // top row first, unpadded bytes
  };
  const TCase cases[] = {
      {"RLE8 runs, literal with padding, end of row, end of image", 8, 6, 2,
       {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 2, 9, 0, 1},
       {{9, 9, 0, 0, 0, 0}, {7, 7, 7, 1, 2, 3}}},
      {"RLE8 move right and down", 8, 4, 3, {0, 2, 2, 1, 1, 5, 0, 1}, {{0, 0, 0, 0}, {0, 0, 5, 0}, {0, 0, 0, 0}}},
      {"RLE8 run past the row end is cut", 8, 3, 1, {200, 4, 0, 1}, {{4, 4, 4}}},
      {"RLE8 literal past the data end stops", 8, 4, 1, {0, 4, 1, 2}, {{1, 2, 0, 0}}},
      {"RLE8 move past the image stops", 8, 2, 2, {0, 2, 255, 255, 3, 3}, {{0, 0}, {0, 0}}},
      {"RLE8 more rows than the image", 8, 1, 1, {1, 1, 0, 0, 1, 2, 0, 0, 1, 3}, {{1}}},
      {"RLE4 run alternates nibbles, literal of nibbles", 4, 7, 1,
       {3, 0x12, 0, 3, 0xAB, 0xC0, 0, 1}, {{0x12, 0x1A, 0xBC, 0x00}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const size_t wb = DIBWidthBytes(c.Width, c.Bits);
    // One spare byte on each side catches a write outside the image.
    TBytes buffer(wb * c.Height + 2, 0xCC);
    std::fill(buffer.begin() + 1, buffer.end() - 1, 0);
    DecodeRLE(c.Data.data(), c.Data.size(), c.Bits, c.Width, c.Height, buffer.data() + 1, wb);
    EXPECT_EQ(0xCC, buffer.front());
    EXPECT_EQ(0xCC, buffer.back());
    for (int y = 0; y < c.Height; ++y) {
      const TBytes row(buffer.begin() + 1 + y * wb, buffer.begin() + 1 + y * wb + c.Expect[y].size());
      EXPECT_EQ(c.Expect[y], row) << "row " << y;
    }
  }
  // Through the reader: RLE8 in a file with its colour table.
  testimg::TBmpLayout s{.Width = 2, .Height = 1, .BitCount = 8, .Compression = 1, .ColorsUsed = 2,
                      .Colors = {0x0000FF, 0x00FF00}, .Pixels = {1, 1, 1, 0, 0, 1}};
  const TDecoded d = Decode(MakeBmp(s), TFormat::DibBlock);
  ASSERT_EQ(TImageStatus::Ok, d.Status);
  EXPECT_EQ(0xFF00FF00u, At(d, 0, 0));
  EXPECT_EQ(0xFF0000FFu, At(d, 1, 0));
}

TEST(BmpCodec, MalformedFilesFailWithoutReadingPastTheData) {
  const testimg::TBmpLayout good{.Width = 2, .Height = 2, .BitCount = 24, .Pixels = TBytes(16, 1)};
  struct TCase {
    const char* Name;
    std::function<void(testimg::TBmpLayout&)> Change;
    TImageStatus Expect;
  };
  const TCase cases[] = {
      {"header size 13", [](auto& s) { s.HeaderSize = 13; }, TImageStatus::Invalid},
      {"header size 108", [](auto& s) { s.HeaderSize = 108; }, TImageStatus::Invalid},
      {"width 0", [](auto& s) { s.Width = 0; }, TImageStatus::Invalid},
      {"negative width", [](auto& s) { s.Width = -2; }, TImageStatus::Invalid},
      {"height 0", [](auto& s) { s.Height = 0; }, TImageStatus::Invalid},
      {"height of -2^31", [](auto& s) { s.Height = INT32_MIN; }, TImageStatus::Invalid},
      {"bit count 3", [](auto& s) { s.BitCount = 3; }, TImageStatus::Invalid},
      {"compression 4", [](auto& s) { s.Compression = 4; }, TImageStatus::Invalid},
      {"RLE8 on 24 bits", [](auto& s) { s.Compression = 1; }, TImageStatus::Invalid},
      {"RLE4 top-down", [](auto& s) { s.BitCount = 4, s.Compression = 2, s.Height = -2; }, TImageStatus::Invalid},
      {"bit fields without masks", [](auto& s) { s.BitCount = 16, s.Compression = 3; }, TImageStatus::Invalid},
      {"empty masks", [](auto& s) { s.BitCount = 16, s.Compression = 3, s.Masks = {0, 0, 0}; }, TImageStatus::Invalid},
      {"masks wider than the pixel", [](auto& s) { s.BitCount = 16, s.Compression = 3, s.Masks = {0xFF0000, 0xFF00, 0xFF}; }, TImageStatus::Invalid},
      {"257 colours", [](auto& s) { s.ColorsUsed = 257; }, TImageStatus::Invalid},
      {"colour table cut short", [](auto& s) { s.BitCount = 8, s.Pixels.clear(), s.Colors = {1, 2, 3}; }, TImageStatus::Invalid},
      {"pixels cut short", [](auto& s) { s.Pixels.resize(15); }, TImageStatus::Invalid},
      {"huge dimensions", [](auto& s) { s.Width = 0x7FFFFFFF, s.Height = 0x7FFFFFFF; }, TImageStatus::TooLarge},
      {"RLE data larger than the file", [](auto& s) { s.BitCount = 8, s.Compression = 1, s.ColorsUsed = 1, s.Colors = {0}, s.SizeImage = 1000; }, TImageStatus::Invalid},
      {"header size 64", [](auto& s) { s.HeaderSize = 64; }, TImageStatus::Invalid},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    testimg::TBmpLayout s = good;
    c.Change(s);
    TBytes file = MakeBmp(s);
    // The exact-size copy lets AddressSanitizer see any read past the end.
    const TDecoded d = Decode(file, TFormat::DibBlock);
    EXPECT_EQ(c.Expect, d.Status);
  }
  // The file header: nothing, too short, not "BM".
  EXPECT_EQ(TImageStatus::NoData, Decode({}, TFormat::BmpFile).Status);
  EXPECT_EQ(TImageStatus::Invalid, Decode({'B', 'M', 0, 0}, TFormat::BmpFile).Status);
  TBytes notBm = MakeBmp(testimg::TBmpLayout{.Pixels = {1, 2, 3, 0}, .FileHeader = true});
  notBm[1] = 'A';
  EXPECT_EQ(TImageStatus::Invalid, Decode(notBm, TFormat::BmpFile).Status);
  // The DIB block: no bytes is no data (the bitmap empties); two bytes are malformed.
  EXPECT_EQ(TImageStatus::NoData, Decode({}, TFormat::DibBlock).Status);
  EXPECT_EQ(TImageStatus::Invalid, Decode({40, 0}, TFormat::DibBlock).Status);
}

TEST(BmpCodec, EveryTruncationOfAValidFileFailsCleanly) {
  testimg::TBmpLayout s{.Width = 5, .Height = 3, .BitCount = 8, .ColorsUsed = 4,
                      .Colors = {1, 2, 3, 4}, .Pixels = TBytes(24, 2), .FileHeader = true};
  const TBytes file = MakeBmp(s);
  ASSERT_EQ(TImageStatus::Ok, Decode(file, TFormat::BmpFile).Status);
  for (size_t n = 1; n < file.size(); ++n) {
    const TBytes cut(file.begin(), file.begin() + n);
    EXPECT_EQ(TImageStatus::Invalid, Decode(cut, TFormat::BmpFile).Status) << n;
  }
}

// ---- TGA ------------------------------------------------------------------------------

TEST(TgaCodec, OriginBitChoosesRowOrderAndExtraFieldsAreSkipped) {
  // 2 x 2, 24-bit: file rows (1,2) and (3,4) as blue bytes.
  const TBytes rows = {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
  testimg::TTgaLayout bottom{.Width = 2, .Height = 2, .Pixels = rows};
  testimg::TTgaLayout top = bottom;
  top.Descriptor = 0x20;
  testimg::TTgaLayout extras = bottom;
  extras.Id = "picture";
  extras.ColorMapType = 1;
  extras.ColorMapLength = 3;
  extras.ColorMapEntryBits = 24;
  const TDecoded b = Decode(MakeTga(bottom), TFormat::Tga);
  const TDecoded t = Decode(MakeTga(top), TFormat::Tga);
  const TDecoded e = Decode(MakeTga(extras), TFormat::Tga);
  ASSERT_EQ(TImageStatus::Ok, b.Status);
  ASSERT_EQ(TImageStatus::Ok, t.Status);
  ASSERT_EQ(TImageStatus::Ok, e.Status);
  EXPECT_EQ(0xFF000003u, At(b, 0, 0)) << "bottom-left origin: the first file row is the bottom";
  EXPECT_EQ(0xFF000001u, At(t, 0, 0));
  EXPECT_EQ(b.Pixels, e.Pixels);
}

TEST(TgaCodec, DepthsAndTypes) {
  struct TCase {
    uint8_t Type, Depth;
    TBytes Pixel;
    int BitCount;
    TDIBColor Expect;
  };
  const TCase cases[] = {
      {2, 15, {0xFF, 0x7F}, 16, 0xFFFFFFFFu},
      {2, 16, {0x1F, 0x80}, 16, 0xFF0000FFu},
      {2, 32, {1, 2, 3, 0x40}, 32, 0x40030201u},
      {3, 8, {}, 8, 0xFF000000u},  // not true colour: a blank image of that size
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Depth));
    const TDecoded d = Decode(MakeTga({.ImageType = c.Type, .Depth = c.Depth, .Pixels = c.Pixel}), TFormat::Tga);
    ASSERT_EQ(TImageStatus::Ok, d.Status);
    EXPECT_EQ(c.BitCount, d.Desc.BitCount);
    EXPECT_EQ(c.Expect, At(d, 0, 0));
  }
  const TDecoded empty = Decode(MakeTga({.Width = 0}), TFormat::Tga);
  EXPECT_EQ(TImageStatus::Ok, empty.Status);
  EXPECT_EQ(0, empty.Desc.Width);
}

TEST(TgaCodec, ShortFilesFail) {
  const TBytes file = MakeTga({.Width = 3, .Height = 2, .Depth = 32, .Pixels = TBytes(24, 9)});
  ASSERT_EQ(TImageStatus::Ok, Decode(file, TFormat::Tga).Status);
  for (size_t n = 0; n < file.size(); ++n)
    EXPECT_EQ(TImageStatus::Invalid, Decode(TBytes(file.begin(), file.begin() + n), TFormat::Tga).Status) << n;
  EXPECT_EQ(TImageStatus::TooLarge,
            Decode(MakeTga({.ImageType = 3, .Width = 65535, .Height = 65535, .Depth = 32}), TFormat::Tga).Status);
}

// ---- PNG ------------------------------------------------------------------------------

uint32_t Pattern(uint32_t x, uint32_t y, int c, int depth) {
  return ((x * 7 + y * 13 + c * 29) * 2654435761u >> 7) & ((1u << depth) - 1);
}

TEST(PngCodec, EveryColourTypeAndDepthDecodesAndInterlacingGivesTheSamePicture) {
  struct TCase {
    uint8_t ColorType, Depth;
  };
  const TCase cases[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                         {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  std::vector<uint32_t> palette;
  for (int i = 0; i < 200; ++i) palette.push_back(static_cast<uint32_t>(i * 0x010203));
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.ColorType) + "/" + std::to_string(c.Depth));
    testimg::TPngLayout s{.Width = 19, .Height = 11, .Depth = c.Depth, .ColorType = c.ColorType};
    s.Sample = [&](uint32_t x, uint32_t y, int ch) { return Pattern(x, y, ch, c.Depth); };
    if (c.ColorType == 3) s.Palette = palette;
    const TDecoded plain = Decode(MakePng(s), TFormat::Png);
    s.Interlace = 1;
    const TDecoded laced = Decode(MakePng(s), TFormat::Png);
    ASSERT_EQ(TImageStatus::Ok, plain.Status);
    ASSERT_EQ(TImageStatus::Ok, laced.Status);
    EXPECT_EQ(plain.Pixels, laced.Pixels);
    EXPECT_EQ(c.ColorType == 6 && c.Depth == 8 ? 32 : 24, plain.Desc.BitCount);
    // The expected colour of a few pixels, from the sample values.
    for (uint32_t y : {0u, 5u, 10u})
      for (uint32_t x : {0u, 7u, 18u}) {
        auto v8 = [&](int ch) {
          const uint32_t v = Pattern(x, y, ch, c.Depth);
          return c.Depth == 16 ? v >> 8 : c.Depth < 8 ? v * 255 / ((1u << c.Depth) - 1) : v;
        };
        uint32_t r, g, b, a = 255;
        if (c.ColorType == 0 || c.ColorType == 4) {
          r = g = b = v8(0);
        } else if (c.ColorType == 3) {
          const uint32_t i = Pattern(x, y, 0, c.Depth);
          const uint32_t p = i < palette.size() ? palette[i] : 0;
          r = p >> 16, g = (p >> 8) & 255, b = p & 255;
        } else {
          r = v8(0), g = v8(1), b = v8(2);
          if (c.ColorType == 6 && c.Depth == 8) a = v8(3);
        }
        EXPECT_EQ(b | g << 8 | r << 16 | a << 24, At(plain, x, y)) << x << "," << y;
      }
  }
}

TEST(PngCodec, WriteThenReadKeepsColoursAndDensity) {
  for (int bits : {24, 32}) {
    for (bool stored : {false, true}) {
      SCOPED_TRACE(std::to_string(bits) + (stored ? " stored" : " deflated"));
      const int w = 37, h = 9;
      const size_t wb = DIBWidthBytes(w, bits);
      const TBytes pixels = RandomBytes(wb * h, static_cast<uint32_t>(bits));
      TVectorWriter out;
      ASSERT_EQ(TImageStatus::Ok, WritePng(out, pixels.data(), w, h, wb, bits, {.PixelsPerInch = 144, .NoCompression = stored}));
      const TDecoded d = Decode(out.Bytes, TFormat::Png);
      ASSERT_EQ(TImageStatus::Ok, d.Status);
      EXPECT_EQ(24, d.Desc.BitCount) << "written as RGB";
      EXPECT_EQ(144, d.Desc.PixelsPerInch);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(0, std::memcmp(&pixels[y * wb + x * (bits / 8)], &d.Pixels[y * d.Desc.WidthBytes() + 3 * x], 3));
    }
  }
  EXPECT_EQ(3780u, PngPixelsPerMetre(72)) << "below 96 counts as 96";
  EXPECT_EQ(96, PngPixelsPerInch(2835));
  EXPECT_EQ(192, PngPixelsPerInch(7559));
}

TEST(PngCodec, MalformedFilesFail) {
  const testimg::TPngLayout good{.Width = 4, .Height = 3, .Sample = [](uint32_t x, uint32_t y, int c) { return x + y + c; }};
  const TBytes file = MakePng(good);
  ASSERT_EQ(TImageStatus::Ok, Decode(file, TFormat::Png).Status);
  struct TCase {
    const char* Name;
    std::function<TBytes()> Make;
    TImageStatus Expect;
  };
  auto withChange = [&](std::function<void(testimg::TPngLayout&)> change) {
    return [=] {
      testimg::TPngLayout s = good;
      change(s);
      return MakePng(s);
    };
  };
  const TCase cases[] = {
      {"bad signature", [&] { TBytes b = file; b[1] = 'X'; return b; }, TImageStatus::Invalid},
      {"bad IHDR CRC", [&] { TBytes b = file; b[29] ^= 1; return b; }, TImageStatus::Invalid},
      {"depth 3", withChange([](auto& s) { s.Depth = 3, s.ColorType = 0; }), TImageStatus::Invalid},
      {"colour type 5", withChange([](auto& s) { s.ColorType = 5; }), TImageStatus::Invalid},
      {"palette image without PLTE", withChange([](auto& s) { s.ColorType = 3; }), TImageStatus::Invalid},
      {"unknown critical chunk", withChange([](auto& s) { s.ExtraChunks = {{"ABCD", {1}}}; }), TImageStatus::Invalid},
      {"unknown ancillary chunk is skipped", withChange([](auto& s) { s.ExtraChunks = {{"abCD", {1, 2}}}; }), TImageStatus::Ok},
      {"filter type 5", withChange([](auto& s) { s.FilterCycle = 6; s.Height = 6; }), TImageStatus::Invalid},
      {"split IDAT chunks", withChange([](auto& s) { s.IdatSplit = 3; }), TImageStatus::Ok},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Expect, Decode(c.Make(), TFormat::Png).Status);
  }
  // IHDR announcing a huge image, without making one: fails before allocating.
  TBytes huge = file;
  huge[16] = 0x7F;  // width 0x7F000004
  huge[20] = 0x00, huge[21] = 0x01;
  const uLong crc = crc32(0, huge.data() + 12, 17);
  huge[29] = static_cast<uint8_t>(crc >> 24), huge[30] = static_cast<uint8_t>(crc >> 16);
  huge[31] = static_cast<uint8_t>(crc >> 8), huge[32] = static_cast<uint8_t>(crc);
  EXPECT_EQ(TImageStatus::TooLarge, Decode(huge, TFormat::Png).Status);
  // Every truncation fails or, once all rows are in, gives the whole picture; none reads
  // outside the data.
  const TBytes full = Decode(file, TFormat::Png).Pixels;
  for (size_t n = 0; n < file.size(); ++n) {
    const TDecoded d = Decode(TBytes(file.begin(), file.begin() + n), TFormat::Png);
    if (d.Status == TImageStatus::Ok) {
      EXPECT_EQ(full, d.Pixels) << n;
    } else {
      EXPECT_EQ(TImageStatus::Invalid, d.Status) << n;
    }
    if (n + 24 < file.size()) {
      EXPECT_EQ(TImageStatus::Invalid, d.Status) << n;
    }
  }
}

TEST(PngCodec, PaletteIndexBeyondThePaletteIsBlack) {
  testimg::TPngLayout s{.Width = 2, .Height = 1, .Depth = 8, .ColorType = 3,
                      .Sample = [](uint32_t x, uint32_t, int) { return x ? 9u : 0u; }, .Palette = {0x123456}};
  const TDecoded d = Decode(MakePng(s), TFormat::Png);
  ASSERT_EQ(TImageStatus::Ok, d.Status);
  EXPECT_EQ(0xFF123456u, At(d, 0, 0));
  EXPECT_EQ(0xFF000000u, At(d, 1, 0));
}

}  // namespace
}  // namespace vantor
