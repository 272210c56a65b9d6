// TBaseGlassForm: the base of the toolkit's translucent popup windows (the popup menu
// windows derive from it). A child vector form whose picture carries one overall
// opacity, Alpha, multiplied into every channel of the window's bitmap after painting.
//
// Per-pixel alpha: a top-level glass form on a system with layered windows is one; on
// every paint message it paints the whole window into a bitmap of the window's size that
// it keeps (WindowDIB) and hands that to the window system with the layered-window
// update, premultiplied alpha and all. (Whole, since a scroll of a layered window moves
// none of its pixels; the update hands over the whole bitmap anyway.) Elsewhere (a child window, or no layered windows) it paints like any
// toolkit form and the window system ignores the alpha. The desktop window manager's
// glass frame (a sheet of glass once a popup asks for it) is an extra where the system
// composites; nothing depends on it.
//
// Everything runs on the thread that owns the window.
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/WPControl.h"

namespace vantor {

class TBaseGlassForm : public TChildVectorForm {
  VCL_DECLARE_CLASS(TBaseGlassForm, TChildVectorForm)
 public:
  explicit TBaseGlassForm(vcl::TComponent* AOwner);
  ~TBaseGlassForm() override;

  uint8_t Alpha = 255;
  float AlphaF = 1.0f;  // Alpha / 255
  // Stores both and repaints the window.
  void SetAlpha(int A);

  // The opaque activity colour over the paint rectangle, OnPaint, then the opacity.
  void Paint() override;

  // True while the window's pixels reach the screen through the layered-window update.
  bool Layered() const { return layered_; }
  // The window's picture as last handed to the window system (the window's size,
  // premultiplied); null until a layered window first paints.
  TDIB* WindowDIB() const { return windowDIB_.get(); }
  // Paints the whole window into its picture and hands it over now (a layered window
  // does it by itself on every paint message).
  void UpdateLayered();

 protected:
  void CreateWindowHandle(const vcl::TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;

 private:
  bool layeredWanted() const;
  void PresentLayered(const TRect& Damage);
  std::unique_ptr<TDIB> windowDIB_;
  bool layered_ = false;
};

}  // namespace vantor
