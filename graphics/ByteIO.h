// Byte sources and sinks for the image codecs, free of any platform header.
//
// The codecs read exactly what a format needs from a TByteReader (so an image embedded
// in a longer stream leaves the stream just after it) and treat every byte as hostile:
// a short read is a truncated file. Remaining() lets a codec refuse a size that the
// source cannot hold before it allocates anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vantor {

class TByteReader {
 public:
  virtual ~TByteReader() = default;
  // Reads up to Count bytes into Buffer; fewer only at the end of the data.
  virtual size_t Read(void* Buffer, size_t Count) = 0;
  // Bytes left to read, or -1 when the source cannot tell.
  virtual int64_t Remaining() const { return -1; }
  // Skips Count bytes forward; returns how many were skipped.
  virtual size_t Skip(size_t Count);

  bool ReadExact(void* Buffer, size_t Count) { return Read(Buffer, Count) == Count; }
  // True when the source is known to hold fewer than Count more bytes.
  bool KnownShorterThan(uint64_t Count) const {
    const int64_t left = Remaining();
    return left >= 0 && static_cast<uint64_t>(left) < Count;
  }
};

class TMemoryReader final : public TByteReader {
 public:
  TMemoryReader(const void* Data, size_t Size)
      : Data_(static_cast<const uint8_t*>(Data)), Size_(Size) {}
  size_t Read(void* Buffer, size_t Count) override;
  int64_t Remaining() const override { return static_cast<int64_t>(Size_ - Pos_); }
  size_t Skip(size_t Count) override;
  size_t Position() const { return Pos_; }

 private:
  const uint8_t* Data_;
  size_t Size_;
  size_t Pos_ = 0;
};

// Sinks report failure by throwing (the stream classes of the framework do).
class TByteWriter {
 public:
  virtual ~TByteWriter() = default;
  virtual void Write(const void* Data, size_t Count) = 0;
};

class TVectorWriter final : public TByteWriter {
 public:
  void Write(const void* Data, size_t Count) override {
    const auto* p = static_cast<const uint8_t*>(Data);
    Bytes.insert(Bytes.end(), p, p + Count);
  }
  std::vector<uint8_t> Bytes;
};

// Little- and big-endian field access for header parsing.
inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t GetBE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
inline void PutLE16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  PutLE16(p, v);
  PutLE16(p + 2, v >> 16);
}
inline void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace vantor
