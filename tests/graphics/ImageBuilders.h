// Hand-built image files for the codec tests and the fuzz seeds: every header field can
// be set on its own, so a test can make exactly the file it needs, valid or not. The PNG
// builder filters and interlaces on its own (an implementation apart from the reader's).
#pragma once

#include <zlib.h>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace vantor::testimg {

using TBytes = std::vector<uint8_t>;

inline void LE16(TBytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void LE32(TBytes& b, uint32_t v) {
  LE16(b, v);
  LE16(b, v >> 16);
}
inline void BE32(TBytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// ---- BMP ------------------------------------------------------------------------------

struct TBmpLayout {
  bool Core = false;       // 12-byte header with 3-byte colour entries
  uint32_t HeaderSize = 0;  // 0: 12 or 40 as Core says
  int32_t Width = 1;
  int32_t Height = 1;  // negative: top-down
  uint16_t BitCount = 24;
  uint32_t Compression = 0;
  uint32_t SizeImage = 0;  // 0: the pixel bytes' length
  uint32_t ColorsUsed = 0;
  std::vector<uint32_t> Masks;   // inside headers of 52 bytes and more (red, green, blue, alpha), else after the header
  std::vector<uint32_t> Colors;  // 0x00RRGGBB entries
  TBytes Pixels;                 // as stored in the file
  bool FileHeader = false;
  uint32_t Gap = 0;  // bytes between the colour table and the pixels (file header offset)
};

inline TBytes MakeBmp(const TBmpLayout& s) {
  TBytes info;
  const uint32_t headerSize = s.HeaderSize ? s.HeaderSize : (s.Core ? 12 : 40);
  LE32(info, headerSize);
  if (s.Core) {
    LE16(info, static_cast<uint32_t>(s.Width));
    LE16(info, static_cast<uint32_t>(s.Height));
    LE16(info, 1);
    LE16(info, s.BitCount);
  } else {
    LE32(info, static_cast<uint32_t>(s.Width));
    LE32(info, static_cast<uint32_t>(s.Height));
    LE16(info, 1);
    LE16(info, s.BitCount);
    LE32(info, s.Compression);
    LE32(info, s.SizeImage ? s.SizeImage : static_cast<uint32_t>(s.Pixels.size()));
    LE32(info, 0);
    LE32(info, 0);
    LE32(info, s.ColorsUsed);
    LE32(info, 0);
  }
  const bool masksInside = !s.Core && headerSize >= 52;
  for (size_t i = 0; masksInside && i < s.Masks.size() && 40 + 4 * i + 4 <= headerSize; ++i) LE32(info, s.Masks[i]);
  while (info.size() < headerSize) info.push_back(0);
  if (!masksInside)
    for (uint32_t m : s.Masks) LE32(info, m);
  for (uint32_t c : s.Colors) {
    info.push_back(static_cast<uint8_t>(c));
    info.push_back(static_cast<uint8_t>(c >> 8));
    info.push_back(static_cast<uint8_t>(c >> 16));
    if (!s.Core) info.push_back(0);
  }
  TBytes out;
  if (s.FileHeader) {
    out = {'B', 'M'};
    LE32(out, static_cast<uint32_t>(14 + info.size() + s.Gap + s.Pixels.size()));
    LE32(out, 0);
    LE32(out, static_cast<uint32_t>(14 + info.size() + s.Gap));
  }
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), s.Gap, 0xEE);
  out.insert(out.end(), s.Pixels.begin(), s.Pixels.end());
  return out;
}

