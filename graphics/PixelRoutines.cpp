// SSE2 bodies of the row kernels; each ends in a per-pixel tail over PixelScalar.h.
#include "graphics/PixelRoutines.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/PixelScalar.h"

namespace vantor {
namespace {

// Unaligned access lets rows start at any address, which 3-byte pixels and arbitrary strides
// require.
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Alpha of each of two pixels (16-bit lanes 3 and 7) spread over its four lanes.
inline __m128i SpreadAlpha(__m128i v16) {
  const __m128i lo = _mm_shufflelo_epi16(v16, _MM_SHUFFLE(3, 3, 3, 3));
  return _mm_shufflehi_epi16(lo, _MM_SHUFFLE(3, 3, 3, 3));
}

// min(v, 255) for unsigned 16-bit lanes.
inline __m128i Min255(__m128i v) { return _mm_sub_epi16(v, _mm_subs_epu16(v, _mm_set1_epi16(255))); }

// Over of two pixels in 16-bit lanes.
inline __m128i Over16(__m128i s, __m128i d) {
  // Computes s + ((d + 1) x (255 - a) >> 8) for premultiplied s. The + 1 makes a = 0 return d
  // exactly, and the product is at most 256 x 255 = 65280, which fits the lane. With s = 100, a =
  // 128 and d = 200 it is 100 + (201 x 127 >> 8) = 100 + 99 = 199.
  const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), SpreadAlpha(s));
  const __m128i t = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(d, _mm_set1_epi16(1)), ia), 8);
  // The sum stays within 255 while no colour exceeds its alpha; beyond that, the callers' unsigned
  // pack limits it to 255.
  return _mm_add_epi16(s, t);
}

inline void OverPixel(const uint8_t* s, uint8_t* d) {
  const uint8_t a = s[3];
  for (int c = 0; c < 4; ++c) d[c] = px::Over(s[c], d[c], a);
}

// Colour and alpha are weighed together, so t is still premultiplied and OverPixel works with the
// reduced alpha.
inline void ScaledOverPixel(const uint8_t* s, uint8_t* d, int w) {
  uint8_t t[4];
  for (int c = 0; c < 4; ++c) t[c] = px::Weigh(s[c], w);
  OverPixel(t, d);
}

// Source pixels are premultiplied. A pixel with alpha 0 but non-zero colour is not skipped: its
// colour is added to the destination.
void OverRow(const uint8_t* s, uint8_t* d, int n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 4 <= n; i += 4, s += 16, d += 16) {
    const __m128i sv = Load(s);
    // Transparent pixels (all bytes 0) leave d alone; opaque ones replace it.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(sv, zero)) == 0xFFFF) continue;
    // The shortcut needs all four alphas at 255. It changes no result, because Over16 would
    // multiply d by 255 - 255 = 0.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, alphaMask), alphaMask)) == 0xFFFF) {
      Store(d, sv);
      continue;
    }
    const __m128i dv = Load(d);
    const __m128i lo = Over16(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
    const __m128i hi = Over16(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
    Store(d, _mm_packus_epi16(lo, hi));
  }
  // Handles the last one to three pixels, or the whole of a shorter row.
  for (; i < n; ++i, s += 4, d += 4) OverPixel(s, d);
}

// Takes w in 0..256, where 256 leaves the source as it is. There is no shortcut for opaque pixels
// as in OverRow, since the weight usually makes them translucent.
void ScaledOverRow(const uint8_t* s, uint8_t* d, int n, int w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i wv = _mm_set1_epi16(static_cast<short>(w));
  int i = 0;
  for (; i + 4 <= n; i += 4, s += 16, d += 16) {
    const __m128i sv = Load(s);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(sv, zero)) == 0xFFFF) continue;
    const __m128i dv = Load(d);
    // At most 255 x 256 = 65280, so the 16-bit product does not wrap. A byte of 200 at w = 128
    // becomes 100, and the alpha lane shrinks alike before Over16 reads it.
    const __m128i slo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), wv), 8);
    const __m128i shi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), wv), 8);
    const __m128i lo = Over16(slo, _mm_unpacklo_epi8(dv, zero));
    const __m128i hi = Over16(shi, _mm_unpackhi_epi8(dv, zero));
    Store(d, _mm_packus_epi16(lo, hi));
  }
  for (; i < n; ++i, s += 4, d += 4) ScaledOverPixel(s, d, w);
}

