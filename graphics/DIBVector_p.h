// Row machinery shared by the primitives: the clipped bounding box of a circle or ellipse,
// float work rows (as long as the box is wide rounded up to 8, zeroed; shapes of the
// size of controls keep them in the object itself, so that a paint allocates nothing)
// and the application of integer weights through the bound accessors.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/DIBSurface.h"

namespace vantor::dibvec {

// Round to nearest with ties to even, limited to +-1e9 (NaN counts as -1e9).
int RoundHalfEven(double V);

// round(cx - rx - 0.5) + 1 .. round(cx + rx + 0.5) (exclusive), likewise vertically,
// intersected with the clip; empty when nothing is left.
TRect EllipseBox(const TDIBSurface& S, double CX, double CY, double RX, double RY);

class TWorkRows {
 public:
  TWorkRows(int Width, int Count);
  TWorkRows(const TWorkRows&) = delete;
  TWorkRows& operator=(const TWorkRows&) = delete;
  float* Data(int Row) { return Floats_ + static_cast<size_t>(Row) * Stride_; }
  // Row = (Start + i)^2, and Start + i.
  void SquaredOffsets(int Row, float Start);
  void Offsets(int Row, float Start);
  // Rounds Count floats of Row from First on to integer weights limited to Limit; returns
  // the weights of those entries.
  int32_t* ToWeights(int Row, int First, int Count, int Limit);

 private:
  static constexpr int kLocalFloats = 3072, kLocalWeights = 512;

  int Width_;
  int Stride_;
  float* Floats_;
  int32_t* Weights_;
  std::vector<float> HeapFloats_;  // larger shapes
  std::vector<int32_t> HeapWeights_;
  alignas(16) float LocalFloats_[kLocalFloats];
  alignas(16) int32_t LocalWeights_[kLocalWeights];
};

// Weights of 0 or less leave the pixel alone; with SetAbove255 a weight above 255 goes to
// the set accessor, else every weight (at most 256) goes to the blend accessor.
void ApplyWeights(TDIBSurface& S, int Y, int X0, int Count, const int32_t* W, TDIBColor Color, bool SetAbove255);

// An additive grey colour on 32 bits: the row routine adds c x w / 256 to every byte at
// once, which is what the add accessor would give pixel by pixel.
bool IsGreyAdd(const TDIBSurface& S, TDIBColor Color);
void AddGrey(TDIBSurface& S, int Y, int X0, int Count, int32_t* W, TDIBColor Color);

}  // namespace vantor::dibvec
