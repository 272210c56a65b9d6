/*
 * Implements a push button that keeps its look in a few state fields and paints itself from them
 * into the window's bitmap. Mouse, touch and accelerator input changes down_, hover_ and
 * pressState_; their setters start a timer effect that moves fxPos_ between 0 and kFXFull, and
 * FXStep invalidates so that Paint shows the new level. DrawButton works inwards from frame to
 * arrow room, glyph and caption, handing on the content rectangle that is left. The glyph strip
 * may be owned, lent by a list or looked up through another button, as ownsGlyph_, fromList_ and
 * fromSource_ tell. Handlers may free the button, so code that goes on after calling one holds a
 * TControlWatch.
 */
#include "toolkit/MyTransBtn.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cwctype>
#include <numbers>

#include "companions/rasterizer/RasterObject.h"
#include "platform/TouchTools.h"
#include "vcl/Colors.h"

namespace vantor {

using vcl::TControlWatch;
using vcl::TPoint;
using vcl::TShiftState;

namespace {

// The table holds no values, just positions: a name's index is the option's number. A new option
// must therefore be inserted here at the same place as in the enumeration, or forms would read and
// write the wrong option names.
const char* const kOptionNames[] = {
    "tbDirectClick",      "tbNoRelease",         "tbNoLostFocus",     "tbShowPressed",     "tbShowDisabled",
    "tbOnOver",           "tbHasDownGlyph",      "tbHasDisabledGlyph", "tbHasOnOverGlyph", "tbAutoOnOverGlyph",
    "tbAutoDisabledGlyph", "tbAutoSize",         "tbBorder",          "tbFocusParent",     "tbTransparent",
    "tbOwnPopupProp",     "tbFlatCornersOnPopup", "tbHiddenAnim",     "tbDownArrow",       "tbHighlight",
    "tbCanEdit",          "tbSplitList",         "tbGlyphFromValue",  "tbNoText",          "tbLeftPopupAlign",
    "tbTextFillWidth",    "tbTextCenterUpper",   "tbTextCenterGlyph", "tbTextMidEllipsis", "tbNoAutoMargins",
    "tbTrashGlyph",       "tbLightenCaption"};
const char* const kOption2Names[] = {"tbStayDown", "tbSorted", "tbNoTree", "tbKeepStateOnPopup"};
const char* const kFXTypeNames[] = {"FX_None", "FX_Blend", "FX_Color", "FX_HRasterBlend"};
const char* const kTextAlignNames[] = {"ttaTopLeft",    "ttaTop",        "ttaTopRight",   "ttaRight",     "ttaBottomRight",
                                       "ttaBottom",     "ttaBottomLeft", "ttaLeft",       "ttaCenter",    "ttaBitmapLeft",
                                       "ttaBitmapRight", "ttaBitmapTop", "ttaBitmapBottom"};
const char* const kPopupAlignNames[] = {"Popup_Right", "Popup_Bottom", "Popup_Normal", "Popup_Left", "Popup_Top"};
const char* const kBorderExNames[] = {"bsxSingle", "bsxDouble",    "bsxDoubleAlt", "bsxDoubleOutline", "bsxRoom",
                                      "bsxOpaque", "bsxColor",     "bsxMiter",     "bsxBlackFill",     "bsxGradient",
                                      "bsxOldRaised", "bsxOldFlat", "bsxOldRounded"};

// Collects the names a lookup function gives for 0..N-1, so that enumerations whose names live
// elsewhere get the same kind of table as the literal ones above.
template <int N>
std::array<const char*, N> NamesOf(const char* (*Name)(int)) {
  std::array<const char*, N> a{};
  for (int i = 0; i < N; ++i) a[i] = Name(i);
  return a;
}
// These arrays must stay above the TEnumInfo objects that take them: within one source file,
// objects needing start-up initialisation are built in the order of their definition.
const auto kCornerNames = NamesOf<kCornerStyleCount>(&CornerStyleName);
const auto kFrameNames = NamesOf<kFrameStyleCount>(&FrameStyleName);

}  // namespace

const vcl::TEnumInfo TransBtnOptionInfo{"TTransBtnOption", kOptionNames};
const vcl::TEnumInfo TransBtnOption2Info{"TTransBtnOption2", kOption2Names};
const vcl::TEnumInfo FXTypeInfo{"TFXType", kFXTypeNames};
const vcl::TEnumInfo TextAlignInfo{"TTextAlign", kTextAlignNames};
const vcl::TEnumInfo PopupAlignInfo{"TPopupAlign", kPopupAlignNames};
const vcl::TEnumInfo BtnCornerStyleInfo{"TBtnCornerStyle", kCornerNames};
const vcl::TEnumInfo BtnFrameStyleInfo{"TBtnFrameStyle", kFrameNames};
const vcl::TEnumInfo QuickBorderStyleExInfo{"TQuickBorderStyleEx", kBorderExNames};

// ---- BorderStyle as a view of BorderStyleEx ---------------------------------------------

namespace {
using B = TQuickBorderStyleExs;
// Indexed by TQuickBorderStyle; bsUnknown carries a member no set of a button holds alone
// together with its opposite, so nothing maps back to it.
const B kBorderSets[] = {
    {},                                        // bsNone
    {bsxOldRaised, bsxOldFlat, bsxOldRounded, bsxDouble, bsxSingle},  // bsUnknown (never equal)
    {bsxOldRaised},                            // bsRaised
    {bsxSingle, bsxOldRounded},                // bsRounded
    {bsxSingle, bsxBlackFill},                 // bsBlack
    {bsxSingle},                               // bsSingle
    {bsxSingle, bsxOldFlat},                   // bsFlatSingle
    {bsxSingle, bsxOpaque},                    // bsOpaqueSingle
    {bsxSingle, bsxMiter},                     // bsMiterSingle
    {bsxSingle, bsxOpaque, bsxMiter},          // bsOpaqueMiterSingle
    {bsxSingle, bsxColor},                     // bsColorSingle
    {bsxSingle, bsxColor, bsxMiter},           // bsColorMiterSingle
    {bsxSingle, bsxRoom},                      // bsRoomSingle
    {bsxDouble},                               // bsDouble
    {bsxDouble, bsxOldFlat},                   // bsFlatDouble
    {bsxDouble, bsxOpaque},                    // bsOpaqueDouble
    {bsxDouble, bsxMiter},                     // bsMiterDouble
    {bsxDouble, bsxColor},                     // bsColorDouble
    {bsxDoubleOutline},                        // bsOutlineDouble
    {bsxDoubleAlt, bsxOpaque},                 // bsOpaqueDoubleAlt
};
// A style's number is its row, so a row left out would shift the styles after it. The assert
// catches a wrong count, but not two rows that changed places.
static_assert(std::size(kBorderSets) == 20);
}  // namespace

// A style number beyond the table gives the empty set, the same as bsNone.
TQuickBorderStyleExs BorderStyleExOf(TQuickBorderStyle Style) {
  return Style < std::size(kBorderSets) ? kBorderSets[Style] : TQuickBorderStyleExs{};
}

// Only an exact match counts. {bsxSingle, bsxOpaque} gives bsOpaqueSingle and the empty set
// bsNone, but {bsxSingle, bsxGradient} has no row and gives bsUnknown, which SetBorderStyle
// ignores when it is written back.
TQuickBorderStyle BorderStyleFromEx(TQuickBorderStyleExs Value) {
  for (size_t i = 0; i < std::size(kBorderSets); ++i)
    if (i != bsUnknown && kBorderSets[i] == Value) return static_cast<TQuickBorderStyle>(i);
  return bsUnknown;
}

// ---- The menu call-out ------------------------------------------------------------------

namespace {
// The framework's popup menu, placed by its own alignment at the anchor. The toolkit's
// menus will take the button's alignment (Align) and colours here.
void FrameworkMenu(TCustomQuickBtn*, vcl::TPopupMenu* Menu, TPoint Screen, TPopupAlign) {
  Menu->Popup(Screen.X, Screen.Y);
}
}  // namespace

// ShowPopup calls the menu through this pointer and puts the button's state back as soon as the
// call returns, so a replacement must not return before its menu has closed.
TButtonMenuProc OpenButtonMenu = &FrameworkMenu;

// ---- Helpers ------------------------------------------------------------------------------

namespace {

// Resolves system colours to their present values and clears the top byte, leaving the 24 bits
// that the channel arithmetic below expects.
uint32_t Rgb(vcl::TColor C) { return static_cast<uint32_t>(vcl::ColorToRGB(C)) & 0xFFFFFFu; }

// b + (a - b) x w / 256 per channel.
uint32_t Mix(uint32_t A, uint32_t B, int W) {
  uint32_t r = 0;
  for (int s = 0; s < 24; s += 8) {
    const int a = (A >> s) & 255, b = (B >> s) & 255;
    // A weight above 256 goes past A: a = 200, b = 100 and W = 352 give 100 + 137 = 237. The clamp
    // is needed for cases such as a = 255, b = 0, which would reach 350 and spill into the next
    // channel.
    r |= static_cast<uint32_t>(std::clamp(b + (a - b) * W / 256, 0, 255)) << s;
  }
  return r;
}

// The step's length in milliseconds: the timer's period times the ticks it skipped.
double StepInterval(bool Immediate) {
  // The general interval is the fallback for when there is no shared timer to ask.
  double interval = AnimationInterval();
  if (Immediate) {
    // The call at the start: one period, whatever the timer did before.
    if (fontcache::TAnimTimer* t = SharedAnimTimer()) interval = static_cast<double>(t->Ops->GetPeriod(t));
    return interval;
  }
  // A late timer makes a longer step, not a slower effect: a period of 10 ms with 3 ticks since
  // the last call counts as 30 ms. At least one tick is counted, so a report of zero still moves
  // the effect.
  if (fontcache::TAnimTimer* t = SharedAnimTimer())
    interval = static_cast<double>(t->Ops->GetPeriod(t)) * std::max(1, t->Ops->TicksSinceLastCall(t));
  return interval;
}

// Timer callback. It takes itself off the timer once FXStep reports that nothing moves any more;
// function and button pointer together identify the entry, so both must be the ones given to
// StartAnimation.
void FC_STDCALL FXTick(void* Data) {
  auto* b = static_cast<TCustomQuickBtn*>(Data);
  if (!b->FXStep()) StopAnimation(&FXTick, b);
}

// Relies on the order of the enumeration: the styles from FS_VectorTransparent upwards are the
// ones drawn through the rasterizer. Other comparisons in this code, such as style_ <
// FS_VectorTransparent, rest on the same order.
bool IsVectorStyle(TBtnFrameStyle S) { return S >= FS_VectorTransparent; }

// The made-up cells: a disabled glyph at the weight of disabled text, a hover glyph a
// quarter of the way to white.
constexpr int kAutoDisabledWeight = 100;
constexpr uint32_t kAutoOverLighten = 64;

// The bitmap's rasterizer with its transform and clip box at the bitmap's present origin
// and clip: whoever moved them last (a paint root placing its controls) may not have told
// the rasterizer. Null without a rasterizer.
::TRasterObject* SyncedRasterizer(TDIB& DIB) {
  ::TRasterObject* r = DIB.Rasterizer();
  if (!r) return nullptr;
  // The clip rectangle is relative to the bitmap's origin while the rasterizer gets the box with
  // the origin added: a clip starting at 0 with the origin at 40 gives a box starting at 40.
  const TRect box = DIB.GetClipRect().Offset(DIB.OriginX(), DIB.OriginY());
  r->ops->SetClipBox(r, box.Left, box.Top, box.Right, box.Bottom);
  DIB.ResetRasterTransform();
  return r;
}

wchar_t Upper(wchar_t C) { return static_cast<wchar_t>(std::towupper(C)); }

// The character after the first single ampersand of Caption, 0 when none.
wchar_t CaptionAccel(const vcl::String& Caption) {
  // A doubled ampersand is literal text and is skipped as a pair, so "A && &Bold" yields B.
  // Comparing i + 1 with the size handles an empty caption and ignores an ampersand at the very
  // end.
  for (size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != L'&') continue;
    if (Caption[i + 1] != L'&') return Caption[i + 1];
    ++i;
  }
  return 0;
}

}  // namespace

