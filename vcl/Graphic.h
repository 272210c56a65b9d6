// TGraphic, the base of every picture class (bitmaps of several kinds), and
// TSharedImage, the reference-counted storage that copies of a graphic share.
//
// A graphic draws itself onto a canvas (Draw), loads and saves itself as a file
// format and as a clipboard format, and in form files stores its data as one binary
// property ("Data" unless a class defines its own). Every change ends in Changed,
// which sets Modified and fires OnChange; a picture or control that shows the graphic
// repaints from there. Graphic classes are declared with VCL_DECLARE_CLASS and
// VCL_DEFINE_CLASS so that pictures can create them by registered file extension or
// clipboard format (vcl/Picture.h).
#pragma once

#include <windows.h>

#include "vcl/Persistent.h"
#include "vcl/Types.h"

namespace vcl {

class TCanvas;
class TStream;

class TGraphic : public TPersistent {
  VCL_DECLARE_CLASS(TGraphic, TPersistent)
 public:
  TGraphic() = default;

  virtual void Changed(TObject* Sender);
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
  // Drawing with a constant opacity; the base draws opaquely.
  virtual void DrawTransparent(TCanvas* ACanvas, const TRect& Rect, uint8_t Opacity);
  // Same size, same class and the same saved bytes.
  virtual bool Equals(TGraphic* Graphic);
  virtual bool GetEmpty() const = 0;
  virtual int GetHeight() const = 0;
  virtual int GetWidth() const = 0;
  virtual HPALETTE GetPalette() const { return nullptr; }
  virtual bool GetTransparent() const { return transparent_; }
  virtual void ReadData(TStream& Stream);
  virtual void WriteData(TStream& Stream);
  virtual void SetHeight(int Value) = 0;
  virtual void SetWidth(int Value) = 0;
  virtual void SetPalette(HPALETTE Value) {}
  virtual void SetTransparent(bool Value);
  virtual bool GetSupportsPartialTransparency() const { return false; }
  virtual void LoadFromFile(const String& FileName);
  virtual void SaveToFile(const String& FileName);
  virtual void LoadFromStream(TStream& Stream) = 0;
  virtual void SaveToStream(TStream& Stream) = 0;
  virtual void LoadFromClipboardFormat(uint16_t AFormat, HANDLE AData, HPALETTE APalette) = 0;
  virtual void SaveToClipboardFormat(uint16_t& AFormat, HANDLE& AData, HPALETTE& APalette) = 0;
  virtual void SetSize(int AWidth, int AHeight);

  void DefineProperties(TFiler& Filer) override;

  bool Empty() const { return GetEmpty(); }
  int Width() const { return GetWidth(); }
  int Height() const { return GetHeight(); }
  bool Transparent() const { return GetTransparent(); }
  HPALETTE Palette() const { return GetPalette(); }
  bool Modified = false;
  TNotifyEvent OnChange;

 private:
  bool transparent_ = false;
};

// Storage shared by copies of a graphic: the last Release frees the handles and the
// object itself.
class TSharedImage : public TObject {
 public:
  void Reference() { ++refCount_; }
  void Release();
  int RefCount() const { return refCount_; }

 protected:
  TSharedImage() = default;
  virtual void FreeHandle() = 0;

 private:
  int refCount_ = 0;
};

}  // namespace vcl
