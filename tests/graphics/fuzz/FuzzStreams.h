// The bitmap class reads its DIB block (form streams, clipboard memory) from framework
// streams through the byte adapters of graphics/StreamBytes.h; that class builds only in
// the Windows tree, so the fuzz targets read its blocks here through the same adapters.
#pragma once

#include <algorithm>
#include <vector>

#include "graphics/BmpCodec.h"
#include "graphics/StreamBytes.h"
#include "tests/graphics/fuzz/FuzzCommon.h"
#include "vcl/Streams.h"

namespace vantor::fuzz {

// The bitmap class's own adapters over the framework's streams.
using TStreamSource = TStreamReader;
using TStreamSink = TStreamWriter;

// An image as the bitmap holds it after reading a DIB block.
struct TDecodedDIB {
  TDIBDescription Desc;
  std::vector<uint8_t> Pixels;
  bool Empty() const { return Desc.Width == 0 || Desc.Height == 0; }
};

// The bitmap's ReadData: a stream that yields nothing gives an empty image (Ok); a bad
// block fails (false) and leaves Image as it was.
inline bool ReadDIBData(vcl::TStream& Stream, TDecodedDIB& Image) {
  TStreamSource source(Stream);
  TDIBBlockReader reader(source, kLimits);
  const TImageStatus s = reader.ReadHeader();
  if (s == TImageStatus::NoData) {
    Image = {};
    return true;
  }
  if (s != TImageStatus::Ok) return false;
  std::vector<uint8_t> pixels(static_cast<size_t>(reader.Description().ImageSize()), 0);
  if (reader.ReadPixels(pixels.data(), pixels.size()) != TImageStatus::Ok) return false;
  Image.Desc = reader.Description();
  Image.Pixels = std::move(pixels);
  return true;
}

// The bitmap's WriteData.
inline void WriteDIBData(vcl::TStream& Stream, const TDecodedDIB& Image) {
  TStreamSink sink(Stream);
  WriteDIBBlock(sink, Image.Desc, Image.Pixels.data());
}

// Two images are the same picture: size, depth, layout, the colour entries an index
// can reach and every pixel byte.
inline bool SamePicture(const TDecodedDIB& A, const TDecodedDIB& B) {
  const TDIBDescription &a = A.Desc, &b = B.Desc;
  return a.Width == b.Width && a.Height == b.Height && a.BitCount == b.BitCount && a.Format == b.Format &&
         std::equal(a.ColorTable.begin(), a.ColorTable.begin() + a.ColorCount(), b.ColorTable.begin()) &&
         A.Pixels == B.Pixels;
}

}  // namespace vantor::fuzz
