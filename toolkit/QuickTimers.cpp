/*
 * Turns Windows timer-queue callbacks into OnTimer calls on the thread that owns a hidden message
 * window. The callback thread only posts tick messages; the window procedure checks that the timer
 * still exists and then runs its handler. In the coalescing and video modes a timer has at most
 * one tick pending, counts the ones it skips and also passes ticks to its followers, and video
 * mode re-aims each tick at a screen refresh. One shared timer, made on demand, serves a single
 * handler and control at a time. Stopping and freeing belong on the window's thread, because they
 * clear that thread's queue.
 */
#include "toolkit/QuickTimers.h"

#include <dwmapi.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "graphics/QuickFont.h"
#include "vcl/Controls.h"
#include "vcl/SysInit.h"

namespace vantor {

namespace {

constexpr const char* kModes[] = {"QT_Normal", "QT_Video"};
constexpr const wchar_t* kWindowClass = L"TTimerWindow";

// Created on first demand by TimerWindow. Windows delivers its messages on the thread that made
// that call, so the handlers run there.
HWND gWindow = nullptr;

// Timers alive now: a tick message is only acted on for one of them (a message that
// escaped the flush of a freed timer is dropped).
std::mutex gLiveLock;
std::vector<TQuickBaseTimer*> gLive;

// Only compares addresses and never follows the pointer, so it can be asked about a timer that has
// already been freed.
bool IsLive(TQuickBaseTimer* t) {
  std::lock_guard<std::mutex> hold(gLiveLock);
  return std::find(gLive.begin(), gLive.end(), t) != gLive.end();
}

// The OnTimer calls running now (innermost first): a timer freed inside one of them
// marks its frames, so nothing touches it afterwards.
struct TTickFrame {
  TQuickBaseTimer* Timer;
  bool Alive;
  TTickFrame* Next;
};
// Has no lock: DeliverTick and the destructor both use it and have to run on the same thread.
TTickFrame* gFrames = nullptr;

// WParam carries the timer's address and LParam the number of ticks missed before this one.
LRESULT CALLBACK TimerWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg != WM_QUICKTIMERTICK) return DefWindowProcW(Wnd, Msg, WParam, LParam);
  auto* timer = reinterpret_cast<TQuickBaseTimer*>(WParam);
  if (IsLive(timer)) timer->DeliverTick(static_cast<int>(LParam));
  return 0;
}

using TDwmTimingFn = HRESULT(WINAPI*)(HWND, DWM_TIMING_INFO*);

// Looked up once and remembered, null included; Rearm then leaves the timer at its plain interval.
TDwmTimingFn DwmTiming() {
  static const TDwmTimingFn fn = [] {
    HMODULE dwm = LoadLibraryW(L"dwmapi.dll");  // kept for the life of the process
    return dwm ? reinterpret_cast<TDwmTimingFn>(
                     reinterpret_cast<void*>(GetProcAddress(dwm, "DwmGetCompositionTimingInfo")))
               : nullptr;
  }();
  return fn;
}

// The timer goes first, since its destructor still clears messages from the window.
void FinalizeUnit() {
  FreeSharedTimer();
  DestroyTimerWindow();
}

vcl::TUnitRegistration registration("QuickTimers", vcl::urTimers, nullptr, &FinalizeUnit);

}  // namespace

const vcl::TEnumInfo QuickTimerModeInfo{"TQuickTimerMode", kModes};

const TTimerPeriodFunctions SystemTimerPeriodFunctions = {&timeBeginPeriod, &timeEndPeriod, &timeGetDevCaps};
// The table SetResolution calls through. It can be replaced, but not between the beginning and the
// end of a period, or the two calls would go to different functions.
TTimerPeriodFunctions TimerPeriodFunctions = SystemTimerPeriodFunctions;

HWND TimerWindow() {
  if (gWindow && IsWindow(gWindow)) return gWindow;
  HINSTANCE instance = vcl::FrameworkInstance();
  WNDCLASSW wc{};
  // A class of this name with another window procedure would swallow the ticks, so it is removed
  // and registered afresh below.
  if (GetClassInfoW(instance, kWindowClass, &wc) && wc.lpfnWndProc != &TimerWindowProc)
    UnregisterClassW(kWindowClass, instance);
  if (!GetClassInfoW(instance, kWindowClass, &wc)) {
    wc = WNDCLASSW{};
    wc.lpfnWndProc = &TimerWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kWindowClass;
    RegisterClassW(&wc);
  }
  gWindow = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  return gWindow;
}

