// Helpers of the routine tests: seeded random data, buffers with guard bytes and a
// chosen misalignment, and images with a row step wider than their rows. The
// routines are called through the bound pointers of platform/DSP_IPP, as the
// graphics code calls them (the installed DLL under Wine, the linked kernels in the
// native tree).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/DSP_IPP.h"

namespace dsptest {

inline std::mt19937& Rng() {
  static std::mt19937 rng(20240611u);
  return rng;
}

inline int RandInt(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Rng()); }
inline float RandFloat(float lo, float hi) {
  return std::uniform_real_distribution<float>(lo, hi)(Rng());
}

// A block of T with `offset` bytes of misalignment from 16 and guard bytes on both
// sides that must keep their pattern.
template <class T>
class TGuarded {
 public:
  TGuarded(size_t count, size_t offsetBytes = 0)
      : count_(count), offset_(offsetBytes), raw_(kGuard * 2 + offsetBytes + count * sizeof(T) + 16) {
    for (size_t i = 0; i < raw_.size(); ++i) raw_[i] = static_cast<uint8_t>(0xA5 ^ (i * 7));
    base_ = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw_.data()) + kGuard + 15) &
                                       ~uintptr_t(15)) +
            offsetBytes;
  }
  T* data() { return reinterpret_cast<T*>(base_); }
  T& operator[](size_t i) { return data()[i]; }
  size_t size() const { return count_; }
  // True when nothing outside [data, data + count) was touched.
  bool GuardsIntact() const {
    const uint8_t* lo = base_;
    const uint8_t* hi = base_ + count_ * sizeof(T);
    for (size_t i = 0; i < raw_.size(); ++i) {
      const uint8_t* p = raw_.data() + i;
      if (p >= lo && p < hi) continue;
      if (raw_[i] != static_cast<uint8_t>(0xA5 ^ (i * 7))) return false;
    }
    return true;
  }

 private:
  static constexpr size_t kGuard = 64;
  size_t count_, offset_;
  std::vector<uint8_t> raw_;
  uint8_t* base_;
};

// An 8-bit image of w x h pixels of n bytes, rows `pad` bytes wider than needed,
// starting `offset` bytes past a 16-byte boundary; filled with random bytes.
class TImage {
 public:
  TImage(int w, int h, int n, int pad = 5, int offset = 1)
      : W(w), H(h), N(n), Step(w * n + pad), buf_(static_cast<size_t>(Step) * h, offset) {
    for (size_t i = 0; i < buf_.size(); ++i) buf_[i] = static_cast<uint8_t>(RandInt(0, 255));
  }
  uint8_t* Data() { return buf_.data(); }
  uint8_t* At(int x, int y) { return buf_.data() + static_cast<size_t>(y) * Step + x * N; }
  uint8_t& Byte(int x, int y, int c) { return At(x, y)[c]; }
  void Fill(uint8_t v) { std::memset(buf_.data(), v, buf_.size()); }
  bool GuardsIntact() const { return buf_.GuardsIntact(); }
  std::vector<uint8_t> Bytes() { return std::vector<uint8_t>(buf_.data(), buf_.data() + buf_.size()); }
  int W, H, N, Step;

 private:
  TGuarded<uint8_t> buf_;
};

// Same bits, with every NaN equal to every other NaN.
inline bool SameFloat(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  uint32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  return x == y;
}

// Floats over many binades, with the special values mixed in.
inline std::vector<float> InterestingFloats(size_t n) {
  static const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, INFINITY, -INFINITY, NAN,
                                   1e-40f, -1e-40f, 3.4028235e38f, -3.4028235e38f, 1.17549435e-38f,
                                   0.5f, 255.0f, 1e10f};
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) {
    if (RandInt(0, 9) == 0)
      v[i] = specials[RandInt(0, static_cast<int>(sizeof(specials) / sizeof(float)) - 1)];
    else
      v[i] = RandFloat(-1.0f, 1.0f) * std::ldexp(1.0f, RandInt(-20, 20));
  }
  return v;
}

// The lengths and misalignments every vector routine is run with.
inline const std::vector<int>& Lengths() {
  static const std::vector<int> lengths = {1, 3, 8, 1000};
  return lengths;
}
inline const std::vector<int>& ElementOffsets() {
  static const std::vector<int> offsets = {0, 1, 2, 3};
  return offsets;
}

}  // namespace dsptest
