// The toolkit's scroll bar and slider: TQuickScroller, a windowed control with a
// real-valued range, position and optional selection, made of toolkit buttons: a knob
// (TQuickScrollerHandle) and two arrows (TQuickScrollerBtn).
//
// Value model. Min..Max is the full range; MoveMin..MoveMax the part the knob travels.
// With nbElastic the zones between them are elastic: Position may enter them (a drag or
// a throw past the end), the knob stays at the end, and DisplayValue compresses the
// overshoot with an arc tangent so that it never shows more than pi/16 of the zone; the
// end of the interaction brings the position back. Every change goes through Apply
// (flag bits: 1 smoothing allowed, 2 record velocity samples, 4 leave a running inertia
// alone, 8 end the interaction afterwards).
//
// Animation. Smoothing (SmoothingTime) makes the shown values DisplayPos and DisplaySel
// follow Position and SelLength through a two-stage low-pass filter stepped once per
// tick of the shared animation timer; OnChange then comes from the ticks. Inertia
// (InertiaTime) keeps a thrown position moving with a speed that falls to 1 % in
// InertiaTime (at most 250 ms while the position is in an elastic zone). Both leave the
// timer as soon as they settle, and the destructor removes every registration.
// Arrows repeat on the shared repeat timer: 240 ms to the first repeat, then every 30 ms.
//
// Times of the velocity samples come from ScrollerClock (the multimedia clock; tests put
// a clock of their own there).
#pragma once

#include <cstdint>

#include "toolkit/CommonQuickControls.h"
#include "toolkit/MyTransBtn.h"
#include "toolkit/SmoothFilter.h"

namespace vantor {

enum TTrackBarOrientation : uint8_t { trHorizontal, trVertical };
extern const vcl::TEnumInfo TrackBarOrientationInfo;

enum TNumBarOption : uint8_t {
  nbInteger, nbCanSelect, nbEndless, nbPages, nbSnapToPage, nbElastic, nbAutoElastic, nbHideArrows,
  nbArrowsOnly, nbShowNumber, nbNoGrip, nbNotPressed, nbSlideKnob, nbSlideKnobOnly, nbUpdateOnChange,
  nbSnapKnobWidth, nb1To1KnobWidth, nbPaint_Arrows, nbPaint_Handle, nbPaint_Background, nbIncrementalScroll,
  nbReversed,
};
using TNumBarOptions = vcl::TSet<TNumBarOption>;
extern const vcl::TEnumInfo NumBarOptionInfo;

enum TQuickScrollerStyle : uint8_t {
  ssDefault, ssSimple, ssSimpleOpaque, ssSimpleTransparent, ssSober, ssSoberOpaque, ssArrowEnds, ssRoundedEnds,
};
extern const vcl::TEnumInfo QuickScrollerStyleInfo;

using TSetKnobWidth = vcl::TEvent<void(vcl::TObject* Sender, int& KnobWidth)>;
// DrawWhat: -1 the track, -2 the knob, 0..3 an arrow by its Tag. State 1: focused (track)
// or down (knob, arrow).
using TOnPaintEvent =
    vcl::TEvent<void(vcl::TObject* Sender, vcl::TCanvas* Canvas, vcl::TRect ARect, int DrawWhat, int State)>;

// DisplayPos and DisplaySel hold this while no smoothing runs.
inline constexpr double kScrollerIdle = 2147483647.0;

// Milliseconds of the clock the velocity samples are taken with.
extern uint32_t (*ScrollerClock)();

// The chevron of the arrows. Flags bit 0: stroke (else fill); bit 1: exact geometry (else
// snapped to whole pixels); bit 2: keep the rasterizer's current colour. Color is a
// red-low colour with its alpha in the high byte. Angle 3 pi / 2 points down.
void DrawArrowGlyph(TDIB& DIB, uint32_t Color, int Flags, double Angle, double LineWidth, double Aspect,
                    double Size, double X, double Y);

class TQuickScroller;

class TQuickScrollerHandle : public TQuickBtn {
  VCL_DECLARE_CLASS(TQuickScrollerHandle, TQuickBtn)
 public:
  explicit TQuickScrollerHandle(vcl::TComponent* AOwner);

  TQuickScroller* Scroller() const;
  bool Pressed = false;  // a press on the knob is being handled by the scroller
  int HitMargin = 0;     // pixels the hit area reaches beyond both ends along the axis

  void Paint() override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;

 protected:
  void Dispatch(vcl::TMessage& Message) override;

 private:
  void PaintGrip(TDIB& DIB);
};

class TQuickScrollerBtn : public TQuickBtn {
  VCL_DECLARE_CLASS(TQuickScrollerBtn, TQuickBtn)
 public:
  explicit TQuickScrollerBtn(vcl::TComponent* AOwner);