void DestroyTimerWindow() {
  if (gWindow) DestroyWindow(gWindow);
  gWindow = nullptr;
  // Windows refuses to unregister a class that still has a window, hence the order.
  UnregisterClassW(kWindowClass, vcl::FrameworkInstance());
}

// Picks the delay in milliseconds that puts the next tick just after a screen refresh near the
// wanted interval. With Frequency 1000, a refresh of 16, an interval of 33, Now 100 and the last
// blank at 90, the earliest time is 125, the third blank after 90 is 138, and the result is 38 + 2
// = 40. It never exceeds one and a half intervals, here 49.
int VideoDueTime(int64_t Now, int64_t LastVBlank, int64_t RefreshPeriod, int64_t TicksPerInterval,
                 int64_t Frequency, int Interval) {
  const int limit = std::max(1, Interval + Interval / 2);
  if (RefreshPeriod <= 0 || Frequency <= 0) return std::clamp(Interval, 1, limit);
  const int64_t half = RefreshPeriod / 2;
  const int64_t earliest = Now + std::max(half, TicksPerInterval - half);
  // The first blank at or after the earliest time, counted from the last one reported.
  const int64_t since = earliest - LastVBlank;
  // Division truncates towards zero, so the correction below is needed only for a positive
  // remainder. A negative distance is already rounded up, which makes this a ceiling for both
  // signs.
  int64_t frames = since / RefreshPeriod;
  if (frames * RefreshPeriod < since) ++frames;
  const int64_t blank = LastVBlank + frames * RefreshPeriod;
  const int64_t ms = (blank - Now) * 1000 / Frequency + 2;
  return static_cast<int>(std::clamp<int64_t>(ms, 1, limit));
}

// ---- TQuickBaseTimer ----------------------------------------------------------------

VCL_DEFINE_ABSTRACT_CLASS(TQuickBaseTimer)
VCL_NO_PROPERTIES(TQuickBaseTimer)

