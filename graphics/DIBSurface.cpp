/*
 * Gives a surface its clipped pixel access, fills, alpha conversions, blur and copies over memory
 * that it does not allocate. AttachPixels stores the geometry, then binds the accessors and resets
 * the clip; later mode changes rebind the accessors, and origin moves shift the clip. Drawing
 * calls reduce their rectangle first and call PrepareAccess only when something is left, then hand
 * whole rows to kernels or single pixels to the bound accessors. The row loops do no bounds checks
 * of their own, so that reduction is what keeps them inside the storage.
 */
#include "graphics/DIBSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/PixelRoutines.h"
#include "graphics/PixelScalar.h"

namespace vantor {
namespace {

// Stand in when AttachPixels gets no format or table. Format_ points here from construction on, so
// ActiveFormat can dereference it at any time.
const TDIBPixelFormat kDefaultFormat;
const TColorTable kZeroTable{};

// ---- Bound accessors --------------------------------------------------------------------

TDIBColor GetNone(const TDIBSurface&, int, int) { return 0; }
// These stubs keep the three accessor pointers callable, so callers need no null test when the
// depth is unsupported or no memory is attached.
void SetNone(TDIBSurface&, int, int, TDIBColor) {}
void BlendNone(TDIBSurface&, int, int, int, TDIBColor) {}

// Reads exactly three bytes, since the fourth belongs to the next pixel or lies past the row. The
// top byte of the result is therefore 0, not an opaque alpha.
TDIBColor Get24(const TDIBSurface& s, int x, int y) {
  const uint8_t* p = s.PixelAddress(x, y);
  return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
}
// memcpy avoids any alignment demand on caller memory.
TDIBColor Get32(const TDIBSurface& s, int x, int y) {
  TDIBColor c;
  std::memcpy(&c, s.PixelAddress(x, y), 4);
  return c;
}

// Byte i of a colour is the byte at offset i of a pixel in memory: Get24 puts p[0] in the low
// bits, and index 3 is the alpha.
inline uint8_t Byte(TDIBColor c, int i) { return static_cast<uint8_t>(c >> (8 * i)); }

// N is the number of bytes per pixel. Copying the first N bytes of the colour matches Byte and
// Get24 on a little-endian host, and N = 3 leaves the neighbouring pixel alone.
template <int N>
void SetNormal(TDIBSurface& s, int x, int y, TDIBColor c) {
  std::memcpy(s.PixelAddress(x, y), &c, N);
}
template <int N>
void SetAdd(TDIBSurface& s, int x, int y, TDIBColor c) {
  uint8_t* p = s.PixelAddress(x, y);
  for (int i = 0; i < N; ++i) p[i] = px::AddSat(p[i], Byte(c, i));
}
template <int N>
void SetSubtract(TDIBSurface& s, int x, int y, TDIBColor c) {
  uint8_t* p = s.PixelAddress(x, y);
  for (int i = 0; i < N; ++i) p[i] = px::SubSat(p[i], Byte(c, i));
}
// The channel is read from the surface on each call, so SetChannelIndex needs no rebinding.
// Channel 3 has no byte in a 24-bit pixel and is skipped, otherwise the next pixel would be
// changed.
template <int N>
void SetChannel(TDIBSurface& s, int x, int y, TDIBColor c) {
  const int i = s.ChannelIndex();
  if (i < N) s.PixelAddress(x, y)[i] = Byte(c, i);
}

// The blend accessors take w as it comes. Only BlendPixel limits it, so a loop that calls
// BlendPixelProc directly must keep w within 0..256 itself.
template <int N>
void BlendNormal(TDIBSurface& s, int x, int y, int w, TDIBColor c) {
  uint8_t* p = s.PixelAddress(x, y);
  for (int i = 0; i < N; ++i) p[i] = px::Lerp(p[i], Byte(c, i), w);
}
template <int N>
void BlendAdd(TDIBSurface& s, int x, int y, int w, TDIBColor c) {
  uint8_t* p = s.PixelAddress(x, y);
  for (int i = 0; i < N; ++i) p[i] = px::AddSat(p[i], px::Weigh(Byte(c, i), w));
}
template <int N>
void BlendSubtract(TDIBSurface& s, int x, int y, int w, TDIBColor c) {
  uint8_t* p = s.PixelAddress(x, y);
  for (int i = 0; i < N; ++i) p[i] = px::SubSat(p[i], px::Weigh(Byte(c, i), w));
}
template <int N>
void BlendChannel(TDIBSurface& s, int x, int y, int w, TDIBColor c) {
  const int i = s.ChannelIndex();
  if (i < N) {
    uint8_t* p = s.PixelAddress(x, y) + i;
    *p = px::Lerp(*p, Byte(c, i), w);
  }
}

// Chooses the set and blend pair together so that both always follow the same mode. Instantiating
// per pixel size turns the byte loops into fixed counts.
template <int N>
void Bind(TPixelMode mode, TSetPixelProc& set, TBlendPixelProc& blend) {
  switch (mode) {
    case pmAdd: set = SetAdd<N>, blend = BlendAdd<N>; break;
    case pmSubtract: set = SetSubtract<N>, blend = BlendSubtract<N>; break;
    case pmChannel: set = SetChannel<N>, blend = BlendChannel<N>; break;
    default: set = SetNormal<N>, blend = BlendNormal<N>;
  }
}

// Limits only the upper end; the callers have already returned for weights of 0 or less.
int ClampWeight(int w) { return std::min(w, 256); }

}  // namespace

TDIBSurface::TDIBSurface()
    : GetPixelProc(GetNone), SetPixelProc(SetNone), BlendPixelProc(BlendNone), Format_(&kDefaultFormat) {}

// Keeps the Format and ColorTable pointers rather than copying what they point to, so both must
// outlive the attachment. Base is the address of row 0 even when WidthBytes is negative and later
// rows lie below it in memory.
void TDIBSurface::AttachPixels(uint8_t* Base, int Width, int Height, int BitCount, int WidthBytes,
                               const TDIBPixelFormat* Format, const TRGBQuad* ColorTable) {
  // A null base or a non-positive size turns into the same empty state, with zero sizes and
  // stride. BitCount_ is still stored, so it is the empty clip that stops the fills, not the depth
  // test.
  const bool empty = !Base || Width <= 0 || Height <= 0;
  Base_ = empty ? nullptr : Base;
  Width_ = empty ? 0 : Width;
  Height_ = empty ? 0 : Height;
  BitCount_ = BitCount;
  BytesPerPixel_ = BitCount / 8;
  WidthBytes_ = empty ? 0 : WidthBytes;
  Format_ = Format ? Format : &kDefaultFormat;
  ColorTable_ = ColorTable ? ColorTable : kZeroTable.data();
  // The origin survives a new attachment, so the origin-relative base has to be worked out again
  // from the new stride and pixel size.
  PBits_ = Base_ ? Base_ + static_cast<ptrdiff_t>(OriginY_) * WidthBytes_ +
                       static_cast<ptrdiff_t>(OriginX_) * BytesPerPixel_
                 : nullptr;
  // Both calls depend on the fields set above: binding looks at the depth and Base_, and the clip
  // is taken from the new storage rectangle.
  BindAccessors();
  ResetClip();
}

// Must run after any change of depth, mode or base. It overwrites all three public pointers, so an
// accessor installed from outside is lost at the next SetPixelMode or AttachPixels.
void TDIBSurface::BindAccessors() {
  if (BitCount_ == 24) {
    GetPixelProc = Get24;
    Bind<3>(PixelMode_, SetPixelProc, BlendPixelProc);
  } else if (BitCount_ == 32) {
    GetPixelProc = Get32;
    Bind<4>(PixelMode_, SetPixelProc, BlendPixelProc);
  } else {
    GetPixelProc = GetNone;
    SetPixelProc = SetNone;
    BlendPixelProc = BlendNone;
  }
  // Overrides the choice made above: without memory PBits_ is null, and the real accessors would
  // compute addresses from it.
  if (!Base_) {
    GetPixelProc = GetNone;
    SetPixelProc = SetNone;
    BlendPixelProc = BlendNone;
  }
}

// Compares the function addresses, so it turns false in the add, subtract and channel modes, for
// an empty surface, and when someone has replaced the set or blend pointer.
bool TDIBSurface::NormalAccessors32() const {
  return BitCount_ == 32 && BlendPixelProc == &BlendNormal<4> && SetPixelProc == &SetNormal<4>;
}

void TDIBSurface::SetPixelMode(TPixelMode Mode) {
  // Values outside the enumeration's range fall back to pmNormal, so a mode cast from an integer
  // cannot leave an unknown value for FillRows to switch on.
  PixelMode_ = (Mode >= pmNormal && Mode <= pmChannel) ? Mode : pmNormal;
  BindAccessors();
}

// Tests against the storage and not the clip, so pixels that are protected from writing can still
// be read.
TDIBColor TDIBSurface::GetPixel(int X, int Y) const {
  const TRect s = StorageRect();
  if (X < s.Left || X >= s.Right || Y < s.Top || Y >= s.Bottom) return 0;
  PrepareAccess();
  return GetPixelProc(*this, X, Y);
}

void TDIBSurface::SetPixel(int X, int Y, TDIBColor Color) {
  if (X < ClipRect_.Left || X >= ClipRect_.Right || Y < ClipRect_.Top || Y >= ClipRect_.Bottom) return;
  PrepareAccess();
  SetPixelProc(*this, X, Y, Color);
}

void TDIBSurface::BlendPixel(int X, int Y, int Weight, TDIBColor Color) {
  if (Weight <= 0) return;
  if (X < ClipRect_.Left || X >= ClipRect_.Right || Y < ClipRect_.Top || Y >= ClipRect_.Bottom) return;
  PrepareAccess();
  BlendPixelProc(*this, X, Y, ClampWeight(Weight), Color);
}

// ---- Origin and clip --------------------------------------------------------------------

void TDIBSurface::SetClipRect(const TRect& Rect, int Flags) {
  // Replaces the old clip, so it can also widen it. Cutting to the storage here upholds the
  // invariant on which every unclipped row loop depends.
  ClipRect_ = Intersect(Rect, StorageRect());
  if (Flags & 1) ClipChanged();
}

// Can only narrow the clip. The result tells whether anything is left to draw on.
bool TDIBSurface::IntersectClipRect(const TRect& Rect, int Flags) {
  SetClipRect(Intersect(ClipRect_, Rect), Flags);
  return !ClipRect_.IsEmpty();
}

// Without memory the clip becomes all zeros, whatever the origin is.
void TDIBSurface::ResetClip() { ClipRect_ = Base_ ? StorageRect() : TRect{}; }

bool TDIBSurface::ClipToBitmap(TRect& Rect) const {
  Rect = Intersect(Rect, ClipRect_);
  return !Rect.IsEmpty();
}

// Renames coordinates without moving pixels: after DX = 10 the pixel that was at x = 10 is at x =
// 0. The clip shifts by the opposite amount so that it still covers the same memory.
void TDIBSurface::MoveOrigin(int DX, int DY, int Flags) {
  OriginX_ += DX;
  OriginY_ += DY;
  if (Base_)
    PBits_ = Base_ + static_cast<ptrdiff_t>(OriginY_) * WidthBytes_ +
             static_cast<ptrdiff_t>(OriginX_) * BytesPerPixel_;
  // An empty clip stays empty (Intersect normalises it to zeros, which would move).
  ClipRect_ = ClipRect_.IsEmpty() ? TRect{} : ClipRect_.Offset(-DX, -DY);
  if (Flags & 1) OriginChanged();
}

// ---- Fills ------------------------------------------------------------------------------

void TDIBSurface::FillRect(const TRect& Rect, TDIBColor Color, int Weight) {
  // The depth test is needed because FillRows treats everything that is not 32 bits wide as 24.
  if (Weight <= 0 || (BitCount_ != 24 && BitCount_ != 32)) return;
  const TRect r = Intersect(Rect, ClipRect_);
  if (r.IsEmpty()) return;
  PrepareAccess();
  FillRows(r, Color, ClampWeight(Weight));
}

// Expects r to be non-empty and inside the clip, and w to lie in 1..256; FillRect ensures all
// three. A larger w would make 256 - w negative and wrap in the unsigned keep values.
void TDIBSurface::FillRows(const TRect& r, TDIBColor Color, int w) {
  const int width = r.Width();
  const bool wide = BitCount_ == 32;
  uint8_t* row = PixelAddress(r.Left, r.Top);
  const ptrdiff_t stride = WidthBytes_;
  // Per-byte factors for the blend kernels: keep weights the old pixel out of 256, add is the
  // colour's share. The 32-bit kernel gets add as the full product, at most 255 x 256 = 65280,
  // which still fits 16 bits; the 24-bit kernel gets it already reduced to a byte.
  uint16_t keep[4], add[4];
  switch (PixelMode_) {
    case pmAdd:
    case pmSubtract: {
      // The colour is weighed once for the whole fill, byte by byte as BlendAdd and BlendSubtract
      // do it, so the rows need only a saturating add or subtract.
      TDIBColor scaled = 0;
      for (int i = 0; i < 4; ++i) scaled |= static_cast<TDIBColor>(px::Weigh(Byte(Color, i), w)) << (8 * i);
      const TDIBColor pattern[4] = {scaled, scaled, scaled, scaled};
      for (int y = r.Top; y < r.Bottom; ++y, row += stride) {
        if (wide)
          PixelMode_ == pmAdd ? AddPatternRow(row, row, width, pattern) : SubtractPatternRow(row, row, width, pattern);
        else
          PixelMode_ == pmAdd ? AddColorRow24(row, row, width, scaled) : SubtractColorRow24(row, row, width, scaled);
      }
      return;
    }
    case pmChannel:
      // As in SetChannel, 24-bit pixels have no byte for channel 3, so the fill has no effect.
      if (ChannelIndex_ >= BytesPerPixel_) return;
      // Keep 256 and add 0 leave a byte as it is; only the chosen channel's entries are then
      // replaced.
      for (int i = 0; i < 4; ++i) keep[i] = 256, add[i] = 0;
      keep[ChannelIndex_] = static_cast<uint16_t>(256 - w);
      add[ChannelIndex_] = static_cast<uint16_t>(wide ? Byte(Color, ChannelIndex_) * w
                                                      : px::Weigh(Byte(Color, ChannelIndex_), w));
      break;
    default:
      // At full weight the old pixel does not matter, so 32-bit rows are simply overwritten. A
      // one-pixel-wide fill goes down the column in one call instead of one call per row.
      if (w >= 256) {
        if (wide) {
          if (width == 1) {
            FillColumn(row, Color, r.Height(), stride);
            return;
          }
          const TDIBColor pattern[4] = {Color, Color, Color, Color};
          for (int y = r.Top; y < r.Bottom; ++y, row += stride) FillPatternRow(pattern, row, width);
          return;
        }
        // 24 bits: keep nothing, add the colour.
        for (int i = 0; i < 4; ++i) keep[i] = 0, add[i] = Byte(Color, i);
        break;
      }
      // For w = 64 and a colour byte of 200, keep is 192 and the 32-bit add is 200 x 64 = 12800, a
      // quarter of the colour over three quarters of the old pixel.
      for (int i = 0; i < 4; ++i) {
        keep[i] = static_cast<uint16_t>(256 - w);
        add[i] = static_cast<uint16_t>(wide ? Byte(Color, i) * w : px::Weigh(Byte(Color, i), w));
      }
  }
  for (int y = r.Top; y < r.Bottom; ++y, row += stride)
    wide ? BlendRow32(row, row, width, keep, add) : BlendRow24(row, row, width, keep, add);
}

// Splits the frame into four strips that do not overlap, because a pixel filled twice would show
// with partial weights or in add and subtract mode. With height 5 and thickness 3, the top strip
// takes rows 0..2, bottomStart is raised from 2 to 3, the bottom strip takes rows 3..4 and the
// side strips are empty.
void TDIBSurface::FrameRect(const TRect& Rect, TDIBColor Color, int Thickness, int Weight) {
  if (Thickness <= 0 || Rect.IsEmpty()) return;
  const int t = Thickness;
  const int topEnd = std::min(Rect.Top + t, Rect.Bottom);
  const int bottomStart = std::max(Rect.Bottom - t, topEnd);
  const int leftEnd = std::min(Rect.Left + t, Rect.Right);
  const int rightStart = std::max(Rect.Right - t, leftEnd);
  FillRect({Rect.Left, Rect.Top, Rect.Right, topEnd}, Color, Weight);
  FillRect({Rect.Left, bottomStart, Rect.Right, Rect.Bottom}, Color, Weight);
  FillRect({Rect.Left, topEnd, leftEnd, bottomStart}, Color, Weight);
  FillRect({rightStart, topEnd, Rect.Right, bottomStart}, Color, Weight);
}

// The inside starts where the frame ends, so no pixel gets both colours. A thickness of 0 or less
// draws no frame and fills the whole rectangle.
void TDIBSurface::FrameFill(const TRect& Rect, TDIBColor FrameColor, int Thickness, int Weight,
                            TDIBColor FillColor) {
  FrameRect(Rect, FrameColor, Thickness, Weight);
  const int t = std::max(Thickness, 0);
  FillRect({Rect.Left + t, Rect.Top + t, Rect.Right - t, Rect.Bottom - t}, FillColor, Weight);
}

// The dark edges own the top-right and bottom-left corners. The strips are shortened so that, from
// two pixels in each direction upwards, none is painted twice, which matters for partial weights.
void TDIBSurface::Bevel(const TRect& Rect, TDIBColor LightColor, int Weight, TDIBColor DarkColor) {
  if (Rect.IsEmpty()) return;
  FillRect({Rect.Left, Rect.Top, Rect.Right - 1, Rect.Top + 1}, LightColor, Weight);
  FillRect({Rect.Left, Rect.Top + 1, Rect.Left + 1, Rect.Bottom - 1}, LightColor, Weight);
  FillRect({Rect.Left, Rect.Bottom - 1, Rect.Right, Rect.Bottom}, DarkColor, Weight);
  FillRect({Rect.Right - 1, Rect.Top, Rect.Right, Rect.Bottom - 1}, DarkColor, Weight);
}

void TDIBSurface::SetOpaque(const TRect& Rect) {
  if (BitCount_ != 32) return;
  const TRect r = Intersect(Rect, ClipRect_);
  if (r.IsEmpty()) return;
  PrepareAccess();
  for (int y = r.Top; y < r.Bottom; ++y) SetOpaqueRow(PixelAddress(r.Left, y), r.Width());
}

void TDIBSurface::PremultiplyRect(const TRect& Rect) {
  if (BitCount_ != 32) return;
  // Cut to the storage and not to the clip, so pixels outside the current clip are converted too.
  const TRect r = Intersect(Rect, StorageRect());
  if (r.IsEmpty()) return;
  PrepareAccess();
  for (int y = r.Top; y < r.Bottom; ++y) PremultiplyRow(PixelAddress(r.Left, y), PixelAddress(r.Left, y), r.Width());
}

void TDIBSurface::UnpremultiplyRect(const TRect& Rect) {
  if (BitCount_ != 32) return;
  const TRect r = Intersect(Rect, ClipRect_);
  if (r.IsEmpty()) return;
  PrepareAccess();
  // In normal mode writing back is a plain store, so the row kernel can do it. The other modes
  // must combine the result with the old pixel and go through SetPixelProc below.
  if (PixelMode_ == pmNormal) {
    for (int y = r.Top; y < r.Bottom; ++y)
      UnpremultiplyRow(PixelAddress(r.Left, y), PixelAddress(r.Left, y), r.Width());
    return;
  }
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      const TDIBColor c = GetPixelProc(*this, x, y);
      const uint8_t a = Byte(c, 3);
      // Alpha 0 gives nothing to divide by, and alpha 255 would leave the colour unchanged.
      if (a == 0 || a == 255) continue;
      TDIBColor u = c & 0xFF000000u;
      for (int i = 0; i < 3; ++i) u |= static_cast<TDIBColor>(px::Unpremultiply(Byte(c, i), a)) << (8 * i);
      SetPixelProc(*this, x, y, u);
    }
}

