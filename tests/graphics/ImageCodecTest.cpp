// The BMP, TGA and PNG codecs on hand-built files: the pictures they must give, round
// trips, and hostile files that must fail cleanly without touching memory outside the
// buffers (the native tree runs this under AddressSanitizer).
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <optional>
#include <random>

#ifndef _WIN32
#include <unistd.h>
#endif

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

// What Decode got out of a file. Status belongs to the last step that ran, Desc is whatever the
// reader reported even after a failure, and Pixels stays empty unless the header was accepted with
// a positive width. Consumed remains 0 when the BMP file header is refused, because Decode returns
// before setting it.
struct TDecoded {
  TImageStatus Status = TImageStatus::Invalid;
  TDIBDescription Desc;
  TBytes Pixels;
  size_t Consumed = 0;
};

// DibBlock data starts at the bitmap info header; BmpFile data has the 14-byte file header in
// front of it.
enum class TFormat { DibBlock, BmpFile, Tga, Png };

// Runs one reader the way a caller would: header first, then a buffer of exactly the size the
// description gives, then the pixels. Nothing is asserted here, so the same path serves good and
// malformed files and each test judges the result itself.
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
      // The offset in the file header counts from the start of the file, while the block reader
      // starts 14 bytes later. A 40-byte header with no colour table and no gap has offset 54 and
      // is passed as 40. The 64-bit type lets an offset below 14 become negative instead of
      // wrapping.
      reader = std::make_unique<TDIBBlockReader>(source, limits, int64_t{offset} - 14);
      break;
    }
    case TFormat::Tga: reader = std::make_unique<TTgaReader>(source, limits); break;
    case TFormat::Png: reader = std::make_unique<TPngReader>(source, limits); break;
  }
  out.Status = reader->ReadHeader();
  out.Desc = reader->Description();
  // A TGA of width 0 is accepted with status Ok and has no pixels to read, so the result then
  // rests on the header alone.
  if (out.Status == TImageStatus::Ok && out.Desc.Width > 0) {
    // The buffer has exactly the announced size, which lets AddressSanitizer catch a reader that
    // writes beyond it.
    out.Pixels.assign(static_cast<size_t>(out.Desc.ImageSize()), 0);
    out.Status = reader->ReadPixels(out.Pixels.data(), out.Pixels.size());
    // The description is fetched again because reading pixels can change it. A 32-bit TGA that
    // declares no alpha bits and holds alpha 0 throughout is reported as opaque, and that can't be
    // known before its pixels have been seen.
    out.Desc = reader->Description();
  }
  out.Consumed = source.Position();
  return out;
}

// Pixel (x, y) of a decoded image as a colour.
TDIBColor At(const TDecoded& d, int x, int y) {
  // Row 0 is the top row whatever order the file used, and rows are WidthBytes() apart.
  const uint8_t* row = d.Pixels.data() + y * d.Desc.WidthBytes();
  return ReadRowPixel(row, x, d.Desc.BitCount, d.Desc.Format, d.Desc.ColorTable.data(), true);
}

TBytes RandomBytes(size_t n, uint32_t seed) {
  // The standard fixes the output of mt19937 for a given seed, so a failure repeats with the same
  // bytes on every platform.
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
    // With 13 pixels every depth but 32 needs row padding: 1-bit rows use 2 of 4 bytes, 4-bit rows
    // 7 of 8, 24-bit rows 39 of 40. At 1 and 4 bits the last byte is also only partly used.
    desc.Width = 13;
    desc.Height = 5;
    desc.BitCount = bits;
    // Without masks a 16-bit image is read as 5-5-5. Using 5-6-5 here means the format comes back
    // right only if the masks are written and read too.
    desc.Format = bits == 16 ? TDIBPixelFormat::FromBits(5, 6, 5) : TDIBPixelFormat{};
    for (int i = 0; i < desc.ColorCount(); ++i)
      desc.ColorTable[i] = TRGBQuad{static_cast<uint8_t>(i), static_cast<uint8_t>(3 * i), static_cast<uint8_t>(255 - i), 0};
    // The random bytes fill the row padding as well, so the comparison below also requires padding
    // to survive the round trip unchanged.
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
      // The reader must stop right at the end of the image, so that data following it in the same
      // stream stays available.
      EXPECT_EQ(w.Bytes.size(), d.Consumed) << "reads exactly the image";
    }
  }
}

TEST(BmpCodec, BottomUpAndTopDownFilesGiveTheSamePicture) {
  // A 3 x 3 24-bit picture with distinct pixels, stored both ways, with both headers.
  std::vector<TBytes> rows;
  for (int y = 0; y < 3; ++y) {
    TBytes r;
    // Blue holds the column and green the row, so a picture that is flipped or mirrored can't
    // compare equal by chance.
    for (int x = 0; x < 3; ++x) r.insert(r.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0x80});
    rows.push_back(r);
  }
  testimg::TBmpLayout up{.Width = 3, .Height = 3, .Pixels = testimg::PadRows(rows, true)};
  testimg::TBmpLayout down = up;
  // A negative height marks the rows as stored top row first; the pixel bytes are rebuilt in that
  // order to match.
  down.Height = -3;
  down.Pixels = testimg::PadRows(rows, false);
  testimg::TBmpLayout core = up;
  // The core header is 12 bytes with 16-bit sizes. The pixel bytes are those of the bottom-up
  // file, so only the header parsing differs.
  core.Core = true;
  const TDecoded a = Decode(MakeBmp(up), TFormat::DibBlock);
  const TDecoded b = Decode(MakeBmp(down), TFormat::DibBlock);
  const TDecoded c = Decode(MakeBmp(core), TFormat::DibBlock);
  ASSERT_EQ(TImageStatus::Ok, a.Status);
  ASSERT_EQ(TImageStatus::Ok, b.Status);
  ASSERT_EQ(TImageStatus::Ok, c.Status);
  EXPECT_EQ(a.Pixels, b.Pixels);
  EXPECT_EQ(a.Pixels, c.Pixels);
  // Column 1 of row 2 is stored as 01 02 80, which reads as 0x800201, with 0xFF on top because
  // 24-bit pixels carry no alpha.
  EXPECT_EQ(0xFF800201u, At(a, 1, 2));  // red 0x80, green = row, blue = column
}

TEST(BmpCodec, SixteenBitPixelsUseFiveFiveFiveOrTheirMasks) {
  // 7FFF and 001F without masks; F800 and 07E0 with 5-6-5 masks.
  const TBytes px = {0xFF, 0x7F, 0x1F, 0x00, 0x00, 0xF8, 0xE0, 0x07};
  // The pixels are little-endian words, so FF 7F is 0x7FFF. Four of them make 8 bytes, which needs
  // no row padding.
  testimg::TBmpLayout s{.Width = 4, .Height = -1, .BitCount = 16, .Pixels = px};
  const TDecoded d = Decode(MakeBmp(s), TFormat::DibBlock);
  ASSERT_EQ(TImageStatus::Ok, d.Status);
  EXPECT_EQ(TDIBPixelFormat::Default16(), d.Desc.Format);
  EXPECT_EQ(0xFFFFFFFFu, At(d, 0, 0)) << "5-bit 31 reads back as 255";
  EXPECT_EQ(0xFF0000FFu, At(d, 1, 0));

  // Compression 3 announces colour masks. The header here is 40 bytes, so MakeBmp puts the three
  // masks after it, ahead of the pixels.
  s.Compression = 3;
  s.Masks = {0xF800, 0x07E0, 0x001F};
  const TDecoded m = Decode(MakeBmp(s), TFormat::DibBlock);
  ASSERT_EQ(TImageStatus::Ok, m.Status);
  EXPECT_EQ(6, m.Desc.Format.GreenBits);
  // 0xF800 has all five red bits set and 0x07E0 all six green bits, so both widths must expand to
  // a full 255.
  EXPECT_EQ(0xFFFF0000u, At(m, 2, 0));
  EXPECT_EQ(0xFF00FF00u, At(m, 3, 0));
}

