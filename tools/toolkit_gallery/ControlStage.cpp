/*
 * Hosts real controls under a paint root in a window that is never shown, then copies their
 * picture to a gallery page through an off-screen bitmap. Controls are added at design size first;
 * PaintOnto then scales the root in place from 96, so a stage is meant for one PaintOnto call.
 */
#include "tools/toolkit_gallery/ControlStage.h"

#include "graphics/DIBmp.h"

namespace toolkit_gallery {

namespace {

// A paint root that fills the stage with the page's background.
class TStageRoot : public vantor::TQuickCustomControl {
 public:
  TStageRoot(vcl::TComponent* Owner, vantor::TDIBColor Fill) : TQuickCustomControl(Owner), fill_(Fill) {
    ControlStyle.Include(vcl::csAcceptsControls);
    vantor::SetPaintRoot(this, true);
  }
  void Paint() override {
    if (vantor::TDIB* d = QuickCanvas()->DIB) d->FillRect(d->GetClipRect(), fill_);
  }

 private:
  vantor::TDIBColor fill_;
};

HWND StageWindow(int W, int H) {
  // A window class name can be registered only once per process, so the static initialiser keeps
  // later stages from repeating it.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VantorGalleryStage";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExW(WS_EX_TOOLWINDOW, L"VantorGalleryStage", L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, W, H,
                         nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

// Four times the design size leaves room for scaling up to 384 pixels per inch.
TControlStage::TControlStage(int DesignWidth, int DesignHeight, vantor::TDIBColor Background)
    : window_(StageWindow(DesignWidth * 4, DesignHeight * 4)), owner_(new vcl::TComponent(nullptr)) {
  root_ = new TStageRoot(owner_, Background);
  root_->SetBounds(0, 0, DesignWidth, DesignHeight);
  root_->SetParentWindow(window_);
}

TControlStage::~TControlStage() {
  // Frees the root and the added controls through their owner while their parent window still
  // exists.
  vcl::TObject::Free(owner_);
  if (window_) DestroyWindow(window_);
}

void TControlStage::PaintOnto(TGalleryCanvas& Canvas) {
  const int ppi = Canvas.Metrics().PPI;
  metrics_.SetPPI(ppi, ppi);
  vantor::SetDispMetrics(root_, &metrics_);
  if (ppi != 96) root_->ScaleBy(ppi, 96);
  vantor::TDIB dib(Canvas.Width(), Canvas.Height(), 32);
  vantor::PaintWindowToDIB(root_, dib, 0, 0);
  dib.DrawOn(Canvas.Surface(), 0, 0, {0, 0, Canvas.Width(), Canvas.Height()});
}

}  // namespace toolkit_gallery
