/*
 * Decodes PNG streams into blue-green-red rows of 24 or 32 bits, and encodes such rows as PNG.
 * Reading needs two calls in order: ReadHeader takes the chunks up to the first IDAT and settles
 * size and output format, then ReadPixels inflates, unfilters and converts row by row. In between,
 * the source stands at the first compressed byte, and the bytes left in the current IDAT and its
 * running checksum carry over. Writing goes the other way in one call: each row is reordered,
 * filtered and deflated, and an IDAT chunk goes out whenever the output buffer fills.
 */
#include "graphics/PngCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vantor {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A metre holds 39.37 inches, so dots per inch times this gives dots per metre, and dividing goes
// back.
constexpr double kMetresPerInch = 39.37007874015748;

// Packs four letters with the first in the top byte, so the result compares directly with what
// GetBE32 reads: "IHDR" becomes 49484452 hex. The array has five elements because of the
// terminating zero.
constexpr uint32_t ChunkType(const char (&s)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}
constexpr uint32_t kIHDR = ChunkType("IHDR");
constexpr uint32_t kPLTE = ChunkType("PLTE");
constexpr uint32_t kIDAT = ChunkType("IDAT");
constexpr uint32_t kIEND = ChunkType("IEND");
constexpr uint32_t kpHYs = ChunkType("pHYs");
constexpr uint32_t ktRNS = ChunkType("tRNS");

// A chunk's checksum covers its type and data but not its length. This value is the seed to which
// the data is added, at once in ChunkCrc or piece by piece in Refill.
uint32_t TypeCrc(uint32_t Type) {
  uint8_t t[4];
  PutBE32(t, Type);
  return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), t, 4));
}

// The CRC of a chunk. zlib answers its initial value for a null buffer whatever CRC it is
// given, so empty chunks (IEND) must not reach it with one.
uint32_t ChunkCrc(uint32_t Type, const uint8_t* Data, size_t Length) {
  const uint32_t crc = TypeCrc(Type);
  return Length ? static_cast<uint32_t>(crc32(crc, Data, static_cast<uInt>(Length))) : crc;
}

// Pixel (i, r) of a pass lands at (X0 + i x DX, Y0 + r x DY) in the image.
struct TPass {
  int X0, Y0, DX, DY;
};
// The order is that of the stream. In a full 8 x 8 block the passes hold 1, 1, 2, 4, 8, 16 and 32
// pixels, which covers all 64 once.
constexpr TPass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr TPass kSinglePass[1] = {{0, 0, 1, 1}};

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c. Ties must go
// to a, then b, or decoded rows differ from what the encoder meant. Example: a = 10, b = 20, c =
// 15 gives p = 15 and distances 5, 5, 0, so c is returned.
inline uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes a row filter in place, from left to right, because the left neighbour must already be
// restored when it is used. Prev is the restored row above, and Bpp the distance in bytes to the
// left neighbour. Sums wrap modulo 256 by design of the format; an unknown filter number gives
// false.
bool Unfilter(int Filter, uint8_t* Row, const uint8_t* Prev, size_t Count, size_t Bpp) {
  switch (Filter) {
    case 0: return true;
    case 1:
      // The first pixel has no left neighbour, which counts as zero, so its bytes stay as they
      // are.
      for (size_t i = Bpp; i < Count; ++i) Row[i] = static_cast<uint8_t>(Row[i] + Row[i - Bpp]);
      return true;
    case 2:
      for (size_t i = 0; i < Count; ++i) Row[i] = static_cast<uint8_t>(Row[i] + Prev[i]);
      return true;
    case 3:
      for (size_t i = 0; i < Count; ++i) {
        const int a = i >= Bpp ? Row[i - Bpp] : 0;
        // The sum is taken in int to keep its ninth bit: 200 and 100 average to 150, whereas a
        // byte sum would wrap to 44 and give 22.
        Row[i] = static_cast<uint8_t>(Row[i] + ((a + Prev[i]) >> 1));
      }
      return true;
    case 4:
      for (size_t i = 0; i < Count; ++i) {
        const int a = i >= Bpp ? Row[i - Bpp] : 0;
        const int c = i >= Bpp ? Prev[i - Bpp] : 0;
        Row[i] = static_cast<uint8_t>(Row[i] + Paeth(a, Prev[i], c));
      }
      return true;
    default: return false;
  }
}

}  // namespace

