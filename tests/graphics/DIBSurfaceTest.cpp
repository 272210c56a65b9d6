// The pixel side of bitmaps over plain memory: fills and their weights, pixel modes,
// clip and origin, copies and blends between bitmaps. Buffers carry guard bytes around
// the pixels so that any write outside them shows.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/DIBSurface.h"

namespace vantor {
namespace {

constexpr uint8_t kGuard = 0xA7;

// Pixel memory with guard bytes before and after, filled with a reproducible pattern.
struct TBuffer {
  TBuffer(int w, int h, int bits, uint32_t seed = 1) : Width(w), Height(h), Bits(bits) {
    Stride = static_cast<int>(DIBWidthBytes(w, bits));
    Memory.assign(static_cast<size_t>(Stride) * h + 64, kGuard);
    std::mt19937 rng(seed);
    for (int i = 0; i < Stride * h; ++i) Pixels()[i] = static_cast<uint8_t>(rng());
    View.Attach(Pixels(), w, h, bits, Stride);
  }
  uint8_t* Pixels() { return Memory.data() + 32; }
  uint8_t* At(int x, int y) { return Pixels() + y * Stride + x * (Bits / 8); }
  TDIBColor Color(int x, int y) {
    TDIBColor c = 0;
    std::memcpy(&c, At(x, y), Bits / 8);
    return c;
  }
  bool GuardsIntact() const {
    for (int i = 0; i < 32; ++i)
      if (Memory[i] != kGuard || Memory[Memory.size() - 1 - i] != kGuard) return false;
    return true;
  }
  int Width, Height, Bits, Stride;
  std::vector<uint8_t> Memory;
  TDIBView View;
};

uint8_t B(TDIBColor c, int i) { return static_cast<uint8_t>(c >> (8 * i)); }

// The documented per-pixel result of a fill, written out independently of the kernels.
TDIBColor ExpectedFill(TDIBColor d, TDIBColor c, int w, int bits, TPixelMode mode, int channel) {
  const int n = bits / 8;
  w = std::min(w, 256);
  TDIBColor out = d;
  for (int i = 0; i < n; ++i) {
    const int dv = B(d, i), cv = B(c, i);
    int v = dv;
    switch (mode) {
      case pmNormal:
        if (w >= 256) v = cv;
        else if (bits == 24) v = dv * (256 - w) / 256 + cv * w / 256;
        else v = (dv * (256 - w) + cv * w) / 256;
        break;
      case pmAdd: v = std::min(255, dv + cv * w / 256); break;
      case pmSubtract: v = std::max(0, dv - cv * w / 256); break;
      case pmChannel:
        if (i != channel) break;
        if (bits == 24) v = dv * (256 - w) / 256 + cv * w / 256;
        else v = (dv * (256 - w) + cv * w) / 256;
        break;
    }
    out = (out & ~(0xFFu << (8 * i))) | (static_cast<TDIBColor>(v) << (8 * i));
  }
  return out;
}

TEST(DIBSurface, FillRectWeightsModesAndClipping) {
  const TPixelMode modes[] = {pmNormal, pmAdd, pmSubtract, pmChannel};
  for (int bits : {24, 32})
    for (TPixelMode mode : modes)
      for (int weight : {-5, 0, 1, 77, 128, 255, 256, 1000}) {
        SCOPED_TRACE(testing::Message() << bits << " bits, mode " << mode << ", weight " << weight);
        TBuffer buf(23, 6, bits, static_cast<uint32_t>(weight + 7 * mode + bits));
        const std::vector<uint8_t> before = buf.Memory;
        buf.View.SetPixelMode(mode);
        buf.View.SetChannelIndex(bits == 24 ? 1 : 3);
        buf.View.SetClipRect({2, 1, 21, 5});
        const TDIBColor color = 0x80C0407Fu;
        buf.View.FillRect({-100, -100, 1000, 4}, color, weight);
        TBuffer ref(23, 6, bits, static_cast<uint32_t>(weight + 7 * mode + bits));
        for (int y = 0; y < 6; ++y)
          for (int x = 0; x < 23; ++x) {
            const bool inside = x >= 2 && x < 21 && y >= 1 && y < 4 && weight > 0;
            const TDIBColor d = ref.Color(x, y);
            const TDIBColor expect = inside ? ExpectedFill(d, color, weight, bits, mode, bits == 24 ? 1 : 3) : d;
            ASSERT_EQ(expect, buf.Color(x, y)) << x << "," << y;
          }
        EXPECT_TRUE(buf.GuardsIntact());
        // Padding bytes at the end of 24-bit rows are never touched.
        if (bits == 24) {
          for (int y = 0; y < 6; ++y)
            EXPECT_EQ(before[32 + y * buf.Stride + 69], buf.Memory[32 + y * buf.Stride + 69]);
        }
      }
}

TEST(DIBSurface, FillAtFullWeightStoresAlphaUnchangedAndHalfWeightBlendsIt) {
  TBuffer buf(4, 3, 32);
  buf.View.FillRect({0, 0, 4, 3}, 0x00000000u, 256);
  buf.View.FillRect({0, 0, 1, 3}, 0x12345678u, 256);  // a one-pixel-wide column
  EXPECT_EQ(0x12345678u, buf.Color(0, 2));
  EXPECT_EQ(0u, buf.Color(1, 2));
  buf.View.FillRect({1, 0, 4, 3}, 0xFF000000u, 128);
  EXPECT_EQ(0x7F000000u, buf.Color(2, 1)) << "(0 x 128 + 255 x 128) / 256";
}

TEST(DIBSurface, PixelAccessorsFollowTheMode) {
  struct TCase {
    TPixelMode Mode;
    int Weight;  // 0: the set accessor
    TDIBColor Expect;
  };
  // Destination 0x40804020 and colour 0xC0A06010 in every case.
  const TCase cases[] = {
      {pmNormal, 0, 0xC0A06010u},  {pmNormal, 128, 0x80905018u},
      {pmAdd, 0, 0xFFFFA030u},     {pmAdd, 128, 0xA0D07028u},
      {pmSubtract, 0, 0x00000010u}, {pmSubtract, 128, 0x00301018u},
      {pmChannel, 0, 0x40A04020u},  {pmChannel, 128, 0x40904020u},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " weight " << c.Weight);
    TBuffer buf(2, 1, 32);
    const TDIBColor d = 0x40804020u;
    std::memcpy(buf.At(0, 0), &d, 4);
    buf.View.SetPixelMode(c.Mode);
    buf.View.SetChannelIndex(2);
    if (c.Weight)
      buf.View.BlendPixel(0, 0, c.Weight, 0xC0A06010u);
    else
      buf.View.SetPixel(0, 0, 0xC0A06010u);
    EXPECT_EQ(c.Expect, buf.Color(0, 0));
    EXPECT_EQ(c.Expect, buf.View.GetPixel(0, 0));
  }
  // 24-bit accessors touch three bytes only; everything is clipped.
  TBuffer rgb(3, 1, 24);
  std::memset(rgb.Pixels(), 0, 12);
  rgb.View.SetPixel(1, 0, 0xFFFFFFFFu);
  EXPECT_EQ(0xFFFFFFu, rgb.Color(1, 0));
  EXPECT_EQ(0u, rgb.Color(2, 0));
  rgb.View.SetClipRect({0, 0, 1, 1});
  rgb.View.SetPixel(2, 0, 0x123456u);
  rgb.View.BlendPixel(-1, 0, 256, 0x123456u);
  EXPECT_EQ(0u, rgb.Color(2, 0));
  EXPECT_EQ(0u, rgb.View.GetPixel(7, 0)) << "outside the storage reads 0";
  EXPECT_TRUE(rgb.GuardsIntact());
}

TEST(DIBSurface, OriginMovesCoordinatesAndTheClipKeepsItsPlace) {
  TBuffer buf(10, 8, 32);
  TDIBView& v = buf.View;
  EXPECT_EQ(TRect(0, 0, 10, 8), v.GetClipRect());
  v.SetClipRect({2, 2, 6, 6});
  v.MoveOrigin(3, 1);
  EXPECT_EQ(TRect(-1, 1, 3, 5), v.GetClipRect()) << "same storage pixels, origin-relative";
  v.FillRect({0, 0, 1, 2}, 0xDEADBEEFu);  // row 0 lies above the clip
  EXPECT_EQ(0xDEADBEEFu, buf.Color(3, 2));
  EXPECT_NE(0xDEADBEEFu, buf.Color(3, 1));
  EXPECT_EQ(buf.At(3, 1), v.PixelAddress(0, 0));
  v.ResetClip();
  EXPECT_EQ(TRect(-3, -1, 7, 7), v.GetClipRect());
  v.MoveOrigin(-3, -1);
  EXPECT_FALSE(v.IntersectClipRect({20, 20, 30, 30}));
  EXPECT_TRUE(v.IsClipEmpty());
  v.ResetClip();
  v.SetClipRect({-50, -50, 50, 50});
  EXPECT_EQ(TRect(0, 0, 10, 8), v.GetClipRect()) << "the clip never leaves the storage";
  TRect r{5, 5, 20, 20};
  EXPECT_TRUE(v.ClipToBitmap(r));
  EXPECT_EQ(TRect(5, 5, 10, 8), r);
}

TEST(DIBSurface, FrameBandsNeverOverlapAndBevelLines) {
  // Half-weight frames on a black bitmap: a pixel blended twice would come out brighter.
  for (int thickness : {1, 2, 3, 10}) {
    TBuffer buf(9, 7, 32);
    buf.View.FillRect({0, 0, 9, 7}, 0, 256);
    buf.View.FrameRect({1, 1, 8, 6}, 0xFFFFFFFFu, thickness, 128);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) {
        const bool inRect = x >= 1 && x < 8 && y >= 1 && y < 6;
        const bool band = inRect && (x < 1 + thickness || x >= 8 - thickness || y < 1 + thickness || y >= 6 - thickness);
        ASSERT_EQ(band ? 0x7F7F7F7Fu : 0u, buf.Color(x, y)) << thickness << ": " << x << "," << y;
      }
  }
  TBuffer buf(4, 3, 32);
  buf.View.FillRect({0, 0, 4, 3}, 0, 256);
  buf.View.Bevel({0, 0, 4, 3}, 0xFFFFFFFFu, 256, 0xFF000001u);
  const TDIBColor L = 0xFFFFFFFFu, D = 0xFF000001u;
  const TDIBColor expect[3][4] = {{L, L, L, D}, {L, 0, 0, D}, {D, D, D, D}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(expect[y][x], buf.Color(x, y)) << x << "," << y;
}

TEST(DIBSurface, DrawOnConvertsDepthsAndClips) {
  // 24 to 32: alpha 255 over the whole target area.
  TBuffer rgb(5, 4, 24, 3), argb(6, 5, 32, 4);
  argb.View.FillRect({0, 0, 6, 5}, 0x11223344u, 256);
  rgb.View.DrawOn(argb.View, 1, 1, {0, 0, 5, 4});
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && y >= 1;
      const TDIBColor expect = inside ? (rgb.Color(x - 1, y - 1) | 0xFF000000u) : 0x11223344u;
      ASSERT_EQ(expect, argb.Color(x, y)) << x << "," << y;
    }
  // 32 to 24 drops alpha; a target clip left of and above the target position advances
  // the source's left and top.
  TBuffer back(5, 4, 24, 5);
  const std::vector<uint8_t> saved = back.Memory;
  back.View.SetClipRect({2, 1, 5, 4});
  argb.View.DrawOn(back.View, 0, 0, {0, 0, 6, 5});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      TDIBColor old = 0;
      std::memcpy(&old, &saved[32 + y * back.Stride + 3 * x], 3);
      const TDIBColor expect = (x >= 2 && y >= 1) ? (argb.Color(x, y) & 0xFFFFFFu) : old;
      ASSERT_EQ(expect, back.Color(x, y)) << x << "," << y;
    }
  EXPECT_TRUE(back.GuardsIntact());
  // A source rectangle beyond the source storage is cut to it, the target moving along.
  TBuffer wide(12, 9, 32, 6);
  const std::vector<uint8_t> wideBefore = wide.Memory;
  argb.View.DrawOn(wide.View, 0, 0, {-3, -2, 100, 100});
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) {
      TDIBColor old;
      std::memcpy(&old, &wideBefore[32 + y * wide.Stride + 4 * x], 4);
      const bool inside = x >= 3 && x < 9 && y >= 2 && y < 7;
      ASSERT_EQ(inside ? argb.Color(x - 3, y - 2) : old, wide.Color(x, y)) << x << "," << y;
    }
  EXPECT_TRUE(wide.GuardsIntact());
  // An 8-bit source goes through its colour table.
  TColorTable table{};
  table[3] = TRGBQuad{1, 2, 3, 0};
  std::vector<uint8_t> indices(4, 3);
  TDIBView pal;
  pal.Attach(indices.data(), 2, 1, 8, 4, nullptr, table.data());
  pal.DrawOn(argb.View, 0, 0, {0, 0, 2, 1});
  EXPECT_EQ(0xFF030201u, argb.Color(1, 0));
}

