// Pages that show real toolkit controls (Windows tree only): a stage is a hidden window
// with a paint root at the page's design size; controls are laid out in design pixels
// (96 pixels per inch), the whole stage is scaled to the page's pixels per inch as a
// form is, and the root's picture is copied onto the page.
#pragma once

#include <windows.h>

#include "tools/toolkit_gallery/GalleryPage.h"
#include "toolkit/QuickControls.h"

namespace toolkit_gallery {

class TControlStage {
 public:
  TControlStage(int DesignWidth, int DesignHeight, vantor::TDIBColor Background);
  ~TControlStage();
  TControlStage(const TControlStage&) = delete;
  TControlStage& operator=(const TControlStage&) = delete;

  // Owner and parent of the controls placed on the stage.
  vcl::TComponent* Owner() const { return owner_; }
  vantor::TQuickCustomControl* Root() const { return root_; }
  template <class T>
  T* Add(int X, int Y, int W, int H) {
    auto* c = new T(owner_);
    c->SetBounds(X, Y, W, H);
    c->SetParent(root_);
    return c;
  }
  // Scales everything to the canvas's pixels per inch and paints the stage onto it.
  void PaintOnto(TGalleryCanvas& Canvas);

 private:
  HWND window_ = nullptr;
  vcl::TComponent* owner_;
  vantor::TQuickCustomControl* root_;
  vantor::TDispMetrics metrics_;
};

}  // namespace toolkit_gallery