  TQuickScroller* Scroller() const;
  void SetDown(bool Value) override;
  void Paint() override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
};

class TQuickScroller : public TQuickBorderedControl {
  VCL_DECLARE_CLASS(TQuickScroller, TQuickBorderedControl)
 public:
  explicit TQuickScroller(vcl::TComponent* AOwner);
  ~TQuickScroller() override;

  // ---- published ----
  double LineSize() const { return lineSize_; }
  void SetLineSize(double Value) { lineSize_ = Value; }
  double PageSize() const { return pageSize_; }
  void SetPageSize(double Value);
  double Min() const { return min_; }
  void SetMin(double Value);
  double Max() const { return max_; }
  void SetMax(double Value);
  double SelMin() const { return selMin_; }
  void SetSelMin(double Value);
  double MoveMin() const { return moveMin_; }
  void SetMoveMin(double Value) { SetMoveRange(max_, Value); }
  double MoveMax() const { return moveMax_; }
  void SetMoveMax(double Value) { SetMoveRange(Value, min_); }
  bool IsMoveMinStored() const { return moveMin_ != min_; }
  bool IsMoveMaxStored() const { return moveMax_ != max_; }
  bool IsSelLengthStored() const { return selLength_ != selMin_; }
  double Position() const { return position_; }
  void SetPositionProp(double Value) { SetPosition(Value); }
  double SelLength() const { return selLength_; }
  void SetSelLength(double Value) { SetSelection(position_ + Value, position_, 1); }
  float MoveSpeed() const { return moveSpeed_; }
  void SetMoveSpeed(float Value) { moveSpeed_ = Value; }
  TTrackBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TTrackBarOrientation Value);
  TNumBarOptions Options() const { return options_; }
  virtual void SetOptions(TNumBarOptions Value);
  int SmoothingTime() const { return smoothingTime_; }
  void SetSmoothingTime(int Value);
  int InertiaTime() const { return inertiaTime_; }
  void SetInertiaTime(int Value);
  int ArrowsWidth() const { return arrowsWidth_; }
  void SetArrowsWidth(int Value);
  TQuickScroller* LinkedScroller() const { return linkedScroller_; }
  void SetLinkedScroller(TQuickScroller* Value);
  vcl::String KnobText() const;
  void SetKnobText(const vcl::String& Value);
  TBtnFrameStyle BtnStyle() const { return btnStyle_; }
  void SetBtnStyle(TBtnFrameStyle Value);
  TQuickScrollerStyle Style() const { return style_; }
  void SetStyle(TQuickScrollerStyle Value);

  vcl::TNotifyEvent OnChange, OnRelease;
  TSetKnobWidth OnSetKnobWidth;
  TOnPaintEvent OnPaintKnob;

  // ---- operations ----
  void SetValue(double Value, int Flags) { Apply(Value, selLength_, Flags); }
  void SetSelection(double End, double Start, int Flags);
  void SetMinMax(double Max, double Min) { SetLimits(selMin_, Max, Min); }
  void SetMoveRange(double MoveMax, double MoveMin);
  void SetLimits(double SelMin, double Max, double Min);
  void Apply(double Start, double Length, int Flags);
  void SetPosition(double Value);
  double ClampPosition(double Value) const { return ClampPosition(Value, selLength_); }
  double ClampPosition(double Value, double SelLen) const;
  // The smoothed, elastic-compressed value the owner shows.
  double DisplayValue() const;
  void StopInertia();
  void StopSmoothing(bool Notify);
  void EndInteraction();
  void SnapBack();
  void SnapToPage();
  void UpdateLayout();
  void UpdateKnobSize();
  void UpdateFilter();
  int PixelOf(double Value) const;
  double ValueAtPixel(double Pixel) const;
  // One tick of each animation (the shared timer calls them; tests may too).
  void SmoothTick();
  void InertiaTick();
  void ArrowPressed(int Dir, bool Down);
  void ArrowRepeatTick(vcl::TObject* Sender);
  // The knob's selection zone under a point along the knob (0 middle, 1 start, 2 end).
  int KnobZoneAt(vcl::TPoint Point, vcl::TShiftState Shift) const;
  void PressAt(vcl::TMouseButton Button, vcl::TShiftState Shift, int Zone, vcl::TPoint Point);
  virtual vcl::TColor GetBackColor();