// d + floor((s - d) x w / 256): the high half of (diff x 16) x (w x 16).
inline __m128i Lerp16(__m128i s, __m128i d, __m128i w16) {
  // The factors stay within 4080 and 4096 in size, so both fit signed lanes. The high half rounds
  // towards minus infinity: s = 10, d = 13, w = 128 gives -48 x 2048 / 65536 = -1.5, taken as -2,
  // and the result is 11.
  const __m128i diff = _mm_slli_epi16(_mm_sub_epi16(s, d), 4);
  return _mm_add_epi16(d, _mm_mulhi_epi16(diff, w16));
}

// Mixes all four channels, alpha included, without regard to the source's alpha; w = 256 yields
// the source. Results lie between s and d, so the pack never has to limit them.
void LerpRow(const uint8_t* s, uint8_t* d, int n, int w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i w16 = _mm_set1_epi16(static_cast<short>(w << 4));
  int i = 0;
  for (; i + 4 <= n; i += 4, s += 16, d += 16) {
    const __m128i sv = Load(s), dv = Load(d);
    const __m128i lo = Lerp16(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), w16);
    const __m128i hi = Lerp16(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), w16);
    Store(d, _mm_packus_epi16(lo, hi));
  }
  for (; i < n; ++i, s += 4, d += 4)
    for (int c = 0; c < 4; ++c) d[c] = px::Lerp(d[c], s[c], w);
}

// The per-lane constants of a 3-byte row: the three vectors of 16 bytes that cover 16
// pixels, each split into two halves of eight 16-bit lanes.
struct TLanes24 {
  // V[2k] and V[2k + 1] belong to the low and high eight bytes of the k-th 16-byte vector.
  __m128i V[6];
  // 48 is the smallest length that is a multiple of both 3 and 16, so every block starts again at
  // channel 0. Within a block the phase shifts: V[0] starts with channel 0, V[1] with channel 2
  // because lane 8 % 3 = 2.
  void Set(const uint16_t c[3]) {
    alignas(16) uint16_t lanes[48];
    for (int j = 0; j < 48; ++j) lanes[j] = c[j % 3];
    for (int k = 0; k < 6; ++k) V[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 8 * k));
  }
};

}  // namespace

// Strides are in bytes and signed, so a negative one walks the rows backwards. Zero or negative
// Rows does nothing.
void OverRows(const void* Src, void* Dst, int Width, int Rows, ptrdiff_t SrcStride,
              ptrdiff_t DstStride) {
  auto* s = static_cast<const uint8_t*>(Src);
  auto* d = static_cast<uint8_t*>(Dst);
  for (int y = 0; y < Rows; ++y, s += SrcStride, d += DstStride) OverRow(s, d, Width);
}

void ScaledOverRows(const void* Src, void* Dst, int Width, int Rows, ptrdiff_t SrcStride,
                    ptrdiff_t DstStride, int Weight) {
  // The clamp is what keeps the 16-bit products in ScaledOverRow from wrapping.
  const int w = std::clamp(Weight, 0, 256);
  auto* s = static_cast<const uint8_t*>(Src);
  auto* d = static_cast<uint8_t*>(Dst);
  for (int y = 0; y < Rows; ++y, s += SrcStride, d += DstStride) ScaledOverRow(s, d, Width, w);
}

void LerpRows(const void* Src, void* Dst, int Width, int Rows, ptrdiff_t SrcStride,
              ptrdiff_t DstStride, int Weight) {
  const int w = std::clamp(Weight, 0, 256);
  // At weight 0 the destination would come back unchanged, so the rows need not be touched.
  if (w == 0) return;
  auto* s = static_cast<const uint8_t*>(Src);
  auto* d = static_cast<uint8_t*>(Dst);
  for (int y = 0; y < Rows; ++y, s += SrcStride, d += DstStride) LerpRow(s, d, Width, w);
}

