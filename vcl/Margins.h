// Margins (outside a control, used when it is aligned with margins and by the
// toolkit's hot margins) and Padding (inside a windowed control, taken off the area
// its children are aligned in). Both tell their control of every change.
#pragma once

#include "vcl/Persistent.h"
#include "vcl/Types.h"

namespace vcl {

class TControl;

class TMargins : public TPersistent {
  VCL_DECLARE_CLASS(TMargins, TPersistent)
 public:
  explicit TMargins(TControl* control = nullptr, int initial = 3);

  int Left() const { return r_.Left; }
  int Top() const { return r_.Top; }
  int Right() const { return r_.Right; }
  int Bottom() const { return r_.Bottom; }
  void SetLeft(int v) { Set(v, r_.Top, r_.Right, r_.Bottom); }
  void SetTop(int v) { Set(r_.Left, v, r_.Right, r_.Bottom); }
  void SetRight(int v) { Set(r_.Left, r_.Top, v, r_.Bottom); }
  void SetBottom(int v) { Set(r_.Left, r_.Top, r_.Right, v); }
  void SetBounds(int l, int t, int r, int b) { Set(l, t, r, b); }
  TRect AsRect() const { return r_; }
  bool IsDefault() const { return r_ == TRect{initial_, initial_, initial_, initial_}; }

  TControl* Control() const { return control_; }
  TNotifyEvent OnChange;
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() const override;

 protected:
  virtual void Changed();

 private:
  void Set(int l, int t, int r, int b);
  TControl* control_;
  int initial_;
  TRect r_;
};

class TPadding : public TMargins {
  VCL_DECLARE_CLASS(TPadding, TMargins)
 public:
  explicit TPadding(TControl* control = nullptr) : TMargins(control, 0) {}
};

}  // namespace vcl