TEST(BmpCodec, LargerHeadersAndBitFieldLayouts) {
  // One row of two pixels per case, read back as colours with byte 3.
  struct TCase {
    const char* Name;
    uint32_t HeaderSize;
    uint16_t BitCount;
    uint32_t Compression;
    std::vector<uint32_t> Masks;
    TBytes Pixels;
    // The depth after decoding, which can differ from that of the file: 16-bit pixels with an
    // alpha mask come back as 32-bit.
    int ExpectBits;
    TDIBColor Expect[2];
    // Whether the image is reported as having straight alpha. A plain 32-bit file keeps its fourth
    // byte and still expects false, because its masks don't apply without bit fields.
    bool Straight;
  };
  // In the 4-4-4-4 case the bytes 0A 8F form 0x8F0A: alpha 8, red F, green 0 and blue A, and each
  // digit doubles to give 0x88FF00AA. In the 10-10-10 case 01 00 F8 FF forms 0xFFF80001: alpha 3
  // and red 0x3FF are full, green 0x200 becomes 0x80, and blue 1 of 1023 falls to 0.
  const TCase cases[] = {
      {"108, plain 24-bit", 108, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0}, 24, {0xFF030201u, 0xFF060504u}, false},
      {"124, 32-bit fields with an alpha mask", 124, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
       {1, 2, 3, 0x80, 4, 5, 6, 0}, 32, {0x80030201u, 0x00060504u}, true},
      {"124, 32-bit fields with an empty alpha mask are opaque", 124, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0},
       {1, 2, 3, 0x80, 4, 5, 6, 0}, 32, {0xFF030201u, 0xFF060504u}, false},
      {"124, plain 32-bit keeps byte 3 whatever the masks say", 124, 32, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
       {1, 2, 3, 0x80, 4, 5, 6, 0}, 32, {0x80030201u, 0x00060504u}, false},
      {"108, channels in RGBA byte order", 108, 32, 3, {0xFF000000, 0xFF0000, 0xFF00, 0xFF},
       {0x44, 0x33, 0x22, 0x11, 0xFF, 0x80, 0x00, 0xFF}, 32, {0x44112233u, 0xFFFF0080u}, true},
      {"40, 32-bit fields in BGR order", 40, 32, 3, {0xFF, 0xFF00, 0xFF0000},
       {1, 2, 3, 9, 0xFF, 0, 0, 0}, 32, {0xFF010203u, 0xFFFF0000u}, false},
      {"56, 16-bit 5-6-5 inside the header", 56, 16, 3, {0xF800, 0x07E0, 0x001F, 0},
       {0x00, 0xF8, 0xE0, 0x07}, 16, {0xFFFF0000u, 0xFF00FF00u}, false},
      {"124, 16-bit 4-4-4-4 with alpha", 124, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000},
       {0x0A, 0x8F, 0x23, 0xF1}, 32, {0x88FF00AAu, 0xFF112233u}, true},
      {"40, alpha bit fields 1-5-5-5", 40, 16, 6, {0x7C00, 0x03E0, 0x001F, 0x8000},
       {0x00, 0xFC, 0x1F, 0x00}, 32, {0xFFFF0000u, 0x000000FFu}, true},
      {"124, 10-10-10 fields and a 2-bit alpha", 124, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
       {0x01, 0x00, 0xF8, 0xFF, 0, 0, 0, 0}, 32, {0xFFFF8000u, 0x00000000u}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const testimg::TBmpLayout s{.HeaderSize = c.HeaderSize, .Width = 2, .Height = 1, .BitCount = c.BitCount,
                                .Compression = c.Compression, .Masks = c.Masks, .Pixels = c.Pixels, .FileHeader = true};
    const TDecoded d = Decode(MakeBmp(s), TFormat::BmpFile);
    ASSERT_EQ(TImageStatus::Ok, d.Status);
    EXPECT_EQ(c.ExpectBits, d.Desc.BitCount);
    EXPECT_EQ(c.Expect[0], At(d, 0, 0));
    EXPECT_EQ(c.Expect[1], At(d, 1, 0));
    EXPECT_EQ(c.Straight, d.Desc.StraightAlpha);
  }
}

TEST(BmpCodec, LargerHeadersReadBothRowOrdersAndSkipToThePixels) {
  // 32-bit fields in byte order A, B, G, R (masks of a converting path) on 2 x 2, both
  // ways; and a palette image whose pixels sit after a gap (profile data) in the file.
  std::vector<TBytes> rows = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}};
  // The first pixel, bytes 1 2 3 4, is the word 0x04030201. The masks take red from its top byte,
  // then green, blue and alpha, so the result is 0x01040302.
  testimg::TBmpLayout up{.HeaderSize = 124, .Width = 2, .Height = 2, .BitCount = 32, .Compression = 3,
                         .Masks = {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, .Pixels = testimg::PadRows(rows, true)};
  testimg::TBmpLayout down = up;
  down.Height = -2;
  down.Pixels = testimg::PadRows(rows, false);
  const TDecoded a = Decode(MakeBmp(up), TFormat::DibBlock);
  const TDecoded b = Decode(MakeBmp(down), TFormat::DibBlock);
  ASSERT_EQ(TImageStatus::Ok, a.Status);
  ASSERT_EQ(TImageStatus::Ok, b.Status);
  EXPECT_EQ(a.Pixels, b.Pixels);
  EXPECT_EQ(0x01040302u, At(a, 0, 0)) << "top row first; red in the high byte";
  EXPECT_EQ(0x0D100F0Eu, At(a, 1, 1));

  // The pixel offset is 14 + 124 + 8 + 300 = 446: file header, info header, two colour entries and
  // the gap. A reader that took the pixels straight after the colour table would get the 0xEE
  // filler as indices.
  testimg::TBmpLayout pal{.HeaderSize = 124, .Width = 3, .Height = 1, .BitCount = 8, .ColorsUsed = 2,
                          .Colors = {0x102030, 0x405060}, .Pixels = {1, 0, 1, 0}, .FileHeader = true, .Gap = 300};
  const TBytes file = MakeBmp(pal);
  const TDecoded p = Decode(file, TFormat::BmpFile);
  ASSERT_EQ(TImageStatus::Ok, p.Status);
  EXPECT_EQ(0xFF405060u, At(p, 0, 0));
  EXPECT_EQ(0xFF102030u, At(p, 1, 0));
  // The skipped gap counts as consumed, so the reader ends at the end of the file and not 300
  // bytes short.
  EXPECT_EQ(file.size(), p.Consumed);
}

TEST(BmpCodec, IndexedImagesCarryTheirColourTable) {
  // A 2-colour core image (3-byte entries) and a 4-bit image that uses 3 of 16 colours.
  testimg::TBmpLayout mono{.Core = true, .Width = 9, .Height = 1, .BitCount = 1,
                         .Colors = {0x000000, 0x00FF8040}, .Pixels = {0xA5, 0x80, 0, 0}};
  const TDecoded m = Decode(MakeBmp(mono), TFormat::DibBlock);
  ASSERT_EQ(TImageStatus::Ok, m.Status);
  // The bits run from the highest down: 0xA5 is 10100101, so pixel 0 is 1 and pixel 1 is 0. Pixel
  // 8 is the top bit of the second byte, 0x80.
  EXPECT_EQ(0xFFFF8040u, At(m, 0, 0));
  EXPECT_EQ(0xFF000000u, At(m, 1, 0));
  EXPECT_EQ(0xFFFF8040u, At(m, 8, 0));

  // ColorsUsed limits the table to three entries, 12 bytes, and the pixels follow at once. A
  // reader expecting all 16 entries would run into the pixels and off the end of the data.
  testimg::TBmpLayout nib{.Width = 3, .Height = 1, .BitCount = 4, .ColorsUsed = 3,
                        .Colors = {0x111111, 0x222222, 0x333333}, .Pixels = {0x21, 0x00, 0, 0}};
  const TDecoded n = Decode(MakeBmp(nib), TFormat::DibBlock);
  ASSERT_EQ(TImageStatus::Ok, n.Status);
  // The high nibble comes first: 0x21 holds index 2 and then index 1, and the next byte starts
  // with index 0.
  EXPECT_EQ(0xFF333333u, At(n, 0, 0));
  EXPECT_EQ(0xFF222222u, At(n, 1, 0));
  EXPECT_EQ(0xFF111111u, At(n, 2, 0));
  EXPECT_EQ(TRGBQuad{}, n.Desc.ColorTable[3]) << "unused entries stay zero";
}