void TDIBSurface::ScaleRect(const TRect& Rect, int Factor) {
  if (BitCount_ != 32) return;
  const TRect r = Intersect(Rect, ClipRect_);
  if (r.IsEmpty()) return;
  PrepareAccess();
  for (int y = r.Top; y < r.Bottom; ++y) ScaleRow(PixelAddress(r.Left, y), PixelAddress(r.Left, y), r.Width(), Factor);
}

void TDIBSurface::MultiplyRect(const TRect& Rect, float Factor) {
  // Converts to fixed point with 256 as 1.0. Negative factors become 0, and so does NaN, because
  // both comparisons with it fail; the upper limit keeps the product within a 32-bit long.
  const long v0 = std::lround(std::max(0.0f, std::min(Factor, 1.0e6f)) * 256.0f);
  if (BitCount_ == 32) {
    ScaleRect(Rect, static_cast<int>(std::min<long>(v0, 65535)));
    return;
  }
  if (BitCount_ != 24) return;
  const TRect r = Intersect(Rect, ClipRect_);
  if (r.IsEmpty()) return;
  long v = v0;
  int shift = 8;
  // Halves the factor until it fits 8 bits and lowers the shift to match. Factor 2.5 gives 640,
  // then 320, then 160 with shift 6, so a byte of 100 becomes 16000 >> 6 = 250 and 110 becomes
  // 275, limited to 255.
  while (v > 255) {
    v >>= 1;
    --shift;
  }
  PrepareAccess();
  for (int y = r.Top; y < r.Bottom; ++y) {
    uint8_t* p = PixelAddress(r.Left, y);
    for (int i = 0; i < 3 * r.Width(); ++i) {
      const long product = p[i] * v;
      // From a factor of 256 upwards the loop above runs past shift 0, so the product has to be
      // shifted left instead.
      const long shifted = shift >= 0 ? product >> shift : product << -shift;
      p[i] = static_cast<uint8_t>(std::min<long>(255, shifted));
    }
  }
}

