// Paint speed of the control base on the editor's shape: a 500 x 105 root panel with 30
// windowless children (six bevels, twelve labels, six knob-sized controls that fill
// discs with a glow, six value readouts), in a real window under Wine. Prints the time
// of a full repaint and of a one-control invalidation (best of several rounds, ms) and
// how many controls each paint touched; beside them what of that time is the controls'
// own drawing (timed inside their Paint during real repaints), what is the platform's
// floor (a bare window's paint of the same area, and one blit of it) and what is left
// for the painter. Aims: a full repaint under 1 ms, one control under 0.1 ms. Never
// fails on speed.
//   toolkit_bench [--quick] [--painter-loop SECONDS]
// --painter-loop repeats one-control repaints without drawing for that long and stops:
// a steady load for a profiler.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
bool timeDrawing = false;  // adds the time spent inside the controls' Paint to drawSeconds
double drawSeconds = 0;

// Times one Paint body when timeDrawing is on.
class TDrawTimer {
 public:
  TDrawTimer() : on_(timeDrawing) {
    if (on_) start_ = std::chrono::steady_clock::now();
  }
  ~TDrawTimer() {
    if (on_) drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  bool on_;
  std::chrono::steady_clock::time_point start_;
};

class TBenchPanel : public TQuickCustomControl {
 public:
  explicit TBenchPanel(vcl::TComponent* owner) : TQuickCustomControl(owner) {
    ControlStyle.Include(vcl::csAcceptsControls);
    SetPaintRoot(this, true);
  }
  void Paint() override {
    if (skipDrawing) return;
    TDrawTimer timer;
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
    TDrawTimer timer;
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
  double painterLoop = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    if (std::strcmp(argv[i], "--painter-loop") == 0 && i + 1 < argc) painterLoop = std::atof(argv[++i]);
  }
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

    if (painterLoop > 0) {
      skipDrawing = true;
      const auto start = std::chrono::steady_clock::now();
      int calls = 0;
      while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < painterLoop) {
        knobs[2]->Invalidate();
        UpdateWindow(h);
        ++calls;
      }
      std::printf("%d one-control repaints without drawing\n", calls);
      // The same number of bare-window paints of the knob's area, for a comparison of
      // what each asks of the system.
      WNDCLASSW wc{};
      wc.lpfnWndProc = BarePaintProc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"ToolkitBenchBareLoop";
      RegisterClassW(&wc);
      HWND bare = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 500, 105, host.hwnd,
                                  nullptr, wc.hInstance, nullptr);
      std::fflush(stdout);
      Sleep(200);
      const vcl::TRect k = knobs[2]->BoundsRect();
      const RECT area{k.Left, k.Top, k.Right, k.Bottom};
      for (int i = 0; i < calls; ++i) {
        RedrawWindow(bare, &area, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
        UpdateWindow(bare);
      }
      DestroyWindow(bare);
      vcl::TObject::Free(owner);
      vcl::FinalizeUnits();
      return 0;
    }
    auto full = [&] {
      InvalidateRect(h, nullptr, FALSE);
      UpdateWindow(h);
    };
    auto one = [&] {
      knobs[2]->Invalidate();
      UpdateWindow(h);
    };
    // The drawing's share: the time inside Paint over a number of real repaints.
    auto drawingMs = [&](const std::function<void()>& f) {
      const int calls = quick ? 20 : 200;
      f();
      drawSeconds = 0;
      timeDrawing = true;
      for (int i = 0; i < calls; ++i) f();
      timeDrawing = false;
      return drawSeconds * 1000 / calls;
    };
    const double fullMs = TimeMs(full);
    const double oneMs = TimeMs(one);
    const double fullDrawMs = drawingMs(full);
    const double oneDrawMs = drawingMs(one);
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
    const double emptyFullMs = TimeMs(full);
    const double emptyOneMs = TimeMs(one);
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
    const vcl::TRect knobRect = knobs[2]->BoundsRect();
    auto blitMs = [&](const vcl::TRect& r) {
      return TimeMs([&] {
        HDC dc = GetDC(h);
        canvas.DrawToDC(dc, r.Left, r.Top, r);
        ReleaseDC(h, dc);
      });
    };
    const double fullBlitMs = blitMs({0, 0, 500, 105}), oneBlitMs = blitMs(knobRect);
    WNDCLASSW wc{};
    wc.lpfnWndProc = BarePaintProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ToolkitBenchBare";
    RegisterClassW(&wc);
    HWND bare = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 500, 105, host.hwnd, nullptr,
                                wc.hInstance, nullptr);
    auto floorMs = [&](const RECT* r) {
      return TimeMs([&] {
        RedrawWindow(bare, r, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
        UpdateWindow(bare);
      });
    };
    const RECT knobArea{knobRect.Left, knobRect.Top, knobRect.Right, knobRect.Bottom};
    const double fullFloorMs = floorMs(nullptr), oneFloorMs = floorMs(&knobArea);
    DestroyWindow(bare);
    auto row = [](const char* name, double ms, int touched, double pixels, double drawing, double floor, double blit,
                  const char* aim) {
      std::printf("%-20s %8.4f ms %4d %8.0f %8.4f ms (%3.0f%%) %8.4f ms %8.4f ms %8.4f ms  %s\n", name, ms, touched,
                  pixels, drawing, ms > 0 ? 100 * drawing / ms : 0.0, floor, blit, ms - drawing - floor - blit, aim);
    };
    std::printf("root 500 x 105, %d windowless children (best of %d rounds)\n", panel->ControlCount(),
                quick ? 2 : 5);
    std::printf("%-20s %11s %4s %8s %19s %11s %11s %11s\n", "", "time", "ctls", "pixels", "drawing (share)",
                "sys floor", "one blit", "rest");
    row("full repaint", fullMs, fullTouched, fullPixels, fullDrawMs, fullFloorMs, fullBlitMs, "aim < 1 ms");
    row("one-control repaint", oneMs, oneTouched, onePixels, oneDrawMs, oneFloorMs, oneBlitMs, "aim < 0.1 ms");
    std::printf("  drawing: the time inside the controls' Paint during those repaints; sys floor: a bare\n"
                "  window's invalidate, BeginPaint, EndPaint of the same area; rest: the painter's own work\n"
                "  (list replay, regions, scratch bitmap) and the noise of a loaded machine\n");
    std::printf("full repaint, no drawing: %8.4f ms   one-control, no drawing: %8.4f ms\n", emptyFullMs,
                emptyOneMs);
    std::printf("one readout repaint:      %8.4f ms  (%d controls painted: a cheap control, mostly the painter)\n",
                readoutMs, readoutTouched);
    std::printf("list rebuild + one:       %8.4f ms\n", rebuildMs);
    std::printf("drawing alone (all):      %8.4f ms  (the controls' own Paint into one bitmap)\n", drawMs);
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