TEST(BmpCodec, FileHeaderOffsetSkipsAGapBeforeThePixels) {
  // The offset is 14 + 40 + 10 = 64. If the gap were not skipped, the pixel would come out as the
  // filler colour 0xFFEEEEEE.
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
  // The first coded row is the bottom one. In the first case 3,7 writes three sevens, and 0,3
  // starts a literal of 1, 2, 3 whose odd length takes a padding byte. Then 0,0 ends the row, 2,9
  // writes two nines in the row above, and 0,1 ends the image. In the move case 0,2,2,1 goes two
  // pixels right and one row up, so the 5 lands in the middle row at column 2.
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
    // The row stride is padded to four bytes, so a run cut at the row end also has to leave the
    // following row alone.
    const size_t wb = DIBWidthBytes(c.Width, c.Bits);
    // One spare byte on each side catches a write outside the image.
    TBytes buffer(wb * c.Height + 2, 0xCC);
    // The inside starts at zero because pixels that no code reaches have to read as 0; the two
    // guard bytes keep their 0xCC.
    std::fill(buffer.begin() + 1, buffer.end() - 1, 0);
    DecodeRLE(c.Data.data(), c.Data.size(), c.Bits, c.Width, c.Height, buffer.data() + 1, wb);
    EXPECT_EQ(0xCC, buffer.front());
    EXPECT_EQ(0xCC, buffer.back());
    for (int y = 0; y < c.Height; ++y) {
      // Only as many bytes as the case lists are compared. The RLE4 case lists four for seven
      // pixels: nibbles 1 2 1 from the run, A B C from the literal, then the zeros of the part
      // that was not coded.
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
  // Two 24-bit pixels take 6 bytes, padded to 8, so 16 bytes are exactly enough for the two rows.
  // Each case below spoils a copy of this file.
  const testimg::TBmpLayout good{.Width = 2, .Height = 2, .BitCount = 24, .Pixels = TBytes(16, 1)};
  struct TCase {
    const char* Name;
    std::function<void(testimg::TBmpLayout&)> Change;
    TImageStatus Expect;
  };
  // Several cases sit right at an edge. A height of -2^31 has no positive counterpart in 32 bits.
  // An 8-bit image with ColorsUsed 0 needs 256 entries, and only three are there. The masks 0xF800
  // and 0x0FE0 share the bit 0x0800, and 0x0015 is 10101 in binary, so its bits are not adjacent.
  // The huge image expects TooLarge, which tells an image over the limits from one that is
  // malformed.
  const TCase cases[] = {
      {"header size 13", [](auto& s) { s.HeaderSize = 13; }, TImageStatus::Invalid},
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
      {"embedded JPEG data", [](auto& s) { s.HeaderSize = 124, s.Compression = 4; }, TImageStatus::Invalid},
      {"embedded PNG data", [](auto& s) { s.HeaderSize = 124, s.Compression = 5; }, TImageStatus::Invalid},
      {"overlapping masks", [](auto& s) { s.BitCount = 16, s.Compression = 3, s.Masks = {0xF800, 0x0FE0, 0x001F}; }, TImageStatus::Invalid},
      {"mask with a gap", [](auto& s) { s.BitCount = 16, s.Compression = 3, s.Masks = {0xF800, 0x07E0, 0x0015}; }, TImageStatus::Invalid},
      {"alpha mask over a colour", [](auto& s) { s.HeaderSize = 124, s.BitCount = 32, s.Compression = 3, s.Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF}; }, TImageStatus::Invalid},
      {"alpha mask wider than the pixel", [](auto& s) { s.HeaderSize = 108, s.BitCount = 16, s.Compression = 3, s.Masks = {0x7C00, 0x03E0, 0x001F, 0x18000}; }, TImageStatus::Invalid},
      {"bit fields with alpha, masks cut short", [](auto& s) { s.BitCount = 32, s.Compression = 6, s.Masks = {0xFF0000, 0xFF00, 0xFF}, s.Pixels.clear(); }, TImageStatus::Invalid},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from a fresh copy, so the changes of one do not reach the next.
    testimg::TBmpLayout s = good;
    c.Change(s);
    TBytes file = MakeBmp(s);
    // The exact-size copy lets AddressSanitizer see any read past the end.
    const TDecoded d = Decode(file, TFormat::DibBlock);
    EXPECT_EQ(c.Expect, d.Status);
  }
  // The file header: nothing, too short, not "BM".
  EXPECT_EQ(TImageStatus::NoData, Decode({}, TFormat::BmpFile).Status);
  // The letters are right, but 4 bytes are fewer than the 14 of the file header. That is malformed
  // data, unlike the empty input, which counts as no data.
  EXPECT_EQ(TImageStatus::Invalid, Decode({'B', 'M', 0, 0}, TFormat::BmpFile).Status);
  // This file is complete apart from the changed letter, so the refusal can only come from the
  // signature.
  TBytes notBm = MakeBmp(testimg::TBmpLayout{.Pixels = {1, 2, 3, 0}, .FileHeader = true});
  notBm[1] = 'A';
  EXPECT_EQ(TImageStatus::Invalid, Decode(notBm, TFormat::BmpFile).Status);
  // The DIB block: no bytes is no data (the bitmap empties); two bytes are malformed.
  EXPECT_EQ(TImageStatus::NoData, Decode({}, TFormat::DibBlock).Status);
  EXPECT_EQ(TImageStatus::Invalid, Decode({40, 0}, TFormat::DibBlock).Status);
}

TEST(BmpCodec, EveryTruncationOfAValidFileFailsCleanly) {
  // The file has 14 + 40 + 16 + 24 = 94 bytes, the pixels being three rows of 5 padded to 8. The
  // pixels come last and the image needs all of them, so even a cut of one byte must fail.
  testimg::TBmpLayout s{.Width = 5, .Height = 3, .BitCount = 8, .ColorsUsed = 4,
                      .Colors = {1, 2, 3, 4}, .Pixels = TBytes(24, 2), .FileHeader = true};
  const TBytes file = MakeBmp(s);
  ASSERT_EQ(TImageStatus::Ok, Decode(file, TFormat::BmpFile).Status);
  // The loop starts at 1 because an empty file gives NoData and not Invalid.
  for (size_t n = 1; n < file.size(); ++n) {
    // Each cut gets a vector of its own, so a read past it leaves the allocation and
    // AddressSanitizer sees it.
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
  // The extra fields put 16 bytes between header and pixels: a 7-byte id and a map of three 3-byte
  // entries. The image type stays 2, so the map has to be skipped and not applied.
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
  // Each case is a single pixel. Depths 15 and 16 both decode to 16 bits, and the top bit of
  // 0x801F is not taken as alpha. Grey with alpha becomes 32-bit, with the grey copied into all
  // three colour channels: 5A 40 gives 0x405A5A5A.
  const TCase cases[] = {
      {2, 15, {0xFF, 0x7F}, 16, 0xFFFFFFFFu},
      {2, 16, {0x1F, 0x80}, 16, 0xFF0000FFu},
      {2, 32, {1, 2, 3, 0x40}, 32, 0x40030201u},
      {2, 32, {1, 2, 3, 0x00}, 32, 0xFF030201u},  // no alpha bits and alpha 0 throughout: opaque
      {3, 8, {0x5A}, 8, 0xFF5A5A5Au},
      {3, 16, {0x5A, 0x40}, 32, 0x405A5A5Au},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Depth));
    const TDecoded d = Decode(MakeTga({.ImageType = c.Type, .Depth = c.Depth, .Pixels = c.Pixel}), TFormat::Tga);
    ASSERT_EQ(TImageStatus::Ok, d.Status);
    EXPECT_EQ(c.BitCount, d.Desc.BitCount);
    EXPECT_EQ(c.Expect, At(d, 0, 0));
    // The case with alpha byte 0 expects an opaque colour, so the formula asks for no straight
    // alpha there although the image is 32-bit.
    EXPECT_EQ(c.BitCount == 32 && (c.Expect >> 24) != 0xFF, d.Desc.StraightAlpha);
  }
  // With alpha bits declared, alpha 0 is transparency.
  const TDecoded clear = Decode(MakeTga({.Depth = 32, .Descriptor = 8, .Pixels = {1, 2, 3, 0}}), TFormat::Tga);
  ASSERT_EQ(TImageStatus::Ok, clear.Status);
  // The low four bits of the descriptor give the number of alpha bits. With 8 declared, the alpha
  // byte 0 is kept, where the same pixel without them came out opaque above.
  EXPECT_EQ(0x00030201u, At(clear, 0, 0));
  EXPECT_TRUE(clear.Desc.StraightAlpha);
  // An image of no width is not an error, and Decode then leaves the pixels unread.
  const TDecoded empty = Decode(MakeTga({.Width = 0}), TFormat::Tga);
  EXPECT_EQ(TImageStatus::Ok, empty.Status);
  EXPECT_EQ(0, empty.Desc.Width);
}

