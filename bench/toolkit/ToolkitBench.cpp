// Paint speed of the control base on the editor's shape: a 500 x 105 root panel with 30
// windowless children (six bevels, twelve labels, six knob-sized controls that fill
// discs with a glow, six value readouts), in a real window under Wine. Prints the time
// of a full repaint and of a one-control invalidation (best of several rounds, ms) and
// how many controls each paint touched. Aims: a full repaint under 1 ms, one control
// under 0.1 ms. Never fails on speed.
//   toolkit_bench [--quick]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/vcl/WindowTestKit.h"
#include "toolkit/QuickControls.h"
#include "vcl/SysInit.h"

using namespace vantor;

namespace {

bool quick = false;
bool skipDrawing = false;  // the painter's own cost: every Paint returns at once

class TBenchPanel : public TQuickCustomControl {
 public:
  explicit TBenchPanel(vcl::TComponent* owner) : TQuickCustomControl(owner) {
    ControlStyle.Include(vcl::csAcceptsControls);
    SetPaintRoot(this, true);
  }
  void Paint() override {
    if (skipDrawing) return;
    if (TDIB* d = QuickCanvas()->DIB) d->GradientFill({0, 0, Width(), Height()}, 0xFF303438, 0, 256, 0xFF202226);
  }
};

enum TShape { kBevel, kLabel, kKnob, kReadout };

class TBenchControl : public TQuickGraphicControl {
 public:
  TBenchControl(vcl::TComponent* owner, TShape shape) : TQuickGraphicControl(owner), shape_(shape) {
    SetQuickFlags(QuickFlags | qfNoFlicker);
    if (shape == kLabel || shape == kKnob) SetQuickFlags(QuickFlags | qfTransparent);
  }
  void Paint() override {
    TDIB* d = QuickCanvas()->DIB;
    if (!d || skipDrawing) return;
    const int w = Width(), h = Height();
    switch (shape_) {
      case kBevel:
        d->FillRoundRectGradient({0, 0, w, h}, 6, 0xFF404448, 256, 0xFF2A2C30, true, true, true, true);
        d->FrameRoundRect({0, 0, w, h}, 6, 0xFF101010, 200, 1, true, true, true, true);
        break;
      case kLabel:  // a caption's glyph strokes
        for (int x = 2; x < w - 4; x += 6) d->FillRect({x, 3, x + 3, h - 3}, 0xFFD0D0D0, 220);
        break;
      case kKnob:
        d->FillGlow(0xFF3080FF, w / 2.0f, h / 2.0f, w / 2.0f, w / 2.0f - 4, 0.6f, 1.5f);
        d->FillDisc(0xFF606468, w / 2.0f, h / 2.0f, w / 2.0f - 5, 0, 1);
        d->DrawLine(0xFFFFFFFF, 0, 1, 1.2f, w / 2.0f, h / 2.0f, w / 2.0f, 8);
        break;
      case kReadout: d->FillRect({0, 0, w, h}, 0xFF101214); break;
    }
  }
  TShape Shape() const { return shape_; }
  vcl::TRect GetRect_Opacity() const override {
    return shape_ == kBevel || shape_ == kReadout ? TQuickGraphicControl::GetRect_Opacity() : vcl::TRect{};
  }

 private:
  TShape shape_;
};

// The floor under any paint: a plain window that only validates (BeginPaint, EndPaint).
LRESULT CALLBACK BarePaintProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, msg, w, l);
}