// ---- TCustomQuickBtn --------------------------------------------------------------------

VCL_DEFINE_ABSTRACT_CLASS(TCustomQuickBtn)

void TCustomQuickBtn::DeclareProperties(vcl::TClassDecl<TCustomQuickBtn>& d) {
  using C = TCustomQuickBtn;
  // A value equal to its Default is not written to the form. The defaults must therefore agree
  // with what a newly built button has; changing one side alone alters how existing forms load.
  vcl::props::Align(d);
  vcl::props::Enabled(d);
  vcl::props::Visible(d);
  vcl::props::ParentFont(d);
  vcl::props::ParentColor(d);
  vcl::props::Color(d, vcl::clBtnFace);
  d.Int<&C::ExtraColor, &C::SetExtraColor>("ExtraColor", vcl::ColorIdents()).Default(0);
  vcl::props::Caption(d);
  vcl::props::ShowHint(d);
  vcl::props::ParentShowHint(d);
  vcl::props::PopupMenu(d);
  d.Event<&TControl::OnMouseWheel>("OnMouseWheel");
  d.Bool<&C::Solid, &C::SetSolid>("Solid").Default(true);
  d.Set<&C::Options, &C::SetOptions>("Options", TransBtnOptionInfo).Default(TTransBtnOptions{tbHasDownGlyph});
  d.Set<&C::Options2, &C::SetOptions2>("Options2", TransBtnOption2Info).Default(TTransBtnOptions2{tbStayDown});
  d.Enum<&C::Style, &C::SetStyle>("Style", BtnFrameStyleInfo).Default(FS_Bitmap);
  d.Int<&C::Spacing, &C::SetSpacing>("Spacing").Default(2);
  d.Enum<&C::TextAlign, &C::SetTextAlign>("TextAlign", TextAlignInfo).Default(ttaCenter);
  d.Int<&C::AccelKey, &C::SetAccelKey>("AccelKey").Default(255);
  // Not stored because it is a view of BorderStyleEx, which is. AllCorners and NumGlyphs are
  // likewise left out, as the four corners and the glyph carry their data.
  d.Enum<&C::BorderStyle, &C::SetBorderStyle>("BorderStyle", QuickBorderStyleInfo).Stored(false);
  d.Set<&C::BorderStyleEx, &C::SetBorderStyleEx>("BorderStyleEx", QuickBorderStyleExInfo)
      .Default(TQuickBorderStyleExs{bsxDouble});
  d.Enum<&C::FXType, &C::SetFXType>("FXType", FXTypeInfo).Default(FX_None);
  d.Enum<&C::FXWhen, &C::SetFXWhen>("FXWhen", FXWhenInfo).Default(FX_OnPress);
  d.Enum<&C::FXBlink, &C::SetFXBlink>("FXBlink", FXBlinkInfo).Default(FX_NoBlink);
  d.Int<&C::FXAttack, &C::SetFXAttack>("FXAttack").Default(85);
  d.Int<&C::FXRelease, &C::SetFXRelease>("FXRelease").Default(64);
  d.Enum<&C::TopLeftCorner, &C::SetTopLeftCorner>("TopLeftCorner", BtnCornerStyleInfo).Default(BC_Square);
  d.Enum<&C::TopRightCorner, &C::SetTopRightCorner>("TopRightCorner", BtnCornerStyleInfo).Default(BC_Square);
  d.Enum<&C::BottomRightCorner, &C::SetBottomRightCorner>("BottomRightCorner", BtnCornerStyleInfo)
      .Default(BC_Square);
  d.Enum<&C::BottomLeftCorner, &C::SetBottomLeftCorner>("BottomLeftCorner", BtnCornerStyleInfo).Default(BC_Square);
  d.Enum<&C::AllCorners, &C::SetAllCorners>("AllCorners", BtnCornerStyleInfo).Stored(false);
  d.Object<&C::GlyphProp>("Glyph").template StoredIf<&C::IsGlyphStored>();
  d.Ref<&C::BmpList, &C::SetBmpList>("BmpList");
  d.Int<&C::NumGlyphs, &C::SetNumGlyphs>("NumGlyphs").Stored(false);
  d.Int<&C::CVIndex, &C::SetCVIndex>("CVIndex").Default(0);
  d.Ref<&C::SourceButton, &C::SetSourceButton>("SourceButton");
  d.Object<&C::QuickFontProp>("QuickFont").template StoredIf<&C::IsQuickFontStored>();
  d.Event<&TControl::OnClick>("OnClick");
  d.Bool<&C::PreciseHitTest, &C::SetPreciseHitTest>("PreciseHitTest").Default(false);
  d.Bool<&C::HotMargins, &C::SetHotMargins>("HotMargins").Default(false);
  d.Bool<&C::ShowDisabled, &C::SetShowDisabledProp>("ShowDisabled").Default(false);
  d.Event<&TControl::OnMouseActivate>("OnMouseActivate");
}

TCustomQuickBtn::TCustomQuickBtn(vcl::TComponent* AOwner) : TCustomSelector(AOwner) {
  SetRange(1, 1);
  SetColor(vcl::clBtnFace);
  QuickFont();
  SetQuickFlags(QuickFlags | qfNoFlicker);
  // MouseDown and MouseUp call Click themselves, so the framework's own click on release is
  // switched off, or one press would click twice. Without csDoubleClicks the second press of a
  // quick pair arrives as an ordinary MouseDown and counts as a press of its own.
  ControlStyle.Exclude(vcl::csClickEvents);
  ControlStyle.Exclude(vcl::csDoubleClicks);
  // The button takes and gives back the toolkit capture itself, so that no release is
  // reported to it before its own MouseUp has run.
  ControlStyle.Exclude(vcl::csCaptureMouse);
  SetBounds(0, 0, 32, 32);
  // The shades are derived from Color(), so they are computed after the colour is set; later
  // colour changes reach them through CM_COLORCHANGED.
  UpdateColorShades();
}

TCustomQuickBtn::~TCustomQuickBtn() {
  // The timer holds a bare pointer to this button, so it has to let go before anything is torn
  // down.
  StopAnimations(this);
  ReleaseGlyph();
}

// ---- state ----

void TCustomQuickBtn::SetDown(bool Value) {
  if (Value == down_) return;
  down_ = Value;
  downCopy_ = Value;
  // The flash is what makes the drop arrow dip on a press: DrawArrow shifts the arrow down by
  // pressFlash_ and FXStep lets it fade. It needs the higher animation level, above 1.
  if (Value && options_.Contains(tbDownArrow) && FancyAnimations > 1 && CanAnimate()) {
    pressFlash_ = 1;
    // Set just around StartAnimation, so that a step made from inside that call counts one timer
    // period instead of the time since some earlier tick.
    immediate_ = true;
    animating_ = StartAnimation(true, &FXTick, this);
    immediate_ = false;
  }
  // With high visibility on, going down or up runs the effect even when FXWhen asks for hover.
  if (fxType_ != FX_None &&
      (fxWhen_ == FX_OnPress || (GlobalHighVisibility && HighVisibility() != HV_Off))) {
    // The release fades from the full effect even if the rise had not finished, so a very short
    // press still shows a complete fade-out.
    if (!Value) fxPos_ = kFXFull;
    StartFX(Value, false);
  }
  Invalidate();
}

void TCustomQuickBtn::SetDownNotify(bool Value, bool Notify) {
  if (Value == down_) return;
  // SetDown is virtual and TQuickBtn's version calls OnGetText, which may free the button before
  // the click. Click comes second so that its handler sees the new state.
  TControlWatch self(this);
  SetDown(Value);
  if (Notify && self.Alive()) Click();
}

void TCustomQuickBtn::SetDownNoAnim(bool Value) {
  // An effect caught between its ends is not cut off; it goes through the ordinary, animated
  // setter.
  if (fxPos_ > 0 && fxPos_ < kFXFull) {
    SetDown(Value);
    return;
  }
  // With the effect type masked, SetDown starts no effect. The position is then put straight at
  // the end that belongs to the new state.
  const TFXType saved = fxType_;
  fxType_ = FX_None;
  SetDown(Value);
  fxType_ = saved;
  fxPos_ = Value ? kFXFull : 0;
  Invalidate();
}