TEST(TgaCodec, ShortFilesFail) {
  // The 18-byte header and 3 * 2 * 4 pixel bytes make 42 bytes, all of them needed.
  const TBytes file = MakeTga({.Width = 3, .Height = 2, .Depth = 32, .Pixels = TBytes(24, 9)});
  ASSERT_EQ(TImageStatus::Ok, Decode(file, TFormat::Tga).Status);
  // This loop can start at 0, because an empty TGA is Invalid where an empty BMP is NoData.
  for (size_t n = 0; n < file.size(); ++n)
    EXPECT_EQ(TImageStatus::Invalid, Decode(TBytes(file.begin(), file.begin() + n), TFormat::Tga).Status) << n;
  // The picture would take about 17 GB. No pixels follow the header, so TooLarge shows that the
  // size is checked before missing data is noticed.
  EXPECT_EQ(TImageStatus::TooLarge,
            Decode(MakeTga({.ImageType = 2, .Width = 65535, .Height = 65535, .Depth = 32}), TFormat::Tga).Status);
  // Run-length and colour-mapped files, cut anywhere.
  const TBytes rle = MakeTga({.ImageType = 10, .Width = 7, .Height = 3, .Depth = 24,
                              .Pixels = testimg::TgaRle(RandomBytes(63, 4), 3, 5)});
  // The eight indices pack into 9 bytes: a run of three 0s, a literal 1, a run of two 2s and a
  // literal of 1 and 0. The cuts below therefore fall between packets as well as inside them.
  const TBytes mapped = MakeTga({.ImageType = 9, .Width = 4, .Height = 2, .Depth = 8, .ColorMapType = 1,
                                 .ColorMapLength = 3, .ColorMapEntryBits = 24, .ColorMap = RandomBytes(9, 5),
                                 .Pixels = testimg::TgaRle({0, 0, 0, 1, 2, 2, 1, 0}, 1)});
  for (const TBytes* f : {&rle, &mapped}) {
    ASSERT_EQ(TImageStatus::Ok, Decode(*f, TFormat::Tga).Status);
    for (size_t n = 0; n < f->size(); ++n)
      EXPECT_EQ(TImageStatus::Invalid, Decode(TBytes(f->begin(), f->begin() + n), TFormat::Tga).Status) << n;
  }
}

// A 5 x 3 picture of map indices 0..5 with a row of one index (runs) between varied rows.
int TgaIndex(int x, int y) { return y == 1 ? 2 : (x + 2 * y) % 6; }

TEST(TgaCodec, EveryKindPlainAndRunLengthGivesThePicture) {
  const uint32_t colours[6] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u, 0xFFFF0000u, 0xFF00FF00u};
  const uint32_t alphas[6] = {0x80102030u, 0xFF405060u, 0x00708090u, 0x40A0B0C0u, 0xFFFF0000u, 0x0100FF00u};
  // The last value, 0x4210, has 16 in each 5-bit channel. 16 * 255 / 31 is 131.6, so it must read
  // back as 132, which is 0x84.
  const uint16_t five[6] = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0000, 0x4210};
  const uint32_t fiveColours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF848484u};
  // Gives the low n bytes of a value, lowest first, as TGA stores them: 0xFF102030 with n = 3
  // becomes 30 20 10 and loses its alpha.
  auto bytesOf = [](uint32_t v, int n) {
    TBytes b;
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return b;
  };
  struct TCase {
    const char* Name;
    uint8_t Type, Depth, MapBits;
    // The index that the first stored map entry stands for. Pixels hold index plus MapFirst, so a
    // reader has to subtract it before the lookup.
    uint16_t MapFirst;
    // Null for types without a map; the test below then leaves the map fields of the header at 0.
    std::function<TBytes(int)> MapEntry;  // entry i of the map (mapped types)
    std::function<TBytes(int)> Pixel;     // the stored pixel of index i
    int BitCount;
    std::function<TDIBColor(int)> Expect;
  };
  // A map decodes to 8-bit pixels as long as its colours are opaque and its indices are one byte.
  // A 32-bit map gives 32-bit pixels, which keeps the alpha, and 16-bit indices give 24-bit
  // colours. For the map from entry 300, index 0 is stored as 2C 01.
  const TCase cases[] = {
      {"8-bit indices, 24-bit map from entry 3", 1, 8, 24, 3, [&](int i) { return bytesOf(colours[i], 3); },
       [](int i) { return TBytes{static_cast<uint8_t>(i + 3)}; }, 8, [&](int i) { return colours[i]; }},
      {"8-bit indices, 5-5-5 map", 1, 8, 16, 0, [&](int i) { return bytesOf(five[i], 2); },
       [](int i) { return TBytes{static_cast<uint8_t>(i)}; }, 8, [&](int i) { return fiveColours[i]; }},
      {"8-bit indices, 32-bit map", 1, 8, 32, 0, [&](int i) { return bytesOf(alphas[i], 4); },
       [](int i) { return TBytes{static_cast<uint8_t>(i)}; }, 32, [&](int i) { return alphas[i]; }},
      {"16-bit indices, 24-bit map from entry 300", 1, 16, 24, 300, [&](int i) { return bytesOf(colours[i], 3); },
       [&](int i) { return bytesOf(300 + i, 2); }, 24, [&](int i) { return colours[i]; }},
      {"8-bit grey", 3, 8, 0, 0, nullptr, [](int i) { return TBytes{static_cast<uint8_t>(40 * i)}; }, 8,
       [](int i) { return 0xFF000000u | (40u * i * 0x010101u); }},
      {"grey and alpha", 3, 16, 0, 0, nullptr, [](int i) { return TBytes{static_cast<uint8_t>(40 * i), static_cast<uint8_t>(50 * i)}; },
       32, [](int i) { return (50u * i << 24) | (40u * i * 0x010101u); }},
      {"5-5-5", 2, 16, 0, 0, nullptr, [&](int i) { return bytesOf(five[i], 2); }, 16, [&](int i) { return fiveColours[i]; }},
      {"24-bit", 2, 24, 0, 0, nullptr, [&](int i) { return bytesOf(colours[i], 3); }, 24, [&](int i) { return colours[i]; }},
      {"32-bit with alpha", 2, 32, 0, 0, nullptr, [&](int i) { return bytesOf(alphas[i], 4); }, 32, [&](int i) { return alphas[i]; }},
  };
  for (const TCase& c : cases) {
    const int bpp = (c.Depth + 7) / 8;
    TBytes stored;  // bottom row first
    // The descriptor is 0, a bottom-left origin, so row 2 of the picture has to come first in the
    // file.
    for (int y = 2; y >= 0; --y)
      for (int x = 0; x < 5; ++x) {
        const TBytes p = c.Pixel(TgaIndex(x, y));
        stored.insert(stored.end(), p.begin(), p.end());
      }
    testimg::TTgaLayout s{.ImageType = c.Type, .Width = 5, .Height = 3, .Depth = c.Depth};
    if (c.MapEntry) {
      s.ColorMapType = 1;
      s.ColorMapFirst = c.MapFirst;
      s.ColorMapLength = 6;
      s.ColorMapEntryBits = c.MapBits;
      for (int i = 0; i < 6; ++i) {
        const TBytes e = c.MapEntry(i);
        s.ColorMap.insert(s.ColorMap.end(), e.begin(), e.end());
      }
    }
    // Packet size 0 stands for the plain file, 128 is the longest packet TGA allows, and 3 splits
    // the run of five equal pixels in the middle row.
    for (int packet : {0, 128, 3}) {
      SCOPED_TRACE(std::string(c.Name) + (packet ? " RLE packets of " + std::to_string(packet) : ""));
      testimg::TTgaLayout f = s;
      if (packet) {
        // Bit 3 of the type marks run-length data: 1, 2 and 3 become 9, 10 and 11.
        f.ImageType = static_cast<uint8_t>(c.Type | 8);
        // The whole picture is packed as one stream, so a packet may start in one row and end in
        // the next, and the reader has to carry it over.
        f.Pixels = testimg::TgaRle(stored, bpp, packet);
      } else {
        f.Pixels = stored;
      }
      const TBytes file = MakeTga(f);
      const TDecoded d = Decode(file, TFormat::Tga);
      ASSERT_EQ(TImageStatus::Ok, d.Status);
      // Map, packets and pixels must add up to the whole file; anything left over would mean that
      // a packet was misread or ignored.
      EXPECT_EQ(file.size(), d.Consumed);
      ASSERT_EQ(c.BitCount, d.Desc.BitCount);
      EXPECT_EQ(c.BitCount == 32, d.Desc.StraightAlpha);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(c.Expect(TgaIndex(x, y)), At(d, x, y)) << x << "," << y;
    }
  }
}

