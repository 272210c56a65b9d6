// The toolkit's everyday controls, all windowless: the value model shared by knobs and
// buttons (TCustomSelector), and the controls built on the control base.
//
// TCustomSelector holds an integer Value inside the range Min..Max (both included), an
// optional DefaultValue that the user can reset to, and two events: OnChange after every
// change the user made, OnRelease when a user gesture ends and after Reset. Values are
// clamped, never refused; a range whose Max lies below Min is accepted, and every value
// then becomes Max. Setting Value from a program (the Value property) never fires
// OnChange, so a host that pushes values into a knob hears nothing back. Descendants
// implement SetValueEx (what a changed value shows) and publish the value properties.
#pragma once

#include <cstdint>

#include "graphics/BtnFrames.h"
#include "toolkit/QuickControls.h"
#include "vcl/ClassInfo.h"

namespace vantor {

// High-contrast drawing of buttons.
enum THighVisibilityMode : uint8_t { HV_Off, HV_Always, HV_OnDown };
extern const vcl::TEnumInfo HighVisibilityModeInfo;

// DefaultValue that means "no default": reset does nothing.
inline constexpr int32_t NoDefaultValue = 2147483647;

class TCustomSelector : public TQuickGraphicControl {
  VCL_DECLARE_CLASS(TCustomSelector, TQuickGraphicControl)
 public:
  explicit TCustomSelector(vcl::TComponent* AOwner);

  vcl::TNotifyEvent OnChange;
  vcl::TNotifyEvent OnRelease;

  int32_t Min() const { return min_; }
  int32_t Max() const { return max_; }
  int32_t Value() const { return value_; }
  int32_t DefaultValue() const { return defaultValue_; }
  bool HasDefaultValue() const { return defaultValue_ != NoDefaultValue; }
  THighVisibilityMode HighVisibility() const { return highVisibility_; }
  // 1 / (Max - Min), or 0 when the range is empty or reversed.
  double InvRange() const { return invRange_; }

  // The property setters: Min and Max through SetRange, Value through
  // SetValueEx(v, false). While a form file is read, the value is applied again once
  // loading ends, so it is clamped against the range the file finally sets, in
  // whatever order the file lists Min, Max and Value.
  void SetMin(int32_t Value) { SetRange(0, Value); }
  void SetMax(int32_t Value) { SetRange(1, Value); }
  void SetValue(int32_t Value);

  virtual void SetDefaultValue(int32_t Value);
  // Index 0 sets Min, 1 sets Max; the current Value is not clamped until it is set again.
  virtual void SetRange(int Index, int32_t Value);
  virtual void SetHighVisibility(THighVisibilityMode Value);
  // Clamps Value into the range and shows it; Notify (a user action) fires OnChange
  // when the value changed.
  virtual void SetValueEx(int32_t Value, bool Notify) = 0;
  // To DefaultValue as a user action, then OnRelease; nothing without a default.
  virtual void Reset();

  // Value clamped into the range, Max winning when Min > Max.
  int32_t ClampValue(int32_t Value) const;

 protected:
  void Loaded() override;
  // For SetValueEx: stores an already clamped value; true when it differs from the
  // previous one.
  bool StoreValue(int32_t Clamped);
  // For SetValueEx: OnChange, guarded against the handler freeing this control.
  // False when the control did not survive the handler.
  bool NotifyChange();
  // OnRelease, likewise.
  bool NotifyRelease();

