// TGA reading: uncompressed true-colour images (image type 2) at 15, 16, 24 and 32 bits.
//
// The 18-byte header gives the type, the size, the depth and the descriptor; the pixel
// rows follow the identification field and, when the header announces one, the colour
// map. Rows are stored bottom row first unless descriptor bit 5 marks a top-left origin.
// Other image types give a blank image of the announced size; a zero width or height
// gives an empty description (Width and Height 0), which the caller turns into an empty
// bitmap. 15 and 16-bit pixels keep their 5-5-5 layout, 32-bit pixels their alpha byte.
#pragma once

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
  TByteReader& Source_;
  TImageLimits Limits_;
  int ImageType_ = 0;
  int BytesPerPixel_ = 0;
  bool TopDown_ = false;
  bool HeaderRead_ = false;
};

}  // namespace vantor