TEST(TgaCodec, MapEdgesAndRightToLeftRows) {
  // Indices outside the map are black; a right origin (descriptor bit 4) mirrors rows.
  const testimg::TTgaLayout mapped{.ImageType = 1, .Width = 3, .Height = 1, .Depth = 8, .ColorMapType = 1,
                                   .ColorMapFirst = 1, .ColorMapLength = 1, .ColorMapEntryBits = 24,
                                   .ColorMap = {0x30, 0x20, 0x10}, .Pixels = {0, 1, 2}};
  const TDecoded m = Decode(MakeTga(mapped), TFormat::Tga);
  ASSERT_EQ(TImageStatus::Ok, m.Status);
  // The map holds just index 1, so index 0 lies below it and index 2 above, and both edges must
  // give black and not a neighbouring entry.
  EXPECT_EQ(0xFF000000u, At(m, 0, 0));
  EXPECT_EQ(0xFF102030u, At(m, 1, 0));
  EXPECT_EQ(0xFF000000u, At(m, 2, 0));
  testimg::TTgaLayout wide = mapped;
  wide.Depth = 16;
  // As 16-bit indices these are 65535, 1 and 256. The last has a low byte of 0, so a reader that
  // used one byte of it would be looking up a different index.
  wide.Pixels = {0xFF, 0xFF, 1, 0, 0, 1};
  const TDecoded w = Decode(MakeTga(wide), TFormat::Tga);
  ASSERT_EQ(TImageStatus::Ok, w.Status);
  EXPECT_EQ(24, w.Desc.BitCount);
  EXPECT_EQ(0xFF000000u, At(w, 0, 0));
  EXPECT_EQ(0xFF102030u, At(w, 1, 0));
  EXPECT_EQ(0xFF000000u, At(w, 2, 0));

  const TBytes rows = {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};  // file rows (1, 2) and (3, 4)
  const TDecoded r = Decode(MakeTga({.Width = 2, .Height = 2, .Descriptor = 0x10, .Pixels = rows}), TFormat::Tga);
  const TDecoded tr = Decode(MakeTga({.Width = 2, .Height = 2, .Descriptor = 0x30, .Pixels = rows}), TFormat::Tga);
  ASSERT_EQ(TImageStatus::Ok, r.Status);
  ASSERT_EQ(TImageStatus::Ok, tr.Status);
  // With 0x10 the file rows run bottom to top and right to left, so the top row reads 4, 3 and the
  // bottom row 2, 1. With 0x30 the rows run from the top, giving 2, 1 and then 4, 3.
  EXPECT_EQ(0xFF000004u, At(r, 0, 0));
  EXPECT_EQ(0xFF000001u, At(r, 1, 1));
  EXPECT_EQ(0xFF000002u, At(tr, 0, 0));
  EXPECT_EQ(0xFF000003u, At(tr, 1, 1));
}

TEST(TgaCodec, UnsupportedKindsAreRefused) {
  struct TCase {
    const char* Name;
    testimg::TTgaLayout Layout;
  };
  // 16 bytes are more than these one-pixel images could need, so a refusal has to come from the
  // header and not from missing pixels.
  const TBytes px(16, 1);
  const TCase cases[] = {
      {"no image data (type 0)", {.ImageType = 0, .Pixels = px}},
      {"compressed colour-mapped (type 32)", {.ImageType = 32, .Depth = 8, .ColorMapType = 1, .ColorMapLength = 2, .ColorMapEntryBits = 24, .Pixels = px}},
      {"type 12", {.ImageType = 12, .Pixels = px}},
      {"true colour at 8 bits", {.ImageType = 2, .Depth = 8, .Pixels = px}},
      {"true colour at 12 bits, RLE", {.ImageType = 10, .Depth = 12, .Pixels = px}},
      {"grey at 24 bits", {.ImageType = 3, .Depth = 24, .Pixels = px}},
      {"colour-mapped without a map", {.ImageType = 1, .Depth = 8, .Pixels = px}},
      {"map of no entries", {.ImageType = 1, .Depth = 8, .ColorMapType = 1, .ColorMapEntryBits = 24, .Pixels = px}},
      {"map entries of 8 bits", {.ImageType = 1, .Depth = 8, .ColorMapType = 1, .ColorMapLength = 2, .ColorMapEntryBits = 8, .Pixels = px}},
      {"4-bit indices", {.ImageType = 9, .Depth = 4, .ColorMapType = 1, .ColorMapLength = 2, .ColorMapEntryBits = 24, .Pixels = px}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TImageStatus::Invalid, Decode(MakeTga(c.Layout), TFormat::Tga).Status);
  }
}

TEST(TgaCodec, RunLengthDataIsNotReadPastTheImage) {
  // A larger image of short and long runs, followed by other data: the reader stops at
  // the last packet however its blocks fall.
  const int w = 301, h = 40;
  std::mt19937 rng(9);
  TBytes stored;
  while (stored.size() < size_t{w} * h * 4) {
    const TBytes p = RandomBytes(4, rng());
    // About one pixel value in three is repeated, up to 20 times, which mixes run and literal
    // packets. The size check also stands in the inner loop so that a long repeat can't go past
    // the 301 * 40 * 4 bytes of the image.
    for (int n = rng() % 3 == 0 ? 1 + rng() % 20 : 1; n > 0 && stored.size() < size_t{w} * h * 4; --n)
      stored.insert(stored.end(), p.begin(), p.end());
  }
  TBytes file = MakeTga({.ImageType = 10, .Width = w, .Height = h, .Depth = 32, .Pixels = testimg::TgaRle(stored, 4)});
  const size_t imageEnd = file.size();
  const TBytes trailer = RandomBytes(10000, 3);
  // The trailer is random, so bytes read beyond the last packet would look like further packets.
  // Consumed must still equal the size before the trailer was added.
  file.insert(file.end(), trailer.begin(), trailer.end());
  const TDecoded d = Decode(file, TFormat::Tga);
  ASSERT_EQ(TImageStatus::Ok, d.Status);
  EXPECT_EQ(imageEnd, d.Consumed);
  const TDecoded plain = Decode(MakeTga({.Width = w, .Height = h, .Depth = 32, .Pixels = stored}), TFormat::Tga);
  // The plain file of the same pixels is the yardstick, which leaves the run-length decoding as
  // the only difference.
  EXPECT_EQ(plain.Pixels, d.Pixels);
}

// ---- PNG ------------------------------------------------------------------------------

uint32_t Pattern(uint32_t x, uint32_t y, int c, int depth) {
  // The value depends on nothing but its arguments, so the test can work out any sample again
  // without keeping the picture. The mask brings it into 0 .. 2^depth - 1, the range TPngLayout
  // asks for.
  return ((x * 7 + y * 13 + c * 29) * 2654435761u >> 7) & ((1u << depth) - 1);
}

