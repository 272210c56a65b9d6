// The window side of the real-input knob test (knob_real_input.sh): a host window with a
// panel and the editor's Threshold knob, driven from outside by the X server's pointer.
// Prints "ready X Y" (the knob's centre on the screen), then one line per event
// ("release V", "placements N" for the pointer placements the drag made), and ends when
// the file named on the command line appears (or after 60 s) with "value V",
// "shown N" (the pointer's show count) and "running R" (a drag still running). With
// KNOB_PROBE_VERBOSE set it also logs the button and capture messages it receives.
//   knob_real_input_probe.exe DONEFILE
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/toolkit/WheelTestKit.h"
#include "vcl/SysInit.h"

using namespace vantor;

namespace {

class TPanel : public TQuickCustomControl {
 public:
  explicit TPanel(vcl::TComponent* owner) : TQuickCustomControl(owner) {
    ControlStyle.Include(vcl::csAcceptsControls);
    SetPaintRoot(this, true);
  }
  void Paint() override {
    if (TDIB* d = QuickCanvas()->DIB) d->FillRect(d->GetClipRect(), 0xFF3B3731);
  }
};

int gPlacements = 0;
BOOL Place(int x, int y) {
  ++gPlacements;
  return SetCursorPos(x, y);
}

struct TLog {
  void Released(vcl::TObject* s) {
    std::printf("release %d\nplacements %d\n", static_cast<TCustomWheel*>(s)->Value(), gPlacements);
    std::fflush(stdout);
  }
};

LRESULT CALLBACK Watch(int code, WPARAM w, LPARAM l) {
  if (code >= 0 && getenv("KNOB_PROBE_VERBOSE")) {
    const MSG* m = reinterpret_cast<const MSG*>(l);
    if (m->message == WM_LBUTTONUP || m->message == WM_LBUTTONDOWN || m->message == WM_CAPTURECHANGED)
      std::printf("msg %04x to %p capture %p\n", m->message, (void*)m->hwnd, (void*)GetCapture());
  }
  return CallNextHookEx(nullptr, code, w, l);
}

int ShownCount() {
  const int c = ShowCursor(TRUE);
  ShowCursor(FALSE);
  return c - 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string done = argv[1];
  vcl::InitializeUnits();
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KnobProbeHost";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, L"KnobProbeHost", L"knob", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 300, 300, 200,
                              100, nullptr, nullptr, wc.hInstance, nullptr);
  if (!host) {
    std::printf("no window\n");
    return 1;
  }
  auto* owner = new vcl::TComponent(nullptr);
  auto* panel = new TPanel(owner);
  panel->SetBounds(0, 0, 200, 100);
  panel->SetParentWindow(host);
  auto* knob = new TVectorWheel(owner);
  knob->SetLeft(20);
  knob->SetTop(20);
  wheeltest::AsThreshold(knob);
  knob->SetOptions({});
  knob->SetValue(-600);
  knob->SetParent(panel);
  TLog log;
  knob->OnRelease = vcl::MakeEvent<&TLog::Released>(&log);
  RelativeDragSetCursorPos = Place;
  SetWindowsHookExW(WH_GETMESSAGE, Watch, nullptr, GetCurrentThreadId());
  SetForegroundWindow(host);
  SetActiveWindow(host);
  UpdateWindow(panel->Handle());
  POINT c{knob->Left() + 23, knob->Top() + 20};
  ClientToScreen(panel->Handle(), &c);
  std::printf("ready %ld %ld\n", c.x, c.y);
  std::fflush(stdout);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 60000) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  std::printf("value %d\nshown %d\nrunning %d\n", knob->Value(), ShownCount(), RelativeDragRunning() ? 1 : 0);
  std::fflush(stdout);
  vcl::TObject::Free(owner);
  DestroyWindow(host);
  vcl::FinalizeUnits();
  return 0;
}