TQuickBaseTimer::TQuickBaseTimer(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {
  std::lock_guard<std::mutex> hold(gLiveLock);
  gLive.push_back(this);
}

TQuickBaseTimer::~TQuickBaseTimer() {
  {
    std::lock_guard<std::mutex> hold(gLiveLock);
    gLive.erase(std::remove(gLive.begin(), gLive.end(), this), gLive.end());
  }
  // Reaches every nested delivery of this timer, as a handler may pump messages and be entered
  // again.
  for (TTickFrame* f = gFrames; f; f = f->Next)
    if (f->Timer == this) f->Alive = false;
}

// The frame lives on the stack and outlasts the timer, so it can be unlinked and asked even after
// the handler has freed the timer. Exceptions end here so that the unlinking always happens and
// nothing is thrown through the window procedure.
void TQuickBaseTimer::DeliverTick(int Missed) {
  TTickFrame frame{this, true, gFrames};
  gFrames = &frame;
  MissedDelivered = Missed;
  try {
    if (OnTimer) OnTimer(this);
  } catch (const std::exception& e) {
    vcl::HandleWindowException(e);
  } catch (...) {
  }
  gFrames = frame.Next;
  if (!frame.Alive) return;  // freed by its own handler
  // Cleared only after the handler returns: coalesced ticks that fall due while it runs are
  // counted as missed instead of queuing up.
  Posted = false;
  MissedDelivered = 0;
}

// ---- TQuickCustomTimer --------------------------------------------------------------

VCL_DEFINE_ABSTRACT_CLASS(TQuickCustomTimer)

void TQuickCustomTimer::DeclareProperties(vcl::TClassDecl<TQuickCustomTimer>& d) {
  d.Int<&TQuickCustomTimer::Interval, &TQuickCustomTimer::SetInterval>("Interval").Default(100);
  // Always stored: a new timer starts at -1, so a value left out of a form file would
  // not come back as the usual 4.
  d.Int<&TQuickCustomTimer::Resolution, &TQuickCustomTimer::SetResolution>("Resolution");
  d.Bool<&TQuickCustomTimer::NoOverflow, &TQuickCustomTimer::SetNoOverflow>("NoOverflow").Default(false);
  d.Enum<&TQuickCustomTimer::Mode, &TQuickCustomTimer::SetMode>("Mode", QuickTimerModeInfo).Default(QT_Normal);
}

TQuickCustomTimer::TQuickCustomTimer(vcl::TComponent* AOwner) : TQuickBaseTimer(AOwner), followers_(true) {
  InitializeCriticalSection(&lock_);
}

// The order matters. Leaving the leader first stops its thread from posting ticks for this timer,
// and RemoveFollower waits on the leader's lock for a round in progress. The own lock is deleted
// last, because a running callback may need it until Stop has returned.
TQuickCustomTimer::~TQuickCustomTimer() {
  if (leader_) leader_->RemoveFollower(this);
  EnterCriticalSection(&lock_);
  for (int i = 0; i < followers_.Count; ++i) static_cast<TQuickCustomTimer*>(followers_.Items[i])->leader_ = nullptr;
  followers_.SetCount(0);
  LeaveCriticalSection(&lock_);
  Stop();
  FlushTicks();  // a follower has ticks without a queue timer of its own
  SetResolution(-1);
  DeleteCriticalSection(&lock_);
}

void TQuickCustomTimer::SetEnabled(bool Value) {
  if (Value == enabled_) return;
  if (Value) {
    // A flag left over from before would make PostCoalesced take each new tick for a missed one.
    // Stop clears it only when there was a queue timer.
    Posted = false;
    enabled_ = Start();
  } else {
    Stop();
    enabled_ = false;
  }
}

void TQuickCustomTimer::Restart() {
  Stop();
  // Stop leaves enabled_ alone, so it still tells whether to start again; a failed start turns it
  // off.
  if (enabled_) enabled_ = Start();
}

void TQuickCustomTimer::SetInterval(int Value) {
  if (Value == interval_) return;
  Stop();
  interval_ = Value;
  // Outside the designer an interval of 0 or less makes Start fail and disables the timer. A later
  // positive interval does not enable it again.
  if (enabled_) enabled_ = Start();
}

void TQuickCustomTimer::SetNoOverflow(bool Value) {
  if (Value == noOverflow_) return;
  noOverflow_ = Value;
  if (enabled_) Restart();
}

void TQuickCustomTimer::SetMode(TQuickTimerMode Value) {
  if (Value == mode_) return;
  mode_ = Value;
  if (enabled_) Restart();
}

// Windows wants each period ended with the value it was begun with, so activePeriod_ keeps the
// clamped one. A Value of 0 with a device minimum of 1 begins and later ends 1, while resolution_
// stays 0. A negative Value only ends the current period.
void TQuickCustomTimer::SetResolution(int Value) {
  if (Value == resolution_) return;
  resolution_ = Value;
  if (activePeriod_ >= 0) {
    TimerPeriodFunctions.EndPeriod(static_cast<UINT>(activePeriod_));
    activePeriod_ = -1;
  }
  if (Value < 0) return;
  UINT period = static_cast<UINT>(Value);
  TIMECAPS caps{};
  if (TimerPeriodFunctions.GetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR)
    period = std::clamp(period, caps.wPeriodMin, std::max(caps.wPeriodMin, caps.wPeriodMax));
  // Only a period that was begun is ended later.
  if (TimerPeriodFunctions.BeginPeriod(period) == TIMERR_NOERROR) activePeriod_ = static_cast<int>(period);
}

bool TQuickCustomTimer::Start() {
  // In the designer the timer counts as enabled but never ticks.
  if (ComponentState().Contains(vcl::csDesigning)) return true;
  Stop();
  if (interval_ <= 0) return false;
  Window = TimerWindow();
  if (!Window) return false;
  MissedCount = 0;
  // Window, mode and tick figures are set before the queue timer exists, since its thread may call
  // Tick at once. Video mode stays on this choice if the counter or the frame period is
  // unavailable.
  callback_ = noOverflow_ ? TCallback::Coalescing : TCallback::Plain;
  if (mode_ == QT_Video) {
    LARGE_INTEGER f{};
    if (QueryPerformanceFrequency(&f) && f.QuadPart > 0 && FramePeriod(0) > 0) {
      frequency_ = f.QuadPart;
      ticksPerInterval_ = frequency_ * interval_ / 1000;
      callback_ = TCallback::Video;
    }
  }
  HANDLE timer = nullptr;
  if (!CreateTimerQueueTimer(&timer, nullptr, &QueueCallback, this, static_cast<DWORD>(interval_),
                             static_cast<DWORD>(interval_), WT_EXECUTEINTIMERTHREAD))
    return false;
  queueTimer_ = timer;
  return true;
}

// Must not be called from the timer's own callback or while holding lock_: the wait below would
// never end, as the callback may be waiting for that lock in PostToFollowers.
void TQuickCustomTimer::Stop() {
  HANDLE timer = queueTimer_.load();
  if (!timer) return;
  // Waits for a callback that is running, so nothing is posted after the flush.
  DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE);
  queueTimer_ = nullptr;
  FlushTicks();
  Posted = false;
  MissedCount = 0;
}