// Factor is in 256ths and applies to all four channels: 256 copies, and 512 turns 100 into 200 and
// 200 into 255.
void ScaleRow(const void* Src, void* Dst, int Count, int Factor) {
  const int f = std::clamp(Factor, 0, 65535);
  auto* s = static_cast<const uint8_t*>(Src);
  auto* d = static_cast<uint8_t*>(Dst);
  const __m128i zero = _mm_setzero_si128();
  // The cast to short keeps the bit pattern, and the unsigned multiply below reads it back as
  // 0..65535.
  const __m128i fv = _mm_set1_epi16(static_cast<short>(static_cast<uint16_t>(f)));
  int i = 0;
  for (; i + 4 <= Count; i += 4, s += 16, d += 16) {
    const __m128i sv = Load(s);
    // floor(s x f / 256) is the high half of (s x 256) x f.
    const __m128i lo = Min255(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, sv), fv));
    // The limit has to come before the pack, which reads lanes as signed: a byte of 200 with
    // factor 65535 gives 51199, which would be taken as negative and stored as 0.
    const __m128i hi = Min255(_mm_mulhi_epu16(_mm_unpackhi_epi8(zero, sv), fv));
    Store(d, _mm_packus_epi16(lo, hi));
  }
  for (; i < Count; ++i, s += 4, d += 4)
    for (int c = 0; c < 4; ++c) d[c] = px::ScaleBy(s[c], f);
}

// Each byte becomes s x Keep / 256 + Add, limited to 255. Add is in whole colour steps here,
// unlike in BlendRow32: s = 200, Keep = 128, Add = 50 gives 100 + 50 = 150. The fourth entries of
// Keep and Add are not used.
void BlendRow24(const void* Src, void* Dst, int Count, const uint16_t Keep[4],
                const uint16_t Add[4]) {
  auto* s = static_cast<const uint8_t*>(Src);
  auto* d = static_cast<uint8_t*>(Dst);
  const size_t bytes = static_cast<size_t>(Count) * 3;
  size_t i = 0;
  // The lane constants are worth building only when there is a full block of 16 pixels.
  if (bytes >= 48) {
    TLanes24 keep, add;
    keep.Set(Keep);
    add.Set(Add);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 48 <= bytes; i += 48) {
      for (int k = 0; k < 3; ++k) {
        const __m128i sv = Load(s + i + 16 * k);
        __m128i lo = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, sv), keep.V[2 * k]);
        __m128i hi = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, sv), keep.V[2 * k + 1]);
        // The saturating add stops a large Add from wrapping past 65535 to a small value before
        // Min255 sees it.
        lo = Min255(_mm_adds_epu16(lo, add.V[2 * k]));
        hi = Min255(_mm_adds_epu16(hi, add.V[2 * k + 1]));
        Store(d + i + 16 * k, _mm_packus_epi16(lo, hi));
      }
    }
  }
  // The block loop leaves i at a multiple of 48, so i % 3 is still the channel.
  for (; i < bytes; ++i) d[i] = px::KeepAdd24(s[i], Keep[i % 3], Add[i % 3]);
}

// Add is in 256ths of a colour step and joins in before the shift: s = 200, Keep = 128, Add =
// 12800 gives (25600 + 12800) >> 8 = 150.
void BlendRow32(const void* Src, void* Dst, int Count, const uint16_t Keep[4],
                const uint16_t Add[4]) {
  auto* s = static_cast<const uint8_t*>(Src);
  auto* d = static_cast<uint8_t*>(Dst);
  uint16_t k[4];
  // Capping at 256 keeps s x Keep within 65280, so the low half of the product is the full
  // product.
  for (int c = 0; c < 4; ++c) k[c] = std::min<uint16_t>(Keep[c], 256);
  const __m128i zero = _mm_setzero_si128();
  const __m128i kv = _mm_setr_epi16(k[0], k[1], k[2], k[3], k[0], k[1], k[2], k[3]);
  const __m128i av = _mm_setr_epi16(static_cast<short>(Add[0]), static_cast<short>(Add[1]),
                                    static_cast<short>(Add[2]), static_cast<short>(Add[3]),
                                    static_cast<short>(Add[0]), static_cast<short>(Add[1]),
                                    static_cast<short>(Add[2]), static_cast<short>(Add[3]));
  int i = 0;
  for (; i + 4 <= Count; i += 4, s += 16, d += 16) {
    const __m128i sv = Load(s);
    // The sum saturates at 65535, and 65535 >> 8 is 255, so no separate limit is needed as in
    // BlendRow24.
    const __m128i lo = _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), kv), av), 8);
    const __m128i hi = _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), kv), av), 8);
    Store(d, _mm_packus_epi16(lo, hi));
  }
  for (; i < Count; ++i, s += 4, d += 4)
    for (int c = 0; c < 4; ++c) d[c] = px::KeepAdd32(s[c], k[c], Add[c]);
}