void TCustomQuickBtn::SetHover(bool Value) {
  HWND capture = GetCapture();
  // The button has no window of its own, so its presses are captured by the parent's window. That
  // capture must not block hovering, whereas a capture held by some other window makes v false
  // even when Value is true.
  const bool parentCapture = Parent() && Parent()->HandleAllocated() && capture == Parent()->Handle();
  const bool v = Value && Enabled() && (capture == nullptr || parentCapture);
  if (v == hover_) return;
  hover_ = v;
  if (fxWhen_ == FX_OnOver) StartFX(v, false);
  if (options_.Contains(tbOnOver)) Invalidate();
}

// The selector's value is reduced to two states: above zero after clamping is down, the rest is
// up.
void TCustomQuickBtn::SetValueEx(int32_t Value, bool Notify) { SetDownNotify(ClampValue(Value) > 0, Notify); }

void TCustomQuickBtn::SetHighVisibility(THighVisibilityMode Value) {
  TCustomSelector::SetHighVisibility(Value);
  Invalidate();
}

void TCustomQuickBtn::Click() { TCustomSelector::Click(); }

// ---- options and looks ----

void TCustomQuickBtn::SetOptions(TTransBtnOptions Value) {
  if (Value == options_) return;
  const bool transparencyChanged = Value.Contains(tbTransparent) != options_.Contains(tbTransparent);
  options_ = Value;
  // The transparent flag depends on option and style together, so the style setter is run again to
  // work it out.
  if (transparencyChanged) SetStyle(style_);
  // Cell numbers follow from the options. This call may also trim the button to its glyph, which
  // changes its bounds, its style and options_ itself.
  UpdateGlyphCells();
  Invalidate();
}

void TCustomQuickBtn::SetOptions2(TTransBtnOptions2 Value) {
  options2_ = Value;
  Invalidate();
}

void TCustomQuickBtn::SetStyle(TBtnFrameStyle Value) {
  // There is no early return for an unchanged style, because SetOptions passes the present one to
  // have the flags recomputed.
  style_ = Value;
  TQuickFlags f = QuickFlags;
  const bool transparent =
      options_.Contains(tbTransparent) || Value == FS_Transparent || Value == FS_VectorTransparent;
  f = transparent ? f | qfTransparent : f & ~qfTransparent;
  // Vector styles draw through the bitmap's rasterizer and need no device context.
  f = IsVectorStyle(Value) ? f | qfKeepCanvasHandle : f & ~qfKeepCanvasHandle;
  SetQuickFlags(f);
  UpdateGlyphCells();
  Invalidate();
}

void TCustomQuickBtn::SetSpacing(int Value) {
  spacing_ = Value;
  Invalidate();
}

void TCustomQuickBtn::SetTextAlign(TTextAlign Value) {
  textAlign_ = Value;
  Invalidate();
}

void TCustomQuickBtn::SetExtraColor(vcl::TColor Value) {
  extraColor_ = Value;
  Invalidate();
}

void TCustomQuickBtn::SetBorderStyleEx(TQuickBorderStyleExs Value) {
  borderStyleEx_ = Value;
  Invalidate();
}

void TCustomQuickBtn::SetBorderStyle(TQuickBorderStyle Value) {
  // bsUnknown is what the getter reports for a set without a matching style; writing it back
  // leaves that set as it is.
  if (Value == bsUnknown) return;
  SetBorderStyleEx(BorderStyleExOf(Value));
}

void TCustomQuickBtn::SetCorner(int Index, TBtnCornerStyle Value) {
  // Corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
  // left. The mask keeps the index inside the array, so 5 addresses corner 1.
  corners_[Index & 3] = Value;
  Invalidate();
}

void TCustomQuickBtn::SetAllCorners(TBtnCornerStyle Value) {
  vantor::SetAllCorners(corners_, Value);
  Invalidate();
}

void TCustomQuickBtn::SetShowDisabledProp(bool Value) {
  if (Value == showDisabled_) return;
  showDisabled_ = Value;
  SetShowDisabled(Value);
}

void TCustomQuickBtn::UpdateColorShades() { colorShades_ = MakeColorShades(Rgb(Color()), 86); }

vcl::TColor TCustomQuickBtn::FontColor() {
  // -1 in the quick font means that it has no colour of its own and the control's ordinary font
  // decides.
  const vcl::TColor c = QuickFont()->Color();
  return c == -1 ? Font()->Color() : c;
}

// The width in pixels that the border takes from each side, 0 without tbBorder. Single is tested
// first, so a set holding both single and double counts as 1.
int TCustomQuickBtn::BorderWidth() const {
  if (!options_.Contains(tbBorder)) return 0;
  if (borderStyleEx_.Contains(bsxSingle)) return 1;
  if (borderStyleEx_.Contains(bsxDouble) || borderStyleEx_.Contains(bsxDoubleAlt) ||
      borderStyleEx_.Contains(bsxDoubleOutline))
    return 2;
  return 0;
}

// ---- effects ----

bool TCustomQuickBtn::CanAnimate() const {
  if (FancyAnimations <= 0 || IsReading() || IsLoading()) return false;
  TWinControl* p = Parent();
  if (!p || !p->HandleAllocated()) return false;
  // tbHiddenAnim waives the visibility test, but not the need for a parent with a window, tested
  // above.
  if (options_.Contains(tbHiddenAnim)) return true;
  return Visible() && IsWindowVisible(const_cast<TWinControl*>(p)->Handle());
}

void TCustomQuickBtn::SetFXType(TFXType Value) {
  fxType_ = Value;
  UpdateGlyphCells();
  // A button that is already down shows the new effect at its end instead of starting from
  // nothing.
  if (down_) fxPos_ = kFXFull;
  if (GlobalHighVisibility && HighVisibility() == HV_Always) StartFX(true, false);
  Invalidate();
}

void TCustomQuickBtn::SetFXPos(int Value) {
  // FXStep compares the position with exactly 0 and kFXFull to find its end, so values outside
  // that range must not get in.
  fxPos_ = std::clamp(Value, 0, kFXFull);
  Invalidate();
}

void TCustomQuickBtn::StartFX(bool Target, bool Blink) {
  if (fxType_ == FX_None) return;
  // While a blink is on its way, a start towards the other end is ignored. Otherwise the
  // SetDown(false) that follows a click would cut the blink off before it could be seen.
  if (blinkPending_ && Target != fxTarget_) return;
  blinkPending_ = Blink;
  fxTarget_ = Target;
  // High visibility can hold the effect on against the caller: HV_Always whatever the state,
  // HV_OnDown as long as the button is down. A blink is exempt, as it has to return.
  if (GlobalHighVisibility && !Blink)
    fxTarget_ = Target || HighVisibility() == HV_Always || (down_ && HighVisibility() == HV_OnDown);
  if (CanAnimate()) {
    immediate_ = true;
    animating_ = StartAnimation(true, &FXTick, this);
    immediate_ = false;
    if (animating_) return;
  }
  // Without animation the effect jumps to where it would have come to rest. For a blink that is
  // the opposite end: StartFX(true, true) leaves the target false and the position 0.
  if (blinkPending_) {
    fxTarget_ = !fxTarget_;
    blinkPending_ = false;
  }
  fxPos_ = fxTarget_ ? kFXFull : 0;
  Invalidate();
}

// Advances the effect and both decays by the time passed and returns whether another tick is
// needed.
bool TCustomQuickBtn::FXStep() {
  const double interval = StepInterval(immediate_);
  immediate_ = false;
  bool moving = false;
  if (fxType_ != FX_None) {
    const int end = fxTarget_ ? kFXFull : 0;
    if (fxPos_ != end) {
      // Attack and release are position units per millisecond: over 10 ms an attack of 85 moves
      // 850 units, a release of 64 moves 640. The minimum of 1 lets the effect arrive even with a
      // speed of 0.
      const int step = std::max(1, static_cast<int>(std::lround((fxTarget_ ? fxAttack_ : fxRelease_) * interval)));
      fxPos_ = fxTarget_ ? std::min(kFXFull, fxPos_ + step) : std::max(0, fxPos_ - step);
      // Also set by the step that arrives, so one more tick follows, which finds nothing to move
      // and ends the animation.
      moving = true;
    }
    if (fxPos_ == end) {
      // A one-time blink turns round once, as its flag is cleared here. The FXBlink modes turn
      // round at both ends for as long as the button stays down or hovered.
      const bool blinkOn = (fxBlink_ == FX_BlinkOnPress && down_) || (fxBlink_ == FX_BlinkOnOver && hover_);
      if (blinkPending_ || blinkOn) {
        blinkPending_ = false;
        fxTarget_ = !fxTarget_;
        moving = true;
      }
    }
  }
  // Exponential fade that leaves one hundredth after a full period: a press flash of 1 is at 0.1
  // after 325 ms of its 650. Such a curve does not reach zero by itself, so below 1/4096, after
  // about 1.8 periods, it is cut to 0 and the timer can stop.
  auto decay = [&](float& v, double period) {
    if (v <= 0) return;
    v = static_cast<float>(v * std::pow(0.01, interval / period));
    if (v < 1.0f / 4096) v = 0;
    moving = true;
  };
  decay(pressFlash_, 650);
  decay(Glow, 450);
  Invalidate();
  animating_ = moving;
  return moving;
}

void TCustomQuickBtn::RequestBlink(TShiftState Shift) {
  // A no-op for mouse presses and for the effects other than FX_Blend, so callers need not test
  // for them.
  if (Shift.Contains(vcl::ssTouch) && fxType_ == FX_Blend) StartFX(true, true);
}

// ---- glyph ----

TDIBmp* TCustomQuickBtn::Glyph() {
  // With a source button the strip returned belongs to that button, so changes made to it show
  // there too. Otherwise a missing strip is created here on first use.
  if (fromSource_ && ShownGlyph()) return ShownGlyph();
  if (!glyph_) {
    glyph_ = new TDIBmp;
    ownsGlyph_ = true;
    glyph_->OnChange = vcl::MakeEvent<&TCustomQuickBtn::GlyphChanged>(this);
  }
  return glyph_;
}