 private:
  int32_t min_ = 0;
  int32_t max_ = 0;
  int32_t value_ = 0;
  int32_t defaultValue_ = NoDefaultValue;
  THighVisibilityMode highVisibility_ = HV_OnDown;
  double invRange_ = 0;
  bool valueLoaded_ = false;  // a Value was read while loading
  int32_t loadedValue_ = 0;
};

// ---- TQuickLabel -----------------------------------------------------------------------
// A windowless text label drawn with its QuickFont, optionally on a rounded background.
// With auto size it grows to its caption the way its alignment says (a centred label
// keeps its centre, a right-aligned one its right edge); its outside rectangle is the
// area its text really covers, so a transparent label over a strip repaints only that.
// With loNoClicks clicks pass through it to what lies below.

enum TQuickLabelStyle : uint8_t { QL_Square, QL_Rounded, QL_RoundedTop, QL_RoundedBottom, QL_RoundedSubtle };
extern const vcl::TEnumInfo QuickLabelStyleInfo;

enum TQuickLabelOption {
  loAutoSize, loAutoWidth, loKeepInside, loVCenter, loVCenterUpper, loWordWrap, loEndEllipsis, loPathEllipsis,
  loTransparent, loNoFlicker, loNoClicks, loShowDisabled, loNoMoveUp, loHCenter,
};
using TQuickLabelOptions = vcl::TSet<TQuickLabelOption>;
extern const vcl::TEnumInfo QuickLabelOptionInfo;

class TQuickLabel : public TQuickGraphicControl {
  VCL_DECLARE_CLASS(TQuickLabel, TQuickGraphicControl)
 public:
  explicit TQuickLabel(vcl::TComponent* AOwner);

  TQuickLabelStyle Style() const { return style_; }
  void SetStyle(TQuickLabelStyle Value);
  TQuickLabelOptions Options() const { return options_; }
  void SetOptions(TQuickLabelOptions Value);
  vcl::TAlignment Alignment() const { return alignment_; }
  void SetAlignment(vcl::TAlignment Value);
  vcl::TTextLayout Layout() const { return layout_; }
  void SetLayout(vcl::TTextLayout Value);
  // The format flags handed to the font's text drawing.
  uint32_t TextFlags() const { return textFlags_; }
  int TextWeight = 272;
  float TextOffsetX = 0;
  const TRect& OutsideRect() const { return outsideRect_; }

  TRect GetRect_Outside() const override { return outsideRect_; }
  void Paint() override;
  void ChangeScale(int M, int D) override;
  // Fits the bounds to the caption (auto size), then the outside rectangle.
  void AdjustBounds();

 protected:
  void Loaded() override;
  void Resize() override;
  void Dispatch(TMessage& Message) override;

 private:
  TQuickFont* PublishedFont() const { return const_cast<TQuickLabel*>(this)->QuickFont(); }
  bool AutoSizes() const { return options_.Contains(loAutoSize) || options_.Contains(loAutoWidth); }
  void UpdateOutsideRect();
  TQuickLabelStyle style_ = QL_Square;
  TQuickLabelOptions options_{loAutoSize};
  vcl::TAlignment alignment_ = vcl::taLeftJustify;
  vcl::TTextLayout layout_ = vcl::tlTop;
  uint32_t textFlags_ = 0;
  TRect outsideRect_;
};

// ---- TVectorBevel ----------------------------------------------------------------------
// A windowless decoration drawn behind other controls: a filled, framed or rounded panel
// shape in Color, or a soft split line. It takes no mouse hits: clicks reach what lies
// below it.

enum TVectorBevelStyle : uint8_t {
  VB_Single, VB_OpaqueSingle, VB_Plain, VB_ShadowSplit_Up, VB_ShadowSplit_Down, VB_PlainRounded,
  VB_OpaqueDouble, VB_OpaqueDoubleRounded, VB_OpaqueSingleRounded, VB_PlainRoundedTop, VB_PlainRoundedBottom,
  VB_PlainRoundedGradient,
};
extern const vcl::TEnumInfo VectorBevelStyleInfo;

class TVectorBevel : public TQuickGraphicControl {
  VCL_DECLARE_CLASS(TVectorBevel, TQuickGraphicControl)
 public:
  explicit TVectorBevel(vcl::TComponent* AOwner);

  TVectorBevelStyle Style() const { return style_; }
  void SetStyle(TVectorBevelStyle Value);
  void Paint() override;

