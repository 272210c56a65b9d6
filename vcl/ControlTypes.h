// The value types of controls: alignment, anchors, control state and style, the
// shift state of mouse and key events, cursors and the event signatures.
//
// TShiftState carries, beyond the keys and buttons, ssTouch and ssPen for mouse
// messages the system made from touch or pen input, and ssCommand, which the toolkit
// adds to clicks it generates from touch itself (so that they are not taken for
// synthesized ones).
#pragma once

#include "vcl/ClassInfo.h"
#include "vcl/Types.h"

namespace vcl {

class TControl;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
extern const TEnumInfo AlignInfo;
// Horizontal placement of text, and its vertical placement.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
extern const TEnumInfo AlignmentInfo;
enum TTextLayout { tlTop, tlCenter, tlBottom };
extern const TEnumInfo TextLayoutInfo;

enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
extern const TEnumInfo AnchorKindInfo;
inline constexpr TAnchors AnchorAlign[] = {
    {akLeft, akTop},                    // alNone
    {akLeft, akTop, akRight},           // alTop
    {akLeft, akRight, akBottom},        // alBottom
    {akLeft, akTop, akBottom},          // alLeft
    {akRight, akTop, akBottom},         // alRight
    {akLeft, akTop, akRight, akBottom}, // alClient
    {akLeft, akTop},                    // alCustom
};

enum TControlStateMember {
  csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing, csCreating,
  csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking, csDesignerHide, csPanning, csRecreating,
  csAligning, csGlassPaint, csPrintClient,
};
using TControlState = TSet<TControlStateMember>;

enum TControlStyleMember {
  csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption,
  csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable,
  csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents, csNeedsBorderPaint,
  csParentBackground, csPannable, csAlignWithMargins, csGestures, csPaintBlackOpaqueOnGlass,
  csOverrideStylePaint,
  // The toolkit's additions: the control takes touch contacts (DoTouch), and a
  // transparent toolkit control that does not cover its area.
  csTouch, csQuickTransparent,
};
using TControlStyle = TSet<TControlStyleMember>;

enum TMouseButton { mbLeft, mbRight, mbMiddle, mbX1, mbX2 };
extern const TEnumInfo MouseButtonInfo;

enum TShiftStateMember { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen, ssCommand, ssHorizontal };
using TShiftState = TSet<TShiftStateMember>;

// The current state of Shift, Ctrl and Alt (and the mouse buttons) from the keyboard.
TShiftState KeyboardShiftState();
// The shift state of a mouse message: its key flags, Alt from the keyboard, and
// ssTouch or ssPen when the system made it from touch or pen input.
TShiftState KeysToShiftState(uint32_t keys);
TShiftState KeyDataToShiftState(intptr_t keyData);
// ssTouch or ssPen for the message being processed, from its extra information.
TShiftState MouseOriginShiftState();

// Cursor numbers: the standard ones are negative, the toolkit's own start at 200.
using TCursor = int16_t;
inline constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                         crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11,
                         crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16,
                         crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                         crSizeAll = -22;
TIdentMap CursorIdents();

enum TDragMode { dmManual, dmAutomatic };
enum TDragKind { dkDrag, dkDock };
extern const TEnumInfo DragModeInfo;
extern const TEnumInfo DragKindInfo;

using TMouseEvent = TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = TEvent<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = TEvent<void(TObject* Sender, wchar_t& Key)>;
using TMouseWheelEvent =
    TEvent<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = TEvent<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TContextPopupEvent = TEvent<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TCanResizeEvent = TEvent<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;
enum TMouseActivate { maDefault, maActivate, maActivateAndEat, maNoActivate, maNoActivateAndEat };
using TMouseActivateEvent =
    TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y, int HitTest, TMouseActivate& MouseActivate)>;
using TAlignPositionEvent = TEvent<void(TObject* Sender, TControl* Control, int& NewLeft, int& NewTop,
                                        int& NewWidth, int& NewHeight, TRect& AlignRect)>;

// The short hint is the part before the bar, the long hint the part after it (the
// whole hint when it has no bar).
String GetShortHint(const String& hint);
String GetLongHint(const String& hint);

}  // namespace vcl
