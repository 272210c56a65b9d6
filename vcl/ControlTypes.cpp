/*
 * Holds the name tables that tie the enumerations of controls to their identifiers, and builds
 * shift states. There is one function per source: the keyboard alone, the key flags of a mouse
 * message, or the data of a key message. KeysToShiftState also adds what MouseOriginShiftState
 * reads from the message being processed, so it has to run while that message is handled.
 */
#include "vcl/ControlTypes.h"

#include <windows.h>

namespace vcl {

namespace {
// The names stand in the order of the enumerators, since the value is the index: alBottom is 2 and
// finds the third name. A new enumerator needs its name at the same place.
constexpr const char* kAlignNames[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"};
constexpr const char* kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
constexpr const char* kTextLayoutNames[] = {"tlTop", "tlCenter", "tlBottom"};
constexpr const char* kAnchorNames[] = {"akLeft", "akTop", "akRight", "akBottom"};
constexpr const char* kMouseButtonNames[] = {"mbLeft", "mbRight", "mbMiddle", "mbX1", "mbX2"};
constexpr const char* kDragModeNames[] = {"dmManual", "dmAutomatic"};
constexpr const char* kDragKindNames[] = {"dkDrag", "dkDock"};
constexpr TIdentEntry kCursorIdents[] = {
    {crDefault, "crDefault"},   {crNone, "crNone"},       {crArrow, "crArrow"},         {crCross, "crCross"},
    {crIBeam, "crIBeam"},       {crSizeNESW, "crSizeNESW"}, {crSizeNS, "crSizeNS"},     {crSizeNWSE, "crSizeNWSE"},
    {crSizeWE, "crSizeWE"},     {crUpArrow, "crUpArrow"}, {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},     {crHSplit, "crHSplit"},   {crVSplit, "crVSplit"},       {crMultiDrag, "crMultiDrag"},
    {crSQLWait, "crSQLWait"},   {crNo, "crNo"},           {crAppStart, "crAppStart"},   {crHelp, "crHelp"},
    {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"},
};
// The extra information the system gives mouse messages made from pen or touch input.
constexpr uintptr_t kPenSignatureMask = 0xFFFFFF00, kPenSignature = 0xFF515700, kTouchBit = 0x80;
}  // namespace

const TEnumInfo AlignInfo{"TAlign", kAlignNames};
const TEnumInfo AlignmentInfo{"TAlignment", kAlignmentNames};
const TEnumInfo TextLayoutInfo{"TTextLayout", kTextLayoutNames};
const TEnumInfo AnchorKindInfo{"TAnchorKind", kAnchorNames};
const TEnumInfo MouseButtonInfo{"TMouseButton", kMouseButtonNames};
const TEnumInfo DragModeInfo{"TDragMode", kDragModeNames};
const TEnumInfo DragKindInfo{"TDragKind", kDragKindNames};

TIdentMap CursorIdents() { return kCursorIdents; }

TShiftState KeyboardShiftState() {
  TShiftState s;
  // GetKeyState sets the high bit while a key is down, which makes the result negative.
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  if (GetKeyState(VK_LBUTTON) < 0) s.Include(ssLeft);
  if (GetKeyState(VK_RBUTTON) < 0) s.Include(ssRight);
  if (GetKeyState(VK_MBUTTON) < 0) s.Include(ssMiddle);
  return s;
}

TShiftState MouseOriginShiftState() {
  auto extra = static_cast<uintptr_t>(GetMessageExtraInfo());
  // The low byte is left out of the comparison: 0xFF515780 matches and has the touch bit, giving
  // ssTouch, while 0xFF515701 matches without it and gives ssPen.
  if ((extra & kPenSignatureMask) != kPenSignature) return {};
  return (extra & kTouchBit) ? TShiftState{ssTouch} : TShiftState{ssPen};
}

TShiftState KeysToShiftState(uint32_t keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s.Include(ssShift);
  if (keys & MK_CONTROL) s.Include(ssCtrl);
  if (keys & MK_LBUTTON) s.Include(ssLeft);
  if (keys & MK_RBUTTON) s.Include(ssRight);
  if (keys & MK_MBUTTON) s.Include(ssMiddle);
  // The MK_ flags have none for Alt, so it is asked from the keyboard.
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s + MouseOriginShiftState();
}

TShiftState KeyDataToShiftState(intptr_t keyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  // Bit 29 of a key message's data is set while Alt is down.
  if (keyData & 0x20000000) s.Include(ssAlt);
  return s;
}

}  // namespace vcl
