// Speed of the image readers and the PNG writer on a skin-like picture (gradients, flat
// areas with anti-aliased edges, a noisy patch) at the editor panel's size (500 x 105)
// and full HD (1920 x 1080). One line per file kind: megapixels and file megabytes per
// second. Decoding is expected to run at memory speed for BMP and plain TGA, a few times
// slower for run-length TGA, and at zlib's speed for PNG. Fails only when a file that
// was just made does not read; never on speed.
//   image_codec_bench [--quick]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "graphics/BmpCodec.h"
#include "graphics/PngCodec.h"
#include "graphics/TgaCodec.h"
#include "tests/graphics/ImageBuilders.h"

using namespace vantor;
using testimg::TBytes;

namespace {

bool quick = false;
// Counts files whose read failed; main turns a count above zero into exit code 1.
int failures = 0;

double Time(const std::function<void()>& f) {
  return benchtiming::BestSecondsPerCall(f, quick ? 0.003 : 0.1, quick ? 2 : 5);
}

// Straight BGRA, top row first, no row padding.
struct TPicture {
  int Width, Height;
  TBytes Pixels;
  // Four bytes per pixel, blue first. The cast comes before the multiplication so that the offset
  // is computed in size_t. Run also uses At(0, y) plus one stride as the end of a row.
  const uint8_t* At(int x, int y) const { return &Pixels[(static_cast<size_t>(y) * Width + x) * 4]; }
};

// Splits the width into eight equal bands: 0 to 2 gradient, 3 to 5 discs, 6 and 7 noise. At width
// 500 the discs start at x = 188 and the noise at x = 375. The seed is fixed, so repeated runs
// time the same pixels.
TPicture MakePicture(int w, int h) {
  TPicture p{w, h, TBytes(static_cast<size_t>(w) * h * 4)};
  std::mt19937 rng(5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &p.Pixels[(static_cast<size_t>(y) * w + x) * 4];
      const int band = x * 8 / w;
      if (band < 3) {  // vertical gradient, opaque
        // Blue runs from 40 at the top to at most 189, since y * 150 / h stays below 150, so the
        // byte cannot overflow.
        q[0] = static_cast<uint8_t>(40 + y * 150 / h), q[1] = static_cast<uint8_t>(60 + band * 30), q[2] = 90, q[3] = 255;
      } else if (band < 6) {  // flat discs on a transparent ground, soft edges
        const int cx = (x % 64) - 32, cy = (y % 64) - 32, d = cx * cx + cy * cy;
        // d is the squared distance from the centre of a 64 x 64 cell. Alpha falls linearly from
        // 255 at d = 500 to 0 at d = 700; d = 600 gives 100 * 255 / 200 = 127. The colour stays
        // 200, 80, 20 even where alpha is 0, because the picture is not premultiplied.
        const int a = d < 500 ? 255 : d < 700 ? (700 - d) * 255 / 200 : 0;
        q[0] = 200, q[1] = 80, q[2] = 20, q[3] = static_cast<uint8_t>(a);
      } else {  // noise
        const uint32_t v = rng();
        q[0] = static_cast<uint8_t>(v), q[1] = static_cast<uint8_t>(v >> 8), q[2] = static_cast<uint8_t>(v >> 16), q[3] = 255;
      }
    }
  return p;
}

// The picture reduced to a few colours, as map indices and a 32-bit map.
void Quantise(const TPicture& p, TBytes& Indices, TBytes& Map) {
  Map.clear();
  // A 6 x 6 x 6 colour cube in steps of 51, blue changing fastest, then green, then red. Alpha
  // does not come from the picture: even entries get 128 and odd ones 255, so the map holds real
  // transparency.
  for (int i = 0; i < 216; ++i)
    Map.insert(Map.end(), {static_cast<uint8_t>(i % 6 * 51), static_cast<uint8_t>(i / 6 % 6 * 51),
                           static_cast<uint8_t>(i / 36 * 51), static_cast<uint8_t>(i % 2 ? 255 : 128)});
  Indices.clear();
  // Rounds each channel to its nearest cube level, which must mirror the map's order above. The
  // pixel 40, 60, 90 gives levels 1, 1, 2 and index 1 + 6 + 72 = 79, whose entry is 51, 51, 102.
  // The largest index is 5 + 30 + 180 = 215, so it fits a byte.
  for (size_t i = 0; i < p.Pixels.size(); i += 4)
    Indices.push_back(static_cast<uint8_t>((p.Pixels[i] + 25) / 51 + (p.Pixels[i + 1] + 25) / 51 * 6 +
                                           (p.Pixels[i + 2] + 25) / 51 * 36));
}

// Reader is a factory and not a reader, because Decode builds a fresh one over a fresh source for
// each timed call.
struct TFile {
  std::string Name;
  TBytes Bytes;
  std::function<std::unique_ptr<TImageReader>(TByteReader&)> Reader;
};

// Times a complete read: making the reader, parsing the header, sizing the buffer and decoding.
// The buffer lives outside the timed function, so calls after the first reuse its memory. Only the
// status is checked, not the pixel values, and MB/s counts the bytes of the file, not of the
// decoded picture.
void Decode(const TFile& f, const TPicture& p) {
  TBytes pixels;
  bool ok = true;
  const double t = Time([&] {
    // Declared before the reader, so it is destroyed after it; the reader is made from a reference
    // to this source.
    TMemoryReader source(f.Bytes.data(), f.Bytes.size());
    const std::unique_ptr<TImageReader> r = f.Reader(source);
    ok = r->ReadHeader() == TImageStatus::Ok;
    if (!ok) return;
    pixels.resize(static_cast<size_t>(r->Description().ImageSize()));
    ok = r->ReadPixels(pixels.data(), pixels.size()) == TImageStatus::Ok;
  });
  if (!ok) ++failures;
  std::printf("read %-26s %4d x %-4d %8.1f MP/s %8.1f MB/s%s\n", f.Name.c_str(), p.Width, p.Height,
              double(p.Width) * p.Height / t / 1e6, f.Bytes.size() / t / 1e6, ok ? "" : "  READ FAILED");
}

void Run(int w, int h) {
  const TPicture p = MakePicture(w, h);
  const size_t stride = static_cast<size_t>(w) * 4;
  // The block reader starts behind the 14-byte file header, while the offset found there counts
  // from the start of the file, hence the subtraction: pixels at 138 are at 124 for the reader.
  // Widening to a signed 64-bit value first keeps a small offset from wrapping round.
  auto bmp = [](TByteReader& s) {
    uint32_t offset = 0;
    ReadBmpFileHeader(s, offset);
    return std::make_unique<TDIBBlockReader>(s, TImageLimits{}, int64_t{offset} - 14);
  };
  auto tga = [](TByteReader& s) { return std::make_unique<TTgaReader>(s, TImageLimits{}); };
  auto png = [](TByteReader& s) { return std::make_unique<TPngReader>(s, TImageLimits{}); };

  std::vector<TFile> files;
  TBytes bottomUp;  // rows bottom first, as BMP and TGA store them
  for (int y = h - 1; y >= 0; --y) bottomUp.insert(bottomUp.end(), p.At(0, y), p.At(0, y) + stride);
  files.push_back({"BMP 124, 32-bit with alpha", testimg::MakeBmp({.HeaderSize = 124, .Width = w, .Height = h,
      .BitCount = 32, .Compression = 3, .Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, .Pixels = bottomUp,
      .FileHeader = true}), bmp});
  TBytes rgbaOrder = bottomUp;
  for (size_t i = 0; i < rgbaOrder.size(); i += 4) std::swap(rgbaOrder[i], rgbaOrder[i + 3]);
  files.push_back({"BMP 108, masks unpacked", testimg::MakeBmp({.HeaderSize = 108, .Width = w, .Height = h,
      .BitCount = 32, .Compression = 3, .Masks = {0xFF00, 0xFF0000, 0xFF000000, 0xFF}, .Pixels = rgbaOrder,
      .FileHeader = true}), bmp});
  files.push_back({"TGA 32-bit", testimg::MakeTga({.Width = static_cast<uint16_t>(w), .Height = static_cast<uint16_t>(h),
      .Depth = 32, .Pixels = bottomUp}), tga});
  // Image type 10 is run-length true colour. Runs are built over units of 4 bytes, one whole
  // pixel, to agree with Depth 32.
  files.push_back({"TGA 32-bit RLE", testimg::MakeTga({.ImageType = 10, .Width = static_cast<uint16_t>(w),
      .Height = static_cast<uint16_t>(h), .Depth = 32, .Pixels = testimg::TgaRle(bottomUp, 4)}), tga});
  TBytes indices, map;
  Quantise(p, indices, map);
  TBytes indicesUp;
  // The indices were made top row first, so they are turned over here; the PNG palette file
  // further down uses the unturned ones.
  for (int y = h - 1; y >= 0; --y) indicesUp.insert(indicesUp.end(), &indices[y * size_t(w)], &indices[y * size_t(w)] + w);
  // Image type 9 is run-length colour-mapped. The map length must equal the 216 entries Quantise
  // makes, and the run unit is 1 byte because a pixel is one index.
  files.push_back({"TGA mapped RLE, 32-bit map", testimg::MakeTga({.ImageType = 9, .Width = static_cast<uint16_t>(w),
      .Height = static_cast<uint16_t>(h), .Depth = 8, .ColorMapType = 1, .ColorMapLength = 216, .ColorMapEntryBits = 32,
      .ColorMap = map, .Pixels = testimg::TgaRle(indicesUp, 1)}), tga});

  TVectorWriter rgba;
  WritePng(rgba, p.Pixels.data(), w, h, static_cast<ptrdiff_t>(stride), 32, {.Alpha = true});
  files.push_back({"PNG RGBA 8", rgba.Bytes, png});
  testimg::TPngLayout pal{.Width = static_cast<uint32_t>(w), .Height = static_cast<uint32_t>(h), .Depth = 8, .ColorType = 3};
  pal.Sample = [&](uint32_t x, uint32_t y, int) { return uint32_t{indices[y * size_t(w) + x]}; };
  // Map entries are stored blue, green, red, alpha, while the palette takes red in the high bits:
  // entry 79 becomes 0x663333. Its alpha goes separately into tRNS, one byte per palette entry in
  // the same order.
  for (size_t i = 0; i < map.size(); i += 4) pal.Palette.push_back(map[i + 2] << 16 | map[i + 1] << 8 | map[i]);
  TBytes alphas;
  for (size_t i = 3; i < map.size(); i += 4) alphas.push_back(map[i]);
  pal.ExtraChunks = {{"tRNS", alphas}};
  files.push_back({"PNG palette with tRNS", testimg::MakePng(pal), png});
  testimg::TPngLayout wide{.Width = static_cast<uint32_t>(w), .Height = static_cast<uint32_t>(h), .Depth = 16, .ColorType = 6};
  // PNG stores red first, so channels 0, 1, 2 read bytes 2, 1, 0 and alpha stays at 3. Multiplying
  // by 257 repeats the byte in both halves of the 16-bit sample: 90 becomes 0x5A5A and 255 becomes
  // 65535.
  wide.Sample = [&](uint32_t x, uint32_t y, int c) { return uint32_t{p.At(x, y)[c == 3 ? 3 : 2 - c]} * 257; };
  files.push_back({"PNG RGBA 16", testimg::MakePng(wide), png});

  for (const TFile& f : files) Decode(f, p);

  // Writing: premultiplied pixels divided back into straight RGBA.
  TBytes pre = p.Pixels;
  // Division truncates: 200 at alpha 127 becomes 99. No colour ends above its alpha, and fully
  // transparent pixels become 0.
  for (size_t i = 0; i < pre.size(); i += 4)
    for (int c = 0; c < 3; ++c) pre[i + c] = static_cast<uint8_t>(pre[i + c] * pre[i + 3] / 255);
  size_t written = 0;
  const double t = Time([&] {
    // A new writer for each call, so output does not pile up over the rounds. The size kept from
    // the last call gives the MB/s of compressed output.
    TVectorWriter out;
    WritePng(out, pre.data(), w, h, static_cast<ptrdiff_t>(stride), 32, {.Alpha = true, .Premultiplied = true});
    written = out.Bytes.size();
  });
  std::printf("write %-25s %4d x %-4d %8.1f MP/s %8.1f MB/s\n", "PNG RGBA from premultiplied", w, h,
              double(w) * h / t / 1e6, written / t / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) quick |= std::strcmp(argv[i], "--quick") == 0;
  Run(500, 105);
  // A quick run leaves out full HD, where building the files and timing them cost the most.
  if (!quick) Run(1920, 1080);
  if (failures) std::printf("%d file(s) did not read\n", failures);
  return failures ? 1 : 0;
}
