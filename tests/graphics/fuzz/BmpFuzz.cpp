// BMP files and bare DIB blocks; what decodes must survive a write and a second read.
#include <algorithm>

#include "graphics/BmpCodec.h"
#include "tests/graphics/fuzz/FuzzCommon.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TMemoryReader source(Data, Size);
  int64_t pixelOffset = -1;
  if (Size >= 2 && Data[0] == 'B' && Data[1] == 'M') {
    uint32_t offset = 0;
    if (ReadBmpFileHeader(source, offset) != TImageStatus::Ok) return 0;
    pixelOffset = int64_t{offset} - static_cast<int64_t>(kBmpFileHeaderSize);
  }
  TDIBBlockReader reader(source, fuzz::kLimits, pixelOffset);
  std::vector<uint8_t> pixels;
  if (!fuzz::DecodeInto(reader, pixels)) return 0;

  TVectorWriter out;
  WriteDIBBlock(out, reader.Description(), pixels.data());
  TMemoryReader again(out.Bytes.data(), out.Bytes.size());
  TDIBBlockReader second(again, fuzz::kLimits);
  std::vector<uint8_t> repixels;
  if (!fuzz::DecodeInto(second, repixels)) fuzz::Fail("a written DIB does not read back");
  // Only the entries an index can reach belong to the image.
  const TDIBDescription &a = reader.Description(), &b = second.Description();
  if (repixels != pixels || !(a.Format == b.Format) ||
      !std::equal(a.ColorTable.begin(), a.ColorTable.begin() + a.ColorCount(), b.ColorTable.begin()))
    fuzz::Fail("a DIB round trip changed the image");
  return 0;
}