TEST(PngCodec, EveryColourTypeAndDepthDecodesAndInterlacingGivesTheSamePicture) {
  struct TCase {
    uint8_t ColorType, Depth;
  };
  const TCase cases[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                         {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  std::vector<uint32_t> palette;
  // 200 entries leave the 8-bit indices 200 to 255 without a colour, and those are expected to be
  // black.
  for (int i = 0; i < 200; ++i) palette.push_back(static_cast<uint32_t>(i * 0x010203));
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.ColorType) + "/" + std::to_string(c.Depth));
    // Neither side is a multiple of 8, so interlace passes end in partial steps: the first one has
    // 3 columns and 2 rows. The 11 rows of the plain file also take each of the five filters at
    // least twice.
    testimg::TPngLayout s{.Width = 19, .Height = 11, .Depth = c.Depth, .ColorType = c.ColorType};
    s.Sample = [&](uint32_t x, uint32_t y, int ch) { return Pattern(x, y, ch, c.Depth); };
    if (c.ColorType == 3) s.Palette = palette;
    const TDecoded plain = Decode(MakePng(s), TFormat::Png);
    s.Interlace = 1;
    const TDecoded laced = Decode(MakePng(s), TFormat::Png);
    ASSERT_EQ(TImageStatus::Ok, plain.Status);
    ASSERT_EQ(TImageStatus::Ok, laced.Status);
    EXPECT_EQ(plain.Pixels, laced.Pixels);
    const bool alpha = c.ColorType == 4 || c.ColorType == 6;
    // Palette and grey images are expanded to 24-bit pixels, and those with an alpha channel to
    // 32-bit.
    EXPECT_EQ(alpha ? 32 : 24, plain.Desc.BitCount);
    EXPECT_EQ(alpha, plain.Desc.StraightAlpha);
    // The expected colour of a few pixels, from the sample values.
    for (uint32_t y : {0u, 5u, 10u})
      for (uint32_t x : {0u, 7u, 18u}) {
        auto v8 = [&](int ch) {
          const uint32_t v = Pattern(x, y, ch, c.Depth);
          // 16-bit samples keep their high byte. Smaller depths are stretched to the full range,
          // so a 2-bit 1 becomes 255 / 3 = 85 and the largest value becomes 255.
          return c.Depth == 16 ? v >> 8 : c.Depth < 8 ? v * 255 / ((1u << c.Depth) - 1) : v;
        };
        uint32_t r, g, b, a = 255;
        if (c.ColorType == 0 || c.ColorType == 4) {
          r = g = b = v8(0);
          if (c.ColorType == 4) a = v8(1);
        } else if (c.ColorType == 3) {
          // A palette sample is an index, so it is used as it is and not stretched like a grey
          // level.
          const uint32_t i = Pattern(x, y, 0, c.Depth);
          const uint32_t p = i < palette.size() ? palette[i] : 0;
          r = p >> 16, g = (p >> 8) & 255, b = p & 255;
        } else {
          r = v8(0), g = v8(1), b = v8(2);
          if (c.ColorType == 6) a = v8(3);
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
      // For 32-bit input the fourth byte is random too. It has to be ignored, since no alpha was
      // asked for.
      const TBytes pixels = RandomBytes(wb * h, static_cast<uint32_t>(bits));
      TVectorWriter out;
      ASSERT_EQ(TImageStatus::Ok, WritePng(out, pixels.data(), w, h, wb, bits, {.PixelsPerInch = 144, .NoCompression = stored}));
      const TDecoded d = Decode(out.Bytes, TFormat::Png);
      ASSERT_EQ(TImageStatus::Ok, d.Status);
      EXPECT_EQ(24, d.Desc.BitCount) << "written as RGB";
      EXPECT_EQ(144, d.Desc.PixelsPerInch);
      // Rows are compared pixel by pixel, because the input may use 4 bytes a pixel while the
      // output has 3, and the padding of the two need not agree.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(0, std::memcmp(&pixels[y * wb + x * (bits / 8)], &d.Pixels[y * d.Desc.WidthBytes() + 3 * x], 3));
    }
  }
  // 96 pixels per inch are 96 / 0.0254 = 3779.5 per metre, which rounds up to 3780.
  EXPECT_EQ(3780u, PngPixelsPerMetre(72)) << "below 96 counts as 96";
  // 2835 per metre is 72 per inch, so the lower bound of 96 holds for reading as well. 7559 per
  // metre is 191.999 per inch and must round to 192 instead of being cut to 191.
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
    // The returned function runs after withChange has returned, so it captures by value; a
    // reference to change would be dangling by then.
    return [=] {
      testimg::TPngLayout s = good;
      change(s);
      return MakePng(s);
    };
  };
  // Byte 29 is the first CRC byte of IHDR, after 8 bytes of signature, 4 of length, 4 of type and
  // 13 of data. A capital first letter makes a chunk critical and a small one ancillary, hence the
  // different results for ABCD and abCD. The filter case needs six rows, because filter type 5 is
  // first used in row index 5.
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
  // These two bytes make the height 0x00010003, since its low byte keeps the 3 of the good file.
  huge[20] = 0x00, huge[21] = 0x01;
  // The CRC covers the 4 type bytes and the 13 data bytes, from offset 12. It is computed anew so
  // that the size is what gets refused and not a wrong checksum.
  const uLong crc = crc32(0, huge.data() + 12, 17);
  huge[29] = static_cast<uint8_t>(crc >> 24), huge[30] = static_cast<uint8_t>(crc >> 16);
  huge[31] = static_cast<uint8_t>(crc >> 8), huge[32] = static_cast<uint8_t>(crc);
  EXPECT_EQ(TImageStatus::TooLarge, Decode(huge, TFormat::Png).Status);
  // Every truncation fails or, once all rows are in, gives the whole picture; none reads
  // outside the data.
  const TBytes full = Decode(file, TFormat::Png).Pixels;
  for (size_t n = 0; n < file.size(); ++n) {
    const TDecoded d = Decode(TBytes(file.begin(), file.begin() + n), TFormat::Png);
    // A file cut within its last bytes may still hold every row. It counts as a success only if
    // the picture is the complete one.
    if (d.Status == TImageStatus::Ok) {
      EXPECT_EQ(full, d.Pixels) << n;
    } else {
      EXPECT_EQ(TImageStatus::Invalid, d.Status) << n;
    }
    // The last 20 bytes are the zlib checksum (4), the IDAT CRC (4) and the IEND chunk (12). When
    // more than 24 are missing, compressed picture data is gone too, so success is no longer
    // accepted.
    if (n + 24 < file.size()) {
      EXPECT_EQ(TImageStatus::Invalid, d.Status) << n;
    }
  }
}

TEST(PngCodec, TransparencyOfEveryColourTypeBecomesStraightAlpha) {
  // Four pixels in a row per case; samples per pixel in channel order.
  struct TCase {
    const char* Name;
    uint8_t ColorType, Depth;
    // Indexed by column, then by channel; both rows of the image repeat the same four pixels.
    std::vector<std::vector<uint32_t>> Samples;
    std::vector<uint32_t> Palette;
    // The raw tRNS chunk. Without a value no chunk is written, which is not the same as an empty
    // one.
    std::optional<TBytes> Trns;
    int BitCount;
    std::vector<TDIBColor> Expect;
  };
  const std::vector<uint32_t> pal = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
  // For a palette, tRNS lists one alpha per entry, and entries beyond its end are opaque. For grey
  // and RGB it names one transparent value in 16-bit big-endian samples, so {0, 100} means grey
  // 100. At 16 bits all bits must match: 0x1235 shares its high byte with the key 0x1234 and still
  // stays opaque, though both show as 0x12.
  const TCase cases[] = {
      {"palette with a short tRNS", 3, 8, {{0}, {1}, {2}, {3}}, pal, TBytes{0x00, 0x80}, 32,
       {0x00102030u, 0x80405060u, 0xFF708090u, 0xFFA0B0C0u}},
      {"2-bit palette with tRNS", 3, 2, {{3}, {2}, {1}, {0}}, pal, TBytes{10, 20, 30, 40}, 32,
       {0x28A0B0C0u, 0x1E708090u, 0x14405060u, 0x0A102030u}},
      {"palette without tRNS stays opaque", 3, 8, {{0}, {1}, {2}, {3}}, pal, std::nullopt, 24,
       {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u}},
      {"8-bit grey with a transparent value", 0, 8, {{0}, {100}, {101}, {255}}, {}, TBytes{0, 100}, 32,
       {0xFF000000u, 0x00646464u, 0xFF656565u, 0xFFFFFFFFu}},
      {"1-bit grey with a transparent value", 0, 1, {{0}, {1}, {0}, {1}}, {}, TBytes{0, 1}, 32,
       {0xFF000000u, 0x00FFFFFFu, 0xFF000000u, 0x00FFFFFFu}},
      {"16-bit grey matched on all its bits", 0, 16, {{0x1234}, {0x1235}, {0x12FF}, {0}}, {}, TBytes{0x12, 0x34}, 32,
       {0x00121212u, 0xFF121212u, 0xFF121212u, 0xFF000000u}},
      {"8-bit RGB with a transparent colour", 2, 8, {{1, 2, 3}, {1, 2, 4}, {3, 2, 1}, {1, 2, 3}}, {},
       TBytes{0, 1, 0, 2, 0, 3}, 32, {0x00010203u, 0xFF010204u, 0xFF030201u, 0x00010203u}},
      {"16-bit RGB matched on all its bits", 2, 16,
       {{0x0101, 0x0202, 0x0303}, {0x0101, 0x0202, 0x0304}, {0x0101, 0x0203, 0x0303}, {0, 0, 0}}, {},
       TBytes{1, 1, 2, 2, 3, 3}, 32, {0x00010203u, 0xFF010203u, 0xFF010203u, 0xFF000000u}},
      {"16-bit grey and alpha", 4, 16, {{0x8000, 0x4000}, {0xFFFF, 0xFFFF}, {0, 0}, {0x00FF, 0x01FF}}, {},
       std::nullopt, 32, {0x40808080u, 0xFFFFFFFFu, 0x00000000u, 0x01000000u}},
      {"16-bit RGBA", 6, 16, {{0xFF00, 0x8000, 0x0100, 0x7F00}, {0, 0, 0, 0xFFFF}, {1, 2, 3, 4}, {0xFFFF, 0, 0, 0x8000}},
       {}, std::nullopt, 32, {0x7FFF8001u, 0xFF000000u, 0x00000000u, 0x80FF0000u}},
      {"tRNS of the wrong size is ignored", 0, 8, {{0}, {1}, {2}, {3}}, {}, TBytes{0, 1, 2}, 24,
       {0xFF000000u, 0xFF010101u, 0xFF020202u, 0xFF030303u}},
      {"tRNS on an image with alpha is ignored", 6, 8, {{1, 2, 3, 4}, {1, 2, 3, 255}, {0, 0, 0, 0}, {9, 9, 9, 9}}, {},
       TBytes{0, 1, 0, 2, 0, 3}, 32, {0x04010203u, 0xFF010203u, 0x00000000u, 0x09090909u}},
  };
  for (const TCase& c : cases) {
    // With four columns and two rows several interlace passes are empty or one pixel wide, and the
    // transparency must not depend on the pass.
    for (uint8_t interlace : {0, 1}) {
      SCOPED_TRACE(std::string(c.Name) + (interlace ? ", interlaced" : ""));
      testimg::TPngLayout s{.Width = 4, .Height = 2, .Depth = c.Depth, .ColorType = c.ColorType, .Interlace = interlace};
      s.Sample = [&](uint32_t x, uint32_t, int ch) { return c.Samples[x][ch]; };
      s.Palette = c.Palette;
      // MakePng writes extra chunks after PLTE and before IDAT, where PNG requires tRNS to be.
      if (c.Trns) s.ExtraChunks = {{"tRNS", *c.Trns}};
      const TDecoded d = Decode(MakePng(s), TFormat::Png);
      ASSERT_EQ(TImageStatus::Ok, d.Status);
      ASSERT_EQ(c.BitCount, d.Desc.BitCount);
      EXPECT_EQ(c.BitCount == 32, d.Desc.StraightAlpha);
      for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(c.Expect[x], At(d, x, y)) << x << "," << y;
    }
  }
}

