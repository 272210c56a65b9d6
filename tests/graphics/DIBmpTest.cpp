// TDIB and TDIBmp as the toolkit and the editor use them, under Wine: storage sharing and
// copy on write, storage kinds, devices, files, streams, form files and the clipboard,
// cells, scaling, the scratch pool and the palette manager.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "companions/rasterizer/RasterObject.h"
#include "graphics/DIBmp.h"
#include "platform/DSP_IPP.h"
#include "tests/graphics/ImageBuilders.h"
#include "vcl/Bitmap.h"
#include "vcl/Clipboard.h"
#include "vcl/Component.h"
#include "vcl/Filer.h"
#include "vcl/Picture.h"
#include "vcl/SysInit.h"
#include "vcl/SysUtils.h"

namespace vantor {
namespace {

using testimg::TBytes;

// Brings the toolkit units and the signal-processing library up once, before the first test. A
// fatal failure in SetUp keeps googletest from running any test, but TearDown still runs, so the
// units are finalized either way.
class TUnits : public ::testing::Environment {
 public:
  void SetUp() override {
    vcl::InitializeUnits();
    ASSERT_TRUE(LoadIPP()) << "dsp_ippv2.dll was not found; run tools/install-prefix.sh";
  }
  void TearDown() override { vcl::FinalizeUnits(); }
};
// The constant exists only to make this call during static initialization, before the test runner
// starts. Googletest takes ownership of the environment, so nothing here deletes it.
const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

// Writes repeatable noise: the same seed gives the same byte sequence on every run. For 32-bit
// bitmaps the alpha bytes are random too, so tests that compare colours after drawing either mask
// alpha out or make the bitmap opaque first.
void Fill(TDIB& d, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < d.Height(); ++y) {
    uint8_t* row = d.ScanLine(y);
    for (int i = 0; i < d.WidthBytes(); ++i) row[i] = static_cast<uint8_t>(rng());
  }
}

// The pixels of two bitmaps, row padding excluded.
bool SamePixels(TDIB& a, TDIB& b) {
  // Comparing size and depth first lets the rest use a's width, height and bit count for both
  // bitmaps.
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.BitCount() != b.BitCount()) return false;
  const size_t bits = static_cast<size_t>(a.Width()) * a.BitCount();
  // The mask selects the used high bits of a partly filled last byte. Nine 1-bit pixels leave 9 %
  // 8 = 1 bit, giving 0x80; nine 4-bit pixels make 36 bits, leaving 4 and giving 0xF0.
  const uint8_t lastMask = static_cast<uint8_t>(0xFF00 >> (bits % 8));
  for (int y = 0; y < a.Height(); ++y) {
    const uint8_t *p = a.ScanLine(y), *q = b.ScanLine(y);
    if (std::memcmp(p, q, bits / 8) != 0) return false;
    // Testing bits % 8 first matters: when the pixels end on a byte boundary, index bits / 8 is
    // already past them and must not be read.
    if (bits % 8 && ((p[bits / 8] ^ q[bits / 8]) & lastMask)) return false;
  }
  return true;
}

// Rewinds after writing, because the loaders read from the current position. An empty array skips
// the write and yields a stream of size 0.
std::unique_ptr<vcl::TMemoryStream> StreamOf(const TBytes& bytes) {
  auto s = std::make_unique<vcl::TMemoryStream>();
  if (!bytes.empty()) s->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  s->SetPosition(0);
  return s;
}

// The directory may already exist from an earlier run, which create_directories accepts. Tests
// reuse fixed file names in it and overwrite them.
std::filesystem::path TempDir() {
  wchar_t buf[MAX_PATH];
  GetTempPathW(MAX_PATH, buf);
  std::filesystem::path p = std::filesystem::path(buf) / L"vantor-dibmp-test";
  std::filesystem::create_directories(p);
  return p;
}

// ---- Storage ----------------------------------------------------------------------------

TEST(DIB, AssignSharesStorageUntilTheCanvasDraws) {
  TDIB a(8, 6, 32), b;
  a.FillRect({0, 0, 8, 6}, 0xFF112233u);
  b.Assign(&a);
  EXPECT_EQ(a.Image(), b.Image()) << "no pixel copy";
  // The fill goes through b but lands in the storage a also uses, which is why a shows it at (1,
  // 1). Code that needs an independent bitmap has to copy first, not just Assign.
  b.FillRect({0, 0, 2, 2}, 0xFF445566u);
  EXPECT_EQ(0xFF445566u, a.GetPixel(1, 1)) << "pixel operations write into the shared image";
  // Drawing on b's canvas gives b its own copy first; a keeps the old pixels.
  b.Canvas()->Brush()->SetColor(vcl::TColor(0x0000FF));
  b.Canvas()->FillRect({0, 0, 8, 6});
  EXPECT_NE(a.Image(), b.Image());
  EXPECT_EQ(0xFF445566u, a.GetPixel(1, 1));
  // Together these two checks show that a kept both its states from before the split: the shared
  // write at (1, 1) and the first fill at (5, 5).
  EXPECT_EQ(0xFF112233u, a.GetPixel(5, 5));
  EXPECT_EQ(0x00FF0000u, b.GetPixel(5, 5) & 0xFFFFFF) << "the canvas's red, blue in the low byte";
  // A colour-table change makes the image unique too.
  TDIB c(4, 4, 8), d;
  d.Assign(&c);
  TColorTable t{};
  t[1] = TRGBQuad{1, 2, 3, 0};
  d.SetColorTable(t);
  EXPECT_NE(c.Image(), d.Image());
  // The original table entry is still zero, so the change went to d's own copy of the image.
  EXPECT_EQ(TRGBQuad{}, c.ColorTable()[1]);
}

