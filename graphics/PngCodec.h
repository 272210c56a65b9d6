// PNG reading and writing: our own chunk handling, zlib for the compressed stream.
//
// Reading accepts every standard colour type, bit depth and Adam7 interlacing. An image
// with transparency (grey or RGB with an alpha channel, or a tRNS chunk: palette alphas,
// or the one grey or RGB value that is transparent) becomes a 32-bit image with straight
// alpha in byte 3; every other image becomes 24-bit. Greys are widened, palettes looked
// up, 16-bit samples reduced to their high byte (transparent values of tRNS are matched
// on the full samples). A tRNS chunk of the wrong size is ignored, as is one on an image
// that has an alpha channel. The pixel density comes from pHYs (pixels per metre), at
// least 96 per inch. Rows are inflated and unfiltered one at a time into two row buffers;
// chunk lengths, CRCs, filter types and the amount of data are all checked.
//
// Writing produces an 8-bit RGB image (blue, green and red of 24 or 32-bit pixels), or
// RGBA from 32-bit pixels when asked, with a pHYs chunk, adaptively filtered rows, or
// unfiltered and stored with level 0.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/ByteIO.h"
#include "graphics/ImageCodec.h"

namespace vantor {

class TPngReader final : public TImageReader {
 public:
  TPngReader(TByteReader& Source, const TImageLimits& Limits);
  ~TPngReader() override;
  TImageStatus ReadHeader() override;
  TImageStatus ReadPixels(uint8_t* Dest, size_t DestSize) override;

  // True when the result is 32-bit with straight alpha in byte 3.
  bool HasAlpha() const { return Desc_.StraightAlpha; }
  int ColorType() const { return ColorType_; }
  int Depth() const { return Depth_; }
  bool Interlaced() const { return Interlace_ != 0; }

 private:
  struct TInflater;
  bool NextChunk(uint32_t& Length, uint32_t& Type);
  bool ReadChunkData(uint32_t Length, uint32_t Type, std::vector<uint8_t>& Data);
  bool SkipChunk(uint32_t Length);
  bool Refill();
  bool Inflate(uint8_t* Out, size_t Count);
  void ReadTransparency(const std::vector<uint8_t>& Data, bool& PaletteAlpha);
  void ConvertRow(const uint8_t* Row, int Count, uint8_t* Dest, int Step);
  void SkipToEnd();

  TByteReader& Source_;
  TImageLimits Limits_;
  int Depth_ = 0;
  int ColorType_ = 0;
  int Interlace_ = 0;
  int Channels_ = 0;
  int PaletteCount_ = 0;
  TRGBQuad Palette_[256] = {};
  uint8_t PaletteAlpha_[256] = {};
  // tRNS of grey and RGB images: the transparent sample values (grey in [0]).
  bool HasKey_ = false;
  uint16_t Key_[3] = {};
  bool HeaderRead_ = false;
  // The IDAT stream.
  TInflater* Inflater_ = nullptr;
  uint32_t IdatLeft_ = 0;
  uint32_t IdatCrc_ = 0;
  bool IdatDone_ = false;
  std::vector<uint8_t> In_;
};

struct TPngWriteOptions {
  int PixelsPerInch = 96;
  bool NoCompression = false;  // zlib level 0, no filtering
  bool Alpha = false;          // 32-bit pixels written as RGBA with byte 3 as alpha
  bool Premultiplied = false;  // ... whose colours are premultiplied (they are divided back)
};

// Bits: Height rows WidthBytes apart (negative for rows stored bottom-up), 24 or 32-bit
// pixels, the top row first. Invalid for other depths
// or an empty image; TooLarge when zlib cannot get its memory.
TImageStatus WritePng(TByteWriter& Out, const uint8_t* Bits, int Width, int Height,
                      ptrdiff_t WidthBytes, int BitCount, const TPngWriteOptions& Options);

// Whether 32-bit pixels need an alpha channel in a file: some alpha is below 255, and
// the alphas are not all 0 under coloured pixels (what drawing that leaves alpha alone
// gives; such an image is opaque). A bitmap of zero pixels is transparent.
bool PngNeedsAlpha(const uint8_t* Bits, int Width, int Height, ptrdiff_t WidthBytes);

// Pixels per metre of pHYs for a density, and back: round(max(ppi, 96) x 39.37...),
// and round(ppm / 39.37...) but at least 96.
uint32_t PngPixelsPerMetre(int PixelsPerInch);
int PngPixelsPerInch(uint32_t PixelsPerMetre);

}  // namespace vantor
