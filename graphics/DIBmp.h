// TDIB, the drawing surface of every control, and TDIBmp, a TDIB with image-strip cells
// and a draw mode; the palette manager and the scratch pool of temporary layers.
//
// Storage: a TDIBSharedImage holds the pixels (a DIB section selected into its own memory
// device context, or plain heap memory for a "memory image"), its BITMAPINFO block and
// colour table. Bitmaps share an image by reference count: Assign from another TDIB shares
// it without copying. The pixel operations of TDIBSurface write straight into the shared
// image, so a fill on one of two sharing bitmaps shows in both; only the canvas (every
// drawing call first makes the image unique) and colour-table or palette changes copy it.
// Rows are top-down everywhere in memory.
//
// Files and streams: BMP (and the bare DIB block of form streams and the clipboard), PNG
// and TGA go through the codecs of this folder; malformed or unsupported data raises
// EInvalidGraphic "DIB is invalid", storage that cannot be made EOutOfResources "DIB
// cannot be made", and in both cases the bitmap keeps its previous image. Alpha of image
// files (PNG transparency, BMP alpha masks, 32-bit TGA) is straight and is premultiplied
// on load when Premultiplied is set; plain 32-bit BMP pixels (as bitmaps write them, and
// form streams and the clipboard carry them) keep byte 3 as stored. Saving as PNG writes
// RGBA only when the pixels carry alpha, with the colours divided back.
//
// Unit start-up (rank urBitmaps) builds the lookup tables, the scratch pool, the
// rasterizer factory binding and the picture-format registration of TDIBmp.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "graphics/DIBSurface.h"
#include "vcl/Canvas.h"
#include "vcl/Graphic.h"
#include "vcl/Streams.h"

struct TRasterObject;  // the vector rasterizer of the signal-processing library

namespace vantor {

class TDIBSharedImage final : public vcl::TSharedImage {
 public:
  // A zero-filled image; MemoryImage selects heap storage over a DIB section. Raises
  // EOutOfResources when the storage cannot be made.
  static TDIBSharedImage* Create(int Width, int Height, int BitCount, const TDIBPixelFormat& Format,
                                 const TColorTable* ColorTable, bool MemoryImage);
  // The process-wide empty image (never freed before unit finalization).
  static TDIBSharedImage* Empty();

  int BitCount = 0;
  std::unique_ptr<uint8_t[]> BitmapInfo;
  int BitmapInfoSize = 0;
  TColorTable ColorTable{};
  int ColorTableOffset = 40;
  HDC DC = nullptr;
  HBITMAP Handle = nullptr;
  HGDIOBJ OldHandle = nullptr;
  HPALETTE Palette = nullptr;
  int ColorCount = 0;
  uint8_t* Bits = nullptr;
  TDIBPixelFormat PixelFormat;
  size_t Size = 0;
  int WidthBytes = 0;
  int Width = 0;
  int Height = 0;
  bool PaletteChanged = false;
  bool Compressed = false;
  bool MemoryImage = false;

  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(BitmapInfo.get()); }
  // Writes the colour table into the BITMAPINFO block and the DIB section.
  void UpdateColorTable();
  // Freed by the last Release.
  ~TDIBSharedImage() override;

 protected:
  void FreeHandle() override {}

 private:
  TDIBSharedImage() = default;
  std::unique_ptr<uint8_t[]> Heap_;
};

// Bitmaps draw into devices and streams as the framework's graphics do.
class TDIB : public vcl::TGraphic, public TDIBSurface {
  VCL_DECLARE_CLASS(TDIB, vcl::TGraphic)
 public:
  // Empty, on the shared empty image.
  TDIB();
  // A zero-filled image (sizes of 0 or less become 1).
  TDIB(int Width, int Height, int BitCount, bool MemoryImage = false);
  // Same size, depth, colour table and storage kind as Source; with CopyPixels its
  // pixels too.
  TDIB(TDIB& Source, bool CopyPixels);
  ~TDIB() override;