void TCustomQuickBtn::GlyphChanged(vcl::TObject*) {
  UpdateGlyphCells();
  Invalidate();
}

TDIBmp* TCustomQuickBtn::ShownGlyph(int Depth) const {
  // The look-up goes through the chain at each call and keeps no pointer. The depth limit ends it
  // when buttons name each other in a ring, since SetSourceButton refuses just a direct
  // self-reference.
  if (fromSource_ && sourceButton_ && Depth < 64) return sourceButton_->ShownGlyph(Depth + 1);
  return glyph_;
}

bool TCustomQuickBtn::HasGlyph() const {
  const TDIBmp* g = ShownGlyph();
  return g && !g->GetEmpty();
}

void TCustomQuickBtn::ReleaseGlyph() {
  fromSource_ = false;
  fromList_ = false;
  // A strip lent by a list is merely forgotten; deleting it would pull it from under its owner and
  // the other users.
  if (ownsGlyph_) delete glyph_;
  glyph_ = nullptr;
  ownsGlyph_ = false;
}

void TCustomQuickBtn::SetGlyph(TDIBmp* Value) {
  fromSource_ = false;
  fromList_ = false;
  // A strip that is not owned is dropped first, so that Glyph() makes a private one. Assigning
  // into the lent strip would change it for the others that show it.
  if (!ownsGlyph_) glyph_ = nullptr;
  Glyph()->Assign(Value);
}

// Only a private, non-empty strip goes into the form; one from a list or a source is fetched again
// after loading.
bool TCustomQuickBtn::IsGlyphStored() const { return ownsGlyph_ && glyph_ && !glyph_->GetEmpty(); }

void TCustomQuickBtn::SetBmpList(TDIBmpList* Value) {
  // There is no shortcut for the same list being set again: ChangeScale relies on this running in
  // full to fetch the strip anew.
  if (bmpList_) bmpList_->RemoveFreeNotification(this);
  if (fromList_) glyph_ = nullptr;
  fromList_ = false;
  bmpList_ = Value;
  if (Value) {
    Value->FreeNotification(this);
    // In the designer the private glyph is kept, so that it is still there to be saved; elsewhere
    // it is freed and the list's strip takes its place.
    if (!ComponentState().Contains(vcl::csDesigning)) {
      ReleaseGlyph();
      glyph_ = Value->Glyph();
      fromList_ = true;
    }
  }
  UpdateGlyphCells();
  Invalidate();
}

void TCustomQuickBtn::SetSourceButton(TCustomQuickBtn* Value) {
  // The setter just records the link and asks to be told of the source's end. The glyph itself is
  // taken over in Loaded.
  if (Value == this) return;
  if (sourceButton_) sourceButton_->RemoveFreeNotification(this);
  sourceButton_ = Value;
  if (Value) Value->FreeNotification(this);
}

void TCustomQuickBtn::SetCVIndex(int Value) {
  if (Value == cvIndex_) return;
  cvIndex_ = Value;
  Invalidate();
}

void TCustomQuickBtn::SetNumGlyphs(int Value) {
  // A list's strip is shared, so one button must not change its cell count.
  if (fromList_) return;
  Glyph()->SetCVCount(Value);
  UpdateGlyphCells();
  Invalidate();
}

void TCustomQuickBtn::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TCustomSelector::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove) return;
  if (AComponent == bmpList_) {
    // The strip belonged to the list that is going away, so the pointer is cleared without a
    // delete.
    if (fromList_) glyph_ = nullptr;
    fromList_ = false;
    bmpList_ = nullptr;
    Invalidate();
  }
  if (AComponent == sourceButton_) {
    // A glyph shown from the source goes with it.
    fromSource_ = false;
    sourceButton_ = nullptr;
    Invalidate();
  }
  // ShowPopup reads this after the menu has closed to learn whether the menu still exists.
  if (AComponent == popupWatch_) popupWatch_ = nullptr;
}

void TCustomQuickBtn::UpdateGlyphCells() {
  // Cells are offsets from cvIndex_, with 0 for a state that has no picture. The strip holds base,
  // down, disabled and hover in that order, without gaps: with down and hover but no disabled
  // picture, down is 1 and hover 2. With a hover picture alone, down shares cell 1 with it.
  int next = 1;
  downCell_ = disabledCell_ = overCell_ = 0;
  if (options_.Contains(tbHasDownGlyph)) downCell_ = next++;
  if (options_.Contains(tbHasDisabledGlyph)) disabledCell_ = next++;
  if (options_.Contains(tbHasOnOverGlyph)) {
    overCell_ = next++;
    if (!options_.Contains(tbHasDownGlyph)) downCell_ = overCell_;
  }
  if (!HasGlyph()) {
    glyphWidth_ = glyphHeight_ = 0;
    return;
  }
  const int ppi = QuickCanvas()->DispMetrics ? QuickCanvas()->DispMetrics->PPI : 96;
  const int bppi = ShownGlyph()->PixelsPerInch() > 0 ? ShownGlyph()->PixelsPerInch() : 96;
  // Sizes are scaled from the strip's resolution to the screen's: a 16 pixel cell made for 96 per
  // inch takes 24 at 144.
  glyphWidth_ = MulDiv(ShownGlyph()->CellWidth(), ppi, bppi);
  glyphHeight_ = MulDiv(ShownGlyph()->GetHeight(), ppi, bppi);
  // While a form loads, position, caption and options may still change, so nothing is resized yet;
  // Loaded calls this again.
  if (IsLoading()) return;
  if (style_ == FS_Bitmap && options_.Contains(tbAutoSize) && !glyphTrimmed_)
    SetBoundsKeepAnchors(this, Left(), Top(), glyphWidth_, glyphHeight_);
  // Applies to a transparent button that shows nothing but its picture: no border, no caption, no
  // pressed offset. Shrunk to the glyph, it can be drawn as a plain FS_Bitmap button.
  const bool trimmable = options_.Contains(tbTransparent) && !options_.Contains(tbShowPressed) &&
                         !options_.Contains(tbBorder) &&
                         (style_ == FS_Bitmap || style_ == FS_Transparent || style_ == FS_VectorTransparent) &&
                         Caption().empty() && !ComponentState().Contains(vcl::csDesigning);
  if (!trimmable) return;
  // The button shrinks to its glyph; the client rectangle keeps the former area.
  const TRect g = GlyphRect(ClientBounds);
  const TRect former = ClientBounds;
  // Set before the bounds change, because from here on UpdateClientRect must leave ClientBounds
  // alone. Dropping tbTransparent makes the test above fail next time, so the shrinking is not
  // repeated.
  glyphTrimmed_ = true;
  options_.Exclude(tbTransparent);
  style_ = FS_Bitmap;
  SetQuickFlags(QuickFlags & ~(qfTransparent | qfKeepCanvasHandle));
  SetBounds(Left() + g.Left, Top() + g.Top, g.Width(), g.Height());
  // A 100 x 40 button with a centred 20 x 20 glyph moves by (40, 10), and its client rectangle
  // becomes -40, -10, 60, 30. GlyphRect on that area then gives 0, 0, so the glyph stays where it
  // was on the screen.
  ClientBounds = former.Offset(-g.Left, -g.Top);
}

void TCustomQuickBtn::UpdateClientRect() {
  if (glyphTrimmed_) return;
  TCustomSelector::UpdateClientRect();
}

// ---- loading and scaling ----

void TCustomQuickBtn::Loaded() {
  TCustomSelector::Loaded();
  if (!ComponentState().Contains(vcl::csDesigning)) {
    // Walks to the last button of the chain, at most 64 links on, so a ring of buttons cannot hang
    // loading. A root equal to this button is refused below.
    TCustomQuickBtn* root = sourceButton_;
    for (int guard = 0; root && root->sourceButton_ && guard < 64; ++guard) root = root->sourceButton_;
    if (root && root != this && root->HasGlyph()) {
      // Shown through the chain, so that a strip freed at its owner is never painted.
      ReleaseGlyph();
      fromSource_ = true;
      if (root->cvIndex_ == cvIndex_) {
        // Same cells: the source's offsets apply as they are.
        options_.Set(tbHasDownGlyph, root->options_.Contains(tbHasDownGlyph));
        options_.Set(tbHasDisabledGlyph, root->options_.Contains(tbHasDisabledGlyph));
        options_.Set(tbHasOnOverGlyph, root->options_.Contains(tbHasOnOverGlyph));
      }
    }
  }
  if (options_.Contains(tbDownArrow)) {
    // An arrow button without an effect gets a colour effect on hovering, whose level also drives
    // the arrow's strength and turn.
    if (fxType_ == FX_None) {
      fxType_ = FX_Color;
      fxWhen_ = FX_OnOver;
      fxAttack_ = 85;
      fxRelease_ = 64;
    }
    options_.Exclude(tbOnOver);
  }
  // An empty private strip of a vector button is dropped; a drawn one stays.
  if (IsVectorStyle(style_) && ownsGlyph_ && glyph_ && glyph_->GetEmpty()) ReleaseGlyph();
  if (OnGetText) {
    TControlWatch self(this);
    // The handler works on a local copy, which stays valid even if it frees the button.
    vcl::String c = Caption();
    OnGetText(this, down_, c);
    if (!self.Alive()) return;
    SetCaption(c);
  }
  // Comes last because the cell numbers and any resizing depend on the glyph, options and caption
  // settled above.
  UpdateGlyphCells();
}

void TCustomQuickBtn::ChangeScale(int M, int D) {
  TCustomSelector::ChangeScale(M, D);
  // An unchanged scale needs no work, and a zero divisor cannot be used.
  if (M == D || D == 0) return;
  spacing_ = MulDiv(spacing_, M, D);
  const int ppi = QuickCanvas()->DispMetrics ? QuickCanvas()->DispMetrics->PPI : 96;
  if (fromList_ && bmpList_) {
    // The list is shared, so its resolution is changed just when the strip does not match yet.
    // Setting the same list again afterwards fetches the strip it lends now.
    if (glyph_->PixelsPerInch() != ppi) bmpList_->SetPixelsPerInch(ppi);
    SetBmpList(bmpList_);
  } else if (ownsGlyph_ && HasGlyph() && glyph_->PixelsPerInch() != ppi) {
    glyph_->SetPixelsPerInch(ppi);
  }
  UpdateGlyphCells();
}

