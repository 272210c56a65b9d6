// The image codecs read and write the framework's streams through these byte adapters
// (the bitmap class's files, form-file "DIB" data, clipboard blocks). Free of any
// platform header, so the native fuzz targets read through the very same adapters.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/ByteIO.h"
#include "vcl/Streams.h"

namespace vantor {

class TStreamReader final : public TByteReader {
 public:
  explicit TStreamReader(vcl::TStream& Stream) : Stream_(Stream) {}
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
  int64_t Remaining() const override {
    try {
      return std::max<int64_t>(0, Stream_.Size() - Stream_.Position());
    } catch (...) {
      return -1;
    }
  }
  size_t Skip(size_t Count) override {
    const int64_t left = Remaining();
    if (left < 0) return TByteReader::Skip(Count);
    const size_t n = std::min<size_t>(Count, static_cast<size_t>(left));
    Stream_.Seek(static_cast<int64_t>(n), vcl::soCurrent);
    return n;
  }

 private:
  vcl::TStream& Stream_;
};

class TStreamWriter final : public TByteWriter {
 public:
  explicit TStreamWriter(vcl::TStream& Stream) : Stream_(Stream) {}
  void Write(const void* Data, size_t Count) override {
    const auto* p = static_cast<const uint8_t*>(Data);
    while (Count) {
      const int32_t n = static_cast<int32_t>(std::min<size_t>(Count, 1 << 30));
      Stream_.WriteBuffer(p, n);
      p += n;
      Count -= static_cast<size_t>(n);
    }
  }

 private:
  vcl::TStream& Stream_;
};

}  // namespace vantor
