/*
 * Reads, writes and converts rows of pixels at depths from 1 to 32 bits, and picks colour tables
 * for reducing true-colour images. TDIBPixelFormat holds the masks and shifts that Pack and Unpack
 * use, and ReadRowPixel turns a stored pixel into a TDIBColor. ConvertRow sends all but
 * index-to-index rows through that colour, then packs it or asks a TNearestColorMap for an index.
 * BuildReducedColorTable supplies a table that such a map can search, so it has to run first.
 */
#include "graphics/DIBFormat.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace vantor {
namespace {

// A shift that may be negative (a right shift then); small formats need it.
inline uint32_t Shift(uint32_t Value, int By) { return By >= 0 ? Value << By : Value >> -By; }

// Measures only the lowest run of set bits: 0x7C00 gives Low 10 and length 5, and 0xF0F0 gives 4
// and 4. An empty mask returns 0 with Low at -1.
int RunLength(uint32_t Mask, int& Low) {
  Low = -1;
  for (int b = 0; b <= 30; ++b) {
    if (Mask & (1u << b)) {
      Low = b;
      break;
    }
  }
  if (Low < 0) return 0;
  int n = 0;
  while (Low + n < 32 && (Mask & (1u << (Low + n)))) ++n;
  // The bound of 32 on the loop above stops a run that reaches bit 31 before the shift count
  // becomes undefined.
  return n;
}

}  // namespace

// Bit counts 5, 6, 5 give masks 0xF800, 0x07E0 and 0x001F with shifts 8, 3 and 3. RedShift and
// GreenShift are left shifts for Pack and may be negative: 3, 3, 2 gives a GreenShift of -3.
// BlueShift has the opposite sense, a right shift for Pack, so it is never negative.
TDIBPixelFormat TDIBPixelFormat::FromBits(int Red, int Green, int Blue) {
  Red = std::clamp(Red, 1, 8);
  Green = std::clamp(Green, 1, 8);
  Blue = std::clamp(Blue, 1, 8);
  TDIBPixelFormat f;
  f.RedBits = Red;
  f.GreenBits = Green;
  f.BlueBits = Blue;
  f.RedMask = static_cast<int32_t>(((1u << Red) - 1) << (Green + Blue));
  f.GreenMask = static_cast<int32_t>(((1u << Green) - 1) << Blue);
  f.BlueMask = static_cast<int32_t>((1u << Blue) - 1);
  f.RedShift = Red + Green + Blue - 8;
  f.GreenShift = Green + Blue - 8;
  f.BlueShift = 8 - Blue;
  f.RedLoss = 8 - Red;
  f.GreenLoss = 8 - Green;
  f.BlueLoss = 8 - Blue;
  return f;
}

bool TDIBPixelFormat::FromMasks(uint32_t Red, uint32_t Green, uint32_t Blue, int BitCount,
                                TDIBPixelFormat& Format) {
  int low;
  const int r = RunLength(Red, low);
  const int g = RunLength(Green, low);
  const int b = RunLength(Blue, low);
  // Only the run lengths matter here, since FromBits assigns the positions anew. Format stays
  // untouched when the masks are refused.
  if (r < 1 || g < 1 || b < 1 || r > 8 || g > 8 || b > 8 || r + g + b > BitCount) return false;
  Format = FromBits(r, g, b);
  return true;
}

// The masks cut off the low bits a channel loses, which would otherwise spill into its neighbour:
// with 5-6-5, red 255 shifts to 0xFF00 and is masked to 0xF800. Bits above the red run stay zero.
uint32_t TDIBPixelFormat::Pack(uint8_t Red, uint8_t Green, uint8_t Blue) const {
  return (Shift(Red, RedShift) & static_cast<uint32_t>(RedMask)) |
         (Shift(Green, GreenShift) & static_cast<uint32_t>(GreenMask)) |
         (Shift(Blue, -BlueShift) & static_cast<uint32_t>(BlueMask));
}

void TDIBPixelFormat::Unpack(uint32_t Value, uint8_t& Red, uint8_t& Green, uint8_t& Blue) const {
  // Each channel lands in the top bits of its byte; copies of it then fill the bits below
  // (a single OR shifted by the loss would overlap and change the channel's own bits).
  auto expand = [](uint32_t top, int bits) {
    uint32_t v = top;
    // Five-bit 16 arrives as 0x80 and gains 0x80 >> 5, giving 0x84. Short channels need several
    // rounds: three-bit 7 goes 0xE0, 0xFC, 0xFF.
    for (int s = bits; s < 8; s += bits) v |= top >> s;
    return static_cast<uint8_t>(v);
  };
  Red = expand(Shift(Value & static_cast<uint32_t>(RedMask), -RedShift), RedBits);
  Green = expand(Shift(Value & static_cast<uint32_t>(GreenMask), -GreenShift), GreenBits);
  Blue = expand(Shift(Value & static_cast<uint32_t>(BlueMask), BlueShift), BlueBits);
}

