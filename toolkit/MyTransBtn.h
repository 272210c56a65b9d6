// The toolkit's button: TCustomQuickBtn, a windowless push, toggle and drop-down button
// on the selector value model (Max 1, Value mirrors Down), and TQuickBtn, which publishes
// everything.
//
// A button paints, inside its client rectangle: a frame (a classic style of BtnFrames, or
// a vector shape of BtnShapes coloured by the effect level), a glyph cell of an image
// strip (its own Glyph, the shared bitmap of a TDIBmpList, or the glyph of a
// SourceButton), an optional drop-down arrow and the caption. Hover and press effects
// run on the shared animation timer: FXPos goes from 0 to 12288 (full) at FXAttack per
// millisecond and back at FXRelease; with "Fancy animations" at 0, or while nobody can
// see the button, effects jump to their end.
//
// Press rules. PressState is 2 while idle; a left press stores the Down state it found
// (0 or 1) and shows the button pressed; while the mouse is held, leaving the client
// rectangle shows the state at press and coming back shows it pressed again; a release
// inside clicks (tbDirectClick clicks at the press instead); a release outside does not.
// tbStayDown buttons (Options2) stay down after a click, so clicks toggle them;
// tbNoRelease buttons cannot be released by a click once down.
//
// Popup menus. With PopupMenu (or BeforePopup) set and PopupAlign not Popup_Normal, a
// press of PopupButton opens the menu attached to one edge of the button, the button
// shown down while the menu runs. OnClick, BeforePopup and the menu itself may free,
// hide or disable the button: every step after a call-out checks that it still exists.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/BtnFrames.h"
#include "graphics/BtnShapes.h"
#include "graphics/DIBmp.h"
#include "toolkit/BmpLists.h"
#include "toolkit/CommonQuickControls.h"
#include "vcl/Menus.h"

namespace vantor {

enum TTransBtnOption : uint8_t {
  tbDirectClick, tbNoRelease, tbNoLostFocus, tbShowPressed, tbShowDisabled, tbOnOver, tbHasDownGlyph,
  tbHasDisabledGlyph, tbHasOnOverGlyph, tbAutoOnOverGlyph, tbAutoDisabledGlyph, tbAutoSize, tbBorder,
  tbFocusParent, tbTransparent, tbOwnPopupProp, tbFlatCornersOnPopup, tbHiddenAnim, tbDownArrow, tbHighlight,
  tbCanEdit, tbSplitList, tbGlyphFromValue, tbNoText, tbLeftPopupAlign, tbTextFillWidth, tbTextCenterUpper,
  tbTextCenterGlyph, tbTextMidEllipsis, tbNoAutoMargins, tbTrashGlyph, tbLightenCaption,
};
using TTransBtnOptions = vcl::TSet<TTransBtnOption>;
extern const vcl::TEnumInfo TransBtnOptionInfo;

enum TTransBtnOption2 : uint8_t { tbStayDown, tbSorted, tbNoTree, tbKeepStateOnPopup };
using TTransBtnOptions2 = vcl::TSet<TTransBtnOption2>;
extern const vcl::TEnumInfo TransBtnOption2Info;

enum TFXType : uint8_t { FX_None, FX_Blend, FX_Color, FX_HRasterBlend };
// TFXWhen and TFXBlink (with their form-file names) are shared with the knobs.
enum TTextAlign : uint8_t {
  ttaTopLeft, ttaTop, ttaTopRight, ttaRight, ttaBottomRight, ttaBottom, ttaBottomLeft, ttaLeft, ttaCenter,
  ttaBitmapLeft, ttaBitmapRight, ttaBitmapTop, ttaBitmapBottom,
};
enum TPopupAlign : uint8_t { Popup_Right, Popup_Bottom, Popup_Normal, Popup_Left, Popup_Top };
extern const vcl::TEnumInfo FXTypeInfo, TextAlignInfo, PopupAlignInfo, BtnCornerStyleInfo,
    BtnFrameStyleInfo, QuickBorderStyleExInfo;

using TQuickBorderStyleExs = vcl::TSet<TQuickBorderStyleEx>;

// The full effect position.
inline constexpr int kFXFull = 12288;
// The popup query message: answered 1 when the left button opens the button's menu.
inline constexpr UINT CM_QUERYBUTTONPOPUP = WM_USER + 589;

class TCustomQuickBtn;
using TBeforePopup = vcl::TEvent<void(TCustomQuickBtn* Sender, vcl::TPoint& Point)>;
using TOnVectorDigiGetText = vcl::TEvent<void(TCustomQuickBtn* Sender, bool Down, vcl::String& Caption)>;

// The BorderStyleEx set that a classic BorderStyle stands for (bsUnknown: none matches).
TQuickBorderStyleExs BorderStyleExOf(TQuickBorderStyle Style);
// The first classic style whose set equals Value, else bsUnknown.
TQuickBorderStyle BorderStyleFromEx(TQuickBorderStyleExs Value);

// Opens Menu for Button at the screen point. The framework's popup menus run here until
// the toolkit draws its own; returns after the menu closed.
using TButtonMenuProc = void (*)(TCustomQuickBtn* Button, vcl::TPopupMenu* Menu, vcl::TPoint Screen, TPopupAlign Align);
extern TButtonMenuProc OpenButtonMenu;

class TCustomQuickBtn : public TCustomSelector {
  VCL_DECLARE_CLASS(TCustomQuickBtn, TCustomSelector)
 public:
  explicit TCustomQuickBtn(vcl::TComponent* AOwner);
  ~TCustomQuickBtn() override;

