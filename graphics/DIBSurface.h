// The pixel side of a bitmap: addressable pixel memory with a movable origin, a clip
// rectangle, a write mode and the fills and blends that work on it, free of any platform
// header. TDIB (DIBmp) derives from it and adds storage, devices, files and streams.
//
// Coordinates are relative to the origin: pixel (x, y) lives at PBits() + y x
// WidthBytes() + x x BytesPerPixel(), where PBits() is the storage base moved by the
// origin. WidthBytes may be negative (rows stored bottom-up in caller memory).
//
// Invariant: the clip rectangle always lies inside the storage, so every operation that
// clips to it (all fills, accessors through SetPixel/BlendPixel, every copy and blend
// between bitmaps, which also clip their source to its storage) stays inside the
// pixel memory whatever rectangle a caller passes. The bound accessors (GetPixelProc,
// SetPixelProc, BlendPixelProc) do not clip: they serve loops that clipped already.
//
// Pixel work happens at 24 and 32 bits; fills and accessors do nothing at other depths.
// Hot paths are the row kernels of PixelRoutines; per-pixel work goes through the
// accessors bound for the current mode, so loops do not test it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/DIBFormat.h"
#include "graphics/DIBTypes.h"

namespace vantor {

class TDIBSurface;
using TGetPixelProc = TDIBColor (*)(const TDIBSurface& Surface, int X, int Y);
using TSetPixelProc = void (*)(TDIBSurface& Surface, int X, int Y, TDIBColor Color);
using TBlendPixelProc = void (*)(TDIBSurface& Surface, int X, int Y, int Weight, TDIBColor Color);

class TDIBSurface {
 public:
  TDIBSurface();
  virtual ~TDIBSurface() = default;
  TDIBSurface(const TDIBSurface&) = delete;
  TDIBSurface& operator=(const TDIBSurface&) = delete;

  // ---- Geometry ----
  int Width() const { return Width_; }
  int Height() const { return Height_; }
  int BitCount() const { return BitCount_; }
  int BytesPerPixel() const { return BytesPerPixel_; }
  int WidthBytes() const { return WidthBytes_; }
  int OriginX() const { return OriginX_; }
  int OriginY() const { return OriginY_; }
  uint8_t* PBits() const { return PBits_; }
  // The storage in origin-relative coordinates.
  TRect StorageRect() const { return {-OriginX_, -OriginY_, Width_ - OriginX_, Height_ - OriginY_}; }
  const TDIBPixelFormat& ActiveFormat() const { return *Format_; }
  const TRGBQuad* ColorEntries() const { return ColorTable_; }

  // ---- Pixel access ----
  uint8_t* PixelAddress(int X, int Y) const {
    return PBits_ + static_cast<ptrdiff_t>(Y) * WidthBytes_ + static_cast<ptrdiff_t>(X) * BytesPerPixel_;
  }
  uint8_t* RowAddress(int Y) const { return PBits_ + static_cast<ptrdiff_t>(Y) * WidthBytes_; }
  // 0 outside the storage.
  TDIBColor GetPixel(int X, int Y) const;
  // Both clipped to the clip rectangle; weights above 256 count as 256, 0 or less do nothing.
  void SetPixel(int X, int Y, TDIBColor Color);
  void BlendPixel(int X, int Y, int Weight, TDIBColor Color);

  TGetPixelProc GetPixelProc;
  TSetPixelProc SetPixelProc;
  TBlendPixelProc BlendPixelProc;

  // True while the accessors are this surface's own for normal 32-bit pixels, so that a
  // row kernel may stand in for them.
  bool NormalAccessors32() const;

  TPixelMode PixelMode() const { return PixelMode_; }
  void SetPixelMode(TPixelMode Mode);
  int ChannelIndex() const { return ChannelIndex_; }
  void SetChannelIndex(int Index) { ChannelIndex_ = Index & 3; }
  bool Premultiplied() const { return Premultiplied_; }
  void SetPremultiplied(bool Value) { Premultiplied_ = Value; }

  // ---- Origin, clip and pattern phase ----
  // Flag bit 0 also tells the vector rasterizer (ClipChanged / OriginChanged).
  void SetClipRect(const TRect& Rect, int Flags = 0);
  bool IntersectClipRect(const TRect& Rect, int Flags = 0);
  void ResetClip();
  const TRect& GetClipRect() const { return ClipRect_; }
  bool IsClipEmpty() const { return ClipRect_.IsEmpty(); }
  bool ClipIntersects(const TRect& Rect) const { return !Intersect(Rect, ClipRect_).IsEmpty(); }
  bool ClipToBitmap(TRect& Rect) const;
  void MoveOrigin(int DX, int DY, int Flags = 0);
  int PatternX() const { return PatternX_; }
  int PatternY() const { return PatternY_; }
  void SetPatternOrigin(int X, int Y) { PatternX_ = X, PatternY_ = Y; }
  void ClearPatternOrigin() { PatternX_ = PatternY_ = 0; }

