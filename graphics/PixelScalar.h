// The per-channel arithmetic of the pixel routines, one channel at a time.
//
// This is the definition the vector kernels of PixelRoutines must match bit for bit:
// their scalar tails call these functions, and the tests and benchmarks compare whole
// rows against loops over them. Every result is clamped to 0..255; divisions by 256 are
// arithmetic right shifts, so negative products round towards minus infinity (which is
// what the 16-bit high-half multiplies of the vector code give).
#pragma once

#include <algorithm>
#include <cstdint>

namespace vantor::px {

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Premultiplied source-over: d = s + (d + 1) x (255 - sa) / 256.
inline uint8_t Over(uint8_t s, uint8_t d, uint8_t sa) {
  return Clamp255(s + (((d + 1) * (255 - sa)) >> 8));
}

// s x w / 256 for a weight 0..256.
inline uint8_t Weigh(uint8_t s, int w) { return static_cast<uint8_t>((s * w) >> 8); }

// d + (s - d) x w / 256 for a weight 0..256.
inline uint8_t Lerp(uint8_t d, uint8_t s, int w) { return Clamp255(d + (((s - d) * w) >> 8)); }

// min(255, s x f / 256) for a factor 0..65535.
inline uint8_t ScaleBy(uint8_t s, int f) { return Clamp255((s * f) >> 8); }

// The two row blends of fills: s x keep / 256 + add (24-bit rows) and
// (add + keep x s) / 256 with keep limited to 256 (32-bit rows).
inline uint8_t KeepAdd24(uint8_t s, uint16_t keep, uint16_t add) {
  return Clamp255(((s * keep) >> 8) + add);
}
inline uint8_t KeepAdd32(uint8_t s, uint16_t keep, uint16_t add) {
  const int k = std::min<int>(keep, 256);
  return static_cast<uint8_t>(std::min(65535, add + k * s) >> 8);
}

// round(c x a / 255), the premultiplication of one colour channel.
inline uint8_t Premultiply(uint8_t c, uint8_t a) {
  const unsigned p = c * a + 128u;
  return static_cast<uint8_t>((p + (p >> 8)) >> 8);
}

// min(255, c x 255 / a) for 0 < a < 255; unchanged otherwise.
inline uint8_t Unpremultiply(uint8_t c, uint8_t a) {
  if (a == 0 || a == 255) return c;
  return static_cast<uint8_t>(std::min(255, c * 255 / a));
}

// Saturated byte add and subtract.
inline uint8_t AddSat(uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::min(255, a + b)); }
inline uint8_t SubSat(uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::max(0, a - b)); }

}  // namespace vantor::px
