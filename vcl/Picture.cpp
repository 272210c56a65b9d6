/*
 * Holds one graphic, owned through graphic_, and finds the class to create in two process-wide
 * tables, keyed by file extension and by clipboard format. Loading and copying share one path:
 * pick the class, build an object with CreateGraphic, fill it, then hand it to TakeGraphic, which
 * frees the old graphic and reports the change. If filling throws, the new object is freed and the
 * old graphic stays. A class must be registered before a lookup can find it.
 */
#include "vcl/Picture.h"

#include <algorithm>

#include "vcl/Bitmap.h"
#include "vcl/Consts.h"
#include "vcl/Filer.h"
#include "vcl/Streams.h"
#include "vcl/SysUtils.h"

namespace vcl {

VCL_DEFINE_CLASS(TPicture)
VCL_NO_PROPERTIES(TPicture)

namespace {

// Built on the first call, so classes can register while other files' statics are still being
// initialised.
std::vector<TPicture::TFileFormat>& FileFormatList() {
  static std::vector<TPicture::TFileFormat> list;
  return list;
}

struct TClipFormat {
  uint16_t Format;
  const TClassInfo* GraphicClass;
};
std::vector<TClipFormat>& ClipFormatList() {
  static std::vector<TClipFormat> list;
  return list;
}

// Gives extensions one form for comparing: ".BMP" becomes ".bmp", then "bmp". One leading dot is
// dropped.
String NormalExtension(const String& ext) {
  String e = LowerCase(ext);
  if (!e.empty() && e[0] == L'.') e.erase(0, 1);
  return e;
}

}  // namespace

TGraphic* CreateGraphic(const TClassInfo& GraphicClass) {
  TObject* o = GraphicClass.Create(nullptr);
  // The cast gives nullptr for a null object as well as for one that is not a TGraphic, so both
  // end in EInvalidGraphic.
  auto* g = dynamic_cast<TGraphic*>(o);
  if (!g) {
    TObject::Free(o);
    throw EInvalidGraphic(Format(msg::AbstractCreate, FromAscii(GraphicClass.Name())));
  }
  return g;
}

TPicture::~TPicture() { TObject::Free(graphic_); }

void TPicture::Changed(TObject*) {
  if (OnChange) OnChange(this);
}

void TPicture::TakeGraphic(TGraphic* g) {
  // Without this test the next line would free the very graphic being kept.
  if (g == graphic_) return;
  TObject::Free(graphic_);
  graphic_ = g;
  // Connected only after the graphic is filled, so loading reports one change through the call
  // below, not one for each step.
  if (g) g->OnChange = MakeEvent<&TPicture::Changed>(this);
  Changed(this);
}

void TPicture::SetGraphic(TGraphic* value) {
  if (!value) return TakeGraphic(nullptr);
  // The copy is finished before the old graphic is freed, so value may be the picture's own
  // graphic.
  TGraphic* copy = CreateGraphic(value->ClassType());
  try {
    copy->Assign(value);
  } catch (...) {
    TObject::Free(copy);
    throw;
  }
  TakeGraphic(copy);
}

TBitmap* TPicture::Bitmap() {
  // Descendants of TBitmap pass the cast too. An empty picture gets a new bitmap as well, and that
  // fires OnChange.
  if (auto* b = dynamic_cast<TBitmap*>(graphic_)) return b;
  TakeGraphic(new TBitmap());
  return static_cast<TBitmap*>(graphic_);
}

void TPicture::LoadFromFile(const String& FileName) {
  String ext = NormalExtension(ExtractFileExt(FileName));
  const TClassInfo* c = FileFormatClass(ext);
  if (!c) throw EInvalidGraphic(Format(msg::UnknownExtension, ext));
  TGraphic* g = CreateGraphic(*c);
  try {
    g->LoadFromFile(FileName);
  } catch (...) {
    TObject::Free(g);
    throw;
  }
  TakeGraphic(g);
}

void TPicture::SaveToFile(const String& FileName) {
  if (graphic_) graphic_->SaveToFile(FileName);
}

void TPicture::LoadFromClipboardFormat(uint16_t AFormat, HANDLE AData, HPALETTE APalette) {
  const TClassInfo* c = ClipboardFormatClass(AFormat);
  if (!c) throw EInvalidGraphic(msg::UnknownClipboardFormat);
  TGraphic* g = CreateGraphic(*c);
  try {
    g->LoadFromClipboardFormat(AFormat, AData, APalette);
  } catch (...) {
    TObject::Free(g);
    throw;
  }
  TakeGraphic(g);
}

void TPicture::SaveToClipboardFormat(uint16_t& AFormat, HANDLE& AData, HPALETTE& APalette) {
  if (graphic_) graphic_->SaveToClipboardFormat(AFormat, AData, APalette);
}

bool TPicture::SupportsClipboardFormat(uint16_t AFormat) { return ClipboardFormatClass(AFormat) != nullptr; }

void TPicture::Assign(TPersistent* Source) {
  if (!Source) return TakeGraphic(nullptr);
  if (auto* p = dynamic_cast<TPicture*>(Source)) return SetGraphic(p->graphic_);
  if (auto* g = dynamic_cast<TGraphic*>(Source)) return SetGraphic(g);
  TPersistent::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) {
  // Needs exactly the same class; with a related class, or no graphic, the base version raises
  // EConvertError.
  if (graphic_ && &graphic_->ClassType() == &Dest->ClassType()) return Dest->Assign(graphic_);
  TPersistent::AssignTo(Dest);
}

void TPicture::DefineProperties(TFiler& Filer) {
  Filer.DefineBinaryProperty("Data", MakeEvent<&TPicture::ReadData>(this), MakeEvent<&TPicture::WriteData>(this),
                             graphic_ != nullptr);
}

void TPicture::ReadData(TStream& Stream) {
  // The data starts with a length byte and that many name characters: 7, then "TBitmap", then the
  // bitmap's own data.
  uint8_t len = 0;
  Stream.ReadBuffer(&len, 1);
  std::string name(len, '\0');
  Stream.ReadBuffer(name.data(), len);
  const TClassInfo* c = FindClassInfo(name);
  // The name comes from the stream, so it must prove to be a graphic class before an object is
  // made from it.
  if (!c || !c->InheritsFrom(TGraphic::StaticClass()))
    throw EInvalidGraphic(Format(msg::ClassNotFound, FromAscii(name)));
  TGraphic* g = CreateGraphic(*c);
  try {
    g->ReadData(Stream);
  } catch (...) {
    TObject::Free(g);
    throw;
  }
  TakeGraphic(g);
}

void TPicture::WriteData(TStream& Stream) {
  std::string name = graphic_->ClassName();
  // The length has to fit in one byte, so at most 255 characters are written. graphic_ must not be
  // null here.
  auto len = static_cast<uint8_t>(std::min<size_t>(name.size(), 255));
  Stream.WriteBuffer(&len, 1);
  Stream.WriteBuffer(name.data(), len);
  graphic_->WriteData(Stream);
}

void TPicture::RegisterFileFormat(const String& Extension, const String& Description, const TClassInfo& GraphicClass) {
  String ext = NormalExtension(Extension);
  auto& l = FileFormatList();
  // Removing the earlier entry lets the latest registration win and keeps each extension in the
  // list once.
  l.erase(std::remove_if(l.begin(), l.end(), [&](const TFileFormat& f) { return f.Extension == ext; }), l.end());
  l.push_back({ext, Description, &GraphicClass});
}

void TPicture::RegisterClipboardFormat(uint16_t AFormat, const TClassInfo& GraphicClass) {
  auto& l = ClipFormatList();
  l.erase(std::remove_if(l.begin(), l.end(), [&](const TClipFormat& f) { return f.Format == AFormat; }), l.end());
  l.push_back({AFormat, &GraphicClass});
}

void TPicture::UnregisterGraphicClass(const TClassInfo& GraphicClass) {
  // One class may have several entries in both tables. They hold plain pointers, so unregister a
  // class before its TClassInfo goes away.
  auto& f = FileFormatList();
  f.erase(std::remove_if(f.begin(), f.end(), [&](const TFileFormat& x) { return x.GraphicClass == &GraphicClass; }),
          f.end());
  auto& c = ClipFormatList();
  c.erase(std::remove_if(c.begin(), c.end(), [&](const TClipFormat& x) { return x.GraphicClass == &GraphicClass; }),
          c.end());
}

const TClassInfo* TPicture::FileFormatClass(const String& Extension) {
  String ext = NormalExtension(Extension);
  for (const auto& f : FileFormatList())
    if (f.Extension == ext) return f.GraphicClass;
  return nullptr;
}

const TClassInfo* TPicture::ClipboardFormatClass(uint16_t AFormat) {
  for (const auto& f : ClipFormatList())
    if (f.Format == AFormat) return f.GraphicClass;
  return nullptr;
}

const std::vector<TPicture::TFileFormat>& TPicture::FileFormats() { return FileFormatList(); }

}  // namespace vcl