TEST(DIB, SizeChangesAndStorageKinds) {
  TDIB d(5, 4, 32);
  Fill(d, 1);
  TDIBSharedImage* img = d.Image();
  d.SetSize(5, 4, 32);
  // Comparing the image pointer is stricter than comparing pixels: a reallocation that copied the
  // same pixels would fail here.
  EXPECT_EQ(img, d.Image()) << "the same size, depth and format keep the pixels";
  d.SetSize(5, 5, 32);
  EXPECT_EQ(0u, d.GetPixel(0, 0)) << "any change starts blank";
  d.SetSize(0, 5, 32);
  EXPECT_TRUE(d.Empty());
  // Setting one dimension on an empty bitmap has to produce something usable, so the height
  // becomes 1 along with the depth chosen below.
  d.SetWidth(7);
  EXPECT_EQ(7, d.Width());
  EXPECT_EQ(1, d.Height());
  EXPECT_EQ(8, d.BitCount()) << "an empty bitmap given a width becomes 8-bit";

  TDIB m(6, 3, 24, true);
  Fill(m, 2);
  EXPECT_TRUE(m.IsMemoryImage());
  // This copy is the reference for both conversions that follow; it is never converted itself, so
  // any pixel lost on either way shows up against it.
  TDIB copy(m, true);
  EXPECT_TRUE(copy.IsMemoryImage());
  EXPECT_TRUE(SamePixels(m, copy));
  m.MakeDIBSection();
  EXPECT_FALSE(m.IsMemoryImage());
  EXPECT_NE(nullptr, m.DC());
  EXPECT_TRUE(SamePixels(m, copy));
  m.MakeMemoryImage();
  EXPECT_TRUE(m.IsMemoryImage());
  EXPECT_TRUE(SamePixels(m, copy));
}

TEST(DIB, ConvertBitCountKeepsTheColours) {
  TDIB d(6, 2, 32);
  // Three colours fit even a 4-bit table of 16 entries, so the palette depths can reproduce them
  // exactly. Along row 0 the pattern is simply colors[x % 3].
  const TDIBColor colors[3] = {0xFF102030u, 0xFFFFFFFFu, 0xFF00FF00u};
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 2; ++y) d.SetPixel(x, y, colors[(x + y) % 3]);
  for (int bits : {24, 16, 8, 4}) {
    SCOPED_TRACE(bits);
    TDIB c(d, true);
    c.ConvertBitCount(bits);
    EXPECT_EQ(bits, c.BitCount());
    // Going back to 32 bits allows one comparison for all depths. Alpha is part of it, so pixels
    // from depths without alpha must come back opaque.
    c.ConvertBitCount(32);
    for (int x = 0; x < 6; ++x) {
      const TDIBColor expect = colors[x % 3];
      const TDIBColor got = c.GetPixel(x, 0);
      if (bits == 16)  // five bits per channel survive, repeated into the low ones
        EXPECT_EQ(expect & 0xFFF8F8F8u, got & 0xFFF8F8F8u);
      else
        EXPECT_EQ(expect, got);
    }
  }
}

TEST(DIB, CreateOnMemoryWrapsBottomUpHostMemory) {
  // The editor snapshot: host memory of 3 x Width bytes per row, bottom row first.
  const int w = 5, h = 3;
  // 3 x 5 x 3 = 45 image bytes with one guard byte of 0xEE at each end. The rows are 15 bytes and
  // packed tightly, without the four-byte alignment of an ordinary DIB.
  std::vector<uint8_t> host(3 * w * h + 2, 0xEE);
  TDIB wrapper;
  // The pointer addresses the top row, which lies last in memory: offset 1 + 15 x 2 = 31. The
  // stride of -15 then reaches row 1 at offset 16 and row 2 at offset 1.
  wrapper.CreateOnMemory(host.data() + 1 + 3 * w * (h - 1), w, h, -3 * w, 24);
  EXPECT_TRUE(wrapper.ExternalMemory());
  EXPECT_EQ(TRect(0, 0, w, h), wrapper.GetClipRect());
  TDIB scratch(w, h, 32);
  Fill(scratch, 3);
  scratch.DrawOn(wrapper, 0, 0, {0, 0, w, h});
  // Row y of the bitmap is host row h - 1 - y, so y = 0 is compared at offset 31. Only three bytes
  // per pixel are compared, because the 24-bit target has no place for the fourth.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(0, std::memcmp(scratch.PixelAddress(x, y), &host[1 + 3 * w * (h - 1 - y) + 3 * x], 3));
  // The guard bytes catch a write one byte before or after the image, as a wrong stride or
  // rounding rows up to four bytes would cause.
  EXPECT_EQ(0xEE, host.front());
  EXPECT_EQ(0xEE, host.back());
  // Saving and drawing read the wrapper the right way up.
  vcl::TMemoryStream s;
  wrapper.SaveToStream(s);
  s.SetPosition(0);
  TDIB back;
  back.LoadFromStream(s);
  // The expected image is reduced to 24 bits because SamePixels rejects bitmaps of different
  // depth.
  TDIB expect(scratch, true);
  expect.ConvertBitCount(24);
  EXPECT_TRUE(SamePixels(expect, back));
}

// ---- Devices ----------------------------------------------------------------------------