TEST(PngCodec, AlphaIsWrittenWhenAskedWithPremultipliedColoursDividedBack) {
  const int w = 23, h = 4;
  const size_t wb = DIBWidthBytes(w, 32);
  const TBytes straight = RandomBytes(wb * h, 77);
  // Straight pixels as they are.
  TVectorWriter plain;
  ASSERT_EQ(TImageStatus::Ok, WritePng(plain, straight.data(), w, h, wb, 32, {.Alpha = true}));
  const TDecoded p = Decode(plain.Bytes, TFormat::Png);
  ASSERT_EQ(TImageStatus::Ok, p.Status);
  ASSERT_EQ(32, p.Desc.BitCount);
  // A 32-bit row has no padding, so the whole buffers can be compared, colours under alpha 0
  // included.
  EXPECT_EQ(straight, p.Pixels);

  // Premultiplied pixels come back straight: exact where opaque, within the rounding of
  // the premultiplication elsewhere.
  TBytes pre = straight;
  for (size_t i = 0; i < pre.size(); i += 4)
    for (int c = 0; c < 3; ++c) pre[i + c] = static_cast<uint8_t>((straight[i + c] * straight[i + 3] + 127) / 255);
  // These two pixels are made opaque with blue 200, so dividing by their alpha must change
  // nothing. The comparison with the straight colours starts at byte 8, because they no longer
  // match their originals.
  for (size_t i : {size_t{0}, size_t{4}}) pre[i + 3] = 255, pre[i] = 200;  // two opaque pixels
  TVectorWriter divided;
  ASSERT_EQ(TImageStatus::Ok, WritePng(divided, pre.data(), w, h, wb, 32, {.NoCompression = true, .Alpha = true, .Premultiplied = true}));
  const TDecoded d = Decode(divided.Bytes, TFormat::Png);
  ASSERT_EQ(TImageStatus::Ok, d.Status);
  EXPECT_EQ(200, d.Pixels[0]);
  EXPECT_EQ(200, d.Pixels[4]);
  for (size_t i = 8; i < pre.size(); i += 4) {
    const int a = pre[i + 3];
    ASSERT_EQ(a, d.Pixels[i + 3]) << i;
    for (int c = 0; c < 3; ++c) {
      // Premultiplying with alpha 0 turned the colour into 0, so the original can't be recovered
      // and 0 is the expected answer.
      if (a == 0) {
        EXPECT_EQ(0, d.Pixels[i + c]) << i;
      } else {
        // Premultiplying rounds by up to half a step, which the division enlarges by 255 / a, and
        // rounding the quotient adds another half. For colour 200 at alpha 16 the stored value is
        // 13, which comes back as 207: 7 off, within the bound of 8.5.
        EXPECT_NEAR(straight[i + c], d.Pixels[i + c], 128.0 / a + 0.5) << i << " alpha " << a;
      }
    }
  }
  // Without the option, and from 24-bit pixels, the file is RGB.
  for (int bits : {24, 32}) {
    TVectorWriter rgb;
    // Alpha is requested just for the 24-bit pixels, which have none to give; the 32-bit pixels
    // have an alpha byte but no request. Both must come out as RGB.
    ASSERT_EQ(TImageStatus::Ok, WritePng(rgb, straight.data(), w, h, wb, bits, {.Alpha = bits == 24}));
    EXPECT_EQ(24, Decode(rgb.Bytes, TFormat::Png).Desc.BitCount) << bits;
  }
}

// The chunks of a PNG file: type and whether its CRC holds.
std::vector<std::pair<std::string, bool>> PngChunks(const TBytes& File) {
  std::vector<std::pair<std::string, bool>> out;
  // The walk starts after the 8-byte signature. Each chunk has 12 bytes around its data: length,
  // type and CRC.
  for (size_t p = 8; p + 12 <= File.size();) {
    const uint32_t length = GetBE32(&File[p]);
    // A length that reaches beyond the file ends the walk, so the data is not read out of bounds
    // and the chunks found so far are returned.
    if (p + 12 + length > File.size()) break;
    // The CRC covers the type and the data but not the length field, hence the start at p + 4 and
    // the size of 4 + length.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &File[p + 4], 4 + length));
    out.emplace_back(std::string(File.begin() + p + 4, File.begin() + p + 8), crc == GetBE32(&File[p + 8 + length]));
    p += 12 + length;
  }
  return out;
}

TEST(PngCodec, EveryWrittenChunkCarriesItsCrc) {
  const TBytes pixels = RandomBytes(DIBWidthBytes(5, 32) * 3, 12);
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "RGBA" : "RGB");
    TVectorWriter out;
    ASSERT_EQ(TImageStatus::Ok, WritePng(out, pixels.data(), 5, 3, 20, 32, {.Alpha = alpha}));
    const auto chunks = PngChunks(out.Bytes);
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ("IHDR", chunks.front().first);
    // PngChunks stops quietly at a chunk that does not fit, so finding IEND last also shows that
    // the walk got through the whole file.
    EXPECT_EQ("IEND", chunks.back().first);
    for (const auto& [type, good] : chunks) EXPECT_TRUE(good) << type;
  }
}

TEST(PngCodec, WhetherPixelsNeedAnAlphaChannel) {
  struct TCase {
    const char* Name;
    std::vector<uint32_t> Pixels;  // 2 x 2, as colours
    bool Expect;
  };
  // Alpha 0 in all pixels is ambiguous, and the colours decide: if there are colours, the alpha
  // was never filled in and can be dropped, while all zeros mean a transparent picture that needs
  // it. A single pixel with other alpha, such as 0x0A0A0A0A, settles that the alpha is meant.
  const TCase cases[] = {
      {"opaque", {0xFF102030u, 0xFFFFFFFFu, 0xFF000000u, 0xFF808080u}, false},
      {"one pixel at 254", {0xFF102030u, 0xFEFFFFFFu, 0xFF000000u, 0xFF808080u}, true},
      {"alpha all 0 under colours (drawn without alpha)", {0x00102030u, 0x00FFFFFFu, 0x00000000u, 0x00808080u}, false},
      {"nothing at all (transparent)", {0u, 0u, 0u, 0u}, true},
      {"transparent and opaque", {0x00000000u, 0xFFFFFFFFu, 0xFF000000u, 0x00000000u}, true},
      {"alpha 0 under colours but one pixel translucent", {0x00102030u, 0x00FFFFFFu, 0x0A0A0A0Au, 0x00808080u}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes bits(16);
    // The copy relies on a little-endian machine, where 0xAARRGGBB lies in memory as blue, green,
    // red, alpha, the byte order of the bitmap rows.
    std::memcpy(bits.data(), c.Pixels.data(), 16);
    EXPECT_EQ(c.Expect, PngNeedsAlpha(bits.data(), 2, 2, 8));
  }
}

TEST(PngCodec, PaletteIndexBeyondThePaletteIsBlack) {
  // The second pixel uses index 9 although the palette has a single entry.
  testimg::TPngLayout s{.Width = 2, .Height = 1, .Depth = 8, .ColorType = 3,
                      .Sample = [](uint32_t x, uint32_t, int) { return x ? 9u : 0u; }, .Palette = {0x123456}};
  const TDecoded d = Decode(MakePng(s), TFormat::Png);
  ASSERT_EQ(TImageStatus::Ok, d.Status);
  EXPECT_EQ(0xFF123456u, At(d, 0, 0));
  EXPECT_EQ(0xFF000000u, At(d, 1, 0));
}

// ---- Files of a standard image tool ---------------------------------------------------

// The source pictures of tests/data/images (make-images.sh), straight RGBA, top row first.
using TPicture = std::array<std::array<uint32_t, 4>, 3>;  // 0xAARRGGBB
// The pixels cover opaque, translucent and fully transparent colours, so that a lost or misplaced
// alpha channel shows up in at least one of them.
constexpr TPicture kRgba = {{{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu},
                             {0x80FF8000u, 0x400080FFu, 0xFF285078u, 0x00000000u},
                             {0xC0C86432u, 0xFF112233u, 0x20FFFF00u, 0xFF808080u}}};
// Takes its picture by value, so the shared constant stays as it is; the copy is what files
// without alpha should give.
constexpr TPicture Opaque(TPicture p) {
  for (auto& row : p)
    for (auto& v : row) v |= 0xFF000000u;
  return p;
}
constexpr TPicture Grey(const std::array<std::array<uint32_t, 4>, 3>& GreyAlpha) {  // 0xAAGG
  TPicture p{};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      // Each entry has 16 bits, so the shift leaves just the alpha: 0x8032 gives alpha 0x80 and
      // grey 0x32, and the pixel becomes 0x80323232.
      const uint32_t g = GreyAlpha[y][x] & 0xFF, a = GreyAlpha[y][x] >> 8;
      p[y][x] = (a << 24) | (g * 0x010101u);
    }
  return p;
}
constexpr TPicture kGreyAlpha = Grey({{{0xFF00, 0xFF55, 0xFFAA, 0xFFFF}, {0x8032, 0x4064, 0x0096, 0xFFC8},
                                       {0xC01E, 0xFF3C, 0x205A, 0xFFFF}}});