VOID CALLBACK TQuickCustomTimer::QueueCallback(PVOID Context, BOOLEAN) {
  static_cast<TQuickCustomTimer*>(Context)->Tick();
}

// Runs on the timer queue's thread. Plain mode serves no followers.
void TQuickCustomTimer::Tick() {
  switch (callback_) {
    case TCallback::Plain:
      PostTick();
      break;
    case TCallback::Coalescing:
      PostCoalesced();
      PostToFollowers();
      break;
    case TCallback::Video:
      PostCoalesced();
      PostToFollowers();
      Rearm();
      break;
  }
}

// Every tick gets its own message, so a slow handler leaves a backlog.
void TQuickCustomTimer::PostTick() {
  if (Window) PostMessageW(Window, WM_QUICKTIMERTICK, reinterpret_cast<WPARAM>(this), 0);
}

void TQuickCustomTimer::PostCoalesced() {
  if (!Window) return;
  bool idle = false;
  // Only the caller that flips the flag posts. If three ticks fall due while a handler runs, they
  // raise MissedCount to 3, and the next message carries that 3 to MissedDelivered.
  if (!Posted.compare_exchange_strong(idle, true)) {
    ++MissedCount;
    return;
  }
  const int missed = MissedCount.exchange(0);
  if (!PostMessageW(Window, WM_QUICKTIMERTICK, reinterpret_cast<WPARAM>(this), missed)) {
    // A full queue: the tick is kept for the next one.
    MissedCount += missed + 1;
    Posted = false;
  }
}

void TQuickCustomTimer::PostToFollowers() {
  EnterCriticalSection(&lock_);
  for (int i = followers_.Count - 1; i >= 0; --i) static_cast<TQuickCustomTimer*>(followers_.Items[i])->PostCoalesced();
  LeaveCriticalSection(&lock_);
}

// Any failure leaves the present timing in place. On the very first tick queueTimer_ may not be
// stored yet, which ends here too.
void TQuickCustomTimer::Rearm() {
  HANDLE timer = queueTimer_.load();
  TDwmTimingFn timing = DwmTiming();
  if (!timer || !timing) return;
  DWM_TIMING_INFO info{};
  info.cbSize = sizeof info;
  if (FAILED(timing(nullptr, &info)) || info.qpcRefreshPeriod == 0) return;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const int due = VideoDueTime(now.QuadPart, static_cast<int64_t>(info.qpcVBlank),
                               static_cast<int64_t>(info.qpcRefreshPeriod), ticksPerInterval_, frequency_, interval_);
  // The delay also serves as the period, so ticks go on at this pace if the next attempt to re-aim
  // fails.
  ChangeTimerQueueTimer(nullptr, timer, static_cast<ULONG>(due), static_cast<ULONG>(due));
}

void TQuickCustomTimer::FlushTicks() {
  if (!Window) return;
  std::vector<MSG> others;
  bool quit = false;
  int exitCode = 0;
  MSG m;
  // All timers share the window, so other timers' ticks come out as well. They are put back after
  // the loop, because posting them inside it would fetch them again without end. PeekMessage
  // returns WM_QUIT despite the filter, so that is restored too.
  while (PeekMessageW(&m, Window, WM_QUICKTIMERTICK, WM_QUICKTIMERTICK, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      quit = true;
      exitCode = static_cast<int>(m.wParam);
    } else if (m.wParam != reinterpret_cast<WPARAM>(this)) {
      others.push_back(m);
    }
  }
  for (const MSG& o : others) PostMessageW(o.hwnd, o.message, o.wParam, o.lParam);
  if (quit) PostQuitMessage(exitCode);
}