void TDIBSurface::BoxBlur(const TRect& Rect, int MaskWidth, int MaskHeight, int AnchorX, int AnchorY) {
  if (BitCount_ != 24 && BitCount_ != 32) return;
  if (MaskWidth <= 0 || MaskHeight <= 0 || AnchorX < 0 || AnchorY < 0 || AnchorX >= MaskWidth ||
      AnchorY >= MaskHeight)
    return;
  // A rectangle that reaches outside the storage is refused, not trimmed, since trimming would
  // change which pixels have a full mask. The clip plays no part here.
  if (!(Intersect(Rect, StorageRect()) == Rect) || Rect.IsEmpty()) return;
  const int outW = Rect.Width() - MaskWidth + 1, outH = Rect.Height() - MaskHeight + 1;
  if (outW <= 0 || outH <= 0) return;
  PrepareAccess();
  const int n = BytesPerPixel_;
  const int area = MaskWidth * MaskHeight;
  // Sums of MaskHeight rows per column, then a sliding window along each output row.
  std::vector<uint32_t> columns(static_cast<size_t>(Rect.Width()) * n);
  // Results are collected apart from the image because later masks still need the unblurred
  // pixels; they are copied back only after the last row.
  std::vector<uint8_t> out(static_cast<size_t>(outW) * outH * n);
  for (int oy = 0; oy < outH; ++oy) {
    const int top = Rect.Top + oy;
    std::fill(columns.begin(), columns.end(), 0);
    for (int k = 0; k < MaskHeight; ++k) {
      const uint8_t* p = PixelAddress(Rect.Left, top + k);
      for (size_t i = 0; i < columns.size(); ++i) columns[i] += p[i];
    }
    for (int c = 0; c < n; ++c) {
      uint32_t sum = 0;
      for (int k = 0; k < MaskWidth; ++k) sum += columns[static_cast<size_t>(k) * n + c];
      for (int ox = 0; ox < outW; ++ox) {
        // Slides the window by one column: for a mask 3 wide, step 1 adds column 3 and drops
        // column 0. The difference may wrap below zero, but unsigned arithmetic still leaves the
        // right sum.
        if (ox > 0) sum += columns[static_cast<size_t>(ox + MaskWidth - 1) * n + c] - columns[static_cast<size_t>(ox - 1) * n + c];
        // Adding half the area rounds to nearest: a 3 x 3 sum of 14 gives (14 + 4) / 9 = 2.
        out[(static_cast<size_t>(oy) * outW + ox) * n + c] = static_cast<uint8_t>((sum + area / 2) / area);
      }
    }
  }
  for (int oy = 0; oy < outH; ++oy)
    std::memcpy(PixelAddress(Rect.Left + AnchorX, Rect.Top + AnchorY + oy),
                &out[static_cast<size_t>(oy) * outW * n], static_cast<size_t>(outW) * n);
}