// ---- mouse, touch, keys ----

void TCustomQuickBtn::MouseDown(vcl::TMouseButton Button, TShiftState Shift, int X, int Y) {
  // DoTouch delivers the same contact by calling MouseDown itself; handling the mouse message as
  // well would count one touch twice.
  if (Button == vcl::mbLeft && IsTouchMouseMessage(this, Shift)) return;
  TControlWatch self(this);
  TCustomSelector::MouseDown(Button, Shift, X, Y);
  if (!self.Alive() || !Clickable) return;
  // If the left button opens the menu, the middle and the extra buttons do so too, but not the
  // right one.
  const bool popupButton =
      Button == popupButton_ || (popupButton_ == vcl::mbLeft && Button != vcl::mbLeft && Button != vcl::mbRight);
  if (popupButton && (PopupMenu() || BeforePopup)) {
    // With Popup_Normal nothing opens here; GetPopupMenu then hands the menu to the ordinary
    // context menu path. The return below applies either way, so this button does not press.
    if (popupAlign_ != Popup_Normal) {
      // The menu runs its own loop: the button holds no capture meanwhile.
      ReleaseQuickCapture(this);
      ShowPopup(PopupMenu(), popupAlign_);
    }
    return;
  }
  if (Button != vcl::mbLeft) return;
  if (options_.Contains(tbFocusParent) && Parent() && Parent()->CanFocus()) {
    Parent()->SetFocus();
    if (!self.Alive()) return;
  }
  // pressState_ is 2 while no press is tracked, 0 for a press that began on a raised button and 1
  // for one that began on a lowered button.
  if (pressState_ == 2) pressState_ = downCopy_ ? 1 : 0;
  // A lowered button with tbNoRelease cannot be pressed up again by the user: the press ends here
  // without a click.
  if (options_.Contains(tbNoRelease) && down_) {
    pressState_ = 2;
    ReleaseQuickCapture(this);
    return;
  }
  SetQuickCapture(this);
  pressByTouch_ = Shift.Contains(vcl::ssCommand);
  // The press shows the opposite of the state it began with: a raised button goes down, a lowered
  // one comes up.
  SetDown(pressState_ == 0);
  // MouseUp clicks only while hover_ is set, so the press sets it even if no enter message came
  // before.
  SetHover(true);
  const bool touch = Shift.Contains(vcl::ssTouch);
  if (options_.Contains(tbDirectClick)) {
    // The click has been made, so a button that stays down ends its press tracking at once; later
    // moves and the release then leave its new state alone.
    if (StayDown())
      pressState_ = 2;
    else
      RequestBlink(Shift);
    Click();
    if (!self.Alive()) return;
  }
  if (touch) SetHover(true);
}

void TCustomQuickBtn::MouseMove(TShiftState Shift, int X, int Y) {
  TControlWatch self(this);
  TCustomSelector::MouseMove(Shift, X, Y);
  if (!self.Alive() || pressState_ == 2 || options_.Contains(tbNoLostFocus)) return;
  if (!Shift.Contains(vcl::ssLeft) && !pressByTouch_) {
    // The release went elsewhere (the capture was taken away): the press ends unclicked.
    SetDown(pressState_ == 1);
    pressState_ = 2;
    ReleaseQuickCapture(this);
    return;
  }
  const bool inside = ClientBounds.Contains({X, Y});
  // A press begun on a raised button is down inside and up outside; one begun on a lowered button
  // is up inside and down outside. Dragging off thus shows the state that a release there will
  // leave.
  SetDown(inside != (pressState_ == 1));
  SetHover(inside);
}

void TCustomQuickBtn::MouseUp(vcl::TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == vcl::mbLeft && IsTouchMouseMessage(this, Shift)) return;
  TControlWatch self(this);
  // Only the release of a press that this button still holds clicks: a release after a
  // lost capture (reported with the capture already gone) ends the press unclicked.
  const bool holding = QuickCaptureControl() == this && pressState_ != 2;
  bool clicked = false;
  // hover_ stands for being over the button at the release, so letting go after dragging off does
  // not click.
  if (Button == vcl::mbLeft && !options_.Contains(tbDirectClick) && hover_ && holding) {
    if (!StayDown()) RequestBlink(Shift);
    clicked = true;
    // Click runs before the button comes up and before the inherited MouseUp, so its handler still
    // sees the pressed state.
    Click();
    if (!self.Alive()) return;
  }
  TCustomSelector::MouseUp(Button, Shift, X, Y);
  if (!self.Alive()) return;
  if (!Enabled() || (Button != vcl::mbLeft && pressState_ == 2)) return;
  // An unclicked release restores the state from before the press. After a click the toggled state
  // stands, and the line below raises a button that does not stay down.
  if (!clicked && pressState_ != 2 && !options_.Contains(tbDirectClick)) SetDown(pressState_ == 1);
  pressState_ = 2;
  if (!StayDown() && !options_.Contains(tbOnOver)) SetDown(false);
  // A lifted finger leaves no pointer behind to hover.
  if (Shift.Contains(vcl::ssTouch)) SetHover(false);
  ReleaseQuickCapture(this);
}

void TCustomQuickBtn::DoTouch() {
  if (!TouchEngine) return;
  // Only the first contact operates the button; further fingers have no effect.
  TTouchContact* c = TouchEngine->Contact(0);
  if (!c) return;
  // Rounding down rather than towards zero matters left of and above the button: -0.5 becomes -1
  // and counts as outside, where a plain conversion would give 0.
  const int x = static_cast<int>(std::floor(c->X)), y = static_cast<int>(std::floor(c->Y));
  const TShiftState shift = TouchShiftState();
  if (c->IsDown())
    MouseDown(vcl::mbLeft, shift, x, y);
  else if (c->IsUp())
    MouseUp(vcl::mbLeft, shift, x, y);
  else
    MouseMove(shift, x, y);
}

// A press that no release will end (the button got hidden or disabled): the state it
// had at the press, or released after a click made at the press.
void TCustomQuickBtn::CancelPress() {
  if (pressState_ == 2) return;
  // Read before pressState_ is overwritten. It is also cleared before SetDown, so a handler called
  // from there finds no press in progress.
  const bool wasDown = pressState_ == 1;
  pressState_ = 2;
  ReleaseQuickCapture(this);
  SetDown(options_.Contains(tbDirectClick) ? StayDown() && down_ : wasDown);
}

bool TCustomQuickBtn::Accelerated(wchar_t Key) const {
  const wchar_t k = Upper(Key);
  if (k == Upper(static_cast<wchar_t>(accelKey_))) return true;
  const wchar_t a = CaptionAccel(Caption());
  return a != 0 && Upper(a) == k;
}

void TCustomQuickBtn::DialogChar(TMessage& m) {
  const bool repeat = (m.LParam & 0x40000000) != 0;
  // An AccelKey of 255 turns accelerators off altogether, the caption's letter included. Bit 30 of
  // LParam marks a key that was already down, so holding it does not click again, and nothing is
  // taken while a window has the mouse captured.
  if (accelKey_ == 255 || repeat || GetCapture() != nullptr || !Accelerated(static_cast<wchar_t>(m.WParam))) {
    TCustomSelector::Dispatch(m);
    return;
  }
  // The key counts as handled even when the button is disabled, so it does not go on to another
  // control with the same letter.
  m.Result = 1;
  if (!Enabled()) return;
  if (StayDown())
    SetDownNotify(!down_, true);
  else
    Click();
}

// The framework asks here for the menu of a right click. For the other alignments the answer is
// null, because MouseDown opens the menu and it would otherwise appear a second time.
vcl::TPopupMenu* TCustomQuickBtn::GetPopupMenu() { return popupAlign_ == Popup_Normal ? PopupMenu() : nullptr; }

void TCustomQuickBtn::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (PopupMenu()) SetHover(false);
  TCustomSelector::DoContextPopup(MousePos, Handled);
}

void TCustomQuickBtn::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case vcl::CM_MOUSEENTER:
      // LParam is 0 when the message is for the control itself; a parent told about one of its
      // children gets that child there instead.
      if (m.LParam == 0) SetHover(true);
      break;
    case vcl::CM_MOUSELEAVE:
      if (m.LParam == 0) SetHover(false);
      break;
    case vcl::CM_DIALOGCHAR: return DialogChar(m);
    case vcl::CM_ENABLEDCHANGED:
      if (!Enabled()) {
        // The order matters: CancelPress ends the press and gives the capture back with the state
        // from before, then the button is raised without a fade. hover_ is cleared directly so
        // that no hover effect starts.
        CancelPress();
        SetDownNoAnim(false);
        hover_ = false;
      }
      Invalidate();
      break;
    case vcl::CM_VISIBLECHANGED:
      if (!Visible()) {
        CancelPress();
        hover_ = false;
      }
      break;
    case vcl::CM_COLORCHANGED: UpdateColorShades(); break;
    case vcl::CM_TEXTCHANGED: Invalidate(); break;
    case vcl::CM_HITTEST:
      // Just the shaped styles have an outline to test against. The others, and buttons that are
      // not solid, take the inherited answer.
      if (PreciseHitTest() && style_ > FS_VectorTransparent && (QuickFlags & qfSolid)) {
        const TPoint p = vcl::LParamToPoint(m.LParam);
        TDIB* scratch = AcquireScratchDIB(std::max(1, Width()), std::max(1, Height()));
        SyncedRasterizer(*scratch);
        const TShapeSpec spec = ShapeSpecFor({0, 0, Width(), Height()});
        // Half a pixel is added to test the pixel's centre. The scratch bitmap is there to give
        // the shape code a rasterizer; nothing of it reaches the screen.
        m.Result = ShapeHitTest(spec, *scratch, p.X + 0.5f, p.Y + 0.5f) ? 1 : 0;
        ReleaseScratchDIB(scratch);
        return;
      }
      break;
    case WM_CONTEXTMENU:
      TCustomSelector::Dispatch(m);
      // Reported as handled whether or not a menu came up, so the click is not offered to the
      // parent.
      m.Result = 1;
      return;
    case CM_QUERYBUTTONPOPUP: m.Result = PopupMenu() && popupButton_ != vcl::mbRight ? 1 : 0; return;
    default: break;
  }
  TCustomSelector::Dispatch(m);
}

