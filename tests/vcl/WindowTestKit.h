// Helpers for tests with real windows: a foreign top-level window (as a host's),
// message pumping, synthesized input and controls that record what reaches them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "vcl/Controls.h"

namespace vcltest {

// Runs the thread's message loop until the queue is empty (and a little longer for
// messages that input injection produces asynchronously).
inline void Pump(int ms = 0) {
  DWORD start = GetTickCount();
  MSG m;
  do {
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (ms) Sleep(1);
  } while (static_cast<int>(GetTickCount() - start) < ms);
}

// A plain top-level window of the system's own kind, standing for a host's window.
class THostWindow {
 public:
  THostWindow(int x, int y, int w, int h) {
    static bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"VclTestHost";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    hwnd = CreateWindowExW(0, L"VclTestHost", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, w, h, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~THostWindow() { DestroyWindow(hwnd); }
  HWND hwnd;
};

// Synthesized mouse input at a screen point, with the given extra information (the
// system's pen and touch marks).
inline void MouseInput(int x, int y, DWORD flags, ULONG_PTR extra = 0, DWORD data = 0) {
  POINT cur;
  GetCursorPos(&cur);
  if (cur.x != x || cur.y != y) SetCursorPos(x, y);  // itself a movement
  if (flags == MOUSEEVENTF_MOVE && !extra) {
    Pump(20);
    return;
  }
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  in.mi.dwExtraInfo = extra;
  in.mi.mouseData = data;
  SendInput(1, &in, sizeof in);
  Pump(20);
}
inline constexpr ULONG_PTR kTouchExtra = 0xFF515780, kPenExtra = 0xFF515700;

// A windowless control that records its mouse traffic.
class TProbe : public vcl::TGraphicControl {
 public:
  explicit TProbe(vcl::TComponent* owner, std::vector<std::string>* log, const char* id)
      : TGraphicControl(owner), log_(log), id_(id) {}
  void MouseDown(vcl::TMouseButton b, vcl::TShiftState s, int x, int y) override {
    LastShift = s;
    Add("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    TGraphicControl::MouseDown(b, s, x, y);
  }
  void MouseMove(vcl::TShiftState s, int x, int y) override {
    LastShift = s;
    if (LogMoves) Add("move " + std::to_string(x) + "," + std::to_string(y));
    TGraphicControl::MouseMove(s, x, y);
  }
  void MouseUp(vcl::TMouseButton b, vcl::TShiftState s, int x, int y) override {
    LastShift = s;
    Add("up " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    TGraphicControl::MouseUp(b, s, x, y);
  }
  void Click() override {
    Add("click");
    TGraphicControl::Click();
  }
  void DblClick() override {
    Add("dblclick");
    TGraphicControl::DblClick();
  }
  void MouseEnter() override { Add("enter"); }
  void MouseLeave() override { Add("leave"); }
  void Paint() override {
    Canvas()->Brush()->SetColor(PaintColor);
    Canvas()->FillRect({0, 0, Width(), Height()});
  }
  void Dispatch(vcl::TMessage& m) override {
    if (m.Msg == vcl::CM_HITTEST && !Solid) {
      m.Result = 0;
      return;
    }
    TGraphicControl::Dispatch(m);
  }
  vcl::TShiftState LastShift;
  bool LogMoves = false;
  bool Solid = true;
  vcl::TColor PaintColor = 0x0000FF;

 private:
  void Add(const std::string& s) {
    if (log_) log_->push_back(id_ + " " + s);
  }
  std::vector<std::string>* log_;
  std::string id_;
};

// A windowed container.
class TPanel : public vcl::TCustomControl {
 public:
  explicit TPanel(vcl::TComponent* owner) : TCustomControl(owner) {
    ControlStyle.Include(vcl::csAcceptsControls);
  }
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
  }
};

}  // namespace vcltest