// Writes one 4-byte pixel per row; memcpy spares Dst and Stride from having to be multiples of 4.
void FillColumn(void* Dst, TDIBColor Color, int Rows, ptrdiff_t Stride) {
  auto* d = static_cast<uint8_t*>(Dst);
  for (int y = 0; y < Rows; ++y, d += Stride) std::memcpy(d, &Color, 4);
}

// Pattern[0] falls on the first pixel of Dst, so a caller that starts elsewhere in the pattern has
// to rotate it beforehand.
void FillPatternRow(const TDIBColor Pattern[4], void* Dst, int Count) {
  auto* d = static_cast<uint8_t*>(Dst);
  const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pattern));
  int i = 0;
  for (; i + 4 <= Count; i += 4, d += 16) Store(d, pv);
  // i is a multiple of 4 after the vector loop, so i & 3 continues the pattern without a jump.
  for (; i < Count; ++i, d += 4) std::memcpy(d, &Pattern[i & 3], 4);
}

// Adds byte by byte, alpha included, and stops at 255: 200 + 100 gives 255. The pattern is aligned
// to the first pixel.
void AddPatternRow(const void* Src, void* Dst, int Count, const TDIBColor Pattern[4]) {
  auto* s = static_cast<const uint8_t*>(Src);
  auto* d = static_cast<uint8_t*>(Dst);
  const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pattern));
  int i = 0;
  for (; i + 4 <= Count; i += 4, s += 16, d += 16) Store(d, _mm_adds_epu8(Load(s), pv));
  const auto* p = reinterpret_cast<const uint8_t*>(Pattern);
  for (; i < Count; ++i, s += 4, d += 4)
    for (int c = 0; c < 4; ++c) d[c] = px::AddSat(s[c], p[4 * (i & 3) + c]);
}

// The counterpart of AddPatternRow, stopping at 0: 10 - 20 gives 0. Alpha is reduced as well if
// the pattern's byte 3 is not 0.
void SubtractPatternRow(const void* Src, void* Dst, int Count, const TDIBColor Pattern[4]) {
  auto* s = static_cast<const uint8_t*>(Src);
  auto* d = static_cast<uint8_t*>(Dst);
  const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pattern));
  int i = 0;
  for (; i + 4 <= Count; i += 4, s += 16, d += 16) Store(d, _mm_subs_epu8(Load(s), pv));
  const auto* p = reinterpret_cast<const uint8_t*>(Pattern);
  for (; i < Count; ++i, s += 4, d += 4)
    for (int c = 0; c < 4; ++c) d[c] = px::SubSat(s[c], p[4 * (i & 3) + c]);
}