// ---- popup ----

TPoint TCustomQuickBtn::PopupAnchor(TPopupAlign Align, vcl::TPopupAlignment MenuAlignment, int* EdgeWidth) {
  const int b = BorderWidth();
  int start, width;
  if (style_ <= FS_VectorTransparent) {
    // Classic styles start one pixel inside the border's width: on a 100 x 30 button with border 2
    // the edge starts at 1 and is 98 wide. A menu below it is anchored at (1, 28), or at x = 99
    // for right-aligned and x = 50 for centred menus.
    start = std::max(b - 1, 0);
    width = Width() - 2 * start;
  } else {
    const TShapeSpec spec = ShapeSpecFor({0, 0, Width(), Height()});
    float s = 0, e = 0;
    // Shaped styles have corners that shorten the edge, so its start and end come from the shape:
    // the right side for Popup_Right, otherwise the horizontal one.
    ShapeEdge(spec, Align == Popup_Right, s, e);
    const float widen = static_cast<float>(QuickCanvas()->DispMetrics->LineWidth - b);
    s -= widen, e += widen;
    start = static_cast<int>(std::lround(s));
    width = static_cast<int>(std::lround(e - s));
  }
  if (EdgeWidth) *EdgeWidth = width;
  if (Align == Popup_Right) return {Width() - b, start};
  int x = start;
  if (MenuAlignment == vcl::paRight) x = Width() - 1;
  if (MenuAlignment == vcl::paCenter) x = Width() / 2;
  return {x, Align == Popup_Top ? b : Height() - b};
}

bool TCustomQuickBtn::ShowPopup(vcl::TPopupMenu* Menu, TPopupAlign Align, int Flags) {
  (void)Flags;  // the framework's menus have no minimum width to set
  TControlWatch self(this);
  uint8_t savedCorners[4];
  std::copy(std::begin(corners_), std::end(corners_), savedCorners);
  if (options_.Contains(tbFlatCornersOnPopup) && (Align == Popup_Right || Align == Popup_Bottom)) {
    auto flatten = [&](int i) {
      // Square, BC_Bulge_H and BC_Arrow_Out_H corners stay as they are; the rest become square
      // where the menu adjoins: both bottom corners for a menu below, both right ones for a menu
      // on the right.
      if (corners_[i] != BC_Square && corners_[i] != BC_Bulge_H && corners_[i] != BC_Arrow_Out_H) corners_[i] = BC_Square;
    };
    flatten(2);
    flatten(Align == Popup_Bottom ? 3 : 1);
    Invalidate();
  }
  const bool savedDown = down_;
  if (!options2_.Contains(tbKeepStateOnPopup)) SetDown(true);
  TPoint point = PopupAnchor(Align, Menu ? Menu->Alignment : vcl::paLeft);
  const TFXWhen savedWhen = fxWhen_;
  const TFXBlink savedBlink = fxBlink_;
  const bool overEffect = fxWhen_ == FX_OnOver;
  // While the menu is open the hover effect is held on: SetHover starts a fade only for FX_OnOver,
  // so the mouse moving off into the menu does not turn it off.
  if (overEffect) {
    fxWhen_ = FX_OnPress;
    fxBlink_ = FX_NoBlink;
    StartFX(true, false);
  }
  if (BeforePopup) {
    BeforePopup(this, point);
    if (!self.Alive()) return false;
  }
  // Menu is null when just a BeforePopup handler is set; the handler is then the whole popup and
  // the state is still put back below.
  if (Menu) {
    // Notification clears popupWatch_ if the menu is freed while it is open, so the code after the
    // call must use that pointer and not Menu.
    popupWatch_ = Menu;
    Menu->FreeNotification(this);
    vcl::TComponent* savedComponent = Menu->PopupComponent;
    const vcl::TTrackButton savedTrack = Menu->TrackButton;
    Menu->PopupComponent = this;
    Menu->TrackButton = popupButton_ == vcl::mbLeft ? vcl::tbLeftButton : vcl::tbRightButton;
    inPopup_ = true;
    OpenButtonMenu(this, Menu, ClientToScreen(point), Align);
    // The button is gone, so not even inPopup_ or the saved corners may be touched.
    if (!self.Alive()) return false;
    inPopup_ = false;
    if (popupWatch_) {
      // The menu may have been freed while it ran.
      popupWatch_->PopupComponent = savedComponent;
      popupWatch_->TrackButton = savedTrack;
      popupWatch_->RemoveFreeNotification(this);
      popupWatch_ = nullptr;
    }
  }
  // Restored before SetHover below, which looks at fxWhen_ to decide whether to start the hover
  // effect.
  fxWhen_ = savedWhen;
  fxBlink_ = savedBlink;
  if (overEffect) StartFX(false, false);
  // The mouse may have left while the menu ran.
  POINT cursor{};
  GetCursorPos(&cursor);
  const bool over = Visible() && Parent() && ClientBounds.Contains(ScreenToClient({cursor.x, cursor.y}));
  hover_ = !over;  // so that the setter sees a change and restarts a hover effect
  SetHover(over);
  std::copy(std::begin(savedCorners), std::end(savedCorners), corners_);
  Invalidate();
  SetDown(savedDown);
  return true;
}

// ---- painting ----

TShapeSpec TCustomQuickBtn::ShapeSpecFor(const TRect& Rect) {
  TShapeSpec s;
  s.Color = Rgb(Color());
  s.ParentColor = Parent() ? Rgb(Parent()->Color()) : s.Color;
  s.ExtraColor = Rgb(extraColor_);
  // Only FX_Blend moves the shape gradually; with the other effects it switches between raised (0)
  // and pressed (1).
  const float amount = fxType_ == FX_Blend ? Level() : (down_ ? 1.0f : 0.0f);
  s.Amount = amount;
  s.Glow = Glow;
  s.Left = static_cast<float>(Rect.Left), s.Top = static_cast<float>(Rect.Top);
  s.Right = static_cast<float>(Rect.Right), s.Bottom = static_cast<float>(Rect.Bottom);
  std::copy(std::begin(corners_), std::end(corners_), s.Corners);
  s.FrameStyle = style_;
  s.BorderStyleEx = static_cast<TQuickBorderStyleExSet>(borderStyleEx_.Mask());
  s.Metrics = QuickCanvas()->DispMetrics;
  const uint32_t font = Rgb(FontColor());
  if (IsOutlineStyle(style_)) {
    s.ParentColor = s.ExtraColor;
    if (style_ == FS_SoberOutlineSwitch && !down_) s.Color = font;
  }
  if (style_ == FS_Pad || style_ == FS_TitleBar || style_ == FS_SoberOutlineColor || style_ == FS_Pad2Color) {
    const uint32_t towards = shapecolor::Brighten(font, -144) & 0xFFFFFFu;
    // An amount of 0 keeps the button's own colour and 1 gives the darkened font colour. For
    // FS_Pad2Color the extra colour goes the opposite way, from the darkened font colour to
    // itself, so the two parts trade places.
    const int w = static_cast<int>(std::lround(amount * 256));
    s.Color = Mix(towards, s.Color, w);
    if (style_ == FS_Pad2Color) s.ExtraColor = Mix(towards, s.ExtraColor, 256 - w);
  }
  return s;
}

void TCustomQuickBtn::Paint() {
  // There is a bitmap to draw into only during a paint of the window. OnPaint comes after the
  // button, so its drawing lies on top.
  if (!QuickCanvas()->DIB) return;
  DrawButton(ClientBounds);
  if (OnPaint) OnPaint(this);
}

TRect TCustomQuickBtn::GlyphRect(const TRect& C) const {
  const int w = glyphWidth_, h = glyphHeight_;
  int y;
  // Text at the bottom sends the glyph to the top and the reverse. The second test relies on the
  // enumeration's order: from ttaBottomLeft on, what is left is centred vertically. With
  // ttaBitmapRight, spacing 2 and a 16 x 16 glyph in 100 x 30, the result is x = 2, y = 7.
  if (textAlign_ == ttaRight || textAlign_ == ttaBottomRight || textAlign_ == ttaBottom)
    y = C.Top + spacing_;
  else if (textAlign_ >= ttaBottomLeft)
    y = C.Top + (C.Height() - h) / 2;
  else
    y = C.Bottom - spacing_ - h;
  int x;
  if (textAlign_ == ttaTopRight || textAlign_ == ttaBitmapRight)
    x = C.Left + spacing_;
  else if (textAlign_ == ttaLeft || textAlign_ == ttaBitmapLeft)
    x = C.Right - w - spacing_;
  else
    x = C.Left + (C.Width() - w) / 2;
  return {x, y, x + w, y + h};
}

void TCustomQuickBtn::DrawCell(TDIB& DIB, int Cell, int X, int Y, int Weight) {
  const TRect src = ShownGlyph()->CellRect(Cell);
  // From 256 on the cell is drawn in the strip's own mode, below that it is blended by weight, and
  // 0 or less draws nothing.
  if (Weight >= 256) {
    ShownGlyph()->DrawModeOn(DIB, X, Y, src);
    return;
  }
  if (Weight > 0) ShownGlyph()->AlphaBlendOn(DIB, X, Y, src, Weight);
}