TEST(DIBSurface, BottomUpCallerMemoryWithNegativeStride) {
  // A host's 24-bit rows without padding, bottom row first: the view starts at the last
  // row and steps back, so row 0 of the view is the top of the picture.
  const int w = 3, h = 2;
  std::vector<uint8_t> host(3 * w * h + 8, kGuard);
  TDIBView view;
  view.Attach(host.data() + 4 + 3 * w * (h - 1), w, h, 24, -3 * w);
  TBuffer src(3, 2, 32, 9);
  src.View.DrawOn(view, 0, 0, {0, 0, 3, 2});
  for (int x = 0; x < w; ++x) {
    EXPECT_EQ(0, std::memcmp(src.At(x, 0), &host[4 + 3 * w + 3 * x], 3)) << "top row stored last";
    EXPECT_EQ(0, std::memcmp(src.At(x, 1), &host[4 + 3 * x], 3));
  }
  EXPECT_EQ(kGuard, host[3]);
  EXPECT_EQ(kGuard, host[4 + 3 * w * h]);
}

TEST(DIBSurface, AlphaBlendOnWeights) {
  const TDIBColor src = 0x80402010u, dst = 0xFF808080u;
  struct TCase {
    int Weight;
    TDIBColor Expect;
  };
  const TCase cases[] = {
      // s + (d + 1) x (255 - 128) / 256 per channel, alpha included: s + 63, 0x80 + 127.
      {256, 0xFF7F5F4Fu},
      // s x 128 / 256 first: 0x40201008, then over with alpha 0x40: s' + 96, 0x40 + 191.
      {128, 0xFF807068u},
      // d + (s - d) x 128 / 256 in every channel, alpha ignored as a factor.
      {-128, 0xBF605048u},
      {0, 0xFF808080u},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Weight);
    TBuffer s(1, 1, 32), d(1, 1, 32);
    std::memcpy(s.At(0, 0), &src, 4);
    std::memcpy(d.At(0, 0), &dst, 4);
    s.View.AlphaBlendOn(d.View, 0, 0, {0, 0, 1, 1}, c.Weight);
    EXPECT_EQ(c.Expect, d.Color(0, 0));
  }
}

