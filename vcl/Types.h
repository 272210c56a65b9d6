// Small value types shared by the framework: points, rectangles, sizes and the set
// type that stands for the framework's "set of enumeration" types.
//
// TRect and TPoint have the layout of the system's RECT and POINT (32-bit fields in
// the same order), so they can be handed to system calls through AsRECT/AsPOINT.
// Rectangles are left, top, right, bottom; right and bottom are exclusive.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace vcl {

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(int32_t x, int32_t y) : X(x), Y(y) {}
  constexpr bool operator==(const TPoint&) const = default;
  constexpr TPoint operator+(TPoint o) const { return {X + o.X, Y + o.Y}; }
  constexpr TPoint operator-(TPoint o) const { return {X - o.X, Y - o.Y}; }
};

struct TSize {
  int32_t cx = 0;
  int32_t cy = 0;
  constexpr bool operator==(const TSize&) const = default;
};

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
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  constexpr TRect Offset(int32_t dx, int32_t dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
  constexpr TRect Offset(TPoint d) const { return Offset(d.X, d.Y); }
  constexpr TRect Inflate(int32_t dx, int32_t dy) const { return {Left - dx, Top - dy, Right + dx, Bottom + dy}; }
};

// Bounds form: left, top, width, height.
constexpr TRect Bounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  return {left, top, left + width, top + height};
}
// Intersection; an empty result is (0, 0, 0, 0).
constexpr TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{a.Left > b.Left ? a.Left : b.Left, a.Top > b.Top ? a.Top : b.Top,
          a.Right < b.Right ? a.Right : b.Right, a.Bottom < b.Bottom ? a.Bottom : b.Bottom};
  return r.IsEmpty() ? TRect{} : r;
}
// Union of the two rectangles; an empty rectangle does not count.
constexpr TRect Union(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {a.Left < b.Left ? a.Left : b.Left, a.Top < b.Top ? a.Top : b.Top,
          a.Right > b.Right ? a.Right : b.Right, a.Bottom > b.Bottom ? a.Bottom : b.Bottom};
}

// (M * N) / D rounded to the nearest integer, halves away from zero, in 64 bits; the
// system's MulDiv answers -1 for D = 0 and so does this.
constexpr int32_t MulDiv(int32_t n, int32_t m, int32_t d) {
  if (d == 0) return -1;
  int64_t p = static_cast<int64_t>(n) * m;
  bool neg = (p < 0) != (d < 0);
  uint64_t ap = static_cast<uint64_t>(p < 0 ? -p : p);
  uint64_t ad = static_cast<uint64_t>(d < 0 ? -static_cast<int64_t>(d) : d);
  uint64_t q = (ap + ad / 2) / ad;
  return static_cast<int32_t>(neg ? -static_cast<int64_t>(q) : static_cast<int64_t>(q));
}

// A set of the members of an enumeration with at most 64 members, stored as a bit
// mask in which member n is bit n.
template <class E>
class TSet {
  static_assert(std::is_enum_v<E>, "TSet holds enumeration members");

 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> members) {
    for (E e : members) bits_ |= Bit(e);
  }
  static constexpr TSet FromMask(uint64_t mask) {
    TSet s;
    s.bits_ = mask;
    return s;
  }
  constexpr uint64_t Mask() const { return bits_; }

  constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TSet& Include(E e) {
    bits_ |= Bit(e);
    return *this;
  }
  constexpr TSet& Exclude(E e) {
    bits_ &= ~Bit(e);
    return *this;
  }
  constexpr TSet& Set(E e, bool on) { return on ? Include(e) : Exclude(e); }

  constexpr bool operator==(const TSet&) const = default;
  constexpr TSet operator+(TSet o) const { return FromMask(bits_ | o.bits_); }
  constexpr TSet operator-(TSet o) const { return FromMask(bits_ & ~o.bits_); }
  constexpr TSet operator*(TSet o) const { return FromMask(bits_ & o.bits_); }
  constexpr TSet operator+(E e) const { return FromMask(bits_ | Bit(e)); }
  constexpr TSet operator-(E e) const { return FromMask(bits_ & ~Bit(e)); }
  constexpr TSet& operator+=(TSet o) { return *this = *this + o; }
  constexpr TSet& operator-=(TSet o) { return *this = *this - o; }
  constexpr TSet& operator*=(TSet o) { return *this = *this * o; }
  constexpr TSet& operator+=(E e) { return Include(e); }
  constexpr TSet& operator-=(E e) { return Exclude(e); }

 private:
  static constexpr uint64_t Bit(E e) { return uint64_t{1} << static_cast<unsigned>(e); }
  uint64_t bits_ = 0;
};

}  // namespace vcl
