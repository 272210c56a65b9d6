// TNumBar: the scroller with whole-number properties. It publishes LineSize, PageSize,
// Min, Max, MoveMin, MoveMax and Position as 32-bit integers (read rounded, written
// through the real setters) and always works in whole numbers: its options always hold
// nbInteger and never nbCanSelect, whatever a program or a form file gives.
#pragma once

#include "toolkit/QuickScroller.h"

namespace vantor {

class TNumBar : public TQuickScroller {
  VCL_DECLARE_CLASS(TNumBar, TQuickScroller)
 public:
  explicit TNumBar(vcl::TComponent* AOwner);

  int32_t LineSizeInt() const { return Rounded(LineSize()); }
  void SetLineSizeInt(int32_t Value) { SetLineSize(Value); }
  int32_t PageSizeInt() const { return Rounded(PageSize()); }
  void SetPageSizeInt(int32_t Value) { SetPageSize(Value); }
  int32_t MinInt() const { return Rounded(Min()); }
  void SetMinInt(int32_t Value) { SetMin(Value); }
  int32_t MaxInt() const { return Rounded(Max()); }
  void SetMaxInt(int32_t Value) { SetMax(Value); }
  int32_t MoveMinInt() const { return Rounded(MoveMin()); }
  void SetMoveMinInt(int32_t Value) { SetMoveMin(Value); }
  int32_t MoveMaxInt() const { return Rounded(MoveMax()); }
  void SetMoveMaxInt(int32_t Value) { SetMoveMax(Value); }
  int32_t PositionInt() const { return Rounded(Position()); }
  void SetPositionInt(int32_t Value) { SetPosition(Value); }
  TNumBar* LinkedNumBar() const { return dynamic_cast<TNumBar*>(LinkedScroller()); }
  void SetLinkedNumBar(TNumBar* Value) { SetLinkedScroller(Value); }

  // The position the owner shows: DisplayValue rounded.
  int32_t ShownPosition() const { return Rounded(DisplayValue()); }

  void SetOptions(TNumBarOptions Value) override;

  // Nearest integer, ties to even, limited to the 32-bit range.
  static int32_t Rounded(double Value);
};

}  // namespace vantor
