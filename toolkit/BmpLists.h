// TDIBmpList: one image strip that several buttons share. The list owns its bitmap;
// whenever the bitmap changes and is not empty, the default cell size follows it (the
// width of cell 0 and the height), so an emptied bitmap keeps the last size.
#pragma once

#include "graphics/DIBmp.h"
#include "vcl/Component.h"

namespace vantor {

class TDIBmpList : public vcl::TComponent {
  VCL_DECLARE_CLASS(TDIBmpList, vcl::TComponent)
 public:
  explicit TDIBmpList(vcl::TComponent* AOwner);
  ~TDIBmpList() override;

  TDIBmp* Glyph() const { return glyph_; }
  // Copies Value into the owned bitmap (nullptr empties it).
  void SetGlyph(TDIBmp* Value);

  int DefaultWidth() const { return defaultWidth_; }
  void SetDefaultWidth(int Value) { defaultWidth_ = Value; }
  int DefaultHeight() const { return defaultHeight_; }
  void SetDefaultHeight(int Value) { defaultHeight_ = Value; }

  // Rescales the strip for a display density (buttons call it when they are scaled).
  void SetPixelsPerInch(int PPI, int Flags = 0);

 private:
  void GlyphChanged(vcl::TObject* Sender);

  TDIBmp* glyph_;
  int defaultWidth_ = 0;
  int defaultHeight_ = 0;
};

}  // namespace vantor