uint8_t ReadRowIndex(const uint8_t* Row, int X, int BitCount) {
  switch (BitCount) {
    // Pixel 10 is bit 5 of byte 1, because the leftmost pixel sits in bit 7.
    case 1: return (Row[X >> 3] >> (7 - (X & 7))) & 1;
    case 4: return (X & 1) ? (Row[X >> 1] & 0x0F) : (Row[X >> 1] >> 4);
    default: return Row[X];
  }
}

void WriteRowIndex(uint8_t* Row, int X, int BitCount, uint8_t Value) {
  // Depths below 8 rewrite a shared byte, so the bits of neighbouring pixels are kept and pixels
  // may be written in any order.
  switch (BitCount) {
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (X & 7));
      Row[X >> 3] = (Value & 1) ? (Row[X >> 3] | bit) : (Row[X >> 3] & ~bit);
      break;
    }
    case 4:
      if (X & 1)
        Row[X >> 1] = (Row[X >> 1] & 0xF0) | (Value & 0x0F);
      else
        Row[X >> 1] = static_cast<uint8_t>((Row[X >> 1] & 0x0F) | (Value << 4));
      break;
    default: Row[X] = Value;
  }
}

TDIBColor ReadRowPixel(const uint8_t* Row, int X, int BitCount, const TDIBPixelFormat& Format,
                       const TRGBQuad* Table, bool KeepAlpha) {
  uint8_t r, g, b;
  switch (BitCount) {
    case 1:
    case 4:
    // QuadToColor leaves the top byte clear and ignores Reserved, so alpha is set here.
    case 8: return QuadToColor(Table[ReadRowIndex(Row, X, BitCount)]) | 0xFF000000u;
    case 16: {
      const uint32_t v = Row[2 * X] | (Row[2 * X + 1] << 8);
      Format.Unpack(v, r, g, b);
      break;
    }
    case 24:
      b = Row[3 * X];
      g = Row[3 * X + 1];
      r = Row[3 * X + 2];
      break;
    default: {
      uint32_t v;
      std::memcpy(&v, Row + 4 * X, 4);
      Format.Unpack(v, r, g, b);
      // Alpha comes straight from the top byte. Formats made by FromBits use at most 24 bits, so
      // no channel reaches into it.
      const uint32_t a = KeepAlpha ? (v & 0xFF000000u) : 0xFF000000u;
      return b | (g << 8) | (static_cast<uint32_t>(r) << 16) | a;
    }
  }
  return b | (g << 8) | (static_cast<uint32_t>(r) << 16) | 0xFF000000u;
}

TNearestColorMap::TNearestColorMap(const TRGBQuad* Table, int Count)
    : Table_(Table), Count_(std::max(Count, 1)) {
  // Zero marks an empty slot, so Values_ can stay uninitialised: it is read only after a key
  // matches. The table is held by pointer, must outlive the map and must not change, or cached
  // answers go stale.
  Keys_.fill(0);
}

uint8_t TNearestColorMap::Map(uint8_t Red, uint8_t Green, uint8_t Blue) {
  // Adding 1 keeps black from looking like an empty slot.
  const uint32_t key = (static_cast<uint32_t>(Red) << 16 | Green << 8 | Blue) + 1;
  // The top 12 bits of the product choose one of 4096 slots. Colours that collide simply replace
  // each other, which costs a new search but never a wrong answer, as the full key is compared.
  const uint32_t slot = ((key * 2654435761u) >> 20) & 4095;
  if (Keys_[slot] == key) return Values_[slot];
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < Count_; ++i) {
    const int dr = Table_[i].Red - Red, dg = Table_[i].Green - Green, db = Table_[i].Blue - Blue;
    const int d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the first of equally near entries. The largest distance, 3 x 255
    // x 255 = 195075, is below the starting value, so entry 0 is always accepted.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  Keys_[slot] = key;
  Values_[slot] = static_cast<uint8_t>(best);
  return static_cast<uint8_t>(best);
}