// Rows of the given byte width (top row first), stored bottom-up (Flip) or as given, each
// padded to four bytes.
inline TBytes PadRows(const std::vector<TBytes>& Rows, bool BottomUp) {
  TBytes out;
  for (size_t i = 0; i < Rows.size(); ++i) {
    const TBytes& r = Rows[BottomUp ? Rows.size() - 1 - i : i];
    out.insert(out.end(), r.begin(), r.end());
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

// ---- TGA ------------------------------------------------------------------------------

struct TTgaLayout {
  uint8_t ImageType = 2;
  uint16_t Width = 1, Height = 1;
  uint8_t Depth = 24;
  uint8_t Descriptor = 0;  // bit 5: top-left origin
  std::string Id;
  uint8_t ColorMapType = 0;
  uint16_t ColorMapFirst = 0;
  uint16_t ColorMapLength = 0;
  uint8_t ColorMapEntryBits = 0;
  TBytes ColorMap;  // the entries as stored; empty: filler bytes of the announced size
  TBytes Pixels;    // file rows in file order (packets for the RLE types)
};

inline TBytes MakeTga(const TTgaLayout& s) {
  TBytes out = {static_cast<uint8_t>(s.Id.size()), s.ColorMapType, s.ImageType};
  LE16(out, s.ColorMapFirst);
  LE16(out, s.ColorMapLength);
  out.push_back(s.ColorMapEntryBits);
  LE16(out, 0);
  LE16(out, 0);
  LE16(out, s.Width);
  LE16(out, s.Height);
  out.push_back(s.Depth);
  out.push_back(s.Descriptor);
  out.insert(out.end(), s.Id.begin(), s.Id.end());
  if (!s.ColorMap.empty())
    out.insert(out.end(), s.ColorMap.begin(), s.ColorMap.end());
  else if (s.ColorMapType == 1)
    out.insert(out.end(), s.ColorMapLength * ((s.ColorMapEntryBits + 7) / 8), 0x77);
  out.insert(out.end(), s.Pixels.begin(), s.Pixels.end());
  return out;
}

// Run-length packets of pixels of Bpp bytes, taken as one stream (packets run on across
// rows): runs of two or more equal pixels become run packets, the rest literal packets,
// each of at most MaxCount pixels.
inline TBytes TgaRle(const TBytes& Pixels, int Bpp, int MaxCount = 128) {
  TBytes out;
  const size_t n = Pixels.size() / Bpp;
  auto at = [&](size_t k) { return Pixels.begin() + static_cast<ptrdiff_t>(k * Bpp); };
  auto same = [&](size_t a, size_t b) { return std::equal(at(a), at(a + 1), at(b)); };
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < static_cast<size_t>(MaxCount) && same(i, i + run)) ++run;
    if (run >= 2) {
      out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      out.insert(out.end(), at(i), at(i + 1));
      i += run;
      continue;
    }
    size_t lit = 1;
    while (i + lit < n && lit < static_cast<size_t>(MaxCount) && !(i + lit + 1 < n && same(i + lit, i + lit + 1))) ++lit;
    out.push_back(static_cast<uint8_t>(lit - 1));
    out.insert(out.end(), at(i), at(i + lit));
    i += lit;
  }
  return out;
}

// ---- PNG ------------------------------------------------------------------------------

inline void PngChunk(TBytes& out, const char* type, const TBytes& data) {
  BE32(out, static_cast<uint32_t>(data.size()));
  TBytes td(type, type + 4);
  td.insert(td.end(), data.begin(), data.end());
  out.insert(out.end(), td.begin(), td.end());
  BE32(out, static_cast<uint32_t>(crc32(0, td.data(), static_cast<uInt>(td.size()))));
}

struct TPngLayout {
  uint32_t Width = 1, Height = 1;
  uint8_t Depth = 8, ColorType = 2, Interlace = 0;
  // Sample c (0..channels-1) of pixel (x, y), in 0 .. 2^Depth - 1.
  std::function<uint32_t(uint32_t x, uint32_t y, int c)> Sample;
  std::vector<uint32_t> Palette;  // 0x00RRGGBB
  int PixelsPerMetre = 0;         // pHYs when positive
  int FilterCycle = 5;            // rows use filter (row index mod FilterCycle)
  std::vector<std::pair<std::string, TBytes>> ExtraChunks;  // before IDAT
  size_t IdatSplit = 0;  // split the zlib stream into chunks of this size (0: one chunk)
};

inline int PngChannels(int ColorType) {
  return ColorType == 0 || ColorType == 3 ? 1 : ColorType == 2 ? 3 : ColorType == 4 ? 2 : 4;
}

