// Messages: the record every control's WndProc receives, and the framework's own
// messages (CM_) beside the system's (WM_).
//
// A control receives a message through Perform (or, for a windowed control, through
// its window procedure), its WndProc does the mouse and capture bookkeeping and hands
// it to Dispatch, whose switch calls the handler; what no handler takes goes to
// DefaultHandler (DefWindowProc for windowed controls). A descendant handles a
// message by overriding Dispatch (or WndProc) and calling the base for the rest.
//
// CN_ messages are system key messages handed to a control before the window sees
// them ("notifications"): CN_KEYDOWN is CN_BASE + WM_KEYDOWN, and so on.
#pragma once

#include <windows.h>

#include <cstdint>

#include "vcl/Types.h"

namespace vcl {

struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;

  int16_t XPos() const { return static_cast<int16_t>(LParam & 0xFFFF); }
  int16_t YPos() const { return static_cast<int16_t>((LParam >> 16) & 0xFFFF); }
  TPoint Pos() const { return {XPos(), YPos()}; }
  uint16_t WParamLo() const { return static_cast<uint16_t>(WParam & 0xFFFF); }
  uint16_t WParamHi() const { return static_cast<uint16_t>((WParam >> 16) & 0xFFFF); }
};

inline LPARAM PointToLParam(TPoint p) {
  return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(p.X)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(p.Y)) << 16));
}
inline TPoint LParamToPoint(LPARAM l) {
  return {static_cast<int16_t>(l & 0xFFFF), static_cast<int16_t>((l >> 16) & 0xFFFF)};
}

inline constexpr UINT CM_BASE = 0xB000;
inline constexpr UINT CM_ACTIVATE = CM_BASE + 0;
inline constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
inline constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
inline constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
inline constexpr UINT CM_CANCELMODE = CM_BASE + 4;
inline constexpr UINT CM_DIALOGKEY = CM_BASE + 5;        // WParam key, LParam key data
inline constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;       // WParam character, LParam key data
inline constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;     // LParam: the control with the focus
// WParam non-zero: LParam holds the font (TFont*) or colour to take instead of the parent's.
inline constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
inline constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
inline constexpr UINT CM_HITTEST = CM_BASE + 10;         // LParam: point in the control; answer 0 or HTCLIENT
inline constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;  // WParam: the new Visible
inline constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
inline constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
inline constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
inline constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
inline constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
inline constexpr UINT CM_MOUSEENTER = CM_BASE + 19;      // LParam 0, or the child it came from
inline constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
inline constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
inline constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
inline constexpr UINT CM_ENTER = CM_BASE + 26;
inline constexpr UINT CM_EXIT = CM_BASE + 27;
inline constexpr UINT CM_DESIGNHITTEST = CM_BASE + 28;
inline constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
inline constexpr UINT CM_RELEASE = CM_BASE + 33;         // posted to a form that frees itself
inline constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
inline constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
inline constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
inline constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;  // WParam control, LParam inserting
inline constexpr UINT CM_CHILDKEY = CM_BASE + 46;
inline constexpr UINT CM_HINTSHOW = CM_BASE + 48;
inline constexpr UINT CM_RECREATEWND = CM_BASE + 51;
inline constexpr UINT CM_INVALIDATE = CM_BASE + 52;
inline constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;   // WParam control, LParam inserting
inline constexpr UINT CM_BORDERCHANGED = CM_BASE + 59;
// WParam: shift state (low word) and wheel delta (high word); LParam: screen point.
// Result non-zero: handled.
inline constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;
inline constexpr UINT CM_MOUSEACTIVATE = CM_BASE + 75;
inline constexpr UINT CM_GESTURE = CM_BASE + 80;         // LParam: TGestureEventInfo*
inline constexpr UINT CM_TOUCHMANAGERCHANGED = CM_BASE + 81;
inline constexpr UINT CM_TABLETOPTIONSCHANGED = CM_BASE + 82;
inline constexpr UINT CM_PARENTTABLETOPTIONSCHANGED = CM_BASE + 83;

inline constexpr UINT CN_BASE = 0xBC00;
inline constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
inline constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
inline constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
inline constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
inline constexpr UINT CN_SYSKEYUP = CN_BASE + WM_SYSKEYUP;
inline constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;

// Touch messages the MinGW headers of some versions lack.
#ifndef WM_TOUCH
#define WM_TOUCH 0x0240
#endif
#ifndef WM_GESTURE
#define WM_GESTURE 0x0119
#endif
#ifndef WM_GESTURENOTIFY
#define WM_GESTURENOTIFY 0x011A
#endif
inline constexpr UINT WM_TOUCHHITTESTING_ = 0x024D;

}  // namespace vcl
