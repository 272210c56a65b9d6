// The editor's costs as a host meets them: creating an instance with its editor (the
// first one, which makes the shared objects, and later ones), a full repaint of the
// editor panel and the repaint of one knob at 96 and 192 pixels per inch (the knob alone,
// and as the window repaints it, with the panel beneath), and the memory each instance
// adds. Prints its figures; never fails on speed. Aims: later instances under 5 ms, a
// full repaint under 1 ms at 96 ppi, one knob under 0.1 ms. A later instance's time is
// also split: the form read from its file (controls, properties, metrics) and its
// windows; and an editor's showing with its first paint is timed. --cycles N only
// creates and destroys N later instances, printing nothing, for a profiler or a count
// of the window server's requests.
//   editor_bench [--quick | --cycles N]
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchTiming.h"
#include "host/DevHost.h"
#include "platform/QuickDispMetrics.h"
#include "plugin/SynthForm.h"
#include "plugin/TestPlug.h"
#include "vcl/SysInit.h"

using namespace vantor;

namespace {

double Milliseconds(const std::chrono::steady_clock::time_point& since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
  return pmc.PagefileUsage;  // committed memory (Wine reports no PrivateUsage)
}

// The panel's full paint and one knob's, in milliseconds, best of a few rounds.
void Repaints(TTestPlug* p, int ppi, double roundSeconds, int rounds) {
  auto* form = dynamic_cast<TSynthEditorForm*>(p->Editor);
  TWPControlForm* panel = form->SynthPanel;
  TDIB full(panel->Width(), panel->Height(), 32);
  const double all = benchtiming::BestSecondsPerCall([&] { PaintWindowToDIB(panel, full, 0, 0); }, roundSeconds,
                                                     rounds);
  vcl::TControl* knob = form->Controls[1];
  TDIB one(knob->Width(), knob->Height(), 32);
  const double single =
      benchtiming::BestSecondsPerCall([&] { PaintControlToDIB(knob, one, 0, 0); }, roundSeconds, rounds);
  // As the window repaints it: the panel and bevel beneath the knob's rectangle, then the knob.
  const double inWindow =
      benchtiming::BestSecondsPerCall([&] { PaintWindowToDIB(knob, one, 0, 0); }, roundSeconds, rounds);
  std::printf("  %3d ppi (%3d x %3d): full repaint %7.3f ms%s   one knob %7.3f ms%s   with what lies beneath %7.3f ms\n",
              ppi, panel->Width(), panel->Height(), all * 1e3, ppi == 96 ? " (aim: under 1)  " : "                 ",
              single * 1e3, ppi == 96 ? " (aim: under 0.1)" : "                ", inWindow * 1e3);
}

// A later instance's editor in its parts, in milliseconds each: the form read from its
// file, and its windows made (the hidden form's and the panel's).
void LaterParts(int count) {
  std::vector<TSynthEditorForm*> forms;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) forms.push_back(vcl::Create<TSynthEditorForm>(nullptr));
  const double readMs = Milliseconds(t0) / count;
  t0 = std::chrono::steady_clock::now();
  for (TSynthEditorForm* f : forms) ReclaimControl(f->SynthPanel, nullptr, f);
  const double windowsMs = Milliseconds(t0) / count;
  for (TSynthEditorForm* f : forms) vcl::TObject::Free(f);
  std::printf("  of a later one: form read %.3f ms, its windows %.3f ms\n", readMs, windowsMs);
}

// The editor shown in the host's window and painted there, in milliseconds.
double ShowAndPaint(TTestPlug* p, HWND host) {
  const auto t0 = std::chrono::steady_clock::now();
  p->HandleCommand(0, 0, reinterpret_cast<intptr_t>(host));
  UpdateWindow(p->EditorWindow);
  return Milliseconds(t0);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int later = quick ? 5 : 20;
  const double roundSeconds = quick ? 0.05 : 0.3;
  const int rounds = quick ? 2 : 5;
  vcl::InitializeUnits();
  TTestPlug::EditorFactory = &TSynthEditorForm::CreateFor;
  vantorhost::TDevHost host;
  if (argc > 2 && std::strcmp(argv[1], "--cycles") == 0) {
    auto* first = new TTestPlug(host.Object(), 1);
    for (int i = 0, n = std::atoi(argv[2]); i < n; ++i) {
      auto* p = new TTestPlug(host.Object(), 2 + i);
      p->Ops->DestroyInstance(p);
    }
    first->Ops->DestroyInstance(first);
    vcl::FinalizeUnits();
    return 0;
  }

  std::printf("instances with their editor\n");
  auto t0 = std::chrono::steady_clock::now();
  auto* first = new TTestPlug(host.Object(), 1);
  const double firstMs = Milliseconds(t0);
  // Shown once, so that what the first paint makes (fonts, cursors) is made.
  const double firstShownMs = ShowAndPaint(first, host.MainWindow());
  vantorhost::TDevHost::PumpMessages(20);
  first->HandleCommand(0, 0, 0);
  std::vector<TTestPlug*> plugs;
  const size_t before = PrivateBytes();
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < later; ++i) plugs.push_back(new TTestPlug(host.Object(), 2 + i));
  const double laterMs = Milliseconds(t0) / later;
  const double perInstance = double(PrivateBytes() - before) / later;
  t0 = std::chrono::steady_clock::now();
  for (TTestPlug* p : plugs) p->Ops->DestroyInstance(p);
  const double destroyMs = Milliseconds(t0) / later;
  std::printf("  first %.2f ms, later %.3f ms each (aim: under 5), destroyed in %.3f ms each\n", firstMs, laterMs,
              destroyMs);
  std::printf("  memory per instance: %.1f KiB committed\n", perInstance / 1024);
  LaterParts(later);
  double laterShownMs = 0;
  for (int i = 0; i < later; ++i) {
    auto* p = new TTestPlug(host.Object(), 300 + i);
    laterShownMs += ShowAndPaint(p, host.MainWindow());
    p->HandleCommand(0, 0, 0);
    p->Ops->DestroyInstance(p);
  }
  std::printf("  shown with its first paint: first %.2f ms, later %.3f ms each\n", firstShownMs, laterShownMs / later);
  first->Ops->DestroyInstance(first);

  std::printf("editor repaints, best of %d rounds\n", rounds);
  for (int ppi : {96, 192}) {
    TDispMetrics metrics;
    metrics.SetPPI(ppi, ppi);
    TDispMetrics* saved = MainMetrics;
    MainMetrics = &metrics;
    auto* p = new TTestPlug(host.Object(), 100 + ppi);
    Repaints(p, ppi, roundSeconds, rounds);
    p->Ops->DestroyInstance(p);
    MainMetrics = saved;
  }
  vcl::FinalizeUnits();
  return 0;
}