void TQuickCustomTimer::AddFollower(TQuickCustomTimer* Follower) {
  if (!Follower || Follower == this || Follower->leader_ == this) return;
  if (Follower->leader_) Follower->leader_->RemoveFollower(Follower);
  // A follower may never have been started and PostCoalesced does nothing without a window. It is
  // set before the list entry because the leader's thread may tick right after.
  Follower->Window = TimerWindow();
  EnterCriticalSection(&lock_);
  followers_.Add(Follower);
  Follower->leader_ = this;
  LeaveCriticalSection(&lock_);
}

void TQuickCustomTimer::RemoveFollower(TQuickCustomTimer* Follower) {
  EnterCriticalSection(&lock_);
  const int i = followers_.IndexOf(Follower);
  if (i >= 0) {
    followers_.Delete(i);
    Follower->leader_ = nullptr;
  }
  LeaveCriticalSection(&lock_);
}

int TQuickCustomTimer::FollowerCount() const { return followers_.Count; }

// ---- TQuickTimer --------------------------------------------------------------------

VCL_DEFINE_CLASS(TQuickTimer)

void TQuickTimer::DeclareProperties(vcl::TClassDecl<TQuickTimer>& d) {
  d.Event<&TQuickTimer::OnTimer>("OnTimer");
  d.Bool<&TQuickTimer::Enabled, &TQuickTimer::SetEnabled>("Enabled");
}

// ---- The shared timer ---------------------------------------------------------------

namespace {

// Serves one (handler, control) pair and lets go when that control is freed.
class TSharedTimer : public TQuickTimer {
 public:
  TSharedTimer() : TQuickTimer(nullptr) { SetNoOverflow(true); }

  // For the same pair and interval a running timer is left undisturbed, as both setters return
  // early. For a new pair the old user's pending tick is cleared before the handler changes.
  void Serve(int Interval, vcl::TNotifyEvent Handler, vcl::TComponent* Control) {
    if (!(Handler == OnTimer) || Control != control_) {
      SetEnabled(false);  // a pending tick belongs to the previous user
      if (control_) RemoveFreeNotification(control_);
      control_ = Control;
      if (control_) FreeNotification(control_);
    }
    SetInterval(Interval);
    OnTimer = Handler;
    SetEnabled(true);
  }
  void Quit() {
    SetEnabled(false);
    OnTimer = nullptr;
    if (control_) RemoveFreeNotification(control_);
    control_ = nullptr;
  }
  vcl::TComponent* Control() const { return control_; }

 protected:
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override {
    TQuickTimer::Notification(AComponent, Operation);
    // The control is being freed, so it is forgotten first and neither the timer nor its handler
    // outlives it.
    if (Operation == vcl::opRemove && AComponent && AComponent == control_) {
      control_ = nullptr;
      SetEnabled(false);
      OnTimer = nullptr;
    }
  }

 private:
  vcl::TComponent* control_ = nullptr;
};

TSharedTimer* gShared = nullptr;

}  // namespace

TQuickTimer* SharedTimer() {
  if (!gShared) gShared = new TSharedTimer();
  return gShared;
}

void StartSharedTimer(int Interval, vcl::TNotifyEvent Handler, vcl::TComponent* Control) {
  SharedTimer();
  gShared->Serve(Interval, Handler, Control);
}

void StopSharedTimer(vcl::TNotifyEvent Handler, vcl::TComponent* Control) {
  // Both must match, so a control that has lost the timer to another user cannot stop it for that
  // user.
  if (gShared && gShared->Control() == Control && gShared->OnTimer == Handler) gShared->Quit();
}

void StopSharedTimerFor(vcl::TComponent* Control) {
  if (gShared && gShared->Control() == Control) gShared->Quit();
}

vcl::TComponent* SharedTimerControl() { return gShared && gShared->Enabled() ? gShared->Control() : nullptr; }

void FreeSharedTimer() {
  vcl::TObject::Free(gShared);
  // With the pointer cleared, a later SharedTimer call makes a new timer.
  gShared = nullptr;
}

}  // namespace vantor
