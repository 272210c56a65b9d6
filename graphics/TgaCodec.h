// TGA reading: colour-mapped, true-colour and grey images (types 1, 2 and 3), plain or
// run-length encoded (types 9, 10 and 11).
//
// The 18-byte header gives the type, the colour map, the size, the depth and the
// descriptor; the identification field and the colour map follow, then the pixels. Rows
// are stored bottom row first unless descriptor bit 5 marks a top origin, and pixels
// left to right unless bit 4 marks a right origin. Run-length packets may run on from one
// row into the next.
//
// What the pixels become: true colour keeps its depth (15 and 16 bits as 5-5-5, 32 bits
// with byte 3 as straight alpha, as the format defines it; when the descriptor announces
// no alpha bits and byte 3 is 0 throughout, the pixels are opaque, so that StraightAlpha
// of the description is final only after ReadPixels); 8-bit grey becomes an 8-bit image with a grey ramp as colour
// table, grey with an alpha byte a 32-bit image; 8-bit indices into a map of 15, 16 or
// 24-bit entries an 8-bit image with that map as colour table, other maps (32-bit entries,
// 16-bit indices) 24 or 32-bit pixels looked up in the map, indices outside it black.
// Any other type or depth, a missing colour map and data that ends before the last pixel
// are Invalid. A zero width or height gives an empty description (Width and Height 0),
// which the caller turns into an empty bitmap.
//
// Run-length data is read in blocks, but never further than the rest of the image can
// need, so the source is not read past the image.
#pragma once

#include <vector>

#include "graphics/ByteIO.h"
#include "graphics/ImageCodec.h"

namespace vantor {

class TTgaReader final : public TImageReader {
 public:
  TTgaReader(TByteReader& Source, const TImageLimits& Limits);
  TImageStatus ReadHeader() override;
  TImageStatus ReadPixels(uint8_t* Dest, size_t DestSize) override;

  int ImageType() const { return ImageType_; }
  bool IsEmpty() const { return Desc_.Width == 0 || Desc_.Height == 0; }

 private:
  enum class TPixelKind { Copy, Lookup, GreyAlpha };
  TImageStatus ReadColorMap(uint32_t First, uint32_t Length, int EntryBits);
  void ConvertRow(const uint8_t* Src, uint8_t* Dest) const;

  TByteReader& Source_;
  TImageLimits Limits_;
  int ImageType_ = 0;
  int FileBpp_ = 0;  // bytes of one stored pixel
  TPixelKind Kind_ = TPixelKind::Copy;
  std::vector<uint32_t> Map_;  // entries as colours, for lookups
  bool TopDown_ = false;
  bool RightToLeft_ = false;
  bool AlphaDeclared_ = false;  // descriptor bits 0-3
  bool HeaderRead_ = false;
};

}  // namespace vantor