 private:
  void PaintSplit(TDIB& DIB, TDIBColor C, bool LineAtBottom);
  TVectorBevelStyle style_ = VB_OpaqueSingle;
};

// ---- TQuickBorderedControl ---------------------------------------------------------------
// A windowed toolkit control with a classic one- or two-pixel non-client border painted
// with GDI in shades of its parent's background. A window that a paint root paints has
// no border of its own.

enum TQuickBorderStyle : uint8_t {
  bsNone, bsUnknown, bsRaised, bsRounded, bsBlack, bsSingle, bsFlatSingle, bsOpaqueSingle, bsMiterSingle,
  bsOpaqueMiterSingle, bsColorSingle, bsColorMiterSingle, bsRoomSingle, bsDouble, bsFlatDouble, bsOpaqueDouble,
  bsMiterDouble, bsColorDouble, bsOutlineDouble, bsOpaqueDoubleAlt,
};
extern const vcl::TEnumInfo QuickBorderStyleInfo;
// Pixels per side: 0 up to bsRaised, 1 from bsRounded to bsRoomSingle, 2 from bsDouble on.
int QuickBorderWidth(TQuickBorderStyle Style);

class TQuickBorderedControl : public TExtraQuickCustomControl {
  VCL_DECLARE_CLASS(TQuickBorderedControl, TExtraQuickCustomControl)
 public:
  explicit TQuickBorderedControl(vcl::TComponent* AOwner);

  TQuickBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TQuickBorderStyle Value);
  int BevelDepth() const { return bevelDepth_; }
  void SetBevelDepth(int Value);
  const TColorShades& BorderColors() const { return borderColors_; }
  // The area inside the border: the client rectangle.
  virtual void GetInnerRect(TRect& Rect);

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  bool HasOwnBorder() const;
  void UpdateBorderColors();
  void PaintBorder(HRGN Update);
  TQuickBorderStyle borderStyle_ = bsNone;
  int bevelDepth_ = 86;
  TColorShades borderColors_;
};

}  // namespace vantor

// ==== Knobs ===============================================================================
//
// TCustomWheel turns mouse drags, wheel notches, modified clicks, touch contacts and
// gestures into values and keeps DisplayPosition (0..1), the position it shows, which
// follows Value over the shared animation timer when smoothing is on. A knob is dragged
// like a fader: the press hides the pointer, vertical motion changes the value (up
// increases), the pointer wraps inside the monitor and comes back to the press point on
// release. It draws nothing; TVectorWheel draws it with vectors.

#include <vector>

#include "graphics/DIBmp.h"

namespace vantor {

enum TWheelOption {
  wwAutoSize, wwCentered, wwRight, wwEndless, wwPause, wwRulerPauses, wwRulerPauses_Small, wwShowDisabled,
  wwNoMouseRelocation, wwSmoothing, wwTweakSmoothing, wwBorder, wwNoPress, wwIncMode, wwSliderIncMode,
  wwNeedRelease, wwDelayedChange, wwNoVisSmoothing, wwInvalidateHandle, wwKnobBeforeMask, wwFixedMoveSpeed,
  wwFlipOrientation, wwNoRightClick, wwBigLine, wwShadow,
};
using TWheelOptions = vcl::TSet<TWheelOption>;
extern const vcl::TEnumInfo WheelOptionInfo;

enum TFXWhen : uint8_t { FX_OnPress, FX_OnOver, FX_OnDemand };
enum TFXBlink : uint8_t { FX_NoBlink, FX_BlinkOnPress, FX_BlinkOnOver };
extern const vcl::TEnumInfo FXWhenInfo;
extern const vcl::TEnumInfo FXBlinkInfo;

// The process-wide relative drag: one at a time. Hosts that embed the editor may install
// the hooks (the window and point a drag starts at; reading and placing the pointer);
// without them the system's calls are used.
extern void (*RelativeDragStartHook)(HWND TopWindow, POINT ScreenPoint);
extern BOOL (*RelativeDragGetCursorPos)(POINT* Point);
extern BOOL (*RelativeDragSetCursorPos)(int X, int Y);
bool BeginRelativeDrag(vcl::TControl* Control, POINT ScreenPoint, vcl::TShiftState Shift);
// The motion since the last read, in pixels (times the touch factor); (0, 0) on failure.
POINT ReadRelativeMotion();
void EndRelativeDrag();
bool RelativeDragRunning();
// The rectangle inside which the pointer wraps during a mouse drag.
RECT RelativeDragWrapRect();
// Sets the motion factor of the running drag (1 for wwFixedMoveSpeed).
void SetRelativeDragFactor(int Factor);

class TCustomWheel : public TCustomSelector {
  VCL_DECLARE_CLASS(TCustomWheel, TCustomSelector)
 public:
  explicit TCustomWheel(vcl::TComponent* AOwner);
  ~TCustomWheel() override;

