// The process's shared animation timer (Windows).
//
// Ticks are delivered on the thread that first acquired the timer (the user-interface
// thread) through a message-only window: a timer-queue timer posts one message per
// period, never more than one pending, and the window procedure runs the tick. The
// timer only runs while clients are registered, with the system timer resolution
// raised to 1 ms meanwhile. Tick numbers come from the performance counter, so a late
// tick reports the ticks its clients missed.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cmath>

#include "companions/fontcache/AnimClients_p.h"
#include "companions/fontcache/FontCache.h"
#include "companions/fontcache/SharedAnimTimer_p.h"

namespace fontcache {
namespace {

// Private message number shared by QueueCallback, which posts it, and WndProc, which turns it into
// OnTick.
constexpr UINT kTickMessage = WM_APP + 0x1A7;

// The window and the queue timer are created on demand by Add and end separately: losing the last
// client stops the queue timer, while losing the last reference also gives up the window.
class TSharedAnimTimer {
public:
  TAnimTimer object{};

  int32_t AddRef();
  int32_t Release();
  int32_t Ticks() const { return clients_.TicksOfCurrent(); }
  int32_t Period() const { return period_; }
  int32_t Count() const { return int32_t(clients_.Count()); }
  int32_t SetPeriod(int32_t ms);
  uint32_t TickCount() const { return uint32_t(tick_); }
  int32_t Wake();
  int32_t Add(TAnimProc code, void* data);
  bool Remove(TAnimProc code, void* data);
  bool RemoveAll(void* data);
  void Shutdown();
  void Unload();

private:
  static LRESULT CALLBACK WndProc(HWND, UINT, WPARAM, LPARAM);
  static VOID CALLBACK QueueCallback(PVOID self, BOOLEAN);
  bool EnsureWindow();
  void Start();
  void Stop();
  void Rebase();
  uint64_t TickNow();
  void OnTick();

  CRITICAL_SECTION lock_;  // refs and the queue timer; clients are used on the UI thread only
  bool lockReady_ = false;
  int32_t refs_ = 0;
  HWND window_ = nullptr;
  DWORD thread_ = 0;
  HINSTANCE module_ = nullptr;
  ATOM classAtom_ = 0;
  wchar_t className_[64] = {};
  HANDLE queueTimer_ = nullptr;
  // Holds 1 from the moment a callback claims the right to post until OnTick begins; periods that
  // elapse meanwhile post nothing.
  volatile LONG pending_ = 0;
  bool highResolution_ = false;
  int32_t period_ = 16;
  LARGE_INTEGER frequency_{}, base_{};
  // tick_ is the last number given to the clients; baseTick_ is the number that belongs to the
  // moment base_, from which TickNow counts on.
  uint64_t baseTick_ = 0, tick_ = 0;
  TAnimClients clients_;