  // Wraps caller memory (never freed by the bitmap): Data is the first byte of row 0,
  // WidthBytes the signed step between rows. The clip covers the whole bitmap.
  void CreateOnMemory(void* Data, int Width, int Height, int WidthBytes, int BitCount);
  bool ExternalMemory() const { return ExternalMemory_; }

  using TDIBSurface::Height;
  using TDIBSurface::Width;
  using vcl::TGraphic::SetSize;

  // ---- Size and format ----
  void SetSize(int Width, int Height, int BitCount);
  void SetSize(int AWidth, int AHeight) override { SetSize(AWidth, AHeight, BitCount() ? BitCount() : 32); }
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  void SetBitCount(int Value);
  // The format the next SetSize of 16 or 32 bits makes.
  void SetPixelFormat(const TDIBPixelFormat& Format) { PixelFormat_ = Format; }
  const TDIBPixelFormat& RequestedPixelFormat() const { return PixelFormat_; }
  void Clear();
  void ConvertBitCount(int BitCount);
  bool GetEmpty() const override { return Image_->Size == 0 && !ExternalMemory_; }
  int GetWidth() const override { return TDIBSurface::Width(); }
  int GetHeight() const override { return TDIBSurface::Height(); }
  size_t ByteSize() const { return Image_->Size; }
  int ColorCount() const { return Image_->ColorCount; }
  TDIBSharedImage* Image() const { return Image_; }
  bool IsMemoryImage() const { return Image_->MemoryImage; }
  const BITMAPINFOHEADER* InfoHeader() const;
  const TColorTable& ColorTable() const { return Image_->ColorTable; }
  void SetColorTable(const TColorTable& Table);

  int PixelsPerInch() const { return PixelsPerInch_; }
  void SetPixelsPerInch(int Value, int Flags = 0);
  int TrimmedLeft() const { return TrimmedLeft_; }
  int TrimmedTop() const { return TrimmedTop_; }

  // ---- Storage ----
  // Copies a shared or compressed image (see the header comment); KeepMemoryImage keeps
  // heap storage when the image had it.
  void MakeUnique(bool KeepMemoryImage);
  void MakeDIBSection();
  void MakeMemoryImage();
  // The memory context of a DIB section (made one first when needed), or nullptr.
  HDC DC();
  vcl::TCanvas* Canvas();
  // Pixel memory, after pending device drawing is flushed.
  uint8_t* ScanLine(int Y);
  uint8_t* Bits();

  // ---- Devices ----
  void Draw(vcl::TCanvas* ACanvas, const TRect& Rect) override;
  void DrawToDC(HDC DC, int X, int Y, const TRect& SrcRect);
  void AlphaDrawToDC(HDC DC, int X, int Y, const TRect& SrcRect, int Alpha);

  // ---- Between bitmaps (beyond those of the surface) ----
  void BlendOn(TDIB& Dest, int X, int Y, const TRect& SrcRect, int Alpha);
  void Composite(TDIB& Second, int SecondX, int SecondY, int Alpha1, int Alpha2, int AlphaType,
                 const TRect& SrcRect, TDIB& Dest, int X, int Y);
  void Resize(TDIB& Dest, const TRect& DestRect, int Interpolation, double XFactor, double YFactor,
              double XShift, double YShift, const TRect& SrcRect);
  virtual void ScaleBy(int Flags, double XFactor, double YFactor);
  void Extend(const TRect& Margins, int Mode, TDIBColor Color);
  void TrimTransparent();

  // ---- Palette ----
  HPALETTE GetPalette() const override;
  void SetPalette(HPALETTE Value) override;