// Values below 96 are raised to 96. 96 per inch is 3779.53 per metre, stored as 3780, which
// PngPixelsPerInch rounds back to 96.
uint32_t PngPixelsPerMetre(int PixelsPerInch) {
  // PNG's four-byte numbers stop at 2^31 - 1.
  return static_cast<uint32_t>(
      std::min<long long>(0x7FFFFFFF, std::llround(std::max(PixelsPerInch, 96) * kMetresPerInch)));
}

int PngPixelsPerInch(uint32_t PixelsPerMetre) {
  return static_cast<int>(std::max<long long>(96, std::llround(PixelsPerMetre / kMetresPerInch)));
}

// Tells whether the fourth byte carries real transparency. Alpha that is zero throughout is taken
// as unused when some pixel has colour, since the image would otherwise vanish; if all colours are
// zero too, the image counts as truly transparent.
bool PngNeedsAlpha(const uint8_t* Bits, int Width, int Height, ptrdiff_t WidthBytes) {
  bool translucent = false, allZero = true, coloured = false;
  for (int y = 0; y < Height; ++y) {
    const uint8_t* p = Bits + static_cast<ptrdiff_t>(y) * WidthBytes;
    for (int x = 0; x < Width; ++x, p += 4) {
      translucent |= p[3] != 255;
      allZero &= p[3] == 0;
      coloured |= (p[0] | p[1] | p[2]) != 0;
      // One alpha below 255 and one above 0 settle the answer, and a single pixel of alpha 128
      // supplies both.
      if (translucent && !allZero) return true;
    }
  }
  return translucent && !coloured;
}

// ---- Reading -------------------------------------------------------------------------

struct TPngReader::TInflater {
  z_stream Z{};
  // Set only after inflateInit succeeds, so that the destructor never ends a stream that was not
  // set up.
  bool Ready = false;
  ~TInflater() {
    if (Ready) inflateEnd(&Z);
  }
};

TPngReader::TPngReader(TByteReader& Source, const TImageLimits& Limits)
    : Source_(Source), Limits_(Limits) {}

TPngReader::~TPngReader() { delete Inflater_; }

// Reads the eight bytes before a chunk's data. Lengths above 2^31 - 1 are outside the format and
// count as failure.
bool TPngReader::NextChunk(uint32_t& Length, uint32_t& Type) {
  uint8_t h[8];
  if (!Source_.ReadExact(h, sizeof h)) return false;
  Length = GetBE32(h);
  Type = GetBE32(h + 4);
  return Length <= 0x7FFFFFFFu;
}

// Length bytes are allocated before anything is read, so callers bound Length first; the largest
// they let through is 768.
bool TPngReader::ReadChunkData(uint32_t Length, uint32_t Type, std::vector<uint8_t>& Data) {
  Data.resize(Length);
  uint8_t crc[4];
  if (!Source_.ReadExact(Data.data(), Length) || !Source_.ReadExact(crc, 4)) return false;
  const uint32_t sum = ChunkCrc(Type, Data.data(), Length);
  return sum == GetBE32(crc);
}

// Passes over the data and the four checksum bytes without verifying them. The sum is 64-bit so
// that adding 4 cannot wrap.
bool TPngReader::SkipChunk(uint32_t Length) {
  const uint64_t n = uint64_t{Length} + 4;
  return !Source_.KnownShorterThan(n) && Source_.Skip(static_cast<size_t>(n)) == n;
}

