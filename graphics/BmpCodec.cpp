#include "graphics/BmpCodec.h"

#include <algorithm>
#include <limits>

namespace vantor {
namespace {

constexpr uint32_t kCoreHeader = 12;
constexpr uint32_t kInfoHeader = 40;

bool HasMasks(const TDIBDescription& Desc) {
  return Desc.BitCount == 16 ||
         (Desc.BitCount == 32 && !(Desc.Format == TDIBPixelFormat::FromBits(8, 8, 8)));
}

}  // namespace

TImageStatus ReadBmpFileHeader(TByteReader& Source, uint32_t& PixelOffset) {
  uint8_t h[kBmpFileHeaderSize];
  const size_t n = Source.Read(h, sizeof h);
  if (n == 0) return TImageStatus::NoData;
  if (n < sizeof h || h[0] != 'B' || h[1] != 'M') return TImageStatus::Invalid;
  PixelOffset = GetLE32(h + 10);
  return TImageStatus::Ok;
}

TDIBBlockReader::TDIBBlockReader(TByteReader& Source, const TImageLimits& Limits,
                                 int64_t PixelOffset)
    : Source_(Source), Limits_(Limits), PixelOffset_(PixelOffset) {}

TImageStatus TDIBBlockReader::ReadHeader() {
  uint8_t h[kInfoHeader];
  const size_t n = Source_.Read(h, 4);
  if (n == 0) return PixelOffset_ >= 0 ? TImageStatus::Invalid : TImageStatus::NoData;
  if (n < 4) return TImageStatus::Invalid;
  const uint32_t headerSize = GetLE32(h);
  if (headerSize != kCoreHeader && headerSize != kInfoHeader) return TImageStatus::Invalid;
  if (!Source_.ReadExact(h + 4, headerSize - 4)) return TImageStatus::Invalid;
  HeaderSize_ = static_cast<int>(headerSize);

  int64_t width, height;
  int bitCount;
  uint32_t colorsUsed = 0;
  size_t entrySize;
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
    if (compression > 3) return TImageStatus::Invalid;
    Compression_ = static_cast<int>(compression);
    entrySize = 4;
  }
  if (!IsValidBitCount(bitCount) || width <= 0 || height == 0 || height < -INT32_MAX)
    return TImageStatus::Invalid;
  // RLE8 goes with 8 bits, RLE4 with 4, bit fields with 16 or 32; RLE rows are bottom-up.
  if ((Compression_ == 1 && bitCount != 8) || (Compression_ == 2 && bitCount != 4) ||
      (Compression_ == 3 && bitCount != 16 && bitCount != 32) ||
      ((Compression_ == 1 || Compression_ == 2) && height < 0))
    return TImageStatus::Invalid;
  StoredHeight_ = height;
  uint64_t consumed = headerSize;

  Desc_ = TDIBDescription{};
  Desc_.Width = static_cast<int32_t>(width);
  Desc_.Height = static_cast<int32_t>(height < 0 ? -height : height);
  Desc_.BitCount = bitCount;
  if (Compression_ == 3) {
    uint8_t m[12];
    if (!Source_.ReadExact(m, sizeof m)) return TImageStatus::Invalid;
    consumed += sizeof m;
    if (!TDIBPixelFormat::FromMasks(GetLE32(m), GetLE32(m + 4), GetLE32(m + 8), bitCount,
                                    Desc_.Format))
      return TImageStatus::Invalid;
  } else {
    Desc_.Format = bitCount == 16 ? TDIBPixelFormat::Default16() : TDIBPixelFormat::FromBits(8, 8, 8);
  }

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

  if (const TImageStatus s = CheckImageSize(Desc_, Limits_); s != TImageStatus::Ok) return s;

  if (PixelOffset_ > 0 && static_cast<uint64_t>(PixelOffset_) > consumed) {
    const uint64_t gap = static_cast<uint64_t>(PixelOffset_) - consumed;
    if (Source_.KnownShorterThan(gap) || Source_.Skip(static_cast<size_t>(gap)) != gap)
      return TImageStatus::Invalid;
  }

  if (Compression_ == 1 || Compression_ == 2) {
    if (RleSize_ == 0) {
      const int64_t left = Source_.Remaining();
      if (left <= 0) return TImageStatus::Invalid;
      RleSize_ = static_cast<uint64_t>(left);
    }
    if (RleSize_ > Limits_.MaxImageBytes) return TImageStatus::TooLarge;
    if (Source_.KnownShorterThan(RleSize_)) return TImageStatus::Invalid;
  } else if (Source_.KnownShorterThan(Desc_.ImageSize())) {
    return TImageStatus::Invalid;
  }
  HeaderRead_ = true;
  return TImageStatus::Ok;
}

TImageStatus TDIBBlockReader::ReadPixels(uint8_t* Dest, size_t DestSize) {
  if (!HeaderRead_ || DestSize != Desc_.ImageSize()) return TImageStatus::Invalid;
  HeaderRead_ = false;
  const size_t rowBytes = static_cast<size_t>(Desc_.WidthBytes());
  const int height = Desc_.Height;
  if (Compression_ == 1 || Compression_ == 2) {
    std::vector<uint8_t> data(static_cast<size_t>(RleSize_));
    if (!Source_.ReadExact(data.data(), data.size())) return TImageStatus::Invalid;
    DecodeRLE(data.data(), data.size(), Desc_.BitCount, Desc_.Width, height, Dest, rowBytes);
    return TImageStatus::Ok;
  }
  if (StoredHeight_ < 0) return Source_.ReadExact(Dest, DestSize) ? TImageStatus::Ok : TImageStatus::Invalid;
  for (int row = height - 1; row >= 0; --row)
    if (!Source_.ReadExact(Dest + static_cast<size_t>(row) * rowBytes, rowBytes))
      return TImageStatus::Invalid;
  return TImageStatus::Ok;
}

void DecodeRLE(const uint8_t* Data, size_t Size, int BitCount, int Width, int Height,
               uint8_t* Dest, size_t WidthBytes) {
  const bool four = BitCount == 4;
  int x = 0;
  int y = 0;  // rows counted from the bottom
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
        x = std::min(x + Data[p], Width);
        y = std::min(y + Data[p + 1], Height);
        p += 2;
        break;
      default: {  // v literal pixels, padded to an even number of bytes
        const size_t bytes = four ? (v + 1u) / 2 : v;
        const size_t avail = std::min(bytes, Size - p);
        for (int i = 0; i < v && x < Width; ++i) {
          const size_t at = four ? static_cast<size_t>(i) / 2 : static_cast<size_t>(i);
          if (at >= avail) return;
          const uint8_t b = Data[p + at];
          put(four ? static_cast<uint8_t>((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
        }
        if (avail < bytes) return;
        p += bytes + (bytes & 1);
      }
    }
  }
}

std::vector<uint8_t> BuildDIBInfo(const TDIBDescription& Desc) {
  const int colors = Desc.ColorCount();
  const bool masks = HasMasks(Desc);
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