  // ---- published ----
  TWheelOptions Options() const { return options_; }
  void SetOptions(TWheelOptions Value);
  int32_t HotSideX() const { return hotSideX_; }
  int32_t HotSideY() const { return hotSideY_; }
  void SetHotSideX(int32_t Value);
  void SetHotSideY(int32_t Value);
  int32_t MoveSpeed() const { return moveSpeed_; }
  void SetMoveSpeed(int32_t Value) { moveSpeed_ = Value; }
  int SlowMotionDiv() const { return slowMotionDiv_; }
  void SetSlowMotionDiv(int Value);  // limited to 1..256
  vcl::TMouseButton MouseButton() const { return mouseButton_; }
  void SetMouseButton(vcl::TMouseButton Value);
  TCustomWheel* LinkedWheel() const { return linkedWheel_; }
  void SetLinkedWheel(TCustomWheel* Value);

  // ---- state ----
  double DisplayPosition() const { return displayPosition_; }
  int32_t DragMode() const { return dragMode_; }
  int32_t HotDirection() const { return hotDirection_; }
  int32_t DragStartValue() const { return dragStartValue_; }
  float FXLevel() const { return fxLevel_; }
  double InvDisplayRange() const { return invDisplayRange_; }
  bool Pressed() const { return pressed_; }
  bool Hovering() const { return hovering_; }
  bool IgnorePauses() const { return ignorePauses_; }
  bool Vertical() const { return vertical_; }
  void SetVertical(bool Value) { vertical_ = Value; }
  const std::vector<int32_t>& Pauses() const { return pauses_; }
  TFXWhen FXWhen() const { return fxWhen_; }
  void SetFXWhen(TFXWhen Value) { fxWhen_ = Value; }
  TFXBlink FXBlink() const { return fxBlink_; }
  void SetFXBlink(TFXBlink Value) { fxBlink_ = Value; }
  bool Smoothing() const { return smoothing_; }  // a SmoothStep is registered
  // One value step in fine drag units, and the width of a pause.
  int32_t StepUnits() const { return slowMotionDiv_ * 16; }
  int64_t PauseWidth() const { return int64_t(moveSpeed_) * 20 * slowMotionDiv_; }

  // ---- the value model ----
  void SetDefaultValue(int32_t Value) override;
  void SetRange(int Index, int32_t Value) override;
  void SetValueEx(int32_t Value, bool Notify) override;
  // Every user change: wraps with wwEndless, glides only when Smooth.
  void SetValueFromUser(bool Notify, bool Smooth, int32_t Value);
  void StepToPause(int Direction);

  // ---- the operations descendants refine ----
  virtual void BeginDrag();
  virtual void ApplyMotion(vcl::TShiftState Shift, double Delta);
  virtual void SetDisplayPosition(double Position);
  virtual int PauseMarksShown() const { return 0; }
  virtual void InvalidateKnob() { Invalidate(); }
  virtual void SetPressed(bool On);
  virtual int GetRepeatInterval(int Index) const;
  virtual void RepeatStep(int& Interval);
  virtual int32_t HotDirectionAt(int Coordinate);
  virtual void WheelStep(int Delta);
  // Bit 0: a value was found; bit 1: go on dragging after the jump.
  virtual int ValueFromPoint(int X, int Y, int32_t& Value) { return 0; }
  virtual void SetPauses(const std::vector<int32_t>& Values);

