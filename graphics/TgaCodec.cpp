#include "graphics/TgaCodec.h"

namespace vantor {

TTgaReader::TTgaReader(TByteReader& Source, const TImageLimits& Limits)
    : Source_(Source), Limits_(Limits) {}

TImageStatus TTgaReader::ReadHeader() {
  uint8_t h[18];
  if (!Source_.ReadExact(h, sizeof h)) return TImageStatus::Invalid;
  const int idLength = h[0];
  const int colorMapType = h[1];
  ImageType_ = h[2];
  const uint32_t mapLength = GetLE16(h + 5);
  const uint32_t mapEntryBits = h[7];
  const int width = GetLE16(h + 12);
  const int height = GetLE16(h + 14);
  const int depth = h[16];
  TopDown_ = (h[17] & 0x20) != 0;

  Desc_ = TDIBDescription{};
  switch (depth) {
    case 15:
    case 16:
      Desc_.BitCount = 16;
      BytesPerPixel_ = 2;
      Desc_.Format = TDIBPixelFormat::Default16();
      break;
    case 24: Desc_.BitCount = 24; BytesPerPixel_ = 3; break;
    case 32: Desc_.BitCount = 32; BytesPerPixel_ = 4; break;
    default: Desc_.BitCount = 8; BytesPerPixel_ = 1;
  }
  if (width == 0 || height == 0) return TImageStatus::Ok;  // an empty image
  Desc_.Width = width;
  Desc_.Height = height;
  if (const TImageStatus s = CheckImageSize(Desc_, Limits_); s != TImageStatus::Ok) return s;
  if (ImageType_ == 2) {
    uint64_t skip = static_cast<uint64_t>(idLength);
    if (colorMapType == 1) skip += mapLength * ((mapEntryBits + 7) / 8);
    if (Source_.KnownShorterThan(skip) || Source_.Skip(static_cast<size_t>(skip)) != skip)
      return TImageStatus::Invalid;
    if (Source_.KnownShorterThan(uint64_t(width) * height * BytesPerPixel_))
      return TImageStatus::Invalid;
  }
  HeaderRead_ = true;
  return TImageStatus::Ok;
}

TImageStatus TTgaReader::ReadPixels(uint8_t* Dest, size_t DestSize) {
  if (!HeaderRead_ || DestSize != Desc_.ImageSize()) return TImageStatus::Invalid;
  HeaderRead_ = false;
  if (ImageType_ != 2) return TImageStatus::Ok;
  const size_t rowBytes = static_cast<size_t>(Desc_.WidthBytes());
  const size_t fileRow = static_cast<size_t>(Desc_.Width) * BytesPerPixel_;
  for (int i = 0; i < Desc_.Height; ++i) {
    const int row = TopDown_ ? i : Desc_.Height - 1 - i;
    if (!Source_.ReadExact(Dest + static_cast<size_t>(row) * rowBytes, fileRow))
      return TImageStatus::Invalid;
  }
  return TImageStatus::Ok;
}

}  // namespace vantor
