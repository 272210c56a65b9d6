// Knob interaction: the relative mouse drag, fine drags, pauses, repeat stepping from the
// hot bands, wheel notches, reset gestures, click-to-value, touch and gestures, the
// smoothing of the shown position and the hover and press effect.
#include <algorithm>
#include <cmath>

#include "platform/QuickDispMetrics.h"
#include "platform/TouchTools.h"
#include "toolkit/CommonQuickControls.h"
#include "toolkit/CommonQuickControls_Wheels_p.h"
#include "toolkit/QuickTimers.h"
#include "vcl/SysInit.h"

namespace vantor {

using vcl::TShiftState;

namespace {

// Turns pointer, wheel, touch and gesture input into changes of a knob's integer value, and
// derives the shown position from that value. Each gesture runs through dragMode_: 0 is idle, 1 a
// relative drag, 2 or 3 repeat stepping and -1 a direct touch. Motion reaches ApplyMotion, which
// works on a position opened by BeginDrag, and the results pass through SetValueFromUser to
// SetValueEx, which moves the display first and then raises the change event. Event handlers may
// destroy the control, so code that goes on after an event first asks a TControlWatch whether it
// is still alive. The pointer drag state is one global shared by all knobs, so one relative drag
// can run at a time. The vector classes below add the ruler that can produce pause marks, the
// angle geometry and the measuring of what is drawn outside the bounds.
const char* const kWheelOptionNames[] = {
    "wwAutoSize", "wwCentered", "wwRight", "wwEndless", "wwPause", "wwRulerPauses", "wwRulerPauses_Small",
    "wwShowDisabled", "wwNoMouseRelocation", "wwSmoothing", "wwTweakSmoothing", "wwBorder", "wwNoPress",
    "wwIncMode", "wwSliderIncMode", "wwNeedRelease", "wwDelayedChange", "wwNoVisSmoothing", "wwInvalidateHandle",
    "wwKnobBeforeMask", "wwFixedMoveSpeed", "wwFlipOrientation", "wwNoRightClick", "wwBigLine", "wwShadow"};
const char* const kFXWhenNames[] = {"FX_OnPress", "FX_OnOver", "FX_OnDemand"};
const char* const kFXBlinkNames[] = {"FX_NoBlink", "FX_BlinkOnPress", "FX_BlinkOnOver"};

// ---- The relative drag ----

struct TRelativeDrag {
  bool Running = false;
  POINT Start{}, Last{};
  // Multiplier on each motion read. BeginRelativeDrag resets it, so SetRelativeDragFactor has a
  // lasting effect only when called after the drag has begun.
  int Factor = 1;
  bool Mouse = true;  // not driven by touch or pen: the pointer wraps and comes back
  RECT Wrap{};
  bool Clipped = false;  // the drag clipped the pointer; SavedClip is what was in force
  RECT SavedClip{};
};
TRelativeDrag gDrag;

// A hook, when set, replaces the system call for both reading and placing the pointer, so
// ReadRelativeMotion compares positions from one source.
BOOL GetPos(POINT* p) { return RelativeDragGetCursorPos ? RelativeDragGetCursorPos(p) : GetCursorPos(p); }
BOOL SetPos(int x, int y) { return RelativeDragSetCursorPos ? RelativeDragSetCursorPos(x, y) : SetCursorPos(x, y); }

// The 32 pixel margin lets the pointer wrap before it meets the real screen edge, where the system
// would hold it and motion would be lost. A rectangle under 64 pixels wide comes out inverted,
// which ReadRelativeMotion takes as "do not wrap".
RECT Shrunk(RECT r) {
  InflateRect(&r, -32, -32);
  return r;
}

// The wrap rectangle as the unit starts: the cursor clip, shrunk.
struct TDragUnit {
  TDragUnit() {
    RECT clip{};
    if (GetClipCursor(&clip)) gDrag.Wrap = Shrunk(clip);
  }
  ~TDragUnit() {
    // A drag still open at shutdown is ended here, so that the hidden pointer and its clip do not
    // outlast it.
    if (gDrag.Running) EndRelativeDrag();
  }
} gDragUnit;

// ---- Animation trampolines ----

void FC_STDCALL SmoothTick(void* Data) { static_cast<TCustomWheel*>(Data)->SmoothStep(); }
// The animation service takes a plain function and a data pointer. The same pair identifies the
// animation when it is stopped, so StopAnimation must be given this function and the same object.
void FC_STDCALL FXTick(void* Data) { static_cast<TCustomWheel*>(Data)->FXStep(); }

// The animation interval of this tick, including ticks missed since the previous call.
double TickInterval() {
  // Counting missed ticks keeps the animations at the same speed when ticks are dropped: a period
  // of 16 with 3 ticks since the last call gives 48. At least one tick is counted, so the interval
  // does not collapse to zero.
  if (fontcache::TAnimTimer* t = SharedAnimTimer())
    return static_cast<double>(t->Ops->GetPeriod(t)) * std::max(1, t->Ops->TicksSinceLastCall(t));
  return AnimationInterval();
}

int Sign(int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

const vcl::TEnumInfo WheelOptionInfo{"TWheelOption", kWheelOptionNames};
const vcl::TEnumInfo FXWhenInfo{"TFXWhen", kFXWhenNames};
const vcl::TEnumInfo FXBlinkInfo{"TFXBlink", kFXBlinkNames};

void (*RelativeDragStartHook)(HWND, POINT) = nullptr;
BOOL (*RelativeDragGetCursorPos)(POINT*) = nullptr;
BOOL (*RelativeDragSetCursorPos)(int, int) = nullptr;

bool RelativeDragRunning() { return gDrag.Running; }
RECT RelativeDragWrapRect() { return gDrag.Wrap; }
void SetRelativeDragFactor(int Factor) { gDrag.Factor = Factor; }

// Returns false and changes nothing when a drag is already running. On success the caller owes one
// EndRelativeDrag. Shift decides whether the drag counts as touch or pen, which affects the speed
// factor and whether the pointer is moved at all.
bool BeginRelativeDrag(vcl::TControl* Control, POINT ScreenPoint, TShiftState Shift) {
  if (gDrag.Running) return false;
  // The hook runs before any drag state changes. It receives the root window of the topmost
  // parent, or null when that parent is not a windowed control or has no handle yet.
  if (RelativeDragStartHook && Control) {
    vcl::TControl* top = Control;
    while (top->Parent()) top = top->Parent();
    auto* w = dynamic_cast<vcl::TWinControl*>(top);
    RelativeDragStartHook(w && w->HandleAllocated() ? GetAncestor(w->Handle(), GA_ROOT) : nullptr, ScreenPoint);
  }
  // ShowCursor keeps a counter, so this call must be matched by exactly one ShowCursor(TRUE). The
  // Running checks here and in EndRelativeDrag keep the pair balanced.
  ShowCursor(FALSE);
  gDrag.Running = true;
  gDrag.Start = gDrag.Last = ScreenPoint;
  const bool finger = Shift.Contains(vcl::ssTouch) || Shift.Contains(vcl::ssPen);
  gDrag.Factor = finger ? 3 : 1;
  gDrag.Mouse = !finger;
  RECT wrap{};
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoW(MonitorFromPoint(ScreenPoint, MONITOR_DEFAULTTONEAREST), &mi))
    wrap = mi.rcMonitor;
  else
    wrap = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT clip{};
  gDrag.Clipped = false;
  if (GetClipCursor(&clip)) {
    // A clip already in force narrows the wrap area too, since the pointer could not travel
    // outside it.
    IntersectRect(&wrap, &wrap, &clip);
    // The pointer stays on this monitor while the drag places it (one pixel in from its
    // edges, so that the clip is a real one): systems that emulate the pointer, Wine
    // among them, otherwise lose the drag's button release once the pointer has been
    // placed.
    if (gDrag.Mouse) {
      gDrag.SavedClip = clip;
      RECT inner = wrap;
      InflateRect(&inner, -1, -1);
      // Recorded only when the call succeeds, so that EndRelativeDrag puts back a clip only if
      // this drag replaced one.
      gDrag.Clipped = ClipCursor(&inner) != FALSE;
    }
  }
  gDrag.Wrap = Shrunk(wrap);
  return true;
}

// Returns the motion since the previous call, multiplied by the factor, and consumes it. A second
// call without movement gives zero, as does a call with no drag running or with an unreadable
// pointer position.
POINT ReadRelativeMotion() {
  POINT p{};
  if (!gDrag.Running || !GetPos(&p)) return {0, 0};
  const POINT d{(p.x - gDrag.Last.x) * gDrag.Factor, (p.y - gDrag.Last.y) * gDrag.Factor};
  gDrag.Last = p;
  const RECT& w = gDrag.Wrap;
  const int ww = w.right - w.left, wh = w.bottom - w.top;
  // Touch and pen positions are not moved, and an empty or inverted wrap rectangle turns wrapping
  // off.
  if (gDrag.Mouse && ww > 0 && wh > 0) {
    POINT q = p;
    if (q.x < w.left) q.x += ww;
    else if (q.x >= w.right) q.x -= ww;
    if (q.y < w.top) q.y += wh;
    else if (q.y >= w.bottom) q.y -= wh;
    // After a wrap the next motion is measured from the new place, otherwise the jump would count
    // as movement. With a wrap area of 32 to 1888, going from 1880 to 1890 reports 10, puts the
    // pointer at 34 and measures on from 34. If placing fails, Last stays at the position read.
    if ((q.x != p.x || q.y != p.y) && SetPos(q.x, q.y)) gDrag.Last = q;
  }
  return d;
}

// Does nothing without a running drag, so cleanup paths such as MouseUp can call it
// unconditionally.
void EndRelativeDrag() {
  if (!gDrag.Running) return;
  if (gDrag.Clipped) {
    // Back to the clip in force before the drag; the whole virtual screen means none.
    const RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    ClipCursor(EqualRect(&gDrag.SavedClip, &screen) ? nullptr : &gDrag.SavedClip);
    gDrag.Clipped = false;
  }
  // Comes after the clip has been restored: Windows keeps a placed pointer inside the current
  // clip, so a drag begun on the outermost pixel of the monitor would otherwise return one pixel
  // off.
  if (gDrag.Mouse) SetPos(gDrag.Start.x, gDrag.Start.y);
  ShowCursor(TRUE);
  gDrag.Running = false;
}

// ---- TCustomWheel ---------------------------------------------------------------------

VCL_DEFINE_ABSTRACT_CLASS(TCustomWheel)

void TCustomWheel::DeclareProperties(vcl::TClassDecl<TCustomWheel>& d) {
  d.Int<&TCustomSelector::Min, &TCustomSelector::SetMin>("Min").Default(0);
  d.Int<&TCustomSelector::Max, &TCustomSelector::SetMax>("Max");
  d.Int<&TCustomSelector::Value, &TCustomSelector::SetValue>("Value").Default(0);
  d.Int<&TCustomSelector::DefaultValue, &TCustomWheel::SetDefaultValue>("DefaultValue").Default(NoDefaultValue);
  d.Event<&TCustomSelector::OnChange>("OnChange");
  d.Event<&TCustomSelector::OnRelease>("OnRelease");
  d.Ref<&TCustomWheel::LinkedWheel, &TCustomWheel::SetLinkedWheel>("LinkedWheel");
  d.Set<&TCustomWheel::Options, &TCustomWheel::SetOptions>("Options", WheelOptionInfo)
      .Default(TWheelOptions{wwAutoSize});
  d.Int<&TCustomWheel::HotSideX, &TCustomWheel::SetHotSideX>("HotSideX").Default(0);
  d.Int<&TCustomWheel::HotSideY, &TCustomWheel::SetHotSideY>("HotSideY").Default(0);
  d.Int<&TCustomWheel::MoveSpeed, &TCustomWheel::SetMoveSpeed>("MoveSpeed").Default(32);
  d.Int<&TCustomWheel::SlowMotionDiv, &TCustomWheel::SetSlowMotionDiv>("SlowMotionDiv");
  d.Enum<&TCustomWheel::MouseButton, &TCustomWheel::SetMouseButton>("MouseButton", vcl::MouseButtonInfo)
      .Default(vcl::mbLeft);
}

TCustomWheel::TCustomWheel(vcl::TComponent* AOwner) : TCustomSelector(AOwner) {
  SetQuickFlags(QuickFlags | qfNoFlicker);
  SetBounds(Left(), Top(), 29, 29);
  // Index 0 of SetRange is the minimum and 1 the maximum. The inherited version is called
  // directly, so the display range has to be refreshed by hand on the next line.
  TCustomSelector::SetRange(1, 65536);
  UpdateDisplayRange();
  SetParentColor(true);
  Touch()->SetInteractiveGestures({vcl::igZoom, vcl::igRotate, vcl::igTwoFingerTap});
  Touch()->SetInteractiveGestureOptions({vcl::igoParentPassthrough});
  Touch()->SetTabletOptions({vcl::toPressAndHold});
}

// Ends an open gesture first, which gives back pointer, clip and capture. Timers and animations
// hold a raw pointer to this object, so they must be stopped before it goes.
TCustomWheel::~TCustomWheel() {
  if (dragMode_ != 0) MouseUp(vcl::mbLeft, {}, 0, 0);
  StopSharedTimerFor(this);
  StopAnimations(this);
  if (linkedWheel_) linkedWheel_->RemoveFreeNotification(this);
}

void TCustomWheel::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TCustomSelector::Notification(AComponent, Operation);
  // The link is not owned. The free notification requested in SetLinkedWheel arrives here and
  // clears the pointer before it can dangle.
  if (Operation == vcl::opRemove && AComponent == linkedWheel_) linkedWheel_ = nullptr;
}

void TCustomWheel::SetLinkedWheel(TCustomWheel* Value) {
  // A knob linked to itself would receive both axes of every drag, so that link is turned into
  // none.
  if (Value == this) Value = nullptr;
  if (linkedWheel_) linkedWheel_->RemoveFreeNotification(this);
  linkedWheel_ = Value;
  if (Value) Value->FreeNotification(this);
}

// The metrics of the canvas being used win. DefaultMetrics serves while there is no canvas or it
// carries none.
TDispMetrics* TCustomWheel::Metrics() const {
  TDispMetrics* m = QuickCanvas() ? QuickCanvas()->DispMetrics : nullptr;
  return m ? m : DefaultMetrics;
}

void TCustomWheel::SetOptions(TWheelOptions Value) {
  const bool pauseChanged = Value.Contains(wwPause) != options_.Contains(wwPause);
  options_ = Value;
  // options_ must already hold the new set, because SetDefaultValue looks at wwPause there to
  // decide whether the default value becomes the pause mark.
  if (pauseChanged) SetDefaultValue(DefaultValue());
  // The minimum stays the same. The call is made because wwEndless changes the width of the
  // display range, which SetRange recomputes.
  SetRange(0, Min());
  Invalidate();
}

void TCustomWheel::SetHotSideX(int32_t Value) {
  hotSideX_ = Value;
  UpdateClientRect();
}

void TCustomWheel::SetHotSideY(int32_t Value) {
  hotSideY_ = Value;
  UpdateClientRect();
}

// The inherited call recomputes the plain rectangle each time, so the hot sides are added once and
// do not pile up over repeated calls.
void TCustomWheel::UpdateClientRect() {
  TCustomSelector::UpdateClientRect();
  ClientBounds = {ClientBounds.Left - hotSideX_, ClientBounds.Top - hotSideY_, ClientBounds.Right + hotSideX_,
                  ClientBounds.Bottom + hotSideY_};
}

// ApplyMotion multiplies ordinary motion by this value and leaves fine motion as it is. The lower
// bound of 1 keeps an ordinary drag from being slower than a fine one.
void TCustomWheel::SetSlowMotionDiv(int Value) { slowMotionDiv_ = std::clamp(Value, 1, 256); }

void TCustomWheel::SetMouseButton(vcl::TMouseButton Value) {
  mouseButton_ = Value;
  // Ctrl or the opposite mouse button makes a drag fine. MouseDown may empty this mask for one
  // gesture, and MouseUp calls this setter again to restore it.
  fineMask_ = Value == vcl::mbLeft ? TShiftState{vcl::ssCtrl, vcl::ssRight} : TShiftState{vcl::ssCtrl, vcl::ssLeft};
}

void TCustomWheel::SetDefaultValue(int32_t Value) {
  TCustomSelector::SetDefaultValue(Value);
  // With wwPause the default value replaces the whole list of pause marks. NoDefaultValue leaves
  // the list as it is.
  if (options_.Contains(wwPause) && Value != NoDefaultValue) SetPauses({Value});
}

// An endless knob needs one extra step, because Max and Min are neighbours on the circle. With 0
// to 359 the span is 360, so 359 lies at 359/360 and does not coincide with 0. The sum is done in
// double so that wide ranges do not overflow, and an empty range puts every value at position 0.
void TCustomWheel::UpdateDisplayRange() {
  const double span = double(Max()) + (options_.Contains(wwEndless) ? 1 : 0) - double(Min());
  invDisplayRange_ = span > 0 ? 1.0 / span : 0.0;
}

void TCustomWheel::SetRange(int Index, int32_t Value) {
  TCustomSelector::SetRange(Index, Value);
  UpdateDisplayRange();
  // Skipped while loading, when the range may be half set. Loaded brings the display up to date
  // afterwards.
  if (!IsLoading()) UpdateDisplay();
}

void TCustomWheel::SetValueEx(int32_t Value, bool Notify) {
  const bool changed = StoreValue(ClampValue(Value));
  vcl::TControlWatch self(this);
  // The display is updated before the event is raised, so a handler sees a knob that already
  // matches the value. Storing a value equal to the current one raises no event.
  UpdateDisplay();
  if (changed && Notify && self.Alive()) NotifyChange();
}

// User input arrives here with values that may lie outside the range. An endless knob wraps them
// and any other leaves the clamping to SetValueEx. Smooth set to false makes the shown position
// jump for this one change.
void TCustomWheel::SetValueFromUser(bool Notify, bool Smooth, int32_t Value) {
  if (options_.Contains(wwEndless)) {
    const int64_t span = int64_t(Max()) - Min() + 1;
    if (span > 0) {
      const int64_t v = int64_t(Value) - Min() + 65536 * span;
      // The remainder takes the sign of its left operand in C++, so the span is added and the
      // remainder taken again. With a range of 0 to 99, 103 becomes 3 and -1 becomes 99.
      Value = static_cast<int32_t>(Min() + ((v % span) + span) % span);
    }
  }
  const bool had = options_.Contains(wwSmoothing);
  // The option is taken out only for the duration of the call, as UpdateDisplay reads it. It is
  // put back only if it was set before and the control survived the change event.
  if (!Smooth) options_.Exclude(wwSmoothing);
  vcl::TControlWatch self(this);
  SetValueEx(Value, Notify);
  if (self.Alive() && had) options_.Include(wwSmoothing);
}

double TCustomWheel::TargetPosition() const { return (double(Value()) - Min()) * invDisplayRange_; }

// Either starts the smoothing and leaves the shown position to SmoothStep, or jumps to the target.
// A running animation needs no restart on a new value, since each step reads the target afresh.
void TCustomWheel::UpdateDisplay() {
  const double target = TargetPosition();
  if (displayPosition_ == target) {
    if (smoothing_) StopSmoothing();
    return;
  }
  // A knob that cannot be seen gains nothing from an animation, so it jumps.
  const bool onScreen = !IsLoading() && Parent() && Visible() && Parent()->HandleAllocated() &&
                        IsWindowVisible(Parent()->Handle());
  if (options_.Contains(wwSmoothing) && SmoothingFactor > 0 && onScreen) {
    if (!smoothing_) smoothing_ = StartAnimation(false, &SmoothTick, this);
    // When the animation could not be started, control falls through to the jump below, so the
    // knob still shows the right value.
    if (smoothing_) return;
  }
  if (smoothing_) {
    StopAnimation(&SmoothTick, this);
    smoothing_ = false;
  }
  SetDisplayPosition(target);
}

// Finishes early by jumping to the target, not by freezing at the intermediate position.
void TCustomWheel::StopSmoothing() {
  if (!smoothing_) return;
  StopAnimation(&SmoothTick, this);
  smoothing_ = false;
  SetDisplayPosition(TargetPosition());
}

void TCustomWheel::SmoothStep() {
  const double target = TargetPosition();
  double diff = target - displayPosition_;
  const bool endless = options_.Contains(wwEndless);
  // Takes the shorter way round the circle: from 0.95 to 0.05 the plain difference is -0.9, which
  // becomes +0.1 and carries the knob across the joint.
  if (endless) diff -= std::nearbyint(diff);
  if (std::fabs(diff) < 0.0005) {
    StopAnimation(&SmoothTick, this);
    smoothing_ = false;
    SetDisplayPosition(target);
    return;
  }
  const double f = SmoothingFactor;
  // Exponential approach: after f * 1.07421875 interval units 1% of the distance is left. Because
  // the elapsed interval is in the exponent, one late tick moves the knob as far as several
  // punctual ones.
  const double k = f > 0 ? 1 - std::pow(0.01, TickInterval() / (f * 1.07421875)) : 1;
  double p = displayPosition_ + diff * k;
  if (endless)
    p -= std::floor(p);
  else
    p = std::clamp(p, 0.0, 1.0);
  SetDisplayPosition(p);
}

void TCustomWheel::SetDisplayPosition(double Position) {
  displayPosition_ = Position;
  InvalidateKnob();
}

void TCustomWheel::SetPauses(const std::vector<int32_t>& Values) {
  pauses_ = Values;
  // The order matters to the code that uses the list: StepToPause searches it by halves, and
  // BeginDrag and ApplyMotion stop at the first mark beyond the position.
  std::sort(pauses_.begin(), pauses_.end());
  Invalidate();
}

void TCustomWheel::StepToPause(int Direction) {
  const int32_t v = Value();
  int32_t target;
  if (Direction > 0) {
    // upper_bound skips a mark equal to the current value, so a knob resting on a mark moves on.
    // With marks 10, 20 and 30, value 20 goes to 30, and 30 goes to Max, or to 10 on an endless
    // knob.
    auto it = std::upper_bound(pauses_.begin(), pauses_.end(), v);
    if (it != pauses_.end())
      target = *it;
    else
      target = options_.Contains(wwEndless) && !pauses_.empty() ? pauses_.front() : Max();
  } else {
    // The element before lower_bound is the nearest mark strictly below: 20 goes to 10, and 10
    // goes to Min, or to the last mark on an endless knob.
    auto it = std::lower_bound(pauses_.begin(), pauses_.end(), v);
    if (it != pauses_.begin())
      target = *(it - 1);
    else
      target = options_.Contains(wwEndless) && !pauses_.empty() ? pauses_.back() : Min();
  }
  SetValueFromUser(true, true, target);
}

// ---- Dragging ----

void TCustomWheel::BeginDrag() {
  dragStartValue_ = Value();
  // The drag position counts StepUnits per value step from Min, with an extra stretch of
  // PauseWidth for each mark at or below the value. With units of 10, a width of 50, Min 0 and a
  // mark at 5, value 8 is at 80 + 50 = 130.
  dragPosition_ = double(StepUnits()) * (double(Value()) - Min());
  onPauseMark_ = false;
  if (ignorePauses_) return;
  const double start = dragPosition_;
  for (int32_t p : pauses_) {
    const double fp = double(StepUnits()) * (double(p) - Min());
    // Compared with the original start and not with dragPosition_, which grows in this loop and
    // would take in marks above the value.
    if (fp > start) break;
    dragPosition_ += double(PauseWidth());
    // On a mark, the position is now at the far end of its stretch. The flag lets ApplyMotion
    // leave downward as readily as upward.
    if (fp == start) onPauseMark_ = true;
  }
}

// Moves the drag position and derives the value from it, so fractions of a step are kept between
// calls. It depends on a preceding BeginDrag and on ignorePauses_ staying the same since then,
// because the pause stretches are part of the position.
void TCustomWheel::ApplyMotion(TShiftState Shift, double Delta) {
  if (Delta == 0) return;
  double step = Delta * moveSpeed_;
  // No modifier from the fine mask held means full speed.
  if ((Shift * fineMask_).Mask() == 0) step *= slowMotionDiv_;
  dragPosition_ += step;
  const double unit = StepUnits();
  if (options_.Contains(wwEndless)) {
    double total = (double(Max()) - Min() + 1) * unit;
    // The length of one turn includes the pause stretches. Without them the wrap would come too
    // early and shift the knob.
    if (!ignorePauses_) total += double(pauses_.size()) * double(PauseWidth());
    if (total > 0) dragPosition_ -= std::floor(dragPosition_ / total) * total;
  }
  // The first downward motion from a mark skips its stretch, otherwise the user would have to drag
  // through the whole pause before anything moved.
  if (onPauseMark_ && step < 0) dragPosition_ -= double(PauseWidth());
  onPauseMark_ = false;
  double c = dragPosition_;
  if (!ignorePauses_) {
    for (int32_t p : pauses_) {
      const double fp = unit * (double(p) - Min());
      // Inside a stretch the position is pinned to the mark, and past it the width is taken off.
      // With units of 10, a width of 50 and a mark at 5, positions 50 to 99 all give 5, while 130
      // becomes 80 and gives 8.
      if (c < fp + PauseWidth()) {
        if (c >= fp) c = fp;
        break;
      }
      c -= double(PauseWidth());
    }
  }
  const double v = Min() + std::nearbyint(c / unit);
  // Clamped before the cast, since converting a double outside the integer range is undefined in
  // C++.
  const int32_t nv = static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
  vcl::TControlWatch self(this);
  // Touch motion is smoothed. Mouse motion follows the pointer directly unless wwTweakSmoothing
  // asks otherwise.
  SetValueFromUser(true, Shift.Contains(vcl::ssTouch) || options_.Contains(wwTweakSmoothing), nv);
  if (self.Alive() && options_.Contains(wwDelayedChange))
    StartSharedTimer(60, vcl::MakeEvent<&TCustomWheel::DelayedRelease>(this), this);
}

void TCustomWheel::DelayedRelease(vcl::TObject*) {
  // Stops its own timer first, so one start yields one release event, even while the button is
  // still held.
  StopSharedTimer(vcl::MakeEvent<&TCustomWheel::DelayedRelease>(this), this);
  NotifyRelease();
}

// ---- Repeat stepping ----

int TCustomWheel::GetRepeatInterval(int Index) const {
  // Ranges of at least 33 steps count as fine. Index 1 is the wait after the first step and index
  // 0 the wait between later ones: a coarse knob waits 240 and then 60, so a short press makes a
  // single step.
  const bool fine = int64_t(Max()) - Min() >= 33;
  if (Index == 1) return fine ? 30 : 240;
  return fine ? 30 : 60;
}

void TCustomWheel::RepeatTick(vcl::TObject*) {
  int interval = GetRepeatInterval(0);
  vcl::TControlWatch self(this);
  RepeatStep(interval);
  // The interval starts from its base value on each tick and RepeatStep shortens it. The timer is
  // left alone when a handler has ended the gesture in the meantime.
  if (self.Alive() && dragMode_ >= 2) SharedTimer()->SetInterval(interval);
}

// The sign of hotDirection_ gives the direction and its magnitude the speed. Interval is the base
// wait on entry and the wait to use on return.
void TCustomWheel::RepeatStep(int& Interval) {
  if (hotDirection_ == 0) return;
  const int n = std::abs(hotDirection_);
  int64_t b = Sign(hotDirection_);
  if (n > 1) {
    const double l = std::max(1.0, double(Metrics()->ScaleF(32)));
    double iv = Interval * std::pow(2.0, -(n - 1) / l);
    // Waits under 6 are traded for larger steps at the same overall rate. With l at 32, a
    // direction of 97 and a wait of 30: 30 / 8 = 3.75, doubled to 7.5 with b = 2, then rounded to
    // 8.
    while (iv < 6) {
      iv *= 2;
      b *= 2;
    }
    Interval = std::max(1, static_cast<int>(std::lround(iv)));
  }
  // With a move speed of 32, b = 1 moves 2 and b = 2 moves 4. Low speeds still move by at least 1.
  int64_t nv = int64_t(Value()) + Sign(b) * std::max<int64_t>(1, std::llabs(b) * moveSpeed_ / 16);
  if (dragStartValue_ != NoDefaultValue) {
    const int64_t s = dragStartValue_;
    // A step that would jump over the starting value lands on it: from 49 with start 50 and a step
    // of 2 the result is 50, not 51. The comparisons are strict, so the next step moves on from
    // there.
    if ((Value() < s && nv > s) || (Value() > s && nv < s)) nv = s;
  }
  nv = std::clamp<int64_t>(nv, INT32_MIN, INT32_MAX);
  vcl::TControlWatch self(this);
  SetValueFromUser(true, options_.Contains(wwTweakSmoothing), static_cast<int32_t>(nv));
  if (self.Alive() && !options_.Contains(wwTweakSmoothing)) StopSmoothing();
}

int32_t TCustomWheel::HotDirectionAt(int C) {
  // Forgets the starting value, so that RepeatStep no longer stops there once the pointer has
  // moved.
  dragStartValue_ = NoDefaultValue;
  // The bands exist only with wwIncMode and only while the effective axis is the vertical one.
  if (!options_.Contains(wwIncMode) || (options_.Contains(wwFlipOrientation) != !vertical_)) return 0;
  const TDispMetrics* m = Metrics();
  const int t = ClientBounds.Top, b = ClientBounds.Bottom;
  const double band = std::max((b - t) / 3.0, double(m->ScaleF(4)));
  const double edge = std::max((b - t) / 8.0, double(m->ScaleF(4)));
  const bool dragging = dragMode_ != 0;
  if (t + band - C > 0) {
    const int r = static_cast<int>(std::lround(m->ScaleF(float(t + edge - C))));
    return dragging ? std::max(r, 1) : r;
  }
  if (b - band - C - 1 < 0) {
    const int r = static_cast<int>(std::lround(m->ScaleF(float(b - edge - C - 1))));
    return dragging ? std::min(r, -1) : r;
  }
  return 0;
}

void TCustomWheel::SetDirectionCursor(int Direction) {
  // Direction 0 goes back to the cursor the control had before. settingCursor_ keeps Dispatch from
  // recording the direction cursors as that one.
  vcl::TCursor c = savedCursor_;
  if (Direction != 0) {
    if (vertical_)
      c = Direction < 0 ? 203 : 202;
    else
      c = Direction < 0 ? 200 : 201;
  }
  if (Cursor() == c) return;
  settingCursor_ = true;
  SetCursor(c);
  settingCursor_ = false;
}

// ---- Hover and press effect ----

void TCustomWheel::SetPressed(bool On) {
  if (On == pressed_) return;
  pressed_ = On;
  // With FX_OnDemand pressing has no influence on the effect. With FX_OnOver it matters only when
  // blinking is on.
  if (fxWhen_ != FX_OnDemand && (fxWhen_ == FX_OnPress || fxBlink_ != FX_NoBlink)) StartFX(On);
}

void TCustomWheel::StartFX(bool On) {
  if ((On && options_.Contains(wwShowDisabled)) || On == fxTarget_) return;
  fxTarget_ = On;
  if (FancyAnimations <= 0) {
    fxLevel_ = On ? 1.0f : 0.0f;
    InvalidateKnob();
    return;
  }
  // A running animation reads fxTarget_ on each step, so setting the target above is enough to
  // turn it round from its current level.
  if (fxRunning_) return;
  fxRunning_ = true;
  if (!StartAnimation(true, &FXTick, this)) {
    // Without an animation the effect goes straight to its end level.
    fxRunning_ = false;
    fxLevel_ = On ? 1.0f : 0.0f;
    InvalidateKnob();
  }
}

// Moves the level toward 0 or 1. The remaining distance shrinks to 1% in 300 interval units when
// rising and 900 when falling, so the glow appears fast and fades slowly.
void TCustomWheel::FXStep() {
  const double i = TickInterval();
  bool done = false;
  if (fxTarget_) {
    fxLevel_ = static_cast<float>((fxLevel_ - 1) * std::pow(0.01, i / 300) + 1);
    // Within 1/64 of full a blink turns round, either from the blink mode or from a single
    // request, which is used up here. Otherwise the level snaps to 1 at the second threshold and
    // the animation ends.
    if (fxLevel_ >= 0.984375f &&
        ((fxBlink_ != FX_NoBlink && (!pressed_ || fxWhen_ == FX_OnDemand)) || fxBlinkRequest_)) {
      fxBlinkRequest_ = false;
      fxTarget_ = false;
    } else if (fxLevel_ >= 0.99951171875f) {
      fxLevel_ = 1;
      done = true;
    }
  } else {
    fxLevel_ = static_cast<float>(fxLevel_ * std::pow(0.01, i / 900));
    // Near dark the level rises again while the pointer hovers in FX_BlinkOnOver or the knob is
    // pressed. Together with the turn at the top this makes the pulse go on.
    if (fxLevel_ <= 0.015625f && !options_.Contains(wwShowDisabled) &&
        ((fxBlink_ == FX_BlinkOnOver && hovering_) || (pressed_ && fxWhen_ != FX_OnDemand))) {
      fxTarget_ = true;
    } else if (fxLevel_ <= 0.00048828125f) {
      fxLevel_ = 0;
      done = true;
    }
  }
  if (done) {
    StopAnimation(&FXTick, this);
    fxRunning_ = false;
  }
  InvalidateKnob();
}

// ---- Mouse ----

void TCustomWheel::MouseDown(vcl::TMouseButton Button, TShiftState Shift, int X, int Y) {
  vcl::TControlWatch self(this);
  TCustomSelector::MouseDown(Button, Shift, X, Y);
  // Mouse messages generated from touch are left to DoTouch, and a second button pressed during a
  // gesture does not start another one.
  if (!self.Alive() || IsTouchMouseMessage(this, Shift) || dragMode_ != 0) return;
  if (Button == vcl::mbRight && PopupMenu()) return;
  const bool touchDouble = Shift.Contains(vcl::ssDouble) && Shift.Contains(vcl::ssTouch);
  // The middle button resets unconditionally. Alt and a double tap reset only when there is a
  // default value, otherwise they begin a normal gesture.
  if (Button == vcl::mbMiddle ||
      (HasDefaultValue() && (Shift.Contains(vcl::ssAlt) || (Button == vcl::mbLeft && touchDouble)))) {
    Reset();
    if (!self.Alive()) return;
    // No drag was opened, so this reaches only the inherited release handling. Both captures are
    // then dropped, as the gesture is already over.
    MouseUp(Button, Shift, X, Y);
    if (!self.Alive()) return;
    SetMouseCapture(false);
    ReleaseQuickCapture(this);
    return;
  }
  ignorePauses_ = Shift.Contains(vcl::ssShift) || Shift.Contains(vcl::ssCtrl);
  const bool rightCtrl = (GetKeyState(VK_RCONTROL) & 0x8000) != 0;
  // Click to value: bit 1 of the result says that v was set, bit 2 that a drag should follow. With
  // neither bit set the press goes on as an ordinary gesture.
  if (Button == vcl::mbRight || (Shift.Contains(vcl::ssCtrl) && (hotDirection_ != 0 || rightCtrl))) {
    int32_t v = 0;
    const int r = ValueFromPoint(X, Y, v);
    if (r & 1) {
      SetValueEx(v, true);
      if (!self.Alive()) return;
      MouseMove(Shift, X, Y);
      if (!self.Alive()) return;
      ignorePauses_ = false;
      NotifyRelease();
      if (!self.Alive()) return;
      if (!(r & 2)) return;
      // The right button or Ctrl that made the click would otherwise count as a fine modifier for
      // the whole drag. MouseUp restores the mask.
      fineMask_ = {};
      hotDirection_ = 0;
    }
  }
  // Every drag holds the toolkit capture, so a capture taken away ends it with MouseUp.
  SetQuickCapture(this);
  if (ignorePauses_ && PauseMarksShown() > 0) InvalidateKnob();
  SetPressed(true);
  if (!self.Alive()) return;
  touchAcc_ = 0;
  dragShift_ = Shift;
  const bool extra = Button == vcl::mbX1 || Button == vcl::mbX2;
  if (extra) {
    // The extra buttons step down and up. Shift raises the magnitude, which RepeatStep turns into
    // faster stepping.
    hotDirection_ = Button == vcl::mbX1 ? -1 : 1;
    if (Shift.Contains(vcl::ssShift))
      hotDirection_ += Sign(hotDirection_) * static_cast<int>(std::lround(32 * Metrics()->TrueScale));
    dragMode_ = 1;
  } else if (Shift.Contains(vcl::ssShift) ||
             (Shift.Contains(vcl::ssTouch) && Touch()->TabletOptions().Contains(vcl::toPressAndHold))) {
    // These presses force an ordinary drag even inside a hot band.
    hotDirection_ = 0;
  }
  const POINT screen = [&] {
    const vcl::TPoint p = ClientToScreen({X, Y});
    return POINT{p.X, p.Y};
  }();
  if (hotDirection_ != 0) {
    ignorePauses_ = true;
    // Gives 2 for a hot band and 3 for an extra button. MouseMove recomputes the direction in mode
    // 2 only, so an extra button keeps the direction it was given.
    dragMode_ += 2;
    ControlStyle.Exclude(vcl::csDoubleClicks);
    if (extra)
      BeginRelativeDrag(this, screen, Shift);
    else
      SetDirectionCursor(hotDirection_);
    dragStartValue_ = Value();
    // The first step happens at once, and the timer then waits the longer first interval, possibly
    // shortened by RepeatStep.
    int interval = GetRepeatInterval(1);
    RepeatStep(interval);
    if (!self.Alive()) return;
    StartSharedTimer(interval, vcl::MakeEvent<&TCustomWheel::RepeatTick>(this), this);
  } else {
    if (!BeginRelativeDrag(this, screen, Shift)) return;
    // Must follow BeginRelativeDrag, which has just set the factor to 3 for touch and pen.
    if (options_.Contains(wwFixedMoveSpeed)) SetRelativeDragFactor(1);
    dragMode_ = 1;
    ControlStyle.Include(vcl::csDoubleClicks);
    BeginDrag();
    if (linkedWheel_) linkedWheel_->BeginDrag();
  }
  if (fxWhen_ == FX_OnOver) StartFX(true);
}

void TCustomWheel::MouseMove(TShiftState Shift, int X, int Y) {
  if (!IsTouchMouseMessage(this, Shift)) {
    vcl::TControlWatch self(this);
    if (dragMode_ == 1) {
      const POINT d = ReadRelativeMotion();
      const double s = Metrics()->TrueScale > 0 ? Metrics()->TrueScale : 1;
      // Dividing by the scale makes a drag over the same apparent distance change the value
      // equally on every display. Screen y grows downward, hence the minus sign.
      double horizontal = d.x / s, upward = -d.y / s;
      if (options_.Contains(wwFlipOrientation) != !vertical_) std::swap(horizontal, upward);
      if ((dragShift_.Contains(vcl::ssTouch) || dragShift_.Contains(vcl::ssPen)) && !linkedWheel_) {
        // Sliding the finger sideways slows the drag. The division by 3 undoes the touch factor,
        // the first 12 units are free, and each further 100 halve the speed: an accumulated 636
        // gives 212 - 12 = 200 and a quarter of the speed. A linked wheel uses the sideways axis
        // itself, so there is no slowing with one.
        touchAcc_ += horizontal;
        const double t = std::fabs(touchAcc_ / 3) - 12;
        if (t > 0) upward *= std::pow(2.0, -t / 100);
      }
      ApplyMotion(Shift, upward);
      if (!self.Alive()) return;
      if (linkedWheel_) linkedWheel_->ApplyMotion(Shift, horizontal);
    } else if (dragMode_ == 0 || dragMode_ == 2) {
      const bool swapped = options_.Contains(wwFlipOrientation) != !vertical_;
      hotDirection_ = HotDirectionAt(swapped ? X : Y);
      SetDirectionCursor(hotDirection_);
    }
    if (!self.Alive()) return;
  }
  TCustomSelector::MouseMove(Shift, X, Y);
}

void TCustomWheel::MouseUp(vcl::TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (IsTouchMouseMessage(this, Shift)) return;
  vcl::TControlWatch self(this);
  if (dragMode_ > 0) {
    // Pointer and clip are restored before any event, so a handler that opens a window finds them
    // in their normal state.
    EndRelativeDrag();
    const bool repeat = dragMode_ >= 2;
    if (repeat) {
      SetDirectionCursor(0);
      StopSharedTimer(vcl::MakeEvent<&TCustomWheel::RepeatTick>(this), this);
      hotDirection_ = 0;
    }
    if (options_.Contains(wwDelayedChange))
      StopSharedTimer(vcl::MakeEvent<&TCustomWheel::DelayedRelease>(this), this);
    const int32_t start = dragStartValue_;
    dragMode_ = 0;  // before the events: a handler may start the next gesture
    // Stepping reports a release even if the value came back to where it began. A drag does so
    // only after a net change or with wwNeedRelease.
    if (repeat || options_.Contains(wwNeedRelease) || Value() != start) {
      NotifyRelease();
      if (!self.Alive()) return;
    }
    SetPressed(false);
    if (ignorePauses_ && PauseMarksShown() > 0) InvalidateKnob();
    ignorePauses_ = false;
    SetMouseButton(mouseButton_);
    if (fxWhen_ == FX_OnOver) {
      // The real pointer position is asked for, because the pointer may have left the knob while
      // the gesture held the capture. A touch does not count as hovering.
      POINT p{};
      bool over = false;
      if (Parent() && Parent()->HandleAllocated() && GetCursorPos(&p)) {
        const vcl::TPoint c = ScreenToClient({p.x, p.y});
        over = c.X >= 0 && c.Y >= 0 && c.X < Width() && c.Y < Height() && !Shift.Contains(vcl::ssTouch);
      }
      if (!over) {
        hovering_ = false;
        StartFX(false);
      }
    }
    ReleaseQuickCapture(this);
  }
  TCustomSelector::MouseUp(Button, Shift, X, Y);
}

bool TCustomWheel::DoMouseWheel(TShiftState Shift, int WheelDelta, vcl::TPoint MousePos) {
  // The notch is reported as handled but ignored while a gesture runs or a window of this thread
  // holds the mouse capture.
  if (dragMode_ != 0 || GetCapture() != nullptr) return true;
  vcl::TControlWatch self(this);
  if (Shift.Contains(vcl::ssAlt)) {
    int dir = WheelDelta >= 0 ? 1 : -1;
    if (!vertical_) dir = -dir;
    StepToPause(dir);
  } else {
    WheelStep(WheelDelta);
  }
  // Each notch is a complete gesture, so it ends with its own release event.
  if (self.Alive()) NotifyRelease();
  return true;
}

void TCustomWheel::WheelStep(int Delta) {
  const int64_t v = Value();
  int64_t nv = v + Sign(Delta) * std::max<int64_t>(1, std::llabs(int64_t(Delta)) * moveSpeed_ / 16);
  // A notch does not pass a pause mark. Upward the first mark found is the nearest, so the loop
  // stops. Downward it runs on, and each nearer mark replaces the last: from 50 toward 10 with
  // marks 20 and 40, nv becomes 20 and then 40.
  for (int32_t p : pauses_)
    if ((p > v && p < nv) || (p < v && p > nv)) {
      nv = p;
      if (Delta > 0) break;
    }
  SetValueFromUser(true, true, static_cast<int32_t>(std::clamp<int64_t>(nv, INT32_MIN, INT32_MAX)));
}

// ---- Touch and gestures ----

void TCustomWheel::DoTouch() {
  TCustomSelector::DoTouch();
  if (!TouchEngine || TouchEngine->GroupCount() < 1) return;
  TTouchContact* c = TouchEngine->Contact(0);
  if (!c || !c->Control) return;
  vcl::TControlWatch self(this);
  // Mode -1 marks a drag driven by contact positions. The mouse handlers act on modes from 0 up,
  // so they leave it alone.
  if (c->IsDown() && dragMode_ != -1) {
    if (vcl::KeyboardShiftState().Contains(vcl::ssAlt) && HasDefaultValue()) {
      Reset();
      return;
    }
    SetPressed(true);
    if (!self.Alive()) return;
    dragMode_ = -1;
    BeginDrag();
    if (linkedWheel_) linkedWheel_->BeginDrag();
    touchPrevX_ = c->X, touchPrevY_ = c->Y, touchStartX_ = c->X;
    if (fxWhen_ == FX_OnOver) StartFX(true);
    return;
  }
  if (dragMode_ != -1) return;
  // A contact can be lifted at a new place without a move before it, so the last stretch is
  // applied on release too.
  if (c->IsMove() || (c->IsUp() && (c->X != touchPrevX_ || c->Y != touchPrevY_))) {
    const double g = 2 / std::max(0.01f, Metrics()->TrueScale);
    double upward = (touchPrevY_ - c->Y) * g, horizontal = (c->X - touchPrevX_) * g;
    if (options_.Contains(wwFlipOrientation) != !vertical_) std::swap(horizontal, upward);
    if (!linkedWheel_) {
      const double ts = MainMetrics ? MainMetrics->TrueScale : 1;
      const double v = (c->X - touchStartX_) / ts;
      // Sideways distance from the start of the touch slows the drag: after the first 12 units
      // each 200 halve the speed, so 212 gives half.
      if (std::fabs(v) > 12) upward *= std::pow(2.0, -(std::fabs(v) - 12) * 0.005);
    }
    touchPrevX_ = c->X, touchPrevY_ = c->Y;
    ApplyMotion({vcl::ssTouch}, upward);
    if (!self.Alive()) return;
    if (linkedWheel_) linkedWheel_->ApplyMotion({vcl::ssTouch}, horizontal);
  }
  if (c->IsUp()) {
    // Cleared before the release event, so that a handler finds the knob idle.
    dragMode_ = 0;
    if (Value() != dragStartValue_ || options_.Contains(wwNeedRelease)) {
      NotifyRelease();
      if (!self.Alive()) return;
    }
    SetPressed(false);
    if (fxWhen_ == FX_OnOver) StartFX(false);
  }
}

void TCustomWheel::DoGesture(const vcl::TGestureEventInfo& EventInfo, bool& Handled) {
  vcl::TControlWatch self(this);
  switch (EventInfo.GestureID) {
    case vcl::igiZoom:
    case vcl::igiRotate: {
      const bool zoom = EventInfo.GestureID == vcl::igiZoom;
      const double now = zoom ? EventInfo.Distance : EventInfo.Angle;
      if (EventInfo.Flags.Contains(vcl::gfBegin)) {
        SetPressed(true);
        BeginDrag();
        // Zoom starts from the current finger distance. Rotation starts from zero, so the first
        // angle after the beginning counts in full.
        gestureRef_ = zoom ? now : 0;
      } else {
        // Fingers moving from 200 to 240 apart count as 20 units of motion, and a growing angle
        // lowers the value. The empty shift state keeps held modifier keys from making the motion
        // fine.
        ApplyMotion({}, zoom ? (now - gestureRef_) * 0.5 : (gestureRef_ - now) * 64);
        if (!self.Alive()) return;
        gestureRef_ = now;
      }
      if (EventInfo.Flags.Contains(vcl::gfEnd)) {
        if (Value() != dragStartValue_ || options_.Contains(wwNeedRelease)) {
          NotifyRelease();
          if (!self.Alive()) return;
        }
        SetPressed(false);
      }
      Handled = true;
      return;
    }
    case vcl::igiTwoFingerTap:
      Reset();
      Handled = true;
      return;
  }
  TCustomSelector::DoGesture(EventInfo, Handled);
}

// ---- Messages, loading, scaling ----

void TCustomWheel::Loaded() {
  TCustomSelector::Loaded();
  // Knobs with at least 33 steps get smoothing on loading, even when the stored options lack it.
  if (int64_t(Max()) - Min() >= 33) options_.Include(wwSmoothing);
  UpdateDisplayRange();
  UpdateDisplay();
}

void TCustomWheel::ChangeScale(int M, int D) {
  if (M != D && D != 0) {
    hotSideX_ = MulDiv(hotSideX_, M, D);
    hotSideY_ = MulDiv(hotSideY_, M, D);
  }
  TCustomSelector::ChangeScale(M, D);
  UpdateClientRect();
}

void TCustomWheel::Dispatch(vcl::TMessage& m) {
  switch (m.Msg) {
    case vcl::CM_CURSORCHANGED:
      // Remembers a cursor set from outside, also while a direction cursor is showing, so that
      // SetDirectionCursor can return to it.
      if (!settingCursor_) savedCursor_ = Cursor();
      break;
    case vcl::CM_MOUSEENTER:
      if (m.LParam == 0) {
        hovering_ = Enabled();
        vcl::TControl* cap = vcl::GetCaptureControl();
        // The hover effect does not start while an unrelated control holds the capture, as in a
        // drag passing over this knob.
        const bool free = !cap || cap == this || cap == Parent() || QuickCaptureControl() == this;
        if (fxWhen_ == FX_OnOver && free) StartFX(hovering_);
      }
      break;
    case vcl::CM_MOUSELEAVE:
      if (m.LParam == 0) {
        hovering_ = false;
        if (fxWhen_ == FX_OnOver) {
          InvalidateKnob();
          // A pressed knob stays lit when the pointer leaves it. MouseUp turns the effect off
          // later.
          StartFX(hovering_ || pressed_);
        }
        hotDirection_ = 0;
      }
      break;
  }
  TCustomSelector::Dispatch(m);
}

// ---- TBaseVectorWheel ------------------------------------------------------------------

namespace {
const char* const kVectorOptionNames[] = {
    "vwPointerOnCap", "vwFillRuler", "vwReflection", "vwSnapRuler", "vwSnapHandle", "vwFillRail",
    "vwAutoRailColor", "vwAutoGearOutColor", "vwRaiseCap", "vwAltRulerPan", "vwPointerWithGearColor"};
}  // namespace

const vcl::TEnumInfo VectorWheelOptionInfo{"TVectorWheelOption", kVectorOptionNames};

VCL_DEFINE_ABSTRACT_CLASS(TBaseVectorWheel)

void TBaseVectorWheel::DeclareProperties(vcl::TClassDecl<TBaseVectorWheel>& d) {
  d.Set<&TBaseVectorWheel::VectorOptions, &TBaseVectorWheel::SetVectorOptions>("VectorOptions",
                                                                              VectorWheelOptionInfo)
      .Default(TVectorWheelOptions{});
  d.Int<&TBaseVectorWheel::RulerBigSteps, &TBaseVectorWheel::SetRulerBigSteps>("RulerBigSteps").Default(8);
  d.Int<&TBaseVectorWheel::RulerSmallSteps, &TBaseVectorWheel::SetRulerSmallSteps>("RulerSmallSteps").Default(4);
  d.Int<&TBaseVectorWheel::RailColor, &TBaseVectorWheel::SetRailColor>("RailColor", vcl::ColorIdents())
      .StoredIf<&TBaseVectorWheel::IsRailColorStored>();
  d.Int<&TBaseVectorWheel::RailRingColor, &TBaseVectorWheel::SetRailRingColor>("RailRingColor", vcl::ColorIdents())
      .Default(vcl::clNone);
}

TBaseVectorWheel::TBaseVectorWheel(vcl::TComponent* AOwner) : TCustomWheel(AOwner) { BuildRuler(); }

void TBaseVectorWheel::SetRulerSteps(int Index, int32_t Value) {
  (Index == 0 ? rulerBig_ : rulerSmall_) = Value;
  // While loading, both step counts can arrive one after the other, so the ruler is not built for
  // each.
  if (!IsLoading()) BuildRuler();
}

void TBaseVectorWheel::SetRulerShape(int Flags) {
  rulerShape_ = Flags;
  BuildRuler();
}

// Lays out evenly spaced marks from position 0 to 1 with both ends included. A big mark is stored
// with a negative length, so the sign is its only identification. With 8 big and 4 small steps
// there are 33 marks, and every fourth one is big.
void TBaseVectorWheel::BuildRuler() {
  rulerSteps_.clear();
  const int b = rulerBig_, s = rulerSmall_;
  if (b > 0 || s > 0) {
    const int s1 = std::max(s, 1);
    const int n = s1 * std::max(b, 1);
    rulerSteps_.reserve(n + 1);
    for (int i = 0; i <= n; ++i) {
      const float pos = float(i) / float(n);
      float len = 1;
      // Bit 1 makes the marks grow along the ruler and bit 2 shrinks them toward the middle. The
      // 0.1 offset keeps the length above zero, so the sign that identifies big marks is not lost.
      if (rulerShape_ & 1) len *= 0.9f * pos + 0.1f;
      if (rulerShape_ & 2) len *= 0.9f * std::fabs(2 * pos - 1) + 0.1f;
      if (b > 0 && i % s1 == 0) len = -len;
      rulerSteps_.push_back({pos, len});
    }
  }
  RulerChanged();
}

void TBaseVectorWheel::RulerChanged() {
  const bool big = options_.Contains(wwRulerPauses), all = options_.Contains(wwRulerPauses_Small);
  if (big || all) {
    std::vector<int32_t> pauses;
    const bool endless = options_.Contains(wwEndless);
    const double span = double(Max()) + (endless ? 1 : 0) - Min();
    for (const TRulerStep& r : rulerSteps_) {
      // Without wwRulerPauses_Small only the big marks, those with a negative length, become
      // pauses.
      if (!all && r.Length >= 0) continue;
      const int32_t v = static_cast<int32_t>(Min() + std::nearbyint(span * r.Position));
      // The ends of the range stop the knob by themselves and need no pause, except Min on an
      // endless knob, which can be passed. A ruler finer than the value steps rounds several marks
      // to one value, which is kept once. A range of 0 to 100 with four big steps gives 25, 50 and
      // 75.
      if ((v > Min() || (endless && v == Min())) && v < Max() && (pauses.empty() || pauses.back() != v))
        pauses.push_back(v);
    }
    SetPauses(pauses);
  }
  Invalidate();
}

// ---- TVectorWheel ----------------------------------------------------------------------

namespace {
const char* const kPauseStepNames[] = {"VWPS_InRuler", "VWPS_None", "VWPS_Dot", "VWPS_Arc", "VWPS_Arrow", "VWPS_Ruler"};
const char* const kRailNames[] = {"VWR_None",       "VWR_RulerIn",       "VWR_RulerOut", "VWR_InterFillIn",
                                  "VWR_InterFill",  "VWR_SolidRulerIn",  "VWR_SolidRulerOut", "VWR_Gauge",
                                  "VWR_FlatGauge",  "VWR_Line",          "VWR_RulerInDezor"};
const char* const kGearNames[] = {"VWG_None", "VWG_Smooth", "VWG_Cog", "VWG_Dented"};
const char* const kTextureNames[] = {"VWGT_Glossy",      "VWGT_AltGlossy",    "VWGT_BrightGlossy", "VWGT_HardGlossy",
                                     "VWGT_SmoothGlossy", "VWGT_MidGlossy",   "VWGT_LinearGlossy", "VWGT_UnderColor",
                                     "VWGT_Glass",       "VWGT_Glow",         "VWGT_Plain",        "VWGT_BevelledGlossy"};
const char* const kCapNames[] = {"VWC_None",        "VWC_Nothing",   "VWC_SoftBump",     "VWC_SoftBump2",
                                 "VWC_GearBumpIn",  "VWC_GearBumpOut", "VWC_GearHole",   "VWC_GearChrome",
                                 "VWC_SofterBump",  "VWC_Bevelled",  "VWC_GearGlow",     "VWC_GearGlass",
                                 "VWC_GearOutline", "VWC_Chrome",    "VWC_Chrome2",      "VWC_Chrome3",
                                 "VWC_Chrome4",     "VWC_Chrome5",   "VWC_Chrome6",      "VWC_ColorRing",
                                 "VWC_LEDRing",     "VWC_BevelledDezor", "VWC_Flat"};
const char* const kPointerNames[] = {"VWP_None",     "VWP_Dot",         "VWP_GlowDot",
                                     "VWP_ShortLine", "VWP_LongLine",   "VWP_LongestLine",
                                     "VWP_BevelledLine", "VWP_Hole",    "VWP_LongLineDezor"};

constexpr double kPi = 3.14159265358979323846;
}  // namespace

const vcl::TEnumInfo PauseStepStyleInfo{"TVectorWheelPauseStepStyle", kPauseStepNames};
const vcl::TEnumInfo RailStyleInfo{"TVectorWheelRailStyle", kRailNames};
const vcl::TEnumInfo GearStyleInfo{"TVectorWheelGearStyle", kGearNames};
const vcl::TEnumInfo GearTextureInfo{"TVectorWheelGearTexture", kTextureNames};
const vcl::TEnumInfo CapStyleInfo{"TVectorWheelCapStyle", kCapNames};
const vcl::TEnumInfo PointerStyleInfo{"TVectorWheelPointerStyle", kPointerNames};

VCL_DEFINE_CLASS(TVectorWheel)

void TVectorWheel::DeclareProperties(vcl::TClassDecl<TVectorWheel>& d) {
  d.Float<&TVectorWheel::StartAngle, &TVectorWheel::SetStartAngle>("StartAngle").Default(0.0);
  d.Float<&TVectorWheel::EndAngle, &TVectorWheel::SetEndAngle>("EndAngle").Default(0.0);
  d.Enum<&TVectorWheel::PauseStepStyle, &TVectorWheel::SetPauseStepStyle>("PauseStepStyle", PauseStepStyleInfo)
      .Default(VWPS_Dot);
  d.Enum<&TVectorWheel::RailStyle, &TVectorWheel::SetRailStyle>("RailStyle", RailStyleInfo).Default(VWR_Gauge);
  d.Enum<&TVectorWheel::CapStyle, &TVectorWheel::SetCapStyle>("CapStyle", CapStyleInfo).Default(VWC_SoftBump);
  d.Enum<&TVectorWheel::GearStyle, &TVectorWheel::SetGearStyle>("GearStyle", GearStyleInfo).Default(VWG_None);
  d.Enum<&TVectorWheel::GearTexture, &TVectorWheel::SetGearTexture>("GearTexture", GearTextureInfo)
      .Default(VWGT_Glossy);
  d.Enum<&TVectorWheel::PointerStyle, &TVectorWheel::SetPointerStyle>("PointerStyle", PointerStyleInfo)
      .Default(VWP_Dot);
  d.Int<&TVectorWheel::FillColor, &TVectorWheel::SetFillColor>("FillColor", vcl::ColorIdents());
  d.Int<&TVectorWheel::FillPressedColor, &TVectorWheel::SetFillPressedColor>("FillPressedColor", vcl::ColorIdents());
  d.Int<&TVectorWheel::GearColor, &TVectorWheel::SetGearColor>("GearColor", vcl::ColorIdents());
  d.Int<&TVectorWheel::CapColor, &TVectorWheel::SetCapColor>("CapColor", vcl::ColorIdents());
  d.Int<&TVectorWheel::CapPressedColor, &TVectorWheel::SetCapPressedColor>("CapPressedColor", vcl::ColorIdents()).Default(vcl::clNone);
  // Sets three other colours at once and is not stored itself, so loading it cannot overwrite
  // them.
  d.Int<&TVectorWheel::KnobColor, &TVectorWheel::SetKnobColor>("Color", vcl::ColorIdents()).Stored(false);
  d.Float<&TVectorWheel::GearSize, &TVectorWheel::SetGearSize>("GearSize");
  d.Float<&TVectorWheel::CapSize, &TVectorWheel::SetCapSize>("CapSize");
  d.Float<&TVectorWheel::GearShadowSize, &TVectorWheel::SetGearShadowSize>("GearShadowSize");
  d.Float<&TVectorWheel::CapShadowSize, &TVectorWheel::SetCapShadowSize>("CapShadowSize");
  d.Float<&TVectorWheel::DentSize, &TVectorWheel::SetDentSize>("DentSize");
  d.Float<&TVectorWheel::PointerDentSize, &TVectorWheel::SetPointerDentSize>("PointerDentSize");
  d.Float<&TVectorWheel::DentGap, &TVectorWheel::SetDentGap>("DentGap").Default(0.0);
  d.Int<&TVectorWheel::DentCount, &TVectorWheel::SetDentCount>("DentCount").Default(7);
  d.Event<&TVectorWheel::OnAdjustParams>("OnAdjustParams");
  d.Event<&TVectorWheel::OnGhostVectorCircle>("OnGhostVectorCircle");
  d.Enum<&TCustomWheel::FXWhen, &TCustomWheel::SetFXWhen>("FXWhen", FXWhenInfo).Default(FX_OnPress);
  d.Enum<&TCustomWheel::FXBlink, &TCustomWheel::SetFXBlink>("FXBlink", FXBlinkInfo).Default(FX_NoBlink);
  d.Bool<&TVectorWheel::PreciseHitTest, &TVectorWheel::SetPreciseHitTest>("PreciseHitTest").Default(false);
}

// The angles run counter-clockwise from the right, so 1.5 pi points straight down. One seventh of
// pi on either side leaves a gap at the bottom, with the start at about 244 degrees, the end at
// about 296 and a sweep of about 309.
TVectorWheel::TVectorWheel(vcl::TComponent* AOwner)
    : TBaseVectorWheel(AOwner),
      startAngle_(static_cast<float>((1.5 - 1.0 / 7) * kPi)),
      endAngle_(static_cast<float>((1.5 + 1.0 / 7) * kPi)) {
  SetQuickFlags(QuickFlags | qfNoFlicker | qfKeepCanvasHandle | qfTransparent);
  ControlStyle.Exclude(vcl::csOpaque);
  SetGearColor(5064767);
  SetRailColor(railColor_);
  outsideRect_ = {0, 0, Width(), Height()};
}

TVectorWheel::~TVectorWheel() = default;

void TVectorWheel::SetGearStyle(TVectorWheelGearStyle V) {
  gearStyle_ = V;
  Invalidate();
}

void TVectorWheel::SetPauseStepStyle(TVectorWheelPauseStepStyle V) {
  pauseStepStyle_ = V;
  // The mark style affects how far the drawing reaches beyond the bounds, so the area is measured
  // again. Loaded does this once for a knob being loaded.
  if (!IsLoading()) UpdateOutsideRect();
}

void TVectorWheel::SetGearShadowSize(float V) {
  gearShadowSize_ = V;
  if (!IsLoading()) UpdateOutsideRect();
}

void TVectorWheel::SetCapShadowSize(float V) {
  capShadowSize_ = V;
  if (!IsLoading()) UpdateOutsideRect();
}

void TVectorWheel::SetFillColor(vcl::TColor V) {
  fillColor_ = V;
  Invalidate();
}
void TVectorWheel::SetFillPressedColor(vcl::TColor V) {
  fillPressedColor_ = V;
  Invalidate();
}
void TVectorWheel::SetCapColor(vcl::TColor V) {
  capColor_ = V;
  Invalidate();
}
void TVectorWheel::SetCapPressedColor(vcl::TColor V) {
  capPressedColor_ = V;
  Invalidate();
}
void TVectorWheel::SetGearColor(vcl::TColor V) {
  // The top byte is forced to 0xFF whatever the caller passes, so only the lower three bytes of V
  // matter.
  gearColor_ = static_cast<vcl::TColor>((uint32_t(V) & 0xFFFFFF) | 0xFF000000u);
  SetGearOutColor(gearOutColor_);
}

void TVectorWheel::SetKnobColor(vcl::TColor V) {
  SetRailColor(V);
  SetGearColor(V);
  SetCapColor(V);
}

void TVectorWheel::SetPreciseHitTest(bool V) {
  SetQuickFlags(V ? QuickFlags | qfPreciseHitTest : QuickFlags & ~qfPreciseHitTest);
}

void TVectorWheel::SetRailColor(vcl::TColor Value) {
  TBaseVectorWheel::SetRailColor(Value);
  // With vwAutoGearOutColor that colour is chosen against the background in Dispatch and must not
  // be overwritten here.
  if (!vectorOptions_.Contains(vwAutoGearOutColor)) SetGearOutColor(WheelRailShade(Value));
  Invalidate();
}

void TVectorWheel::SetGearOutColor(vcl::TColor V) {
  gearOutColor_ = V;
  // The highlight is derived from this colour, so gearOutColor_ should be changed through this
  // setter to keep the two in step.
  highlightColor_ = WheelHighlightColor(V);
}

// Half a pixel is taken off because coordinates refer to pixel centres: a width of 29 gives 14,
// the middle pixel. The vertical centre uses the smaller side, so the knob sits at the top of a
// control taller than it is wide.
double TVectorWheel::CentreX() const { return Width() / 2.0 - 0.5; }
double TVectorWheel::CentreY() const { return std::min(Width(), Height()) / 2.0 - 0.5; }
double TVectorWheel::Radius() const { return std::min(Width(), Height()) / 2.0; }

double TVectorWheel::AngleOf(double Position) const {
  // Position 0 is the start angle and growing positions turn clockwise. ValueFromPoint is the
  // inverse and must change together with this formula.
  return double(startAngle_) - (double(startAngle_) + 2 * kPi - double(endAngle_)) * Position;
}

int TVectorWheel::PauseMarksShown() const {
  if (pauses_.empty()) return 0;
  switch (pauseStepStyle_) {
    // 2 means marks that hold the drag and 1 marks the current gesture ignores. The mouse code
    // repaints only when the result is above 0.
    case VWPS_Dot: case VWPS_Arc: case VWPS_Arrow: case VWPS_Ruler: return ignorePauses_ ? 1 : 2;
    default: return 0;
  }
}

void TVectorWheel::SetPressed(bool On) {
  // Compared before the inherited call, which stores the new state and would make the two equal.
  if (On != pressed_) Invalidate();
  TBaseVectorWheel::SetPressed(On);
}

// Uses the knob's square and not the client rectangle. With a side of 48 and no hot sides the band
// is 16 and the edge 6: C = 2 gives 4, C = 45 gives -4, and C = 10 gives 0 while hovering but 1
// during a drag, so holding the button keeps stepping.
int32_t TVectorWheel::HotDirectionAt(int C) {
  if (!options_.Contains(wwIncMode)) return 0;
  const int t = 0 - hotSideY_, b = std::min(Width(), Height()) + hotSideY_;
  const int span = b - t;
  const int band = std::max(span / 3, 4);
  const int edge = span >= 32 ? span / 8 : 4;
  const bool dragging = dragMode_ != 0;
  if (t + band - C > 0) return std::max(t + edge - C, dragging ? 1 : 0);
  if (b - band - C - 1 < 0) return std::min(b - edge - C - 1, dragging ? -1 : 0);
  return 0;
}

int TVectorWheel::ValueFromPoint(int X, int Y, int32_t& Value) {
  // 0 lets MouseDown go on with an ordinary drag, while the 1 at the end makes it set the value
  // and finish without one.
  if (options_.Contains(wwNoRightClick)) return 0;
  // The angle of the point as the drawing measures angles (counter-clockwise from the
  // right, y up), so that a click lands the pointer where it was made.
  double a = std::fmod(std::atan2(CentreY() - Y, X - CentreX()), 2 * kPi);
  if (a < 0) a += 2 * kPi;
  // f is the clockwise distance from the start angle. A click straight above the centre gives
  // about 244 - 90 = 154 degrees of a sweep of 309, the middle of the range. Points in the bottom
  // gap exceed the sweep and are clamped to Max.
  double f = double(startAngle_) - a;
  if (f < 0) f += 2 * kPi;
  const double p = std::clamp(f / (double(startAngle_) + 2 * kPi - double(endAngle_)), 0.0, 1.0);
  Value = static_cast<int32_t>(Min() + std::nearbyint((double(Max()) - Min()) * p));
  return 1;
}

void TVectorWheel::SetPauses(const std::vector<int32_t>& Values) {
  TBaseVectorWheel::SetPauses(Values);
  // Pause marks can be drawn beyond the bounds, so a new list may change the area the knob covers.
  if (!IsLoading()) UpdateOutsideRect();
}

void TVectorWheel::UpdateOutsideRect() {
  const TRect old = outsideRect_;
  outsideRect_ = {0, 0, Width(), Height()};
  // Runs the painting code without a bitmap while measuring_ is set, so the covered area comes
  // from the same geometry as the picture. The rectangle is reset to the bounds first, which lets
  // it shrink as well as grow.
  measuring_ = true;
  PaintWheel(*this, nullptr);
  measuring_ = false;
  if (outsideRect_ != old && Parent()) {
    if (Visible()) {
      // Both areas are repainted: the old one to erase marks no longer drawn, the new one to show
      // what was added.
      InvalidateRectThroughRoot(Parent(), this, old.Offset(Left(), Top()));
      InvalidateRectThroughRoot(Parent(), this, outsideRect_.Offset(Left(), Top()));
    }
    InvalidatePaintList(this);
  }
}

void TVectorWheel::Paint() {
  TDIB* d = QuickCanvas() ? QuickCanvas()->DIB : nullptr;
  if (d) PaintWheel(*this, d);
}

void TVectorWheel::Resize() {
  if (vectorOptions_.Contains(vwRaiseCap)) {
    // A raised cap ties the dent to the size: width 40 and a cap size of 0.8 give rw = 32 and a
    // dent of (32 - 40) / 32 = -0.25. The minimum of 1 prevents a division by zero.
    const double rw = std::max(1.0, double(std::nearbyint(Width() * capSize_)));
    dentSize_ = static_cast<float>((rw - Width()) / rw);
  }
  TBaseVectorWheel::Resize();
  UpdateOutsideRect();
}

void TVectorWheel::Loaded() {
  TBaseVectorWheel::Loaded();
  // Built after the inherited call, when the range is final, because ruler pauses are computed
  // from Min and Max.
  BuildRuler();
  UpdateOutsideRect();
}

void TVectorWheel::ChangeScale(int M, int D) {
  if (M == D || D == 0) return;
  const int oldW = Width(), oldH = Height();
  TBaseVectorWheel::ChangeScale(M, D);
  // Keep the parity of the size so the centre stays on the same sub-pixel position.
  int w = Width(), h = Height();
  if ((w & 1) != (oldW & 1)) ++w;
  if ((h & 1) != (oldH & 1)) ++h;
  if (w != Width() || h != Height()) SetBoundsKeepAnchors(this, Left(), Top(), w, h);
}

void TVectorWheel::Dispatch(vcl::TMessage& m) {
  switch (m.Msg) {
    case vcl::CM_HITTEST:
      if (QuickFlags & qfPreciseHitTest) {
        const vcl::TPoint p = vcl::LParamToPoint(m.LParam);
        // The hot sides are subtracted from the distance first, which widens the circle by that
        // much along each axis. For a size of 29 without hot sides the limit is 15, so the corner,
        // at about 19.8, is a miss.
        const double dx = std::max(0.0, std::fabs(p.X - CentreX()) - hotSideX_);
        const double dy = std::max(0.0, std::fabs(p.Y - CentreY()) - hotSideY_);
        const double r = std::min(Width() - 1, Height() - 1) / 2.0;
        m.Result = std::sqrt(dx * dx + dy * dy) <= r + 1 ? 1 : 0;
        return;
      }
      break;
    case vcl::CM_PARENTCOLORCHANGED:
      if (Parent()) {
        const vcl::TColor bg = vcl::ColorToRGB(Parent()->Color());
        if (vectorOptions_.Contains(vwAutoRailColor)) {
          // The rail becomes slightly darker than the parent, in proportion to its brightness: a
          // luma of 224 gives -7. This precedes the contrast choice below, which may depend on the
          // new rail colour.
          TBaseVectorWheel::SetRailColor(WheelBrighten(bg, -int(WheelLuma(bg) / 32)));
          if (!vectorOptions_.Contains(vwAutoGearOutColor)) SetGearOutColor(WheelRailShade(railColor_));
        }
        if (vectorOptions_.Contains(vwAutoGearOutColor)) {
          // The colour is picked to stand out from its surroundings: the gear against the parent
          // when there is one, otherwise the cap against the rail for gauge styles or against the
          // parent.
          const bool gauge = railStyle_ == VWR_Gauge || railStyle_ == VWR_FlatGauge;
          if (gearStyle_ != VWG_None)
            SetGearOutColor(WheelContrastColor(gearColor_, bg, 100, 60));
          else if (gauge)
            SetGearOutColor(WheelContrastColor(capColor_, railColor_, 60, 90));
          else
            SetGearOutColor(WheelContrastColor(capColor_, bg, 60, 60));
        }
        Invalidate();
      }
      break;
  }
  TBaseVectorWheel::Dispatch(m);
}

void TVectorWheel::RandomizeStyle() {
  auto r = [] { return double(std::rand()) / RAND_MAX; };
  // Both limits are included.
  auto pick = [](int lo, int hi) { return lo + std::rand() % (hi - lo + 1); };
  pauseStepStyle_ = static_cast<TVectorWheelPauseStepStyle>(pick(0, 5));
  // The first rail style is replaced by the second, so a rail is drawn in every result and the
  // second style comes up twice as often as the others.
  railStyle_ = static_cast<TVectorWheelRailStyle>(std::max(1, pick(0, 10)));
  gearStyle_ = static_cast<TVectorWheelGearStyle>(pick(0, 3));
  gearTexture_ = static_cast<TVectorWheelGearTexture>(pick(0, 11));
  capStyle_ = static_cast<TVectorWheelCapStyle>(pick(2, 22));
  // This rail style is kept only together with its matching cap and otherwise falls back to the
  // gauge.
  if (railStyle_ == VWR_RulerInDezor && capStyle_ != VWC_BevelledDezor) railStyle_ = VWR_Gauge;
  pointerStyle_ = static_cast<TVectorWheelPointerStyle>(pick(0, 8));
  vectorOptions_.Set(vwPointerOnCap, r() < 0.5);
  vectorOptions_.Set(vwFillRuler, r() < 0.5);
  gearSize_ = railStyle_ == VWR_Line ? 1.0f : static_cast<float>(0.9 - 0.2 * r());
  capSize_ = static_cast<float>(1 - 0.2 * r());
  dentSize_ = static_cast<float>(0.3 * r());
  pointerDentSize_ = static_cast<float>(r());
  dentGap_ = static_cast<float>(2 * r() - 1);
  const int big = pick(1, 8);
  const int shapes[] = {1, 2, 0};
  rulerBig_ = big;
  // Integer division keeps the total at 16 steps or fewer: 8 big steps get 2 small ones each, and
  // 3 get 5, for a total of 15.
  rulerSmall_ = 16 / big;
  rulerShape_ = shapes[pick(0, 2)];
  BuildRuler();
  fillColor_ = WheelHSLToColor(0.9, 0.5 + 0.3 * r(), r());
  fillPressedColor_ = WheelBrighten(fillColor_, 64);
  if (railStyle_ == VWR_RulerInDezor) {
    SetRailColor(capColor_);
    railRingColor_ = capColor_;
  }
  dentCount_ = pick(3, 12);
  // Most fields above are written directly and not through their setters, so measuring and
  // repainting are done here for the complete style.
  UpdateOutsideRect();
  Invalidate();
}

}  // namespace vantor
