#include "toolkit/CommonQuickControls.h"

#include <algorithm>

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

int32_t TCustomSelector::ClampValue(int32_t Value) const { return std::min(max_, std::max(min_, Value)); }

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
    valueLoaded_ = false;
    SetValueEx(loadedValue_, false);
  }
}

void TCustomSelector::SetDefaultValue(int32_t Value) { defaultValue_ = Value; }

void TCustomSelector::SetRange(int Index, int32_t Value) {
  if (Index == 0)
    min_ = Value;
  else
    max_ = Value;
  // In double: Max - Min may not fit 32 bits.
  const double span = double(max_) - double(min_);
  invRange_ = span > 0 ? 1.0 / span : 0.0;
}

void TCustomSelector::SetHighVisibility(THighVisibilityMode Value) { highVisibility_ = Value; }

bool TCustomSelector::StoreValue(int32_t Clamped) {
  if (Clamped == value_) return false;
  value_ = Clamped;
  return true;
}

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

void TCustomSelector::Reset() {
  if (!HasDefaultValue()) return;
  vcl::TControlWatch self(this);
  SetValueEx(defaultValue_, true);
  if (self.Alive()) NotifyRelease();
}

}  // namespace vantor
