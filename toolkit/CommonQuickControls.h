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
