/*
 * Implements a scroll and range control that holds a floating-point position, and optionally a
 * selected span, and shows them as a knob child between two arrow children. The children hand
 * their presses to the scroller, which turns a press into a tracking mode and each later pointer
 * move into a new value. Selection changes run through SetSelection to Apply, which stores the
 * result, moves the knob and either notifies at once or leaves that to the smoothing ticks. Ending
 * a press, key or wheel turn runs EndInteraction, where inertia, the elastic return and page
 * snapping start. Event handlers may free the control in mid-call, so code that goes on after a
 * callback first asks a TControlWatch whether the object still lives.
 */
#include "toolkit/QuickScroller.h"

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/QuickFont.h"
#include "toolkit/QuickTimers.h"
#include "vcl/Colors.h"
#include "vcl/Screen.h"

namespace vantor {

using vcl::TControlWatch;

namespace {

const char* const kOrientationNames[] = {"trHorizontal", "trVertical"};
const char* const kOptionNames[] = {
    "nbInteger",        "nbCanSelect",     "nbEndless",         "nbPages",           "nbSnapToPage",
    "nbElastic",        "nbAutoElastic",   "nbHideArrows",      "nbArrowsOnly",      "nbShowNumber",
    "nbNoGrip",         "nbNotPressed",    "nbSlideKnob",       "nbSlideKnobOnly",   "nbUpdateOnChange",
    "nbSnapKnobWidth",  "nb1To1KnobWidth", "nbPaint_Arrows",    "nbPaint_Handle",    "nbPaint_Background",
    "nbIncrementalScroll", "nbReversed"};
const char* const kStyleNames[] = {"ssDefault", "ssSimple",      "ssSimpleOpaque", "ssSimpleTransparent",
                                   "ssSober",   "ssSoberOpaque", "ssArrowEnds",    "ssRoundedEnds"};

// timeGetTime counts milliseconds in 32 bits and wraps after about 49.7 days. The readers subtract
// two readings and cast to a signed value, so a wrap between two samples does no harm.
uint32_t SystemClock() { return timeGetTime(); }

// Round to nearest, ties to even (the default floating-point rounding mode).
double RoundEven(double V) { return std::nearbyint(V); }
// Half values go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundInt(double V) { return static_cast<int>(std::nearbyint(V)); }

// The lower bound is tested first. Unlike std::clamp, the result is also defined when Lo exceeds
// Hi.
double Clamp(double V, double Lo, double Hi) { return V < Lo ? Lo : V > Hi ? Hi : V; }

// The shared animation timer's period in milliseconds.
double AnimPeriod() {
  // The timer's own period comes first, then the configured interval, then 16. The result is
  // always above zero, which matters because UpdateFilter divides by it.
  if (fontcache::TAnimTimer* t = SharedAnimTimer()) {
    const int p = t->Ops->GetPeriod(t);
    if (p > 0) return p;
  }
  const double p = AnimationInterval();
  return p > 0 ? p : 16;
}

// Never below 1, so a smoothing tick always advances its filter. A larger count lets a late tick
// catch up on the ticks it missed.
int TicksSinceLastCall() {
  fontcache::TAnimTimer* t = SharedAnimTimer();
  return t ? std::max(1, t->Ops->TicksSinceLastCall(t)) : 1;
}

// The address of this function together with the scroller pointer identifies the animation.
// StartAnimation and StopAnimation must be given the same pair.
void FC_STDCALL SmoothTickProc(void* Data) { static_cast<TQuickScroller*>(Data)->SmoothTick(); }
void FC_STDCALL InertiaTickProc(void* Data) { static_cast<TQuickScroller*>(Data)->InertiaTick(); }

// Stands in while the control has no canvas, or its canvas has no metrics, so that Metrics() can
// return a reference at any time.
const TDispMetrics& FallbackMetrics() {
  static TDispMetrics m;
  return m;
}

}  // namespace

const vcl::TEnumInfo TrackBarOrientationInfo{"TTrackBarOrientation", kOrientationNames};
const vcl::TEnumInfo NumBarOptionInfo{"TNumBarOption", kOptionNames};
const vcl::TEnumInfo QuickScrollerStyleInfo{"TQuickScrollerStyle", kStyleNames};

// Apply and EndInteraction both read time through this pointer. A replacement has to count in
// milliseconds, because sample ages are compared with limits in that unit.
uint32_t (*ScrollerClock)() = &SystemClock;

// ---- TQuickScrollerHandle ----------------------------------------------------------------

VCL_DEFINE_CLASS(TQuickScrollerHandle)
VCL_NO_PROPERTIES(TQuickScrollerHandle)

TQuickScrollerHandle::TQuickScrollerHandle(vcl::TComponent* AOwner) : TQuickBtn(AOwner) {}

// Null while the knob has no parent or a parent of another class, so callers test the result.
TQuickScroller* TQuickScrollerHandle::Scroller() const { return dynamic_cast<TQuickScroller*>(Parent()); }

// Chooses how the pointer holds the knob, then lets the scroller track the press. grabOffset_ is
// added to later pointer positions to get the pixel of the value. With line width 1, the knob at
// 40 and a press at 12 inside it, the offset is -11, and pointer pixel 52 maps to 41, where the
// value already is, so nothing jumps. Without nbSlideKnob, or with Ctrl, the offset depends on the
// knob size and not on the pressed point.
void TQuickScrollerHandle::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  Pressed = true;
  TQuickScroller* sc = Scroller();
  // A mode of 0 or more means a drag is running. A second button pressed on the knob must not
  // replace its anchor.
  if (!sc || sc->trackMode_ >= 0) return;
  const int z = sc->Along({X, Y});
  if (!sc->options_.Contains(nbSlideKnob) || Shift.Contains(vcl::ssCtrl))
    sc->grabOffset_ = -(sc->knobExtra_ / 2);
  else
    sc->grabOffset_ = sc->LineWidth() - z;
  // Must be set before PressAt, which ends with a MouseMove. That move would otherwise treat the
  // press as one on the track when nbIncrementalScroll is active.
  sc->knobPressed_ = true;
  const int zone = sc->KnobZoneAt({X, Y}, Shift);
  // The point is moved from knob to scroller coordinates, which PressAt expects.
  sc->PressAt(Button, Shift, zone, {X + Left(), Y + Top()});
}

void TQuickScrollerHandle::MouseMove(vcl::TShiftState Shift, int X, int Y) {
  TControlWatch self(this);
  TQuickBtn::MouseMove(Shift, X, Y);
  if (!self.Alive()) return;
  TQuickScroller* sc = Scroller();
  // The edge cursors apply only to a selection that can be resized, and they stay as they are
  // while a drag runs.
  if (!sc || !sc->options_.Contains(nbCanSelect) || sc->trackMode_ >= 0) return;
  const int zone = sc->KnobZoneAt({X, Y}, Shift);
  const bool vertical = sc->orientation_ == trVertical;
  vcl::TCursor c = vcl::crDefault;
  if (zone == 1) c = vertical ? 202 : 200;
  if (zone == 2) c = vertical ? 203 : 201;
  if (c != Cursor()) {
    // The qualified ::SetCursor on the next line is the Win32 call. The member of the same name
    // would otherwise hide it.
    SetCursor(c);
    ::SetCursor(vcl::Screen()->Cursors(c));
  }
}

void TQuickScrollerHandle::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  Pressed = false;
  TQuickBtn::MouseUp(Button, Shift, X, Y);
}

void TQuickScrollerHandle::Dispatch(vcl::TMessage& Message) {
  // SetPosition gives HitMargin a value above zero only with nbCanSelect; other knobs use the
  // inherited hit test.
  if (Message.Msg == vcl::CM_HITTEST && HitMargin > 0) {
    // The hit area reaches HitMargin beyond both ends along the axis (selection edges are
    // easier to catch); the point comes in the knob's coordinates.
    TQuickScroller* sc = Scroller();
    const vcl::TPoint p = vcl::LParamToPoint(Message.LParam);
    const bool vertical = sc && sc->orientation_ == trVertical;
    const int along = vertical ? p.Y : p.X, across = vertical ? p.X : p.Y;
    const int length = vertical ? Height() : Width(), thickness = vertical ? Width() : Height();
    // With a margin of 2 and a length of 30, points from -2 to 31 along the axis count as hits.
    // Across the axis there is no extra room.
    Message.Result = (along >= -HitMargin && along < length + HitMargin && across >= 0 && across < thickness)
                         ? HTCLIENT
                         : 0;
    return;
  }
  TQuickBtn::Dispatch(Message);
}

// ---- TQuickScrollerBtn -------------------------------------------------------------------

VCL_DEFINE_CLASS(TQuickScrollerBtn)
VCL_NO_PROPERTIES(TQuickScrollerBtn)

TQuickScrollerBtn::TQuickScrollerBtn(vcl::TComponent* AOwner) : TQuickBtn(AOwner) {}

