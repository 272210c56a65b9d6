// Shared by the control-base tests and benchmark: the units started as the plugin
// starts them, a root panel in a foreign window, and windowless controls that fill
// their shapes and record their paints.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "tests/vcl/WindowTestKit.h"
#include "toolkit/QuickControls.h"
#include "vcl/SysInit.h"

namespace tktest {

using namespace vantor;

// Colours as bitmaps hold them (blue in the low byte, alpha high).
inline constexpr TDIBColor kPanelColor = 0xFF203040;

// A root panel that fills its area with one colour.
class TRootPanel : public TQuickCustomControl {
 public:
  explicit TRootPanel(vcl::TComponent* owner, bool root = true) : TQuickCustomControl(owner) {
    ControlStyle.Include(vcl::csAcceptsControls);
    if (root) SetPaintRoot(this, true);
  }
  void Paint() override {
    TDIB* d = QuickCanvas()->DIB;
    if (QuickCanvas()->InOverlayPass) {
      ++OverlayPaints;
      if (d) d->FillRect({0, 0, Width(), 4}, OverlayFill);  // a stripe over the children
      return;
    }
    ++Paints;
    if (d) d->FillRect(d->GetClipRect(), Fill);
  }
  TDIBColor Fill = kPanelColor;
  TDIBColor OverlayFill = 0xFFFFFFFF;
  int Paints = 0;
  int OverlayPaints = 0;
};

// A windowless control that fills its rectangle (or a disc inside it) and logs paints.
class TBox : public TQuickGraphicControl {
 public:
  TBox(vcl::TComponent* owner, TDIBColor fill, std::vector<std::string>* log = nullptr, const char* id = "")
      : TQuickGraphicControl(owner), Fill(fill), log_(log), id_(id) {}
  void Paint() override {
    ++Paints;
    if (Throw) throw std::runtime_error("paint failed");
    TDIB* d = QuickCanvas()->DIB;
    if (!d) return;
    const vcl::TRect c = d->GetClipRect();
    PaintedPixels += static_cast<int64_t>(c.Width()) * c.Height();
    if (Disc)
      d->FillDisc(Fill, Width() / 2.0f - 0.5f, Height() / 2.0f - 0.5f, Width() / 2.0f - 1, 0, 1);
    else
      d->FillRect({0, 0, Width(), Height()}, Fill);
    if (QuickCanvas()->InOverlayPass) ++OverlayPaints;
  }
  vcl::TRect GetRect_Opacity() const override {
    if (Disc) return {};  // a disc leaves its corners to what lies below
    return TQuickGraphicControl::GetRect_Opacity();
  }
  void MouseUp(vcl::TMouseButton b, vcl::TShiftState s, int x, int y) override {
    if (log_) log_->push_back(id_ + " up " + std::to_string(x) + "," + std::to_string(y));
    TQuickGraphicControl::MouseUp(b, s, x, y);
  }
  void DoContextPopup(vcl::TPoint p, bool& handled) override {
    if (log_) log_->push_back(id_ + " menu");
    handled = true;
  }
  using TQuickGraphicControl::SetShowDisabled;
  TDIBColor Fill;
  bool Disc = false;
  bool Throw = false;
  int Paints = 0;
  int OverlayPaints = 0;
  int64_t PaintedPixels = 0;

 private:
  std::vector<std::string>* log_;
  std::string id_;
};

// A windowless toolkit control that draws with GDI through its canvas only, and
// deliberately beyond its bounds (the clip must hold it in).
class TGdiBox : public TQuickGraphicControl {
 public:
  TGdiBox(vcl::TComponent* owner, vcl::TColor color) : TQuickGraphicControl(owner), Color(color) {}
  void Paint() override {
    Canvas()->Brush()->SetColor(Color);
    Canvas()->FillRect({-10, -10, Width() + 10, Height() + 10});
  }
  vcl::TColor Color;
};

// A windowed toolkit child (not a root) that fills its area.
class TInnerPanel : public TQuickCustomControl {
 public:
  explicit TInnerPanel(vcl::TComponent* owner) : TQuickCustomControl(owner) {
    ControlStyle.Include(vcl::csAcceptsControls);
  }
  void Paint() override {
    ++Paints;
    if (TDIB* d = QuickCanvas()->DIB) d->FillRect(d->GetClipRect(), Fill);
  }
  void MouseUp(vcl::TMouseButton b, vcl::TShiftState s, int x, int y) override {
    Ups.push_back(std::to_string(x) + "," + std::to_string(y));
    TQuickCustomControl::MouseUp(b, s, x, y);
  }
  TDIBColor Fill = 0xFF00C000;
  int Paints = 0;
  std::vector<std::string> Ups;
};

// The units of the library, started once per test process.
class TUnits : public ::testing::Environment {
 public:
  void SetUp() override { vcl::InitializeUnits(); }
  void TearDown() override { vcl::FinalizeUnits(); }
};

// The pixel of a window at a client point, as it reached the screen.
inline COLORREF WindowPixel(HWND h, int x, int y) {
  HDC dc = GetDC(h);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(h, dc);
  return c;
}

// A bitmap colour as the screen shows it (COLORREF: red in the low byte).
inline COLORREF ScreenColor(TDIBColor c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// The update region's box of a window, empty when nothing is pending.
inline vcl::TRect PendingBox(HWND h) {
  RECT r{};
  if (!GetUpdateRect(h, &r, FALSE)) return {};
  return {r.left, r.top, r.right, r.bottom};
}

// A root panel of the given size in a host window of its own, for tests of controls
// placed on it; Picture is what the root shows, as a snapshot takes it.
template <int W, int H>
class TRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = new vcl::TComponent(nullptr);
    root = new TRootPanel(owner);
    root->SetBounds(0, 0, W, H);
    root->SetParentWindow(host.hwnd);
    vcltest::Pump();
  }
  void TearDown() override {
    vcl::TObject::Free(owner);
    vcltest::Pump();
  }
  std::unique_ptr<TDIB> Picture() {
    auto dib = std::make_unique<TDIB>(root->Width(), root->Height(), 32);
    PaintWindowToDIB(root, *dib, 0, 0);
    return dib;
  }

  vcltest::THostWindow host{40, 560, W + 20, H + 20};
  vcl::TComponent* owner = nullptr;
  TRootPanel* root = nullptr;
};

}  // namespace tktest
