// TClipboard: the system clipboard. Open and Close nest; Assign(graphic) puts the
// graphic's clipboard format on it, AssignTo(graphic) reads it back through the
// graphic's LoadFromClipboardFormat (Assign of a graphic from the clipboard object).
#pragma once

#include <windows.h>

#include "vcl/Persistent.h"

namespace vcl {

class TClipboard : public TPersistent {
  VCL_DECLARE_CLASS(TClipboard, TPersistent)
 public:
  TClipboard() = default;
  ~TClipboard() override;

  void Open();  // raises EInvalidOperation when the clipboard cannot be opened
  void Close();
  void Clear();
  bool HasFormat(uint16_t Format) const { return IsClipboardFormatAvailable(Format) != 0; }
  HANDLE GetAsHandle(uint16_t Format);
  void SetAsHandle(uint16_t Format, HANDLE Value);  // the clipboard owns Value afterwards
  String AsText();
  void SetAsText(const String& text);

  void Assign(TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) override;

 private:
  int openCount_ = 0;
  bool emptied_ = false;
};

TClipboard* Clipboard();

}  // namespace vcl