// Moves each pixel towards Color by its own weight in 256ths: 0 or less leaves it alone, 256 or
// more replaces it, alpha included.
void BlendWeightsRow(void* Dst, int Count, const int32_t* Weights, TDIBColor Color) {
  auto* d = static_cast<uint8_t*>(Dst);
  const __m128i zero = _mm_setzero_si128();
  const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(Color)), zero);
  int i = 0;
  // Two pixels fill a vector once their channels are widened to 16 bits.
  for (; i + 2 <= Count; i += 2, d += 8) {
    const int w0 = std::clamp(Weights[i], 0, 256), w1 = std::clamp(Weights[i + 1], 0, 256);
    if ((w0 | w1) == 0) continue;
    // (c - d) x w / 256, rounded down, as the high half of (c - d) x 128 times 2w: both
    // factors fit 16 bits.
    const __m128i w = _mm_set_epi16(static_cast<short>(2 * w1), static_cast<short>(2 * w1), static_cast<short>(2 * w1),
                                    static_cast<short>(2 * w1), static_cast<short>(2 * w0), static_cast<short>(2 * w0),
                                    static_cast<short>(2 * w0), static_cast<short>(2 * w0));
    const __m128i d16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)), zero);
    // With c = 255, d = 0 and w = 64 this is 32640 x 128 / 65536 = 63.75, taken as 63. The largest
    // factors are 32640 and 512.
    const __m128i step = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(c16, d16), 7), w);
    // Stores just the low eight bytes, so the pixels after this pair stay untouched.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(_mm_add_epi16(d16, step), zero));
  }
  for (; i < Count; ++i, d += 4) {
    const int w = std::min(Weights[i], 256);
    if (w <= 0) continue;
    for (int k = 0; k < 4; ++k) d[k] = px::Lerp(d[k], static_cast<uint8_t>(Color >> (8 * k)), w);
  }
}

// Adds one grey value per pixel to all four bytes, alpha included, stopping at 255. A weight of -5
// counts as 0 and one of 300 as 255.
void AddGreyRow(const void* Src, void* Dst, int Count, const int32_t* Weights) {
  auto* s = static_cast<const uint8_t*>(Src);
  auto* d = static_cast<uint8_t*>(Dst);
  int i = 0;
  for (; i + 4 <= Count; i += 4, s += 16, d += 16) {
    const __m128i w32 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Weights + i));
    // Saturating packs limit each weight to 0..255; then every byte of a pixel gets it.
    __m128i w8 = _mm_packus_epi16(_mm_packs_epi32(w32, w32), _mm_setzero_si128());
    // The weights w0 w1 w2 w3 become w0 w0 w1 w1 and so on, and the next unpack doubles those
    // pairs to four equal bytes per pixel.
    w8 = _mm_unpacklo_epi8(w8, w8);
    w8 = _mm_unpacklo_epi16(w8, w8);
    Store(d, _mm_adds_epu8(Load(s), w8));
  }
  for (; i < Count; ++i, s += 4, d += 4) {
    const uint8_t w = px::Clamp255(Weights[i]);
    for (int c = 0; c < 4; ++c) d[c] = px::AddSat(s[c], w);
  }
}

namespace {

// Add picks the saturating sum or difference at compile time, so the loops carry no run-time
// choice. The low byte of Color goes to channel 0, and its top byte is ignored.
template <bool Add>
void ColorRow24(const uint8_t* s, uint8_t* d, int Count, TDIBColor Color) {
  const uint8_t c[3] = {static_cast<uint8_t>(Color), static_cast<uint8_t>(Color >> 8),
                        static_cast<uint8_t>(Color >> 16)};
  const size_t bytes = static_cast<size_t>(Count) * 3;
  size_t i = 0;
  if (bytes >= 48) {
    alignas(16) uint8_t lanes[48];
    // Repeats the three colour bytes over 48, where the 3-byte pixels and the 16-byte vectors come
    // out even.
    for (int j = 0; j < 48; ++j) lanes[j] = c[j % 3];
    const __m128i v[3] = {_mm_load_si128(reinterpret_cast<const __m128i*>(lanes)),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 16)),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 32))};
    for (; i + 48 <= bytes; i += 48)
      for (int k = 0; k < 3; ++k) {
        const __m128i sv = Load(s + i + 16 * k);
        Store(d + i + 16 * k, Add ? _mm_adds_epu8(sv, v[k]) : _mm_subs_epu8(sv, v[k]));
      }
  }
  for (; i < bytes; ++i) d[i] = Add ? px::AddSat(s[i], c[i % 3]) : px::SubSat(s[i], c[i % 3]);
}

}  // namespace

void AddColorRow24(const void* Src, void* Dst, int Count, TDIBColor Color) {
  ColorRow24<true>(static_cast<const uint8_t*>(Src), static_cast<uint8_t*>(Dst), Count, Color);
}

