/*
 * Draws mouse cursors from font glyphs and hands them to the screen, normally at the moment the
 * screen first asks for one. RenewCursors takes back what was assigned and installs ProvideCursor;
 * that maps the index to a character with CursorChar and lets MakeGlyphCursor render, convert and
 * assign it. The font, the cached size and the record of assigned and attempted indices live in
 * one shared unit object. Start-up hooks RenewCursors into the display metrics, so a metrics
 * change leads to fresh cursors.
 */
#include "platform/QuickCursors.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"
#include "platform/QuickDispMetrics.h"
#include "vcl/Screen.h"
#include "vcl/SysInit.h"

namespace vantor {

namespace {

struct TCursorEntry {
  vcl::TCursor Index;
  wchar_t Char;
};

// Standard cursors; crDefault is chosen by the input device type.
const TCursorEntry kStandard[] = {
    {-22, L'M'}, {-21, L'U'}, {-20, L'R'}, {-18, L'l'}, {-16, L's'}, {-15, L'J'},
    {-14, L'I'}, {-13, L'q'}, {-12, L'n'}, {-10, L'P'}, {-9, L'G'},  {-8, L'O'},
    {-7, L'H'},  {-6, L'N'},  {-3, L'A'},  {-2, L'Z'},
};
// The toolkit's cursors from 200 on; 0 keeps the index free.
const wchar_t kToolkit[] = L"CDEF\0VmWQRPtuv";
constexpr int kToolkitFirst = 200, kToolkitCount = 14;

// Assigned holds the indices to give back to the screen, Offered those already tried on request,
// including the ones that produced no cursor.
struct TCursorUnit {
  std::unique_ptr<TQuickFont> Font;
  bool SizeKnown = false;
  TCursorSize Size;
  std::set<int> Assigned;
  std::set<int> Offered;  // drawn on first use already (or found to have no glyph)
  bool OnFirstUse = false;
  bool Created = false;
};

TCursorUnit& Unit() {
  static TCursorUnit unit;
  return unit;
}

bool SystemCursorShadow() {
  BOOL shadow = FALSE;
  return SystemParametersInfoW(SPI_GETCURSORSHADOW, 0, &shadow, 0) && shadow;
}

// A colour cursor from premultiplied pixels (the system wants straight alpha).
HCURSOR CursorFromPixels(TDIB& layer, int side, int hotX, int hotY) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = side;
  // A negative height makes the bitmap top-down, so row y here is row y of the layer.
  bi.bmiHeader.biHeight = -side;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP color = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!color) return nullptr;
  auto* out = static_cast<uint8_t*>(bits);
  for (int y = 0; y < side; ++y) {
    const uint8_t* in = layer.PixelAddress(0, y);
    uint8_t* row = out + static_cast<size_t>(y) * side * 4;
    for (int x = 0; x < side; ++x, in += 4, row += 4) {
      const int a = in[3];
      // Divides the alpha out with rounding: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128
      // = 128. The cap covers a colour larger than its alpha, and alpha 0 is kept away from the
      // division.
      for (int c = 0; c < 3; ++c) row[c] = a ? static_cast<uint8_t>(std::min(255, (in[c] * 255 + a / 2) / a)) : 0;
      row[3] = static_cast<uint8_t>(a);
    }
  }
  GdiFlush();
  // Rows of a monochrome bitmap are padded to 16 bits: side 48 needs 6 bytes a row. The mask is
  // all zero because the alpha channel carries the shape.
  std::vector<uint8_t> zeros(static_cast<size_t>((side + 15) / 16) * 2 * side, 0);
  HBITMAP mask = CreateBitmap(side, side, 1, 1, zeros.data());
  ICONINFO info{};
  info.fIcon = FALSE;
  info.xHotspot = static_cast<DWORD>(hotX);
  info.yHotspot = static_cast<DWORD>(hotY);
  info.hbmMask = mask;
  info.hbmColor = color;
  HCURSOR cursor = mask ? CreateIconIndirect(&info) : nullptr;
  // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it succeeded.
  DeleteObject(color);
  if (mask) DeleteObject(mask);
  return cursor;
}

