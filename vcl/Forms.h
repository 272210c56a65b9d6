// The application object: the framework's link between a process's message loop and
// its forms. Inside a plugin the host owns the message loop, so the idle event is
// driven by a message hook on the user-interface thread (see IdleHook below) instead
// of by a loop of our own.
#pragma once

#include <windows.h>

#include "vcl/Events.h"
#include "vcl/System.h"

namespace vcl {

using TIdleEvent = TEvent<void(TObject* Sender, bool& Done)>;
using TGetHandleEvent = TEvent<void(HWND& Handle)>;

class TApplication : public TObject {
 public:
  TApplication();
  ~TApplication() override;

  // The application window: inside a plugin, the host's application window.
  HWND Handle() const { return handle_; }
  void SetHandle(HWND h) { handle_ = h; }

  bool MainFormOnTaskBar = false;

  // Answers "which window is the main window" for forms that need an owner.
  TGetHandleEvent OnGetMainWindowHandle;
  HWND MainFormHandle() const;

  // Hints: the control under the mouse and its hint text; OnHint fires on a change.
  TNotifyEvent OnHint;
  void* HintControl = nullptr;  // the control whose hint is shown (a TControl)
  const String& Hint() const { return hint_; }
  void SetHint(const String& text);

  // While set, the idle handler does not track the mouse for hints itself; the
  // plugin framework drives hints from its own timer instead.
  bool SuppressIdleHints = false;

  // The idle event: fires once each time the thread's message queue has drained.
  TIdleEvent OnIdle;
  void SetOnIdle(TIdleEvent handler);

  // Message processing for loops of our own (modal menus, tests).
  bool ProcessMessage(MSG& msg);
  void ProcessMessages();
  void HandleMessage();  // one message, or idle and wait when there is none
  void DoIdle();

  // Idle detection inside a loop owned by someone else: a WH_GETMESSAGE hook on the
  // installing thread arms a one-shot timer whenever a message is retrieved; since
  // WM_TIMER is only generated when no other message is pending, its arrival means
  // the queue has drained.
  void InstallIdleHook();
  void RemoveIdleHook();
  bool IdleHookInstalled() const { return hook_ != nullptr; }

 private:
  static LRESULT CALLBACK GetMsgHook(int code, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK IdleWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
  void ArmIdle();

  HWND handle_ = nullptr;
  String hint_;
  HHOOK hook_ = nullptr;
  DWORD hookThread_ = 0;
  HWND idleWindow_ = nullptr;
  bool idleArmed_ = false;
};

// The process's application object, made on first use.
TApplication* Application();
void FreeApplication();

}  // namespace vcl
