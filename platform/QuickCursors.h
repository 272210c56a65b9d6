// The toolkit's cursors: every standard cursor of the screen's table and the toolkit's
// own (200 ... 213) drawn from a glyph of the cursor font "CVCursors.cvfont".
//
// A cursor is the glyph drawn twice into a 32-bit layer, first emboldened in black
// (the outline), then plain in the cursor colour, over an optional soft shadow when
// the system asks for cursor shadows. The glyph's origin is the hot spot. The size
// follows the system cursor size, or "Cursors PPI" (32 pixels per 96) when that is set;
// the glyph is half the cursor's height, 16 to 64 pixels. The default cursor is the
// touch point while the input device type is touch. The unit owns the cursor font;
// the screen owns the cursors. User-interface thread only.
//
// From unit start-up on, each cursor is drawn when the screen is first asked for it
// (a host that only scans the plugin never pays for them); CreateCursors draws them
// all at once.
#pragma once

#include <windows.h>

#include "vcl/ControlTypes.h"

namespace vantor {

class TQuickFont;

struct TCursorSize {
  int Width = 32, Height = 32;
};

// The cursor size for a system cursor size and a "Cursors PPI" setting (below 96: the
// system's).
TCursorSize CursorSizeFor(int SystemWidth, int SystemHeight, int CursorsPPI);
// min(Width, Height) / 2, limited to 16 ... 64.
int CursorGlyphHeight(const TCursorSize& Size);
// The size in use, determined once (ResetCursorSize makes the next call determine it again).
TCursorSize CursorSize();
void ResetCursorSize();

// The cursor font, made on first use.
TQuickFont* CursorFont();
// The font character of a cursor index, or 0 when the index keeps the system's cursor.
wchar_t CursorChar(vcl::TCursor Index);

// Renders one cursor (Font nullptr: the cursor font) with the colour in bitmap order
// (blue in the low byte) and assigns it to Index unless Index is the largest 32-bit
// integer; returns the cursor (nullptr when nothing could be made).
HCURSOR MakeGlyphCursor(wchar_t Char, int Index, uint32_t Color = 0xFFFFFF, TQuickFont* Font = nullptr);
// (Re)creates the cursors of both tables in the screen's cursor list.
void CreateCursors();
// Drops the cursors made so far and lets the screen draw each again on first use
// (after a change of the display metrics or the input device type).
void RenewCursors();
// Gives every assigned index back to the system's cursor and frees the cursor font;
// nothing is drawn on first use until RenewCursors or CreateCursors.
void FreeCursors();

// Whether the system draws cursor shadows; tests replace it.
extern bool (*CursorShadowEnabled)();

}  // namespace vantor