// Best time of a few rounds, in milliseconds per call.
double TimeMs(const std::function<void()>& f) {
  using clock = std::chrono::steady_clock;
  const double roundSeconds = quick ? 0.02 : 0.25;
  double best = 1e30;
  for (int round = 0; round < (quick ? 2 : 5); ++round) {
    int calls = 0;
    const auto start = clock::now();
    double elapsed = 0;
    do {
      f();
      ++calls;
      elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < roundSeconds);
    best = std::min(best, elapsed / calls);
  }
  return best * 1000;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
  vcl::InitializeUnits();
  {
    vcltest::THostWindow host(20, 20, 520, 125);
    auto* owner = new vcl::TComponent(nullptr);
    auto* panel = new TBenchPanel(owner);
    panel->SetBounds(0, 0, 500, 105);
    panel->SetParentWindow(host.hwnd);
    std::vector<TBenchControl*> knobs, readouts;
    for (int i = 0; i < 6; ++i) {
      const int x = 8 + i * 82;
      auto add = [&](TShape s, int l, int t, int w, int h) {
        auto* c = new TBenchControl(owner, s);
        c->SetBounds(l, t, w, h);
        c->SetParent(panel);
        return c;
      };
      add(kBevel, x, 6, 76, 93);
      add(kLabel, x + 8, 10, 60, 14);
      knobs.push_back(add(kKnob, x + 16, 28, 44, 44));
      readouts.push_back(add(kReadout, x + 8, 76, 60, 18));
      add(kLabel, x + 12, 78, 52, 14);
    }
    vcltest::Pump();
    HWND h = panel->Handle();
    UpdateWindow(h);

    TQuickPaintStats& stats = QuickPaintStats();
    stats = {};
    InvalidateRect(h, nullptr, FALSE);
    UpdateWindow(h);
    const int fullTouched = stats.Paints;
    const double fullPixels = static_cast<double>(stats.Pixels);
    stats = {};
    knobs[2]->Invalidate();
    UpdateWindow(h);
    const int oneTouched = stats.Paints;
    const double onePixels = static_cast<double>(stats.Pixels);

    const double fullMs = TimeMs([&] {
      InvalidateRect(h, nullptr, FALSE);
      UpdateWindow(h);
    });
    const double oneMs = TimeMs([&] {
      knobs[2]->Invalidate();
      UpdateWindow(h);
    });
    stats = {};
    readouts[3]->Invalidate();
    UpdateWindow(h);
    const int readoutTouched = stats.Paints;
    const double readoutMs = TimeMs([&] {
      readouts[3]->Invalidate();
      UpdateWindow(h);
    });
    const double rebuildMs = TimeMs([&] {
      InvalidatePaintList(panel);
      knobs[2]->Invalidate();
      UpdateWindow(h);
    });
    skipDrawing = true;
    const double emptyFullMs = TimeMs([&] {
      InvalidateRect(h, nullptr, FALSE);
      UpdateWindow(h);
    });
    skipDrawing = false;
    // What the controls' own drawing costs, without the painter: each straight into a
    // bitmap of the panel's size.
    TDIB canvas(500, 105, 32);
    const double drawMs = TimeMs([&] {
      panel->QuickCanvas()->DIB = &canvas;
      panel->Paint();
      panel->QuickCanvas()->DIB = nullptr;
      for (int i = 0; i < panel->ControlCount(); ++i) {
        vcl::TControl* c = panel->Controls(i);
        PaintControlToDIB(c, canvas, c->Left(), c->Top());
      }
    });
    const double blitMs = TimeMs([&] {
      HDC dc = GetDC(h);
      canvas.DrawToDC(dc, 0, 0, {0, 0, 500, 105});
      ReleaseDC(h, dc);
    });
    WNDCLASSW wc{};
    wc.lpfnWndProc = BarePaintProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ToolkitBenchBare";
    RegisterClassW(&wc);
    HWND bare = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 500, 105, host.hwnd, nullptr,
                                wc.hInstance, nullptr);
    const RECT small{100, 80, 160, 98};
    const double floorMs = TimeMs([&] {
      RedrawWindow(bare, &small, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
      UpdateWindow(bare);
    });
    DestroyWindow(bare);
    std::printf("root 500 x 105, %d windowless children\n", panel->ControlCount());
    std::printf("full repaint:            %8.4f ms  (%d controls painted, %.0f pixels given, aim < 1 ms)\n", fullMs,
                fullTouched, fullPixels);
    std::printf("one-control repaint:     %8.4f ms  (%d controls painted, %.0f pixels given, aim < 0.1 ms)\n", oneMs,
                oneTouched, onePixels);
    std::printf("one readout repaint:     %8.4f ms  (%d controls painted: a cheap control, mostly the painter)\n",
                readoutMs, readoutTouched);
    std::printf("system floor of a paint: %8.4f ms  (invalidate, BeginPaint, EndPaint of a bare window)\n", floorMs);
    std::printf("list rebuild + one:      %8.4f ms\n", rebuildMs);
    std::printf("drawing alone (all):     %8.4f ms  (the controls' own Paint into one bitmap)\n", drawMs);
    std::printf("one blit of the panel:   %8.4f ms\n", blitMs);
    std::printf("full repaint, no drawing:%8.4f ms  (the painter and the system alone)\n", emptyFullMs);
    const char* names[] = {"bevel", "label", "knob", "readout"};
    for (int shape = 0; shape < 4; ++shape) {
      vcl::TControl* c = nullptr;
      for (int i = 0; i < panel->ControlCount() && !c; ++i)
        if (static_cast<TBenchControl*>(panel->Controls(i))->Shape() == shape) c = panel->Controls(i);
      const double ms = TimeMs([&] { PaintControlToDIB(c, canvas, c->Left(), c->Top()); });
      std::printf("  one %-8s drawing:  %8.4f ms\n", names[shape], ms);
    }
    vcl::TObject::Free(owner);
  }
  vcl::FinalizeUnits();
  return 0;
}