  // ---- Files, streams, clipboard ----
  void LoadFromFile(const vcl::String& FileName) override;
  void SaveToFile(const vcl::String& FileName) override;
  void SaveAsPNG(const vcl::String& FileName, int Flags = 0);
  void LoadFromStream(vcl::TStream& Stream) override;
  void SaveToStream(vcl::TStream& Stream) override;
  void LoadPNGFromStream(vcl::TStream& Stream);
  void SavePNGToStream(vcl::TStream& Stream, int Flags = 0);
  void LoadTGAFromStream(vcl::TStream& Stream);
  void ReadData(vcl::TStream& Stream) override;
  void WriteData(vcl::TStream& Stream) override;
  void LoadFromClipboardFormat(uint16_t AFormat, HANDLE AData, HPALETTE APalette) override;
  void SaveToClipboardFormat(uint16_t& AFormat, HANDLE& AData, HPALETTE& APalette) override;
  void DefineProperties(vcl::TFiler& Filer) override;
  void Assign(vcl::TPersistent* Source) override;
  void AssignTo(vcl::TPersistent* Dest) override;

  // ---- Vector rasterizer ----
  // The bitmap's rasterizer, made on first use and attached to its pixels, or nullptr
  // when the signal-processing library has no factory.
  ::TRasterObject* Rasterizer();
  void ResetRasterTransform();

  // ==== Anti-aliased primitives and rasterizer helpers (DIBVector.h, DIBRaster.cpp) ====
  void FillDisc(TDIBColor Color, float CX, float CY, float Radius, float InnerRadius, float Alpha);
  void FillSoftRing(TDIBColor Color, float CX, float CY, float Radius, float InnerRadius, float Alpha, bool Steep);
  void FillGlow(TDIBColor Color, float CX, float CY, float Radius, float InnerRadius, float Alpha, float Curve);
  void FillEllipseGlow(TDIBColor Color, float CX, float CY, float Radius, float YScale, float Alpha, float Curve);
  void DrawLine(TDIBColor Color, uint32_t Trims, float Alpha, float HalfWidth, float X1, float Y1, float X2,
                float Y2);
  void FillAngularRing(TDIBColor Color, float Cycles, float Contrast, float WaveAmount, float WaveSize,
                       float StartAngle, int Flags, float Alpha, float Radius, float InnerRadius, float CX, float CY);
  void FillRoundRect(const TRect& Rect, int Radius, TDIBColor Color, int Weight, bool RoundTL, bool RoundTR,
                     bool RoundBL, bool RoundBR);
  void FillRoundRectGradient(const TRect& Rect, int Radius, TDIBColor TopColor, int Weight, TDIBColor BottomColor,
                             bool RoundTL, bool RoundTR, bool RoundBL, bool RoundBR);
  void FrameRoundRect(const TRect& Rect, int Radius, TDIBColor Color, int Weight, int Thickness, bool RoundTL,
                      bool RoundTR, bool RoundBL, bool RoundBR);
  void GradientFill(const TRect& Rect, TDIBColor TopColor, int Flags, int Weight, TDIBColor BottomColor);
  void PatternFill(const TRect& Rect, TDIBColor Color1, int Kind, TDIBColor Color2, TDIBColor Color3);
  // Scales the rasterizer's transform by (SX, SY) about (CX, CY), then moves by (DX, DY).
  void ScaleAbout(double CX, double CY, double SX, double SY, double DX, double DY);
  // A ring Width wide outside Radius in the line paint around a disc of Radius in the fill paint.
  void RingPath(double Width, double Radius, double CX, double CY);
  // Ramps of paint Index (0 line, 1 fill); colours in the rasterizer's order.
  void SetGradient(uint32_t Color1, uint32_t Color2, float Shape, int Flags, int Index);
  void SetGradient3(uint32_t Color1, uint32_t Color2, uint32_t Color3, int Split, float Shape1, float Shape2,
                    int Flags, int Index);
  void SetShadeGradient(uint32_t Color, int Flags, float From, float To, float Shape, int Index);
  void SetShadeGradientFrom(uint32_t Color, int Start, float From, float To, float Shape, int Index);
  // ==== end of the primitives ====

