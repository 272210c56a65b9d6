/*
 * Decodes TGA data from a byte reader into a bitmap's pixel memory in two steps. The header step
 * checks the format, settles the output depth and the kind of conversion, loads or skips the
 * colour map and leaves the source at the first pixel. The pixel step then runs once over the
 * stored rows, either straight into the destination or through a one-row buffer and a conversion.
 * It relies on the description, map and flags the header step left behind. Run-length data passes
 * through a small buffered unpacker that keeps its packet state between rows.
 */
#include "graphics/TgaCodec.h"

#include <algorithm>
#include <cstring>

namespace vantor {
namespace {

constexpr int kMapped = 1, kTrueColor = 2, kGrey = 3, kRle = 8;

// 5-5-5 widened with its high bits repeated below, as the 16-bit pixel format does.
inline uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }

// Gives the colour with blue in the low byte and alpha in the top one. Two-byte entries ignore bit
// 15: 0x7C00 has red 31, widened to 255, and becomes 0xFFFF0000. Only four-byte entries bring
// their own alpha.
uint32_t MapEntry(const uint8_t* p, int Bytes) {
  switch (Bytes) {
    case 2: {
      const uint32_t v = GetLE16(p);
      return Widen5(v & 0x1F) | (Widen5((v >> 5) & 0x1F) << 8) | (Widen5((v >> 10) & 0x1F) << 16) |
             0xFF000000u;
    }
    case 3: return p[0] | (p[1] << 8) | (p[2] << 16) | 0xFF000000u;
    default: return GetLE32(p);
  }
}

// The pixel stream of run-length encoded data. A packet header's top bit marks a run
// (one pixel repeated), otherwise a literal of pixels follows; the low seven bits are the
// count less one. Refills read no further than the rest of the image needs at the least:
// with P pixels still to come, at least (1 + Bpp) x ceil(P / 128) bytes belong to it.
class TRleSource {
 public:
  TRleSource(TByteReader& Source, int Bpp, uint64_t Pixels) : Source_(Source), Bpp_(Bpp), Pixels_(Pixels) {}

  // The next Count pixels into Out; false when the data ends first.
  bool Read(uint8_t* Out, int Count) {
    while (Count > 0) {
      // A new packet is opened only when the last one is used up, so one that crosses a row's end
      // carries on in the next call.
      if (Left_ == 0 && !NextPacket()) return false;
      const int n = std::min(Left_, Count);
      const size_t bytes = static_cast<size_t>(n) * Bpp_;
      if (Repeat_) {
        // One pixel, then the filled part copied onto the rest, doubling each time.
        std::memcpy(Out, Buf_ + Pos_, Bpp_);
        // With 3-byte pixels and n = 5 the filled part grows 3, 6, 12, 15 bytes; the last copy is
        // cut to the 3 bytes that remain.
        for (size_t done = Bpp_; done < bytes; done *= 2) std::memcpy(Out + done, Out, std::min(done, bytes - done));
        // The pixel stays in the buffer until the run's last part is written, because a run split
        // between rows needs it again.
        if (n == Left_) Pos_ += Bpp_;
      } else {
        std::memcpy(Out, Buf_ + Pos_, bytes);
        Pos_ += bytes;
      }
      Out += bytes;
      Count -= n;
      Left_ -= n;
      Pixels_ -= static_cast<uint64_t>(n);
    }
    return true;
  }

 private:
  static constexpr size_t kBlock = 4096;

  // The fewest bytes that can hold the pixels, all in full runs: 300 pixels of 3 bytes take 3
  // packets of 4 bytes, 12 in all.
  uint64_t MinimumFor(uint64_t Pixels) const { return (1u + Bpp_) * ((Pixels + 127) / 128); }

  bool NextPacket() {
    if (!Ensure(1, MinimumFor(Pixels_))) return false;
    const uint8_t h = Buf_[Pos_++];
    const int n = (h & 0x7F) + 1;
    Repeat_ = (h & 0x80) != 0;
    const size_t need = static_cast<size_t>(Repeat_ ? 1 : n) * Bpp_;
    // The last packet may claim more pixels than the image has left; the count then stops at 0,
    // where the unsigned subtraction would wrap to a huge bound.
    const uint64_t after = Pixels_ > static_cast<uint64_t>(n) ? Pixels_ - n : 0;
    if (!Ensure(need, need + MinimumFor(after))) return false;
    Left_ = n;
    return true;
  }

  // Makes Need bytes available, reading at most Bound bytes past the current position.
  bool Ensure(size_t Need, uint64_t Bound) {
    const size_t avail = End_ - Pos_;
    if (avail >= Need) return true;
    std::memmove(Buf_, Buf_ + Pos_, avail);
    Pos_ = 0;
    End_ = avail;
    // Callers pass a Bound no smaller than Need, and avail is below Need here, so the subtraction
    // cannot wrap. For 300 pixels of 3 bytes the first refill asks for 12 bytes; if the header
    // announces 128 literal pixels, 384 bytes are needed, 11 are there and the bound is 384 + 8,
    // so 381 more are asked for.
    const uint64_t ahead = std::min<uint64_t>(kBlock, Bound - avail);
    const size_t want = static_cast<size_t>(std::max<uint64_t>(Need - avail, ahead));
    End_ += Source_.Read(Buf_ + End_, std::min(want, sizeof Buf_ - End_));
    return End_ >= Need;
  }