TQuickScroller* TQuickScrollerBtn::Scroller() const { return dynamic_cast<TQuickScroller*>(Parent()); }

// Reports a real change of state to the scroller, which makes the first step and starts or stops
// the repeat. Bit 0 of Tag gives the direction: set for the increasing arrow, clear for the
// decreasing one. The step can run a change handler that frees this button, hence the test before
// the inherited call.
void TQuickScrollerBtn::SetDown(bool Value) {
  if (Value != Down()) {
    if (TQuickScroller* sc = Scroller()) {
      TControlWatch self(this);
      sc->ArrowPressed((Tag & 1) ? 1 : -1, Value);
      if (!self.Alive()) return;
    }
  }
  TQuickBtn::SetDown(Value);
}

void TQuickScrollerBtn::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  TQuickScroller* sc = Scroller();
  if (!sc) {
    TQuickBtn::MouseDown(Button, Shift, X, Y);
    return;
  }
  // Other buttons start a drag of the scroller itself, even over an arrow. The zone -1 says that
  // no knob edge was hit.
  if (Button != vcl::mbLeft) {
    SetHover(false);
    sc->PressAt(Button, Shift, -1, {X + Left(), Y + Top()});
    return;
  }
  TControlWatch self(this);
  // Changing the focus runs enter and exit handlers, which may free the button.
  if (sc->TabStop && sc->CanFocus() && !sc->Focused()) {
    sc->SetFocus();
    if (!self.Alive()) return;
  }
  TQuickBtn::MouseDown(Button, Shift, X, Y);
}

void TQuickScrollerBtn::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  TControlWatch self(this);
  // The interaction is ended before the inherited release, so OnRelease runs while the arrow still
  // counts as down.
  if (Down())
    if (TQuickScroller* sc = Scroller()) {
      sc->EndInteraction();
      if (!self.Alive()) return;
    }
  TQuickBtn::MouseUp(Button, Shift, X, Y);
}

// ---- TQuickScroller: properties ------------------------------------------------------------

VCL_DEFINE_CLASS(TQuickScroller)

void TQuickScroller::DeclareProperties(vcl::TClassDecl<TQuickScroller>& d) {
  using C = TQuickScroller;
  d.Float<&C::LineSize, &C::SetLineSize>("LineSize").Default(1.0);
  d.Float<&C::PageSize, &C::SetPageSize>("PageSize").Default(10.0);
  d.Float<&C::Min, &C::SetMin>("Min").Default(0.0);
  d.Float<&C::Max, &C::SetMax>("Max").Default(100.0);
  // SelMin is declared before Options, and SetSelMin therefore accepts it during loading without
  // looking at nbCanSelect.
  d.Float<&C::SelMin, &C::SetSelMin>("SelMin").Default(0.0);
  d.Float<&C::MoveMin, &C::SetMoveMin>("MoveMin").template StoredIf<&C::IsMoveMinStored>();
  d.Float<&C::MoveMax, &C::SetMoveMax>("MoveMax").template StoredIf<&C::IsMoveMaxStored>();
  d.Float<&C::Position, &C::SetPositionProp>("Position").Default(0.0);
  d.Float<&C::SelLength, &C::SetSelLength>("SelLength").template StoredIf<&C::IsSelLengthStored>();
  d.Float<&C::MoveSpeed, &C::SetMoveSpeed>("MoveSpeed").Default(1.0);
  d.Enum<&C::Orientation, &C::SetOrientation>("Orientation", TrackBarOrientationInfo).Default(trHorizontal);
  d.Set<&C::Options, &C::SetOptions>("Options", NumBarOptionInfo).Default(TNumBarOptions{nbHideArrows, nbSlideKnob});
  d.Int<&C::SmoothingTime, &C::SetSmoothingTime>("SmoothingTime").Default(0);
  d.Int<&C::InertiaTime, &C::SetInertiaTime>("InertiaTime").Default(0);
  d.Int<&C::ArrowsWidth, &C::SetArrowsWidth>("ArrowsWidth").Default(23);
  d.Ref<&C::LinkedScroller, &C::SetLinkedScroller>("LinkedScroller");
  d.Str<&C::KnobText, &C::SetKnobText>("Text");
  d.Enum<&C::BtnStyle, &C::SetBtnStyle>("BtnStyle", BtnFrameStyleInfo).Default(FS_GolFlat2);
  d.Enum<&C::Style, &C::SetStyle>("Style", QuickScrollerStyleInfo).Default(ssDefault);
  d.Event<&C::OnChange>("OnChange");
  d.Event<&C::OnRelease>("OnRelease");
  d.Event<&C::OnSetKnobWidth>("OnSetKnobWidth");
  d.Event<&C::OnPaintKnob>("OnPaintKnob");
  vcl::props::Font(d);
  d.Object<&C::QuickFont>("QuickFont").template StoredIf<&C::IsQuickFontStored>();
  vcl::props::Align(d);
  vcl::props::Anchors(d);
  vcl::props::Color(d, vcl::clSilver);
  vcl::props::Enabled(d);
  vcl::props::Visible(d);
  vcl::props::ParentColor(d, false);
  vcl::props::ParentShowHint(d);
  vcl::props::ShowHint(d);
  vcl::props::PopupMenu(d);
  d.Int<&TWinControl::TabOrder, &TWinControl::TabOrder>("TabOrder").Default(-1);
  d.Bool<&TWinControl::TabStop, &TWinControl::TabStop>("TabStop").Default(false);
  d.Int<&TControl::DragCursor, &TControl::DragCursor>("DragCursor", vcl::CursorIdents()).Default(vcl::crDrag);
  d.Enum<&TControl::DragMode, &TControl::DragMode>("DragMode", vcl::DragModeInfo).Default(vcl::dmManual);
  d.Event<&TWinControl::OnEnter>("OnEnter");
  d.Event<&TWinControl::OnExit>("OnExit");
  d.Event<&TWinControl::OnKeyDown>("OnKeyDown");
  d.Event<&TWinControl::OnKeyPress>("OnKeyPress");
  d.Event<&TWinControl::OnKeyUp>("OnKeyUp");
}

// The knob is created before the limits are set, because SetLimits goes through SetPosition and
// sizes the knob. No window exists yet, so the real layout waits for CreateWnd.
TQuickScroller::TQuickScroller(vcl::TComponent* AOwner) : TQuickBorderedControl(AOwner) {
  SetQuickFlags(QuickFlags | qfNoFlicker | qfTouchTarget);
  ControlStyle.Exclude(vcl::csAcceptsControls);
  ControlStyle.Exclude(vcl::csSetCaption);
  ControlStyle.Include(vcl::csDesignInteractive);
  knob_ = new TQuickScrollerHandle(this);
  ConfigureChild(knob_);
  knob_->Tag = -2;
  SetBounds(0, 0, 150, 17);
  SetColor(vcl::clSilver);
  shades_ = MakeColorShades(vcl::ColorToRGB(Color()), 86);
  SetLimits(1.0 / 65536, 100, 0);
  trackMode_ = -1;
  // kScrollerIdle has two uses: in displayPos_ and displaySel_ it marks that no smoothed value is
  // held, while in selMax_ it is the upper bound that Apply puts on the selection length.
  selMax_ = kScrollerIdle;
  displayPos_ = displaySel_ = kScrollerIdle;
  selLength_ = selMin_;
  btnStyle_ = FS_GolFlat2;
  style_ = ssDefault;
  ApplyBtnStyle();
}

// Timers and animations hold a plain pointer to this object and must be stopped first. The display
// values are reset directly and not through StopSmoothing, so no OnChange fires during
// destruction.
TQuickScroller::~TQuickScroller() {
  StopSharedTimerFor(this);
  StopAnimations(this);
  inertiaRunning_ = false;
  displayPos_ = displaySel_ = kScrollerIdle;
  if (relativeDrag_) EndRelativeDrag();
  relativeDrag_ = false;
  ReleaseQuickCapture(this);
}

const TDispMetrics& TQuickScroller::Metrics() const {
  const TDispMetrics* m = QuickCanvas() ? QuickCanvas()->DispMetrics : nullptr;
  return m ? *m : FallbackMetrics();
}

void TQuickScroller::SetPageSize(double Value) {
  if (Value == pageSize_) return;
  pageSize_ = Value;
  // The page size affects the geometry only with nbPages, where it sets the number of page cells.
  if (options_.Contains(nbPages)) UpdateLayout();
}

void TQuickScroller::SetMin(double Value) {
  // SetMinMax takes the maximum first, then the minimum.
  if (Value != min_) SetMinMax(max_, Value);
}

void TQuickScroller::SetMax(double Value) {
  if (Value != max_) SetMinMax(Value, min_);
}