  vcl::TNotifyEvent OnPaint, OnPaintCaption;
  TBeforePopup BeforePopup;
  TOnVectorDigiGetText OnGetText;

  // ---- state ----
  bool Down() const { return down_; }
  virtual void SetDown(bool Value);
  // When Value differs: SetDown and, with Notify, Click.
  void SetDownNotify(bool Value, bool Notify);
  // Down without an effect animation (a button that gets disabled).
  void SetDownNoAnim(bool Value);
  bool Hover() const { return hover_; }
  void SetHover(bool Value);
  int PressState() const { return pressState_; }
  bool Clickable = true;

  // ---- options and looks ----
  TTransBtnOptions Options() const { return options_; }
  void SetOptions(TTransBtnOptions Value);
  TTransBtnOptions2 Options2() const { return options2_; }
  void SetOptions2(TTransBtnOptions2 Value);
  bool StayDown() const { return options2_.Contains(tbStayDown); }
  void SetStayDown(bool Value) { SetOptions2(TTransBtnOptions2(options2_).Set(tbStayDown, Value)); }
  TBtnFrameStyle Style() const { return style_; }
  void SetStyle(TBtnFrameStyle Value);
  int Spacing() const { return spacing_; }
  void SetSpacing(int Value);
  TTextAlign TextAlign() const { return textAlign_; }
  void SetTextAlign(TTextAlign Value);
  vcl::TColor ExtraColor() const { return extraColor_; }
  void SetExtraColor(vcl::TColor Value);
  int AccelKey() const { return accelKey_; }
  void SetAccelKey(int Value) { accelKey_ = static_cast<uint8_t>(Value); }
  TQuickBorderStyleExs BorderStyleEx() const { return borderStyleEx_; }
  void SetBorderStyleEx(TQuickBorderStyleExs Value);
  TQuickBorderStyle BorderStyle() const { return BorderStyleFromEx(borderStyleEx_); }
  void SetBorderStyle(TQuickBorderStyle Value);
  TBtnCornerStyle Corner(int Index) const { return static_cast<TBtnCornerStyle>(corners_[Index & 3]); }
  void SetCorner(int Index, TBtnCornerStyle Value);
  TBtnCornerStyle TopLeftCorner() const { return Corner(0); }
  void SetTopLeftCorner(TBtnCornerStyle V) { SetCorner(0, V); }
  TBtnCornerStyle TopRightCorner() const { return Corner(1); }
  void SetTopRightCorner(TBtnCornerStyle V) { SetCorner(1, V); }
  TBtnCornerStyle BottomRightCorner() const { return Corner(2); }
  void SetBottomRightCorner(TBtnCornerStyle V) { SetCorner(2, V); }
  TBtnCornerStyle BottomLeftCorner() const { return Corner(3); }
  void SetBottomLeftCorner(TBtnCornerStyle V) { SetCorner(3, V); }
  TBtnCornerStyle AllCorners() const { return Corner(0); }
  void SetAllCorners(TBtnCornerStyle Value);
  bool ShowDisabled() const { return showDisabled_; }
  void SetShowDisabledProp(bool Value);
  bool PreciseHitTest() const { return QuickFlags & qfPreciseHitTest; }
  void SetPreciseHitTest(bool Value) {
    SetQuickFlags(Value ? QuickFlags | qfPreciseHitTest : QuickFlags & ~qfPreciseHitTest);
  }
  const TColorShades& ColorShades() const { return colorShades_; }

