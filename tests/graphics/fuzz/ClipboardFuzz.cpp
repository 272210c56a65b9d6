// Bitmaps pasted from the clipboard: the bytes of a CF_DIB handle (a DIB block with no
// file header) read from a memory stream laid over the handle's memory, as the bitmap
// does. An empty handle is refused before reading. What reads is shown as 32-bit pixels
// (every row converted must agree with the per-pixel reader) and copied back to the
// clipboard, which must give the same picture again.
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/DIBFormat.h"
#include "tests/graphics/fuzz/FuzzStreams.h"

using namespace vantor;

namespace {

// A stream over memory it does not own, like the one over a locked global handle.
class THandleStream final : public vcl::TMemoryStream {
 public:
  THandleStream(void* Memory, size_t Size) { SetPointer(Memory, static_cast<int64_t>(Size)); }
  ~THandleStream() override { SetPointer(nullptr, 0); }
};

void CheckShownPixels(const fuzz::TDecodedDIB& Image) {
  const TDIBDescription& d = Image.Desc;
  std::vector<uint8_t> row(static_cast<size_t>(d.Width) * 4);
  const TDIBPixelFormat shown;
  for (int y = 0; y < d.Height; ++y) {
    const uint8_t* src = Image.Pixels.data() + static_cast<size_t>(y) * d.WidthBytes();
    ConvertRow(src, d.BitCount, d.Format, d.ColorTable.data(), row.data(), 32, shown, nullptr, d.Width);
    for (int x = 0; x < d.Width; ++x) {
      uint32_t converted;
      std::memcpy(&converted, &row[static_cast<size_t>(x) * 4], 4);
      const TDIBColor read = ReadRowPixel(src, x, d.BitCount, d.Format, d.ColorTable.data(), false);
      if (converted != (read | 0xFF000000u)) fuzz::Fail("a converted row disagrees with the pixel reader");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;  // an empty handle is refused before anything is read
  std::vector<uint8_t> handle(Data, Data + Size);
  THandleStream clip(handle.data(), handle.size());
  fuzz::TDecodedDIB image;
  if (!fuzz::ReadDIBData(clip, image) || image.Empty()) return 0;
  if (image.Desc.ImageSize() <= (1u << 20)) CheckShownPixels(image);

  vcl::TMemoryStream copy;
  fuzz::WriteDIBData(copy, image);
  copy.SetPosition(0);
  fuzz::TDecodedDIB pasted;
  if (!fuzz::ReadDIBData(copy, pasted)) fuzz::Fail("a copied bitmap does not paste");
  if (!fuzz::SamePicture(image, pasted)) fuzz::Fail("copy and paste changed the bitmap");
  return 0;
}
