/*
 * Holds the application object: the message loop, idle work, the current hint and the last stop
 * for exceptions. Run takes messages one by one, offers each to OnMessage, then to the key check,
 * and dispatches what is left; when the queue is empty it idles once and waits. For a thread whose
 * loop is not Run, a message hook and a timer on a hidden window trigger the same idle pass.
 * Pointers to the main form and hint control are cleared through Notification when those are
 * destroyed.
 */
#include "vcl/Application.h"

#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace vcl {

VCL_DEFINE_ABSTRACT_CLASS(TApplication)
VCL_NO_PROPERTIES(TApplication)

namespace {

constexpr UINT_PTR kIdleTimerId = 1;
constexpr wchar_t kIdleWindowClass[] = L"VantorIdleWindow";
TApplication* gApplication = nullptr;

int DefaultMessageBox(HWND owner, const String& text, const String& caption, UINT flags) {
  return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}
TMessageBoxProc gMessageBox = &DefaultMessageBox;

void RouteWindowException(const std::exception& e) { Application()->HandleException(e); }

}  // namespace

// Null restores the default, so gMessageBox can be called without a check.
void SetMessageBoxProc(TMessageBoxProc p) { gMessageBox = p ? p : &DefaultMessageBox; }

int ShowMessageBox(HWND owner, const String& text, const String& caption, UINT flags) {
  return gMessageBox(owner, text, caption, flags);
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  SetWindowExceptionHandler(&RouteWindowException);
}

TApplication::~TApplication() {
  Destroying();
  // The hook and timer go before the forms, so no idle pass can start while they are being
  // destroyed.
  RemoveIdleHook();
  SetWindowExceptionHandler(nullptr);
  // The forms it owns go first, while the application still exists.
  DestroyComponents();
  if (hintControl_) hintControl_->RemoveFreeNotification(this);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == hintControl_) hintControl_ = nullptr;
  if (AComponent == mainForm_) mainForm_ = nullptr;
}

void TApplication::SetMainForm(TCustomForm* f) {
  if (f == mainForm_) return;
  mainForm_ = f;
  if (f) f->FreeNotification(this);
}

void TApplication::FormCreated(TComponent* c) {
  if (auto* f = dynamic_cast<TCustomForm*>(c))
    if (!mainForm_) SetMainForm(f);
}

HWND TApplication::MainFormHandle() const {
  HWND h = nullptr;
  // The handler is asked first. The main form counts only if its window already exists, so asking
  // does not create one; the result may be null.
  if (OnGetMainWindowHandle) OnGetMainWindowHandle(h);
  if (!h && mainForm_ && mainForm_->HandleAllocated()) h = mainForm_->Handle();
  return h;
}

void TApplication::SetHintControl(TControl* c) {
  if (c == hintControl_) return;
  if (hintControl_) hintControl_->RemoveFreeNotification(this);
  hintControl_ = c;
  if (c) c->FreeNotification(this);
}

void TApplication::SetHint(const String& text) {
  if (hint_ == text) return;
  hint_ = text;
  if (OnHint) OnHint(this);
}

void TApplication::CancelHint() {
  // Forgetting the control as well lets the next idle pass show its hint again, even if the
  // pointer has not moved.
  SetHintControl(nullptr);
  SetHint(String());
}

void TApplication::SetOnIdle(TIdleEvent handler) { OnIdle = handler; }

void TApplication::DoMouseIdle() {
  if (SuppressIdleHints) return;
  POINT p;
  if (!GetCursorPos(&p)) return;
  TControl* c = FindDragTarget({p.x, p.y}, true);
  // The hint text is read when the pointer reaches a different control, not on every idle pass.
  if (c == hintControl_) return;
  SetHintControl(c);
  SetHint(c ? GetLongHint(c->Hint()) : String());
}

void TApplication::DoIdle() {
  DoMouseIdle();
  bool done = true;
  if (OnIdle) OnIdle(this, done);
}

bool TApplication::IsKeyMsg(MSG& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  HWND h = msg.hwnd;
  TWinControl* c = nullptr;
  while (h && !(c = FindControl(h))) h = GetParent(h);
  if (!c) return false;
  return c->Perform(CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

bool TApplication::ProcessMessage(MSG& msg) {
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    // WM_QUIT still counts as a message taken, so the result is true and callers must look at
    // terminated_ to stop.
    terminated_ = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(msg, handled);
  if (!handled && !IsKeyMsg(msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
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
    // An OnIdle handler may have called Terminate, and then there is nothing to wait for.
    if (!terminated_) WaitMessage();
  }
}

void TApplication::Run() {
  while (!terminated_) HandleMessage();
}

void TApplication::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

void TApplication::SetActive(bool on) {
  if (on == active_) return;
  active_ = on;
  if (on && OnActivate) OnActivate(this);
  if (!on && OnDeactivate) OnDeactivate(this);
}

void TApplication::HandleException(const std::exception& e) {
  if (OnException) {
    OnException(this, e);
    return;
  }
  std::string line = std::string("Unhandled exception: ") + e.what() + "\n";
  DebugOutput(line.c_str());
}

void TApplication::InstallIdleHook() {
  if (hook_) return;
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TApplication::IdleWndProc;
    wc.hInstance = FrameworkInstance();
    wc.lpszClassName = kIdleWindowClass;
    // A class left registered under this name is as good as a new one.
    registered = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  idleWindow_ = CreateWindowExW(0, kIdleWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, FrameworkInstance(),
                                nullptr);
  hookThread_ = GetCurrentThreadId();
  // Only the calling thread is hooked, so this must run on the thread whose messages should lead
  // to idle work.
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
  // One pending timer is enough; setting it again for each message would restart its delay and
  // could hold idling off under steady input.
  if (idleArmed_ || !idleWindow_) return;
  idleArmed_ = SetTimer(idleWindow_, kIdleTimerId, USER_TIMER_MINIMUM, nullptr) != 0;
}

LRESULT CALLBACK TApplication::GetMsgHook(int code, WPARAM wp, LPARAM lp) {
  TApplication* app = gApplication;
  // Messages that are only peeked at and stay in the queue do not count.
  if (code == HC_ACTION && wp == PM_REMOVE && app && app->hook_) {
    const MSG* m = reinterpret_cast<const MSG*>(lp);
    bool ours = m->hwnd == app->idleWindow_ && m->message == WM_TIMER;
    // The idle timer's own message asks for no further pass, so idling stops until something else
    // arrives.
    if (!ours) app->ArmIdle();
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

LRESULT CALLBACK TApplication::IdleWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kIdleTimerId) {
    KillTimer(wnd, kIdleTimerId);
    if (TApplication* app = gApplication) {
      // Reset before DoIdle, so messages taken during the idle work can arm the next pass.
      app->idleArmed_ = false;
      // An exception must not leave a window procedure and unwind through the system code that
      // called it.
      try {
        app->DoIdle();
      } catch (const std::exception& e) {
        app->HandleException(e);
      }
    }
    return 0;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

TApplication* Application() {
  if (!gApplication) gApplication = new TApplication(nullptr);
  return gApplication;
}

void FreeApplication() {
  TApplication* app = gApplication;
  if (!app) return;
  TObject::Free(app);
  // Cleared only after the destructor, so forms destroyed in it still get this object from
  // Application() instead of creating a second one.
  gApplication = nullptr;
}

}  // namespace vcl