void TQuickScroller::SetSelMin(double Value) {
  // Without selection the smallest length is held at 0, except while loading, when the options may
  // not have been read yet.
  if (!options_.Contains(nbCanSelect) && !IsLoading()) Value = 0;
  if (Value == selMin_) return;
  // The smallest selection can't exceed the whole range. Applying the selection again then widens
  // one that has become too short.
  selMin_ = std::min(Value, max_ - min_);
  SetSelection(position_ + selLength_, position_, 1);
}

void TQuickScroller::SetOrientation(TTrackBarOrientation Value) {
  orientation_ = Value;
  // Bit 0 of Tag is the direction and the next bit the axis, so a vertical pair has the tags 2 and
  // 3. The arrow button reads only bit 0.
  if (decArrow_) decArrow_->Tag = orientation_ * 2;
  if (incArrow_) incArrow_->Tag = orientation_ * 2 + 1;
  if (orientation_ == trVertical)
    knob_->SetBounds(0, knob_->Top(), knob_->Width(), knob_->Height());
  else
    knob_->SetBounds(knob_->Left(), 0, knob_->Width(), knob_->Height());
  ApplyBtnStyle();  // the arrows' end corners follow the axis
  UpdateLayout();
}

void TQuickScroller::SetSmoothingTime(int Value) {
  if (Value == smoothingTime_) return;
  // A running glide belongs to the old time, so it ends at its target, with a notification if the
  // shown value was not there yet. The sign of the new time matters: a negative one smooths the
  // selection length as well as the position, using its magnitude as the time.
  StopSmoothing(true);
  smoothingTime_ = Value;
  UpdateFilter();
}

void TQuickScroller::SetInertiaTime(int Value) {
  if (Value == inertiaTime_) return;
  // Stopping also pulls an elastic overshoot back into the move range.
  StopInertia();
  inertiaTime_ = Value;
}

void TQuickScroller::SetArrowsWidth(int Value) {
  arrowsWidth_ = Value;
  UpdateLayout();
}

void TQuickScroller::SetLinkedScroller(TQuickScroller* Value) {
  // A scroller linked to itself would be moved twice by one drag, so such a link is dropped.
  if (Value == this) Value = nullptr;
  if (linkedScroller_) linkedScroller_->RemoveFreeNotification(this);
  linkedScroller_ = Value;
  // The notification lets Notification clear the pointer when the linked scroller is freed first.
  if (Value) Value->FreeNotification(this);
}

void TQuickScroller::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TQuickBorderedControl::Notification(AComponent, Operation);
  // The knob, arrows and linked scroller can be freed before this control. Clearing the pointers
  // here is what makes the null tests in the other methods work.
  if (Operation != vcl::opRemove) return;
  if (AComponent == linkedScroller_) linkedScroller_ = nullptr;
  if (AComponent == knob_) knob_ = nullptr;
  if (AComponent == decArrow_) decArrow_ = nullptr;
  if (AComponent == incArrow_) incArrow_ = nullptr;
}

vcl::String TQuickScroller::KnobText() const { return knob_ ? knob_->Caption() : vcl::String(); }

void TQuickScroller::SetKnobText(const vcl::String& Value) {
  if (knob_) knob_->SetCaption(Value);
}

void TQuickScroller::SetStyle(TQuickScrollerStyle Value) {
  style_ = Value;
  // Must come before the button style is applied, because SetBtnStyle reads Transparent() when it
  // picks the borders.
  SetTransparent(Value != ssDefault && Value != ssSimpleOpaque && Value != ssSoberOpaque);
  ApplyBtnStyle();
  Invalidate();
}

// Passes one look on to both arrows and the knob. The result also depends on style, axis, colour
// and transparency, so it has to be applied again when one of them changes.
void TQuickScroller::SetBtnStyle(TBtnFrameStyle Value) {
  if (Value == FS_Transparent) Value = FS_VectorTransparent;
  btnStyle_ = Value;
  const bool vertical = orientation_ == trVertical;
  TBtnCornerStyle end = BC_Square;
  if (style_ == ssArrowEnds) end = vertical ? BC_Arrow_Out_V : BC_Arrow_Out_H;
  if (style_ == ssRoundedEnds) end = vertical ? BC_Rounded_Full_V : BC_Rounded_Full_H;
  const vcl::TColor childColor =
      style_ != ssDefault
          ? static_cast<vcl::TColor>(
                shapecolor::Brighten(shades_.Base, RoundInt(1.35 * shades_.ShadeAmount)) & 0xFFFFFF)
          : Color();
  for (TQuickBtn* c : {static_cast<TQuickBtn*>(decArrow_), static_cast<TQuickBtn*>(incArrow_),
                       static_cast<TQuickBtn*>(knob_)}) {
    if (!c) continue;
    c->SetColor(childColor);
    c->SetStyle(Value);
    TTransBtnOptions o = c->Options();
    // The option is removed first and given back only by the branches that want it, so nothing
    // remains from the style used before.
    o.Exclude(tbShowPressed);
    if (Value == FS_GolFlat2) {
      c->SetBorderStyle(bsBlack);
      o.Include(tbShowPressed);
    } else {
      c->SetFXType(FX_Color);
      c->SetFXWhen(FX_OnOver);
      c->SetFXAttack(96);
      c->SetFXRelease(48);
      if (Value == FS_VectorTransparent) {
        c->SetBorderStyle(bsNone);
      } else if (Value == FS_SoberGlass) {
        c->SetBorderStyle(bsRoomSingle);
      } else if (Transparent()) {
        c->SetBorderStyle(bsMiterSingle);
      } else {
        c->SetBorderStyle(bsRoomSingle);
        if (Value != FS_SoberLight && Value != FS_SoberLightFill) o.Include(tbShowPressed);
      }
    }
    c->SetOptions(o);
    // Only the outer end of each arrow gets the special corners: top or left for the decreasing
    // arrow, bottom or right for the increasing one. The knob gets none.
    if (c == decArrow_) {
      if (vertical) {
        c->SetTopLeftCorner(end);
        c->SetTopRightCorner(end);
      } else {
        c->SetBottomLeftCorner(end);
        c->SetTopLeftCorner(end);
      }
    } else if (c == incArrow_) {
      if (vertical) {
        c->SetBottomRightCorner(end);
        c->SetBottomLeftCorner(end);
      } else {
        c->SetTopRightCorner(end);
        c->SetBottomRightCorner(end);
      }
    }
    // This compares enumerators by order: FS_VectorTransparent and those after it are drawn
    // transparent. Reordering the enumeration would change which styles are.
    c->SetQuickFlags(Value >= FS_VectorTransparent ? c->QuickFlags | qfTransparent : c->QuickFlags & ~qfTransparent);
    c->Invalidate();
  }
  // The knob's border decides whether the track keeps a line of room at its ends.
  UpdateLayout();
}

void TQuickScroller::SetOptions(TNumBarOptions Value) {
  options_ = Value;
  if (Value.Contains(nbCanSelect)) {
    // Without nbCanSelect both length bounds are 0, so Apply forces the selection length to 0 and
    // the control acts as a plain scroller.
    selMax_ = kScrollerIdle;
  } else {
    selMin_ = 0;
    selMax_ = 0;
  }
  if (Value.Contains(nbHideArrows)) {
    if (decArrow_) decArrow_->Hide();
    if (incArrow_) incArrow_->Hide();
  } else if (!decArrow_ || !incArrow_) {
    // Arrows are first created when they are wanted. They start hidden, and UpdateLayout decides
    // whether they fit.
    CreateArrows();
  }
  if (knob_) {
    // Only SetPosition with nbShowNumber writes the number, so an old one would stay after the
    // option is switched off. The layout below fills it in again if needed.
    knob_->SetCaption(vcl::String());
    TTransBtnOptions o = knob_->Options();
    o.Set(tbNoText, !Value.Contains(nbShowNumber));
    knob_->SetOptions(o);
  }
  UpdateLayout();
}

void TQuickScroller::ConfigureChild(TQuickBtn* Child) {
  Child->SetParent(this);
  Child->SetStayDown(false);
  TTransBtnOptions o = Child->Options();
  o.Include(tbNoLostFocus);
  o.Include(tbBorder);
  Child->SetOptions(o);
  Child->SetQuickFlags(Child->QuickFlags | qfDesignGrip);
  Child->SetHighVisibility(HV_Always);
}

void TQuickScroller::CreateArrows() {
  for (int i = 0; i < 2; ++i) {
    // A reference to the member itself, so the assignment below stores the new button there. An
    // arrow that already exists is kept.
    TQuickScrollerBtn*& a = i == 0 ? decArrow_ : incArrow_;
    if (a) continue;
    a = new TQuickScrollerBtn(this);
    ConfigureChild(a);
    a->Tag = orientation_ * 2 + i;
    a->SetVisible(false);  // the layout shows them where they fit
  }
  ApplyBtnStyle();
}