TImageStatus TPngReader::ReadHeader() {
  uint8_t sig[8];
  if (!Source_.ReadExact(sig, sizeof sig) || !std::equal(sig, sig + 8, kSignature))
    return TImageStatus::Invalid;
  uint32_t length, type;
  std::vector<uint8_t> data;
  // The header must come first and be exactly 13 bytes long; the fixed offsets below rely on that.
  if (!NextChunk(length, type) || type != kIHDR || length != 13 ||
      !ReadChunkData(length, type, data))
    return TImageStatus::Invalid;
  const uint32_t width = GetBE32(data.data());
  const uint32_t height = GetBE32(data.data() + 4);
  Depth_ = data[8];
  ColorType_ = data[9];
  Interlace_ = data[12];
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || data[10] != 0 ||
      data[11] != 0 || Interlace_ > 1)
    return TImageStatus::Invalid;
  const int d = Depth_;
  switch (ColorType_) {
    case 0:
      Channels_ = 1;
      if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16) return TImageStatus::Invalid;
      break;
    case 3:
      Channels_ = 1;
      if (d != 1 && d != 2 && d != 4 && d != 8) return TImageStatus::Invalid;
      break;
    case 2:
    case 4:
    case 6:
      Channels_ = ColorType_ == 2 ? 3 : ColorType_ == 4 ? 2 : 4;
      if (d != 8 && d != 16) return TImageStatus::Invalid;
      break;
    default: return TImageStatus::Invalid;
  }

  Desc_ = TDIBDescription{};
  Desc_.Width = static_cast<int32_t>(width);
  Desc_.Height = static_cast<int32_t>(height);
  // A first check at the smallest result, before any chunk is read; again once tRNS is known.
  Desc_.BitCount = 24;
  if (const TImageStatus s = CheckImageSize(Desc_, Limits_); s != TImageStatus::Ok) return s;
  // Size of one unpacked source row, computed in 64 bits. It can exceed the output row: 16-bit
  // samples with four channels take 8 bytes per pixel, against 4 in the result.
  const uint64_t rowBytes = (uint64_t{width} * Channels_ * Depth_ + 7) / 8;
  if (rowBytes > Limits_.MaxImageBytes) return TImageStatus::TooLarge;

  bool paletteAlpha = false;
  std::fill(std::begin(PaletteAlpha_), std::end(PaletteAlpha_), uint8_t{255});
  HasKey_ = false;
  for (;;) {
    if (!NextChunk(length, type)) return TImageStatus::Invalid;
    // The loop stops with the IDAT header consumed and its data untouched. Refill continues from
    // this count and checksum seed.
    if (type == kIDAT) {
      IdatLeft_ = length;
      IdatCrc_ = TypeCrc(type);
      break;
    }
    if (type == kIEND) return TImageStatus::Invalid;
    if (type == kPLTE) {
      if (length == 0 || length % 3 != 0 || length > 768 || !ReadChunkData(length, type, data))
        return TImageStatus::Invalid;
      PaletteCount_ = static_cast<int>(length / 3);
      for (int i = 0; i < PaletteCount_; ++i)
        Palette_[i] = TRGBQuad{data[3 * i + 2], data[3 * i + 1], data[3 * i], 0};
    } else if (type == ktRNS && length <= 256) {
      // A longer tRNS does not get here but is skipped as an optional chunk, which keeps the
      // buffer small.
      if (!ReadChunkData(length, type, data)) return TImageStatus::Invalid;
      ReadTransparency(data, paletteAlpha);
    } else if (type == kpHYs && length == 9) {
      if (!ReadChunkData(length, type, data)) return TImageStatus::Invalid;
      // Unit 1 means per metre. With another unit the numbers give only an aspect ratio, so the
      // resolution stays at its default.
      if (data[8] == 1 && GetBE32(data.data()) <= 0x7FFFFFFFu)
        Desc_.PixelsPerInch = PngPixelsPerInch(GetBE32(data.data()));
    } else if (!((type >> 24) & 0x20)) {
      return TImageStatus::Invalid;  // a critical chunk we do not know
    } else if (!SkipChunk(length)) {
      return TImageStatus::Invalid;
    }
  }
  if (ColorType_ == 3 && PaletteCount_ == 0) return TImageStatus::Invalid;
  // Alphas for entries past the palette belong to no colour.
  std::fill(PaletteAlpha_ + PaletteCount_, std::end(PaletteAlpha_), uint8_t{255});
  // Transparency of any kind, whether a channel, a key colour or palette alphas, makes the output
  // 32-bit; this is why tRNS has to be known before the final size check.
  Desc_.StraightAlpha = ColorType_ == 4 || ColorType_ == 6 || HasKey_ || (ColorType_ == 3 && paletteAlpha);
  Desc_.BitCount = Desc_.StraightAlpha ? 32 : 24;
  if (const TImageStatus s = CheckImageSize(Desc_, Limits_); s != TImageStatus::Ok) return s;
  HeaderRead_ = true;
  return TImageStatus::Ok;
}