  // ---- state ----
  TQuickScrollerHandle* Knob() const { return knob_; }
  TQuickScrollerBtn* DecArrow() const { return decArrow_; }
  TQuickScrollerBtn* IncArrow() const { return incArrow_; }
  double DisplayPos() const { return displayPos_; }
  double DisplaySel() const { return displaySel_; }
  double SelMax() const { return selMax_; }
  double Velocity() const { return velocity_; }
  double FilterTime() const { return filterTime_; }
  int TrackMode() const { return trackMode_; }
  int RepeatDir() const { return repeatDir_; }
  int KnobExtra() const { return knobExtra_; }
  int GrabOffset() const { return grabOffset_; }
  int PagePixels() const { return pagePixels_; }
  int KnobLength() const { return knobLength_; }
  int TrackStart() const { return trackStart_; }
  int TrackLength() const { return trackLength_; }
  int KnobPos() const { return knobPos_; }
  bool KeyHeld() const { return keyHeld_; }
  bool Smoothing() const { return displayPos_ != kScrollerIdle; }
  bool InertiaRunning() const { return inertiaRunning_; }
  int PageCount() const;
  const TColorShades& Shades() const { return shades_; }
  const TDispMetrics& Metrics() const;
  int LineWidth() const { return Metrics().LineWidth; }
  // The colour of the arrows' glyphs and of a transparent knob at effect level L (0..1).
  vcl::TColor GlyphColor(double L);
  // The settle threshold of the animations.
  double Epsilon() const { return options_.Contains(nbInteger) ? 0.5 : 1.0 / 1048576; }

  // ---- control ----
  void Paint() override;
  void UpdateWindowStyle() override;
  void ChangeScale(int M, int D) override;
  void KeyDown(uint16_t& Key, vcl::TShiftState Shift) override;
  void KeyUp(uint16_t& Key, vcl::TShiftState Shift) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(vcl::TShiftState Shift, int WheelDelta, vcl::TPoint MousePos) override;
  // The knob and the arrows belong to the scroller: form files never list them.
  void GetChildren(vcl::TGetChildProc, vcl::TComponent*) override {}

 protected:
  void Loaded() override;
  void CreateWnd() override;
  void Dispatch(vcl::TMessage& Message) override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  friend class TQuickScrollerHandle;
  friend class TQuickScrollerBtn;
  void ConfigureChild(TQuickBtn* Child);
  void CreateArrows();
  void ApplyBtnStyle() { SetBtnStyle(btnStyle_); }
  void DoChange();
  // Repaints at once when there is a window to paint in.
  void UpdateNow();
  void HandOverPress(TQuickBtn* Target, vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::TPoint Point);
  bool StartSmoothTick();
  int Along(vcl::TPoint P) const { return orientation_ == trVertical ? P.Y : P.X; }
  // Bounds of a child along the axis (start, length), across it the full thickness T.
  void PlaceAlong(TControl* Child, int Start, int Length, int Thickness);
  void PaintTrack(TDIB& DIB);

  // Published fields.
  double lineSize_ = 1, pageSize_ = 10;
  double min_ = 0, max_ = 100;
  double selMin_ = 0;
  double moveMin_ = 0, moveMax_ = 100;
  double position_ = 0, selLength_ = 0;
  float moveSpeed_ = 1.0f;
  TTrackBarOrientation orientation_ = trHorizontal;
  TNumBarOptions options_{nbHideArrows, nbSlideKnob};
  int smoothingTime_ = 0, inertiaTime_ = 0;
  int arrowsWidth_ = 23;
  TQuickScroller* linkedScroller_ = nullptr;
  TBtnFrameStyle btnStyle_ = FS_GolFlat2;
  TQuickScrollerStyle style_ = ssDefault;

  // Internal state.
  double displayPos_ = kScrollerIdle, displaySel_ = kScrollerIdle;
  double selMax_ = 0;
  double dragAnchor_ = 0, dragSel_ = 0;
  double panAccum_ = 0, panTaken_ = 0;
  vcl::TPoint pressPoint_;
  double filterTime_ = 0;
  TSmoothFilter posFilter_;
  TSmoothState posState_, selState_;
  double velocity_ = 0, prevSample_ = 0;
  uint32_t lastSampleTime_ = 0, prevSampleTime_ = 0;
  int32_t zoomAccum_ = 0;
  int32_t repeatDir_ = 0;
  int32_t knobExtra_ = 0;
  int32_t grabOffset_ = 0;
  int32_t pagePixels_ = 0;
  TQuickScrollerHandle* knob_ = nullptr;
  TQuickScrollerBtn* decArrow_ = nullptr;
  TQuickScrollerBtn* incArrow_ = nullptr;
  int32_t knobLength_ = 0, trackStart_ = 0, trackLength_ = 0, knobPos_ = 0;
  int32_t trackMode_ = -1;
  bool keyHeld_ = false;
  TColorShades shades_;

  bool inertiaRunning_ = false;
  bool endlessSuspended_ = false;
  bool knobPressed_ = false;  // the current drag began on the knob
  bool touchPress_ = false;
  bool relativeDrag_ = false;  // this scroller began the running relative drag
};

}  // namespace vantor