vcl::TColor TQuickScroller::GetBackColor() {
  if (style_ == ssSoberOpaque) return Color();
  if (Parent()) return vcl::ColorToRGB(Parent()->Color());
  return static_cast<vcl::TColor>(0xFF000000);
}

// Makes a darker colour from the control's own by taking half its brightness off each channel,
// then moves it toward the font colour by the share L. Silver with channels of 192 has a
// brightness of 192 and gives 96; with L at 0.5 and a black font that becomes 48.
vcl::TColor TQuickScroller::GlyphColor(double L) {
  const uint32_t c = static_cast<uint32_t>(vcl::ColorToRGB(Color())) & 0xFFFFFF;
  int ch[3] = {int(c & 255), int(c >> 8 & 255), int(c >> 16 & 255)};
  // The three weights add up to 65536, so the sum is the brightness in fixed point and no floating
  // point is needed.
  const int64_t luma = 19595LL * ch[0] + 38470LL * ch[1] + 7471LL * ch[2];  // luma x 65536
  const int half = static_cast<int>(luma / 131072);  // luma / 2, toward zero
  for (int& v : ch) v = std::max(0, v - half);
  if (L != 0) {
    vcl::TColor f = QuickFont()->Color();
    // A QuickFont colour of -1 means that it has none of its own, and the control's font decides.
    if (f == -1) f = Font()->Color();
    const uint32_t fc = static_cast<uint32_t>(vcl::ColorToRGB(f)) & 0xFFFFFF;
    const int fch[3] = {int(fc & 255), int(fc >> 8 & 255), int(fc >> 16 & 255)};
    const int w = RoundInt(L * 256);
    for (int i = 0; i < 3; ++i) ch[i] = std::clamp(ch[i] + (fch[i] - ch[i]) * w / 256, 0, 255);
  }
  return static_cast<vcl::TColor>(ch[0] | ch[1] << 8 | ch[2] << 16);
}

// ---- value model ---------------------------------------------------------------------------

double TQuickScroller::ClampPosition(double V, double SelLen) const {
  // Rounding comes before the limits, so a limit that is not whole can still be the result: with a
  // maximum of 10.5 and no selection, 12 gives 10.5.
  if (options_.Contains(nbInteger)) V = RoundEven(V);
  // An endless range jumps to the opposite limit and drops the excess: in 0 to 100, 103 gives 0
  // and not 3. MouseMove suspends this, so that a drag past one end doesn't jump to the other.
  const bool endless = options_.Contains(nbEndless) && !endlessSuspended_;
  if (V < min_) V = endless ? max_ - SelLen : min_;
  if (V > max_ - SelLen) V = endless ? min_ : max_ - SelLen;
  return V;
}

void TQuickScroller::SetLimits(double SelMin, double Max, double Min) {
  if (!options_.Contains(nbCanSelect)) SelMin = 0;
  selMin_ = SelMin;
  min_ = Min;
  // The maximum is raised if needed, so the range can always hold the smallest selection.
  max_ = std::max(Max, Min + SelMin);
  SetMoveRange(max_, min_);
  // The move range was set just above from the plain limits. Widening min_ and max_ only
  // afterwards leaves room for overshoot: if the scaled distance is 300, a range of 0 to 1000
  // becomes -300 to 1300, while the knob still covers 0 to 1000.
  if (options_.Contains(nbAutoElastic) && max_ > min_ && FancyAnimations > 0) {
    const int d = Metrics().ScaleFloor(300);
    min_ -= d;
    max_ += d;
  }
  // A glide in progress may show a value outside the new limits. It is moved inside and its filter
  // restarted there, or the filter's memory would draw the display back out.
  if (Smoothing()) {
    const double lo = min_, hi = max_ - selMin_;
    if (displayPos_ < lo || displayPos_ > hi) {
      displayPos_ = Clamp(displayPos_, lo, std::max(lo, hi));
      ResetFilter(posState_, displayPos_);
    }
    if (displaySel_ != kScrollerIdle) {
      const double end = displayPos_ + displaySel_;
      if (end < min_ || end > max_) {
        displaySel_ = Clamp(end, min_, max_) - displayPos_;
        ResetFilter(selState_, displaySel_);
      }
    }
  }
  // An empty range disables the control.
  SetEnabled(min_ < max_);
}

void TQuickScroller::SetMoveRange(double MoveMax, double MoveMin) {
  // The move range is kept inside the full limits. It is the part that the knob's travel stands
  // for; the rest is elastic overshoot.
  moveMin_ = std::max(min_, MoveMin);
  moveMax_ = std::min(max_, MoveMax);
  SetSelection(position_ + selLength_, position_, 0);
  UpdateKnobSize();
}

void TQuickScroller::SetSelection(double End, double Start, int Flags) {
  // The two ends may come in either order; a Ctrl drag to the left passes them reversed.
  double s = ClampPosition(Start, 0), e = ClampPosition(End, 0);
  if (s > e) std::swap(s, e);
  double len = e - s;
  // A selection that is too short grows around its middle: 10 to 12 with a smallest length of 6
  // becomes 8 to 14.
  if (len < selMin_) {
    len = selMin_;
    s = (s + e) / 2 - selMin_ / 2;
  }
  // Growing can push the start past a limit, so it is limited again with the final length. In 0 to
  // 100, 0 to 2 grown to 6 would start at -2 and becomes 0 to 6.
  s = ClampPosition(s, len);
  Apply(s, len, Flags);
}

bool TQuickScroller::StartSmoothTick() { return StartAnimation(true, &SmoothTickProc, this); }

void TQuickScroller::Apply(double Start, double Length, int Flags) {
  // Flags are bits: 1 allows smoothing, 2 records a sample for inertia, 4 leaves running inertia
  // alone, 8 ends the interaction afterwards, even if nothing changed. Callers combine them, for
  // instance 3 for a drag and 5 for an inertia step.
  TControlWatch self(this);
  const double oldPos = position_, oldSel = selLength_;
  // The length is stored before the position, because SetPosition computes the end of the knob
  // from it.
  selLength_ = std::max(selMin_, std::min(Length, selMax_));
  SetPosition(Start);
  // The comparison uses the limited values, so pushing against an end changes nothing and causes
  // no notification.
  const bool posChanged = position_ != oldPos, selChanged = selLength_ != oldSel;
  if (posChanged || selChanged) {
    if (inertiaTime_ > 0 && !(Flags & 4)) {
      StopInertia();
      if (!self.Alive()) return;
      if (Flags & 2) {
        const uint32_t now = ScrollerClock();
        // Samples are taken at least 24 ms apart. The two latest are kept, and EndInteraction
        // measures from the older one, so the speed never rests on a tiny interval.
        if (lastSampleTime_ == 0 || static_cast<int32_t>(now - lastSampleTime_) > 23) {
          if (lastSampleTime_ == 0) {
            prevSample_ = position_;
            prevSampleTime_ = now;
          } else {
            prevSample_ = velocity_;
            prevSampleTime_ = lastSampleTime_;
          }
          // During a drag velocity_ holds the last sampled position and not a speed.
          // EndInteraction replaces it with a real velocity.
          velocity_ = position_;
          lastSampleTime_ = now ? now : 1;  // 0 means "no sample"
        }
      }
    }
    bool byTicks = false;
    // A changed length ends the smoothing unless the smoothing time is negative. No notification
    // is needed from StopSmoothing, as DoChange follows below.
    if ((smoothingTime_ >= 0 && selChanged) || !(Flags & 1)) {
      StopSmoothing(false);
    } else if (smoothingTime_ != 0 && (posChanged || smoothingTime_ < 0) && SmoothingFactor > 0) {
      // A new glide starts from the old values. One already running keeps its filter state and
      // only gets a new target, so the motion stays continuous.
      if (!Smoothing()) {
        UpdateFilter();
        displayPos_ = oldPos;
        ResetFilter(posState_, oldPos);
        if (smoothingTime_ < 0) {
          displaySel_ = oldSel;
          ResetFilter(selState_, oldSel);
        }
      }
      byTicks = StartSmoothTick();
      if (!self.Alive()) return;
      if (!byTicks) displayPos_ = displaySel_ = kScrollerIdle;  // no timer: the shown values jump
    }
    if (options_.Contains(nbUpdateOnChange)) {
      UpdateNow();
      if (!self.Alive()) return;
    }
    // While the filter runs, SmoothTick sends the notifications, one for each step shown, so none
    // is sent here.
    if (!byTicks) {
      DoChange();
      if (!self.Alive()) return;
    }
  }
  if (Flags & 8) EndInteraction();
}

void TQuickScroller::UpdateNow() {
  vcl::TPoint off;
  // An immediate repaint is tried only when both this control and the window that paints it have
  // handles.
  TWinControl* root = FindPaintRoot(this, off);
  if (HandleAllocated() && root && root->HandleAllocated()) Update();
}

void TQuickScroller::DoChange() {
  if (OnChange) OnChange(this);
}