  TByteReader& Source_;
  const int Bpp_;
  uint64_t Pixels_;
  int Left_ = 0;  // pixels left in the current packet
  bool Repeat_ = false;
  // At most 511 unread bytes are kept when a refill of up to one block starts, so the refill
  // always fits.
  uint8_t Buf_[kBlock + 2 * 128 * 4];
  size_t Pos_ = 0, End_ = 0;
};

}  // namespace

TTgaReader::TTgaReader(TByteReader& Source, const TImageLimits& Limits)
    : Source_(Source), Limits_(Limits) {}

// Needs Kind_ set beforehand, as it decides where the entries go. The whole map is read even when
// entries past index 255 are dropped, which leaves the source at the pixel data.
TImageStatus TTgaReader::ReadColorMap(uint32_t First, uint32_t Length, int EntryBits) {
  const int bytes = (EntryBits + 7) / 8;
  std::vector<uint8_t> raw(static_cast<size_t>(Length) * bytes);
  if (!Source_.ReadExact(raw.data(), raw.size())) return TImageStatus::Invalid;
  if (Kind_ == TPixelKind::Copy) {  // an 8-bit image with the map as its colour table
    for (uint32_t i = 0; i < Length && First + i < 256; ++i) {
      const uint32_t c = MapEntry(raw.data() + i * bytes, bytes);
      Desc_.ColorTable[First + i] = TRGBQuad{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                             static_cast<uint8_t>(c >> 16), 0};
    }
  } else {
    // Slots below First stay 0, so indices under the map's first entry look up as black.
    Map_.assign(First + Length, 0);
    for (uint32_t i = 0; i < Length; ++i) Map_[First + i] = MapEntry(raw.data() + i * bytes, bytes);
  }
  return TImageStatus::Ok;
}

TImageStatus TTgaReader::ReadHeader() {
  uint8_t h[18];
  if (!Source_.ReadExact(h, sizeof h)) return TImageStatus::Invalid;
  const int idLength = h[0];
  const int colorMapType = h[1];
  ImageType_ = h[2];
  const uint32_t mapFirst = GetLE16(h + 3);
  const uint32_t mapLength = GetLE16(h + 5);
  const int mapEntryBits = h[7];
  const int width = GetLE16(h + 12);
  const int height = GetLE16(h + 14);
  const int depth = h[16];
  TopDown_ = (h[17] & 0x20) != 0;
  RightToLeft_ = (h[17] & 0x10) != 0;
  AlphaDeclared_ = (h[17] & 0x0F) != 0;

  Desc_ = TDIBDescription{};
  Map_.clear();
  // Returned before the type check and without setting HeaderRead_, so an image without area is
  // accepted whatever its type.
  if (width == 0 || height == 0) return TImageStatus::Ok;  // an empty image
  const int base = ImageType_ & ~kRle;
  // Lets through 1 to 3 and 9 to 11: 4 to 7 keep a base above 3, 8 has base 0, and larger values
  // fail the first test.
  if (ImageType_ > (kGrey | kRle) || base < kMapped || base > kGrey) return TImageStatus::Invalid;

  Kind_ = TPixelKind::Copy;
  FileBpp_ = (depth + 7) / 8;
  switch (base) {
    case kMapped: {
      const bool entryOk = mapEntryBits == 15 || mapEntryBits == 16 || mapEntryBits == 24 || mapEntryBits == 32;
      if (colorMapType != 1 || mapLength == 0 || !entryOk || (depth != 8 && depth != 16))
        return TImageStatus::Invalid;
      if (depth == 8 && mapEntryBits != 32) {
        Desc_.BitCount = 8;
      } else {
        Kind_ = TPixelKind::Lookup;
        Desc_.BitCount = mapEntryBits == 32 ? 32 : 24;
      }
      break;
    }
    case kTrueColor:
      if (depth == 15 || depth == 16) {
        Desc_.BitCount = 16;
        Desc_.Format = TDIBPixelFormat::Default16();
      } else if (depth == 24 || depth == 32) {
        Desc_.BitCount = depth;
      } else {
        return TImageStatus::Invalid;
      }
      break;
    default:  // grey
      if (depth == 8) {
        Desc_.BitCount = 8;
        for (int i = 0; i < 256; ++i) {
          const auto v = static_cast<uint8_t>(i);
          Desc_.ColorTable[i] = TRGBQuad{v, v, v, 0};
        }
      } else if (depth == 16) {
        Kind_ = TPixelKind::GreyAlpha;
        Desc_.BitCount = 32;
      } else {
        return TImageStatus::Invalid;
      }
  }
  Desc_.Width = width;
  Desc_.Height = height;
  Desc_.StraightAlpha = Desc_.BitCount == 32;
  if (const TImageStatus s = CheckImageSize(Desc_, Limits_); s != TImageStatus::Ok) return s;

  if (Source_.KnownShorterThan(idLength) || Source_.Skip(idLength) != static_cast<size_t>(idLength))
    return TImageStatus::Invalid;
  if (base == kMapped) {
    if (const TImageStatus s = ReadColorMap(mapFirst, mapLength, mapEntryBits); s != TImageStatus::Ok) return s;
  } else if (colorMapType == 1) {
    const uint64_t skip = uint64_t{mapLength} * ((mapEntryBits + 7) / 8);
    if (Source_.KnownShorterThan(skip) || Source_.Skip(static_cast<size_t>(skip)) != skip)
      return TImageStatus::Invalid;
  }
  const uint64_t pixels = uint64_t(width) * height;
  // The least the pixels can take, so that a source known to be too short is refused before any
  // pixel is read. 100 x 50 at 3 bytes needs 15000 bytes plain, or 40 packets of 4 bytes, 160,
  // run-length encoded.
  const uint64_t least = (ImageType_ & kRle) ? (1u + FileBpp_) * ((pixels + 127) / 128) : pixels * FileBpp_;
  if (Source_.KnownShorterThan(least)) return TImageStatus::Invalid;
  HeaderRead_ = true;
  return TImageStatus::Ok;
}

