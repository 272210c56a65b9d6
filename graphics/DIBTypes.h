// Small types of the bitmap cores. TRect is the framework's rectangle (left, top, right,
// bottom; right and bottom exclusive); until that header is in this tree a stand-in with
// the same layout and members.
#pragma once

#include <cstdint>

namespace vantor {

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(int32_t l, int32_t t, int32_t r, int32_t b) : Left(l), Top(t), Right(r), Bottom(b) {}
  constexpr bool operator==(const TRect&) const = default;
  constexpr int32_t Width() const { return Right - Left; }
  constexpr int32_t Height() const { return Bottom - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr TRect Offset(int32_t dx, int32_t dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
};

constexpr TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{a.Left > b.Left ? a.Left : b.Left, a.Top > b.Top ? a.Top : b.Top,
          a.Right < b.Right ? a.Right : b.Right, a.Bottom < b.Bottom ? a.Bottom : b.Bottom};
  return r.IsEmpty() ? TRect{} : r;
}

// How the set and blend accessors write a pixel.
enum TPixelMode : int { pmNormal = 0, pmAdd = 1, pmSubtract = 2, pmChannel = 3 };

}  // namespace vantor