int TQuickScroller::PixelOf(double V) const {
  // Gives the pixel where the knob starts for a value. With the track at 1, length 106, knobExtra_
  // 6 and a move range of 0 to 100, the travel is 100 pixels and the value 50 lies at pixel 51. An
  // empty move range would divide by zero.
  if (moveMax_ == moveMin_) return trackStart_;
  return trackStart_ + RoundInt((trackLength_ - knobExtra_) / (moveMax_ - moveMin_) * (V - moveMin_));
}

double TQuickScroller::ValueAtPixel(double P) const {
  const int span = trackLength_ - knobExtra_;
  // A knob that fills the track leaves no travel: every pixel is the start of the range.
  if (span == 0) return moveMin_;
  // The result is not limited: a pixel before the track gives a value below moveMin_. Elastic
  // overshoot needs such values, and ClampPosition limits them later.
  return moveMin_ + (P - trackStart_) * (moveMax_ - moveMin_) / span;
}

// Stores the limited position and moves the knob to it without notifying anyone; that is left to
// Apply.
void TQuickScroller::SetPosition(double V) {
  position_ = ClampPosition(V);
  if (!knob_) return;
  // The knob stops at the ends of the move range, even while position_ is in the elastic room
  // beyond.
  const double d = std::max(moveMin_, std::min(position_, moveMax_));
  const int lw = LineWidth();
  int s;
  if (!options_.Contains(nbCanSelect)) {
    s = PixelOf(d);
  } else {
    // The knob spans the selection, but never less than three line widths plus its borders, so
    // both edges can still be caught. With line width 1 and the selection 40 to 60 on a track of
    // 100 pixels, starting at 1, for 0 to 100, it runs from 41 to 61 and knobLength_ is 22.
    const int e = 3 * lw;
    s = std::min(trackStart_ + trackLength_ - e, PixelOf(d));
    const int end = PixelOf(std::min(moveMax_, d + selLength_));
    knobLength_ = std::max(end - s, e) + 2 * lw;
  }
  // The border lies one line outside the value's pixel. MouseDown and the grab offsets add this
  // line back.
  s -= lw;
  const bool flat2 = knob_->Style() == FS_GolFlat2;
  const bool vertical = orientation_ == trVertical;
  auto invalidateKnob = [&] {
    TRect r = knob_->BoundsRect();
    r = {r.Left - lw, r.Top - lw, r.Right + lw, r.Bottom + lw};
    vcl::TPoint off;
    TWinControl* root = FindPaintRoot(this, off);
    if (root && root->HandleAllocated()) {
      const TRect o = r.Offset(off);
      RedrawWindow(root->Handle(), vcl::AsRECT(&o), nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
    }
  };
  // This style also needs a line around the knob repainted. It is done before the move for the
  // area left behind, and again after it for the new one.
  if (flat2) invalidateKnob();
  if (vertical)
    knob_->SetBounds(knob_->Left(), s, knob_->Width(), knobLength_);
  else
    knob_->SetBounds(s, knob_->Top(), knobLength_, knob_->Height());
  if (options_.Contains(nbCanSelect))
    knob_->HitMargin = Metrics().ScaleFloor(InputDeviceType == 2 ? 24 : 2);
  else
    knob_->HitMargin = 0;
  knobPos_ = s + lw - trackStart_;
  if (options_.Contains(nbShowNumber)) knob_->SetCaption(std::to_wstring(static_cast<long long>(RoundEven(position_))));
  if (flat2) invalidateKnob();
}

int TQuickScroller::PageCount() const {
  // max_ is the position of the last page, so a maximum of 40 with pages of 10 gives 5 pages. A
  // zero page size counts as one page.
  if (pageSize_ == 0) return 1;
  return RoundInt(max_ / pageSize_) + 1;
}

void TQuickScroller::PlaceAlong(TControl* Child, int Start, int Length, int Thickness) {
  if (orientation_ == trVertical)
    Child->SetBounds(0, Start, Thickness, Length);
  else
    Child->SetBounds(Start, 0, Length, Thickness);
}

void TQuickScroller::UpdateLayout() {
  // Nothing can be measured while loading or without a window. Loaded and CreateWnd call this
  // again.
  if (IsLoading() || !HandleAllocated() || !knob_) return;
  const int lw = LineWidth();
  const TRect cr = GetClientRect();
  const bool vertical = orientation_ == trVertical;
  const int L = vertical ? cr.Height() : cr.Width();
  const int T = vertical ? cr.Width() : cr.Height();
  int B = 0;
  if (options_.Contains(nbPages)) {
    // Each page gets a square cell as long as the control is thick, and the arrows share the rest.
    // With length 200, thickness 20 and 5 pages, the cells take 100 pixels and each arrow 50.
    pagePixels_ = T;
    B = PageCount() * T;
    arrowsWidth_ = (L - B) >> 1;
  }
  // The two arrows share one border line in the middle: length 101 with line width 1 gives 51
  // each, and 2 x 51 - 1 is 101.
  if (options_.Contains(nbArrowsOnly)) arrowsWidth_ = (L + lw) >> 1;
  trackStart_ = lw;
  const int edge = knob_->BorderStyle() != bsNone ? 0 : lw;
  if (decArrow_ && incArrow_) {
    // Arrows that would overlap by more than the shared line are hidden, except with nbCanSelect.
    const bool show = Enabled() && !options_.Contains(nbHideArrows) &&
                      (options_.Contains(nbCanSelect) || L >= 2 * arrowsWidth_ - lw);
    decArrow_->SetVisible(show);
    incArrow_->SetVisible(show);
    if (show) {
      PlaceAlong(decArrow_, 0, arrowsWidth_, T);
      PlaceAlong(incArrow_, L - arrowsWidth_, arrowsWidth_, T);
      trackStart_ = arrowsWidth_ + edge;
    }
  }
  // With arrows of 23, a bordered knob and length 150, the track starts at 23 and is 104 long.
  trackLength_ = options_.Contains(nbPages) ? B - 2 * edge : L - 2 * trackStart_;
  if (vertical)
    knob_->SetBounds(0, knob_->Top(), T, knob_->Height());
  else
    knob_->SetBounds(knob_->Left(), 0, knob_->Width(), T);
  // The knob is placed once with its old length. UpdateKnobSize then computes the new length and
  // places it again.
  SetPosition(position_);
  UpdateKnobSize();
}

// Computes knobLength_ and knobExtra_ from track and range. knobExtra_ is the part of the track
// the knob uses up, so PixelOf and ValueAtPixel depend on it, and the position is applied again at
// the end.
void TQuickScroller::UpdateKnobSize() {
  if (!Parent() || !knob_) return;
  TControlWatch self(this);
  const TDispMetrics& m = Metrics();
  const int A = 2 * m.LineWidth;
  if (options_.Contains(nbCanSelect)) {
    // A selection knob gets its length from the selection, so it takes nothing off the travel.
    knobExtra_ = 0;
    knob_->SetVisible(Enabled());
  } else {
    // With nb1To1KnobWidth one pixel is one unit: a track of 300 and a range of 100 give a
    // knobExtra_ of 200 and a travel of 100, if no later bound applies. Otherwise the knob gets
    // its share of range + 1 positions: 100 pixels with a range of 4 give 20.
    const double range = moveMax_ - moveMin_;
    int K;
    if (options_.Contains(nbPages))
      K = pagePixels_;
    else if (options_.Contains(nb1To1KnobWidth))
      K = A + trackLength_ - RoundInt(range);
    else
      K = RoundInt((A + trackLength_) / (range + 1));
    // N keeps the knob large enough to catch: 22 scaled, but at most two thirds of the room and at
    // least 11 scaled. Pages and nbReversed have no such minimum.
    int N = 0;
    if (!options_.Contains(nbPages) && !options_.Contains(nbReversed))
      N = std::max(std::min(m.ScaleFloor(22), RoundInt((A + trackLength_) * 2.0 / 3)), m.ScaleFloor(11));
    int bound = N;
    if (options_.Contains(nbShowNumber)) {
      // The limit with the larger magnitude is measured, so the knob keeps its length while the
      // number changes.
      const double widest = std::max(std::fabs(min_), std::fabs(max_));
      int w = 0, h = 0;
      QuickFont()->TextExtent(std::to_wstring(static_cast<long long>(RoundEven(widest))), 0, w, h);
      bound = m.ScaleFloor(w + 16);
    }
    K = std::max(K, bound);
    // The handler may change K freely, since it is capped to the track afterwards. It may also
    // free the control.
    if (OnSetKnobWidth) {
      OnSetKnobWidth(this, K);
      if (!self.Alive()) return;
    }
    K = std::min(K, A + trackLength_);
    if (options_.Contains(nbSnapKnobWidth) && style_ == ssDefault) {
      // Makes the knob's length plus A a multiple of U: with U 3, A 2 and K 20 the result is 19,
      // and 19 + 2 is 21.
      const int U = std::max(1, m.ScaleFloor(3));
      K = U * ((A + K) / U) - A;
    }
    knobExtra_ = K - A;
    knobLength_ = K;
    // When even the smallest knob leaves no travel, it is hidden, and MouseDown then ignores
    // presses on the track.
    knob_->SetVisible(Enabled() && N < trackLength_);
  }
  SetValue(position_, 1);
}

double TQuickScroller::DisplayValue() const {
  // Gives the value to show, which can differ from position_ during a glide or an elastic
  // overshoot.
  double v = Smoothing() ? Clamp(displayPos_, min_, max_) : position_;
  if (options_.Contains(nbElastic)) {
    if (v < moveMin_) {
      const double r = moveMin_ - min_;
      // Overshoot is squeezed by an arctangent, so it never shows more than about a fifth of the
      // room. In the mirrored case above the range, with the end at 100, room of 300 and a value
      // of 175, the arctangent of 1 gives about 129.5.
      if (r > 0) v = moveMin_ - r * std::atan(4 * (moveMin_ - v) / r) * 0.125;
    } else if (v > moveMax_) {
      const double r = max_ - moveMax_;
      if (r > 0) v = moveMax_ + r * std::atan(4 * (v - moveMax_) / r) * 0.125;
    }
  }
  return v;
}

// ---- animations ----------------------------------------------------------------------------

void TQuickScroller::UpdateFilter() {
  // Converts the smoothing time to timer ticks, with a factor of 256 as normal speed: 100 ms at a
  // period of 16 ms is 6.25 ticks. The filter is designed again only when this changes.
  const double x = std::abs(smoothingTime_) * static_cast<double>(SmoothingFactor) / (AnimPeriod() * 256);
  if (x != filterTime_) {
    filterTime_ = x;
    DesignFilter(posFilter_, x);
  }
}

void TQuickScroller::SmoothTick() {
  if (!Smoothing()) {
    StopAnimation(&SmoothTickProc, this);
    return;
  }
  const int n = TicksSinceLastCall();
  const double oldPos = displayPos_, oldSel = displaySel_;
  const bool selRuns = displaySel_ != kScrollerIdle;
  // Position and length share the filter's coefficients but have separate states, so they glide at
  // the same rate.
  for (int i = 0; i < n; ++i) {
    displayPos_ = FilterStep(posFilter_, posState_, position_);
    if (selRuns) displaySel_ = FilterStep(posFilter_, selState_, selLength_);
  }
  const bool changed = displayPos_ != oldPos || (selRuns && displaySel_ != oldSel);
  const double eps = Epsilon();
  // Once close enough, the glide ends and the shown value becomes the exact target.
  if (std::fabs(displayPos_ - position_) <= eps && (!selRuns || std::fabs(displaySel_ - selLength_) <= eps))
    StopSmoothing(false);
  // The notification comes last because its handler may free the control; no member is used after
  // it.
  if (!selRuns || changed) DoChange();
}

void TQuickScroller::StopSmoothing(bool Notify) {
  if (displayPos_ == kScrollerIdle && displaySel_ == kScrollerIdle) return;
  StopAnimation(&SmoothTickProc, this);
  // The difference must be taken before the display values are reset. They are reset before
  // DoChange, so the handler already reads the final value.
  const bool differed =
      (displayPos_ != kScrollerIdle && displayPos_ != position_) ||
      (displaySel_ != kScrollerIdle && displaySel_ != selLength_);
  displayPos_ = displaySel_ = kScrollerIdle;
  if (Notify && differed) DoChange();
}

void TQuickScroller::StopInertia() {
  StopAnimation(&InertiaTickProc, this);
  if (!inertiaRunning_) return;
  // The flag must fall before SnapBack. Its SetValue doesn't pass flag 4, so Apply calls
  // StopInertia again, and the cleared flag ends that nested call.
  inertiaRunning_ = false;
  lastSampleTime_ = 0;
  SnapBack();
}

void TQuickScroller::InertiaTick() {
  if (!inertiaRunning_) {
    StopAnimation(&InertiaTickProc, this);
    return;
  }
  TControlWatch self(this);
  double f = inertiaTime_;
  // Beyond the move range the motion dies within 250 ms at most, so a long inertia time doesn't
  // hold the overshoot.
  if (options_.Contains(nbElastic) && (position_ < moveMin_ || position_ > moveMax_)) f = std::min(f, 250.0);
  if (f <= 0) f = 1;
  // The speed falls to one percent over f milliseconds: with a period of 16 ms and f at 160, each
  // tick keeps about 63 percent.
  velocity_ *= std::pow(0.01, AnimPeriod() / f);
  // Flag 4 is essential here, as Apply would otherwise stop the very inertia that is making this
  // step.
  SetValue(position_ + velocity_, 5);
  if (!self.Alive()) return;
  if (std::fabs(velocity_) < Epsilon()) {
    // The elastic return inside StopInertia comes first, then the snap to a page.
    StopInertia();
    if (!self.Alive()) return;
    SnapToPage();
  }
}

void TQuickScroller::SnapBack() {
  if (!options_.Contains(nbElastic)) return;
  if (position_ < moveMin_)
    SetValue(moveMin_, 1);
  else if (position_ > moveMax_)
    SetValue(moveMax_, 1);
}

void TQuickScroller::SnapToPage() {
  if (!options_.Contains(nbPages) && !options_.Contains(nbSnapToPage)) return;
  if (pageSize_ == 0) return;
  // Pages are counted from 0 and not from min_. With pages of 10, 37 goes to 40 and 25 to 20,
  // since ties go to the even page.
  SetValue(RoundEven(position_ / pageSize_) * pageSize_, 5);
}

// Common end of drags, arrow presses, keys and wheel turns. OnRelease runs first, so its handler
// sees the position before inertia or snapping moves it.
void TQuickScroller::EndInteraction() {
  TControlWatch self(this);
  if (OnRelease) {
    OnRelease(this);
    if (!self.Alive()) return;
  }
  if (inertiaTime_ > 0 && FancyAnimations > 0) {
    // Clears the position sample that velocity_ held during the drag, which must not be taken for
    // a speed.
    velocity_ = 0;
    if (lastSampleTime_ != 0) {
      const int32_t dt = static_cast<int32_t>(ScrollerClock() - prevSampleTime_);
      if (dt > 23) {
        // Up to 50 ms the divisor is the elapsed time itself: 40 units in 40 ms at a period of 16
        // ms give 16 units per tick. Beyond that it grows quickly, to 80 for 60 ms and 400 for 100
        // ms, so a pause before the release takes away the throw.
        const double c = dt <= 50 ? dt - 50.0 : (std::pow(0.1 * (dt - 50) + 1, 2) - 1) * 10;
        velocity_ = (position_ - prevSample_) / (c + 50) * AnimPeriod();
      }
      lastSampleTime_ = 0;
    }
    if (std::fabs(velocity_) > Epsilon()) {
      // Set before the animation starts, because InertiaTick unregisters itself when the flag is
      // clear.
      inertiaRunning_ = true;
      if (!StartAnimation(true, &InertiaTickProc, this)) {
        if (!self.Alive()) return;
        inertiaRunning_ = false;
        SnapBack();
      }
    } else {
      SnapBack();
    }
  } else {
    SnapBack();
  }
  if (!self.Alive()) return;
  SnapToPage();
}

// ---- arrows --------------------------------------------------------------------------------

void TQuickScroller::ArrowPressed(int Dir, bool Down) {
  // Makes the first step at once and the next after 240 ms. Only the release of the arrow that
  // started the repeat stops it. The sign of lineSize_ is ignored; only nbReversed turns the
  // direction.
  const vcl::TNotifyEvent tick = vcl::MakeEvent<&TQuickScroller::ArrowRepeatTick>(this);
  if (Down) {
    TControlWatch self(this);
    repeatDir_ = Dir;
    const double step = (options_.Contains(nbReversed) ? -Dir : Dir) * std::fabs(lineSize_);
    SetValue(position_ + step, 1);
    if (!self.Alive()) return;
    StartSharedTimer(240, tick, this);
  } else if (Dir == repeatDir_) {
    StopSharedTimer(tick, this);
    repeatDir_ = 0;
  }
}

void TQuickScroller::ArrowRepeatTick(vcl::TObject*) {
  if (repeatDir_ == 0) return;
  // After the first delay, the repeat goes on at 30 ms.
  SharedTimer()->SetInterval(30);
  const double step = (options_.Contains(nbReversed) ? -repeatDir_ : repeatDir_) * std::fabs(lineSize_);
  SetValue(position_ + step, 1);
}

// ---- pointer -------------------------------------------------------------------------------

int TQuickScroller::KnobZoneAt(vcl::TPoint Point, vcl::TShiftState Shift) const {
  // Takes a point in knob coordinates and returns 1 for the start edge, 2 for the end edge and 0
  // for the middle or when nothing can be selected.
  if (!options_.Contains(nbCanSelect) || !knob_) return 0;
  const int len = orientation_ == trVertical ? knob_->Height() : knob_->Width();
  const int cap = std::max(1, Metrics().ScaleFloor(Shift.Contains(vcl::ssTouch) ? 24 : 7));
  // Each edge takes a third of the knob up to the cap, so a middle part remains for moving: with
  // length 60 and a cap of 7, the edges are 0 to 6 and 53 to 59. It is at least one pixel.
  const int e = std::clamp(len / 3, 1, cap);
  const int z = Along(Point);
  if (z < e) return 1;
  if (z >= len - e) return 2;
  return 0;
}

void TQuickScroller::HandOverPress(TQuickBtn* Target, vcl::TMouseButton Button, vcl::TShiftState Shift,
                                   vcl::TPoint Point) {
  if (!Target) return;
  TControlWatch self(this);
  TControlWatch target(Target);
  // The scroller's side of the press ends here, as its release would end it.
  MouseUp(Button, Shift, Point.X, Point.Y);
  if (!self.Alive() || !target.Alive()) return;
  // The target receives a left press whichever button began it, so the extra mouse buttons work an
  // arrow like a normal click.
  WPARAM keys = MK_LBUTTON;
  if (Shift.Contains(vcl::ssShift)) keys |= MK_SHIFT;
  if (Shift.Contains(vcl::ssCtrl)) keys |= MK_CONTROL;
  const int x = Point.X - Target->Left(), y = Point.Y - Target->Top();
  Target->Perform(WM_LBUTTONDOWN, keys, MAKELPARAM(x, y));
  if (!target.Alive()) return;
  // Capture goes over last: MouseUp has released the scroller's own, and the target needs the
  // moves and the release that follow.
  SetQuickCapture(Target);
}

void TQuickScroller::PressAt(vcl::TMouseButton Button, vcl::TShiftState Shift, int Zone, vcl::TPoint Point) {
  // Chooses trackMode_: 1 moves the value, 2 follows relative motion, 3 draws a new selection, 4
  // and 5 drag its start and end edge; -1 means idle. Point is in scroller coordinates, and
  // grabOffset_ must already be set. A right press with a popup menu assigned is left to the menu.
  if (Button == vcl::mbRight && PopupMenu()) return;
  TControlWatch self(this);
  if (TabStop && CanFocus() && !Focused()) {
    SetFocus();
    if (!self.Alive()) return;
  }
  if (Button == vcl::mbX1 || Button == vcl::mbX2) {
    const bool first = orientation_ == trVertical ? Button == vcl::mbX2 : Button == vcl::mbX1;
    HandOverPress(first ? decArrow_ : incArrow_, Button, Shift, Point);
    return;
  }
  SetQuickCapture(this);
  touchPress_ = Shift.Contains(vcl::ssTouch);
  // These presses use pointer motion and not the pointer's place on the track, so the knob does
  // not jump to it.
  const bool relative = Button == vcl::mbRight || Button == vcl::mbMiddle || Shift.Contains(vcl::ssAlt);
  if (!options_.Contains(nbCanSelect) || (Zone < 1 && !Shift.Contains(vcl::ssCtrl)) || relative) {
    if (relative) {
      const vcl::TPoint screen = ClientToScreen(Point);
      relativeDrag_ = BeginRelativeDrag(this, POINT{screen.X, screen.Y}, Shift);
      dragAnchor_ = position_;
      if (linkedScroller_) {
        linkedScroller_->dragAnchor_ = linkedScroller_->position_;
      } else {
        // The anchor becomes the middle of the selection, because the drag in MouseMove zooms
        // around it. Without a selection the length is 0 and the anchor is the position.
        dragSel_ = selLength_;
        dragAnchor_ += selLength_ / 2;
        zoomAccum_ = 0;
      }
      trackMode_ = 2;
    } else {
      trackMode_ = 1;
    }
  } else if (Shift.Contains(vcl::ssCtrl)) {
    grabOffset_ = 0;
    // The pressed point becomes one end of the new selection; the pointer may then go to either
    // side of it.
    dragAnchor_ = ValueAtPixel(Along(Point));
    trackMode_ = 3;
  } else {
    // Edge zone 1 gives mode 4 and zone 2 mode 5. The anchor is the opposite edge, which stays in
    // place.
    trackMode_ = Zone + 3;
    if (Zone == 2) {
      // The grab offset refers to the knob's start and is moved to its end: with length 22 and
      // line width 1 it grows by 20.
      grabOffset_ += knobLength_ - 2 * LineWidth();
      dragAnchor_ = position_;
    } else {
      dragAnchor_ = position_ + selLength_;
    }
  }
  if (trackMode_ >= 0 && !options_.Contains(nbNotPressed) && knob_) {
    knob_->SetHover(true);
    knob_->SetDown(true);
  }
  // Applies the press itself as a first move, so a click on the track takes effect without further
  // motion.
  MouseMove(Shift, Point.X, Point.Y);
}

void TQuickScroller::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  TControlWatch self(this);
  TQuickBorderedControl::MouseDown(Button, Shift, X, Y);
  if (!self.Alive() || trackMode_ >= 0 || !knob_ || !knob_->Visible()) return;
  const int lw = LineWidth();
  const int z = Along({X, Y});
  // With nbSlideKnobOnly a press on the track holds the knob from a distance and doesn't move it.
  // Otherwise the knob is centred on the pointer: for length 22 and line width 1 the offset is
  // -10.
  if (options_.Contains(nbSlideKnobOnly) && !Shift.Contains(vcl::ssCtrl))
    grabOffset_ = lw + (orientation_ == trVertical ? knob_->Top() : knob_->Left()) - z;
  else
    grabOffset_ = -((knobLength_ - 2 * lw) / 2);
  if (options_.Contains(nbReversed)) {
    pressPoint_ = {X, Y};
    panAccum_ = panTaken_ = 0;
  }
  // Must be clear before PressAt, so that its first move can pass a track press on to an arrow.
  knobPressed_ = false;
  PressAt(Button, Shift, -1, {X, Y});
  if (!self.Alive()) return;
  if (Shift.Contains(vcl::ssTouch) && knob_) knob_->SetHover(true);
}

