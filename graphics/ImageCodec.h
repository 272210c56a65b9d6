// What the image readers hand to a bitmap, and how they fail.
//
// Reading is two-phase so that the pixels land straight in the bitmap's own storage:
// ReadHeader parses and checks everything up to the pixels and fills Description();
// the caller then makes zero-filled storage of Description().ImageSize() bytes (top-down
// rows of WidthBytes()) and calls ReadPixels once. A reader never reads or writes outside
// the buffers it is given; a malformed file yields Invalid, a size beyond the limits or
// beyond what the source holds yields TooLarge or Invalid before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/DIBFormat.h"

namespace vantor {

enum class TImageStatus {
  Ok,
  NoData,    // the source yielded no bytes at all
  Invalid,   // malformed, truncated or unsupported data
  TooLarge,  // the image would need more memory than the limits allow
};

struct TImageLimits {
  // Largest pixel memory a reader accepts (the 32-bit library cannot map much more).
  uint64_t MaxImageBytes = uint64_t{512} << 20;
};

struct TDIBDescription {
  int32_t Width = 0;
  int32_t Height = 0;  // always positive: rows are top-down in memory
  int BitCount = 0;
  TDIBPixelFormat Format;  // 16 and 32-bit pixels
  TColorTable ColorTable{};
  int PixelsPerInch = 96;
  // 32-bit pixels whose byte 3 is straight (not premultiplied) alpha, as image files
  // store it; a premultiplied bitmap premultiplies them after reading. Final only after
  // ReadPixels (a reader may find that byte 3 carries nothing).
  bool StraightAlpha = false;

  uint64_t WidthBytes() const { return DIBWidthBytes(static_cast<uint64_t>(Width), BitCount); }
  uint64_t ImageSize() const { return WidthBytes() * static_cast<uint64_t>(Height); }
  int ColorCount() const { return DIBColorCount(BitCount); }
};

class TImageReader {
 public:
  virtual ~TImageReader() = default;
  virtual TImageStatus ReadHeader() = 0;
  // Dest: ImageSize() zero-filled bytes. Called at most once, after ReadHeader gave Ok.
  virtual TImageStatus ReadPixels(uint8_t* Dest, size_t DestSize) = 0;
  const TDIBDescription& Description() const { return Desc_; }

 protected:
  TDIBDescription Desc_;
};

// Checks dimensions and depth (Invalid) and the pixel memory against the limits (TooLarge).
TImageStatus CheckImageSize(const TDIBDescription& Desc, const TImageLimits& Limits);

}  // namespace vantor