void TCustomQuickBtn::DrawGlyph(const TRect& Rect) {
  TDIB* dib = QuickCanvas()->DIB;
  if (!dib || !HasGlyph()) return;
  const int base = cvIndex_;
  const bool disabled = !Enabled() && disabledCell_ != 0;
  const int x = Rect.Left, y = Rect.Top;
  if (fxType_ == FX_Blend || fxType_ == FX_HRasterBlend) {
    // A strip without a picture for the state has nothing to fade to, so the base cell is drawn
    // alone. A disabled cell is shown in full, without regard to the effect's position.
    const int over = disabled ? disabledCell_ : downCell_;
    const float level = disabled ? 1.0f : Level();
    if (over == 0 || level <= 0) {
      DrawCell(*dib, base, x, y, 256);
      return;
    }
    // The base cell and the chosen one cross-faded in a scratch layer, then put on the
    // button as the strip draws: transparent parts of either cell fade with it.
    const TRect b = ShownGlyph()->CellRect(base), o = ShownGlyph()->CellRect(base + over);
    const int w = b.Width(), h = b.Height();
    TDIB* layer = AcquireScratchDIB(w, h);
    layer->SetClipRect({0, 0, w, h});
    ShownGlyph()->DrawOn(*layer, 0, 0, b);
    if (fxType_ == FX_Blend) {
      const int weight = disabled ? 256 : fxPos_ / 48;
      ShownGlyph()->AlphaBlendOn(*layer, 0, 0, {o.Left, o.Top, o.Left + w, o.Top + h}, -weight);
    } else {
      for (int row = 0; row < h; ++row) {
        // A band of the second cell that moves up as the level rises. At level 0.5 it peaks at
        // four fifths of the height with half strength. At level 1 the peak is a fifth of the way
        // down at full strength, the top row has alpha 150, and from three fifths down nothing is
        // blended in.
        double t = (row * 5.0 / (4.0 * h) + 0.25 - (1 - level) * 1.5) * std::numbers::pi;
        t = std::clamp(t, 0.0, std::numbers::pi);
        const double v = (std::pow(3.0, std::sin(t)) - 1) * level / 2;
        const int alpha = static_cast<int>(std::lround(255 * std::clamp(v, 0.0, 1.0)));
        if (alpha > 0)
          ShownGlyph()->AlphaBlendOn(*layer, 0, row, {o.Left, o.Top + row, o.Left + w, o.Top + row + 1},
                               -(alpha * 256 / 255));
      }
    }
    // A dmNormal strip is copied as it is; the other modes carry alpha and have to be blended.
    if (ShownGlyph()->DrawMode() == dmNormal)
      layer->DrawOn(*dib, x, y, {0, 0, w, h});
    else
      layer->AlphaBlendOn(*dib, x, y, {0, 0, w, h}, 256);
    ReleaseScratchDIB(layer);
    return;
  }
  int cell = 0;
  // Disabled wins over down and down over hover. A lowered button without a down picture shows the
  // base cell, even under the mouse.
  if (disabled)
    cell = disabledCell_;
  else if (down_)
    cell = downCell_;
  else if (hover_)
    cell = overCell_;
  // Strips without a disabled or hover cell may have those made from the base cell.
  if (!Enabled() && disabledCell_ == 0 && options_.Contains(tbAutoDisabledGlyph)) {
    DrawCell(*dib, base, x, y, kAutoDisabledWeight);
    return;
  }
  if (hover_ && Enabled() && !down_ && overCell_ == 0 && options_.Contains(tbAutoOnOverGlyph)) {
    DrawLightened(*dib, base, x, y);
    return;
  }
  DrawCell(*dib, base + cell, x, y, 256);
}

// The cell with every pixel moved a quarter of the way to white, alpha kept (in
// premultiplied pixels white is the alpha value itself).
void TCustomQuickBtn::DrawLightened(TDIB& DIB, int Cell, int X, int Y) {
  TDIBmp* g = ShownGlyph();
  const TRect src = g->CellRect(Cell);
  const int w = src.Width(), h = src.Height();
  if (w <= 0 || h <= 0) return;
  TDIB* layer = AcquireScratchDIB(w, h);
  layer->SetClipRect({0, 0, w, h});
  g->DrawOn(*layer, 0, 0, src);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TDIBColor p = layer->GetPixel(x, y);
      // For a dmNormal strip the alpha byte is not used and white is taken as 255.
      const uint32_t a = g->DrawMode() == dmNormal ? 255 : p >> 24;
      TDIBColor q = p & 0xFF000000u;
      for (int k = 0; k < 24; k += 8) {
        const uint32_t c = (p >> k) & 255;
        // With alpha 200 a channel of 100 becomes 100 + 100 x 64 / 256 = 125. The inner minimum
        // keeps the unsigned subtraction from wrapping where a channel exceeds its alpha, and the
        // outer one caps the result at the alpha.
        q |= std::min<uint32_t>(a, c + (a - std::min(a, c)) * kAutoOverLighten / 256) << k;
      }
      layer->SetPixel(x, y, q);
    }
  if (g->DrawMode() == dmNormal)
    layer->DrawOn(DIB, X, Y, {0, 0, w, h});
  else
    layer->AlphaBlendOn(DIB, X, Y, {0, 0, w, h}, 256);
  ReleaseScratchDIB(layer);
}

void TCustomQuickBtn::DrawArrow(TDIB& DIB, const TRect& Area, TDIBColor Color) {
  if (Area.IsEmpty()) return;
  ::TRasterObject* r = SyncedRasterizer(DIB);
  if (!r) return;
  const TDispMetrics& m = *QuickCanvas()->DispMetrics;
  const bool vector = IsVectorStyle(style_);
  const bool fancy = vector && FancyAnimations > 0;
  const float level = fancy ? Level() : 0;
  // A triangle two thirds of the reserved width wide (the whole width for the small
  // classic arrows), half as high.
  float size = static_cast<float>(std::min(Area.Width(), Area.Height())) * (vector ? 0.66f : 1.0f);
  if (fancy) size *= 1 - 0.1f * level;
  // Down by default; right for menus on the right, up for menus above. With animations
  // the arrow turns towards the menu's side as the effect rises.
  double angle = popupAlign_ == Popup_Right ? -std::numbers::pi / 2 : popupAlign_ == Popup_Top ? std::numbers::pi : 0;
  if (fancy) angle -= level * std::numbers::pi / 2;
  const float cx = (Area.Left + Area.Right) / 2.0f;
  // Right after a press the arrow sits lower by up to ScaleF(3.3) and moves back as pressFlash_
  // decays.
  const float cy = (Area.Top + Area.Bottom) / 2.0f + (fancy ? pressFlash_ * m.ScaleF(3.3f) : 0);
  // In a 20 x 40 area a vector style's arrow at rest is 13.2 wide and 6.6 high.
  const float hw = size / 2, hh = size / 4;
  // y grows downwards, so unrotated the third point is a tip at the bottom. An angle of -pi/2
  // takes it from (0, hh) to (hh, 0), pointing right.
  const float pts[3][2] = {{-hw, -hh}, {hw, -hh}, {0, hh}};
  const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
  r->ops->ResetPath(r);
  for (int i = 0; i < 3; ++i) {
    const float x = cx + pts[i][0] * c - pts[i][1] * s, y = cy + pts[i][0] * s + pts[i][1] * c;
    if (i == 0)
      r->ops->MoveTo(r, x, y);
    else
      r->ops->LineTo(r, x, y);
  }
  r->ops->ClosePath(r);
  // The rasterizer takes red-low colours with straight alpha.
  const uint32_t rgb = ((Color >> 16) & 255) | (Color & 0xFF00) | ((Color & 255) << 16);
  r->ops->SetFillColor(r, rgb | (Color & 0xFF000000u));
  r->ops->DrawPath(r, 0);
}