void TQuickScroller::MouseMove(vcl::TShiftState Shift, int X, int Y) {
  TControlWatch self(this);
  TQuickBorderedControl::MouseMove(Shift, X, Y);
  if (!self.Alive() || trackMode_ < 0) return;
  const int z = Along({X, Y});
  endlessSuspended_ = true;
  // Ends the suspension on every return path, but doesn't touch the flag if a handler has freed
  // the control.
  struct TResume {
    TControlWatch& w;
    bool& flag;
    ~TResume() {
      if (w.Alive()) flag = false;
    }
  } resume{self, endlessSuspended_};
  switch (trackMode_) {
    case 1: {
      // Shift inverts the option for this press.
      const bool incremental = options_.Contains(nbIncrementalScroll) != Shift.Contains(vcl::ssShift);
      if (incremental && !knobPressed_) {
        const int start = orientation_ == trVertical ? knob_->Top() : knob_->Left();
        const int length = orientation_ == trVertical ? knob_->Height() : knob_->Width();
        // A press beside the knob becomes a press of the arrow on that side, which then repeats by
        // itself. Inside the knob's span, or without arrows, nothing happens.
        TQuickBtn* target = z < start ? decArrow_ : z >= start + length ? incArrow_ : nullptr;
        if (target) HandOverPress(target, vcl::mbLeft, Shift, {X, Y});
        return;
      }
      double v;
      if (options_.Contains(nbReversed)) {
        // Reversed mode counts pixels as value units with the opposite sign: 5 pixels forward
        // since the last move lower the position by 5.
        panAccum_ = z + grabOffset_ - Along(pressPoint_);
        const double step = RoundEven(panAccum_ - panTaken_);
        panTaken_ = panAccum_;
        v = position_ - step;
      } else {
        v = ValueAtPixel(z + grabOffset_);
      }
      SetValue(v, 3);
      return;
    }
    case 2: {
      // The motion as previous minus current point: a pointer moving right or down
      // makes the value grow.
      const POINT motion = ReadRelativeMotion();
      const double along = -(orientation_ == trVertical ? motion.y : motion.x);
      double across = -(orientation_ == trVertical ? motion.x : motion.y);
      if (linkedScroller_) {
        TQuickScroller* l = linkedScroller_;
        TControlWatch lw(l);
        l->dragAnchor_ -= across * l->moveSpeed_;
        l->SetValue(l->dragAnchor_, 3);
        if (!self.Alive()) return;
        // The anchor collects the motion without limits, so after running past an end the pointer
        // must come back the same distance before the value moves.
        dragAnchor_ -= along * moveSpeed_;
        SetValue(dragAnchor_, 3);
      } else if (options_.Contains(nbCanSelect)) {
        if (orientation_ == trVertical) across = -across;
        zoomAccum_ -= static_cast<int32_t>(across);
        // h is half the new length. Motion across the axis doubles or halves it exponentially: an
        // initial length of 10 with a count of 1 and speed 1 gives 20, so h is 10. It never falls
        // below half the smallest selection.
        const double h = std::max(std::pow(2.0, zoomAccum_ * moveSpeed_) * dragSel_, selMin_) / 2;
        // Ctrl holds the middle still, so the drag only zooms. Otherwise the speed grows with the
        // selection, up to a quarter of the range.
        if (!Shift.Contains(vcl::ssCtrl)) {
          dragAnchor_ -= moveSpeed_ * along * std::min((max_ - min_) / 4, h);
          dragAnchor_ = Clamp(dragAnchor_, min_ - h, std::max(min_ - h, max_ + h));
        }
        // The anchor may run past the limits by h, but the middle actually used keeps both ends
        // inside.
        const double c = Clamp(dragAnchor_, min_ + h, std::max(min_ + h, max_ - h));
        // Smoothing is asked for only with a negative time, the one setting in which the length
        // glides too.
        SetSelection(c + h, c - h, smoothingTime_ < 0 ? 1 : 0);
      } else {
        dragAnchor_ -= along * moveSpeed_;
        SetValue(dragAnchor_, 3);
      }
      return;
    }
    case 3: SetSelection(ValueAtPixel(z + grabOffset_), dragAnchor_, 1); return;
    case 4: {
      // The start edge stops selMin_ before the fixed end: with the end at 60 and a smallest
      // length of 5, it gets no further than 55.
      const double v = std::min(ValueAtPixel(z + grabOffset_), dragAnchor_ - selMin_);
      SetSelection(dragAnchor_, v, 1);
      return;
    }
    case 5: {
      const double v = std::max(ValueAtPixel(z + grabOffset_), dragAnchor_ + selMin_);
      SetSelection(v, dragAnchor_, 1);
      return;
    }
    default: return;
  }
}

