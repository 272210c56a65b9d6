/*
 * Turns a DIB block into a top-down image in two steps, and writes such images back out.
 * ReadHeader parses the header, masks and colour table while counting the bytes it consumes, and
 * leaves the source at the first pixel; what it stores about sign, depth, alpha and channels then
 * steers ReadPixels, so it has to succeed first. ReadPixels either decodes a whole RLE buffer or
 * reads row by row, straight into the destination or through a scratch row when bit fields need
 * unpacking. Both writers share BuildDIBInfo, so a block on its own and one inside a file carry
 * the same header.
 */
#include "graphics/BmpCodec.h"

#include <algorithm>
#include <limits>

namespace vantor {
namespace {

constexpr uint32_t kCoreHeader = 12;
constexpr uint32_t kInfoHeader = 40;

// ReadHeader gives plain 16-bit pixels the default format and plain 32-bit pixels 8-8-8, so
// another layout survives a round trip only with its masks written. 16-bit images get them even in
// the default format.
bool HasMasks(const TDIBDescription& Desc) {
  return Desc.BitCount == 16 ||
         (Desc.BitCount == 32 && !(Desc.Format == TDIBPixelFormat::FromBits(8, 8, 8)));
}

}  // namespace

// PixelOffset is set only on Ok. It counts from the start of the file, while TDIBBlockReader
// counts from the start of the block, so the 14 header bytes have to come off in between.
TImageStatus ReadBmpFileHeader(TByteReader& Source, uint32_t& PixelOffset) {
  uint8_t h[kBmpFileHeaderSize];
  const size_t n = Source.Read(h, sizeof h);
  if (n == 0) return TImageStatus::NoData;
  if (n < sizeof h || h[0] != 'B' || h[1] != 'M') return TImageStatus::Invalid;
  PixelOffset = GetLE32(h + 10);
  return TImageStatus::Ok;
}

// Nothing is read here. The source is held by reference and must outlive the reader; the limits
// are copied.
TDIBBlockReader::TDIBBlockReader(TByteReader& Source, const TImageLimits& Limits,
                                 int64_t PixelOffset)
    : Source_(Source), Limits_(Limits), PixelOffset_(PixelOffset) {}

namespace {

constexpr uint32_t kV2Header = 52;   // information header with the three masks inside
constexpr uint32_t kV3Header = 56;   // ... and an alpha mask
constexpr uint32_t kV4Header = 108;  // ... and colour-space fields
constexpr uint32_t kV5Header = 124;  // ... and rendering intent and profile fields
constexpr uint32_t kMaxHeader = kV5Header;

// Also bounds the header read: an accepted size is at least 12 and fits the kMaxHeader buffer, so
// ReadHeader can subtract the 4 bytes it already has and read the rest.
bool IsKnownHeaderSize(uint32_t Size) {
  return Size == kCoreHeader || Size == kInfoHeader || Size == kV2Header || Size == kV3Header ||
         Size == kV4Header || Size == kV5Header;
}

// Widens a channel value of Bits bits to 8: the top 8 bits of wider channels, narrower
// ones with their bits repeated below (so that 5-bit 31 becomes 255).
inline uint8_t WidenChannel(uint32_t Value, int Bits) {
  // Bits must be at least 1, since a step of zero would never end the loop below. 5-bit 16 becomes
  // 128, then 128 | 4 = 132; 1-bit 1 grows through 192, 240 and 254 to 255.
  if (Bits >= 8) return static_cast<uint8_t>(Value >> (Bits - 8));
  uint32_t v = Value << (8 - Bits);
  for (int s = Bits; s < 8; s += Bits) v |= v >> s;
  return static_cast<uint8_t>(v);
}

}  // namespace

// Fills Channels_ and chooses between keeping the stored pixels and unpacking them. Consumed grows
// only for masks that follow a 40-byte header; those inside a larger header are already part of
// its size.
TImageStatus TDIBBlockReader::ReadMasks(const uint8_t* Header, uint32_t HeaderSize, int BitCount,
                                        uint64_t& Consumed) {
  // Masks live inside the larger headers; after a 40-byte header come three of them, or
  // four with compression 6 (alpha bit fields).
  uint32_t masks[4] = {};
  if (HeaderSize >= kV2Header) {
    for (int i = 0; i < 3; ++i) masks[i] = GetLE32(Header + 40 + 4 * i);
    if (HeaderSize >= kV3Header) masks[3] = GetLE32(Header + 52);
  } else {
    const size_t count = Compression_ == 6 ? 4 : 3;
    uint8_t m[16];
    if (!Source_.ReadExact(m, 4 * count)) return TImageStatus::Invalid;
    Consumed += 4 * count;
    for (size_t i = 0; i < count; ++i) masks[i] = GetLE32(m + 4 * i);
  }
  // Shifting a 32-bit one by 32 is undefined, hence the separate case. 16 bits give 0xFFFF.
  const uint32_t pixelBits = BitCount == 32 ? 0xFFFFFFFFu : (1u << BitCount) - 1;
  uint32_t seen = 0;
  for (int i = 0; i < 4; ++i) {
    TChannel& c = Channels_[i];
    c = TChannel{masks[i], 0, 0};
    if (masks[i] == 0) {
      // A colour channel needs a mask. An empty alpha mask is allowed and leaves that channel with
      // zero width.
      if (i < 3) return TImageStatus::Invalid;
      continue;
    }
    // One run of set bits inside the pixel, apart from the other channels.
    if ((masks[i] & ~pixelBits) || (masks[i] & seen)) return TImageStatus::Invalid;
    seen |= masks[i];
    while (!(masks[i] & (1u << c.Shift))) ++c.Shift;
    // A single run of ones plus one shares no bit with itself: 0xF800 shifts down to 31, and 31 &
    // 32 is 0. A mask of 5 has a hole, and 5 & 6 is 4, so it is refused.
    const uint64_t run = masks[i] >> c.Shift;
    if (run & (run + 1)) return TImageStatus::Invalid;
    while (c.Bits < 32 && (run >> c.Bits) & 1) ++c.Bits;
  }

  // The widths alone don't settle it: 5-6-5 with red in the low bits has the widths of our format
  // but other masks, so the rebuilt format must match mask for mask.
  const TChannel* rgb = Channels_;
  const TDIBPixelFormat format = TDIBPixelFormat::FromBits(rgb[0].Bits, rgb[1].Bits, rgb[2].Bits);
  const bool ours = rgb[0].Bits <= 8 && rgb[1].Bits <= 8 && rgb[2].Bits <= 8 &&
                    static_cast<uint32_t>(format.RedMask) == masks[0] &&
                    static_cast<uint32_t>(format.GreenMask) == masks[1] &&
                    static_cast<uint32_t>(format.BlueMask) == masks[2];
  // With compression 3 after a 40-byte header there is no alpha field at all, so kept pixels stay
  // AsStored instead of being made opaque.
  const bool hasAlphaField = HeaderSize >= kV3Header || Compression_ == 6;
  const bool standardAlpha = BitCount == 32 && format == TDIBPixelFormat::FromBits(8, 8, 8) &&
                             masks[3] == 0xFF000000u;
  if (ours && (masks[3] == 0 || standardAlpha)) {
    Desc_.Format = format;
    if (hasAlphaField && BitCount == 32) Alpha_ = masks[3] ? TAlphaRule::Straight : TAlphaRule::Opaque;
  } else {
    // Desc_ now describes the 32-bit result, while StoredBitCount_ keeps the depth of the rows in
    // the source.
    Unpack_ = true;
    Desc_.BitCount = 32;
    Desc_.Format = TDIBPixelFormat::FromBits(8, 8, 8);
    Alpha_ = masks[3] ? TAlphaRule::Straight : TAlphaRule::Opaque;
  }
  Desc_.StraightAlpha = Alpha_ == TAlphaRule::Straight;
  return TImageStatus::Ok;
}

TImageStatus TDIBBlockReader::ReadHeader() {
  uint8_t h[kMaxHeader];
  const size_t n = Source_.Read(h, 4);
  if (n == 0) return PixelOffset_ >= 0 ? TImageStatus::Invalid : TImageStatus::NoData;
  if (n < 4) return TImageStatus::Invalid;
  const uint32_t headerSize = GetLE32(h);
  if (!IsKnownHeaderSize(headerSize)) return TImageStatus::Invalid;
  if (!Source_.ReadExact(h + 4, headerSize - 4)) return TImageStatus::Invalid;
  HeaderSize_ = static_cast<int>(headerSize);

  int64_t width, height;
  int bitCount;
  uint32_t colorsUsed = 0;
  size_t entrySize;
  // The core header has unsigned 16-bit sizes, so its rows are bottom-up, and its colour entries
  // have three bytes. It has no colour count, which selects the full table below.
  if (headerSize == kCoreHeader) {
    width = GetLE16(h + 4);
    height = GetLE16(h + 6);
    bitCount = GetLE16(h + 10);
    Compression_ = 0;
    entrySize = 3;
  } else {
    width = static_cast<int32_t>(GetLE32(h + 4));
    height = static_cast<int32_t>(GetLE32(h + 8));
    bitCount = GetLE16(h + 14);
    const uint32_t compression = GetLE32(h + 16);
    RleSize_ = GetLE32(h + 20);
    colorsUsed = GetLE32(h + 32);
    // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with alpha; 4 and 5 (embedded
    // JPEG or PNG data) are not read.
    if (compression > 3 && compression != 6) return TImageStatus::Invalid;
    Compression_ = static_cast<int>(compression);
    entrySize = 4;
  }
  // The lowest 32-bit height is refused because its negation doesn't fit Desc_.Height.
  if (!IsValidBitCount(bitCount) || width <= 0 || height == 0 || height < -INT32_MAX)
    return TImageStatus::Invalid;
  // RLE8 goes with 8 bits, RLE4 with 4, bit fields with 16 or 32; RLE rows are bottom-up.
  const bool bitFields = Compression_ == 3 || Compression_ == 6;
  if ((Compression_ == 1 && bitCount != 8) || (Compression_ == 2 && bitCount != 4) ||
      (bitFields && bitCount != 16 && bitCount != 32) ||
      ((Compression_ == 1 || Compression_ == 2) && height < 0))
    return TImageStatus::Invalid;
  StoredHeight_ = height;
  StoredBitCount_ = bitCount;
  uint64_t consumed = headerSize;

  Desc_ = TDIBDescription{};
  Desc_.Width = static_cast<int32_t>(width);
  Desc_.Height = static_cast<int32_t>(height < 0 ? -height : height);
  Desc_.BitCount = bitCount;
  // Reset before ReadMasks, which sets these two only for the layouts that need them.
  Unpack_ = false;
  Alpha_ = TAlphaRule::AsStored;
  if (bitFields) {
    if (const TImageStatus s = ReadMasks(h, headerSize, bitCount, consumed); s != TImageStatus::Ok) return s;
  } else {
    Desc_.Format = bitCount == 16 ? TDIBPixelFormat::Default16() : TDIBPixelFormat::FromBits(8, 8, 8);
  }

  // A colour count is honoured above 8 bits too, because those entries also lie before the pixels.
  // The cap of 256 keeps the read inside entries. For 4 bits a count of 0 means 16 colours: 64
  // bytes, or 48 after a core header.
  uint32_t colors = colorsUsed;
  if (colors == 0 && bitCount <= 8) colors = 1u << bitCount;
  if (colors > 256) return TImageStatus::Invalid;
  uint8_t entries[256 * 4];
  if (!Source_.ReadExact(entries, colors * entrySize)) return TImageStatus::Invalid;
  consumed += colors * entrySize;
  for (uint32_t i = 0; i < colors; ++i) {
    const uint8_t* e = entries + i * entrySize;
    Desc_.ColorTable[i] = TRGBQuad{e[0], e[1], e[2], 0};
  }

  // Desc_ holds the unpacked depth by now, so a 16-bit image that will be unpacked is measured at
  // 32 bits.
  if (const TImageStatus s = CheckImageSize(Desc_, Limits_); s != TImageStatus::Ok) return s;

  // A 40-byte header with 16 colours consumes 104 bytes, so an offset of 120 skips 16. Zero, -1
  // and offsets up to 104 skip nothing.
  if (PixelOffset_ > 0 && static_cast<uint64_t>(PixelOffset_) > consumed) {
    const uint64_t gap = static_cast<uint64_t>(PixelOffset_) - consumed;
    if (Source_.KnownShorterThan(gap) || Source_.Skip(static_cast<size_t>(gap)) != gap)
      return TImageStatus::Invalid;
  }

  if (Compression_ == 1 || Compression_ == 2) {
    // A stored size of zero means that the data runs to the end of the source, which works only if
    // the source reports a positive remainder.
    if (RleSize_ == 0) {
      const int64_t left = Source_.Remaining();
      if (left <= 0) return TImageStatus::Invalid;
      RleSize_ = static_cast<uint64_t>(left);
    }
    // Checked here because ReadPixels allocates a buffer of this size.
    if (RleSize_ > Limits_.MaxImageBytes) return TImageStatus::TooLarge;
    if (Source_.KnownShorterThan(RleSize_)) return TImageStatus::Invalid;
  } else if (Source_.KnownShorterThan(DIBWidthBytes(Desc_.Width, bitCount) * Desc_.Height)) {
    return TImageStatus::Invalid;
  }
  HeaderRead_ = true;
  return TImageStatus::Ok;
}

// Src and Dest must not overlap, as 2-byte pixels grow to 4. Channels_ runs red to blue while the
// result is stored blue first, hence the reversed indices. With a red mask of 0x1F, the pixel
// 0x001F becomes 0, 0, 255, 255.
void TDIBBlockReader::UnpackRow(const uint8_t* Src, uint8_t* Dest) const {
  const bool wide = StoredBitCount_ == 32;
  const bool alpha = Alpha_ == TAlphaRule::Straight;
  for (int x = 0; x < Desc_.Width; ++x, Dest += 4) {
    const uint32_t v = wide ? GetLE32(Src + 4 * x) : GetLE16(Src + 2 * x);
    auto channel = [v](const TChannel& c) { return WidenChannel((v & c.Mask) >> c.Shift, c.Bits); };
    Dest[0] = channel(Channels_[2]);
    Dest[1] = channel(Channels_[1]);
    Dest[2] = channel(Channels_[0]);
    Dest[3] = alpha ? channel(Channels_[3]) : 0xFF;
  }
}

// Opaque without unpacking occurs only for 32-bit pixels, so byte 3 exists. UnpackRow has already
// written 255 itself.
void TDIBBlockReader::FinishRow(uint8_t* Row) const {
  if (Alpha_ != TAlphaRule::Opaque || Unpack_) return;
  for (int x = 0; x < Desc_.Width; ++x) Row[4 * x + 3] = 0xFF;
}

TImageStatus TDIBBlockReader::ReadPixels(uint8_t* Dest, size_t DestSize) {
  if (!HeaderRead_ || DestSize != Desc_.ImageSize()) return TImageStatus::Invalid;
  // Cleared before reading, since the source moves on: another call needs another ReadHeader.
  HeaderRead_ = false;
  const size_t rowBytes = static_cast<size_t>(Desc_.WidthBytes());
  const int height = Desc_.Height;
  if (Compression_ == 1 || Compression_ == 2) {
    std::vector<uint8_t> data(static_cast<size_t>(RleSize_));
    if (!Source_.ReadExact(data.data(), data.size())) return TImageStatus::Invalid;
    // Skipped pixels keep what Dest held, so the caller passes it zero-filled. Damaged codes still
    // end in Ok with a partial image; only data shorter than RleSize_ fails.
    DecodeRLE(data.data(), data.size(), Desc_.BitCount, Desc_.Width, height, Dest, rowBytes);
    return TImageStatus::Ok;
  }
  const size_t fileRow = static_cast<size_t>(DIBWidthBytes(Desc_.Width, StoredBitCount_));
  std::vector<uint8_t> packed(Unpack_ ? fileRow : 0);
  for (int i = 0; i < height; ++i) {
    // In a bottom-up image of 3 rows the first stored row goes to row 2.
    uint8_t* row = Dest + static_cast<size_t>(StoredHeight_ < 0 ? i : height - 1 - i) * rowBytes;
    if (!Source_.ReadExact(Unpack_ ? packed.data() : row, fileRow)) return TImageStatus::Invalid;
    if (Unpack_) UnpackRow(packed.data(), row);
    FinishRow(row);
  }
  return TImageStatus::Ok;
}

void DecodeRLE(const uint8_t* Data, size_t Size, int BitCount, int Width, int Height,
               uint8_t* Dest, size_t WidthBytes) {
  const bool four = BitCount == 4;
  int x = 0;
  int y = 0;  // rows counted from the bottom
  // Drops pixels beyond the right edge. It doesn't check y: only the row-end and move codes change
  // y, and both return to the loop test before anything more is drawn.
  auto put = [&](uint8_t v) {
    if (x < Width) {
      WriteRowIndex(Dest + static_cast<size_t>(Height - 1 - y) * WidthBytes, x, BitCount, v);
      ++x;
    }
  };
  size_t p = 0;
  while (p + 2 <= Size && y < Height) {
    const uint8_t n = Data[p];
    const uint8_t v = Data[p + 1];
    p += 2;
    if (n > 0) {
      // RLE4 runs alternate the two halves of the byte, high first: a count of 3 with 0x5A gives
      // 5, 10, 5.
      for (int i = 0; i < n && x < Width; ++i)
        put(four ? static_cast<uint8_t>((i & 1) ? (v & 0x0F) : (v >> 4)) : v);
      continue;
    }
    switch (v) {
      case 0:  // end of row
        x = 0;
        ++y;
        break;
      case 1:  // end of image
        return;
      case 2:  // move right and on by the next two bytes
        if (p + 2 > Size) return;
        // x may stop at Width, where put does nothing, and y at Height, which ends the loop.
        x = std::min(x + Data[p], Width);
        y = std::min(y + Data[p + 1], Height);
        p += 2;
        break;
      default: {  // v literal pixels, padded to an even number of bytes
        // Five RLE4 literals take 3 bytes plus one of padding. When the data ends early, the
        // pixels present are still drawn.
        const size_t bytes = four ? (v + 1u) / 2 : v;
        const size_t avail = std::min(bytes, Size - p);
        for (int i = 0; i < v && x < Width; ++i) {
          const size_t at = four ? static_cast<size_t>(i) / 2 : static_cast<size_t>(i);
          if (at >= avail) return;
          const uint8_t b = Data[p + at];
          put(four ? static_cast<uint8_t>((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
        }
        // Needed besides the test in the loop, which a row cut at its right edge may leave before
        // reaching the missing bytes.
        if (avail < bytes) return;
        // Steps over all the literals, including those cut at the edge, so that the next code pair
        // is read from its proper place.
        p += bytes + (bytes & 1);
      }
    }
  }
}

std::vector<uint8_t> BuildDIBInfo(const TDIBDescription& Desc) {
  const int colors = Desc.ColorCount();
  const bool masks = HasMasks(Desc);
  // Fields not set below stay zero. Among them is the colour count, which ReadHeader takes as a
  // full table for depths up to 8.
  std::vector<uint8_t> info(kInfoHeader + (masks ? 12 : 0) + 4 * colors, 0);
  uint8_t* h = info.data();
  PutLE32(h, kInfoHeader);
  PutLE32(h + 4, static_cast<uint32_t>(Desc.Width));
  PutLE32(h + 8, static_cast<uint32_t>(-Desc.Height));
  PutLE16(h + 12, 1);
  PutLE16(h + 14, static_cast<uint32_t>(Desc.BitCount));
  PutLE32(h + 16, masks ? 3 : 0);
  PutLE32(h + 20, static_cast<uint32_t>(Desc.ImageSize()));
  uint8_t* p = h + kInfoHeader;
  // Three masks with compression 3 are what ReadMasks expects after a 40-byte header.
  if (masks) {
    PutLE32(p, static_cast<uint32_t>(Desc.Format.RedMask));
    PutLE32(p + 4, static_cast<uint32_t>(Desc.Format.GreenMask));
    PutLE32(p + 8, static_cast<uint32_t>(Desc.Format.BlueMask));
    p += 12;
  }
  for (int i = 0; i < colors; ++i, p += 4) {
    const TRGBQuad& q = Desc.ColorTable[i];
    p[0] = q.Blue;
    p[1] = q.Green;
    p[2] = q.Red;
    p[3] = 0;
  }
  return info;
}

void WriteDIBBlock(TByteWriter& Out, const TDIBDescription& Desc, const uint8_t* Bits) {
  const std::vector<uint8_t> info = BuildDIBInfo(Desc);
  Out.Write(info.data(), info.size());
  const uint64_t size = Desc.ImageSize();
  if (size) Out.Write(Bits, static_cast<size_t>(size));
}

void WriteBmpFile(TByteWriter& Out, const TDIBDescription& Desc, const uint8_t* Bits) {
  const std::vector<uint8_t> info = BuildDIBInfo(Desc);
  uint8_t h[kBmpFileHeaderSize] = {'B', 'M'};
  // 54 with neither masks nor colours, 66 with masks alone. The file size field is capped at the
  // 32-bit maximum instead of wrapping.
  const uint64_t offset = kBmpFileHeaderSize + info.size();
  PutLE32(h + 2, static_cast<uint32_t>(std::min<uint64_t>(offset + Desc.ImageSize(),
                                                           std::numeric_limits<uint32_t>::max())));
  PutLE32(h + 10, static_cast<uint32_t>(offset));
  Out.Write(h, sizeof h);
  Out.Write(info.data(), info.size());
  const uint64_t size = Desc.ImageSize();
  if (size) Out.Write(Bits, static_cast<size_t>(size));
}

}  // namespace vantor