  // The display follow-up after a value or range change; jumps at once without smoothing.
  void UpdateDisplay();
  void StopSmoothing();
  // The hover and press effect towards On.
  void StartFX(bool On);
  // One tick of each animation (the shared timer calls them; tests may too).
  void SmoothStep();
  void FXStep();

  void UpdateClientRect() override;
  void ChangeScale(int M, int D) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(vcl::TShiftState Shift, int WheelDelta, vcl::TPoint MousePos) override;
  void DoTouch() override;
  void DoGesture(const vcl::TGestureEventInfo& EventInfo, bool& Handled) override;

 protected:
  void Loaded() override;
  void Dispatch(vcl::TMessage& Message) override;
  TDispMetrics* Metrics() const;
  // The target of the display follow-up.
  double TargetPosition() const;
  void RepeatTick(vcl::TObject*);
  void DelayedRelease(vcl::TObject*);
  void SetDirectionCursor(int Direction);
  void UpdateDisplayRange();

  int32_t hotSideX_ = 0, hotSideY_ = 0;
  std::vector<int32_t> pauses_;
  double displayPosition_ = 0;
  int32_t dragMode_ = 0;
  int32_t hotDirection_ = 0;
  int32_t dragStartValue_ = NoDefaultValue;
  float fxLevel_ = 0;
  vcl::TCursor savedCursor_ = vcl::crDefault;
  double invDisplayRange_ = 0;
  double dragPosition_ = 0;
  int32_t moveSpeed_ = 32;
  int slowMotionDiv_ = 4;
  TWheelOptions options_{wwAutoSize};
  bool onPauseMark_ = false;
  bool pressed_ = false, ignorePauses_ = false, hovering_ = false, fxTarget_ = false, fxBlinkRequest_ = false;
  TFXWhen fxWhen_ = FX_OnPress;
  TFXBlink fxBlink_ = FX_NoBlink;
  vcl::TShiftState fineMask_{vcl::ssCtrl, vcl::ssRight};
  vcl::TMouseButton mouseButton_ = vcl::mbLeft;
  bool vertical_ = true;
  TCustomWheel* linkedWheel_ = nullptr;

 private:
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  double touchAcc_ = 0;          // sideways travel of a finger-driven mouse drag
  vcl::TShiftState dragShift_;   // shift state of the press that began the drag
  float touchPrevX_ = 0, touchPrevY_ = 0, touchStartX_ = 0;
  double gestureRef_ = 0;
  bool smoothing_ = false, fxRunning_ = false, settingCursor_ = false;
};

// ---- TBaseVectorWheel: the ruler and the rail colours ----

enum TVectorWheelOption {
  vwPointerOnCap, vwFillRuler, vwReflection, vwSnapRuler, vwSnapHandle, vwFillRail, vwAutoRailColor,
  vwAutoGearOutColor, vwRaiseCap, vwAltRulerPan, vwPointerWithGearColor,
};
using TVectorWheelOptions = vcl::TSet<TVectorWheelOption>;
extern const vcl::TEnumInfo VectorWheelOptionInfo;

struct TRulerStep {
  float Position;  // 0..1 along the range
  float Length;    // negative for a big tick; its magnitude the relative length
};

class TBaseVectorWheel : public TCustomWheel {
  VCL_DECLARE_CLASS(TBaseVectorWheel, TCustomWheel)
 public:
  explicit TBaseVectorWheel(vcl::TComponent* AOwner);