// The screen asks for a number that has no cursor yet: draw it now, once.
void ProvideCursor(vcl::TCursor Index) {
  TCursorUnit& u = Unit();
  // The index is recorded before drawing, so one without a glyph, or whose drawing failed, is not
  // tried again until DropAssigned clears the set.
  if (!u.OnFirstUse || !u.Offered.insert(Index).second) return;
  if (const wchar_t ch = CursorChar(Index)) MakeGlyphCursor(ch, Index);
}

void InitUnit() {
  DisplayHooks.UpdateCursors = &RenewCursors;
  DisplayHooks.InitCursors = &RenewCursors;
  RenewCursors();
}

void FiniUnit() {
  // A hook is cleared only while it still points here; a handler installed by someone else stays.
  if (DisplayHooks.UpdateCursors == &RenewCursors) DisplayHooks.UpdateCursors = nullptr;
  if (DisplayHooks.InitCursors == &RenewCursors) DisplayHooks.InitCursors = nullptr;
  FreeCursors();
  if (vcl::TScreen* screen = vcl::ScreenIfCreated())
    if (screen->CursorProvider() == &ProvideCursor) screen->SetCursorProvider(nullptr);
}

vcl::TUnitRegistration registration("QuickCursors", vcl::urCursors, &InitUnit, &FiniUnit);

}  // namespace

bool (*CursorShadowEnabled)() = &SystemCursorShadow;

TCursorSize CursorSizeFor(int SystemWidth, int SystemHeight, int CursorsPPIValue) {
  if (CursorsPPIValue >= 96) {
    // 144 gives 48 pixels, 120 gives 40.
    const int side = CursorsPPIValue * 32 / 96;
    return {side, side};
  }
  return {SystemWidth > 0 ? SystemWidth : 32, SystemHeight > 0 ? SystemHeight : 32};
}

int CursorGlyphHeight(const TCursorSize& Size) {
  // A 48-pixel cursor gets a glyph height of 24; a 20-pixel one would get 10 and is raised to 16.
  return std::clamp(std::min(Size.Width, Size.Height) * 16 / 32, 16, 64);
}

TCursorSize CursorSize() {
  TCursorUnit& u = Unit();
  // The size is kept until ResetCursorSize or FreeCursors; RenewCursors alone does not measure
  // again.
  if (!u.SizeKnown) {
    u.Size = CursorSizeFor(GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR), CursorsPPI);
    u.SizeKnown = true;
  }
  return u.Size;
}

void ResetCursorSize() { Unit().SizeKnown = false; }

TQuickFont* CursorFont() {
  TCursorUnit& u = Unit();
  if (!u.Font) {
    // The font is stored only after it is fully set up, so an exception on the way leaves no
    // half-configured font behind. MakeGlyphCursor replaces the height on each call.
    auto font = std::make_unique<TQuickFont>();
    // The shared font folders, as any font file: first folder, then last to first.
    font->SetName(L"CVCursors.cvfont");
    font->SetGlyphOptions(font->GlyphOptions() | fontcache::goGlyphFont);
    font->SetWeightAspect(1);
    font->SetHeight(16);
    font->SetHinting(QFH_Internal);
    u.Font = std::move(font);
  }
  return u.Font.get();
}

wchar_t CursorChar(vcl::TCursor Index) {
  if (Index == vcl::crDefault) return InputDeviceType != 0 ? L'u' : L'Z';
  for (const TCursorEntry& e : kStandard)
    if (e.Index == Index) return e.Char;
  // Index 200 gives 'C' and 205 gives 'V'; 204 hits the embedded zero and so counts as having no
  // glyph.
  if (Index >= kToolkitFirst && Index < kToolkitFirst + kToolkitCount) return kToolkit[Index - kToolkitFirst];
  return 0;
}

