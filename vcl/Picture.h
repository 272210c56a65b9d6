// TPicture: a holder of one graphic of any registered class, and the registries that
// map file extensions and clipboard formats to graphic classes.
//
// The picture owns its graphic. Loading a file creates a graphic of the class
// registered for the extension (EInvalidGraphic "Unknown picture file extension"
// otherwise); loading a clipboard format likewise. In form files the picture stores
// its graphic's class name followed by the graphic's own data.
#pragma once

#include <windows.h>

#include <vector>

#include "vcl/Graphic.h"

namespace vcl {

class TBitmap;

class TPicture : public TPersistent {
  VCL_DECLARE_CLASS(TPicture, TPersistent)
 public:
  TPicture() = default;
  ~TPicture() override;

  TGraphic* Graphic() const { return graphic_; }
  // Keeps a copy of the graphic (of the same class).
  void SetGraphic(TGraphic* value);
  // The graphic as a bitmap; a graphic of another class is replaced by an empty bitmap.
  TBitmap* Bitmap();
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }

  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName);
  void LoadFromClipboardFormat(uint16_t AFormat, HANDLE AData, HPALETTE APalette);
  void SaveToClipboardFormat(uint16_t& AFormat, HANDLE& AData, HPALETTE& APalette);
  static bool SupportsClipboardFormat(uint16_t AFormat);

  void Assign(TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) override;
  void DefineProperties(TFiler& Filer) override;
  TNotifyEvent OnChange;

  static void RegisterFileFormat(const String& Extension, const String& Description, const TClassInfo& GraphicClass);
  static void RegisterClipboardFormat(uint16_t AFormat, const TClassInfo& GraphicClass);
  static void UnregisterGraphicClass(const TClassInfo& GraphicClass);
  // The class registered for an extension (with or without the dot, any case).
  static const TClassInfo* FileFormatClass(const String& Extension);
  static const TClassInfo* ClipboardFormatClass(uint16_t AFormat);

  struct TFileFormat {
    String Extension;  // lower case, without the dot
    String Description;
    const TClassInfo* GraphicClass;
  };
  static const std::vector<TFileFormat>& FileFormats();

 private:
  void Changed(TObject* Sender);
  void TakeGraphic(TGraphic* g);
  void ReadData(TStream& Stream);
  void WriteData(TStream& Stream);
  TGraphic* graphic_ = nullptr;
};

// Creates an instance of a registered graphic class.
TGraphic* CreateGraphic(const TClassInfo& GraphicClass);

}  // namespace vcl
