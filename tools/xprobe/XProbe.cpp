// xprobe: the window the real-input tests drive under Xvfb.
//
//   xprobe.exe [--x X] [--y Y] [--width W] [--height H] [--timeout S]
//              [--relative-drag [--drag-centre control|monitor] [--drag-clip none|monitor|inset]]
//
// Shows a top-level window at (X, Y) of W x H pixels holding a toolkit paint root with
// one windowless probe control, and logs one line per event on standard output:
//   ready window=X,Y,W,H client=SX,SY control=L,T,R,B
//   down|up B X,Y cursor=SX,SY alt=0|1 capture=0|1     (B: 1 left, 2 right, 3 middle)
//   move X,Y cursor=SX,SY alt=0|1 capture=0|1
//   wheel DELTA X,Y cursor=SX,SY
//   capture off | capture stolen 0|1
//   drag begin|end ..., value V                        (with --relative-drag)
//   shot PATH W H | shot-failed PATH
//   cursor SX,SY showing=0|1
// Positions X,Y are the window's client coordinates. Commands come one per line on
// standard input: "shot PATH" writes the root's own picture (as it paints it) as a PNG,
// "cursor" reports the pointer, "steal-capture" gives the capture to another window,
// "quit" ends the program; so does the end of the input
// or the timeout (default 60 s), so that a stuck driver never leaves it behind.
#include <windows.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "graphics/DIBmp.h"
#include "tools/png_out/PngOut.h"
#include "tools/xprobe/ProbeControl.h"
#include "tools/xprobe/ProbeLog.h"
#include "toolkit/QuickControls.h"
#include "vcl/SysInit.h"

namespace xprobe {

namespace {

constexpr UINT kCommandMessage = WM_APP + 1;  // LParam: a std::string* of one line
constexpr UINT kInputEnded = WM_APP + 2;
constexpr UINT kCheckCapture = WM_APP + 3;

struct TOptions {
  int X = 100, Y = 100, Width = 320, Height = 200;
  bool RelativeDrag = false;
  int DragCentre = 0, DragClip = 0;
  int TimeoutSeconds = 60;
};

bool ParseOptions(int argc, char** argv, TOptions& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto number = [&](int& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (!end || *end || v < -10000 || v > 10000) return false;
      out = static_cast<int>(v);
      return true;
    };
    auto choice = [&](std::initializer_list<const char*> names, int& out) {
      if (i + 1 >= argc) return false;
      const std::string v = argv[++i];
      int k = 0;
      for (const char* n : names) {
        if (v == n) {
          out = k;
          return true;
        }
        ++k;
      }
      return false;
    };
    bool ok = true;
    if (a == "--x") ok = number(o.X);
    else if (a == "--y") ok = number(o.Y);
    else if (a == "--width") ok = number(o.Width);
    else if (a == "--height") ok = number(o.Height);
    else if (a == "--timeout") ok = number(o.TimeoutSeconds);
    else if (a == "--relative-drag") o.RelativeDrag = true;
    else if (a == "--drag-centre") ok = choice({"control", "monitor"}, o.DragCentre);
    else if (a == "--drag-clip") ok = choice({"none", "monitor", "inset"}, o.DragClip);
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "xprobe: bad argument '%s'\n", a.c_str());
      return false;
    }
  }
  if (o.Width < 64 || o.Height < 64 || o.TimeoutSeconds < 1) {
    std::fprintf(stderr, "xprobe: the window must be at least 64 x 64 and the timeout positive\n");
    return false;
  }
  return true;
}

// The paint root: fills the window and routes the wheel and capture losses to the probe.
class TProbeRoot : public vantor::TQuickCustomControl {
 public:
  explicit TProbeRoot(vcl::TComponent* Owner) : TQuickCustomControl(Owner) {
    ControlStyle.Include(vcl::csAcceptsControls);
    vantor::SetPaintRoot(this, true);
  }
  TProbeControl* Probe = nullptr;

  void Paint() override {
    if (vantor::TDIB* d = QuickCanvas()->DIB) d->FillRect(d->GetClipRect(), kProbeBackground);
  }

 protected:
  void Dispatch(vcl::TMessage& m) override {
    switch (m.Msg) {
      case vcl::CM_MOUSEWHEEL:
        if (vantor::ForwardMouseWheel(this, m, false)) return;
        Log("wheel-missed " + std::to_string(static_cast<int16_t>(m.WParamHi())));
        m.Result = 1;
        return;
      case WM_CAPTURECHANGED:
        TQuickCustomControl::Dispatch(m);
        Log("capture off");
        // A release ends the drag in MouseUp; decide about a loss once that has run.
        PostMessageW(Handle(), kCheckCapture, 0, 0);
        return;
      case kCheckCapture:
        if (Probe && GetCapture() != Handle()) Probe->CancelDrag();
        return;
    }
    TQuickCustomControl::Dispatch(m);
  }
};

HWND gRootHandle = nullptr;

LRESULT CALLBACK TopProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MOUSEWHEEL:  // the focus window gets the wheel; the root decides who takes it
      if (gRootHandle) return SendMessageW(gRootHandle, msg, wp, lp);
      break;
    case WM_CLOSE:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

HWND MakeTopWindow(const TOptions& o) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = TopProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"VantorXProbe";
  RegisterClassW(&wc);
  return CreateWindowExW(0, L"VantorXProbe", L"xprobe", WS_POPUP | WS_CLIPCHILDREN, o.X, o.Y, o.Width, o.Height,
                         nullptr, nullptr, wc.hInstance, nullptr);
}