  friend TSharedAnimTimer& Timer();
};

TSharedAnimTimer& Timer() {
  // C++ runs a function-local static's initialiser once even when threads race here, so lock_ is
  // ready before another caller gets the object.
  static TSharedAnimTimer* timer = [] {
    auto* t = new TSharedAnimTimer();  // one per process, never freed while code may call it
    InitializeCriticalSection(&t->lock_);
    t->lockReady_ = true;
    QueryPerformanceFrequency(&t->frequency_);
    QueryPerformanceCounter(&t->base_);
    return t;
  }();
  return *timer;
}

// ---- Operation table ---------------------------------------------------------------

TSharedAnimTimer& Self(TAnimTimer*) { return Timer(); }
// These wrappers give the table plain functions to point at. Self ignores its argument, so each
// call reaches the one object from Timer().
int32_t FC_STDCALL OpAddRef(TAnimTimer* t) { return Self(t).AddRef(); }
int32_t FC_STDCALL OpTicks(TAnimTimer* t) { return Self(t).Ticks(); }
int32_t FC_STDCALL OpPeriod(TAnimTimer* t) { return Self(t).Period(); }
int32_t FC_STDCALL OpCount(TAnimTimer* t) { return Self(t).Count(); }
int32_t FC_STDCALL OpSetPeriod(TAnimTimer* t, int32_t ms) { return Self(t).SetPeriod(ms); }
int32_t FC_STDCALL OpRelease(TAnimTimer* t) { return Self(t).Release(); }
uint32_t FC_STDCALL OpTickCount(TAnimTimer* t) { return Self(t).TickCount(); }
int32_t FC_STDCALL OpWake(TAnimTimer* t) { return Self(t).Wake(); }
int32_t FC_STDCALL OpAdd(TAnimTimer* t, TAnimProc c, void* d) { return Self(t).Add(c, d); }
int32_t FC_STDCALL OpRemove(TAnimTimer* t, TAnimProc c, void* d) { return Self(t).Remove(c, d) ? 1 : 0; }
int32_t FC_STDCALL OpRemoveAll(TAnimTimer* t, void* d) { return Self(t).RemoveAll(d) ? 1 : 0; }

// Filled by position: the order here must stay that of the fields in TAnimTimerOps.
const TAnimTimerOps kTimerOps = {OpAddRef, OpTicks, OpPeriod, OpCount, OpSetPeriod, OpRelease,
                                 OpTickCount, OpWake, OpAdd, OpRemove, OpRemoveAll};

// ---- Timer -------------------------------------------------------------------------

int32_t TSharedAnimTimer::AddRef() {
  EnterCriticalSection(&lock_);
  int32_t r = ++refs_;
  LeaveCriticalSection(&lock_);
  return r;
}

int32_t TSharedAnimTimer::Release() {
  EnterCriticalSection(&lock_);
  // A surplus Release leaves the count at 0 instead of going negative.
  int32_t r = refs_ > 0 ? --refs_ : 0;
  LeaveCriticalSection(&lock_);
  if (r == 0) Shutdown();
  return r;
}

void TSharedAnimTimer::Shutdown() {
  Stop();
  // Forget every client: nobody holds the timer any more.
  clients_.Clear();
  // Windows lets only the creating thread destroy a window. From another thread WM_CLOSE is
  // posted, and DefWindowProcW destroys the window when its owner handles it.
  if (window_ && GetCurrentThreadId() == thread_) DestroyWindow(window_);
  else if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
  // With window_ null, WndProc drops a tick message that is still queued for the old window.
  window_ = nullptr;
  thread_ = 0;
}

void TSharedAnimTimer::Unload() {
  Shutdown();
  if (classAtom_) UnregisterClassW(className_, module_);
  classAtom_ = 0;
}

// The calling thread becomes the window's owner, so ticks arrive through its message loop. The
// class outlives Shutdown, so a later call only has to create the window.
bool TSharedAnimTimer::EnsureWindow() {
  if (window_) return true;
  if (!classAtom_) {
    // Finds the module that contains WndProc, which need not be the executable, without adding a
    // reference that would keep the library loaded.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&TSharedAnimTimer::WndProc), &module_);
    // The module's address in the name: a copy of the library loaded elsewhere (or
    // again after an unload) never meets a class whose procedure is gone.
    wsprintfW(className_, L"VantorSharedAnimTimer%p", static_cast<void*>(module_));
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TSharedAnimTimer::WndProc;
    wc.hInstance = module_;
    wc.lpszClassName = className_;
    classAtom_ = RegisterClassW(&wc);
    if (!classAtom_) return false;
  }
  window_ = CreateWindowExW(0, className_, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module_, nullptr);
  if (!window_) return false;
  thread_ = GetCurrentThreadId();
  return true;
}

// Whole periods since base_, added to baseTick_. With a 16 ms period, 50 ms after the base gives
// floor(3.125) = 3 ticks more.
uint64_t TSharedAnimTimer::TickNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  double ms = double(now.QuadPart - base_.QuadPart) * 1000.0 / double(frequency_.QuadPart);
  uint64_t t = baseTick_ + uint64_t(std::max(0.0, std::floor(ms / period_)));
  return t;
}

// Makes the present the new origin, so that time already counted isn't divided by a new period:
// 1600 ms at 16 ms is 100 ticks, but would turn into 200 if the period became 8. The maximum with
// tick_ is needed because OnTick can run ahead of the clock.
void TSharedAnimTimer::Rebase() {
  uint64_t now = TickNow();
  baseTick_ = std::max(now, tick_);
  QueryPerformanceCounter(&base_);
}

void TSharedAnimTimer::Start() {
  if (!EnsureWindow()) return;
  EnterCriticalSection(&lock_);
  if (!queueTimer_) {
    if (!highResolution_) highResolution_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    // A tick message lost with a destroyed window would leave the flag at 1, and the new timer
    // would then never post.
    InterlockedExchange(&pending_, 0);
    CreateTimerQueueTimer(&queueTimer_, nullptr, &TSharedAnimTimer::QueueCallback, this, DWORD(period_),
                          DWORD(period_), WT_EXECUTEINTIMERTHREAD);
  }
  LeaveCriticalSection(&lock_);
}

// Taking the handle out under the lock means that a second call finds null and doesn't delete it
// twice. Waiting for the callback cannot deadlock, as it takes no lock and PostMessageW doesn't
// wait for the receiver.
void TSharedAnimTimer::Stop() {
  EnterCriticalSection(&lock_);
  HANDLE t = queueTimer_;
  queueTimer_ = nullptr;
  LeaveCriticalSection(&lock_);
  // Waits for a running callback, so none can touch the timer afterwards.
  if (t) DeleteTimerQueueTimer(nullptr, t, INVALID_HANDLE_VALUE);
  // Each successful timeBeginPeriod needs one matching timeEndPeriod; the flag keeps them paired.
  if (highResolution_) timeEndPeriod(1), highResolution_ = false;
}

VOID CALLBACK TSharedAnimTimer::QueueCallback(PVOID p, BOOLEAN) {
  auto* self = static_cast<TSharedAnimTimer*>(p);
  if (InterlockedExchange(&self->pending_, 1) == 0) {
    HWND w = self->window_;
    // If nothing was posted, no OnTick will clear the flag, so it is cleared here and the next
    // period tries again.
    if (!w || !PostMessageW(w, kTickMessage, 0, 0)) InterlockedExchange(&self->pending_, 0);
  }
}

LRESULT CALLBACK TSharedAnimTimer::WndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kTickMessage) {
    TSharedAnimTimer& t = Timer();
    if (w == t.window_) t.OnTick();
    return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

void TSharedAnimTimer::OnTick() {
  // Cleared before the clients run, so a period that ends during a long tick can already queue the
  // next one.
  InterlockedExchange(&pending_, 0);
  uint64_t now = TickNow();
  // Numbers strictly increase. After tick 10, a clock still at 10 gives 11, and a clock at 14
  // gives 14, skipping 11 to 13.
  tick_ = std::max(now, tick_ + 1);
  clients_.Tick(tick_);
  // Remove and RemoveAll don't stop the timer during a tick, so the stop is made up for here.
  if (clients_.Count() == 0 && !clients_.InTick()) Stop();
}

int32_t TSharedAnimTimer::SetPeriod(int32_t ms) {
  // The lower bound also keeps TickNow from dividing by zero.
  ms = std::clamp(ms, 1, 1000);
  if (ms == period_) return period_;
  // Must precede the assignment, because it still counts with the old period.
  Rebase();
  period_ = ms;
  EnterCriticalSection(&lock_);
  bool running = queueTimer_ != nullptr;
  LeaveCriticalSection(&lock_);
  if (running) {
    Stop();
    Start();
  }
  return period_;
}

// Restarts the current period from now, for the tick count and the queue timer alike. A stopped
// timer stays stopped.
int32_t TSharedAnimTimer::Wake() {
  Rebase();
  EnterCriticalSection(&lock_);
  HANDLE t = queueTimer_;
  if (t) ChangeTimerQueueTimer(nullptr, t, DWORD(period_), DWORD(period_));
  LeaveCriticalSection(&lock_);
  return Count();
}

int32_t TSharedAnimTimer::Add(TAnimProc code, void* data) {
  if (!code) return 0;
  if (!EnsureWindow()) return 0;
  // tick_ may be ahead of the clock, so the larger number is the client's starting point.
  int32_t r = clients_.Add(code, data, std::max(TickNow(), tick_));
  if (r == 1) Start();
  return r;
}

bool TSharedAnimTimer::Remove(TAnimProc code, void* data) {
  bool r = clients_.Remove(code, data);
  if (clients_.Count() == 0 && !clients_.InTick()) Stop();
  return r;
}

bool TSharedAnimTimer::RemoveAll(void* data) {
  bool r = clients_.RemoveAll(data);
  if (clients_.Count() == 0 && !clients_.InTick()) Stop();
  return r;
}

}  // namespace

TAnimTimer* AcquireTimer() {
  TSharedAnimTimer& t = Timer();
  // Each call stores the same table and adds a reference that needs its own Release.
  t.object.Ops = &kTimerOps;
  t.AddRef();
  return &t.object;
}

void UnloadTimer() { Timer().Unload(); }

}  // namespace fontcache
