// Writes the fuzz seed corpus: small valid files of every kind the readers accept
// (".block": a bare DIB block as form streams and the clipboard carry it).
//   graphics_fuzz_seeds tests/data/fuzz
#include <cstdio>
#include <string>

#include "tests/graphics/ImageBuilders.h"

using namespace vantor::testimg;

namespace {

// Target folder, set by main from its argument before the first Save, which puts it in front of
// the name.
std::string Root;

// Replaces a file of the same name. fopen creates no folders, so bmp, tga and png must already
// exist under Root; a file that cannot be opened or fully written ends the program with code 1,
// leaving the earlier ones in place.
void Save(const std::string& Name, const TBytes& Bytes) {
  const std::string path = Root + "/" + Name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(Bytes.data(), 1, Bytes.size(), f) != Bytes.size()) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fclose(f);
}

// Byte i is i * step modulo 256: with 37 that gives 0, 37, 74, 111, 148, 185, 222, then 259 wraps
// to 3.
TBytes Ramp(size_t n, int step = 37) {
  TBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * step);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: graphics_fuzz_seeds DIR\n");
    return 2;
  }
  Root = argv[1];
  // BMP files and bare DIB blocks.
  Save("bmp/rgb24-bottom-up.bmp", MakeBmp({.Width = 5, .Height = 3, .Pixels = Ramp(48), .FileHeader = true}));
  // A negative height stores rows from the top down. Three 4-byte pixels make 12 bytes a row, so
  // two rows take the 24 bytes.
  Save("bmp/rgb32-top-down.block", MakeBmp({.Width = 3, .Height = -2, .BitCount = 32, .Pixels = Ramp(24)}));
  Save("bmp/pal8-gap.bmp", MakeBmp({.Width = 4, .Height = 2, .BitCount = 8, .ColorsUsed = 3,
                                     .Colors = {0xFF0000, 0x00FF00, 0x0000FF}, .Pixels = {0, 1, 2, 1, 2, 1, 0, 0},
                                     .FileHeader = true, .Gap = 6}));
  // Ten 1-bit pixels need two bytes and a BMP row is padded to four: in A5 C0 0 0 only the top two
  // bits of C0 are pixels.
  Save("bmp/mono-core.bmp", MakeBmp({.Core = true, .Width = 10, .Height = 2, .BitCount = 1,
                                      .Colors = {0, 0xFFFFFF}, .Pixels = {0xA5, 0xC0, 0, 0, 0x5A, 0x40, 0, 0},
                                      .FileHeader = true}));
  // The RLE8 stream: a run of three 1s, then three literal indexes 2 3 1 with a pad byte to keep
  // words aligned, then end of line. The delta 0 2 1 1 moves one right and one row on, skipping
  // all of row 1; two 2s land at x = 1 and 2 of row 2, and 0 1 ends the bitmap.
  Save("bmp/rle8.bmp", MakeBmp({.Width = 6, .Height = 3, .BitCount = 8, .Compression = 1, .ColorsUsed = 4,
                                .Colors = {1, 2, 3, 4}, .Pixels = {3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 1, 1, 2, 2, 0, 1},
                                .FileHeader = true}));
  // In RLE4 a run alternates two nibbles: 5, 0x12 gives 1 2 1 2 1. The literal 0, 3 takes A, B and
  // C from two bytes, already word aligned, so no pad follows. Both rows end short of the width of
  // 7.
  Save("bmp/rle4.bmp", MakeBmp({.Width = 7, .Height = 2, .BitCount = 4, .Compression = 2, .ColorsUsed = 16,
                                .Colors = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                .Pixels = {5, 0x12, 0, 0, 0, 3, 0xAB, 0xC0, 0, 1}, .FileHeader = true}));
  // Three 16-bit pixels are 6 bytes, padded to 8 a row, hence 16 bytes for two rows.
  Save("bmp/rgb565.bmp", MakeBmp({.Width = 3, .Height = 2, .BitCount = 16, .Compression = 3,
                                  .Masks = {0xF800, 0x07E0, 0x001F}, .Pixels = Ramp(16), .FileHeader = true}));
  Save("bmp/rgb555.block", MakeBmp({.Width = 2, .Height = 2, .BitCount = 16, .Pixels = Ramp(8)}));
  Save("bmp/v5-alpha-top-down.bmp", MakeBmp({.HeaderSize = 124, .Width = 3, .Height = -2, .BitCount = 32, .Compression = 3,
                                             .Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, .Pixels = Ramp(24),
                                             .FileHeader = true}));
  Save("bmp/v4-rgba-order.block", MakeBmp({.HeaderSize = 108, .Width = 2, .Height = 2, .BitCount = 32, .Compression = 3,
                                           .Masks = {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, .Pixels = Ramp(16)}));
  Save("bmp/v5-argb4444.bmp", MakeBmp({.HeaderSize = 124, .Width = 3, .Height = 2, .BitCount = 16, .Compression = 3,
                                       .Masks = {0x0F00, 0x00F0, 0x000F, 0xF000}, .Pixels = Ramp(16),
                                       .FileHeader = true}));
  Save("bmp/alpha-fields-1555.bmp", MakeBmp({.Width = 2, .Height = 2, .BitCount = 16, .Compression = 6,
                                             .Masks = {0x7C00, 0x03E0, 0x001F, 0x8000}, .Pixels = Ramp(8),
                                             .FileHeader = true}));
  // TGA files.
  Save("tga/rgb24.tga", MakeTga({.Width = 4, .Height = 3, .Pixels = Ramp(36)}));
  Save("tga/rgba32-top-id.tga", MakeTga({.Width = 3, .Height = 2, .Depth = 32, .Descriptor = 0x28, .Id = "seed",
                                          .Pixels = Ramp(24)}));
  Save("tga/rgb16-map.tga", MakeTga({.Width = 2, .Height = 2, .Depth = 16, .ColorMapType = 1, .ColorMapLength = 2,
                                      .ColorMapEntryBits = 24, .Pixels = Ramp(8)}));
  Save("tga/grey-type3.tga", MakeTga({.ImageType = 3, .Width = 3, .Height = 3, .Depth = 8, .Pixels = Ramp(9)}));
  const TBytes runs = {1, 1, 1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 9, 9, 9};
  // The first 18 bytes are six pixels: two equal, two different, two equal. With a width of 3 the
  // two different ones lie on either side of the row boundary, so a packet holding both crosses
  // it.
  Save("tga/rle24-across-rows.tga", MakeTga({.ImageType = 10, .Width = 3, .Height = 2, .Depth = 24,
                                             .Pixels = TgaRle(TBytes(runs.begin(), runs.begin() + 18), 3)}));
  // The map starts at index 2 and has three entries, so 2 to 4 are covered; the last pixel, 9,
  // lies outside it.
  Save("tga/mapped8-top.tga", MakeTga({.ImageType = 1, .Width = 4, .Height = 2, .Depth = 8, .Descriptor = 0x20,
                                       .ColorMapType = 1, .ColorMapFirst = 2, .ColorMapLength = 3,
                                       .ColorMapEntryBits = 24, .ColorMap = Ramp(9), .Pixels = {2, 3, 4, 2, 4, 4, 3, 9}}));
  // Indexes are 16-bit, low byte first: 0 0 1, then 1 1 7. The three 1s continue over the row
  // boundary, and 7 is beyond the two map entries.
  Save("tga/mapped16-rle-alpha.tga", MakeTga({.ImageType = 9, .Width = 3, .Height = 2, .Depth = 16, .ColorMapType = 1,
                                              .ColorMapLength = 2, .ColorMapEntryBits = 32, .ColorMap = Ramp(8),
                                              .Pixels = TgaRle({0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 7, 0}, 2)}));
  // Descriptor 0x18 combines 8 alpha bits (low nibble) with right-to-left pixel order (0x10).
  // Three equal grey and alpha pairs span the two rows.
  Save("tga/grey-alpha-rle.tga", MakeTga({.ImageType = 11, .Width = 2, .Height = 2, .Depth = 16, .Descriptor = 0x18,
                                          .Pixels = TgaRle({10, 200, 10, 200, 10, 200, 90, 0}, 2)}));
  // PNG files.
  auto sample = [](uint32_t x, uint32_t y, int c, int depth) {
    // The product wraps in 32 bits and the mask keeps the low depth bits. For x = 1, y = 0, c = 0
    // it is 202515, which gives 19 at depth 8 and 1 at depth 1.
    return ((x * 5 + y * 3 + static_cast<uint32_t>(c) * 11) * 40503u) & ((1u << depth) - 1);
  };
  struct TPng {
    const char* Name;
    uint8_t Type, Depth, Interlace;
  };
  const TPng pngs[] = {{"grey1", 0, 1, 0},  {"grey16-interlaced", 0, 16, 1}, {"rgb8", 2, 8, 0},
                       {"pal4-interlaced", 3, 4, 1}, {"grey-alpha8", 4, 8, 0}, {"rgba8", 6, 8, 0},
                       {"rgba16-interlaced", 6, 16, 1}};
  for (const TPng& p : pngs) {
    TPngLayout s{.Width = 9, .Height = 5, .Depth = p.Depth, .ColorType = p.Type, .Interlace = p.Interlace};
    const int depth = p.Depth;
    s.Sample = [=](uint32_t x, uint32_t y, int c) { return sample(x, y, c, depth); };
    if (p.Type == 3) s.Palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080};
    // 5669 pixels per metre is about 144 per inch (5669 * 0.0254 = 143.99).
    if (p.Type == 6) s.PixelsPerMetre = 5669;
    Save(std::string("png/") + p.Name + ".png", MakePng(s));
  }
  // Transparency chunks.
  struct TTrns {
    const char* Name;
    uint8_t Type, Depth;
    TBytes Trns;
  };
  // A palette image lists one alpha per entry; with four given for six colours, the last two stay
  // opaque. The other types name one transparent colour in big-endian 16-bit samples: 0, 40 means
  // grey 40, which the pattern produces at x = 3, y = 3.
  const TTrns trns[] = {{"pal8-trns", 3, 8, {0, 0x80, 0xFF, 0x40}}, {"grey8-trns", 0, 8, {0, 40}},
                        {"rgb16-trns", 2, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}};
  for (const TTrns& t : trns) {
    TPngLayout s{.Width = 6, .Height = 4, .Depth = t.Depth, .ColorType = t.Type};
    const int depth = t.Depth;
    // Palette images use (x + y) % 6 so that the index stays within the six colours set below.
    s.Sample = [=](uint32_t x, uint32_t y, int c) { return t.Type == 3 ? (x + y) % 6 : sample(x, y, c, depth); };
    if (t.Type == 3) s.Palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080};
    s.ExtraChunks = {{"tRNS", t.Trns}};
    Save(std::string("png/") + t.Name + ".png", MakePng(s));
  }
  return 0;
}