  // ---- Fills and simple shapes (clipped, honour the pixel mode) ----
  void FillRect(const TRect& Rect, TDIBColor Color, int Weight = 256);
  void FrameRect(const TRect& Rect, TDIBColor Color, int Thickness = 1, int Weight = 256);
  void FrameFill(const TRect& Rect, TDIBColor FrameColor, int Thickness, int Weight, TDIBColor FillColor);
  void Bevel(const TRect& Rect, TDIBColor LightColor, int Weight, TDIBColor DarkColor);
  void SetOpaque(const TRect& Rect);
  // Premultiplication works on the rectangle within the storage, ignoring the clip.
  void PremultiplyRect(const TRect& Rect);
  void UnpremultiplyRect(const TRect& Rect);
  void ScaleRect(const TRect& Rect, int Factor);
  void MultiplyRect(const TRect& Rect, float Factor);
  // In-place box average (rounded) of 24 or 32-bit data: the pixels of the region at
  // Rect's top-left + Anchor, of Rect's size minus the mask size plus 1, become the mean
  // of their mask (which lies inside Rect). Nothing unless Rect lies inside the storage.
  void BoxBlur(const TRect& Rect, int MaskWidth, int MaskHeight, int AnchorX, int AnchorY);

  // ---- Between bitmaps (this one is the source) ----
  // Clips a transfer to (X, Y) of SrcRect against Dest's clip and this storage; false
  // when nothing is left.
  bool ClipTransfer(const TDIBSurface& Dest, int& X, int& Y, TRect& SrcRect) const;
  // Plain copy: equal depths copy bytes, 24 to 32 sets alpha 255, 32 to 24 drops alpha,
  // 1 to 16-bit sources onto 24 or 32 bits are converted through their colour table or
  // pixel format (alpha 255).
  void DrawOn(TDIBSurface& Dest, int X, int Y, const TRect& SrcRect);
  void DrawOnRect(TDIBSurface& Dest, int X, int Y, const TRect& Bounds) {
    DrawOn(Dest, X, Y, {Bounds.Left, Bounds.Top, Bounds.Left + Bounds.Right, Bounds.Top + Bounds.Bottom});
  }
  // 32-bit onto 32-bit: Weight 256 or more premultiplied over; 1..255 the source scaled
  // first; 0 or less a cross-fade d + (s - d) x (-Weight) / 256 that ignores alpha.
  void AlphaBlendOn(TDIBSurface& Dest, int X, int Y, const TRect& SrcRect, int Weight = 256);
  // Copies SrcRect to Dest at (X, Y) inside a border of Border.Left/Top/Right/Bottom
  // pixels: edge pixels repeated, or zero bytes (24 or 32-bit, equal depths).
  void CopyWithBorder(TDIBSurface& Dest, int X, int Y, const TRect& Border, const TRect& SrcRect,
                      bool Replicate);
  // Storage rectangle of the pixels that are not all zero (32 bits); empty when none.
  TRect NonZeroBounds() const;

 protected:
  // Points the surface at pixel memory (nullptr and zero sizes make it empty); the
  // origin is kept, the clip reset and the accessors rebound.
  void AttachPixels(uint8_t* Base, int Width, int Height, int BitCount, int WidthBytes,
                    const TDIBPixelFormat* Format, const TRGBQuad* ColorTable);
  uint8_t* StorageBase() const { return Base_; }

  // Hooks for the bitmap class: before pixel memory is read or written (flush pending
  // device drawing), and after a clip or origin change that asked for flag bit 0.
  virtual void PrepareAccess() const {}
  virtual void ClipChanged() {}
  virtual void OriginChanged() {}

 private:
  void BindAccessors();
  void FillRows(const TRect& R, TDIBColor Color, int Weight);

  uint8_t* Base_ = nullptr;
  uint8_t* PBits_ = nullptr;
  int Width_ = 0;
  int Height_ = 0;
  int BitCount_ = 0;
  int BytesPerPixel_ = 0;
  int WidthBytes_ = 0;
  int OriginX_ = 0;
  int OriginY_ = 0;
  TRect ClipRect_;
  TPixelMode PixelMode_ = pmNormal;
  int ChannelIndex_ = 0;
  bool Premultiplied_ = true;
  int PatternX_ = 0;
  int PatternY_ = 0;
  const TDIBPixelFormat* Format_;
  const TRGBQuad* ColorTable_ = nullptr;
};

// A surface over caller memory, for tests and for code that has pixels but no bitmap.
class TDIBView final : public TDIBSurface {
 public:
  TDIBView() = default;
  TDIBView(void* Bits, int Width, int Height, int BitCount, int WidthBytes) {
    Attach(Bits, Width, Height, BitCount, WidthBytes);
  }
  void Attach(void* Bits, int Width, int Height, int BitCount, int WidthBytes,
              const TDIBPixelFormat* Format = nullptr, const TRGBQuad* ColorTable = nullptr) {
    AttachPixels(static_cast<uint8_t*>(Bits), Width, Height, BitCount, WidthBytes, Format, ColorTable);
  }
};

}  // namespace vantor