TEST(DIB, DrawingToDevicesFromBothStorageKinds) {
  for (bool memory : {false, true}) {
    SCOPED_TRACE(memory ? "memory image" : "DIB section");
    TDIB src(7, 5, 32, memory);
    Fill(src, 4);
    // Fill left random alpha bytes, so the source is made opaque before it is drawn.
    src.SetOpaque({0, 0, 7, 5});
    // DrawToDC of an area, at an offset.
    TDIB target(10, 8, 32);
    target.FillRect({0, 0, 10, 8}, 0xFF000000u);
    // The source area is 5 x 3 pixels, so it covers target columns 2 to 6 and rows 1 to 3. Target
    // (2, 1) receives source (1, 2).
    src.DrawToDC(target.DC(), 2, 1, {1, 2, 6, 5});
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) {
        const bool inside = x >= 2 && x < 7 && y >= 1 && y < 4;
        // Undoes the offset to find the source pixel: target (4, 3) comes from source (3, 4).
        // Outside the area the black fill must be untouched.
        const TDIBColor expect = inside ? src.GetPixel(x - 2 + 1, y - 1 + 2) : 0xFF000000u;
        ASSERT_EQ(expect & 0xFFFFFF, target.GetPixel(x, y) & 0xFFFFFF) << x << "," << y;
      }
    // Draw (the framework's slot): the top-left area of the rectangle's size, unscaled.
    TDIB canvasTarget(10, 8, 32);
    // At (3, 2) the 7 x 5 source ends exactly at column 9 and row 6, so it fits the 10 x 8 target
    // without clipping.
    canvasTarget.Canvas()->Draw(3, 2, &src);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        ASSERT_EQ(src.GetPixel(x, y) & 0xFFFFFF, canvasTarget.GetPixel(x + 3, y + 2) & 0xFFFFFF) << x << "," << y;
    // An 8-bit bitmap draws through its colour table.
    TDIB pal(3, 2, 8, memory);
    TColorTable t{};
    // The quads list blue, green, red, so this entry reads back as 0x302010.
    t[0] = TRGBQuad{0x10, 0x20, 0x30, 0};
    t[7] = TRGBQuad{0xA0, 0xB0, 0xC0, 0};
    pal.SetColorTable(t);
    // Writes the index straight into the row. Only the last pixel of row 1 uses entry 7; the other
    // pixels show entry 0.
    pal.ScanLine(1)[2] = 7;
    TDIB shown(3, 2, 32);
    shown.Canvas()->Draw(0, 0, &pal);
    EXPECT_EQ(0x302010u, shown.GetPixel(0, 0) & 0xFFFFFF);
    EXPECT_EQ(0xC0B0A0u, shown.GetPixel(2, 1) & 0xFFFFFF);
    // AlphaDrawToDC with per-pixel alpha: a transparent source leaves the target alone.
    TDIB clear(4, 4, 32, memory);
    clear.FillRect({0, 0, 4, 4}, 0, 256);
    TDIB under(4, 4, 32);
    under.FillRect({0, 0, 4, 4}, 0xFF808080u);
    // The constant alpha is at its maximum of 255, so the source's own zero alpha alone decides
    // the result.
    clear.AlphaDrawToDC(under.DC(), 0, 0, {0, 0, 4, 4}, 255);
    EXPECT_EQ(0xFF808080u, under.GetPixel(2, 2));
  }
}

TEST(DIB, BlendOnAndComposite) {
  TDIB src(4, 4, 32), dst(4, 4, 32);
  src.FillRect({0, 0, 4, 4}, 0xFFFFFFFFu);
  dst.FillRect({0, 0, 4, 4}, 0xFF000000u);
  // The area is only two columns wide, so column 3 of the target must remain black while column 1
  // is blended.
  src.BlendOn(dst, 0, 0, {0, 0, 2, 4}, 128);
  const TDIBColor half = dst.GetPixel(1, 1);
  // White over black gives 255 x 128 / 255 = 128 in each channel; the tolerance of 1 allows for
  // different rounding.
  EXPECT_NEAR(128, static_cast<int>(half & 0xFF), 1) << "constant-alpha over at 128 / 255";
  EXPECT_EQ(0xFF000000u, dst.GetPixel(3, 1));
  src.BlendOn(dst, 0, 0, {0, 0, 4, 4}, 0);
  EXPECT_EQ(0xFF000000u, dst.GetPixel(3, 1)) << "alpha 0 does nothing";
  // Composite of two areas (premultiplied over at full constant alphas gives the first).
  TDIB a(3, 3, 32), b(3, 3, 32), out(3, 3, 32);
  a.FillRect({0, 0, 3, 3}, 0xFF204060u);
  b.FillRect({0, 0, 3, 3}, 0xFF0000FFu);
  // The two inputs have different opaque colours, so a result with the operands swapped would be
  // 0xFF0000FF and fail.
  a.Composite(b, 0, 0, 255, 255, 0, {0, 0, 3, 3}, out, 0, 0);
  EXPECT_EQ(0xFF204060u, out.GetPixel(1, 1));
}

// ---- Files and streams ------------------------------------------------------------------

TEST(DIB, BmpRoundTripsAtEveryDepthAndBothRowOrdersReadAlike) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    // A width of 9 leaves a partly used last byte at 1 and 4 bits, and a row length that is not a
    // multiple of four at 8, 16 and 24 bits, so padding is exercised too.
    TDIB d(9, 4, bits);
    if (bits <= 8) {
      TColorTable t{};
      // Blue rises as red falls, so each entry is distinct and a shifted or channel-swapped table
      // cannot pass.
      for (int i = 0; i < 256; ++i) t[i] = TRGBQuad{static_cast<uint8_t>(i), 7, static_cast<uint8_t>(255 - i), 0};
      d.SetColorTable(t);
    }
    Fill(d, static_cast<uint32_t>(bits));
    vcl::TMemoryStream s;
    d.SaveToStream(s);
    s.SetPosition(0);
    TDIB back;
    back.LoadFromStream(s);
    EXPECT_TRUE(SamePixels(d, back));
    // Only the first ColorCount entries are compared, since shallower depths do not use the whole
    // 256-entry table.
    EXPECT_TRUE(std::equal(d.ColorTable().begin(), d.ColorTable().begin() + d.ColorCount(), back.ColorTable().begin()));
    // The loader has to stop exactly at the end of its own data, or a bitmap embedded in a longer
    // stream would leave the reader at the wrong place.
    EXPECT_EQ(s.Size(), s.Position());
  }
  std::vector<TBytes> rows;
  // Each row holds two pixels in blue, green, red order, with the row number in blue, so a
  // vertical flip changes the colours. Six bytes per row also need two bytes of padding.
  for (int y = 0; y < 3; ++y) rows.push_back(TBytes{static_cast<uint8_t>(y), 0, 0, static_cast<uint8_t>(y), 9, 9});
  auto up = StreamOf(MakeBmp(testimg::TBmpLayout{.Width = 2, .Height = 3, .Pixels = testimg::PadRows(rows, true), .FileHeader = true}));
  // A negative height marks the rows as stored top first. The same picture is written in the
  // opposite order, so both files must load alike.
  auto down = StreamOf(MakeBmp(testimg::TBmpLayout{.Width = 2, .Height = -3, .Pixels = testimg::PadRows(rows, false), .FileHeader = true}));
  TDIB a, b;
  a.LoadFromStream(*up);
  b.LoadFromStream(*down);
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_EQ(0x00000002u, a.GetPixel(0, 2)) << "row 0 is the top row";
}