  TVectorWheelOptions VectorOptions() const { return vectorOptions_; }
  void SetVectorOptions(TVectorWheelOptions Value) { vectorOptions_ = Value; }
  int32_t RulerBigSteps() const { return rulerBig_; }
  int32_t RulerSmallSteps() const { return rulerSmall_; }
  void SetRulerBigSteps(int32_t Value) { SetRulerSteps(0, Value); }
  void SetRulerSmallSteps(int32_t Value) { SetRulerSteps(1, Value); }
  void SetRulerSteps(int Index, int32_t Value);
  // Shaping flags of the tick lengths (1: grow along the range, 2: grow from the middle).
  void SetRulerShape(int Flags);
  vcl::TColor RailColor() const { return railColor_; }
  vcl::TColor RailRingColor() const { return railRingColor_; }
  bool IsRailColorStored() const { return !vectorOptions_.Contains(vwAutoRailColor); }
  const std::vector<TRulerStep>& RulerSteps() const { return rulerSteps_; }

  virtual void SetRailColor(vcl::TColor Value) { railColor_ = Value; }
  virtual void SetRailRingColor(vcl::TColor Value) { railRingColor_ = Value; }
  virtual void RulerChanged();
  virtual void RandomizeStyle() = 0;
  virtual void UpdateOutsideRect() {}

 protected:
  void BuildRuler();
  TVectorWheelOptions vectorOptions_;
  int32_t rulerBig_ = 8, rulerSmall_ = 4;
  int rulerShape_ = 0;
  vcl::TColor railColor_ = 5064767, railRingColor_ = vcl::clNone;
  std::vector<TRulerStep> rulerSteps_;
};

// ---- TVectorWheel: the knob drawn with vectors ----

enum TVectorWheelPauseStepStyle : uint8_t { VWPS_InRuler, VWPS_None, VWPS_Dot, VWPS_Arc, VWPS_Arrow, VWPS_Ruler };
enum TVectorWheelRailStyle : uint8_t {
  VWR_None, VWR_RulerIn, VWR_RulerOut, VWR_InterFillIn, VWR_InterFill, VWR_SolidRulerIn, VWR_SolidRulerOut,
  VWR_Gauge, VWR_FlatGauge, VWR_Line, VWR_RulerInDezor,
};
enum TVectorWheelGearStyle : uint8_t { VWG_None, VWG_Smooth, VWG_Cog, VWG_Dented };
enum TVectorWheelGearTexture : uint8_t {
  VWGT_Glossy, VWGT_AltGlossy, VWGT_BrightGlossy, VWGT_HardGlossy, VWGT_SmoothGlossy, VWGT_MidGlossy,
  VWGT_LinearGlossy, VWGT_UnderColor, VWGT_Glass, VWGT_Glow, VWGT_Plain, VWGT_BevelledGlossy,
};
enum TVectorWheelCapStyle : uint8_t {
  VWC_None, VWC_Nothing, VWC_SoftBump, VWC_SoftBump2, VWC_GearBumpIn, VWC_GearBumpOut, VWC_GearHole,
  VWC_GearChrome, VWC_SofterBump, VWC_Bevelled, VWC_GearGlow, VWC_GearGlass, VWC_GearOutline, VWC_Chrome,
  VWC_Chrome2, VWC_Chrome3, VWC_Chrome4, VWC_Chrome5, VWC_Chrome6, VWC_ColorRing, VWC_LEDRing, VWC_BevelledDezor,
  VWC_Flat,
};
enum TVectorWheelPointerStyle : uint8_t {
  VWP_None, VWP_Dot, VWP_GlowDot, VWP_ShortLine, VWP_LongLine, VWP_LongestLine, VWP_BevelledLine, VWP_Hole,
  VWP_LongLineDezor,
};
extern const vcl::TEnumInfo PauseStepStyleInfo, RailStyleInfo, GearStyleInfo, GearTextureInfo, CapStyleInfo,
    PointerStyleInfo;
inline constexpr int kCapStyleCount = VWC_Flat + 1, kPointerStyleCount = VWP_LongLineDezor + 1,
                     kRailStyleCount = VWR_RulerInDezor + 1, kGearTextureCount = VWGT_BevelledGlossy + 1;

using TAdjustParamsEvent = vcl::TEvent<void(vcl::TObject* Sender, vcl::TColor& FillColor)>;
using TGhostVectorCircleEvent =
    vcl::TEvent<void(vcl::TObject* Sender, vcl::TColor& Color, double Angle, double& FromAngle, double& ToAngle)>;

// The figures of one paint, worked out before anything is drawn (tests read them).
struct TWheelGeometry {
  double CX = 0, CY = 0;  // centre in pixel-centre coordinates; paths add 0.5
  double R = 0;           // knob radius
  double K = 0;           // rail radius of the style (gauge K, ruler X, line X, or R)
  double Rg = 0;          // gear radius
  double Zb = 0;          // cap base radius
  double Rc = 0;          // cap radius
  double Ri = 0;          // inner radius of the ring around the cap
  double RingOuter = 0;   // its outer radius
  double E = 0;           // rim width
  double P = 0;           // pointer angle
  double SpanFrom = 0, SpanTo = 0;  // pointer span (radii)
  double PointerHalfWidth = 0;
  double FillFrom = 0, FillTo = 0;  // fill range (angles)
  bool HasFill = false;
  bool PointerOnCap = true;
};

class TVectorWheel;
TWheelGeometry WheelGeometryOf(const TVectorWheel& Wheel);
// Draws the knob into DIB, or only measures its outside rectangle when DIB is null.
void PaintWheel(TVectorWheel& Wheel, TDIB* DIB);
// Knobs keep the parts of their drawing that do not depend on the value (shared by all
// knobs, half a megabyte at most) and replay them, with the same bytes as drawing
// them. Off, every paint draws everything; either way the cache is emptied.
void SetWheelDrawCache(bool On);
bool WheelDrawCache();
size_t WheelDrawCacheBytes();

class TVectorWheel : public TBaseVectorWheel {
  VCL_DECLARE_CLASS(TVectorWheel, TBaseVectorWheel)
 public:
  explicit TVectorWheel(vcl::TComponent* AOwner);
  ~TVectorWheel() override;

