/*
 * Holds the distances at a control's four edges and reports changes to them. Set compares all four
 * at once, so a change of several edges fires OnChange once and equal values do not fire it.
 */
#include "vcl/Margins.h"

#include "vcl/Controls.h"

namespace vcl {

VCL_DEFINE_CLASS(TMargins)
void TMargins::DeclareProperties(TClassDecl<TMargins>& d) {
  d.Int<&TMargins::Left, &TMargins::SetLeft>("Left").Default(3);
  d.Int<&TMargins::Top, &TMargins::SetTop>("Top").Default(3);
  d.Int<&TMargins::Right, &TMargins::SetRight>("Right").Default(3);
  d.Int<&TMargins::Bottom, &TMargins::SetBottom>("Bottom").Default(3);
}

VCL_DEFINE_CLASS(TPadding)
void TPadding::DeclareProperties(TClassDecl<TPadding>& d) {
  // Padding uses the accessors of TMargins; its defaults are 0 instead of 3.
  d.Int<&TMargins::Left, &TMargins::SetLeft>("Left").Default(0);
  d.Int<&TMargins::Top, &TMargins::SetTop>("Top").Default(0);
  d.Int<&TMargins::Right, &TMargins::SetRight>("Right").Default(0);
  d.Int<&TMargins::Bottom, &TMargins::SetBottom>("Bottom").Default(0);
}

TMargins::TMargins(TControl* control, int initial)
    : control_(control), initial_(initial), r_{initial, initial, initial, initial} {}

void TMargins::Set(int l, int t, int r, int b) {
  TRect n{l, t, r, b};
  if (n == r_) return;
  // Stored before the notification, so a handler reads the new values.
  r_ = n;
  Changed();
}

void TMargins::Changed() {
  if (OnChange) OnChange(this);
}

void TMargins::Assign(TPersistent* Source) {
  // Only the distances are copied; the control and OnChange stay this object's own.
  if (auto* m = dynamic_cast<TMargins*>(Source)) return Set(m->r_.Left, m->r_.Top, m->r_.Right, m->r_.Bottom);
  TPersistent::Assign(Source);
}

TPersistent* TMargins::GetOwner() const { return control_; }

}  // namespace vcl
