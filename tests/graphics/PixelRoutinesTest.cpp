// The vector row kernels against per-pixel loops over the scalar definitions, on random
// rows of every length up to a few vectors, at misaligned addresses, in place and not;
// plus the exact truncations the bitmaps rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "graphics/PixelRoutines.h"
#include "graphics/PixelScalar.h"

namespace vantor {
namespace {

// A kernel call on one row (Rows kernels get a single row here) and its reference.
struct TKernelCase {
  const char* Name;
  int BytesPerPixel;  // of source and destination
  // Every fourth trial passes the same address as s and d. The parameters come from P, so they
  // must be drawn before this call and left alone until Reference has run.
  std::function<void(const uint8_t* s, uint8_t* d, int n, std::mt19937& rng)> Vector;
  std::function<void(const uint8_t* s, uint8_t* d, int n)> Reference;
};

// Both sides of a comparison read this one set. Keep and Add are indexed by channel, with the
// 24-bit cases using the first three, while Pattern is indexed by pixel column modulo 4.
struct TParams {
  int Weight = 0;
  uint16_t Keep[4] = {};
  uint16_t Add[4] = {};
  TDIBColor Pattern[4] = {};
  TDIBColor Color = 0;
  std::vector<int32_t> Weights;
};

// Parameters are drawn per call and shared with the reference through this object.
TParams P;

void DrawParams(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> byte(0, 255);
  // Weights near the ends matter most; mix those with uniform ones.
  const int specials[] = {0, 1, 127, 128, 255, 256};
  // Half of the draws pick one of the six end values, the rest spread over 0..256 inclusive. The
  // case for ScaledOverRows narrows this to 1..255 itself.
  P.Weight = (rng() & 1) ? specials[rng() % 6] : static_cast<int>(rng() % 257);
  for (int c = 0; c < 4; ++c) {
    const int w = static_cast<int>(rng() % 257);
    // Usually Keep and Add form a blend pair around the same w. With w = 64 and byte 255, Keep is
    // 192 and Add 16320, so a channel of 255 gives 255 x 192 + 16320 = 65280, which fits 16 bits.
    // One time in four, independently for each, the value is any 16-bit number, so larger sums
    // come up too.
    P.Keep[c] = static_cast<uint16_t>((rng() % 4 == 0) ? rng() % 65536 : 256 - w);
    P.Add[c] = static_cast<uint16_t>((rng() % 4 == 0) ? rng() % 65536 : byte(rng) * w);
    P.Pattern[c] = static_cast<TDIBColor>(rng());
  }
  P.Color = static_cast<TDIBColor>(rng());
  // The extra element keeps data() pointing at a real weight when n is 0.
  P.Weights.resize(static_cast<size_t>(n) + 1);
  // Weights run from -200 to 499, so both ends of the clamp to 0..255 are exercised. The cast
  // comes before the subtraction because the generator's result is unsigned and would wrap below
  // zero.
  for (auto& w : P.Weights) w = static_cast<int32_t>(rng() % 700) - 200;
}

// Channels are written in the order 0 to 3, so alpha goes last. References that read s[4 * i + 3]
// while computing a colour rely on this: in place, an earlier alpha write would change the input
// of the colours after it. f also gets the destination byte as it was before the write.
void PerChannel(const uint8_t* s, uint8_t* d, int n, const std::function<uint8_t(int, uint8_t, uint8_t, int)>& f) {
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 4; ++c) d[4 * i + c] = f(i, s[4 * i + c], d[4 * i + c], c);
}

// The lambdas read P when they are called, not when the table is built, so one table serves all
// trials although the parameters change each time.
std::vector<TKernelCase> Cases() {
  return {
      {"OverRows", 4,
       [](const uint8_t* s, uint8_t* d, int n, std::mt19937&) { OverRows(s, d, n, 1, 0, 0); },
       [](const uint8_t* s, uint8_t* d, int n) {
         // Alpha is both an input for all four channels and the last byte written, so this loop
         // also holds when s and d are the same row.
         for (int i = 0; i < n; ++i)
           for (int c = 0; c < 4; ++c) d[4 * i + c] = px::Over(s[4 * i + c], d[4 * i + c], s[4 * i + 3]);
       }},
      {"ScaledOverRows", 4,
       [](const uint8_t* s, uint8_t* d, int n, std::mt19937&) {
         ScaledOverRows(s, d, n, 1, 0, 0, std::clamp(P.Weight, 1, 255));
       },
       [](const uint8_t* s, uint8_t* d, int n) {
         const int w = std::clamp(P.Weight, 1, 255);
         for (int i = 0; i < n; ++i) {
           // The weighted alpha is taken once, before any channel is written, and the same value
           // then drives all four channels.
           const uint8_t a = px::Weigh(s[4 * i + 3], w);
           for (int c = 0; c < 4; ++c) d[4 * i + c] = px::Over(px::Weigh(s[4 * i + c], w), d[4 * i + c], a);
         }
       }},
      {"LerpRows", 4,
       [](const uint8_t* s, uint8_t* d, int n, std::mt19937&) { LerpRows(s, d, n, 1, 0, 0, P.Weight); },
       [](const uint8_t* s, uint8_t* d, int n) {
         // The destination is the first argument and the source the second: weight 0 must give the
         // destination and 256 the source, which LerpEndsAndGreyWeightLimits checks on the kernel.
         PerChannel(s, d, n, [](int, uint8_t sv, uint8_t dv, int) { return px::Lerp(dv, sv, P.Weight); });
       }},
      {"ScaleRow", 4,
       [](const uint8_t* s, uint8_t* d, int n, std::mt19937&) { ScaleRow(s, d, n, P.Keep[0]); },
       [](const uint8_t* s, uint8_t* d, int n) {
         PerChannel(s, d, n, [](int, uint8_t sv, uint8_t, int) { return px::ScaleBy(sv, P.Keep[0]); });
       }},
      {"BlendRow32", 4,
       [](const uint8_t* s, uint8_t* d, int n, std::mt19937&) { BlendRow32(s, d, n, P.Keep, P.Add); },
       [](const uint8_t* s, uint8_t* d, int n) {
         PerChannel(s, d, n, [](int, uint8_t sv, uint8_t, int c) { return px::KeepAdd32(sv, P.Keep[c], P.Add[c]); });
       }},
      {"BlendRow24", 3,
       [](const uint8_t* s, uint8_t* d, int n, std::mt19937&) { BlendRow24(s, d, n, P.Keep, P.Add); },
       [](const uint8_t* s, uint8_t* d, int n) {
         for (int i = 0; i < 3 * n; ++i) d[i] = px::KeepAdd24(s[i], P.Keep[i % 3], P.Add[i % 3]);
       }},
      {"AddColorRow24", 3,
       [](const uint8_t* s, uint8_t* d, int n, std::mt19937&) { AddColorRow24(s, d, n, P.Color); },
       [](const uint8_t* s, uint8_t* d, int n) {
         // Channel c takes byte c of the colour, counted from the low end, and the top byte plays
         // no part. For 0x00102030 the three bytes of a pixel get 0x30, 0x20 and 0x10.
         for (int i = 0; i < 3 * n; ++i) d[i] = px::AddSat(s[i], static_cast<uint8_t>(P.Color >> (8 * (i % 3))));
       }},
      {"SubtractColorRow24", 3,
       [](const uint8_t* s, uint8_t* d, int n, std::mt19937&) { SubtractColorRow24(s, d, n, P.Color); },
       [](const uint8_t* s, uint8_t* d, int n) {
         for (int i = 0; i < 3 * n; ++i) d[i] = px::SubSat(s[i], static_cast<uint8_t>(P.Color >> (8 * (i % 3))));
       }},
      {"FillPatternRow", 4,
       [](const uint8_t*, uint8_t* d, int n, std::mt19937&) { FillPatternRow(P.Pattern, d, n); },
       [](const uint8_t*, uint8_t* d, int n) {
         // The pattern restarts at the left end of the row, so pixel 5 gets Pattern[1]. The copy
         // goes through memcpy because d may be at an odd address.
         for (int i = 0; i < n; ++i) std::memcpy(d + 4 * i, &P.Pattern[i & 3], 4);
       }},
      {"AddPatternRow", 4,
       [](const uint8_t* s, uint8_t* d, int n, std::mt19937&) { AddPatternRow(s, d, n, P.Pattern); },
       [](const uint8_t* s, uint8_t* d, int n) {
         PerChannel(s, d, n, [](int i, uint8_t sv, uint8_t, int c) {
           return px::AddSat(sv, static_cast<uint8_t>(P.Pattern[i & 3] >> (8 * c)));
         });
       }},
      {"SubtractPatternRow", 4,
       [](const uint8_t* s, uint8_t* d, int n, std::mt19937&) { SubtractPatternRow(s, d, n, P.Pattern); },
       [](const uint8_t* s, uint8_t* d, int n) {
         PerChannel(s, d, n, [](int i, uint8_t sv, uint8_t, int c) {
           return px::SubSat(sv, static_cast<uint8_t>(P.Pattern[i & 3] >> (8 * c)));
         });
       }},
      {"AddGreyRow", 4,
       [](const uint8_t* s, uint8_t* d, int n, std::mt19937&) { AddGreyRow(s, d, n, P.Weights.data()); },
       [](const uint8_t* s, uint8_t* d, int n) {
         PerChannel(s, d, n, [](int i, uint8_t sv, uint8_t, int) {
           // The clamp has to come before the narrowing: 300 cast directly would become 44 and -5
           // would become 251, instead of 255 and 0. Alpha gets the same weight as the colours.
           return px::AddSat(sv, static_cast<uint8_t>(std::clamp(P.Weights[i], 0, 255)));
         });
       }},
      {"PremultiplyRow", 4,
       [](const uint8_t* s, uint8_t* d, int n, std::mt19937&) { PremultiplyRow(s, d, n); },
       [](const uint8_t* s, uint8_t* d, int n) {
         // Alpha passes through unchanged. The colours look it up in s again, which works in place
         // because PerChannel writes it after them.
         PerChannel(s, d, n, [&](int i, uint8_t sv, uint8_t, int c) {
           return c == 3 ? sv : px::Premultiply(sv, s[4 * i + 3]);
         });
       }},
      {"UnpremultiplyRow", 4,
       [](const uint8_t* s, uint8_t* d, int n, std::mt19937&) { UnpremultiplyRow(s, d, n); },
       [](const uint8_t* s, uint8_t* d, int n) {
         PerChannel(s, d, n, [&](int i, uint8_t sv, uint8_t, int c) {
           return c == 3 ? sv : px::Unpremultiply(sv, s[4 * i + 3]);
         });
       }},
      {"SetOpaqueRow", 4,
       [](const uint8_t* s, uint8_t* d, int n, std::mt19937&) {
         std::memcpy(d, s, 4 * static_cast<size_t>(n));
         SetOpaqueRow(d, n);
       },
       [](const uint8_t* s, uint8_t* d, int n) {
         PerChannel(s, d, n, [](int, uint8_t sv, uint8_t, int c) { return c == 3 ? uint8_t{255} : sv; });
       }},
  };
}

// Random bytes with many pixels at the interesting alphas (0, 255) and all-zero pixels.
void FillRandom(std::vector<uint8_t>& v, std::mt19937& rng) {
  // Bytes are filled in groups of four, so up to three bytes at the end of a buffer whose size is
  // not a multiple of four keep their earlier value.
  for (size_t i = 0; i + 4 <= v.size(); i += 4) {
    // One group in eight becomes zero, one opaque and one premultiplied. The other five stay raw,
    // so their colours may exceed their alpha and reach the saturating paths.
    const uint32_t kind = rng() % 8;
    for (int c = 0; c < 4; ++c) v[i + c] = static_cast<uint8_t>(rng());
    if (kind == 0) std::memset(&v[i], 0, 4);
    if (kind == 1) v[i + 3] = 255;
    if (kind == 2) {  // premultiplied
      const uint8_t a = v[i + 3];
      // Truncation keeps each colour at or below alpha: 200 at alpha 128 becomes 25600 / 255 =
      // 100.
      for (int c = 0; c < 3; ++c) v[i + c] = static_cast<uint8_t>(v[i + c] * a / 255);
    }
  }
}

TEST(PixelRoutines, KernelsMatchScalarDefinitionOnRandomRows) {
  // The seed is fixed, so a failing trial comes back on the next run.
  std::mt19937 rng(12345);
  for (const TKernelCase& k : Cases()) {
    SCOPED_TRACE(k.Name);
    for (int trial = 0; trial < 400; ++trial) {
      // Lengths 0 to 40 each occur at least nine times. As 41 and 4 share no factor, a length
      // moves through all four values of trial & 3 and is tested both in place and with separate
      // buffers.
      const int n = trial % 41;  // every tail length, several whole vectors
      const int srcOffset = static_cast<int>(rng() % 7), dstOffset = static_cast<int>(rng() % 7);
      const bool inPlace = (trial & 3) == 0;
      const size_t bytes = static_cast<size_t>(n) * k.BytesPerPixel;
      // Offsets reach 6 at most, so at least 10 of the 16 spare bytes lie behind the row and can
      // reveal a write past its end.
      std::vector<uint8_t> src(bytes + 16), dst(bytes + 16);
      FillRandom(src, rng);
      FillRandom(dst, rng);
      DrawParams(rng, n);
      // Both results start from the same old destination, because some kernels read it and because
      // the bytes around the row are compared as well.
      std::vector<uint8_t> expect = dst;
      std::vector<uint8_t> got = dst;
      if (inPlace) {
        // Source and destination are the same memory.
        expect = src;
        // In place the row sits at srcOffset in both copies, and dst and dstOffset are not used.
        got = src;
        k.Reference(expect.data() + srcOffset, expect.data() + srcOffset, n);
        k.Vector(got.data() + srcOffset, got.data() + srcOffset, n, rng);
      } else {
        k.Reference(src.data() + srcOffset, expect.data() + dstOffset, n);
        k.Vector(src.data() + srcOffset, got.data() + dstOffset, n, rng);
      }
      // The whole buffers are compared, not just the row, so a single stray byte before or after
      // it fails the test.
      ASSERT_EQ(expect, got) << "n=" << n << " in place=" << inPlace << " weight=" << P.Weight;
    }
  }
}

TEST(PixelRoutines, RectangleKernelsWalkRowsWithTheirStrides) {
  // Three rows of 7 pixels inside wider buffers; bytes between the rows stay untouched.
  const int width = 7, rows = 3, srcStride = 40, dstStride = 52;
  std::mt19937 rng(7);
  std::vector<uint8_t> src(srcStride * rows), dst(dstStride * rows);
  FillRandom(src, rng);
  FillRandom(dst, rng);
  using TRowsKernel = std::function<void(const void*, void*, int, int, ptrdiff_t, ptrdiff_t)>;
  // The wrappers give the three kernels one signature by appending the fixed weight where one is
  // needed.
  const std::pair<const char*, TRowsKernel> kernels[] = {
      {"Over", [](auto... a) { OverRows(a...); }},
      {"ScaledOver", [](auto... a) { ScaledOverRows(a..., 77); }},
      {"Lerp", [](auto... a) { LerpRows(a..., 200); }},
  };
  for (const auto& [name, kernel] : kernels) {
    SCOPED_TRACE(name);
    // One call with three rows must equal three calls with one row each. That holds only if the
    // kernel starts row y at y times the stride, separately for source and destination.
    std::vector<uint8_t> whole = dst, byRow = dst;
    kernel(src.data(), whole.data(), width, rows, srcStride, dstStride);
    for (int y = 0; y < rows; ++y)
      kernel(src.data() + y * srcStride, byRow.data() + y * dstStride, width, 1, 0, 0);
    EXPECT_EQ(whole, byRow);
    // A row's pixels take 28 of its 52 bytes; the remaining 24 are compared with the original
    // destination.
    for (int y = 0; y < rows; ++y)
      EXPECT_TRUE(std::equal(dst.begin() + y * dstStride + 4 * width, dst.begin() + (y + 1) * dstStride,
                             whole.begin() + y * dstStride + 4 * width));
  }
}

TEST(PixelRoutines, OverIsExactForEveryByteTriple) {
  // Every source byte, destination byte and source alpha, through the vector kernel.
  std::vector<uint8_t> src(256 * 4), dst(src.size()), expect(src.size());
  for (int a = 0; a < 256; ++a) {
    for (int s = 0; s < 256; ++s) {
      // The destination value runs along the row, so one call covers all 256 of them. The row is
      // filled again for each s and a because the kernel overwrites it.
      for (int i = 0; i < 256; ++i) {
        const int d = i;
        src[4 * i] = static_cast<uint8_t>(s);
        src[4 * i + 1] = static_cast<uint8_t>(s);
        src[4 * i + 2] = static_cast<uint8_t>(s);
        src[4 * i + 3] = static_cast<uint8_t>(a);
        for (int c = 0; c < 4; ++c) dst[4 * i + c] = static_cast<uint8_t>(d);
      }
      // The expected bytes must be computed before the kernel runs, while dst still holds its
      // input.
      for (size_t j = 0; j < src.size(); ++j) expect[j] = px::Over(src[j], dst[j], static_cast<uint8_t>(a));
      OverRows(src.data(), dst.data(), 256, 1, 0, 0);
      ASSERT_EQ(expect, dst) << "s=" << s << " a=" << a;
    }
  }
}

TEST(PixelRoutines, OverTruncatesTransparentToNoChangeAndOpaqueToSource) {
  std::vector<uint8_t> d(256 * 4), s(256 * 4, 0), keep;
  // Each channel takes every value from 0 to 255 once, shifted by 7 per channel and wrapping:
  // pixel 250 has 257, stored as 1, in channel 1.
  for (int i = 0; i < 256 * 4; ++i) d[i] = static_cast<uint8_t>(i / 4 + (i % 4) * 7);
  keep = d;
  OverRows(s.data(), d.data(), 256, 1, 0, 0);
  EXPECT_EQ(keep, d) << "(d + 1) x 255 / 256 must truncate to d";
  // Premultiplied sources never clamp: result alpha stays within 0..255 and an opaque
  // source replaces the destination.
  for (int i = 0; i < 256; ++i) {
    s[4 * i] = static_cast<uint8_t>(i), s[4 * i + 1] = 3, s[4 * i + 2] = static_cast<uint8_t>(255 - i);
    s[4 * i + 3] = 255;
  }
  OverRows(s.data(), d.data(), 256, 1, 0, 0);
  EXPECT_EQ(s, d);
}

TEST(PixelRoutines, LerpEndsAndGreyWeightLimits) {
  std::vector<uint8_t> s(64), d(64);
  std::mt19937 rng(3);
  FillRandom(s, rng);
  FillRandom(d, rng);
  std::vector<uint8_t> r = d;
  LerpRows(s.data(), r.data(), 16, 1, 0, 0, 0);
  EXPECT_EQ(d, r);
  // r still equals d here, so this starts from the same destination. Full weight is 256, not 255,
  // and must give the source exactly.
  LerpRows(s.data(), r.data(), 16, 1, 0, 0, 256);
  EXPECT_EQ(s, r);

  const int32_t weights[5] = {300, -5, 255, 0, 1000};
  std::vector<uint8_t> zero(20, 0), out(20);
  // On a zero source the output is the clamped weight itself.
  AddGreyRow(zero.data(), out.data(), 5, weights);
  const uint8_t expect[5] = {255, 0, 255, 0, 255};
  for (int i = 0; i < 5; ++i)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(expect[i], out[4 * i + c]) << i;
}

TEST(PixelRoutines, PremultiplyRoundsAndUnpremultiplyTruncates) {
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      // The expected value is the nearest integer. An exact half cannot occur, since 2 x c x a is
      // even and 255 times an odd number is odd, so the treatment of ties does not matter.
      ASSERT_EQ(static_cast<int>(std::lround(c * a / 255.0)), px::Premultiply(static_cast<uint8_t>(c), static_cast<uint8_t>(a)))
          << c << " " << a;
      // Alpha 0 would divide by zero in the expected value.
      if (a > 0 && a < 255) {
        // A colour above its alpha is limited: 200 at alpha 100 gives 510 and must come out as
        // 255.
        ASSERT_EQ(std::min(255, c * 255 / a), px::Unpremultiply(static_cast<uint8_t>(c), static_cast<uint8_t>(a)));
      }
    }
  }
  // A premultiplied opaque or transparent pixel goes through both unchanged.
  uint32_t px4[4] = {0xFF102030u, 0, 0x80402010u, 0x00000000u};
  uint32_t out[4];
  PremultiplyRow(px4, out, 4);
  EXPECT_EQ(0xFF102030u, out[0]);
  EXPECT_EQ(0x80201008u, out[2]);
  // Done in place. The round trip loses a step: 0x40 became 0x20 and comes back as 0x3F.
  UnpremultiplyRow(out, out, 4);
  EXPECT_EQ(0x803F1F0Fu, out[2]);  // 0x20 x 255 / 128 = 63 (truncated)
}