void SubtractColorRow24(const void* Src, void* Dst, int Count, TDIBColor Color) {
  ColorRow24<false>(static_cast<const uint8_t*>(Src), static_cast<uint8_t*>(Dst), Count, Color);
}

// Src and Dst may be the same row, since a group or pixel is read before it is written. Alpha
// itself is kept.
void PremultiplyRow(const void* Src, void* Dst, int Count) {
  auto* s = static_cast<const uint8_t*>(Src);
  auto* d = static_cast<uint8_t*>(Dst);
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // Alpha lanes multiply by 255, which the rounding division gives back unchanged.
  const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255);
  const __m128i keepAlpha = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
  const __m128i half = _mm_set1_epi16(128);
  auto mul = [&](__m128i v) {
    // Clears the alpha lanes of the spread alpha and puts 255 there, so one multiply serves colour
    // and alpha.
    const __m128i a = _mm_or_si128(_mm_and_si128(SpreadAlpha(v), keepAlpha), alphaLanes);
    // Adding 128 and then the sum's own high byte divides by 255 with rounding: 200 x 128 + 128 =
    // 25728, plus 100 is 25828, and >> 8 gives 100. The largest value, 65153 + 254, still fits 16
    // bits.
    const __m128i p = _mm_add_epi16(_mm_mullo_epi16(v, a), half);
    return _mm_srli_epi16(_mm_add_epi16(p, _mm_srli_epi16(p, 8)), 8);
  };
  int i = 0;
  for (; i + 4 <= Count; i += 4, s += 16, d += 16) {
    const __m128i sv = Load(s);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, alphaMask), alphaMask)) == 0xFFFF) {
      Store(d, sv);
      continue;
    }
    Store(d, _mm_packus_epi16(mul(_mm_unpacklo_epi8(sv, zero)), mul(_mm_unpackhi_epi8(sv, zero))));
  }
  for (; i < Count; ++i, s += 4, d += 4) {
    const uint8_t a = s[3];
    for (int c = 0; c < 3; ++c) d[c] = px::Premultiply(s[c], a);
    d[3] = a;
  }
}

// Divides colour by alpha, rounding down, so a row that was premultiplied before does not always
// get its exact values back.
void UnpremultiplyRow(const void* Src, void* Dst, int Count) {
  auto* s = static_cast<const uint8_t*>(Src);
  auto* d = static_cast<uint8_t*>(Dst);
  for (int i = 0; i < Count; ++i, s += 4, d += 4) {
    const uint8_t a = s[3];
    // Alpha 0 would divide by zero and alpha 255 needs no change, so both keep their bytes.
    if (a == 0 || a == 255) {
      // memcpy must not be given overlapping memory, hence the test for work in place.
      if (d != s) std::memcpy(d, s, 4);
      continue;
    }
    // 255 x 65536 / a, rounded up, turns the division into a multiply that is exact for
    // every c x 255 / a with c, a below 256.
    const uint32_t r = (255u * 65536u + a - 1) / a;
    // With c = 100 and a = 128, r is 130560 and the result 199. The limit catches colours above
    // their alpha, and even 255 x r at a = 1 fits 32 bits.
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::min<uint32_t>(255, (s[c] * r) >> 16));
    d[3] = a;
  }
}

// Overwrites byte 3 and leaves colours as they are, so premultiplied colours are not restored.
void SetOpaqueRow(void* Dst, int Count) {
  auto* d = static_cast<uint8_t*>(Dst);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 4 <= Count; i += 4, d += 16) Store(d, _mm_or_si128(Load(d), alpha));
  for (; i < Count; ++i, d += 4) d[3] = 255;
}