void ConvertRow(const uint8_t* Src, int SrcBits, const TDIBPixelFormat& SrcFormat,
                const TRGBQuad* SrcTable, uint8_t* Dst, int DstBits,
                const TDIBPixelFormat& DstFormat, TNearestColorMap* DstMap, int Width) {
  // Indices are carried over without looking at colours, so the two tables must agree for the
  // picture to stay the same. Going down to 4 bits, index 0x1A becomes 0x0A.
  if (SrcBits <= 8 && DstBits <= 8) {
    for (int x = 0; x < Width; ++x) {
      uint8_t index = ReadRowIndex(Src, x, SrcBits);
      if (DstBits < 8) index &= static_cast<uint8_t>((1 << DstBits) - 1);
      WriteRowIndex(Dst, x, DstBits, index);
    }
    return;
  }
  // Pixels are written left to right while later ones are still unread, so a deeper Dst must not
  // share memory with Src.
  for (int x = 0; x < Width; ++x) {
    const TDIBColor c = ReadRowPixel(Src, x, SrcBits, SrcFormat, SrcTable, false);
    const uint8_t b = c & 0xFF, g = (c >> 8) & 0xFF, r = (c >> 16) & 0xFF;
    switch (DstBits) {
      case 1:
      case 4:
      case 8: WriteRowIndex(Dst, x, DstBits, DstMap->Map(r, g, b)); break;
      case 16: {
        const uint32_t v = DstFormat.Pack(r, g, b);
        Dst[2 * x] = static_cast<uint8_t>(v);
        Dst[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
      }
      case 24:
        Dst[3 * x] = b;
        Dst[3 * x + 1] = g;
        Dst[3 * x + 2] = r;
        break;
      default: {
        // Pack leaves the top byte zero, hence the explicit alpha.
        const uint32_t v = DstFormat.Pack(r, g, b) | 0xFF000000u;
        std::memcpy(Dst + 4 * x, &v, 4);
      }
    }
  }
}

namespace {

void StandardTable(int TargetBits, TColorTable& Table, int& Count) {
  // Entry 0 is black through this fill, which the two-colour table relies on.
  Table.fill(TRGBQuad{});
  auto set = [&](int i, int r, int g, int b) {
    Table[i] = TRGBQuad{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0};
  };
  if (TargetBits == 1) {
    set(1, 255, 255, 255);
    Count = 2;
  } else if (TargetBits == 4) {
    static const uint8_t k16[16][3] = {
        {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
        {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
        {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i) set(i, k16[i][0], k16[i][1], k16[i][2]);
    Count = 16;
  } else {
    int i = 0;
    // Red varies slowest, so a cube colour sits at 36r + 6g + b: full red is entry 180.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) set(i++, r * 51, g * 51, b * 51);
    // Greys between the cube's steps.
    for (int k = 1; i < 256; ++k) {
      // The cube fills 216 entries, leaving 40 greys from 6 to 248. Dividing by 41 avoids
      // repeating black and white, which the cube already holds.
      const int v = k * 255 / 41;
      set(i++, v, v, v);
    }
    Count = 256;
  }
}

}  // namespace

// BitCount must be above 8, since pixels are read without a source table.
int BuildReducedColorTable(const uint8_t* Bits, int Width, int Height, size_t WidthBytes,
                           int BitCount, const TDIBPixelFormat& Format, int TargetBits,
                           TColorTable& Table) {
  const int capacity = 1 << TargetBits;
  std::unordered_map<uint32_t, int> seen;
  bool fits = true;
  for (int y = 0; y < Height && fits; ++y) {
    const uint8_t* row = Bits + y * WidthBytes;
    for (int x = 0; x < Width; ++x) {
      const TDIBColor c = ReadRowPixel(row, x, BitCount, Format, nullptr, false) & 0xFFFFFFu;
      // While there is room, emplace adds new colours and ignores known ones. Once full, the first
      // unknown colour ends the scan: for 4 bits, the seventeenth distinct one.
      if (seen.size() < static_cast<size_t>(capacity)) {
        seen.emplace(c, static_cast<int>(seen.size()));
      } else if (!seen.count(c)) {
        fits = false;
        break;
      }
    }
  }
  int count;
  if (fits) {
    Table.fill(TRGBQuad{});
    // Each stored number is the order of first appearance, so table order does not depend on the
    // hash map's iteration.
    for (auto& [c, i] : seen)
      Table[i] = TRGBQuad{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                          static_cast<uint8_t>(c >> 16), 0};
    // An image without pixels still reports one entry, black.
    count = std::max<int>(static_cast<int>(seen.size()), 1);
  } else {
    StandardTable(TargetBits, Table, count);
  }
  return count;
}

}  // namespace vantor