void TCustomQuickBtn::DrawCaption(TDIB& DIB, const TRect& Content, const TRect& G) {
  // The handler replaces the caption altogether. Nothing of the button is used here after it
  // returns.
  if (OnPaintCaption) {
    OnPaintCaption(this);
    return;
  }
  const vcl::String& text = Caption();
  if (text.empty() || options_.Contains(tbNoText)) return;
  TRect r{Content.Left + spacing_, Content.Top + spacing_, Content.Right - spacing_, Content.Bottom - spacing_};
  const bool hasGlyph = HasGlyph() && !G.IsEmpty();
  // With the bitmap alignments the text gets just the part beside, above or below the glyph; with
  // the others it may run across it.
  if (hasGlyph) {
    switch (textAlign_) {
      case ttaBitmapRight: r.Left = G.Right + spacing_; break;
      case ttaBitmapLeft: r.Right = G.Left - spacing_; break;
      case ttaBitmapTop: r.Bottom = G.Top - spacing_; break;
      case ttaBitmapBottom: r.Top = G.Bottom + spacing_; break;
      default: break;
    }
  }
  using namespace fontcache;
  uint32_t flags = rfSingleLine | (options_.Contains(tbTextMidEllipsis) ? rfEllipsisMiddle : rfEllipsisEnd);
  switch (textAlign_) {
    case ttaTopLeft: case ttaBottomLeft: case ttaLeft: case ttaBitmapRight: flags |= rfAlignLeft; break;
    case ttaTopRight: case ttaRight: case ttaBottomRight: case ttaBitmapLeft: flags |= rfAlignRight; break;
    default: flags |= rfAlignCenter; break;
  }
  // Filling the width replaces the horizontal alignment chosen above; the vertical one is added
  // separately.
  if (options_.Contains(tbTextFillWidth)) flags = (flags & ~rfAlignMask) | rfAlignFill;
  switch (textAlign_) {
    case ttaTopLeft: case ttaTop: case ttaTopRight: flags |= rfVertTop; break;
    case ttaBottomLeft: case ttaBottom: case ttaBottomRight: flags |= rfVertBottom; break;
    default:
      if (options_.Contains(tbTextCenterUpper))
        flags |= rfVertCenterUpper;
      else
        flags |= options_.Contains(tbTextCenterGlyph) ? rfVertCenterInk : rfVertCenter;
      break;
  }
  TQuickFont* font = QuickFont();
  const float level = Level();
  const uint32_t base = Rgb(colorShades_.Base);
  uint32_t color = Rgb(FontColor());
  // When down, the caption takes the button's colour, as the outline does; when up, both use the
  // font colour.
  if (style_ == FS_SoberOutlineSwitch && down_) color = Rgb(Color());
  if (style_ == FS_Pad || style_ == FS_TitleBar || style_ == FS_SoberOutlineColor ||
      style_ == FS_SoberOutlineTransparent || style_ == FS_SoberOutlineFill || style_ == FS_Pad2Color) {
    // These styles fade the caption from the font colour at level 0 to f at level 1. With
    // tbLightenCaption it starts at f and gets brighter by up to 32 instead.
    const uint32_t f = IsOutlineStyle(style_) ? Rgb(Color()) : (shapecolor::Brighten(Rgb(Color()), -68) & 0xFFFFFF);
    if (options_.Contains(tbLightenCaption))
      color = shapecolor::Brighten(f, static_cast<int>(std::lround(32 * level))) & 0xFFFFFF;
    else
      color = Mix(f, color, static_cast<int>(std::lround(256 * level)));
  }
  const bool disabled = !Enabled() || options_.Contains(tbShowDisabled);
  const TDispMetrics& m = *QuickCanvas()->DispMetrics;
  auto draw = [&](const TRect& at, uint32_t c, int opacity) {
    TQFRect q{double(at.Left), double(at.Top), double(at.Right), double(at.Bottom)};
    font->DrawText(DIB, text, opacity, shapecolor::ToDIB(c | 0xFF000000u), flags, q);
  };
  if (disabled) {
    if (style_ < FS_VectorTransparent && style_ != FS_Glass) {
      const double l = shapecolor::Luma16(base) / 4177920.0;
      // Classic styles show disabled text as engraved: a lighter copy shifted right and down by at
      // least a pixel, then the darker one on top. The order matters, since the second covers the
      // first where they overlap.
      const int dx = std::max(1, static_cast<int>(std::lround(m.Scale / 3))), dy = (m.LineWidth + 1) / 2;
      draw(r.Offset(dx, dy), shapecolor::Brighten(base, static_cast<int>(std::lround(60 * l))) & 0xFFFFFF, 272);
      draw(r, shapecolor::Brighten(base, -static_cast<int>(std::lround(96 * l))) & 0xFFFFFF, 272);
    } else {
      draw(r, color, 100);
    }
    return;
  }
  const bool highlight = (options_.Contains(tbHighlight) && (down_ || (hover_ && options_.Contains(tbOnOver)))) ||
                         (options_.Contains(tbDownArrow) && down_ && style_ != FS_Pad && style_ != FS_Pad2Color);
  // The weight of 352 pushes the text past the button's colour to its other side: a black caption
  // on a face of 160 becomes 160 x 352 / 256 = 220, lighter than the face. An extra colour other
  // than 0 is used in its place.
  if (highlight) {
    if (extraColor_ != 0 || (style_ != FS_Transparent && style_ != FS_VectorTransparent))
      color = extraColor_ != 0 ? Rgb(extraColor_) : Mix(Rgb(Color()), color, 352);
    else
      color = Mix(Rgb(Color()), color, 352);
  }
  draw(r, color, 272);
}

void TCustomQuickBtn::DrawButton(const TRect& Rect) {
  TDIB* dib = QuickCanvas()->DIB;
  if (!dib) return;
  const TDispMetrics& m = *QuickCanvas()->DispMetrics;
  TRect content = Rect;
  if (style_ < FS_VectorTransparent) {
    if (const int b = BorderWidth()) {
      // The border lies against the parent, so its light and dark come from the parent's colour,
      // not from the button's cached shades.
      const vcl::TColor back = Parent() ? Rgb(Parent()->Color()) : Rgb(Color());
      const TColorShades s = MakeColorShades(back, 86);
      const TDIBColor light = shapecolor::ToDIB(shapecolor::Opaque(s.Light)),
                      dark = shapecolor::ToDIB(shapecolor::Opaque(s.Dark));
      switch (BorderStyle()) {
        case bsRaised: dib->Bevel(content, light, 256, dark); break;
        case bsFlatSingle:
        case bsFlatDouble: dib->FrameRect(content, light, b); break;
        case bsBlack: dib->FrameRect(content, 0xFF000000u, b); break;
        default:
          // The default border looks sunken, dark at the top left; a two pixel border gets a black
          // line inside it.
          dib->Bevel(content, dark, 256, light);
          if (b > 1) dib->FrameRect({content.Left + 1, content.Top + 1, content.Right - 1, content.Bottom - 1}, 0xFF000000u);
          break;
      }
      content = {content.Left + b, content.Top + b, content.Right - b, content.Bottom - b};
    }
    PaintClassicFrame(style_, *dib, content, down_, colorShades_, &m);
    // This style is the picture alone: caption, arrow and pressed offset are left out.
    if (style_ == FS_Bitmap) {
      if (HasGlyph()) DrawGlyph(GlyphRect(content));
      return;
    }
  } else if (style_ != FS_VectorTransparent) {
    TShapeSpec spec = ShapeSpecFor(content);
    SyncedRasterizer(*dib);
    // The rectangle is read back from the specification after painting, so the content follows
    // what PaintShape left in it. With tbNoAutoMargins the content keeps the full area.
    PaintShape(spec, *dib);
    if (!options_.Contains(tbNoAutoMargins))
      content = {static_cast<int>(std::lround(spec.Left)), static_cast<int>(std::lround(spec.Top)),
                 static_cast<int>(std::lround(spec.Right)), static_cast<int>(std::lround(spec.Bottom))};
  }
  // The content moves down by half the line width, rounded up (1 for 1, 2 for 3), and in most
  // styles one pixel to the right. Frame and shape are already painted and stay put.
  if (options_.Contains(tbShowPressed) && down_) {
    const int dx = (style_ >= FS_VectorTransparent && style_ <= FS_PanelTab) ? 0 : 1;
    content = content.Offset(dx, (m.LineWidth + 1) / 2);
  }
  // The drop arrow's room comes off the content first.
  TRect arrow;
  const bool hasArrow = options_.Contains(tbDownArrow) && Enabled();
  // The room is taken even when the button is disabled and no arrow is drawn, so glyph and caption
  // do not shift when it is enabled again.
  if (options_.Contains(tbDownArrow)) {
    // Vector styles follow the caption's size; the classic ones have two fixed sizes.
    int size;
    if (IsVectorStyle(style_))
      size = std::max(m.ScaleFloor(9), static_cast<int>(std::lround(QuickFont()->Height() * 0.75)));
    else
      size = m.ScaleFloor(content.Height() >= m.ScaleFloor(20) ? 8 : 6);
    if (textAlign_ == ttaBitmapTop) {
      arrow = {content.Left, content.Bottom - size, content.Right, content.Bottom};
      content.Bottom -= size;
    } else {
      // Without caption and glyph the arrow goes right to the edge and the content is not
      // narrowed, as nothing shares the room with it.
      const int right = content.Right - (Caption().empty() && !HasGlyph() ? 0 : spacing_);
      arrow = {right - size, content.Top, right, content.Bottom};
      if (!Caption().empty() || HasGlyph()) content.Right = arrow.Left;
    }
  }
  const TRect glyph = HasGlyph() ? GlyphRect(content) : TRect{};
  if (HasGlyph()) DrawGlyph(glyph);
  if (hasArrow) {
    const bool effect = !options_.Contains(tbShowDisabled);
    // The arrow's alpha goes from 112 at rest to 244 at full effect and stays at 112 with
    // tbShowDisabled.
    const int alpha = 112 + (effect ? static_cast<int>(std::lround(132 * Level())) : 0);
    uint32_t c = Rgb(FontColor());
    // The same colour rule as for the highlighted caption, so arrow and text change together when
    // pressed.
    if (options_.Contains(tbDownArrow) && down_ && style_ != FS_Pad && style_ != FS_Pad2Color)
      c = extraColor_ != 0 ? Rgb(extraColor_) : Mix(Rgb(Color()), c, 352);
    DrawArrow(*dib, arrow, shapecolor::ToDIB(c) | static_cast<uint32_t>(std::min(alpha, 255)) << 24);
  }
  DrawCaption(*dib, content, glyph);
}

// ---- TQuickBtn --------------------------------------------------------------------------

VCL_DEFINE_CLASS(TQuickBtn)

void TQuickBtn::DeclareProperties(vcl::TClassDecl<TQuickBtn>& d) {
  d.Bool<&TQuickBtn::DownProp, &TQuickBtn::SetDownProp>("Down").Default(false);
  d.Bool<&TQuickBtn::StayDown, &TQuickBtn::SetStayDown>("StayDown").Stored(false);
  d.Enum<&TQuickBtn::PopupAlign, &TQuickBtn::SetPopupAlign>("PopupAlign", PopupAlignInfo).Default(Popup_Right);
  d.Enum<&TQuickBtn::PopupButton, &TQuickBtn::SetPopupButton>("PopupButton", vcl::MouseButtonInfo)
      .Default(vcl::mbRight);
  d.Event<&TQuickBtn::BeforePopup>("BeforePopup");
  d.Event<&TQuickBtn::OnGetText>("OnGetText");
  d.Event<&TQuickBtn::OnPaint>("OnPaint");
  d.Event<&TQuickBtn::OnPaintCaption>("OnPaintCaption");
  d.Event<&TControl::OnMouseDown>("OnMouseDown");
  d.Event<&TControl::OnMouseMove>("OnMouseMove");
  d.Event<&TControl::OnMouseUp>("OnMouseUp");
  vcl::props::Anchors(d);
}

void TQuickBtn::SetDown(bool Value) {
  TControlWatch self(this);
  // Kept to tell a real change from a repeated call. Work is skipped when the state is unchanged
  // and the selector's value already agrees with it; if only the value is out of step, it is still
  // brought in line.
  const bool was = Down();
  TCustomQuickBtn::SetDown(Value);
  if (!self.Alive() || (Down() == was && (Down() ? 1 : 0) == this->Value())) return;
  StoreValue(Down() ? 1 : 0);
  if (OnGetText) {
    // The handler gets the new state and a copy of the caption to edit, so one button can show a
    // different text for up and down. The copy outlives the button if the handler frees it.
    vcl::String c = Caption();
    OnGetText(this, Down(), c);
    if (self.Alive()) SetCaption(c);
  }
}

}  // namespace vantor