void TTgaReader::ConvertRow(const uint8_t* Src, uint8_t* Dest) const {
  const int width = Desc_.Width;
  const int outBpp = Desc_.BitCount / 8;
  for (int i = 0; i < width; ++i, Src += FileBpp_) {
    // Mirrors the column for a right origin: in a row 4 wide the first stored pixel lands in
    // column 3.
    uint8_t* d = Dest + static_cast<size_t>(RightToLeft_ ? width - 1 - i : i) * outBpp;
    switch (Kind_) {
      case TPixelKind::Copy: std::memcpy(d, Src, static_cast<size_t>(outBpp)); break;
      case TPixelKind::Lookup: {
        const uint32_t index = FileBpp_ == 1 ? Src[0] : GetLE16(Src);
        const uint32_t c = index < Map_.size() ? Map_[index] : 0;
        d[0] = static_cast<uint8_t>(c);
        d[1] = static_cast<uint8_t>(c >> 8);
        d[2] = static_cast<uint8_t>(c >> 16);
        if (outBpp == 4) d[3] = static_cast<uint8_t>(c >> 24);
        break;
      }
      case TPixelKind::GreyAlpha:
        d[0] = d[1] = d[2] = Src[0];
        d[3] = Src[1];
        break;
    }
  }
}

TImageStatus TTgaReader::ReadPixels(uint8_t* Dest, size_t DestSize) {
  if (!HeaderRead_ || DestSize != Desc_.ImageSize()) return TImageStatus::Invalid;
  // Cleared before reading, as the source yields the pixels only once; a second call without a new
  // header is Invalid.
  HeaderRead_ = false;
  const int width = Desc_.Width, height = Desc_.Height;
  const size_t rowBytes = static_cast<size_t>(Desc_.WidthBytes());
  const bool rle = (ImageType_ & kRle) != 0;
  // Stored pixels that need no conversion go straight into the bitmap's rows.
  const bool direct = Kind_ == TPixelKind::Copy && !RightToLeft_;
  std::vector<uint8_t> fileRow(direct ? 0 : static_cast<size_t>(width) * FileBpp_);
  TRleSource source(Source_, FileBpp_, uint64_t(width) * height);
  for (int i = 0; i < height; ++i) {
    // Dest holds the top row first, so in a bottom-up file of 10 rows the first stored row goes to
    // row 9.
    uint8_t* row = Dest + static_cast<size_t>(TopDown_ ? i : height - 1 - i) * rowBytes;
    uint8_t* into = direct ? row : fileRow.data();
    const bool ok = rle ? source.Read(into, width) : Source_.ReadExact(into, static_cast<size_t>(width) * FileBpp_);
    if (!ok) return TImageStatus::Invalid;
    if (!direct) ConvertRow(fileRow.data(), row);
  }
  // Byte 3 of pixels without declared alpha bits is alpha only when it carries some.
  if (Desc_.BitCount == 32 && !AlphaDeclared_) {
    bool any = false;
    for (int y = 0; y < height && !any; ++y)
      for (int x = 0; x < width && !any; ++x) any = Dest[y * rowBytes + 4 * x + 3] != 0;
    // One nonzero byte anywhere keeps every alpha value as stored, zeros included.
    if (!any) {
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) Dest[y * rowBytes + 4 * x + 3] = 0xFF;
      Desc_.StraightAlpha = false;
    }
  }
  return TImageStatus::Ok;
}

}  // namespace vantor