inline TBytes PngScanlines(const TPngLayout& s) {
  const int ch = PngChannels(s.ColorType);
  const int bpp = ch * s.Depth;
  const size_t filterBpp = static_cast<size_t>(std::max(1, bpp / 8));
  struct P { uint32_t x0, y0, dx, dy; };
  const std::vector<P> passes = s.Interlace
      ? std::vector<P>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
      : std::vector<P>{{0, 0, 1, 1}};
  TBytes raw;
  int rowIndex = 0;
  for (const P& p : passes) {
    if (s.Width <= p.x0 || s.Height <= p.y0) continue;
    const uint32_t pw = (s.Width - p.x0 + p.dx - 1) / p.dx, ph = (s.Height - p.y0 + p.dy - 1) / p.dy;
    const size_t rb = (static_cast<size_t>(pw) * bpp + 7) / 8;
    TBytes prev(rb, 0);
    for (uint32_t r = 0; r < ph; ++r, ++rowIndex) {
      TBytes line(rb, 0);
      for (uint32_t i = 0; i < pw; ++i)
        for (int c = 0; c < ch; ++c) {
          const uint32_t v = s.Sample(p.x0 + i * p.dx, p.y0 + r * p.dy, c);
          const size_t bit = (static_cast<size_t>(i) * ch + c) * s.Depth;
          if (s.Depth == 16) {
            line[bit / 8] = static_cast<uint8_t>(v >> 8);
            line[bit / 8 + 1] = static_cast<uint8_t>(v);
          } else if (s.Depth == 8) {
            line[bit / 8] = static_cast<uint8_t>(v);
          } else if (const int shift = 8 - s.Depth - static_cast<int>(bit % 8); shift >= 0) {
            line[bit / 8] |= static_cast<uint8_t>(v << shift);  // (invalid depths write less)
          }
        }
      const int f = rowIndex % s.FilterCycle;
      raw.push_back(static_cast<uint8_t>(f));
      for (size_t i = 0; i < rb; ++i) {
        const int a = i >= filterBpp ? line[i - filterBpp] : 0, b = prev[i];
        const int c = i >= filterBpp ? prev[i - filterBpp] : 0;
        int pred = 0;
        if (f == 1) pred = a;
        if (f == 2) pred = b;
        if (f == 3) pred = (a + b) / 2;
        if (f == 4) {
          const int pp = a + b - c, pa = std::abs(pp - a), pb = std::abs(pp - b), pc = std::abs(pp - c);
          pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        }
        raw.push_back(static_cast<uint8_t>(line[i] - pred));
      }
      prev = line;
    }
  }
  return raw;
}

inline TBytes MakePng(const TPngLayout& s) {
  TBytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  TBytes ihdr;
  BE32(ihdr, s.Width);
  BE32(ihdr, s.Height);
  ihdr.insert(ihdr.end(), {s.Depth, s.ColorType, 0, 0, s.Interlace});
  PngChunk(out, "IHDR", ihdr);
  if (!s.Palette.empty()) {
    TBytes plte;
    for (uint32_t c : s.Palette) plte.insert(plte.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    PngChunk(out, "PLTE", plte);
  }
  if (s.PixelsPerMetre > 0) {
    TBytes phys;
    BE32(phys, static_cast<uint32_t>(s.PixelsPerMetre));
    BE32(phys, static_cast<uint32_t>(s.PixelsPerMetre));
    phys.push_back(1);
    PngChunk(out, "pHYs", phys);
  }
  for (const auto& [type, data] : s.ExtraChunks) PngChunk(out, type.c_str(), data);
  const TBytes raw = PngScanlines(s);
  uLongf zsize = compressBound(static_cast<uLong>(raw.size()));
  TBytes z(zsize);
  compress2(z.data(), &zsize, raw.data(), static_cast<uLong>(raw.size()), 6);
  z.resize(zsize);
  const size_t split = s.IdatSplit ? s.IdatSplit : z.size();
  for (size_t at = 0; at < z.size(); at += split)
    PngChunk(out, "IDAT", TBytes(z.begin() + at, z.begin() + std::min(z.size(), at + split)));
  PngChunk(out, "IEND", {});
  return out;
}

}  // namespace vantor::testimg