// Hands zlib the next piece of compressed data, crossing from one IDAT to the next as if they were
// one stream. False means that no more can come: the source ended, a checksum failed or another
// chunk type followed.
bool TPngReader::Refill() {
  // A loop rather than a test, because an IDAT may be empty and the next one must then be opened
  // as well.
  while (IdatLeft_ == 0) {
    if (IdatDone_) return false;
    uint8_t crc[4];
    uint32_t length, type;
    if (!Source_.ReadExact(crc, 4) || GetBE32(crc) != IdatCrc_ || !NextChunk(length, type) ||
        type != kIDAT) {
      IdatDone_ = true;
      return false;
    }
    IdatLeft_ = length;
    IdatCrc_ = TypeCrc(type);
  }
  const size_t got = Source_.Read(In_.data(), std::min<size_t>(IdatLeft_, In_.size()));
  if (got == 0) {
    IdatDone_ = true;
    return false;
  }
  IdatCrc_ = static_cast<uint32_t>(crc32(IdatCrc_, In_.data(), static_cast<uInt>(got)));
  IdatLeft_ -= static_cast<uint32_t>(got);
  Inflater_->Z.next_in = In_.data();
  Inflater_->Z.avail_in = static_cast<uInt>(got);
  return true;
}

// Produces exactly Count bytes or fails. The zlib state persists between calls, so input left over
// from one row serves the next.
bool TPngReader::Inflate(uint8_t* Out, size_t Count) {
  z_stream& z = Inflater_->Z;
  while (Count > 0) {
    // zlib counts in uInt, which may be narrower than size_t, hence the pieces of at most 2^30
    // bytes.
    const uInt chunk = static_cast<uInt>(std::min<size_t>(Count, 1u << 30));
    z.next_out = Out;
    z.avail_out = chunk;
    while (z.avail_out > 0) {
      if (z.avail_in == 0 && !Refill()) return false;
      const int ret = inflate(&z, Z_NO_FLUSH);
      if (ret == Z_STREAM_END) {
        // The stream may end exactly with the last byte wanted; ending earlier means the image is
        // short of data.
        if (z.avail_out != 0) return false;
        break;
      }
      // zlib made no progress for want of input, which is not an error; the next round refills.
      if (ret == Z_BUF_ERROR && z.avail_in == 0) continue;
      if (ret != Z_OK) return false;
    }
    Out += chunk;
    Count -= chunk;
  }
  return true;
}

void TPngReader::ReadTransparency(const std::vector<uint8_t>& Data, bool& PaletteAlpha) {
  const size_t n = Data.size();
  switch (ColorType_) {
    case 0:
      if (n != 2) return;
      // Keys keep the full sample value at the file's depth, because ConvertRow compares them
      // before scaling to 8 bits.
      Key_[0] = static_cast<uint16_t>((Data[0] << 8) | Data[1]);
      HasKey_ = true;
      return;
    case 2:
      if (n != 6) return;
      for (int i = 0; i < 3; ++i) Key_[i] = static_cast<uint16_t>((Data[2 * i] << 8) | Data[2 * i + 1]);
      HasKey_ = true;
      return;
    case 3:
      if (n == 0 || n > 256) return;
      std::copy(Data.begin(), Data.end(), PaletteAlpha_);
      PaletteAlpha = true;
      return;
    default: return;  // images with an alpha channel have no use for it
  }
}

