// Every primitive under a clip: inside the clip it gives exactly the pixels of the same
// drawing without one, outside it touches nothing, whatever the clip's size and the
// surface's origin (odd sizes, edges through the shape's middle, clips a pixel wide).
// And the row kernel that stands in for the normal 32-bit accessors gives their pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "graphics/DIBVector.h"
#include "graphics/PixelRoutines.h"
#include "graphics/PixelScalar.h"
#include "tests/vector/VectorSurface.h"

namespace vantor {
namespace {

using testvec::TPixels;

// Each entry draws only through the surface it is handed, so the same call can be replayed on
// surfaces that differ in clip, origin or accessors and the pixels compared.
struct TPrimitive {
  const char* Name;
  std::function<void(TDIBSurface&)> Draw;  // in origin-relative coordinates
};

// The shapes span about 40 units, so on the 60 x 60 surfaces an origin of -7,-3 pushes the
// leftmost parts of some off the edge, while 5,9 keeps them on it.
const TPrimitive kPrimitives[] = {
    {"disc", [](TDIBSurface& S) { FillDisc(S, 0xC0305070, 20.3f, 19.6f, 12.5f, 0, 0.9f); }},
    {"large disc", [](TDIBSurface& S) { FillDisc(S, 0xFF606468, 21.5f, 20.25f, 17, 0, 1); }},
    {"thin ring", [](TDIBSurface& S) { FillDisc(S, 0xFFFFFFFF, 20.7f, 21.1f, 19.5f, 16, 0.7f); }},
    {"soft ring", [](TDIBSurface& S) { FillSoftRing(S, 0xFF80C0FF, 19.5f, 20.5f, 15, 6, 0.8f, true); }},
    {"glow", [](TDIBSurface& S) { FillGlow(S, 0xFF3080FF, 22.0f, 21.0f, 18, 14, 0.6f, 1.5f); }},
    {"glow off the grid", [](TDIBSurface& S) { FillGlow(S, 0xA0FF8040, 19.37f, 20.81f, 16.6f, 3.2f, 1, -0.5f); }},
    {"glow from the centre", [](TDIBSurface& S) { FillGlow(S, 0xFFFFFFFF, 20.5f, 20.5f, 15, 0, 1, 16); }},
    {"ellipse glow", [](TDIBSurface& S) { FillEllipseGlow(S, 0xFF40FF40, 21, 18, 17, 0.6f, 0.8f, 3); }},
    {"line", [](TDIBSurface& S) { DrawLine(S, 0xFFFFFFFF, 0, 1, 1.2f, 21, 20.5f, 29, 6); }},
    {"angular ring",
     [](TDIBSurface& S) { FillAngularRing(S, 0xFFFFFFFF, 3, 0.1f, 0.2f, 1, 0.3f, arRipple, 0.5f, 16, 9, 20.5f, 20); }},
    {"round rect", [](TDIBSurface& S) { FillRoundRect(S, {3, 4, 38, 35}, 6, 0xFF204060, 256, true, false, true, true); }},
    {"round rect half weight",
     [](TDIBSurface& S) { FillRoundRect(S, {2, 5, 37, 33}, 7, 0xFFFFFFFF, 130, true, true, true, true); }},
    {"gradient round rect",
     [](TDIBSurface& S) {
       FillRoundRectGradient(S, {3, 2, 39, 37}, 6, 0xFF404448, 256, 0xFF2A2C30, true, true, false, true);
     }},
    {"gradient round rect, weight",
     [](TDIBSurface& S) {
       // At weight 180 of 256 the background still shows through, so a pixel blended twice at a
       // clip edge would differ; at full weight a second blend could go unnoticed.
       FillRoundRectGradient(S, {1, 3, 36, 38}, 5, 0xFF90A0B0, 180, 0xFF102030, true, true, true, true);
     }},
    {"framed round rect",
     [](TDIBSurface& S) { FrameRoundRect(S, {3, 4, 38, 36}, 6, 0xFF101010, 200, 1, true, true, true, false); }},
    {"thick frame", [](TDIBSurface& S) { FrameRoundRect(S, {2, 2, 37, 39}, 5, 0xFFE0E0E0, 256, 7, true, true, true, true); }},
    {"gradient", [](TDIBSurface& S) { GradientFill(S, {1, 2, 38, 37}, 0xFF000000, gfFromAbove, 256, 0xFFB0D0F0); }},
    {"gradient, weight", [](TDIBSurface& S) { GradientFill(S, {0, 3, 33, 40}, 0xFF203040, gfSquared, 77, 0xFFF0E0D0); }},
};

// A background that every blend changes differently.
void Noise(TPixels& P) {
  // The fixed seed is essential: every call paints the same picture, and the tests rely on that
  // for equal starting surfaces and for rebuilding the background later.
  std::mt19937 rng(5);
  for (uint32_t& p : P.Pixels) p = static_cast<uint32_t>(rng()) | 0xFF000000u;
}

TEST(ClippedDrawing, EqualsTheUnclippedDrawingInsideTheClipAndNothingOutside) {
  // Clips in the drawing's coordinates: through the middle, one pixel wide or high, on
  // corners and edges, and past the surface.
  const TRect clips[] = {{13, 11, 29, 26}, {20, 0, 21, 40}, {0, 19, 40, 20}, {0, 0, 7, 9},    {31, 30, 60, 60},
                         {5, 27, 38, 31},  {-9, -9, 3, 50}, {17, 17, 18, 18}, {9, 3, 32, 38}, {2, 33, 37, 40}};
  const int origins[][2] = {{0, 0}, {-7, -3}, {5, 9}};
  for (const TPrimitive& p : kPrimitives)
    for (const auto& o : origins)
      for (const TRect& clip : clips) {
        // Both surfaces are made anew for each combination, since a draw changes the pixels that
        // the next one would blend with.
        TPixels whole(60, 60), part(60, 60);
        Noise(whole);
        Noise(part);
        whole.View.MoveOrigin(o[0], o[1]);
        part.View.MoveOrigin(o[0], o[1]);
        part.View.SetClipRect(clip);
        // Read back from the surface rather than taken from clip, because some clips reach past
        // the surface. The check after the draw and the inside test both go by this rectangle.
        const TRect shown = part.View.GetClipRect();
        p.Draw(whole.View);
        p.Draw(part.View);
        EXPECT_EQ(part.View.GetClipRect(), shown) << p.Name << ": the clip comes back";
        // The part surface has been drawn on by now, so the untouched background is generated
        // again from the same seed.
        const std::vector<uint32_t> before = [] {
          TPixels n(60, 60);
          Noise(n);
          return n.Pixels;
        }();
        int differ = 0;
        for (int y = 0; y < 60; ++y)
          for (int x = 0; x < 60; ++x) {
            // From surface pixels back to drawing coordinates: with an origin of -7, pixel 0 is
            // drawing column 7. The clip is compared in these coordinates, the pixels are read in
            // the surface's.
            const int lx = x - o[0], ly = y - o[1];
            const bool inside = lx >= shown.Left && lx < shown.Right && ly >= shown.Top && ly < shown.Bottom;
            const uint32_t want = inside ? whole.At(x, y) : before[static_cast<size_t>(y) * 60 + x];
            // The counter advances only on a mismatch, so a combination reports its first three
            // wrong pixels and stays quiet about the rest.
            if (part.At(x, y) != want && differ++ < 3)
              ADD_FAILURE() << p.Name << " origin " << o[0] << "," << o[1] << " clip " << clip.Left << ","
                            << clip.Top << "-" << clip.Right << "," << clip.Bottom << ": pixel " << lx << "," << ly;
          }
      }
}

// The blend of one pixel as the accessors define it.
void LerpPixel(uint8_t* P, int W, TDIBColor C) {
  // Byte k of the pixel takes bits 8k to 8k + 7 of the colour, so the lowest colour byte goes to
  // the first address and the fourth byte is blended like the others.
  for (int k = 0; k < 4; ++k) P[k] = px::Lerp(P[k], static_cast<uint8_t>(C >> (8 * k)), W);
}

TEST(BlendWeightsRow, BlendsSetsAndSkipsAsTheAccessorsWould) {
  std::mt19937 rng(9);
  // Every weight from below 0 to past a set, at every offset of a row of odd length.
  for (int length : {1, 2, 3, 7, 16, 33}) {
    for (int n = 0; n < 40; ++n) {
      std::vector<uint32_t> row(length), want(length);
      std::vector<int32_t> w(length);
      for (int i = 0; i < length; ++i) {
        // Both rows start equal, so a pixel with a weight of 0 or less must come out unchanged.
        row[i] = want[i] = static_cast<uint32_t>(rng());
        // Gives -20 to 319: up to 0 skips, 1 to 256 blends, 257 and above sets. The cast comes
        // before the subtraction, which would otherwise wrap in unsigned arithmetic.
        w[i] = static_cast<int>(rng() % 340) - 20;
      }
      const TDIBColor c = static_cast<TDIBColor>(rng());
      for (int i = 0; i < length; ++i) {
        // A weight of exactly 256 still goes through the blend; the plain store begins at 257.
        if (w[i] > 256)
          want[i] = c;
        else if (w[i] > 0)
          LerpPixel(reinterpret_cast<uint8_t*>(&want[i]), w[i], c);
      }
      BlendWeightsRow(row.data(), length, w.data(), c);
      ASSERT_EQ(row, want) << "length " << length << " row " << n;
    }
  }
}

TEST(ClippedDrawing, TheRowKernelGivesThePixelsOfTheAccessors) {
  for (const TPrimitive& p : kPrimitives) {
    TPixels kernel(60, 60), accessors(60, 60);
    Noise(kernel);
    Noise(accessors);
    // Guards the comparison: if this surface did not qualify as having normal accessors, both
    // drawings could take the same path and agree without testing the kernel.
    ASSERT_TRUE(kernel.View.NormalAccessors32());
    // Replacing the accessors is what takes this surface off the kernel path, as the check below
    // confirms. The blend is the same LerpPixel that the weights test uses as its reference.
    accessors.View.BlendPixelProc = [](TDIBSurface& S, int X, int Y, int W, TDIBColor C) {
      LerpPixel(S.PixelAddress(X, Y), W, C);
    };
    accessors.View.SetPixelProc = [](TDIBSurface& S, int X, int Y, TDIBColor C) {
      std::memcpy(S.PixelAddress(X, Y), &C, 4);
    };
    ASSERT_FALSE(accessors.View.NormalAccessors32());
    p.Draw(kernel.View);
    p.Draw(accessors.View);
    // Compares the whole surface, so stray writes outside the shape count too, and a failure still
    // lets the remaining primitives run.
    EXPECT_EQ(kernel.Pixels, accessors.Pixels) << p.Name;
  }
}

}  // namespace
}  // namespace vantor
