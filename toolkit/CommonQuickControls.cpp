/*
 * Implements four pieces of a control library: the value logic of an abstract selector, a text
 * label, a decorative bevel and a windowed control that draws its own border. The selector leaves
 * the actual value change to SetValueEx and supplies clamping, change detection and notifications
 * that survive a handler destroying the control. The label turns its options into text flags once,
 * then measures with them, fits its bounds and records how far its ink may reach outside those
 * bounds. Label and bevel paint into a shared bitmap, whereas the bordered control answers
 * non-client window messages and draws with GDI. Its border width and its painting must agree,
 * since only the ring outside the client area gets painted.
 */
#include "toolkit/CommonQuickControls.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/BtnShapes.h"
#include "vcl/Colors.h"
#include "vcl/Menus.h"

namespace vantor {

namespace {
const char* const kHighVisibilityNames[] = {"HV_Off", "HV_Always", "HV_OnDown"};
}  // namespace

const vcl::TEnumInfo HighVisibilityModeInfo{"THighVisibilityMode", kHighVisibilityNames};

// ---- TCustomSelector ----------------------------------------------------------------

VCL_DEFINE_ABSTRACT_CLASS(TCustomSelector)

void TCustomSelector::DeclareProperties(vcl::TClassDecl<TCustomSelector>& d) {
  d.Enum<&TCustomSelector::HighVisibility, &TCustomSelector::SetHighVisibility>("HighVisibility",
                                                                                HighVisibilityModeInfo)
      .Default(HV_OnDown);
}

TCustomSelector::TCustomSelector(vcl::TComponent* AOwner) : TQuickGraphicControl(AOwner) {}

// The upper bound is applied last, so an inverted range yields max_ instead of undefined behaviour
// as with std::clamp: with min 10 and max 5, the value 7 becomes 10 and then 5. SetRange sets one
// bound at a time, so such a state can occur in passing.
int32_t TCustomSelector::ClampValue(int32_t Value) const { return std::min(max_, std::max(min_, Value)); }

// During loading the raw value is kept as well, because the range properties may be read after it.
// A value of 500 read before a maximum of 1000 would otherwise be lost to clamping against the
// earlier maximum; Loaded applies it again.
void TCustomSelector::SetValue(int32_t Value) {
  if (IsLoading()) {
    valueLoaded_ = true;
    loadedValue_ = Value;
  }
  SetValueEx(Value, false);
}

void TCustomSelector::Loaded() {
  TQuickGraphicControl::Loaded();
  if (valueLoaded_) {
    // Cleared before the replay, so the stored value is applied once even if Loaded runs again.
    valueLoaded_ = false;
    SetValueEx(loadedValue_, false);
  }
}

void TCustomSelector::SetDefaultValue(int32_t Value) { defaultValue_ = Value; }

// Index 0 sets the minimum, any other index the maximum. The current value is not clamped again
// here.
void TCustomSelector::SetRange(int Index, int32_t Value) {
  if (Index == 0)
    min_ = Value;
  else
    max_ = Value;
  // In double: Max - Min may not fit 32 bits.
  const double span = double(max_) - double(min_);
  // The reciprocal lets a position be found by multiplication: a range of 0 to 200 gives 0.005. An
  // empty or inverted range gives 0, so there is no division by zero and such a product is 0.
  invRange_ = span > 0 ? 1.0 / span : 0.0;
}

void TCustomSelector::SetHighVisibility(THighVisibilityMode Value) { highVisibility_ = Value; }

// Expects a value that has already been through ClampValue. The result tells the caller whether
// anything changed; redrawing and notifying are left to it.
bool TCustomSelector::StoreValue(int32_t Clamped) {
  if (Clamped == value_) return false;
  value_ = Clamped;
  return true;
}

// Returns false when the handler destroyed this control, after which the caller must not touch any
// member. The watch has to exist before the handler runs, as nothing could be asked of a dead
// object afterwards.
bool TCustomSelector::NotifyChange() {
  if (!OnChange) return true;
  vcl::TControlWatch self(this);
  OnChange(this);
  return self.Alive();
}

bool TCustomSelector::NotifyRelease() {
  if (!OnRelease) return true;
  vcl::TControlWatch self(this);
  OnRelease(this);
  return self.Alive();
}

// The release notification follows even if the default equals the current value. Setting the value
// may end this object's life, hence the check before NotifyRelease; nothing is touched after that,
// so its result can be dropped.
void TCustomSelector::Reset() {
  if (!HasDefaultValue()) return;
  vcl::TControlWatch self(this);
  SetValueEx(defaultValue_, true);
  if (self.Alive()) NotifyRelease();
}


// ---- Colours ----------------------------------------------------------------------------

namespace {

// A framework colour (system colours resolved) as an opaque bitmap pixel.
TDIBColor OpaquePixel(vcl::TColor Color) {
  // Framework colours hold red in the lowest byte and bitmap pixels hold blue there, so the outer
  // channels swap: 0x00332211 becomes 0xFF112233.
  const uint32_t c = static_cast<uint32_t>(vcl::ColorToRGB(Color));
  return 0xFF000000u | (c & 255) << 16 | (c & 0xFF00) | (c >> 16 & 255);
}

// Adds N to each colour channel and keeps alpha; a negative N darkens. Channels saturate
// separately, so 0xFF10F080 with N = 32 gives 0xFF30FFA0, which can shift the hue near the limits.
TDIBColor BrightenPixel(TDIBColor C, int N) {
  auto ch = [&](int shift) { return static_cast<uint32_t>(std::clamp(int(C >> shift & 255) + N, 0, 255)) << shift; };
  return (C & 0xFF000000u) | ch(16) | ch(8) | ch(0);
}

}  // namespace

// ---- TQuickLabel ------------------------------------------------------------------------

namespace {
const char* const kLabelStyleNames[] = {"QL_Square", "QL_Rounded", "QL_RoundedTop", "QL_RoundedBottom",
                                        "QL_RoundedSubtle"};
const char* const kLabelOptionNames[] = {
    "loAutoSize",    "loAutoWidth", "loKeepInside", "loVCenter",      "loVCenterUpper",
    "loWordWrap",    "loEndEllipsis", "loPathEllipsis", "loTransparent", "loNoFlicker",
    "loNoClicks",    "loShowDisabled", "loNoMoveUp",  "loHCenter"};

// A layout rectangle open far enough that nothing is cut or wrapped by it.
constexpr double kOpen = 1048576;
// Measuring: no prefix underline, the union of the laid-out lines and the ink.
constexpr uint32_t kMeasureFlags = fontcache::rfNoPrefix | fontcache::rfMeasureLayout | fontcache::rfMeasureInk;
}  // namespace

const vcl::TEnumInfo QuickLabelStyleInfo{"TQuickLabelStyle", kLabelStyleNames};
const vcl::TEnumInfo QuickLabelOptionInfo{"TQuickLabelOption", kLabelOptionNames};

VCL_DEFINE_CLASS(TQuickLabel)

void TQuickLabel::DeclareProperties(vcl::TClassDecl<TQuickLabel>& d) {
  d.Enum<&TQuickLabel::Style, &TQuickLabel::SetStyle>("Style", QuickLabelStyleInfo).Default(QL_Square);
  d.Enum<&TQuickLabel::Alignment, &TQuickLabel::SetAlignment>("Alignment", vcl::AlignmentInfo)
      .Default(vcl::taLeftJustify);
  d.Enum<&TQuickLabel::Layout, &TQuickLabel::SetLayout>("Layout", vcl::TextLayoutInfo).Default(vcl::tlTop);
  d.Set<&TQuickLabel::Options, &TQuickLabel::SetOptions>("Options", QuickLabelOptionInfo);  // always stored
  d.Object<&TQuickLabel::PublishedFont>("QuickFont").StoredIf<&TQuickLabel::IsQuickFontStored>();
  vcl::props::Align(d);
  vcl::props::Caption(d);
  vcl::props::Color(d, vcl::clBtnFace);
  vcl::props::Enabled(d);
  vcl::props::ParentColor(d, false);
  vcl::props::ParentFont(d);
  vcl::props::ParentShowHint(d);
  vcl::props::PopupMenu(d);
  vcl::props::ShowHint(d);
  vcl::props::Visible(d);
  vcl::props::MouseEvents(d);
  vcl::props::Anchors(d);
  d.Event<&TControl::OnMouseActivate>("OnMouseActivate");
}

TQuickLabel::TQuickLabel(vcl::TComponent* AOwner) : TQuickGraphicControl(AOwner) {
  QuickFont();
  SetQuickFlags(QuickFlags | qfNoFlicker);
  SetColor(vcl::clBtnFace);
  SetBounds(Left(), Top(), 64, 16);
  // Applies the initial options through the setter so that the text flags, transparency and
  // solidity derived from them agree with options_ from the start.
  SetOptions(options_);
}

// The style affects only the background shape, so a repaint is enough and the text need not be
// measured again.
void TQuickLabel::SetStyle(TQuickLabelStyle Value) {
  if (Value == style_) return;
  style_ = Value;
  Invalidate();
}

void TQuickLabel::SetLayout(vcl::TTextLayout Value) {
  if (Value == layout_) return;
  layout_ = Value;
  Invalidate();
}

void TQuickLabel::SetAlignment(vcl::TAlignment Value) {
  if (Value == alignment_) return;
  alignment_ = Value;
  // The alignment is part of textFlags_, so the flags must be rebuilt. While loHCenter is set,
  // this call turns the alignment straight back to centred.
  SetOptions(options_);
}

// Derives everything that depends on the options or the alignment. There is no early exit for an
// equal value, because the constructor and SetAlignment pass the current options just to have the
// derived state rebuilt.
void TQuickLabel::SetOptions(TQuickLabelOptions Value) {
  options_ = Value;
  SetQuickFlags(Value.Contains(loTransparent) ? QuickFlags | qfTransparent : QuickFlags & ~qfTransparent);
  SetSolid(!Value.Contains(loNoClicks));
  // Overwrites the alignment itself, so removing loHCenter later leaves the label centred until
  // SetAlignment is called.
  if (Value.Contains(loHCenter)) alignment_ = vcl::taCenter;

  uint32_t f = fontcache::rfNoPrefix;
  if (alignment_ == vcl::taRightJustify) f |= fontcache::rfAlignRight;
  if (alignment_ == vcl::taCenter) f |= fontcache::rfAlignCenter;
  if (Value.Contains(loWordWrap)) f |= fontcache::rfWordWrap;
  if (Value.Contains(loEndEllipsis)) f |= fontcache::rfEllipsisEnd;
  if (Value.Contains(loPathEllipsis)) f |= fontcache::rfPathEllipsis;
  // The upper variant wins when both vertical centring options are set.
  if (Value.Contains(loVCenterUpper))
    f |= fontcache::rfVertCenterUpper;
  else if (Value.Contains(loVCenter))
    f |= fontcache::rfVertCenter;
  // Centred text never gets this flag. The measuring code takes the bit from textFlags_, so
  // measuring and drawing follow the same rule.
  if (Value.Contains(loKeepInside) && alignment_ != vcl::taCenter) f |= fontcache::rfKeepInside;
  textFlags_ = f;
  Invalidate();
  AdjustBounds();
}

// AdjustBounds does not resize while the label is loading, so the fit is made up for here, once
// caption, font and options are all known.
void TQuickLabel::Loaded() {
  TQuickGraphicControl::Loaded();
  AdjustBounds();
}

void TQuickLabel::Resize() {
  TQuickGraphicControl::Resize();
  // Only the paint area is recomputed. Calling AdjustBounds here would set the bounds from within
  // a change of bounds.
  UpdateOutsideRect();
}

void TQuickLabel::ChangeScale(int M, int D) {
  const TQuickLabelOptions saved = options_;
  // Auto sizing is switched off while the inherited code scales bounds and font, so intermediate
  // states do not trigger a fit. The field is written directly because SetOptions would itself
  // call AdjustBounds; one fit follows when the options are back.
  options_ -= TQuickLabelOptions{loAutoSize, loAutoWidth};
  TQuickGraphicControl::ChangeScale(M, D);
  options_ = saved;
  AdjustBounds();
}

void TQuickLabel::Dispatch(TMessage& m) {
  // The inherited handling goes first so that measuring sees the new caption or font. The font
  // check covers messages that arrive before the label has a font.
  TQuickGraphicControl::Dispatch(m);
  if ((m.Msg == vcl::CM_TEXTCHANGED || m.Msg == vcl::CM_FONTCHANGED) && HasQuickFont()) {
    Invalidate();
    AdjustBounds();
  }
}

// Fits the bounds to the caption while keeping the edge or centre that the alignment names. When
// no fit is possible or wanted, the paint area is still brought up to date, since it also depends
// on the caption and options.
void TQuickLabel::AdjustBounds() {
  if (IsLoading() || !HasQuickFont() || QuickFont()->Name().empty() || !AutoSizes()) {
    UpdateOutsideRect();
    return;
  }
  int w = 0, h = 0;
  // Of the text flags only keep-inside is passed on, so word wrap and ellipses do not affect the
  // result: the size is that of the whole caption, unwrapped.
  QuickFont()->TextExtent(Caption(), (textFlags_ & fontcache::rfKeepInside) + kMeasureFlags, w, h);
  if (!options_.Contains(loAutoSize)) h = Height();
  if (options_.Contains(loShowDisabled)) h += 1;
  int left = Left();
  // Keeps the right edge in place: left 10 and width 64 with a new width of 100 give left -26, and
  // both versions end at 74.
  if (alignment_ == vcl::taRightJustify) left = Left() + Width() - w;
  // Keeps the centre: from left 10 and width 64, a new width of 100 gives left -8. With odd
  // differences the extra pixel falls on the right, so width 67 gives left 9.
  if (alignment_ == vcl::taCenter) left = Left() - (w - Width()) / 2;  // truncated towards zero
  if (left != Left() || w != Width() || h != Height()) SetBoundsKeepAnchors(this, left, Top(), w, h);
  // Needed even if the bounds stayed the same, because a different caption of equal size can have
  // different ink.
  UpdateOutsideRect();
}

// Computes the area, relative to the label, that painting may touch. It can exceed the bounds, as
// glyph ink may overhang its line box and a label that sizes itself draws with an open side.
void TQuickLabel::UpdateOutsideRect() {
  const int w = Width(), h = Height();
  TRect r(0, 0, w, h);
  const vcl::String caption = Caption();
  if (AutoSizes() && !caption.empty() && HasQuickFont()) {
    // Measuring lays text out from the rectangle's top-left; the alignment's own shift
    // of the line boxes is applied here: the label grows both ways when centred, to the
    // left when right-aligned, and downwards unless centred vertically.
    const uint32_t base = textFlags_ & fontcache::rfKeepInside;
    // Two measurements are taken because alignment works on the line boxes alone, whereas the area
    // to repaint must also hold the ink. Both start from the open rectangle and are narrowed by
    // MeasureRect.
    TQFRect lines{0, 0, kOpen, kOpen}, all = lines;
    QuickFont()->MeasureRect(caption, base | fontcache::rfNoPrefix | fontcache::rfMeasureLayout, lines);
    QuickFont()->MeasureRect(caption, base | kMeasureFlags, all);
    const double lw = lines.Right - lines.Left, lh = lines.Bottom - lines.Top;
    double dx = 0, dy = 0;
    // A caption wider than the label gives a negative shift: width 64 and a line of 100 start at
    // -18, so the overhang is equal on both sides.
    if (alignment_ == vcl::taCenter) dx = (w - lw) / 2;
    if (alignment_ == vcl::taRightJustify) dx = w - lw;
    const bool vcentre = options_.Contains(loVCenter) || options_.Contains(loVCenterUpper);
    if (vcentre) dy = (h - lh) / 2;
    r = TRect(int(std::floor(all.Left + dx)), int(std::floor(all.Top + dy)) - (vcentre ? 1 : 0),
              int(std::ceil(all.Right + dx)), int(std::ceil(all.Bottom + dy)) + (vcentre ? 1 : 0));
    if (options_.Contains(loShowDisabled)) r.Bottom += 1;
  } else {
    r.Left -= 1, r.Right += 1;
  }
  // An opaque label also fills its whole background, so its bounds belong to the area even where
  // the text is smaller.
  if (!options_.Contains(loTransparent)) r = Union(r, TRect(0, 0, w, h));
  if (r == outsideRect_) return;
  Invalidate();  // the old area
  outsideRect_ = r;
  Invalidate();
  if (Parent()) InvalidatePaintList(Parent());
}

void TQuickLabel::Paint() {
  TDIB* dib = QuickCanvas()->DIB;
  if (!dib) return;
  const int w = Width(), h = Height();
  const TDIBColor back = OpaquePixel(Color());
  if (!options_.Contains(loTransparent)) {
    // Corner radii are multiples of the display's line width, so they grow with the density: a
    // factor of 4 gives radius 4 at a line width of 1 and 8 at 2.
    const int u = QuickCanvas()->DispMetrics->LineWidth;
    const TRect r(0, 0, w, h);
    switch (style_) {
      case QL_Square: dib->FillRect(r, back); break;
      case QL_Rounded: dib->FillRoundRect(r, 4 * u, back, 256, true, true, true, true); break;
      case QL_RoundedTop: dib->FillRoundRect(r, 4 * u, back, 256, true, true, false, false); break;
      case QL_RoundedBottom: dib->FillRoundRect(r, 4 * u, back, 256, false, false, true, true); break;
      case QL_RoundedSubtle: dib->FillRoundRect(r, 2 * u, back, 256, true, true, true, true); break;
    }
  }
  const vcl::String caption = Caption();
  if (caption.empty()) return;
  double left = 0, top = 0, right = w, bottom = h;
  // The side the text runs towards is opened, so a fitted width that is slightly too small cannot
  // cut or wrap it. Centred text keeps both edges because its position is computed from them.
  if (AutoSizes()) {
    if (alignment_ == vcl::taRightJustify) left = -kOpen;
    if (alignment_ == vcl::taLeftJustify) right = kOpen;
  }
  // Makes room for the lighter copy, which is drawn one pixel lower: the caption's rectangle
  // starts at -1 and the copy's at 0. With loNoMoveUp they start at 0 and 1.
  if (options_.Contains(loShowDisabled)) {
    bottom -= 1;
    if (!options_.Contains(loNoMoveUp)) top -= 1;
  }
  TQFRect text{left + TextOffsetX, top, right + TextOffsetX, bottom};
  TQuickFont* font = QuickFont();
  if (options_.Contains(loShowDisabled)) {
    // Engraved: a lighter copy below and right, the caption itself darker than the ground.
    const double l = (0.299 * (back >> 16 & 255) + 0.587 * (back >> 8 & 255) + 0.114 * (back & 255)) / 256.0;
    TQFRect light{text.Left + 2.0 / 3.0, text.Top + 1, text.Right + 2.0 / 3.0, text.Bottom + 1};
    // The contrast scales with the luminance of the ground. A grey of 240 gives l = 0.9375, so the
    // copy is raised by 56 and saturates at 255, while the caption drops by 81 to 159. The light
    // copy must come first, or it would cover the caption.
    font->DrawText(*dib, caption, 256, BrightenPixel(back, int(std::lround(60 * l))), textFlags_, light);
    font->DrawText(*dib, caption, TextWeight, BrightenPixel(back, -int(std::lround(86 * l))), textFlags_, text);
  } else {
    font->DrawText(*dib, caption, TextWeight, OpaquePixel(font->Color()), textFlags_, text);
  }
}

// ---- TVectorBevel -----------------------------------------------------------------------

namespace {
const char* const kBevelStyleNames[] = {
    "VB_Single",           "VB_OpaqueSingle",        "VB_Plain",          "VB_ShadowSplit_Up",
    "VB_ShadowSplit_Down", "VB_PlainRounded",        "VB_OpaqueDouble",   "VB_OpaqueDoubleRounded",
    "VB_OpaqueSingleRounded", "VB_PlainRoundedTop", "VB_PlainRoundedBottom", "VB_PlainRoundedGradient"};
}  // namespace

const vcl::TEnumInfo VectorBevelStyleInfo{"TVectorBevelStyle", kBevelStyleNames};

VCL_DEFINE_CLASS(TVectorBevel)

void TVectorBevel::DeclareProperties(vcl::TClassDecl<TVectorBevel>& d) {
  d.Enum<&TVectorBevel::Style, &TVectorBevel::SetStyle>("Style", VectorBevelStyleInfo).Default(VB_OpaqueSingle);
  vcl::props::Enabled(d);
  vcl::props::Align(d);
  vcl::props::ParentShowHint(d);
  vcl::props::ShowHint(d);
  vcl::props::Visible(d);
  vcl::props::Color(d, vcl::clBtnFace);
  vcl::props::Anchors(d);
}

TVectorBevel::TVectorBevel(vcl::TComponent* AOwner) : TQuickGraphicControl(AOwner) {
  SetColor(vcl::clBtnFace);
  // Most styles leave part of the rectangle unpainted, so what lies behind must show through.
  // Being non-solid is the same setting that loNoClicks gives a label.
  SetQuickFlags(QuickFlags | qfTransparent | qfNoFlicker);
  SetSolid(false);
}

void TVectorBevel::SetStyle(TVectorBevelStyle Value) {
  if (Value == style_) return;
  style_ = Value;
  Invalidate();
}

void TVectorBevel::Paint() {
  TDIB* dib = QuickCanvas()->DIB;
  if (!dib) return;
  const TRect r(0, 0, Width(), Height());
  const TDIBColor c = OpaquePixel(Color());
  const int u = QuickCanvas()->DispMetrics->LineWidth;
  switch (style_) {
    case VB_Single: break;
    case VB_OpaqueSingle: dib->FrameRect(r, c, u); break;
    case VB_Plain: dib->FillRect(r, c); break;
    // The "up" form puts its line on the bottom row with the shadow above it; the "down" form
    // mirrors this.
    case VB_ShadowSplit_Up: PaintSplit(*dib, c, true); break;
    case VB_ShadowSplit_Down: PaintSplit(*dib, c, false); break;
    case VB_PlainRounded: dib->FillRoundRect(r, 4 * u, c, 256, true, true, true, true); break;
    case VB_OpaqueDouble: dib->FrameRect(r, c, 2 * u); break;
    case VB_OpaqueDoubleRounded: dib->FrameRoundRect(r, 5 * u, c, 256, 3 * u, true, true, true, true); break;
    case VB_OpaqueSingleRounded: dib->FrameRoundRect(r, 3 * u, c, 256, u, true, true, true, true); break;
    case VB_PlainRoundedTop: dib->FillRoundRect(r, 4 * u, c, 256, true, true, false, false); break;
    case VB_PlainRoundedBottom: dib->FillRoundRect(r, 4 * u, c, 256, false, false, true, true); break;
    case VB_PlainRoundedGradient:
      dib->FillRoundRectGradient(r, 4 * u, c, 256, BrightenPixel(c, -16), true, true, true, true);
      break;
  }
}

// A line on the bottom (or top) row that fades towards both ends, and a soft shadow over
// the rest: one elliptical glow clipped twice.
void TVectorBevel::PaintSplit(TDIB& DIB, TDIBColor C, bool LineAtBottom) {
  const int w = Width(), h = Height();
  if (w <= 0 || h <= 0) return;
  // At least 1, so that a bevel one pixel wide does not divide by zero below. A size of 200 by 50
  // gives a half width of 100 and a vertical scale of 0.5.
  const int hw = std::max(w / 2, 1);
  const float yScale = float(h) / float(hw);
  const int row = LineAtBottom ? h - 1 : 0;
  const TRect line(0, row, w, row + 1);
  const TRect shadow = LineAtBottom ? TRect(0, 0, w, h - 1) : TRect(0, 1, w, h);
  const TRect saved = DIB.GetClipRect();
  for (const auto& [area, curve] : {std::pair{line, 1.0f}, std::pair{shadow, 5.0f}}) {
    if (DIB.IntersectClipRect(area))
      DIB.FillEllipseGlow(C, float(hw), float(row), float(hw), yScale, 1.0f / 3.0f, curve);
    // Restored after each pass, also when the intersection was empty. The line and shadow areas do
    // not overlap, so without this the second pass would have nothing left to draw in.
    DIB.SetClipRect(saved);
  }
}

// ---- TQuickBorderedControl --------------------------------------------------------------

namespace {
const char* const kBorderStyleNames[] = {
    "bsNone",         "bsUnknown",         "bsRaised",       "bsRounded",      "bsBlack",
    "bsSingle",       "bsFlatSingle",      "bsOpaqueSingle", "bsMiterSingle",  "bsOpaqueMiterSingle",
    "bsColorSingle",  "bsColorMiterSingle", "bsRoomSingle",  "bsDouble",       "bsFlatDouble",
    "bsOpaqueDouble", "bsMiterDouble",     "bsColorDouble",  "bsOutlineDouble", "bsOpaqueDoubleAlt"};
}  // namespace

const vcl::TEnumInfo QuickBorderStyleInfo{"TQuickBorderStyle", kBorderStyleNames};

// Relies on the order of the enumerators: up to bsRaised there is no border, from there to just
// before bsDouble one pixel, and from bsDouble on two. A new style must be placed in the matching
// group.
int QuickBorderWidth(TQuickBorderStyle Style) {
  if (Style <= bsRaised) return 0;
  return Style < bsDouble ? 1 : 2;
}

VCL_DEFINE_CLASS(TQuickBorderedControl)

void TQuickBorderedControl::DeclareProperties(vcl::TClassDecl<TQuickBorderedControl>& d) {
  // Always stored: a descendant may start with another border.
  d.Enum<&TQuickBorderedControl::BorderStyle, &TQuickBorderedControl::SetBorderStyle>("BorderStyle",
                                                                                      QuickBorderStyleInfo);
  d.Int<&TQuickBorderedControl::BevelDepth, &TQuickBorderedControl::SetBevelDepth>("BevelDepth").Default(86);
}

TQuickBorderedControl::TQuickBorderedControl(vcl::TComponent* AOwner) : TExtraQuickCustomControl(AOwner) {
  UpdateBorderColors();
}

// The non-client handlers in Dispatch ask this first and fall through to the inherited code when
// it is false. The offset is required by FindPaintRoot but not used here.
bool TQuickBorderedControl::HasOwnBorder() const {
  if (borderStyle_ == bsNone) return false;
  // A window that a root paints is drawn whole by the root: no non-client area.
  vcl::TPoint offset;
  TWinControl* root = FindPaintRoot(const_cast<TQuickBorderedControl*>(this), offset);
  return root == nullptr || root == this;
}

void TQuickBorderedControl::SetBorderStyle(TQuickBorderStyle Value) {
  if (Value == borderStyle_) return;
  borderStyle_ = Value;
  // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE although the size is unchanged, so the
  // client area adopts the new border width. Without a handle nothing is needed, as the
  // calculation happens when the window is created.
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TQuickBorderedControl::SetBevelDepth(int Value) {
  bevelDepth_ = Value;
  UpdateBorderColors();
  // Only the colours change, not the width, so the frame is repainted without being recalculated.
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// The shades come from the parent's colour, since the border meets the parent's surface. Without a
// parent, as during construction, the control's own colour serves.
void TQuickBorderedControl::UpdateBorderColors() {
  const vcl::TColor base = Parent() ? vcl::ColorToRGB(Parent()->Color()) : vcl::ColorToRGB(Color());
  borderColors_ = MakeColorShades(base, bevelDepth_);
}

void TQuickBorderedControl::GetInnerRect(TRect& Rect) { Rect = GetClientRect(); }

void TQuickBorderedControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_NCCALCSIZE:
      if (HasOwnBorder()) {
        const int b = QuickBorderWidth(borderStyle_);
        auto* r = reinterpret_cast<RECT*>(m.LParam);  // the first rectangle in both forms
        r->left += b, r->top += b, r->right -= b, r->bottom -= b;
        // Windows smaller than their borders get an empty client area, not an inverted one: a
        // width of 3 with a 2-pixel border gives left 2 and right 1, and right is then raised to
        // 2.
        if (r->right < r->left) r->right = r->left;
        if (r->bottom < r->top) r->bottom = r->top;
        m.Result = 0;
        return;
      }
      break;
    case WM_NCHITTEST:
      if (HasOwnBorder()) {
        // The border counts as client area too, so mouse input there arrives as ordinary client
        // messages, with coordinates that can be negative or lie beyond the client size.
        m.Result = HTCLIENT;
        return;
      }
      break;
    case WM_NCPAINT:
      if (HasOwnBorder()) {
        // A WParam of 1 stands for the whole frame and is not a region handle, so it is passed on
        // as null, meaning no restriction.
        PaintBorder(m.WParam > 1 ? reinterpret_cast<HRGN>(m.WParam) : nullptr);
        m.Result = 0;
        return;
      }
      break;
    case vcl::CM_PARENTCOLORCHANGED:
      // Unlike the non-client cases this one continues to the inherited handler, which must still
      // see the message.
      UpdateBorderColors();
      if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
      break;
    default: break;
  }
  TExtraQuickCustomControl::Dispatch(m);
}

void TQuickBorderedControl::PaintBorder(HRGN Update) {
  RECT wr, cr;
  GetWindowRect(Handle(), &wr);
  ::GetClientRect(Handle(), &cr);
  POINT origin{0, 0};
  ::ClientToScreen(Handle(), &origin);
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;
  // The ring between the window and the client rectangle, in window coordinates.
  HRGN ring = CreateRectRgn(0, 0, w, h);
  // The client rectangle is shifted into window coordinates. In a window of 100 by 40 with a
  // 2-pixel border it runs from 2,2 to 98,38, and subtracting it leaves a ring 2 pixels wide.
  HRGN client = CreateRectRgn(origin.x - wr.left, origin.y - wr.top, origin.x - wr.left + cr.right,
                              origin.y - wr.top + cr.bottom);
  CombineRgn(ring, ring, client, RGN_DIFF);
  DeleteObject(client);
  if (Update) {
    // The update region is in screen coordinates.
    HRGN u = CreateRectRgn(0, 0, 0, 0);
    // Works on a copy, because the region passed with the message must not be moved.
    CombineRgn(u, Update, nullptr, RGN_COPY);
    OffsetRgn(u, -wr.left, -wr.top);
    const int kind = CombineRgn(ring, ring, u, RGN_AND);
    DeleteObject(u);
    if (kind == NULLREGION || kind == ERROR) {
      DeleteObject(ring);
      return;
    }
  }
  HDC dc = GetWindowDC(Handle());
  if (!dc) {
    DeleteObject(ring);
    return;
  }
  // A window DC also covers the client area, so this clip keeps the fills off the contents.
  // SelectClipRgn copies the region, which is why the handle can be deleted straight away.
  SelectClipRgn(dc, ring);
  DeleteObject(ring);

  const TColorShades& s = borderColors_;
  auto rgb = [](vcl::TColor c) { return static_cast<COLORREF>(c & 0xFFFFFF); };
  auto fill = [&](int l, int t, int r, int b, COLORREF c) {
    RECT rc{l, t, r, b};
    HBRUSH br = CreateSolidBrush(c);
    FillRect(dc, &rc, br);
    DeleteObject(br);
  };
  // One-pixel lines on the outer edge: top and left, then bottom and right.
  auto edges = [&](COLORREF topLeft, COLORREF bottomRight) {
    // The lines overlap in the corners, and the later bottom and right lines win at the bottom
    // left and top right. Corner pixels must therefore be filled after this call.
    fill(0, 0, w, 1, topLeft);
    fill(0, 0, 1, h, topLeft);
    fill(0, h - 1, w, h, bottomRight);
    fill(w - 1, 0, w, h, bottomRight);
  };
  auto frame = [&](int inset, COLORREF c) {
    fill(inset, inset, w - inset, inset + 1, c);
    fill(inset, h - inset - 1, w - inset, h - inset, c);
    fill(inset, inset, inset + 1, h - inset, c);
    fill(w - inset - 1, inset, w - inset, h - inset, c);
  };
  // The corner where the two lit edges meet is brighter still: a shade amount of 20 raises the
  // base colour by 35.
  const COLORREF corner = rgb(static_cast<vcl::TColor>(shapecolor::Brighten(s.Base, int(std::lround(1.75 * s.ShadeAmount)))));
  switch (borderStyle_) {
    case bsRaised:
      edges(rgb(s.Light), rgb(s.Dark));
      fill(0, 0, 1, 1, corner);
      break;
    case bsSingle:
    case bsDouble:
      // Dark at the top left and light at the bottom right makes the control look sunken; the
      // bright corner moves to the bottom right accordingly.
      edges(rgb(s.Dark), rgb(s.Light));
      fill(w - 1, h - 1, w, h, corner);
      break;
    case bsFlatSingle:
    case bsFlatDouble: edges(rgb(s.Light), rgb(s.Light)); break;
    case bsBlack: frame(0, 0); break;
    default: break;
  }
  // The second pixel of these two double borders is a black frame just inside the outer lines,
  // drawn at inset 1.
  if (borderStyle_ == bsDouble || borderStyle_ == bsFlatDouble) frame(1, 0);
  ReleaseDC(Handle(), dc);
}

}  // namespace vantor
