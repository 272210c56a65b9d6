// PNG files; what decodes is written as PNG again and must read back with equal colours.
#include <cstring>

#include "graphics/PngCodec.h"
#include "tests/graphics/fuzz/FuzzCommon.h"

using namespace vantor;

// Input that does not decode is simply passed over; once a picture has decoded, failing to write
// it, read it back or match it aborts through Fail.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TMemoryReader source(Data, Size);
  TPngReader reader(source, fuzz::kLimits);
  std::vector<uint8_t> pixels;
  if (!fuzz::DecodeInto(reader, pixels)) return 0;
  const TDIBDescription& d = reader.Description();
  // Checked after decoding, so pictures over 1 MiB still exercise the reader but skip the round
  // trip.
  if (d.ImageSize() > (1u << 20)) return 0;

  TVectorWriter out;
  if (WritePng(out, pixels.data(), d.Width, d.Height, static_cast<size_t>(d.WidthBytes()), d.BitCount,
               {.PixelsPerInch = d.PixelsPerInch}) != TImageStatus::Ok)
    fuzz::Fail("a decoded image cannot be written");
  TMemoryReader again(out.Bytes.data(), out.Bytes.size());
  TPngReader second(again, fuzz::kLimits);
  std::vector<uint8_t> repixels;
  if (!fuzz::DecodeInto(second, repixels)) fuzz::Fail("a written PNG does not read back");
  const TDIBDescription& e = second.Description();
  if (e.Width != d.Width || e.Height != d.Height || e.PixelsPerInch != d.PixelsPerInch)
    fuzz::Fail("a PNG round trip changed the size or density");
  // Only three bytes per pixel are compared, so a fourth byte of a 32-bit source does not count:
  // its pixel 2 starts at byte 8, but at byte 6 in the picture read back.
  const size_t bpp = static_cast<size_t>(d.BitCount / 8);
  for (int y = 0; y < d.Height; ++y)
    for (int x = 0; x < d.Width; ++x)
      if (std::memcmp(&pixels[y * d.WidthBytes() + x * bpp], &repixels[y * e.WidthBytes() + x * 3], 3) != 0)
        fuzz::Fail("a PNG round trip changed a colour");
  return 0;
}