  TVectorWheelPauseStepStyle PauseStepStyle() const { return pauseStepStyle_; }
  // Styles and sizes that change how far the drawing reaches also re-measure it.
  void SetPauseStepStyle(TVectorWheelPauseStepStyle V);
  TVectorWheelRailStyle RailStyle() const { return railStyle_; }
  void SetRailStyle(TVectorWheelRailStyle V) { railStyle_ = V; }
  TVectorWheelGearStyle GearStyle() const { return gearStyle_; }
  void SetGearStyle(TVectorWheelGearStyle V);
  TVectorWheelGearTexture GearTexture() const { return gearTexture_; }
  void SetGearTexture(TVectorWheelGearTexture V) { gearTexture_ = V; }
  TVectorWheelCapStyle CapStyle() const { return capStyle_; }
  void SetCapStyle(TVectorWheelCapStyle V) { capStyle_ = V; }
  TVectorWheelPointerStyle PointerStyle() const { return pointerStyle_; }
  void SetPointerStyle(TVectorWheelPointerStyle V) { pointerStyle_ = V; }

  vcl::TColor FillColor() const { return fillColor_; }
  void SetFillColor(vcl::TColor V);
  vcl::TColor FillPressedColor() const { return fillPressedColor_; }
  void SetFillPressedColor(vcl::TColor V);
  vcl::TColor GearColor() const { return gearColor_; }
  void SetGearColor(vcl::TColor V);
  vcl::TColor CapColor() const { return capColor_; }
  void SetCapColor(vcl::TColor V);
  vcl::TColor CapPressedColor() const { return capPressedColor_; }
  void SetCapPressedColor(vcl::TColor V);
  vcl::TColor GearOutColor() const { return gearOutColor_; }
  vcl::TColor HighlightColor() const { return highlightColor_; }
  // Reading gives the cap colour; writing sets the rail, gear and cap colours.
  vcl::TColor KnobColor() const { return capColor_; }
  void SetKnobColor(vcl::TColor V);

