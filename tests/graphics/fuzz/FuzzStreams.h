// The bitmap class reads its DIB block (form streams, clipboard memory) from framework
// streams through a byte-source adapter; that class builds only in the Windows tree, so
// the fuzz targets read through this copy of the adapter over the same streams.
#pragma once

#include <algorithm>
#include <vector>

#include "graphics/BmpCodec.h"
#include "tests/graphics/fuzz/FuzzCommon.h"
#include "vcl/Streams.h"

namespace vantor::fuzz {

class TStreamSource final : public TByteReader {
 public:
  explicit TStreamSource(vcl::TStream& Stream) : Stream_(Stream) {}
  size_t Read(void* Buffer, size_t Count) override {
    size_t done = 0;
    auto* p = static_cast<uint8_t*>(Buffer);
    while (done < Count) {
      const int32_t n = Stream_.Read(p + done, static_cast<int32_t>(std::min<size_t>(Count - done, 1 << 30)));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }
  int64_t Remaining() const override { return std::max<int64_t>(0, Stream_.Size() - Stream_.Position()); }
  size_t Skip(size_t Count) override {
    const size_t n = std::min<size_t>(Count, static_cast<size_t>(Remaining()));
    Stream_.Seek(static_cast<int64_t>(n), vcl::soCurrent);
    return n;
  }

 private:
  vcl::TStream& Stream_;
};

class TStreamSink final : public TByteWriter {
 public:
  explicit TStreamSink(vcl::TStream& Stream) : Stream_(Stream) {}
  void Write(const void* Data, size_t Count) override { Stream_.WriteBuffer(Data, static_cast<int32_t>(Count)); }

 private:
  vcl::TStream& Stream_;
};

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