// ---- Between bitmaps --------------------------------------------------------------------

bool TDIBSurface::ClipTransfer(const TDIBSurface& Dest, int& X, int& Y, TRect& SrcRect) const {
  if (!Base_ || !Dest.Base_) return false;
  // In 64 bits: callers may pass any rectangle. The source is first cut to this storage
  // (the target moving with it), then the target to Dest's clip (the source with it).
  const TRect storage = StorageRect();
  const TRect& clip = Dest.ClipRect_;
  int64_t l = SrcRect.Left, t = SrcRect.Top, r = SrcRect.Right, b = SrcRect.Bottom;
  int64_t x = X, y = Y;
  // Cutting the source's left edge moves the target by the same amount. With storage and clip
  // starting at 0, a source of -10..40 drawn at X = 5 becomes 0..40 at 15; if the clip ends at 50,
  // only 35 columns fit and the source ends at 35.
  if (l < storage.Left) x += storage.Left - l, l = storage.Left;
  if (t < storage.Top) y += storage.Top - t, t = storage.Top;
  r = std::min<int64_t>(r, storage.Right);
  b = std::min<int64_t>(b, storage.Bottom);
  if (x < clip.Left) l += clip.Left - x, x = clip.Left;
  if (y < clip.Top) t += clip.Top - y, y = clip.Top;
  r = std::min<int64_t>(r, l + (clip.Right - x));
  b = std::min<int64_t>(b, t + (clip.Bottom - y));
  // This one test catches every miss, including an empty clip, because each cut above only shrinks
  // the source range.
  if (r <= l || b <= t) return false;
  SrcRect = {static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r), static_cast<int32_t>(b)};
  X = static_cast<int>(x);
  Y = static_cast<int>(y);
  return true;
}