 protected:
  void PrepareAccess() const override;
  void ClipChanged() override;
  void OriginChanged() override;
  // Makes this bitmap use Image (one reference taken); the old one is released.
  void ReplaceImage(TDIBSharedImage* Image);
  // Reads a DIB block or a BMP file into a new image; the old one stays on failure.
  void ReadDIB(vcl::TStream& Stream, bool FileHeader);
  virtual void ScaleCells(int Flags, double XFactor, double YFactor, int Interpolation);

 private:
  friend class TDIBCanvas;
  void AttachRasterizer();
  void ReleaseRasterizer();

  TDIBSharedImage* Image_;
  ::TRasterObject* Rasterizer_ = nullptr;
  vcl::TCanvas* Canvas_ = nullptr;
  TDIBPixelFormat PixelFormat_;
  int PixelsPerInch_ = 96;
  int TrimmedLeft_ = 0;
  int TrimmedTop_ = 0;
  bool ExternalMemory_ = false;
  uint8_t* ExternalBits_ = nullptr;
};

enum TDIBmpDrawMode { dmNormal, dmTransparent, dmBlend, dmAlphaBlend };
extern const vcl::TEnumInfo DIBmpDrawModeInfo;

class TDIBmp : public TDIB {
  VCL_DECLARE_CLASS(TDIBmp, TDIB)
 public:
  TDIBmp() = default;
  TDIBmp(int Width, int Height, int BitCount, bool MemoryImage = false)
      : TDIB(Width, Height, BitCount, MemoryImage) {}

  int CVCount() const { return CVCount_; }
  void SetCVCount(int Value);
  TDIBmpDrawMode DrawMode() const { return DrawMode_; }
  void SetDrawMode(TDIBmpDrawMode Value);

  int CellCount() const;
  // Width = round(Width / CVCount - 0.49999997) for positive counts, else -CVCount; the
  // left edge of cell Index > 0 is round(Width / CVCount x Index - 0.49999997) for
  // positive counts and -CVCount x Index for pixel widths; a zero or negative Index is a
  // pixel offset (-Index).
  TRect CellRect(int Index) const;
  int CellWidth() const { return CellRect(0).Width(); }

  void DrawModeOn(TDIB& Dest, int X, int Y, const TRect& SrcRect);
  void DrawModeToDC(HDC DC, int X, int Y, int Left, int Top, int Width, int Height);

  void Assign(vcl::TPersistent* Source) override;

 protected:
  void ScaleCells(int Flags, double XFactor, double YFactor, int Interpolation) override;

 private:
  int CVCount_ = 1;
  TDIBmpDrawMode DrawMode_ = dmNormal;
};

// Temporary 32-bit layers for paint code. The bitmap returned may be larger than asked:
// callers work inside its clip, (0, 0, Width, Height) of the request.
TDIB* AcquireScratchDIB(int Width, int Height, bool MemoryImage = false);
void ReleaseScratchDIB(TDIB* DIB);
// Bitmaps in the pool (free or in use), for tests.
int ScratchPoolSize();

// Logical palettes shared by colour tables with the same entries.
class TPaletteManager {
 public:
  static TPaletteManager& Instance();
  HPALETTE Acquire(const TRGBQuad* Colors, int Count);
  void Release(HPALETTE Palette);
  int ItemCount() const;

 private:
  struct TItem;
  std::vector<std::unique_ptr<TItem>> Items_;
};

// Tables built at unit start-up for the primitives and shape painters.
struct TDIBTables {
  double CircleK = 0;       // 1 - 4/3 (sqrt 2 - 1)
  double InvSin45 = 0;      // 1 / sin 45 degrees
  float Curve[257] = {};    // 255 (i / 256)^1.4
  double InvCurveExp = 0;   // 1 / 1.4
  uint16_t Power[4][257] = {};  // round(256 (j / 256)^p), p = 1, 5/6, 2/3, 1/2
};
const TDIBTables& DIBTables();

// Where message texts of this unit come from.
inline constexpr wchar_t kDIBInvalid[] = L"DIB is invalid";
inline constexpr wchar_t kCannotBeMade[] = L"%s cannot be made";

}  // namespace vantor
