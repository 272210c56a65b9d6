// How the toolkit timers keep time and how much the touch engine costs.
//  - Tick periods of a NoOverflow TQuickTimer at 10 and 16 ms, with and without a 1 ms
//    system timer resolution: median, 95th percentile and largest gap between OnTimer
//    calls, in milliseconds.
//  - A user-interface thread blocked for 200 ms under a 5 ms timer: tick messages waiting
//    afterwards, plain against NoOverflow (the coalescing keeps it at one).
//  - The touch engine: microseconds per WM_TOUCH of ten moving contacts on ten controls.
// Figures only; the program never fails on speed.
//   timers_bench [--quick]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/TouchTools.h"
#include "tests/vcl/WindowTestKit.h"
#include "toolkit/QuickTimers.h"
#include "vcl/SysInit.h"

using namespace vantor;

namespace {

bool quick = false;

double NowMs() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count();
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

struct TTickLog {
  std::vector<double> at;
  void OnTick(vcl::TObject*) { at.push_back(NowMs()); }
};

void TickPeriods(int interval, int resolution) {
  const int wanted = quick ? 20 : 200;
  TQuickTimer t(nullptr);
  TTickLog log;
  t.OnTimer = vcl::MakeEvent<&TTickLog::OnTick>(&log);
  t.SetResolution(resolution);
  t.SetNoOverflow(true);
  t.SetInterval(interval);
  t.SetEnabled(true);
  const double start = NowMs();
  while (static_cast<int>(log.at.size()) <= wanted && NowMs() - start < 20.0 * interval * wanted) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    Pump();
  }
  t.SetEnabled(false);
  std::vector<double> gaps;
  for (size_t i = 1; i < log.at.size(); ++i) gaps.push_back(log.at[i] - log.at[i - 1]);
  if (gaps.empty()) {
    std::printf("ticks %2d ms, resolution %2d: no ticks\n", interval, resolution);
    return;
  }
  std::sort(gaps.begin(), gaps.end());
  std::printf("ticks %2d ms, resolution %2d (active %2d): median %6.2f  p95 %6.2f  max %6.2f ms over %zu\n", interval,
              resolution, t.ActivePeriod(), gaps[gaps.size() / 2], gaps[gaps.size() * 95 / 100], gaps.back(),
              gaps.size());
}

int Pending(TQuickBaseTimer* timer) {
  std::vector<MSG> seen;
  MSG m;
  while (PeekMessageW(&m, TimerWindow(), WM_QUICKTIMERTICK, WM_QUICKTIMERTICK, PM_REMOVE)) seen.push_back(m);
  int n = 0;
  for (const MSG& s : seen) n += s.wParam == reinterpret_cast<WPARAM>(timer);
  return n;
}

void BlockedThread() {
  for (bool noOverflow : {false, true}) {
    TQuickTimer t(nullptr);
    t.SetNoOverflow(noOverflow);
    t.SetInterval(5);
    t.SetEnabled(true);
    Sleep(200);  // the user-interface thread does not pump
    const int missed = t.MissedCount.load();
    std::printf("blocked 200 ms under a 5 ms timer, %-10s: %3d tick messages waiting, %3d ticks folded\n",
                noOverflow ? "NoOverflow" : "plain", Pending(&t), missed);
    t.SetEnabled(false);
  }
}

class TSink : public vcl::TGraphicControl {
 public:
  explicit TSink(vcl::TComponent* owner) : TGraphicControl(owner) { ControlStyle.Include(vcl::csTouch); }
  void DoTouch() override { calls += TouchEngine->GroupCount(); }
  int calls = 0;
};

void TouchCost() {
  vcltest::THostWindow host(40, 640, 520, 60);
  auto* owner = new vcl::TComponent(nullptr);
  auto* panel = new vcltest::TPanel(owner);
  panel->SetBounds(0, 0, 500, 50);
  panel->SetParentWindow(host.hwnd);
  std::vector<TSink*> sinks;
  for (int i = 0; i < 10; ++i) {
    auto* s = new TSink(owner);
    s->SetBounds(i * 50, 5, 45, 40);
    s->SetParent(panel);
    sinks.push_back(s);
  }
  Pump();
  std::vector<TOUCHINPUT> in(10);
  for (int i = 0; i < 10; ++i) {
    const vcl::TPoint p = panel->ClientToScreen({i * 50 + 20, 25});
    in[i] = TOUCHINPUT{};
    in[i].x = p.X * 100;
    in[i].y = p.Y * 100;
    in[i].dwID = static_cast<DWORD>(i + 1);
    in[i].dwFlags = TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE;
  }
  TouchEngine->ProcessInputs(panel, in.data(), 10);
  const int rounds = quick ? 2000 : 50000;
  for (auto& t : in) t.dwFlags = TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE;
  const double start = NowMs();
  for (int r = 0; r < rounds; ++r) {
    for (auto& t : in) t.x += (r & 1) ? -7 : 7;  // every contact changes
    TouchEngine->ProcessInputs(panel, in.data(), 10);
  }
  const double us = (NowMs() - start) * 1000.0 / rounds;
  int delivered = 0;
  for (TSink* s : sinks) delivered += s->calls;
  std::printf("touch engine: %.2f us per message of 10 moving contacts on 10 controls (%d contacts delivered)\n", us,
              delivered);
  for (auto& t : in) t.dwFlags = TOUCHEVENTF_UP;
  TouchEngine->ProcessInputs(panel, in.data(), 10);
  vcl::TObject::Free(owner);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
  vcl::InitializeUnits();
  for (int interval : {10, 16})
    for (int resolution : {-1, 1}) TickPeriods(interval, resolution);
  BlockedThread();
  TouchCost();
  vcl::FinalizeUnits();
  return 0;
}
