/*
 * Ties the integer properties to the scroller's real-valued ones: reads pass through Rounded,
 * writes go to the inherited setters, and SetOptions forces whole-number mode on every change.
 */
#include "toolkit/Numb.h"

#include <cmath>

namespace vantor {

VCL_DEFINE_CLASS(TNumBar)

void TNumBar::DeclareProperties(vcl::TClassDecl<TNumBar>& d) {
  using C = TNumBar;
  d.Int<&C::LineSizeInt, &C::SetLineSizeInt>("LineSize").Default(1);
  d.Int<&C::PageSizeInt, &C::SetPageSizeInt>("PageSize").Default(10);
  d.Int<&C::MinInt, &C::SetMinInt>("Min").Default(0);
  d.Int<&C::MaxInt, &C::SetMaxInt>("Max").Default(100);
  d.Int<&C::MoveMinInt, &C::SetMoveMinInt>("MoveMin").template StoredIf<&C::IsMoveMinStored>();
  d.Int<&C::MoveMaxInt, &C::SetMoveMaxInt>("MoveMax").template StoredIf<&C::IsMoveMaxStored>();
  d.Int<&C::PositionInt, &C::SetPositionInt>("Position").Default(0);
  d.Set<&C::Options, &C::SetOptions>("Options", NumBarOptionInfo)
      .Default(TNumBarOptions{nbInteger, nbHideArrows, nbSlideKnob});
  d.Ref<&C::LinkedNumBar, &C::SetLinkedNumBar>("LinkedNumBar").Stored(false);
}

// While the base constructor runs, virtual calls do not reach this class, so the options are
// passed through the override once here.
TNumBar::TNumBar(vcl::TComponent* AOwner) : TQuickScroller(AOwner) { SetOptions(Options()); }

void TNumBar::SetOptions(TNumBarOptions Value) {
  Value.Include(nbInteger);
  Value.Exclude(nbCanSelect);
  TQuickScroller::SetOptions(Value);
}

// NaN gives 0. The limits are tested before the cast because converting an out-of-range double is
// undefined; 2.5 gives 2, 3e9 gives 2147483647.
int32_t TNumBar::Rounded(double Value) {
  if (!(Value == Value)) return 0;
  const double r = std::nearbyint(Value);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(r);
}

}  // namespace vantor