// Changes the weight, filter and height of the font passed in and does not restore them. The
// cursor size only sets the glyph height; the bitmap's side follows from the measured ink.
HCURSOR MakeGlyphCursor(wchar_t Char, int Index, uint32_t Color, TQuickFont* Font) {
  if (!Font) Font = CursorFont();
  const bool shadow = CursorShadowEnabled && CursorShadowEnabled();
  // The emboldened weight is set before measuring because the outline is the wider of the two
  // glyph passes.
  Font->SetWeight(1.25);
  Font->SetFilter(QFF_None);
  Font->SetHeight(CursorGlyphHeight(CursorSize()));

  const String text(1, Char);
  const uint32_t flags = fontcache::rfNoPrefix;
  TQFRect ink{0, 0, 4096, 4096};
  Font->MeasureRect(text, flags | qfMeasureInk, ink);
  const int left = static_cast<int>(std::floor(ink.Left)), top = static_cast<int>(std::floor(ink.Top));
  const int width = std::max(0, static_cast<int>(std::ceil(ink.Right)) - left);
  const int height = std::max(0, static_cast<int>(std::ceil(ink.Bottom)) - top);
  // One pixel of margin keeps the ink off the edge the blur leaves untouched.
  const int margin = 1;
  int side = std::max(width, height) + 2 * margin + (shadow ? 4 : 0);
  // Rounds up to a multiple of 16. Ink 14 wide and 20 high with a shadow needs 20 + 2 + 4 = 26, so
  // the side becomes 32.
  side = std::max(16, (side + 15) / 16 * 16);
  // Shifts the origin so that the ink starts at the margin: ink beginning at -1 gives hotX 2, and
  // its left edge lands on pixel 1.
  const int hotX = std::clamp(margin - left, 0, side - 1);
  const int hotY = std::clamp(margin - top, 0, side - 1);

  TDIB* layer = AcquireScratchDIB(side, side);
  if (!layer) return nullptr;
  layer->SetClipRect(TRect(0, 0, side, side));
  // Zero is fully transparent in premultiplied pixels, so whatever the glyph does not cover stays
  // invisible.
  for (int y = 0; y < side; ++y) std::memset(layer->ScanLine(y), 0, static_cast<size_t>(side) * 4);

  auto draw = [&](int dx, int dy, int opacity, uint32_t color) {
    TQFRect r{double(hotX + dx), double(hotY + dy), double(side + 4096), double(side + 4096)};
    Font->DrawText(*layer, text, opacity, color, flags, r);
  };
  if (shadow) {
    // The shadow lies 2 right and 1 down at a quarter of full opacity. It is blurred before the
    // glyph is drawn, so the outline stays sharp.
    draw(2, 1, 64, 0);
    layer->BoxBlur(TRect(0, 0, side, side), 3, 3, 1, 1);
    layer->BoxBlur(TRect(0, 0, side, side), 3, 3, 1, 1);
  }
  draw(0, 0, 256, 0);  // the outline: the emboldened glyph in black
  Font->SetWeight(0);
  Font->SetFilter(QFF_Sharper);
  draw(0, 0, 256, Color);

  HCURSOR cursor = CursorFromPixels(*layer, side, hotX, hotY);
  ReleaseScratchDIB(layer);
  // With INT_MAX the cursor is only returned: neither the screen nor Assigned learns of it, so
  // DropAssigned will not take it back.
  if (cursor && Index != INT_MAX) {
    vcl::Screen()->SetCursors(static_cast<vcl::TCursor>(Index), cursor);
    Unit().Assigned.insert(Index);
  }
  return cursor;
}

void CreateCursors() {
  for (const TCursorEntry& e : kStandard) MakeGlyphCursor(e.Char, e.Index);
  MakeGlyphCursor(CursorChar(vcl::crDefault), vcl::crDefault);
  for (int i = 0; i < kToolkitCount; ++i)
    if (kToolkit[i]) MakeGlyphCursor(kToolkit[i], kToolkitFirst + i);
  Unit().Created = true;
}

namespace {

// Gives every index the unit assigned back to the screen's own answer.
void DropAssigned() {
  TCursorUnit& u = Unit();
  if (vcl::TScreen* screen = vcl::ScreenIfCreated())
    for (int index : u.Assigned) screen->SetCursors(static_cast<vcl::TCursor>(index), nullptr);
  u.Assigned.clear();
  // Without this, ProvideCursor would refuse to redraw any index it had already been asked for.
  u.Offered.clear();
  u.Created = false;
}

}  // namespace

void RenewCursors() {
  DropAssigned();
  // ProvideCursor does nothing while this flag is off, so installing the provider alone would not
  // be enough.
  Unit().OnFirstUse = true;
  vcl::Screen()->SetCursorProvider(&ProvideCursor);
}

void FreeCursors() {
  DropAssigned();
  TCursorUnit& u = Unit();
  // The provider may still be installed; with the flag off, its calls return without recreating
  // the font.
  u.OnFirstUse = false;
  u.Font.reset();
  u.SizeKnown = false;
}

}  // namespace vantor
