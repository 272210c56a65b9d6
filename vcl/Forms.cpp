#include "vcl/Forms.h"

namespace vcl {
namespace {

constexpr UINT_PTR kIdleTimerId = 1;
constexpr wchar_t kIdleWindowClass[] = L"VantorIdleWindow";
TApplication* gApplication = nullptr;

HINSTANCE ThisModule() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &m);
  return m;
}

}  // namespace

TApplication::TApplication() = default;

TApplication::~TApplication() { RemoveIdleHook(); }

HWND TApplication::MainFormHandle() const {
  HWND h = nullptr;
  if (OnGetMainWindowHandle) OnGetMainWindowHandle(h);
  return h;
}

void TApplication::SetHint(const String& text) {
  if (hint_ == text) return;
  hint_ = text;
  if (OnHint) OnHint(this);
}

void TApplication::SetOnIdle(TIdleEvent handler) { OnIdle = handler; }

void TApplication::DoIdle() {
  bool done = true;
  if (OnIdle) OnIdle(this, done);
}

bool TApplication::ProcessMessage(MSG& msg) {
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (ProcessMessage(msg)) {
  }
}

void TApplication::HandleMessage() {
  MSG msg;
  if (!ProcessMessage(msg)) {
    DoIdle();
    WaitMessage();
  }
}

void TApplication::InstallIdleHook() {
  if (hook_) return;
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TApplication::IdleWndProc;
    wc.hInstance = ThisModule();
    wc.lpszClassName = kIdleWindowClass;
    registered = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  idleWindow_ = CreateWindowExW(0, kIdleWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ThisModule(), nullptr);
  hookThread_ = GetCurrentThreadId();
  hook_ = SetWindowsHookExW(WH_GETMESSAGE, &TApplication::GetMsgHook, nullptr, hookThread_);
  ArmIdle();  // the queue may already be empty: idle once the loop next waits
}

void TApplication::RemoveIdleHook() {
  if (hook_) UnhookWindowsHookEx(hook_);
  hook_ = nullptr;
  if (idleWindow_) DestroyWindow(idleWindow_);
  idleWindow_ = nullptr;
  idleArmed_ = false;
}

void TApplication::ArmIdle() {
  if (idleArmed_ || !idleWindow_) return;
  idleArmed_ = SetTimer(idleWindow_, kIdleTimerId, USER_TIMER_MINIMUM, nullptr) != 0;
}

LRESULT CALLBACK TApplication::GetMsgHook(int code, WPARAM wp, LPARAM lp) {
  TApplication* app = gApplication;
  if (code == HC_ACTION && wp == PM_REMOVE && app && app->hook_) {
    const MSG* m = reinterpret_cast<const MSG*>(lp);
    bool ours = m->hwnd == app->idleWindow_ && m->message == WM_TIMER;
    if (!ours) app->ArmIdle();
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

LRESULT CALLBACK TApplication::IdleWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kIdleTimerId) {
    KillTimer(wnd, kIdleTimerId);
    if (TApplication* app = gApplication) {
      app->idleArmed_ = false;
      app->DoIdle();
    }
    return 0;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

TApplication* Application() {
  if (!gApplication) gApplication = new TApplication();
  return gApplication;
}

void FreeApplication() {
  delete gApplication;
  gApplication = nullptr;
}

}  // namespace vcl