TEST(PixelRoutines, RowCopiesBetweenDepthsAndColumnFill) {
  std::vector<uint8_t> rgb(3 * 11 + 5);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 13);
  // The 0x55 filling shows that the copy itself writes the alpha of 255.
  std::vector<uint8_t> bgra(4 * 11, 0x55), back(3 * 11);
  Copy24To32Row(rgb.data(), bgra.data(), 11);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(0, std::memcmp(&rgb[3 * i], &bgra[4 * i], 3));
    EXPECT_EQ(255, bgra[4 * i + 3]);
  }
  Copy32To24Row(bgra.data(), back.data(), 11);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), rgb.begin()));

  uint32_t column[5 * 3] = {};
  // The step is 12 bytes, one row of three pixels. The fill starts in the middle column, so a
  // wrong step would hit the zero columns beside it.
  FillColumn(column + 1, 0xDEADBEEFu, 5, 12);
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(0u, column[3 * y]);
    EXPECT_EQ(0xDEADBEEFu, column[3 * y + 1]);
    EXPECT_EQ(0u, column[3 * y + 2]);
  }
}

TEST(PixelRoutines, GradientRampShapes) {
  int16_t ramp[256 * 4];
  const float black[4] = {0, 0, 0, 255}, white[4] = {255, 255, 255, 255};
  BuildGradientRamp(ramp, 256, black, white, 0, 0);
  for (int i = 0; i < 256; ++i) {
    // Ramp entries hold the channel value times 128. White gives 255 x 128 = 32640, which still
    // fits a signed 16-bit entry.
    ASSERT_EQ(i * 128, ramp[4 * i]) << i;
    ASSERT_EQ(i * 128, ramp[4 * i + 2]);
    ASSERT_EQ(255 * 128, ramp[4 * i + 3]);
  }
  BuildGradientRamp(ramp, 256, black, white, 0, 1);
  EXPECT_NEAR(18456, ramp[4 * 128], 1);  // (t (2 - t))^2 at t = 128/255
  EXPECT_EQ(0, ramp[0]);
  EXPECT_EQ(32640, ramp[4 * 255]);

  // Shapes keep the ends; positive shapes start slowly, negative ones quickly.
  struct TShape {
    float Shape;
    int Flags;
    bool Below;  // the middle lies below the straight line
  };
  for (const TShape& c : {TShape{0.5f, 0, true}, TShape{-0.5f, 0, false}, TShape{1, 2, true}, TShape{-1, 2, false}}) {
    float t[256];
    ShapeRampPositions(t, 256, c.Shape, c.Flags);
    EXPECT_NEAR(0, t[0], 1e-6);
    EXPECT_NEAR(1, t[255], 1e-6);
    EXPECT_EQ(c.Below, t[128] < 128.0f / 255) << c.Shape << " " << c.Flags;
    // A shaped ramp must never run backwards.
    for (int i = 1; i < 256; ++i) ASSERT_GE(t[i], t[i - 1]);
  }

  // A shade ramp brightened past white and darkened below black is not clamped here,
  // only limited to the 16-bit range; alpha stays what it was.
  const float from[4] = {-40, 10, 250, 128}, to[4] = {48, 98, 338, 128};
  BuildGradientRamp(ramp, 256, from, to, 0, 0);
  EXPECT_EQ(-40 * 128, ramp[0]);
  // The third channel ends at 338 x 128 = 43264, beyond the 16-bit range, and stops at 32767.
  EXPECT_EQ(32767, ramp[4 * 255 + 2]);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(128 * 128, ramp[4 * i + 3]);
}

}  // namespace
}  // namespace vantor