  // ---- effects ----
  TFXType FXType() const { return fxType_; }
  void SetFXType(TFXType Value);
  TFXWhen FXWhen() const { return fxWhen_; }
  void SetFXWhen(TFXWhen Value) { fxWhen_ = Value; }
  TFXBlink FXBlink() const { return fxBlink_; }
  void SetFXBlink(TFXBlink Value) { fxBlink_ = Value; }
  int FXAttack() const { return fxAttack_; }
  void SetFXAttack(int Value) { fxAttack_ = static_cast<uint16_t>(std::clamp(Value, 1, kFXFull)); }
  int FXRelease() const { return fxRelease_; }
  void SetFXRelease(int Value) { fxRelease_ = static_cast<uint16_t>(std::clamp(Value, 1, kFXFull)); }
  int FXPos() const { return fxPos_; }
  // Puts the effect at Value (0..12288) without animating (pictures of a state half way).
  void SetFXPos(int Value);
  bool FXTarget() const { return fxTarget_; }
  float PressFlash() const { return pressFlash_; }
  float Glow = 0;
  // Starts the effect towards Target; Blink asks for a return once it gets there.
  void StartFX(bool Target, bool Blink);
  // One animation step (the shared timer calls it); false when nothing moves any more.
  bool FXStep();

  // ---- glyph ----
  TDIBmp* Glyph();  // a private strip, made on first read (or the list's shared bitmap)
  bool HasGlyph() const;
  // The strip painted: the own or shared one, or that of the source button chain.
  TDIBmp* ShownGlyph(int Depth = 0) const;
  void SetGlyph(TDIBmp* Value);
  TDIBmp* GlyphProp() const { return const_cast<TCustomQuickBtn*>(this)->Glyph(); }
  bool IsGlyphStored() const;
  TQuickFont* QuickFontProp() const { return const_cast<TCustomQuickBtn*>(this)->QuickFont(); }
  TDIBmpList* BmpList() const { return bmpList_; }
  void SetBmpList(TDIBmpList* Value);
  TCustomQuickBtn* SourceButton() const { return sourceButton_; }
  void SetSourceButton(TCustomQuickBtn* Value);
  int CVIndex() const { return cvIndex_; }
  void SetCVIndex(int Value);
  int NumGlyphs() const { return ShownGlyph() ? ShownGlyph()->CVCount() : 1; }
  void SetNumGlyphs(int Value);
  int GlyphWidth() const { return glyphWidth_; }
  int GlyphHeight() const { return glyphHeight_; }
  int DownCell() const { return downCell_; }
  int DisabledCell() const { return disabledCell_; }
  int OverCell() const { return overCell_; }
  bool GlyphTrimmed() const { return glyphTrimmed_; }
  // Cell numbers and size from the options and the strip; the automatic resize and trim.
  void UpdateGlyphCells();

  // ---- popup ----
  TPopupAlign PopupAlign() const { return popupAlign_; }
  void SetPopupAlign(TPopupAlign Value) { popupAlign_ = Value; }
  vcl::TMouseButton PopupButton() const { return popupButton_; }
  void SetPopupButton(vcl::TMouseButton Value) { popupButton_ = Value; }
  // Opens Menu attached to the Align edge (Flags bit 0: the menu at least as wide as that
  // edge); returns after the menu closed. False when the button did not survive it.
  bool ShowPopup(vcl::TPopupMenu* Menu, TPopupAlign Align, int Flags = 0);
  // Where ShowPopup attaches a menu, in client coordinates.
  vcl::TPoint PopupAnchor(TPopupAlign Align, vcl::TPopupAlignment MenuAlignment, int* EdgeWidth = nullptr);
  // Pixels of the classic border drawn with tbBorder.
  int BorderWidth() const;