// Writes Count pixels as blue, green, red and, for 32-bit output, alpha. Step is the distance
// between destination pixels in bytes: with 4-byte pixels and a pass spacing of 8 it is 32, which
// scatters an interlaced row into place.
void TPngReader::ConvertRow(const uint8_t* Row, int Count, uint8_t* Dest, int Step) {
  const int d = Depth_;
  if (d == 8 && (ColorType_ == 6 || (ColorType_ == 2 && !HasKey_))) {  // the common files
    const int channels = Channels_;
    for (int x = 0; x < Count; ++x, Row += channels, Dest += Step) {
      Dest[0] = Row[2];
      Dest[1] = Row[1];
      Dest[2] = Row[0];
      if (channels == 4) Dest[3] = Row[3];
    }
    return;
  }
  auto sample = [&](int i) -> uint32_t {
    if (d == 8) return Row[i];
    if (d == 16) return static_cast<uint32_t>((Row[2 * i] << 8) | Row[2 * i + 1]);
    // Samples below 8 bits are packed from the high bit down. For d = 2 and i = 5, bit is 10: byte
    // 1, shifted right by 8 - 2 - 2 = 4, masked with 3.
    const int bit = i * d;
    return (Row[bit >> 3] >> (8 - d - (bit & 7))) & ((1u << d) - 1);
  };
  // Stretches the largest sample to 255: 1 x 255, 3 x 85, 15 x 17. Palette indices are used
  // unscaled.
  const uint32_t greyScale = d == 1 ? 255 : d == 2 ? 85 : d == 4 ? 17 : 1;
  auto to8 = [&](uint32_t v) { return static_cast<uint8_t>(d == 16 ? v >> 8 : v * greyScale); };
  const bool alpha = Desc_.StraightAlpha;
  for (int x = 0; x < Count; ++x, Dest += Step) {
    uint8_t r, g, b, a = 255;
    switch (ColorType_) {
      case 0: {
        const uint32_t v = sample(x);
        r = g = b = to8(v);
        if (HasKey_ && v == Key_[0]) a = 0;
        break;
      }
      case 3: {
        const uint32_t i = sample(x);
        // An index past the palette gives black, and its alpha is 255 because ReadHeader reset
        // those entries.
        const TRGBQuad q = static_cast<int>(i) < PaletteCount_ ? Palette_[i] : TRGBQuad{};
        r = q.Red, g = q.Green, b = q.Blue;
        a = PaletteAlpha_[i];
        break;
      }
      case 4:
        r = g = b = to8(sample(2 * x));
        a = to8(sample(2 * x + 1));
        break;
      case 2: {
        const uint32_t vr = sample(3 * x), vg = sample(3 * x + 1), vb = sample(3 * x + 2);
        r = to8(vr), g = to8(vg), b = to8(vb);
        if (HasKey_ && vr == Key_[0] && vg == Key_[1] && vb == Key_[2]) a = 0;
        break;
      }
      default:
        r = to8(sample(4 * x));
        g = to8(sample(4 * x + 1));
        b = to8(sample(4 * x + 2));
        a = to8(sample(4 * x + 3));
    }
    Dest[0] = b;
    Dest[1] = g;
    Dest[2] = r;
    if (alpha) Dest[3] = a;
  }
}

void TPngReader::SkipToEnd() {
  // Leaves the source after the image when it is followed by other data; best effort.
  if (IdatDone_) return;
  // Finishes the current IDAT, whose unread rest is still followed by its checksum.
  if (!SkipChunk(IdatLeft_)) return;
  uint32_t length, type;
  while (NextChunk(length, type) && SkipChunk(length) && type != kIEND) {
  }
}

// Needs a successful ReadHeader and a buffer of exactly the described size. The header flag is
// cleared at once, so one header serves one call. On failure, rows already converted remain in
// Dest.
TImageStatus TPngReader::ReadPixels(uint8_t* Dest, size_t DestSize) {
  if (!HeaderRead_ || DestSize != Desc_.ImageSize()) return TImageStatus::Invalid;
  HeaderRead_ = false;
  Inflater_ = new TInflater;
  if (inflateInit(&Inflater_->Z) != Z_OK) return TImageStatus::TooLarge;
  Inflater_->Ready = true;
  In_.resize(32768);

  const int width = Desc_.Width, height = Desc_.Height;
  const size_t outBpp = static_cast<size_t>(Desc_.BitCount / 8);
  const size_t destRow = static_cast<size_t>(Desc_.WidthBytes());
  const int bitsPerPixel = Channels_ * Depth_;
  // Filters work on bytes, so pixels smaller than a byte use the previous byte as left neighbour.
  const size_t filterBpp = static_cast<size_t>(std::max(1, bitsPerPixel / 8));
  const size_t fullRow = (static_cast<size_t>(width) * bitsPerPixel + 7) / 8;
  std::vector<uint8_t> cur(fullRow + 1), prev(fullRow + 1);

  const TPass* passes = Interlace_ ? kAdam7 : kSinglePass;
  const int passCount = Interlace_ ? 7 : 1;
  for (int p = 0; p < passCount; ++p) {
    const TPass& pass = passes[p];
    // A pass without pixels has no rows in the stream, not even filter bytes, so it must be left
    // out entirely.
    if (width <= pass.X0 || height <= pass.Y0) continue;
    // Rounds up: for width 5, the pass with X0 = 4 and DX = 8 gives (5 - 4 + 7) / 8 = 1 pixel.
    const int pw = (width - pass.X0 + pass.DX - 1) / pass.DX;
    const int ph = (height - pass.Y0 + pass.DY - 1) / pass.DY;
    const size_t rowBytes = (static_cast<size_t>(pw) * bitsPerPixel + 7) / 8;
    // Each pass is filtered as an image of its own, so its first row sees zeros above it.
    std::fill(prev.begin(), prev.end(), 0);
    for (int r = 0; r < ph; ++r) {
      // The extra byte is the filter number that precedes each row.
      if (!Inflate(cur.data(), rowBytes + 1)) return TImageStatus::Invalid;
      if (!Unfilter(cur[0], cur.data() + 1, prev.data() + 1, rowBytes, filterBpp))
        return TImageStatus::Invalid;
      const size_t y = static_cast<size_t>(pass.Y0) + static_cast<size_t>(r) * pass.DY;
      ConvertRow(cur.data() + 1, pw, Dest + y * destRow + pass.X0 * outBpp,
                 static_cast<int>(pass.DX * outBpp));
      // The row just restored becomes the one above for the next; it must still hold the file's
      // samples, which is why ConvertRow writes elsewhere.
      std::swap(cur, prev);
    }
  }
  SkipToEnd();
  return TImageStatus::Ok;
}

