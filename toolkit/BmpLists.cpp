#include "toolkit/BmpLists.h"

namespace vantor {

VCL_DEFINE_CLASS(TDIBmpList)

void TDIBmpList::DeclareProperties(vcl::TClassDecl<TDIBmpList>& d) {
  d.Object<&TDIBmpList::Glyph>("Glyph");
  // Without defaults: always stored, and read after the glyph, so a stored size wins
  // over the one the glyph gives while it is read.
  d.Int<&TDIBmpList::DefaultWidth, &TDIBmpList::SetDefaultWidth>("DefaultWidth");
  d.Int<&TDIBmpList::DefaultHeight, &TDIBmpList::SetDefaultHeight>("DefaultHeight");
}

TDIBmpList::TDIBmpList(vcl::TComponent* AOwner) : vcl::TComponent(AOwner), glyph_(new TDIBmp()) {
  glyph_->OnChange = vcl::MakeEvent<&TDIBmpList::GlyphChanged>(this);
}

TDIBmpList::~TDIBmpList() {
  glyph_->OnChange = nullptr;
  vcl::TObject::Free(glyph_);
}

void TDIBmpList::SetGlyph(TDIBmp* Value) { glyph_->Assign(Value); }

void TDIBmpList::SetPixelsPerInch(int PPI, int Flags) { glyph_->SetPixelsPerInch(PPI, Flags); }

void TDIBmpList::GlyphChanged(vcl::TObject*) {
  if (glyph_->Empty()) return;
  defaultWidth_ = glyph_->CellWidth();
  defaultHeight_ = glyph_->Height();
}

}  // namespace vantor
