/*
 * Supplies the parts of a graphic that do not depend on its format. Files and form data both pass,
 * by default, through the stream methods that a descendant writes once. Shared storage counts its
 * users and destroys itself with the last.
 */
#include "vcl/Graphic.h"

#include <cstring>

#include "vcl/Filer.h"
#include "vcl/Streams.h"

namespace vcl {

VCL_DEFINE_ABSTRACT_CLASS(TGraphic)
VCL_NO_PROPERTIES(TGraphic)

void TGraphic::Changed(TObject*) {
  Modified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::DrawTransparent(TCanvas* ACanvas, const TRect& Rect, uint8_t) { Draw(ACanvas, Rect); }

bool TGraphic::Equals(TGraphic* Graphic) {
  if (!Graphic) return false;
  if (Graphic == this) return true;
  if (&Graphic->ClassType() != &ClassType() || Empty() != Graphic->Empty()) return false;
  if (Empty()) return true;
  // The costly test comes last: both graphics are saved to memory in full.
  TMemoryStream a, b;
  WriteData(a);
  Graphic->WriteData(b);
  return a.Size() == b.Size() && std::memcmp(a.Memory(), b.Memory(), static_cast<size_t>(a.Size())) == 0;
}

void TGraphic::ReadData(TStream& Stream) { LoadFromStream(Stream); }

void TGraphic::WriteData(TStream& Stream) { SaveToStream(Stream); }

void TGraphic::SetTransparent(bool Value) {
  if (Value == transparent_) return;
  transparent_ = Value;
  Changed(this);
}

void TGraphic::LoadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

void TGraphic::SaveToFile(const String& FileName) {
  TFileStream f(FileName, fmCreate);
  SaveToStream(f);
}

void TGraphic::SetSize(int AWidth, int AHeight) {
  SetWidth(AWidth);
  SetHeight(AHeight);
}

void TGraphic::DefineProperties(TFiler& Filer) {
  Filer.DefineBinaryProperty("Data", MakeEvent<&TGraphic::ReadData>(this), MakeEvent<&TGraphic::WriteData>(this),
                             !Empty());
}

void TSharedImage::Release() {
  // The count starts at 0, so a holder must call Reference first. FreeHandle runs before delete
  // because a base destructor could no longer reach the descendant's override.
  if (--refCount_ > 0) return;
  FreeHandle();
  delete this;
}

}  // namespace vcl