// ---- Writing -------------------------------------------------------------------------

namespace {

class TChunkWriter {
 public:
  explicit TChunkWriter(TByteWriter& Out) : Out_(Out) {}
  // Length and type go out ahead of the data, so the whole chunk must be at hand when this is
  // called.
  void Chunk(uint32_t Type, const uint8_t* Data, size_t Length) {
    uint8_t h[8];
    PutBE32(h, static_cast<uint32_t>(Length));
    PutBE32(h + 4, Type);
    Out_.Write(h, 8);
    if (Length) Out_.Write(Data, Length);
    uint8_t c[4];
    PutBE32(c, ChunkCrc(Type, Data, Length));
    Out_.Write(c, 4);
  }

 private:
  TByteWriter& Out_;
};

struct TDeflater {
  z_stream Z{};
  bool Ready = false;
  ~TDeflater() {
    if (Ready) deflateEnd(&Z);
  }
};

// Adaptive filter choice: the filter whose output has the smallest sum of magnitudes.
void ChooseFilter(const uint8_t* Row, const uint8_t* Prev, size_t Count, size_t Bpp,
                  std::vector<uint8_t>& Out) {
  long best = -1;
  std::vector<uint8_t> trial(Count + 1);
  for (int f = 0; f <= 4; ++f) {
    trial[0] = static_cast<uint8_t>(f);
    long sum = 0;
    for (size_t i = 0; i < Count; ++i) {
      const int a = i >= Bpp ? Row[i - Bpp] : 0;
      const int b = Prev[i];
      const int c = i >= Bpp ? Prev[i - Bpp] : 0;
      int pred = 0;
      switch (f) {
        case 1: pred = a; break;
        case 2: pred = b; break;
        case 3: pred = (a + b) >> 1; break;
        case 4: pred = Paeth(a, b, c); break;
      }
      const uint8_t v = static_cast<uint8_t>(Row[i] - pred);
      trial[i + 1] = v;
      // Residuals count as signed bytes: 250 stands for -6 and adds 6. Small magnitudes tend to
      // compress better.
      sum += v < 128 ? v : 256 - v;
    }
    // Filter 0 is always taken first, so Out is filled in any case; on a tie the lower number
    // stays.
    if (best < 0 || sum < best) {
      best = sum;
      Out.swap(trial);
      // After the swap trial holds the caller's former buffer, whose size may differ.
      trial.resize(Count + 1);
    }
  }
}

}  // namespace

