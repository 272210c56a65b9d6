// Pixel layouts of device-independent bitmaps, free of any platform header.
//
// A TDIBColor is laid out exactly like a pixel of a 32-bit bitmap read as a little-endian
// integer: blue in bits 0-7, green 8-15, red 16-23, alpha 24-31. A 24-bit pixel holds the
// low three bytes. Rows of every in-memory image are top-down and padded to four bytes.
//
// TDIBPixelFormat describes how 16 and 32-bit pixels pack red, green and blue; it is
// always normalised to three adjacent bit runs, red highest, from three bit counts.
// The row converters below turn rows of one bit count into another with the pack and
// unpack rules of the format; they never touch bytes outside the rows they are given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantor {

using TDIBColor = uint32_t;

// A colour-table entry in file order (BGR plus a reserved byte).
struct TRGBQuad {
  uint8_t Blue = 0;
  uint8_t Green = 0;
  uint8_t Red = 0;
  uint8_t Reserved = 0;
  friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};
static_assert(sizeof(TRGBQuad) == 4);

using TColorTable = std::array<TRGBQuad, 256>;

struct TDIBPixelFormat {
  int32_t RedMask = 0x00FF0000;
  int32_t GreenMask = 0x0000FF00;
  int32_t BlueMask = 0x000000FF;
  int32_t RedBits = 8;
  int32_t GreenBits = 8;
  int32_t BlueBits = 8;
  int32_t RedShift = 16;
  int32_t GreenShift = 8;
  int32_t BlueShift = 0;
  int32_t RedLoss = 0;
  int32_t GreenLoss = 0;
  int32_t BlueLoss = 0;

  // From three bit counts, each 1..8 (values outside are limited to that range).
  static TDIBPixelFormat FromBits(int Red, int Green, int Blue);
  // From three channel masks: each count is the run of set bits starting at the mask's
  // lowest set bit (bits 0..30). Returns false when a mask is empty or a run is longer
  // than 8 bits or the three runs do not fit in BitCount bits.
  static bool FromMasks(uint32_t Red, uint32_t Green, uint32_t Blue, int BitCount,
                        TDIBPixelFormat& Format);
  static TDIBPixelFormat Default16() { return FromBits(5, 5, 5); }

  uint32_t Pack(uint8_t Red, uint8_t Green, uint8_t Blue) const;
  // Each channel shifted into the top of its byte, its bits repeated into the low ones,
  // so that 5-bit 31 becomes 255 and packing the result gives Value back.
  void Unpack(uint32_t Value, uint8_t& Red, uint8_t& Green, uint8_t& Blue) const;

  friend bool operator==(const TDIBPixelFormat&, const TDIBPixelFormat&) = default;
};

inline constexpr bool IsValidBitCount(int BitCount) {
  return BitCount == 1 || BitCount == 4 || BitCount == 8 || BitCount == 16 || BitCount == 24 ||
         BitCount == 32;
}

// Bytes per row: ((Width x BitCount + 31) div 32) x 4, computed without overflow.
inline constexpr uint64_t DIBWidthBytes(uint64_t Width, int BitCount) {
  return ((Width * static_cast<uint64_t>(BitCount) + 31) / 32) * 4;
}

// Colour-table entries a bitmap of this depth uses: 2^BitCount up to 8 bits, else 0.
inline constexpr int DIBColorCount(int BitCount) { return BitCount <= 8 ? 1 << BitCount : 0; }

inline TDIBColor QuadToColor(const TRGBQuad& Q) {
  return Q.Blue | (Q.Green << 8) | (static_cast<uint32_t>(Q.Red) << 16);
}

// Reads pixel X of a row of the given depth as a colour (index depths through Table;
// 16 and 32 bits through Format; alpha is 255 except for 32-bit rows, which keep theirs
// when KeepAlpha is set).
TDIBColor ReadRowPixel(const uint8_t* Row, int X, int BitCount, const TDIBPixelFormat& Format,
                       const TRGBQuad* Table, bool KeepAlpha);

// Maps colours to the nearest entry of a colour table (squared distance, the first of
// equal entries wins), with a small cache of recent answers.
class TNearestColorMap {
 public:
  TNearestColorMap(const TRGBQuad* Table, int Count);
  uint8_t Map(uint8_t Red, uint8_t Green, uint8_t Blue);

 private:
  const TRGBQuad* Table_;
  int Count_;
  std::array<uint32_t, 4096> Keys_;  // colour + 1 (0 = empty)
  std::array<uint8_t, 4096> Values_;
};

// Converts Width pixels of Src (SrcBits deep) into Dst (DstBits deep). Index to index
// copies the indices; index to true colour looks them up in SrcTable; true colour to true
// colour unpacks and packs with the formats, giving 32-bit targets alpha 255; true colour
// to index maps each colour through DstMap (which must then be given).
void ConvertRow(const uint8_t* Src, int SrcBits, const TDIBPixelFormat& SrcFormat,
                const TRGBQuad* SrcTable, uint8_t* Dst, int DstBits,
                const TDIBPixelFormat& DstFormat, TNearestColorMap* DstMap, int Width);

// Writes index Value at pixel X of a 1, 4 or 8-bit row (bit 7 / the high nibble is left).
void WriteRowIndex(uint8_t* Row, int X, int BitCount, uint8_t Value);
uint8_t ReadRowIndex(const uint8_t* Row, int X, int BitCount);

// Colour table for reducing a true-colour image to 2^BitCount colours: the image's own
// colours when they fit, otherwise a fixed table (black and white; the sixteen standard
// colours; a 6x6x6 cube with a grey ramp). Returns the number of entries used.
int BuildReducedColorTable(const uint8_t* Bits, int Width, int Height, size_t WidthBytes,
                           int BitCount, const TDIBPixelFormat& Format, int TargetBits,
                           TColorTable& Table);

}  // namespace vantor