TEST(DIB, SixteenBitFileDecodesFiveFiveFive) {
  // The little-endian words are 0x7FFF, all fifteen colour bits, and 0x7C00, the five red bits
  // alone.
  auto s = StreamOf(MakeBmp(testimg::TBmpLayout{.Width = 2, .Height = 1, .BitCount = 16,
                                              .Pixels = {0xFF, 0x7F, 0x00, 0x7C}, .FileHeader = true}));
  TDIB d;
  d.LoadFromStream(*s);
  ASSERT_EQ(16, d.BitCount());
  EXPECT_EQ(5, d.ActiveFormat().RedBits);
  d.ConvertBitCount(32);
  EXPECT_EQ(0xFFFFFFFFu, d.GetPixel(0, 0));
  EXPECT_EQ(0xFFFF0000u, d.GetPixel(1, 0)) << "5-bit 31 reads back as 255";
}

TEST(DIB, MalformedFilesRaiseAndKeepTheBitmap) {
  // OutOfResources says which of the two exceptions the file must cause, so a failure of the wrong
  // kind is reported as well.
  struct TCase {
    const char* Name;
    TBytes File;
    bool OutOfResources;
  };
  // The cut file supplies 10 bytes where four padded rows of 12 need 48. An 8-bit file can have at
  // most 256 colours. The huge one has a valid header but would need 60000 x 60000 x 4 = 14.4
  // billion bytes, hence the different exception.
  const TCase cases[] = {
      {"not BM", {'B', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0}, false},
      {"short header", {'B', 'M', 1}, false},
      {"cut pixels", MakeBmp(testimg::TBmpLayout{.Width = 4, .Height = 4, .Pixels = TBytes(10, 1), .FileHeader = true}), false},
      {"257 colours", MakeBmp(testimg::TBmpLayout{.BitCount = 8, .ColorsUsed = 257, .FileHeader = true}), false},
      {"huge", MakeBmp(testimg::TBmpLayout{.Width = 60000, .Height = 60000, .BitCount = 32, .FileHeader = true}), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIB d(3, 3, 32);
    d.FillRect({0, 0, 3, 3}, 0xFF123456u);
    TDIBSharedImage* before = d.Image();
    auto s = StreamOf(c.File);
    try {
      d.LoadFromStream(*s);
      ADD_FAILURE() << "no exception";
    } catch (const vcl::EOutOfResources& e) {
      EXPECT_TRUE(c.OutOfResources) << vcl::ToUtf8(e.Message());
      EXPECT_EQ(L"DIB cannot be made", e.Message());
    } catch (const vcl::EInvalidGraphic& e) {
      EXPECT_FALSE(c.OutOfResources);
      EXPECT_EQ(L"DIB is invalid", e.Message());
    }
    // The same image object must survive, not just an equal picture: a failed load may not replace
    // the storage first and restore it afterwards.
    EXPECT_EQ(before, d.Image());
    EXPECT_EQ(0xFF123456u, d.GetPixel(1, 1));
  }
  // A stream with no bytes at all leaves the bitmap as it is, without an error.
  TDIB d(2, 2, 32);
  auto none = StreamOf({});
  d.LoadFromStream(*none);
  EXPECT_EQ(2, d.Width());
}

TEST(DIB, PngAndTgaFiles) {
  const auto dir = TempDir();
  // 32-bit with alpha through PNG: written as RGB, read back as 24 bits with the density.
  TDIB d(20, 7, 24);
  Fill(d, 5);
  d.SetPixelsPerInch(96);
  const std::wstring png = (dir / L"round.png").wstring();
  d.SaveToFile(png);
  TDIB back;
  back.LoadFromFile(png);
  EXPECT_TRUE(SamePixels(d, back));
  EXPECT_FALSE(back.IsMemoryImage()) << "PNG loads end as DIB sections";

  // An RGBA PNG is premultiplied on load.
  testimg::TPngLayout layout{.Width = 2, .Height = 1, .Depth = 8, .ColorType = 6, .PixelsPerMetre = 5669};
  // Channel 3 is alpha: 255 for the left pixel and 128 for the right. Each colour channel is 200
  // in both.
  layout.Sample = [](uint32_t x, uint32_t, int c) { return c == 3 ? (x ? 128u : 255u) : 200u; };
  const TBytes rgba = MakePng(layout);
  auto s = StreamOf(rgba);
  TDIB alpha;
  alpha.LoadPNGFromStream(*s);
  ASSERT_EQ(32, alpha.BitCount());
  EXPECT_EQ(0xFFC8C8C8u, alpha.GetPixel(0, 0));
  EXPECT_EQ(0x80646464u, alpha.GetPixel(1, 0)) << "200 x 128 / 255 = 100";
  // The file gives pixels per metre: 5669 x 0.0254 = 143.99, which rounds to 144.
  EXPECT_EQ(144, alpha.PixelsPerInch());

  // TGA, bottom-left origin; its straight alpha is premultiplied on load, unless the
  // bitmap keeps straight alpha.
  const TBytes tga = MakeTga(testimg::TTgaLayout{.Width = 1, .Height = 2, .Depth = 32,
                                                 .Pixels = {10, 20, 30, 255, 40, 80, 120, 128}});
  const std::wstring tgaName = (dir / L"pic.tga").wstring();
  {
    // The inner block closes the file before LoadFromFile opens it by name.
    vcl::TFileStream f(tgaName, vcl::fmCreate);
    f.WriteBuffer(tga.data(), static_cast<int32_t>(tga.size()));
  }
  TDIB t;
  t.LoadFromFile(tgaName);
  // The file's first pixel belongs to the bottom row, so its second pixel appears at (0, 0). 120,
  // 80 and 40 scale to 60, 40 and 20, or 0x3C, 0x28 and 0x14.
  EXPECT_EQ(0x803C2814u, t.GetPixel(0, 0)) << "120, 80, 40 x 128 / 255";
  EXPECT_EQ(0xFF1E140Au, t.GetPixel(0, 1));
  TDIB raw;
  // This has to precede the load, because the premultiplication takes place while loading.
  raw.SetPremultiplied(false);
  raw.LoadFromFile(tgaName);
  EXPECT_EQ(0x80785028u, raw.GetPixel(0, 0));
  // An unknown extension goes through the picture formats and fails there.
  EXPECT_THROW(t.LoadFromFile((dir / L"pic.xyz").wstring()), vcl::Exception);
}

// A file of tests/data/images (made by a standard image tool; see make-images.sh there).
std::wstring TestImage(const char* Name) {
  return (std::filesystem::path(std::string("Z:") + VANTOR_TEST_DATA) / "images" / Name).wstring();
}

// Straight 0xAARRGGBB premultiplied as the bitmaps hold it.
TDIBColor Premultiplied(TDIBColor c) {
  const uint32_t a = c >> 24;
  auto ch = [&](int shift) { return ((((c >> shift) & 0xFF) * a + 127) / 255) << shift; };
  return (a << 24) | ch(16) | ch(8) | ch(0);
}

// Compares alpha and the colour channels byte by byte; a tolerance on the whole number would let a
// difference in a high channel hide or dominate the others.
void ExpectNear(TDIBColor Expect, TDIBColor Got, int Tolerance) {
  for (int shift = 0; shift < 32; shift += 8)
    EXPECT_NEAR(int((Expect >> shift) & 0xFF), int((Got >> shift) & 0xFF), Tolerance)
        << std::hex << Expect << " " << Got;
}

TEST(DIB, TransparentFilesLoadPremultiplied) {
  // Straight pixels (0, 1), (1, 1) and (3, 1) of the tool's test picture.
  struct TCase {
    const char* Name;
    int BitCount;
  };
  const TCase cases[] = {{"png-pal4-trns.png", 32}, {"png-rgba16.png", 32}, {"bmp5-rgba32.bmp", 32},
                         {"bmp5-argb4444.bmp", 32}, {"tga-rgba32-rle.tga", 32}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIB d;
    d.LoadFromFile(TestImage(c.Name));
    ASSERT_EQ(c.BitCount, d.BitCount());
    // Four-bit channels widen to steps of 17, so that file cannot hold 0x80 exactly: its nearest
    // levels are 0x77 and 0x88. The others need only one unit for rounding.
    const int tolerance = std::string(c.Name).find("4444") != std::string::npos ? 16 : 1;
    ExpectNear(Premultiplied(0x80FF8000u), d.GetPixel(0, 1), tolerance);
    ExpectNear(Premultiplied(0x400080FFu), d.GetPixel(1, 1), tolerance);
    // Fully transparent and fully opaque pixels are compared exactly, since premultiplying by 0 or
    // 255 involves no rounding and both survive even four-bit channels.
    EXPECT_EQ(0u, d.GetPixel(3, 1));
    EXPECT_EQ(0xFFFF0000u, d.GetPixel(0, 0));
  }
  // A bitmap that keeps straight alpha takes the file's values as they are.
  TDIB straight;
  straight.SetPremultiplied(false);
  straight.LoadFromFile(TestImage("png-rgba8.png"));
  EXPECT_EQ(0x80FF8000u, straight.GetPixel(0, 1));
}

TEST(DIB, EveryTgaKindLoadsAndUnsupportedOnesRaise) {
  // The files vary colour map, grey, true colour, run-length coding and row origin, but the checks
  // below expect the same picture apart from the grey one.
  const char* files[] = {"tga-pal8.tga", "tga-pal8-rle.tga", "tga-grey8-rle.tga", "tga-rgb24-rle.tga", "tga-rgb24-top.tga"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    TDIB d;
    d.LoadFromFile(TestImage(name));
    ASSERT_EQ(4, d.Width());
    ASSERT_EQ(3, d.Height());
    d.ConvertBitCount(32);
    const bool grey = std::string(name).find("grey") != std::string::npos;
    EXPECT_EQ(grey ? 0xFF000000u : 0xFFFF0000u, d.GetPixel(0, 0));
    EXPECT_EQ(grey ? 0xFF1E1E1Eu : 0xFFC86432u, d.GetPixel(0, 2)) << "bottom-left pixel";
    EXPECT_EQ(grey ? 0xFFC8C8C8u : 0xFF000000u, d.GetPixel(3, 1));
  }
  // Loaded afresh because the loop converts each bitmap to 32 bits and so hides the depth the
  // loader chose.
  TDIB mapped;
  mapped.LoadFromFile(TestImage("tga-pal8.tga"));
  EXPECT_EQ(8, mapped.BitCount()) << "a map of 24-bit colours becomes the colour table";

  // Kinds that are not read fail as bad files do, and the bitmap keeps its picture.
  const auto dir = TempDir();
  // The first has an image type that is not read, and the second claims true colour at 8 bits. The
  // third is run-length coded but cut short: its one packet, 0xFF, repeats a pixel 128 times where
  // 20 x 20 = 400 are needed.
  const TBytes kinds[] = {
      MakeTga(testimg::TTgaLayout{.ImageType = 32, .Width = 2, .Height = 2, .Depth = 8, .Pixels = TBytes(8, 1)}),
      MakeTga(testimg::TTgaLayout{.ImageType = 2, .Width = 2, .Height = 2, .Depth = 8, .Pixels = TBytes(8, 1)}),
      MakeTga(testimg::TTgaLayout{.ImageType = 10, .Width = 20, .Height = 20, .Depth = 24, .Pixels = {0xFF, 1, 2, 3}}),
  };
  for (const TBytes& k : kinds) {
    const std::wstring name = (dir / L"unsupported.tga").wstring();
    {
      vcl::TFileStream f(name, vcl::fmCreate);
      f.WriteBuffer(k.data(), static_cast<int32_t>(k.size()));
    }
    TDIB d(3, 3, 32);
    d.FillRect({0, 0, 3, 3}, 0xFF123456u);
    TDIBSharedImage* before = d.Image();
    try {
      d.LoadFromFile(name);
      ADD_FAILURE() << "no exception";
    } catch (const vcl::EInvalidGraphic& e) {
      EXPECT_EQ(L"DIB is invalid", e.Message());
    }
    EXPECT_EQ(before, d.Image());
    EXPECT_EQ(0xFF123456u, d.GetPixel(1, 1));
  }
}

TEST(DIB, PngKeepsAlphaOnlyWhenThePixelsCarryIt) {
  const auto dir = TempDir();
  struct TCase {
    const char* Name;
    TDIBColor Pixels[2];  // as the bitmap holds them
    uint8_t ColorType;    // of the written file
    int LoadedBits;
  };
  // The last two columns pair the PNG colour type with the loaded depth: 6 is RGB with alpha, 2 is
  // plain RGB. Alpha 0 everywhere counts as transparency only if the colours are 0 too, since a
  // premultiplied pixel with alpha 0 cannot carry colour.
  const TCase cases[] = {
      {"translucent", {0x80402010u, 0xFFFFFFFFu}, 6, 32},
      {"transparent", {0x00000000u, 0x00000000u}, 6, 32},
      {"opaque", {0xFF402010u, 0xFFFFFFFFu}, 2, 24},
      {"alpha left at 0 by drawing", {0x00402010u, 0x00FFFFFFu}, 2, 24},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIB d(2, 1, 32);
    d.SetPixel(0, 0, c.Pixels[0]);
    d.SetPixel(1, 0, c.Pixels[1]);
    const std::wstring name = (dir / L"alpha.png").wstring();
    d.SaveAsPNG(name);
    vcl::TFileStream f(name, vcl::fmOpenRead);
    // Eight signature bytes, the chunk's length and type (8), width and height (8) and the depth
    // (1) come to 25 bytes, so the colour type is at index 25.
    uint8_t header[26];
    ASSERT_EQ(26, f.Read(header, 26));
    EXPECT_EQ(c.ColorType, header[25]);
    TDIB back;
    // The stream above is still open here, so opening it for reading must not lock out a second
    // reader.
    back.LoadFromFile(name);
    ASSERT_EQ(c.LoadedBits, back.BitCount());
    for (int x = 0; x < 2; ++x) {
      // For a file without alpha, both sides are forced opaque, leaving only the colours to
      // compare; 0x00402010 is then expected as 0xFF402010.
      const TDIBColor want = c.LoadedBits == 32 ? c.Pixels[x] : c.Pixels[x] | 0xFF000000u;
      const TDIBColor got = back.GetPixel(x, 0) | (c.LoadedBits == 32 ? 0 : 0xFF000000u);
      // PNG stores straight alpha, so translucent colours are divided on saving and multiplied
      // again on loading, which can shift a channel by one.
      ExpectNear(want, got, 1);
    }
  }
}

// A minimal component with a bitmap as an object property, for the form-file test. The glyph is a
// member, so the pointer from Glyph() is valid only while the holder lives. DeclareProperties
// publishes it as "Glyph", the prefix of its lines in the text.
class TDIBHolder : public vcl::TComponent {
  VCL_DECLARE_CLASS(TDIBHolder, vcl::TComponent)
 public:
  explicit TDIBHolder(vcl::TComponent* owner) : vcl::TComponent(owner) {}
  TDIBmp* Glyph() { return &glyph_; }

 private:
  TDIBmp glyph_;
};
VCL_DEFINE_CLASS(TDIBHolder)
void TDIBHolder::DeclareProperties(vcl::TClassDecl<TDIBHolder>& d) { d.Object<&TDIBHolder::Glyph>("Glyph"); }

TEST(DIB, FormFilesCarryTheDIBPropertyAndCellSettings) {
  // With no owner, the component's lifetime is that of the local variable; an owner would also try
  // to free it.
  TDIBHolder a(nullptr);
  a.SetName(L"Holder");
  a.Glyph()->SetSize(6, 2, 32);
  Fill(*a.Glyph(), 6);
  a.Glyph()->SetCVCount(3);
  a.Glyph()->SetDrawMode(dmAlphaBlend);
  const std::string text = vcl::WriteComponentText(&a);
  EXPECT_NE(std::string::npos, text.find("Glyph.DIB = {")) << text;
  EXPECT_NE(std::string::npos, text.find("Glyph.CVCount = 3")) << text;
  TDIBHolder b(nullptr);
  // Reads into an existing component, so the glyph's pixels and settings are replaced in place.
  vcl::ReadComponentText(text, &b);
  EXPECT_TRUE(SamePixels(*a.Glyph(), *b.Glyph()));
  EXPECT_EQ(3, b.Glyph()->CVCount());
  EXPECT_EQ(dmAlphaBlend, b.Glyph()->DrawMode());
  // An empty glyph and default settings store nothing.
  TDIBHolder c(nullptr);
  c.SetName(L"Bare");
  EXPECT_EQ(std::string::npos, vcl::WriteComponentText(&c).find("Glyph"));
}

TEST(DIB, ClipboardRoundTrip) {
  TDIB d(5, 3, 24);
  Fill(d, 7);
  uint16_t format = 0;
  HANDLE data = nullptr;
  HPALETTE palette = nullptr;
  d.SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(CF_DIB, format);
  EXPECT_EQ(nullptr, palette);
  TDIB back;
  back.LoadFromClipboardFormat(format, data, nullptr);
  // The test frees the memory itself after loading from it, so the load only reads the handle and
  // does not take it over.
  GlobalFree(data);
  EXPECT_TRUE(SamePixels(d, back));
  // Through the system clipboard.
  vcl::Clipboard()->Assign(&d);
  TDIB fromClip;
  fromClip.Assign(vcl::Clipboard());
  EXPECT_TRUE(SamePixels(d, fromClip));
  // CF_BITMAP is refused with an exception rather than ignored.
  EXPECT_THROW(back.LoadFromClipboardFormat(CF_BITMAP, nullptr, nullptr), vcl::EInvalidGraphic);
}

TEST(DIB, AssignFromFrameworkGraphics) {
  vcl::TBitmap bmp(4, 3, vcl::pf24bit);
  // Green is the middle byte in both colour orders, so no conversion is needed for the comparison
  // below.
  bmp.Canvas()->Brush()->SetColor(vcl::TColor(0x00FF00));
  bmp.Canvas()->FillRect({0, 0, 4, 3});
  TDIB d;
  d.Assign(&bmp);
  EXPECT_EQ(4, d.Width());
  EXPECT_EQ(3, d.Height());
  EXPECT_EQ(0x00FF00u, d.GetPixel(3, 2) & 0xFFFFFF);
  vcl::TPicture picture;
  picture.SetGraphic(&bmp);
  TDIB viaPicture;
  viaPicture.Assign(&picture);
  EXPECT_TRUE(SamePixels(d, viaPicture));
  // Assigning null is the way to clear a bitmap, not an error.
  viaPicture.Assign(nullptr);
  EXPECT_TRUE(viaPicture.Empty());
}

// ---- Cells, scaling, layers, palettes ---------------------------------------------------

TEST(DIBmp, CellRects) {
  TDIBmp strip(100, 10, 32);
  // 100 / 3 gives cells of 33 pixels, so the last column belongs to no cell.
  strip.SetCVCount(3);
  EXPECT_EQ(3, strip.CellCount());
  EXPECT_EQ(33, strip.CellWidth());
  EXPECT_EQ(TRect(33, 0, 66, 10), strip.CellRect(1));
  EXPECT_EQ(TRect(66, 0, 99, 10), strip.CellRect(2));
  EXPECT_EQ(TRect(7, 0, 40, 10), strip.CellRect(-7)) << "a negative index is a pixel offset";
  // A negative count is a cell width instead: 100 / 20 = 5 cells, with cell 2 starting at 40.
  strip.SetCVCount(-20);
  EXPECT_EQ(5, strip.CellCount());
  EXPECT_EQ(TRect(40, 0, 60, 10), strip.CellRect(2));
}

TEST(DIBmp, DrawModeAlphaBlendComposites) {
  TDIBmp glyph(2, 1, 32);
  glyph.SetPixel(0, 0, 0x80000000u);  // half-transparent black
  glyph.SetPixel(1, 0, 0);
  TDIB target(2, 1, 32);
  target.FillRect({0, 0, 2, 1}, 0xFFFFFFFFu);
  glyph.DrawModeOn(target, 0, 0, {0, 0, 2, 1});
  EXPECT_EQ(0x80000000u, target.GetPixel(0, 0)) << "plain mode copies";
  target.FillRect({0, 0, 2, 1}, 0xFFFFFFFFu);
  glyph.SetDrawMode(dmAlphaBlend);
  glyph.DrawModeOn(target, 0, 0, {0, 0, 2, 1});
  // Black at alpha 128 leaves 255 - 128 = 127 of the white in each channel, and alpha adds up to
  // 128 + 127 = 255.
  EXPECT_EQ(0xFF7F7F7Fu, target.GetPixel(0, 0));
  EXPECT_EQ(0xFFFFFFFFu, target.GetPixel(1, 0));
}

TEST(DIB, ScalingAndResolution) {
  TDIB d(50, 21, 32);
  d.FillRect({0, 0, 50, 21}, 0xFF336699u);
  d.SetPixelsPerInch(72);
  EXPECT_EQ(96, d.PixelsPerInch()) << "below 96 counts as 96";
  EXPECT_EQ(50, d.Width());
  // Changing the resolution scales the pixels too: 192 / 96 doubles 50 x 21 to 100 x 42. The
  // earlier 72 counted as 96 and so changed no size.
  d.SetPixelsPerInch(192);
  EXPECT_EQ(100, d.Width());
  EXPECT_EQ(42, d.Height());
  EXPECT_EQ(0xFF336699u, d.GetPixel(50, 20)) << "a flat colour stays flat";
  d.ScaleBy(0, 0.5, 0.5);
  EXPECT_EQ(50, d.Width());
  EXPECT_EQ(0xFF336699u, d.GetPixel(25, 10));
  // Nearest neighbour keeps exact pixels.
  TDIB n(2, 1, 32);
  n.SetPixel(0, 0, 0xFF0000FFu);
  n.SetPixel(1, 0, 0xFFFF0000u);
  n.ScaleBy(1, 3, 2);
  EXPECT_EQ(6, n.Width());
  // Three copies of each source pixel put the colour edge between columns 2 and 3, and the checks
  // sit on either side of it.
  EXPECT_EQ(0xFF0000FFu, n.GetPixel(2, 1));
  EXPECT_EQ(0xFFFF0000u, n.GetPixel(3, 0));
  // Strips scale cell by cell.
  TDIBmp strip(30, 5, 32);
  strip.SetCVCount(3);
  // Shifting 0x40 by 8 x i puts each cell's colour in a different channel: blue, green, then red.
  // Bleeding between cells would show as a second channel.
  for (int i = 0; i < 3; ++i) strip.FillRect(strip.CellRect(i), 0xFF000000u | (0x40u << (8 * i)));
  strip.ScaleBy(0, 1.5, 1.5);
  EXPECT_EQ(45, strip.Width());
  EXPECT_EQ(15, strip.CellWidth());
  // Samples the middle column of each 15-pixel cell: 7, 22 and 37.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0xFF000000u | (0x40u << (8 * i)), strip.GetPixel(15 * i + 7, 3)) << i;
}

TEST(DIB, ExtendAndTrim) {
  TDIB d(2, 2, 32);
  d.SetPixel(0, 0, 1), d.SetPixel(1, 0, 2), d.SetPixel(0, 1, 3), d.SetPixel(1, 1, 4);
  TDIB e(d, true);
  // The margins run left, top, right, bottom. Mode 0 fills the new border with the given colour,
  // and the old (1, 1) moves to (2, 2).
  e.Extend({1, 1, 1, 1}, 0, 0xFFFFFFFFu);
  EXPECT_EQ(4, e.Width());
  EXPECT_EQ(0xFFFFFFFFu, e.GetPixel(0, 0));
  EXPECT_EQ(4u, e.GetPixel(2, 2));
  TDIB r(d, true);
  // Mode 1 repeats the nearest edge pixel instead. Two columns left, one right and one row above
  // turn 2 x 2 into 5 x 3.
  r.Extend({2, 1, 1, 0}, 1, 0);
  const TDIBColor expect[3][5] = {{1, 1, 1, 2, 2}, {1, 1, 1, 2, 2}, {3, 3, 3, 4, 4}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(expect[y][x], r.GetPixel(x, y)) << x << "," << y;
  // Negative margins crop: two columns and one row go, so the new (0, 0) is the old (2, 1), which
  // holds 1.
  r.Extend({-2, -1, 0, 0}, 0, 0);
  EXPECT_EQ(3, r.Width());
  EXPECT_EQ(1u, r.GetPixel(0, 0));

  TDIB t(8, 6, 32);
  t.FillRect({0, 0, 8, 6}, 0, 256);
  // One pixel has alpha but no colour, the other colour but no alpha, and both must count as
  // content. They bound columns 2 to 5 and rows 1 to 3, hence 4 x 3 with (5, 3) moving to (3, 2).
  t.SetPixel(2, 1, 0x01000000u);
  t.SetPixel(5, 3, 7);
  t.TrimTransparent();
  EXPECT_EQ(4, t.Width());
  EXPECT_EQ(3, t.Height());
  EXPECT_EQ(2, t.TrimmedLeft());
  EXPECT_EQ(1, t.TrimmedTop());
  EXPECT_EQ(7u, t.GetPixel(3, 2));
}

TEST(DIB, ScratchPoolReusesReleasedLayers) {
  // The pool outlives a single test, so sizes are compared with the starting count rather than
  // with fixed numbers.
  const int before = ScratchPoolSize();
  TDIB* big = AcquireScratchDIB(100, 60);
  ReleaseScratchDIB(big);
  TDIB* small = AcquireScratchDIB(40, 20);
  EXPECT_EQ(big, small) << "the released larger bitmap comes back";
  // A reused layer keeps its larger storage and only its clip is set to the requested size.
  // Callers must take the extent from the clip rectangle, not from Width.
  EXPECT_EQ(TRect(0, 0, 40, 20), small->GetClipRect());
  EXPECT_GE(small->Width(), 100);
  TDIB* second = AcquireScratchDIB(10, 10);
  EXPECT_NE(small, second) << "a layer in use is not handed out twice";
  TDIB* mem = AcquireScratchDIB(0, -3, true);
  EXPECT_EQ(TRect(0, 0, 1, 1), mem->GetClipRect()) << "sizes of 0 or less become 1";
  ReleaseScratchDIB(mem);
  EXPECT_TRUE(mem->Empty()) << "released memory layers give their pixels back";
  ReleaseScratchDIB(small);
  ReleaseScratchDIB(second);
  // Three bitmaps were added, since big and small are the same one. Releasing a layer leaves it in
  // the pool, which is why mem could still be queried after its release.
  EXPECT_EQ(before + 3, ScratchPoolSize());
  // A DIB-section request never gets a memory layer.
  TDIB* dib = AcquireScratchDIB(5, 5, false);
  EXPECT_NE(mem, dib);
  EXPECT_FALSE(dib->IsMemoryImage());
  ReleaseScratchDIB(dib);
}

TEST(DIB, PalettesAreSharedByEqualColourTables) {
  TColorTable t{};
  for (int i = 0; i < 256; ++i) t[i] = TRGBQuad{static_cast<uint8_t>(i), 0, 0, 0};
  TDIB a(2, 2, 8), b(3, 3, 8), c(2, 2, 24);
  a.SetColorTable(t);
  b.SetColorTable(t);
  EXPECT_EQ(nullptr, c.GetPalette());
  HPALETTE pa = a.GetPalette();
  ASSERT_NE(nullptr, pa);
  EXPECT_EQ(pa, b.GetPalette());
  // Changing a single entry is enough to give b a different palette handle.
  t[5].Red = 9;
  b.SetColorTable(t);
  EXPECT_NE(pa, b.GetPalette());
  // SetPalette takes the handle's entries as the colour table.
  LOGPALETTE lp{0x300, 1, {{10, 20, 30, 0}}};
  a.SetPalette(CreatePalette(&lp));
  EXPECT_EQ((TRGBQuad{30, 20, 10, 0}), a.ColorTable()[0]);
}

TEST(DIB, RasterizerFollowsStorageOriginAndClip) {
  TDIB d(20, 10, 32);
  d.FillRect({0, 0, 20, 10}, 0, 256);
  TRasterObject* r = d.Rasterizer();
  ASSERT_NE(nullptr, r) << "the signal-processing library exports the rasterizer factory";
  EXPECT_EQ(r, d.Rasterizer()) << "one rasterizer per bitmap";
  r->ops->SetFillColor(r, 0xFF0000FFu);  // opaque red, red in the low byte
  // The origin moves the drawing (flag bit 0 resets the transform to it).
  d.MoveOrigin(10, 0, 1);
  r->ops->FillEllipse(r, 2.5, 5, 2, 2);
  EXPECT_EQ(0xFFFF0000u, d.GetPixel(2, 5)) << "origin-relative";
  EXPECT_EQ(0u, d.GetPixel(-8, 5));
  // The clip (flag bit 0) bounds it.
  d.SetClipRect({-10, 0, -5, 10}, 1);
  r->ops->FillEllipse(r, -5, 5, 4, 4);
  EXPECT_EQ(0xFFFF0000u, d.GetPixel(-6, 5));
  EXPECT_EQ(0u, d.GetPixel(-4, 5)) << "outside the clip";
  // New storage is attached again.
  d.MoveOrigin(-10, 0, 1);
  d.SetSize(6, 6, 32);
  d.FillRect({0, 0, 6, 6}, 0, 256);
  // Uses the pointer fetched before SetSize, so the rasterizer must stay the same object and draw
  // into the new pixels.
  r->ops->FillEllipse(r, 3, 3, 2, 2);
  EXPECT_EQ(0xFFFF0000u, d.GetPixel(3, 3));
}

TEST(DIB, UnitTablesAndFormatRegistration) {
  const TDIBTables& t = DIBTables();
  // The first value equals 1 - 4/3 x (sqrt(2) - 1), the second 1 / sin 45 degrees = sqrt(2).
  EXPECT_NEAR(0.44771525, t.CircleK, 1e-7);
  EXPECT_NEAR(1.41421356, t.InvSin45, 1e-7);
  // Index 256 is valid, so the tables cover 0 to 256 inclusive rather than stopping at 255.
  EXPECT_FLOAT_EQ(255, t.Curve[256]);
  EXPECT_EQ(256, t.Power[3][256]);
  EXPECT_EQ(128, t.Power[3][64]) << "round(256 x sqrt(1/4))";
  // The class registered for the extension and for the clipboard format is TDIBmp, not its plainer
  // relative TDIB.
  EXPECT_EQ(&TDIBmp::StaticClass(), vcl::TPicture::FileFormatClass(L"dib"));
  EXPECT_EQ(&TDIBmp::StaticClass(), vcl::TPicture::ClipboardFormatClass(CF_DIB));
}

}  // namespace
}  // namespace vantor