// Reads standard input line by line and hands each line to the user-interface thread.
DWORD WINAPI ReadCommands(void* Param) {
  const DWORD ui = static_cast<DWORD>(reinterpret_cast<uintptr_t>(Param));
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string pending;
  char buf[256];
  DWORD got = 0;
  while (in && in != INVALID_HANDLE_VALUE && ReadFile(in, buf, sizeof buf, &got, nullptr) && got) {
    pending.append(buf, got);
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending.erase(0, nl + 1);
      PostThreadMessageW(ui, kCommandMessage, 0, reinterpret_cast<LPARAM>(new std::string(line)));
    }
  }
  PostThreadMessageW(ui, kInputEnded, 0, 0);
  return 0;
}

// The root's picture as it paints it, written as an RGB PNG.
void WriteShot(TProbeRoot* Root, std::string Path) {
  if (!Path.empty() && Path[0] == '/') Path = "Z:" + Path;  // a Unix path from the driver
  const int w = Root->Width(), h = Root->Height();
  vantor::TDIB dib(w, h, 32);
  vantor::PaintWindowToDIB(Root, dib, 0, 0);
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = dib.GetPixel(x, y) & 0xFFFFFF;
  if (pngout::WriteRgb(Path, px.data(), w, h))
    Log("shot " + Path + " " + std::to_string(w) + " " + std::to_string(h));
  else
    Log("shot-failed " + Path);
}

void ReportCursor() {
  POINT p{};
  GetCursorPos(&p);
  CURSORINFO ci{};
  ci.cbSize = sizeof ci;
  const bool showing = GetCursorInfo(&ci) && (ci.flags & CURSOR_SHOWING);
  Log("cursor " + std::to_string(p.x) + "," + std::to_string(p.y) + " showing=" + (showing ? "1" : "0"));
}

// Another window of the program takes the capture, as a host's window may in the middle
// of a drag.
void StealCapture() {
  static HWND thief = CreateWindowExW(WS_EX_TOOLWINDOW, L"VantorXProbe", L"thief", WS_POPUP, 0, 0, 1, 1, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
  SetCapture(thief);
  Log(std::string("capture stolen ") + (GetCapture() == thief ? "1" : "0"));
}

int Run(const TOptions& o) {
  HWND top = MakeTopWindow(o);
  if (!top) {
    std::fprintf(stderr, "xprobe: cannot create the window (error %lu)\n", GetLastError());
    return 1;
  }
  auto* owner = new vcl::TComponent(nullptr);
  auto* root = new TProbeRoot(owner);
  root->SetBounds(0, 0, o.Width, o.Height);
  root->SetParentWindow(top);
  auto* probe = new TProbeControl(owner);
  probe->RelativeDrag = o.RelativeDrag;
  probe->DragCentre = static_cast<TProbeControl::TCentre>(o.DragCentre);
  probe->DragClip = static_cast<TProbeControl::TClip>(o.DragClip);
  probe->SetBounds(16, 16, o.Width - 32, o.Height - 32);
  probe->SetParent(root);
  root->Probe = probe;
  gRootHandle = root->Handle();

  ShowWindow(top, SW_SHOWNORMAL);
  SetForegroundWindow(top);
  SetFocus(top);
  UpdateWindow(top);
  RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  POINT origin{0, 0};
  ClientToScreen(root->Handle(), &origin);
  Log("ready window=" + std::to_string(o.X) + "," + std::to_string(o.Y) + "," + std::to_string(o.Width) + "," +
      std::to_string(o.Height) + " client=" + std::to_string(origin.x) + "," + std::to_string(origin.y) +
      " control=" + std::to_string(probe->Left()) + "," + std::to_string(probe->Top()) + "," +
      std::to_string(probe->Left() + probe->Width()) + "," + std::to_string(probe->Top() + probe->Height()));

  const DWORD ui = GetCurrentThreadId();
  MSG m;
  PeekMessageW(&m, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the thread's queue exists before the reader posts
  HANDLE reader = CreateThread(nullptr, 0, ReadCommands, reinterpret_cast<void*>(static_cast<uintptr_t>(ui)), 0, nullptr);
  SetTimer(nullptr, 0, static_cast<UINT>(o.TimeoutSeconds) * 1000, nullptr);
  int rc = 0;
  bool running = true;
  while (running && GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (!m.hwnd && m.message == WM_TIMER) {
      Log("timeout");
      rc = 2;
      break;
    }
    if (!m.hwnd && m.message == kInputEnded) break;
    if (!m.hwnd && m.message == kCommandMessage) {
      std::string* line = reinterpret_cast<std::string*>(m.lParam);
      if (line->rfind("shot ", 0) == 0) WriteShot(root, line->substr(5));
      else if (*line == "cursor") ReportCursor();
      else if (*line == "steal-capture") StealCapture();
      else if (*line == "quit") running = false;
      else if (!line->empty()) Log("unknown-command " + *line);
      delete line;
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  probe->CancelDrag();
  vcl::TObject::Free(owner);
  DestroyWindow(top);
  // The reader may still be blocked on the pipe; the process ends it.
  if (reader) CloseHandle(reader);
  Log("bye");
  return rc;
}

}  // namespace

}  // namespace xprobe

int main(int argc, char** argv) {
  xprobe::TOptions o;
  if (!xprobe::ParseOptions(argc, argv, o)) return 64;
  vcl::InitializeUnits();
  const int rc = xprobe::Run(o);
  vcl::FinalizeUnits();
  return rc;
}