  float GearSize() const { return gearSize_; }
  void SetGearSize(float V) { gearSize_ = V; }
  float CapSize() const { return capSize_; }
  void SetCapSize(float V) { capSize_ = V; }
  float DentSize() const { return dentSize_; }
  void SetDentSize(float V) { dentSize_ = V; }
  float PointerDentSize() const { return pointerDentSize_; }
  void SetPointerDentSize(float V) { pointerDentSize_ = V; }
  float DentGap() const { return dentGap_; }
  void SetDentGap(float V) { dentGap_ = V; }
  float GearShadowSize() const { return gearShadowSize_; }
  void SetGearShadowSize(float V);
  float CapShadowSize() const { return capShadowSize_; }
  void SetCapShadowSize(float V);
  int DentCount() const { return dentCount_; }
  void SetDentCount(int V) { dentCount_ = V < 1 ? 1 : V > 28 ? 28 : V; }
  float StartAngle() const { return startAngle_; }
  void SetStartAngle(float V) { startAngle_ = V; }
  float EndAngle() const { return endAngle_; }
  void SetEndAngle(float V) { endAngle_ = V; }
  bool PreciseHitTest() const { return QuickFlags & qfPreciseHitTest; }
  void SetPreciseHitTest(bool V);

  TAdjustParamsEvent OnAdjustParams;
  TGhostVectorCircleEvent OnGhostVectorCircle;

  const TRect& OutsideRect() const { return outsideRect_; }
  bool Measuring() const { return measuring_; }

  // The angle of a position along the range, and the centre and radius of the drawing.
  double AngleOf(double Position) const;
  double CentreX() const;
  double CentreY() const;
  double Radius() const;
  // The figures the next paint uses, at the current FXLevel and DisplayPosition.
  TWheelGeometry Geometry() const { return WheelGeometryOf(*this); }

  void Paint() override;
  TRect GetRect_Outside() const override { return outsideRect_; }
  TRect GetRect_Opacity() const override { return {}; }
  int PauseMarksShown() const override;
  void SetPressed(bool On) override;
  int32_t HotDirectionAt(int Coordinate) override;
  int ValueFromPoint(int X, int Y, int32_t& Value) override;
  void SetRailColor(vcl::TColor Value) override;
  void RandomizeStyle() override;
  void UpdateOutsideRect() override;
  void SetPauses(const std::vector<int32_t>& Values) override;
  void ChangeScale(int M, int D) override;
  void Resize() override;

 protected:
  void Loaded() override;
  void Dispatch(vcl::TMessage& Message) override;

 private:
  friend void PaintWheel(TVectorWheel& Wheel, TDIB* DIB);
  friend TWheelGeometry WheelGeometryOf(const TVectorWheel& Wheel);
  void SetGearOutColor(vcl::TColor V);
  TRect outsideRect_{0, 0, 29, 29};
  bool measuring_ = false;
  TVectorWheelPauseStepStyle pauseStepStyle_ = VWPS_Dot;
  TVectorWheelRailStyle railStyle_ = VWR_Gauge;
  TVectorWheelGearStyle gearStyle_ = VWG_None;
  TVectorWheelGearTexture gearTexture_ = VWGT_Glossy;
  TVectorWheelCapStyle capStyle_ = VWC_SoftBump;
  TVectorWheelPointerStyle pointerStyle_ = VWP_Dot;
  vcl::TColor fillColor_ = 3188991, fillPressedColor_ = 3188991, gearColor_ = vcl::TColor(0xFF4D483F),
              capColor_ = 5064767, capPressedColor_ = vcl::clNone, gearOutColor_ = 0, highlightColor_ = 0;
  float gearSize_ = 0.9f, capSize_ = 1.0f, dentSize_ = 0.1f, pointerDentSize_ = 0, dentGap_ = 0,
        gearShadowSize_ = 0.1f, capShadowSize_ = 0.2f;
  int dentCount_ = 7;
  float startAngle_, endAngle_;
};

}  // namespace vantor