// The row grows from 3 to 4 bytes a pixel, so Dst must not overlap Src: the first store would
// overwrite source bytes not yet used.
void Copy24To32Row(const void* Src, void* Dst, int Count) {
  auto* s = static_cast<const uint8_t*>(Src);
  auto* d = static_cast<uint8_t*>(Dst);
  int i = 0;
  // Four pixels per step from 12 source bytes; the 16-byte load needs 4 spare bytes.
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // Six remaining pixels are 18 bytes and cover the 16-byte load; five would be 15 and read past
  // the row.
  for (; i + 6 <= Count; i += 4, s += 12, d += 16) {
    const __m128i v = Load(s);
    const __m128i p0 = _mm_and_si128(v, _mm_setr_epi32(0xFFFFFF, 0, 0, 0));
    // The shift brings the second pixel to the bottom and the mask removes its neighbours; the
    // left shifts below then move each pixel to its 4-byte place.
    const __m128i p1 = _mm_and_si128(_mm_srli_si128(v, 3), _mm_setr_epi32(0xFFFFFF, 0, 0, 0));
    const __m128i p2 = _mm_and_si128(_mm_srli_si128(v, 6), _mm_setr_epi32(0xFFFFFF, 0, 0, 0));
    const __m128i p3 = _mm_and_si128(_mm_srli_si128(v, 9), _mm_setr_epi32(0xFFFFFF, 0, 0, 0));
    const __m128i out = _mm_or_si128(_mm_or_si128(p0, _mm_slli_si128(p1, 4)),
                                     _mm_or_si128(_mm_slli_si128(p2, 8), _mm_slli_si128(p3, 12)));
    Store(d, _mm_or_si128(out, alpha));
  }
  for (; i < Count; ++i, s += 3, d += 4) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = 255;
  }
}

// Drops byte 3. Unlike the widening copy it also works in place, because the write position 3i
// never passes the read position 4i.
void Copy32To24Row(const void* Src, void* Dst, int Count) {
  auto* s = static_cast<const uint8_t*>(Src);
  auto* d = static_cast<uint8_t*>(Dst);
  for (int i = 0; i < Count; ++i, s += 4, d += 3) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
}

// Fills T with positions from 0 to 1, bent by Shape. Every branch maps 0 to 0 and 1 to 1, so the
// ends of a ramp keep their colours.
void ShapeRampPositions(float* T, int Count, float Shape, int Flags) {
  const double s = Shape;
  // Shape 0 has to be excluded, since exp(0) - 1 = 0 would be the divisor.
  const bool exponential = (Flags & 2) && s != 0;
  const double expDenominator = exponential ? std::exp(4 * s) - 1 : 1;
  for (int i = 0; i < Count; ++i) {
    // A single position becomes 0, which avoids dividing by Count - 1 = 0.
    double t = Count > 1 ? static_cast<double>(i) / (Count - 1) : 0.0;
    if (exponential) {
      t = (std::exp(4 * s * t) - 1) / expDenominator;
    } else if (s > 0) {
      // Pulls the middle down: s = 1 takes t = 0.5 to 0.5 + (0.125 - 0.5) = 0.125. The negative
      // branch mirrors this, so s = -1 gives 0.875.
      t = t + s * (t * t * t - t);
    } else if (s < 0) {
      const double u = 1 - t;
      t = 1 - (u + -s * (u * u * u - u));
    }
    if (Flags & 1) {
      // Applied on top of the shaping above: t = 0.5 gives q = 0.75 and then 0.5625.
      const double q = t * (2 - t);
      t = q * q;
    }
    T[i] = static_cast<float>(t);
  }
}

// Writes four channels per step, for at most 256 steps because of the local array; Entries past
// that are left alone.
void BuildGradientRamp(int16_t* Entries, int Count, const float Start[4], const float End[4],
                       float Shape, int Flags) {
  float t[256];
  const int n = std::clamp(Count, 0, 256);
  ShapeRampPositions(t, n, Shape, Flags);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 4; ++c) {
      // Entries are in 128ths of a colour step, so 255 becomes 32640 and still fits int16_t.
      // Halfway from 0 to 255 gives 16320, which keeps the half step of 127.5.
      const double v = 128.0 * (Start[c] + (End[c] - Start[c]) * static_cast<double>(t[i]));
      // Limits before narrowing, so that a channel value of 256 (32768) becomes 32767 and does not
      // wrap to a negative entry.
      Entries[4 * i + c] = static_cast<int16_t>(std::clamp<long>(std::lround(v), -32768, 32767));
    }
}

}  // namespace vantor