  // ---- painting ----
  void Paint() override;
  void DrawButton(const TRect& Rect);
  virtual void DrawGlyph(const TRect& Rect);
  // The shape a vector style paints for Rect (colours from the state).
  TShapeSpec ShapeSpecFor(const TRect& Rect);
  // 0..1 of the hover and press effect.
  float Level() const { return static_cast<float>(fxPos_) / kFXFull; }

  // ---- control ----
  void SetValueEx(int32_t Value, bool Notify) override;
  void SetHighVisibility(THighVisibilityMode Value) override;
  void UpdateClientRect() override;
  void ChangeScale(int M, int D) override;
  void Click() override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void DoTouch() override;
  vcl::TPopupMenu* GetPopupMenu() override;
  void DoContextPopup(vcl::TPoint MousePos, bool& Handled) override;

 protected:
  void Loaded() override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  void Dispatch(TMessage& Message) override;

  bool down_ = false;

 private:
  void GlyphChanged(vcl::TObject* Sender);
  void RequestBlink(vcl::TShiftState Shift);
  bool CanAnimate() const;
  bool Accelerated(wchar_t Key) const;
  void DialogChar(TMessage& m);
  void CancelPress();
  void ReleaseGlyph();
  TRect GlyphRect(const TRect& Content) const;
  void DrawCell(TDIB& DIB, int Cell, int X, int Y, int Weight);
  void DrawLightened(TDIB& DIB, int Cell, int X, int Y);
  void DrawArrow(TDIB& DIB, const TRect& Area, TDIBColor Color);
  void DrawCaption(TDIB& DIB, const TRect& Content, const TRect& GlyphBox);
  vcl::TColor FontColor();
  void UpdateColorShades();

  TTransBtnOptions options_{tbHasDownGlyph, tbAutoSize};
  TTransBtnOptions2 options2_{tbStayDown};
  TBtnFrameStyle style_ = FS_Bitmap;
  TTextAlign textAlign_ = ttaCenter;
  TQuickBorderStyleExs borderStyleEx_{bsxDouble};
  uint8_t corners_[4] = {};
  int spacing_ = 2;
  vcl::TColor extraColor_ = 0;
  uint8_t accelKey_ = 255;
  bool showDisabled_ = false;
  TColorShades colorShades_;

  TDIBmp* glyph_ = nullptr;
  bool ownsGlyph_ = false;
  bool fromSource_ = false;
  bool fromList_ = false;    // glyph_ is the shared bitmap of BmpList  // showing the glyph of the SourceButton chain
  TDIBmpList* bmpList_ = nullptr;
  TCustomQuickBtn* sourceButton_ = nullptr;
  int cvIndex_ = 0;
  int downCell_ = 0, disabledCell_ = 0, overCell_ = 0;
  int glyphWidth_ = 0, glyphHeight_ = 0;
  bool glyphTrimmed_ = false;

  float pressFlash_ = 0;
  uint16_t fxAttack_ = 85, fxRelease_ = 64;
  int fxPos_ = 0;
  bool fxTarget_ = false;
  TFXType fxType_ = FX_None;
  TFXWhen fxWhen_ = FX_OnPress;
  TFXBlink fxBlink_ = FX_NoBlink;
  bool blinkPending_ = false;
  bool animating_ = false;
  bool immediate_ = false;  // the step called at the start of an animation

  int pressState_ = 2;
  bool hover_ = false;
  bool downCopy_ = false;
  bool pressByTouch_ = false;  // the press came from the touch engine
  bool inPopup_ = false;
  vcl::TPopupMenu* popupWatch_ = nullptr;  // the menu running in ShowPopup, cleared when freed
  TPopupAlign popupAlign_ = Popup_Right;
  vcl::TMouseButton popupButton_ = vcl::mbRight;
};

class TQuickBtn : public TCustomQuickBtn {
  VCL_DECLARE_CLASS(TQuickBtn, TCustomQuickBtn)
 public:
  explicit TQuickBtn(vcl::TComponent* AOwner) : TCustomQuickBtn(AOwner) {}
  // The inherited change, then Value follows Down and OnGetText may rename the button.
  void SetDown(bool Value) override;
  bool DownProp() const { return Down(); }
  void SetDownProp(bool Value) { SetDown(Value); }
};

}  // namespace vantor
