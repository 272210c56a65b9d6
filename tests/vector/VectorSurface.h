// Surfaces for the primitive tests: plain 32-bit pixels, and a weight map whose accessors
// record the weight each pixel received instead of blending (a set counts as 256). A fill
// of colour 256 at full weight writes the same value, so spans filled as rectangles read
// back like pixels that went through the accessor.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/DIBSurface.h"

namespace vantor::testvec {

class TPixels {
 public:
  TPixels(int W, int H, uint32_t Fill = 0) : Pixels(static_cast<size_t>(W) * H, Fill), View(Pixels.data(), W, H, 32, W * 4) {}
  uint32_t At(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * View.Width() + X]; }
  int Byte(int X, int Y, int K) const { return (At(X, Y) >> (8 * K)) & 255; }
  std::vector<uint32_t> Pixels;
  TDIBView View;
};

inline constexpr uint32_t kFull = 256;  // the colour a weight map is drawn in

class TWeightMap : public TPixels {
 public:
  TWeightMap(int W, int H) : TPixels(W, H) {
    View.BlendPixelProc = [](TDIBSurface& S, int X, int Y, int Weight, TDIBColor) {
      *reinterpret_cast<uint32_t*>(S.PixelAddress(X, Y)) = static_cast<uint32_t>(Weight);
    };
    View.SetPixelProc = [](TDIBSurface& S, int X, int Y, TDIBColor) {
      *reinterpret_cast<uint32_t*>(S.PixelAddress(X, Y)) = kFull;
    };
  }
  int W(int X, int Y) const { return static_cast<int>(At(X, Y)); }
};

// Coverage of a disc (or ring with inner radius r > 1) at squared distance d2, as the edges
// are defined: one-pixel ramps ending at the radius.
inline double DiscCoverage(double D2, double R, double r) {
  double outer = std::clamp((R * R - D2) * 0.5 / R, 0.0, 1.0);
  if (r > 1) {
    const double ri = std::max(r - 1, 1.0 / 1024);
    outer *= std::clamp((D2 - ri * ri) * 0.5 / ri, 0.0, 1.0);
  }
  return outer;
}

}  // namespace vantor::testvec