// Gives a copy with one pixel replaced, for the files in which tRNS makes a single colour
// transparent.
constexpr TPicture With(TPicture p, int X, int Y, uint32_t V) {
  p[Y][X] = V;
  return p;
}

std::optional<TBytes> ReadTestFile(const std::string& Name) {
#ifdef _WIN32
  // Wine maps the Unix root to drive Z:, so a Windows build run there finds the data under the
  // same absolute path.
  const std::string root = std::string("Z:") + VANTOR_TEST_DATA;
#else
  const std::string root = VANTOR_TEST_DATA;
#endif
  std::ifstream f(root + "/images/" + Name, std::ios::binary);
  // A file that can't be opened gives no value, which the test reports as missing instead of as a
  // decoding error.
  if (!f) return std::nullopt;
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

TEST(ImageFiles, FilesOfAStandardToolGiveTheirPictures) {
  struct TCase {
    const char* Name;
    TFormat Format;
    TPicture Picture;
    int BitCount;
    bool Straight;
    int Tolerance;  // of the file's own quantisation (the tool truncates to 4 or 5 bits)
  };
  const TPicture opaque = Opaque(kRgba), grey = Opaque(kGreyAlpha);
  // The tRNS files keep the colour of the pixel that became transparent: (2, 1) of the opaque
  // picture goes from 0xFF285078 to 0x00285078. The files with few bits need a tolerance, since
  // 0x28 cut to four bits is 2, which reads back as 0x22 and is 6 off.
  const TCase cases[] = {
      {"bmp5-rgba32.bmp", TFormat::BmpFile, kRgba, 32, true, 0},
      {"bmp5-rgb24.bmp", TFormat::BmpFile, opaque, 24, false, 0},
      {"bmp5-pal4.bmp", TFormat::BmpFile, opaque, 4, false, 0},
      {"bmp5-argb4444.bmp", TFormat::BmpFile, kRgba, 32, true, 16},
      {"bmp5-rgb565.bmp", TFormat::BmpFile, opaque, 16, false, 8},
      {"tga-rgb24.tga", TFormat::Tga, opaque, 24, false, 0},
      {"tga-rgb24-top.tga", TFormat::Tga, opaque, 24, false, 0},
      {"tga-rgb24-rle.tga", TFormat::Tga, opaque, 24, false, 0},
      {"tga-rgba32.tga", TFormat::Tga, kRgba, 32, true, 0},
      {"tga-rgba32-rle.tga", TFormat::Tga, kRgba, 32, true, 0},
      {"tga-pal8.tga", TFormat::Tga, opaque, 8, false, 0},
      {"tga-pal8-rle.tga", TFormat::Tga, opaque, 8, false, 0},
      {"tga-grey8.tga", TFormat::Tga, grey, 8, false, 0},
      {"tga-grey8-rle.tga", TFormat::Tga, grey, 8, false, 0},
      {"png-pal4-trns.png", TFormat::Png, kRgba, 32, true, 1},
      {"png-grey-alpha8.png", TFormat::Png, kGreyAlpha, 32, true, 0},
      {"png-grey-alpha16.png", TFormat::Png, kGreyAlpha, 32, true, 0},
      {"png-rgba8.png", TFormat::Png, kRgba, 32, true, 0},
      {"png-rgba16.png", TFormat::Png, kRgba, 32, true, 0},
      {"png-rgb-trns.png", TFormat::Png, With(opaque, 2, 1, 0x00285078u), 32, true, 0},
      {"png-grey-trns.png", TFormat::Png, With(grey, 1, 1, 0x00646464u), 32, true, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::optional<TBytes> file = ReadTestFile(c.Name);
    ASSERT_TRUE(file) << "missing test file " << c.Name;
    const TDecoded d = Decode(*file, c.Format);
    ASSERT_EQ(TImageStatus::Ok, d.Status);
    ASSERT_EQ(4, d.Desc.Width);
    ASSERT_EQ(3, d.Desc.Height);
    EXPECT_EQ(c.BitCount, d.Desc.BitCount);
    EXPECT_EQ(c.Straight, d.Desc.StraightAlpha);
    int worst = 0;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        const uint32_t want = c.Picture[y][x], got = At(d, x, y);
        // Colours under alpha 0 carry nothing; tools write what they like there.
        const int first = (want >> 24) == 0 ? 24 : 0;
        for (int shift = first; shift < 32; shift += 8)
          worst = std::max(worst, std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)));
      }
    // One worst value for the whole picture keeps a bad file to a single message instead of one
    // for each channel.
    EXPECT_LE(worst, c.Tolerance);
  }
}

#ifndef _WIN32
// What we write must read in the standard image tool as it reads in ours.
TEST(ImageFiles, TheStandardToolReadsWhatWeWrite) {
  const char* tool = "/usr/bin/convert";
  // A machine without the tool skips the test, so the outside program is not a requirement for a
  // passing run.
  if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed (Debian package imagemagick)";
  const std::string dir = ::testing::TempDir();
  const int w = 7, h = 5;
  const size_t wb = DIBWidthBytes(w, 32);
  TBytes pixels = RandomBytes(wb * h, 21);
  struct TCase {
    const char* Name;
    std::function<void(TVectorWriter&)> Write;
    // Whether the tool should give back our alpha byte. The RGB file has none and the bitmap is
    // written without an alpha mask, so just their colours are compared.
    bool Alpha;
  };
  TDIBDescription desc;
  desc.Width = w, desc.Height = h, desc.BitCount = 32;
  const TCase cases[] = {
      {"rgb.png", [&](TVectorWriter& o) { WritePng(o, pixels.data(), w, h, wb, 32, {}); }, false},
      {"rgba.png", [&](TVectorWriter& o) { WritePng(o, pixels.data(), w, h, wb, 32, {.Alpha = true}); }, true},
      {"stored.png", [&](TVectorWriter& o) { WritePng(o, pixels.data(), w, h, wb, 32, {.NoCompression = true, .Alpha = true}); }, true},
      {"top-down.bmp", [&](TVectorWriter& o) { WriteBmpFile(o, desc, pixels.data()); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVectorWriter out;
    c.Write(out);
    const std::string file = dir + "vantor-" + c.Name, raw = file + ".rgba";
    {
      // The stream lives in a block of its own, so the file is flushed and closed before the tool
      // opens it.
      std::ofstream f(file, std::ios::binary);
      f.write(reinterpret_cast<const char*>(out.Bytes.data()), static_cast<std::streamsize>(out.Bytes.size()));
    }
    // The rgba: output is a bare array of four bytes a pixel without a header. Input comes from
    // /dev/null so that the tool can't wait for the terminal, and the quotes keep a temporary path
    // with spaces in one piece.
    const std::string command = std::string(tool) + " '" + file + "' -depth 8 'rgba:" + raw + "' </dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    std::ifstream f(raw, std::ios::binary);
    const TBytes rgba((std::istreambuf_iterator<char>(f)), {});
    // Exactly 7 * 5 * 4 = 140 bytes are needed before the loop may index them; a shorter file
    // stops the test here.
    ASSERT_EQ(size_t{w} * h * 4, rgba.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* ours = &pixels[y * wb + 4 * x];
        const uint8_t* theirs = &rgba[(y * w + x) * 4];
        // Our pixels are stored as blue, green, red, alpha and the tool's as red, green, blue,
        // alpha, so the first and third bytes trade places.
        ASSERT_EQ(ours[2], theirs[0]) << x << "," << y;
        ASSERT_EQ(ours[1], theirs[1]);
        ASSERT_EQ(ours[0], theirs[2]);
        if (c.Alpha) ASSERT_EQ(ours[3], theirs[3]);
      }
    // A failed ASSERT returns before this point, so the files of a failing case stay in the
    // temporary directory and can be looked at.
    std::remove(file.c_str());
    std::remove(raw.c_str());
  }
}
#endif

}  // namespace
}  // namespace vantor