void TQuickScroller::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  TControlWatch self(this);
  TQuickBorderedControl::MouseUp(Button, Shift, X, Y);
  if (!self.Alive()) return;
  if (trackMode_ >= 0) {
    // The linked scroller was moved by the same drag, so its interaction has to end too, with its
    // own OnRelease, inertia and snapping.
    if (trackMode_ == 2 && linkedScroller_) {
      linkedScroller_->EndInteraction();
      if (!self.Alive()) return;
    }
    // The drag is marked as over before EndInteraction runs handlers.
    trackMode_ = -1;
    knobPressed_ = false;
    if (knob_) {
      knob_->Pressed = false;
      knob_->SetDown(false);
      if (Shift.Contains(vcl::ssTouch) || touchPress_) knob_->SetHover(false);
    }
    touchPress_ = false;
    if (options_.Contains(nbUpdateOnChange)) {
      UpdateNow();
      if (!self.Alive()) return;
    }
    EndInteraction();
    if (!self.Alive()) return;
  }
  ReleaseQuickCapture(this);
  // The flag is cleared before the call, so a nested release can't end the relative drag twice.
  if (relativeDrag_) {
    relativeDrag_ = false;
    EndRelativeDrag();
  }
}

// ---- keys, wheel, messages -----------------------------------------------------------------