// Writes bytes straight into the target, so Dest's pixel mode has no influence; its clip does,
// through ClipTransfer.
void TDIBSurface::DrawOn(TDIBSurface& Dest, int X, int Y, const TRect& SrcRect) {
  TRect src = SrcRect;
  if (!ClipTransfer(Dest, X, Y, src)) return;
  PrepareAccess();
  Dest.PrepareAccess();
  const int w = src.Width(), h = src.Height();
  const int sb = BitCount_, db = Dest.BitCount_;
  // Within one storage a copy downwards runs from the bottom row up.
  const bool upward = Base_ == Dest.Base_ && Dest.RowAddress(Y) > RowAddress(src.Top);
  for (int i = 0; i < h; ++i) {
    const int y = upward ? h - 1 - i : i;
    const uint8_t* s = RowAddress(src.Top + y);
    uint8_t* d = Dest.RowAddress(Y + y);
    if (sb == db) {
      // memmove rather than memcpy, because source and target may overlap within one row of the
      // same storage.
      if (sb >= 8) {
        std::memmove(d + static_cast<ptrdiff_t>(X) * Dest.BytesPerPixel_, s + static_cast<ptrdiff_t>(src.Left) * BytesPerPixel_,
                     static_cast<size_t>(w) * BytesPerPixel_);
      } else {
        // Pixels narrower than a byte have no address of their own, so their indices are moved one
        // at a time.
        for (int x = 0; x < w; ++x) WriteRowIndex(d, X + x, db, ReadRowIndex(s, src.Left + x, sb));
      }
    } else if (sb == 24 && db == 32) {
      Copy24To32Row(s + 3 * src.Left, d + 4 * X, w);
    } else if (sb == 32 && db == 24) {
      Copy32To24Row(s + 4 * src.Left, d + 3 * X, w);
    } else if (sb < 24 && (db == 24 || db == 32)) {
      for (int x = 0; x < w; ++x) {
        const TDIBColor c = ReadRowPixel(s, src.Left + x, sb, *Format_, ColorTable_, false);
        // Copies only as many bytes as a target pixel has, which drops the alpha byte for 24 bits.
        std::memcpy(d + static_cast<ptrdiff_t>(X + x) * Dest.BytesPerPixel_, &c, Dest.BytesPerPixel_);
      }
    } else {
      return;  // nothing to draw onto indexed or 16-bit targets from other depths
    }
  }
}

