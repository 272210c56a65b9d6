// The application object: the framework's link between a thread's message loop and
// its forms, hints and idle time.
//
// Inside a plugin the host owns the message loop, so the idle event is driven by a
// message hook on the user-interface thread (InstallIdleHook) instead of by a loop of
// our own; loops of our own (modal forms, popup menus, tests) call HandleMessage or
// ProcessMessages, which give OnMessage the first look at each message and hand key
// messages to the control under the focus as CN_ notifications first.
//
// Hints: HintControl is the control whose hint is shown and Hint its long text;
// setting a different hint fires OnHint. At idle time the application tracks the
// control under the mouse for hints itself unless SuppressIdleHints is set (the
// plugin framework drives hints from its own timer instead).
//
// Exceptions that reach a window procedure go to HandleException: OnException when
// assigned, else a line on the debugger output. Message boxes go through
// ShowMessageBox, which tests replace (a real one blocks).
#pragma once

#include <windows.h>

#include "vcl/Component.h"
#include "vcl/Events.h"

namespace vcl {

class TControl;
class TCustomForm;

using TIdleEvent = TEvent<void(TObject* Sender, bool& Done)>;
using TGetHandleEvent = TEvent<void(HWND& Handle)>;
using TMessageEvent = TEvent<void(MSG& Msg, bool& Handled)>;
using TExceptionEvent = TEvent<void(TObject* Sender, const std::exception& E)>;
enum TPopupMode { pmNone, pmAuto, pmExplicit };

class TApplication : public TComponent {
  VCL_DECLARE_CLASS(TApplication, TComponent)
 public:
  explicit TApplication(TComponent* AOwner = nullptr);
  ~TApplication() override;

  // The application window: inside a plugin, the host's application window.
  HWND Handle() const { return handle_; }
  void SetHandle(HWND h) { handle_ = h; }
  bool MainFormOnTaskBar = false;
  TCustomForm* MainForm() const { return mainForm_; }
  void SetMainForm(TCustomForm* f);
  String Title;

  // Answers "which window is the main window" for forms that need an owner.
  TGetHandleEvent OnGetMainWindowHandle;
  HWND MainFormHandle() const;

  // ---- hints ----
  TNotifyEvent OnHint;
  TControl* HintControl() const { return hintControl_; }
  void SetHintControl(TControl* c);
  const String& Hint() const { return hint_; }
  void SetHint(const String& text);
  bool ShowHint = true;
  int HintPause = 500;
  int HintHidePause = 2500;
  // While set, the idle handler does not track the mouse for hints itself.
  bool SuppressIdleHints = false;
  void CancelHint();

  // ---- idle and messages ----
  TIdleEvent OnIdle;
  void SetOnIdle(TIdleEvent handler);
  TMessageEvent OnMessage;
  bool ProcessMessage(MSG& msg);  // one message if there is one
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
  // Hands key messages to our control under the focus first (CN_ messages); true when
  // it consumed the key.
  bool IsKeyMsg(MSG& msg);
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }

  // ---- modal state ----
  int ModalLevel() const { return modalLevel_; }
  void ModalStarted() { ++modalLevel_; }
  void ModalFinished() {
    if (modalLevel_ > 0) --modalLevel_;
  }
  TPopupMode ModalPopupMode = pmNone;
  // The number format never follows the system's (vcl::FormatSettings stays as the
  // library sets it); kept for code that switches it off explicitly.
  bool UpdateFormatSettings = false;

  // ---- activation ----
  bool Active() const { return active_; }
  TNotifyEvent OnActivate, OnDeactivate;
  void SetActive(bool on);

  // ---- exceptions ----
  TExceptionEvent OnException;
  void HandleException(const std::exception& e);

  // Creates a form or data module with the application as owner; the first form
  // becomes the main form.
  template <class T>
  T* CreateForm() {
    T* f = Create<T>(this);
    FormCreated(f);
    return f;
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  static LRESULT CALLBACK GetMsgHook(int code, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK IdleWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
  void ArmIdle();
  void DoMouseIdle();
  void FormCreated(TComponent* c);

  HWND handle_ = nullptr;
  TCustomForm* mainForm_ = nullptr;
  TControl* hintControl_ = nullptr;
  String hint_;
  HHOOK hook_ = nullptr;
  DWORD hookThread_ = 0;
  HWND idleWindow_ = nullptr;
  bool idleArmed_ = false;
  bool terminated_ = false;
  bool active_ = true;
  int modalLevel_ = 0;
};

// The process's application object, made on first use.
TApplication* Application();
void FreeApplication();

// Message boxes of the library; tests replace the function (the real one blocks).
using TMessageBoxProc = int (*)(HWND owner, const String& text, const String& caption, UINT flags);
void SetMessageBoxProc(TMessageBoxProc p);
int ShowMessageBox(HWND owner, const String& text, const String& caption, UINT flags);

}  // namespace vcl