TEST(DIBSurface, CopyWithBorderReplicatesOrZeroes) {
  TBuffer src(2, 2, 32);
  const TDIBColor px[4] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) std::memcpy(src.At(i % 2, i / 2), &px[i], 4);
  for (bool replicate : {true, false}) {
    TBuffer dst(5, 4, 32);
    dst.View.FillRect({0, 0, 5, 4}, 9, 256);
    src.View.CopyWithBorder(dst.View, 0, 0, {1, 1, 2, 1}, {0, 0, 2, 2}, replicate);
    const TDIBColor r[4][5] = {{1, 1, 2, 2, 2}, {1, 1, 2, 2, 2}, {3, 3, 4, 4, 4}, {3, 3, 4, 4, 4}};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        const bool border = x == 0 || y == 0 || x >= 3 || y == 3;
        const TDIBColor expect = (border && !replicate) ? 0 : r[y][x];
        ASSERT_EQ(expect, dst.Color(x, y)) << replicate << " " << x << "," << y;
      }
  }
}

TEST(DIBSurface, AreaOperations) {
  // MultiplyRect on 24 bits: the factor x 256 halved below 256 with the shift lowered.
  TBuffer rgb(2, 1, 24);
  const uint8_t start[6] = {10, 100, 200, 1, 128, 255};
  std::memcpy(rgb.Pixels(), start, 6);
  rgb.View.MultiplyRect({0, 0, 2, 1}, 2.0f);
  const uint8_t doubled[6] = {20, 200, 255, 2, 255, 255};
  EXPECT_EQ(0, std::memcmp(doubled, rgb.Pixels(), 6));
  rgb.View.MultiplyRect({0, 0, 2, 1}, 0.5f);
  const uint8_t halved[6] = {10, 100, 127, 1, 127, 127};
  EXPECT_EQ(0, std::memcmp(halved, rgb.Pixels(), 6));

  // ScaleRect and MultiplyRect on 32 bits scale alpha too.
  TBuffer argb(1, 1, 32);
  const TDIBColor c = 0x80FF4020u;
  std::memcpy(argb.Pixels(), &c, 4);
  argb.View.MultiplyRect({0, 0, 1, 1}, 0.5f);
  EXPECT_EQ(0x407F2010u, argb.Color(0, 0));

  // SetOpaque, premultiply and back.
  argb.View.SetOpaque({0, 0, 1, 1});
  EXPECT_EQ(0xFF7F2010u, argb.Color(0, 0));

  // A 3 x 3 box over a 4 x 4 area averages into the 2 x 2 region at anchor (1, 1).
  TBuffer box(4, 4, 32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const TDIBColor v = static_cast<TDIBColor>(x + 4 * y) * 0x01010101u;
      std::memcpy(box.At(x, y), &v, 4);
    }
  box.View.BoxBlur({0, 0, 4, 4}, 3, 3, 1, 1);
  EXPECT_EQ(0u, box.Color(0, 0)) << "outside the region";
  EXPECT_EQ(5u * 0x01010101u, box.Color(1, 1));
  EXPECT_EQ(10u * 0x01010101u, box.Color(2, 2));
  box.View.BoxBlur({0, 0, 5, 4}, 3, 3, 1, 1);  // larger than the bitmap: nothing
  EXPECT_EQ(5u * 0x01010101u, box.Color(1, 1));

  // Bounds of what is not fully transparent.
  TBuffer trim(6, 5, 32);
  trim.View.FillRect({0, 0, 6, 5}, 0, 256);
  EXPECT_TRUE(trim.View.NonZeroBounds().IsEmpty());
  trim.View.SetPixel(1, 3, 0x01000000u);
  trim.View.SetPixel(4, 2, 1);
  EXPECT_EQ(TRect(1, 2, 5, 4), trim.View.NonZeroBounds());
}

}  // namespace
}  // namespace vantor