TImageStatus WritePng(TByteWriter& Out, const uint8_t* Bits, int Width, int Height,
                      ptrdiff_t WidthBytes, int BitCount, const TPngWriteOptions& Options) {
  if ((BitCount != 24 && BitCount != 32) || Width <= 0 || Height <= 0) return TImageStatus::Invalid;
  TDeflater deflater;
  if (deflateInit(&deflater.Z, Options.NoCompression ? Z_NO_COMPRESSION : 6) != Z_OK)
    return TImageStatus::TooLarge;
  deflater.Ready = true;

  Out.Write(kSignature, sizeof kSignature);
  TChunkWriter chunks(Out);
  // The last three bytes stay zero: deflate compression, the standard filter set and no
  // interlacing.
  uint8_t ihdr[13] = {};
  PutBE32(ihdr, static_cast<uint32_t>(Width));
  PutBE32(ihdr + 4, static_cast<uint32_t>(Height));
  const bool alpha = Options.Alpha && BitCount == 32;
  ihdr[8] = 8;
  ihdr[9] = alpha ? 6 : 2;
  chunks.Chunk(kIHDR, ihdr, sizeof ihdr);
  uint8_t phys[9];
  const uint32_t ppm = PngPixelsPerMetre(Options.PixelsPerInch);
  PutBE32(phys, ppm);
  PutBE32(phys + 4, ppm);
  phys[8] = 1;
  chunks.Chunk(kpHYs, phys, sizeof phys);

  std::vector<uint8_t> zout(65536);
  z_stream& z = deflater.Z;
  z.next_out = zout.data();
  z.avail_out = static_cast<uInt>(zout.size());
  // Runs deflate until the input is used up or, with Z_FINISH, until the stream ends. Output
  // collects in zout across rows, so every IDAT but the last holds 65536 bytes.
  auto drain = [&](int flush) {
    for (;;) {
      const int ret = deflate(&z, flush);
      if (ret != Z_OK && ret != Z_BUF_ERROR && ret != Z_STREAM_END) return false;
      if (z.avail_out == 0 || (flush == Z_FINISH && ret == Z_STREAM_END)) {
        const size_t n = zout.size() - z.avail_out;
        if (n) chunks.Chunk(kIDAT, zout.data(), n);
        z.next_out = zout.data();
        z.avail_out = static_cast<uInt>(zout.size());
        if (ret == Z_STREAM_END) return true;
        // A full buffer may hide further pending output, so deflate is asked again even when no
        // input is left. If nothing was pending it answers Z_BUF_ERROR, which the next test
        // accepts as done.
        continue;
      }
      if (flush != Z_FINISH && z.avail_in == 0) return true;
      if (ret == Z_BUF_ERROR) return false;
    }
  };

  const size_t outBpp = alpha ? 4 : 3;
  const size_t rowBytes = static_cast<size_t>(Width) * outBpp;
  const size_t srcBpp = static_cast<size_t>(BitCount / 8);
  std::vector<uint8_t> row(rowBytes), prev(rowBytes, 0), filtered(rowBytes + 1);
  for (int y = 0; y < Height; ++y) {
    // The offset is signed, so a negative WidthBytes walks a bottom-up bitmap from its top row.
    const uint8_t* src = Bits + static_cast<ptrdiff_t>(y) * WidthBytes;
    for (int x = 0; x < Width; ++x) {
      const uint8_t* p = src + x * srcBpp;
      uint8_t* q = &row[outBpp * x];
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
      if (!alpha) continue;
      const uint8_t a = p[3];
      q[3] = a;
      // PNG stores straight alpha, so colours are divided by it, rounded to nearest: 64 at alpha
      // 128 gives (16320 + 64) / 128 = 128. Alpha 0 would divide by zero and gives black; the
      // limit of 255 catches colours above their alpha.
      if (Options.Premultiplied && a != 255)
        for (int c = 0; c < 3; ++c) q[c] = a ? static_cast<uint8_t>(std::min(255, (q[c] * 255 + a / 2) / a)) : 0;
    }
    if (Options.NoCompression) {
      // Filtering only helps compression, so stored rows go out with filter 0.
      filtered[0] = 0;
      std::copy(row.begin(), row.end(), filtered.begin() + 1);
    } else {
      ChooseFilter(row.data(), prev.data(), rowBytes, outBpp, filtered);
    }
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    if (!drain(Z_NO_FLUSH)) return TImageStatus::Invalid;
    // Filters predict from the unfiltered row above, so the row itself is kept, not its filtered
    // form.
    std::swap(row, prev);
  }
  // Flushes what zlib still holds and writes the last IDAT, which must precede IEND.
  if (!drain(Z_FINISH)) return TImageStatus::Invalid;
  chunks.Chunk(kIEND, nullptr, 0);
  return TImageStatus::Ok;
}

}  // namespace vantor
