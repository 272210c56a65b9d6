// BMP files and the DIB block (a BITMAPINFO header, its masks and colour table, then
// the pixels) that bitmaps also use in form streams and on the clipboard.
//
// Reading accepts the 12-byte core header and the information headers of 40, 52, 56, 108
// and 124 bytes (the larger ones carry the bit-field masks, an alpha mask and colour-space
// fields, which are ignored), depths 1, 4, 8, 16, 24 and 32, bit-field masks, RLE8 and
// RLE4, bottom-up and top-down rows. The result is always an uncompressed top-down image:
// RLE data is decoded while it is read, and runs, literals and moves that would leave a
// row or the image are cut at its edge.
//
// Bit fields: masks that match a 16 or 32-bit pixel format of ours (three adjacent runs,
// red highest, from bit 0) keep the pixels as stored. Any other layout (channels in
// another order, runs with gaps between them or wider than 8 bits, a 16-bit alpha mask)
// is unpacked into 32-bit 8-8-8 pixels. A header with an alpha mask decides byte 3 of
// 32-bit results: straight alpha under the mask, or 255 when the mask is empty. Plain
// 32-bit pixels (no bit fields) keep byte 3 as stored, as the bitmaps write it.
//
// Writing produces the 40-byte header with a negative (top-down) height.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/ByteIO.h"
#include "graphics/ImageCodec.h"

namespace vantor {

inline constexpr size_t kBmpFileHeaderSize = 14;

// Reads the 14-byte file header ("BM", file size, two reserved words, pixel offset).
// NoData when the source yields nothing; Invalid when short or not "BM".
TImageStatus ReadBmpFileHeader(TByteReader& Source, uint32_t& PixelOffset);

class TDIBBlockReader final : public TImageReader {
 public:
  // PixelOffset: where the pixels start counted from the first byte of the block, as a
  // file header gives it, or -1 when they follow the colour table (form streams and the
  // clipboard). Only a gap forward is honoured; offsets that point back are ignored.
  // With an offset (the block follows a file header) a missing block is Invalid, without
  // one it is NoData.
  TDIBBlockReader(TByteReader& Source, const TImageLimits& Limits, int64_t PixelOffset = -1);
  TImageStatus ReadHeader() override;
  TImageStatus ReadPixels(uint8_t* Dest, size_t DestSize) override;

  int HeaderSize() const { return HeaderSize_; }
  int Compression() const { return Compression_; }
  bool StoredBottomUp() const { return StoredHeight_ > 0; }
  // The stored bit count (16 or 32-bit bit fields may be unpacked into 32-bit pixels).
  int StoredBitCount() const { return StoredBitCount_; }

 private:
  // One channel of a bit-field pixel: its mask, lowest bit and width.
  struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;
  };
  enum class TAlphaRule { AsStored, Opaque, Straight };
  TImageStatus ReadMasks(const uint8_t* Header, uint32_t HeaderSize, int BitCount, uint64_t& Consumed);
  void UnpackRow(const uint8_t* Src, uint8_t* Dest) const;
  void FinishRow(uint8_t* Row) const;

  TByteReader& Source_;
  TImageLimits Limits_;
  int64_t PixelOffset_;
  int HeaderSize_ = 0;
  int Compression_ = 0;
  int64_t StoredHeight_ = 0;
  uint64_t RleSize_ = 0;
  int StoredBitCount_ = 0;
  bool Unpack_ = false;  // bit fields unpacked into 32-bit 8-8-8 pixels
  TAlphaRule Alpha_ = TAlphaRule::AsStored;
  TChannel Channels_[4];  // red, green, blue, alpha
  bool HeaderRead_ = false;
};

// Decodes RLE8 (BitCount 8) or RLE4 (BitCount 4) data into a zero-filled top-down image;
// the first encoded row is the bottom row. Stops at the end-of-image code, at the end of
// the data or past the top row; never writes outside Dest (Height x WidthBytes bytes).
void DecodeRLE(const uint8_t* Data, size_t Size, int BitCount, int Width, int Height,
               uint8_t* Dest, size_t WidthBytes);

// The BITMAPINFO block of an image: the information header (top-down height, bit fields
// for 16 bits and for 32 bits with a format other than 8-8-8), then the colour table.
std::vector<uint8_t> BuildDIBInfo(const TDIBDescription& Desc);

// BITMAPINFO block followed by the pixels (ImageSize() bytes, top-down).
void WriteDIBBlock(TByteWriter& Out, const TDIBDescription& Desc, const uint8_t* Bits);
// File header, then the DIB block.
void WriteBmpFile(TByteWriter& Out, const TDIBDescription& Desc, const uint8_t* Bits);

}  // namespace vantor
