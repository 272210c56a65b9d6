/*
 * Moves text, raw handles and graphics between the program and the Windows clipboard. The reading
 * and writing methods wrap their work in Open and Close, so they serve alone or inside a caller's
 * own pair; only the outermost pair reaches the system. The emptied_ flag, reset by that outermost
 * Open, records whether the old contents are already gone.
 */
#include "vcl/Clipboard.h"

#include <cstring>
#include <memory>

#include "vcl/Consts.h"
#include "vcl/Graphic.h"
#include "vcl/Picture.h"
#include "vcl/SysUtils.h"

namespace vcl {

VCL_DEFINE_CLASS(TClipboard)
VCL_NO_PROPERTIES(TClipboard)

TClipboard::~TClipboard() {
  while (openCount_ > 0) Close();
}

void TClipboard::Open() {
  if (openCount_ == 0) {
    // Another process may hold it for a moment.
    bool ok = false;
    // The assignment in the condition ends the loop at the first success. A busy clipboard is
    // tried 20 times with a 5 ms sleep after each failure, so about 100 ms pass before the throw.
    for (int i = 0; i < 20 && !(ok = OpenClipboard(nullptr) != 0); ++i) Sleep(5);
    if (!ok) throw EInvalidOperation(msg::CannotOpenClipboard);
    emptied_ = false;
  }
  ++openCount_;
}

void TClipboard::Close() {
  if (openCount_ == 0) return;
  if (--openCount_ == 0) CloseClipboard();
}

void TClipboard::Clear() {
  Open();
  EmptyClipboard();
  emptied_ = true;
  Close();
}

HANDLE TClipboard::GetAsHandle(uint16_t Format) {
  Open();
  HANDLE h = GetClipboardData(Format);
  Close();
  return h;
}

void TClipboard::SetAsHandle(uint16_t Format, HANDLE Value) {
  Open();
  // Emptying once per outermost Open lets a caller who holds the clipboard open set several
  // formats side by side. Without that outer Open, each call replaces what the last one put there.
  if (!emptied_) {
    EmptyClipboard();
    emptied_ = true;
  }
  SetClipboardData(Format, Value);
  Close();
}

String TClipboard::AsText() {
  Open();
  String out;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      // The block may be larger than the text or lack a terminator, so the scan is bounded by its
      // size: 12 bytes allow at most 6 characters.
      size_t max = GlobalSize(h) / sizeof(wchar_t);
      out.assign(p, wcsnlen(p, max));
      GlobalUnlock(h);
    }
  }
  Close();
  return out;
}

void TClipboard::SetAsText(const String& text) {
  size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!g) throw EOutOfMemory(msg::OutOfResources);
  std::memcpy(GlobalLock(g), text.c_str(), bytes);
  GlobalUnlock(g);
  SetAsHandle(CF_UNICODETEXT, g);
}

void TClipboard::Assign(TPersistent* Source) {
  TGraphic* g = dynamic_cast<TGraphic*>(Source);
  if (auto* p = dynamic_cast<TPicture*>(Source)) g = p->Graphic();
  if (!g) return TPersistent::Assign(Source);
  uint16_t format = 0;
  HANDLE data = nullptr;
  HPALETTE palette = nullptr;
  // Done before Open, so a throw here leaves the clipboard's contents as they were.
  g->SaveToClipboardFormat(format, data, palette);
  Open();
  try {
    EmptyClipboard();
    emptied_ = true;
    if (data) SetClipboardData(format, data);
    if (palette) SetClipboardData(CF_PALETTE, palette);
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

void TClipboard::AssignTo(TPersistent* Dest) {
  if (auto* p = dynamic_cast<TPicture*>(Dest)) {
    Open();
    try {
      // The first format that is both present and supported wins, CF_DIB before CF_BITMAP; with
      // neither, the picture is left unchanged.
      for (const uint16_t f : {uint16_t{CF_DIB}, uint16_t{CF_BITMAP}})
        if (HasFormat(f) && TPicture::SupportsClipboardFormat(f)) {
          p->LoadFromClipboardFormat(f, GetClipboardData(f), nullptr);
          break;
        }
    } catch (...) {
      Close();
      throw;
    }
    Close();
    return;
  }
  TPersistent::AssignTo(Dest);
}

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}

}  // namespace vcl
