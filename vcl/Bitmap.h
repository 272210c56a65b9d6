// TBitmap: a plain system bitmap with a canvas: a DIB section of the chosen pixel
// format (rows bottom-up, as in BMP files), or a device bitmap for pfDevice.
//
// Canvas() draws into the bitmap through a memory context made on first use. Loading
// reads uncompressed BMP files and CF_DIB clipboard data of 1 to 32 bits; headers,
// sizes and colour tables are checked against the data before anything is read, and
// bad data raises EInvalidGraphic ("Bitmap image is not valid") with the bitmap
// unchanged. Registered for the extension "bmp" and the clipboard format CF_BITMAP.
#pragma once

#include <windows.h>

#include "vcl/Canvas.h"
#include "vcl/Graphic.h"

namespace vcl {

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TBitmapHandleType { bmDIB, bmDDB };

class TBitmap : public TGraphic {
  VCL_DECLARE_CLASS(TBitmap, TGraphic)
 public:
  TBitmap();
  TBitmap(int width, int height, TPixelFormat format = pf24bit);
  ~TBitmap() override;

  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  bool GetEmpty() const override { return width_ == 0 || height_ == 0; }
  int GetHeight() const override { return height_; }
  int GetWidth() const override { return width_; }
  void SetHeight(int Value) override { SetSize(width_, Value); }
  void SetWidth(int Value) override { SetSize(Value, height_); }
  void SetSize(int AWidth, int AHeight) override;
  HPALETTE GetPalette() const override { return nullptr; }
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  void LoadFromClipboardFormat(uint16_t AFormat, HANDLE AData, HPALETTE APalette) override;
  void SaveToClipboardFormat(uint16_t& AFormat, HANDLE& AData, HPALETTE& APalette) override;
  void Assign(TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) override;

  TCanvas* Canvas();
  HBITMAP Handle();  // made on demand; nullptr for an empty bitmap
  // Takes over a bitmap handle (freed by this bitmap from now on).
  void SetHandle(HBITMAP h);
  TBitmapHandleType HandleType() const { return handleType_; }
  void SetHandleType(TBitmapHandleType t);
  TPixelFormat PixelFormat() const { return format_; }
  void SetPixelFormat(TPixelFormat f);
  // The first byte of a row of a DIB section (row 0 is the top row).
  void* ScanLine(int row);
  // The BMP data without the 14-byte file header: the CF_DIB block.
  std::vector<uint8_t> DIBData();

 private:
  void Recreate(int w, int h, TPixelFormat f, TBitmapHandleType t, bool keep);
  void FreeContext();
  HDC Context();
  void LoadDIB(const uint8_t* data, size_t size);
  friend class TBitmapCanvas;

  int width_ = 0, height_ = 0;
  TPixelFormat format_ = pfDevice;
  TBitmapHandleType handleType_ = bmDIB;
  HBITMAP handle_ = nullptr;
  void* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  TCanvas* canvas_ = nullptr;
};

}  // namespace vcl