void TQuickScroller::KeyDown(uint16_t& Key, vcl::TShiftState Shift) {
  // The inherited handler runs first. If it sets Key to 0, the switch below falls to its default
  // and nothing moves.
  TQuickBorderedControl::KeyDown(Key, Shift);
  double v;
  switch (Key) {
    case VK_PRIOR: v = position_ - pageSize_; break;
    case VK_NEXT: v = position_ + pageSize_; break;
    case VK_END: v = max_; break;
    case VK_HOME: v = min_; break;
    case VK_LEFT: v = position_ - std::fabs(lineSize_); break;
    case VK_RIGHT: v = position_ + std::fabs(lineSize_); break;
    case VK_INSERT: v = (max_ + min_) / 2; break;
    default: return;
  }
  // A zero key counts as handled. keyHeld_ notes that KeyUp, or losing the focus, still has to end
  // the interaction.
  Key = 0;
  keyHeld_ = true;
  SetValue(v, 1);
}

void TQuickScroller::KeyUp(uint16_t& Key, vcl::TShiftState Shift) {
  TQuickBorderedControl::KeyUp(Key, Shift);
  switch (Key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_INSERT: break;
    default: return;
  }
  Key = 0;
  keyHeld_ = false;
  EndInteraction();
}

bool TQuickScroller::DoMouseWheel(vcl::TShiftState Shift, int WheelDelta, vcl::TPoint MousePos) {
  TControlWatch self(this);
  if (TQuickBorderedControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (!self.Alive()) return true;
  double steps;
  // Here each wheel event moves one line whatever its delta, because with so coarse a line several
  // lines would skip too far.
  if (options_.Contains(nbPages) || lineSize_ < 0 || lineSize_ >= max_ / 16) {
    steps = (WheelDelta > 0) - (WheelDelta < 0);
  } else {
    UINT lines = 3;
    if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
    // In page mode the step count is chosen so that one notch moves a whole page: a page of 10
    // with lines of 2 gives 5 steps. Otherwise a notch of 120 at 3 lines gives 3 steps.
    if (lines == WHEEL_PAGESCROLL)
      steps = WheelDelta / 120.0 * (lineSize_ != 0 ? pageSize_ / std::fabs(lineSize_) : 1);
    else
      steps = WheelDelta * static_cast<double>(lines) / 120;
  }
  if (Shift.Contains(vcl::ssDouble)) steps = -steps;
  // A positive delta, the wheel turned away from the user, lowers the position.
  SetValue(position_ - std::fabs(lineSize_) * steps, 1);
  if (!self.Alive()) return true;
  if (TQuickScrollerBtn* a = steps <= 0 ? incArrow_ : decArrow_) a->StartFX(true, true);
  EndInteraction();
  return true;
}

void TQuickScroller::Loaded() {
  TQuickBorderedControl::Loaded();
  UpdateLayout();
  // Setting the options again after loading applies their side effects, such as creating the
  // arrows, and lays everything out.
  SetOptions(options_ + TNumBarOptions{nbPaint_Arrows, nbPaint_Handle});
}

void TQuickScroller::CreateWnd() {
  TQuickBorderedControl::CreateWnd();
  UpdateLayout();
}

void TQuickScroller::UpdateWindowStyle() {
  TQuickBorderedControl::UpdateWindowStyle();
  if (knob_) ApplyBtnStyle();
}

void TQuickScroller::ChangeScale(int M, int D) {
  TQuickBorderedControl::ChangeScale(M, D);
  if (M == D || D == 0) return;
  const int lw = LineWidth();
  // The shared border line is left out of the scaling: 23 with line width 1 scaled by 3/2 gives 3
  // x 22 / 2 + 1, which is 34.
  arrowsWidth_ = M * (arrowsWidth_ - lw) / D + lw;
  if (options_.Contains(nbArrowsOnly)) SetWidth(2 * arrowsWidth_ - lw);
  UpdateLayout();
}

void TQuickScroller::Dispatch(vcl::TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS:
      if (TabStop) Invalidate();
      keyHeld_ = false;
      break;
    case WM_KILLFOCUS: {
      if (TabStop) Invalidate();
      // If the focus leaves while a key is held, the key's release goes to another window, so the
      // interaction is ended here.
      if (keyHeld_) {
        keyHeld_ = false;
        TControlWatch self(this);
        EndInteraction();
        if (!self.Alive()) return;
      }
      break;
    }
    // Asks for the arrow keys, which a dialog would otherwise use to move between controls.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS; return;
    case vcl::CM_COLORCHANGED: {
      const vcl::TColor rgb = vcl::ColorToRGB(Color());
      // A system colour is replaced by its RGB value before the shades are derived from it.
      if (rgb != Color()) SetColor(rgb);
      shades_ = MakeColorShades(rgb, 86);
      if (knob_) ApplyBtnStyle();
      break;
    }
    case vcl::CM_MOUSEENTER:
      if (knob_) knob_->SetHover(true);
      break;
    case vcl::CM_MOUSELEAVE:
      if (knob_) knob_->SetHover(false);
      break;
    default: break;
  }
  // The inherited handling comes first, so the layout below measures the new size, enabled state
  // or font.
  TQuickBorderedControl::Dispatch(m);
  // The number on the knob sets its smallest length: a new font measures it again.
  if (m.Msg == WM_SIZE || m.Msg == vcl::CM_ENABLEDCHANGED ||
      (m.Msg == vcl::CM_FONTCHANGED && options_.Contains(nbShowNumber)))
    UpdateLayout();
}

}  // namespace vantor