void TDIBSurface::AlphaBlendOn(TDIBSurface& Dest, int X, int Y, const TRect& SrcRect, int Weight) {
  if (BitCount_ != 32 || Dest.BitCount_ != 32) return;
  TRect src = SrcRect;
  if (!ClipTransfer(Dest, X, Y, src)) return;
  PrepareAccess();
  Dest.PrepareAccess();
  const uint8_t* s = PixelAddress(src.Left, src.Top);
  uint8_t* d = Dest.PixelAddress(X, Y);
  // The sign of Weight selects the operation: 256 and more composites fully, 1..255 scales the
  // source first, and -64 cross-fades a quarter of the way to the source. Values below -256 act
  // like -256.
  if (Weight >= 256)
    OverRows(s, d, src.Width(), src.Height(), WidthBytes_, Dest.WidthBytes_);
  else if (Weight > 0)
    ScaledOverRows(s, d, src.Width(), src.Height(), WidthBytes_, Dest.WidthBytes_, Weight);
  else
    LerpRows(s, d, src.Width(), src.Height(), WidthBytes_, Dest.WidthBytes_, std::min(-Weight, 256));
}

void TDIBSurface::CopyWithBorder(TDIBSurface& Dest, int X, int Y, const TRect& Border,
                                 const TRect& SrcRect, bool Replicate) {
  if ((BitCount_ != 24 && BitCount_ != 32) || Dest.BitCount_ != BitCount_ || !Base_ || !Dest.Base_) return;
  const TRect src = Intersect(SrcRect, StorageRect());
  if (src.IsEmpty()) return;
  const int bl = std::max(Border.Left, 0), bt = std::max(Border.Top, 0);
  const int br = std::max(Border.Right, 0), bb = std::max(Border.Bottom, 0);
  // The whole target area, and what of it the target's clip lets through.
  const TRect area{X, Y, X + bl + src.Width() + br, Y + bt + src.Height() + bb};
  // Unlike ClipTransfer this clips only the target area. Each target pixel is then mapped back to
  // the source, so a clip that cuts through the border needs no special case.
  const TRect t = Intersect(area, Dest.ClipRect_);
  if (t.IsEmpty()) return;
  PrepareAccess();
  Dest.PrepareAccess();
  const int n = BytesPerPixel_;
  const int left = X + bl;  // target column of the source's first column
  const int top = Y + bt;
  for (int ty = t.Top; ty < t.Bottom; ++ty) {
    uint8_t* d = Dest.RowAddress(ty);
    int sy = ty - top;
    const bool inside = sy >= 0 && sy < src.Height();
    if (!inside && !Replicate) {
      std::memset(d + static_cast<ptrdiff_t>(t.Left) * n, 0, static_cast<size_t>(t.Width()) * n);
      continue;
    }
    // Rows above or below the source take its first or last row; without Replicate they were
    // already cleared above.
    sy = std::clamp(sy, 0, src.Height() - 1);
    const uint8_t* s = RowAddress(src.Top + sy) + static_cast<ptrdiff_t>(src.Left) * n;
    for (int tx = t.Left; tx < t.Right; ++tx) {
      const int sx = tx - left;
      uint8_t* p = d + static_cast<ptrdiff_t>(tx) * n;
      if (sx >= 0 && sx < src.Width()) {
        // The run inside the source at once.
        const int run = std::min(src.Width() - sx, t.Right - tx);
        std::memmove(p, s + static_cast<ptrdiff_t>(sx) * n, static_cast<size_t>(run) * n);
        // The loop's own increment supplies the last step. With a source 4 wide starting at column
        // 12, tx goes from 12 to 15 here and then on to 16, the first right border pixel.
        tx += run - 1;
      } else if (Replicate) {
        std::memcpy(p, s + static_cast<ptrdiff_t>(sx < 0 ? 0 : src.Width() - 1) * n, n);
      } else {
        std::memset(p, 0, n);
      }
    }
  }
}

// Scans from Base_ and ignores both clip and origin, so the result counts from the first stored
// pixel and must be shifted by the origin before use as a drawing rectangle.
TRect TDIBSurface::NonZeroBounds() const {
  if (BitCount_ != 32 || !Base_) return {};
  PrepareAccess();
  int left = Width_, right = -1, top = -1, bottom = -1;
  for (int y = 0; y < Height_; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(Base_ + static_cast<ptrdiff_t>(y) * WidthBytes_);
    int first = -1, last = -1;
    for (int x = 0; x < Width_; ++x) {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      if (v) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) continue;
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (top < 0) return {};
  // Right and bottom are exclusive: with non-zero pixels only at (2, 1) and (5, 3) the result is
  // {2, 1, 6, 4}.
  return {left, top, right + 1, bottom + 1};
}

}  // namespace vantor
