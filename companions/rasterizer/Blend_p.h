// Premultiplied source-over into 32-bit pixels (blue in the low byte, alpha in the high
// byte, colour channels already multiplied by alpha).
//
//   result = src x cover + dst x (255 - srcAlpha x cover) / 255     (per channel)
//
// Every division by 255 rounds to nearest exactly, two channels at a time. A source of
// alpha 0 (after coverage) leaves the pixel alone, an opaque full-coverage source replaces
// it, an opaque destination stays opaque, and no channel can exceed its alpha when both
// sides are premultiplied.
#pragma once

#include <cstdint>

namespace vantor::raster {

// round(x / 255) for each of the two 16-bit lanes of x (lane values up to 65025).
inline uint32_t Div255Lanes(uint32_t x) {
  x += 0x00800080u;
  return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// The premultiplied source scaled by a coverage 0..255.
inline uint32_t ScalePixel(uint32_t s, uint32_t cover) {
  return Div255Lanes((s & 0x00FF00FFu) * cover) | (Div255Lanes(((s >> 8) & 0x00FF00FFu) * cover) << 8);
}

inline uint32_t BlendOver(uint32_t d, uint32_t s) {
  const uint32_t inv = 255 - (s >> 24);
  return s + (Div255Lanes((d & 0x00FF00FFu) * inv) | (Div255Lanes(((d >> 8) & 0x00FF00FFu) * inv) << 8));
}

inline void BlendPixel(uint32_t* d, uint32_t s, uint32_t cover) {
  if (cover != 255) s = ScalePixel(s, cover);
  const uint32_t a = s >> 24;
  if (a == 255)
    *d = s;
  else if (s != 0)
    *d = BlendOver(*d, s);
}

// A run of one source colour with per-pixel coverages (covers null: all `cover`).
inline void BlendSolidRun(uint32_t* d, int len, uint32_t s, const uint8_t* covers, uint32_t cover) {
  if (covers) {
    for (int i = 0; i < len; ++i) BlendPixel(d + i, s, covers[i]);
    return;
  }
  if (cover != 255) s = ScalePixel(s, cover);
  if ((s >> 24) == 255) {
    for (int i = 0; i < len; ++i) d[i] = s;
  } else if (s != 0) {
    for (int i = 0; i < len; ++i) d[i] = BlendOver(d[i], s);
  }
}

// A run of generated source colours.
inline void BlendColorRun(uint32_t* d, int len, const uint32_t* s, const uint8_t* covers, uint32_t cover) {
  for (int i = 0; i < len; ++i) BlendPixel(d + i, s[i], covers ? covers[i] : cover);
}

// The scalar span kernels (PixelPath.h), which are also the tails of the vector ones.
inline void BlendCoversTail(uint32_t* d, int len, uint32_t s, const uint8_t* covers) {
  for (int i = 0; i < len; ++i) BlendPixel(d + i, s, covers[i]);
}

inline void BlendConstTail(uint32_t* d, int len, uint32_t s) {
  if ((s >> 24) == 255) {
    for (int i = 0; i < len; ++i) d[i] = s;
  } else if (s != 0) {
    for (int i = 0; i < len; ++i) d[i] = BlendOver(d[i], s);
  }
}

inline void BlendColorsTail(uint32_t* d, int len, const uint32_t* s, const uint8_t* covers, uint32_t cover) {
  if (covers) {
    for (int i = 0; i < len; ++i) BlendPixel(d + i, s[i], covers[i]);
  } else {
    for (int i = 0; i < len; ++i) BlendPixel(d + i, s[i], cover);
  }
}

}  // namespace vantor::raster
