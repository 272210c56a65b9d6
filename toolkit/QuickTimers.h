// Timers whose ticks come from a timer-queue thread but run on the user-interface thread.
//
// The queue thread only posts WM_QUICKTIMERTICK (WParam: the timer, LParam: ticks folded
// into this one) to one hidden message-only window; its window procedure calls OnTimer.
// With NoOverflow a timer has at most one tick message pending: ticks that fall due while
// one is pending are counted, and the next message carries the count (MissedDelivered
// during OnTimer), so a slow user-interface thread never builds a backlog. Followers get
// such a folded tick whenever their NoOverflow or video leader ticks. QT_Video re-arms the queue timer after each tick so that
// ticks land just after a vertical blank, where the system reports composition timing;
// elsewhere it runs as a plain interval timer.
//
// Stop waits for a running queue callback and then removes the timer's pending ticks
// from the window's queue, so no tick of a stopped timer is delivered afterwards. A
// timer freed inside its own OnTimer is not touched again.
//
// Unit start-up is lazy: the window is made by the first Start; unit finalization frees
// the shared timer and the window.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdint>

#include "platform/QuickLists.h"
#include "vcl/Component.h"

namespace vantor {

inline constexpr UINT WM_QUICKTIMERTICK = 0x8FFC;  // 36860

enum TQuickTimerMode { QT_Normal, QT_Video };
extern const vcl::TEnumInfo QuickTimerModeInfo;

class TQuickBaseTimer : public vcl::TComponent {
  VCL_DECLARE_CLASS(TQuickBaseTimer, vcl::TComponent)
 public:
  explicit TQuickBaseTimer(vcl::TComponent* AOwner);
  ~TQuickBaseTimer() override;

  // Stored only; nothing reads it.
  virtual void SetOption(bool Value) { Option = Value; }

  int Interval() const { return interval_; }

  vcl::TNotifyEvent OnTimer;
  std::atomic<int> MissedCount{0};   // ticks that came while a tick message was pending
  std::atomic<bool> Posted{false};   // a tick message is pending
  HWND Window = nullptr;             // the shared timer window the ticks go to
  bool Option = false;
  int MissedDelivered = 0;           // during OnTimer: ticks folded into this one

  // The window procedure's handling of one tick message for this timer.
  void DeliverTick(int Missed);

 protected:
  int interval_ = 100;
};

class TQuickCustomTimer : public TQuickBaseTimer {
  VCL_DECLARE_CLASS(TQuickCustomTimer, TQuickBaseTimer)
 public:
  explicit TQuickCustomTimer(vcl::TComponent* AOwner);
  ~TQuickCustomTimer() override;

  // Creates the queue timer (Interval as due time and period); false when that fails or
  // Interval is not positive. Does nothing at design time.
  virtual bool Start();
  // Deletes the queue timer (waiting for a running callback) and drops pending ticks.
  virtual void Stop();

  void SetInterval(int Value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  bool NoOverflow() const { return noOverflow_; }
  void SetNoOverflow(bool Value);
  TQuickTimerMode Mode() const { return mode_; }
  void SetMode(TQuickTimerMode Value);
  // The requested system timer resolution in milliseconds; -1 requests none.
  int Resolution() const { return resolution_; }
  void SetResolution(int Value);
  // The period begun with the multimedia timer functions, or -1.
  int ActivePeriod() const { return activePeriod_; }
  int64_t TicksPerInterval() const { return ticksPerInterval_; }
  HANDLE QueueTimer() const { return queueTimer_.load(); }
  // Whether the running queue timer re-arms itself on vertical blanks.
  bool VideoTicks() const { return callback_ == TCallback::Video; }

  // Followers get a folded tick whenever this timer ticks with NoOverflow or in video
  // mode; a follower freed first leaves the list itself.
  void AddFollower(TQuickCustomTimer* Follower);
  void RemoveFollower(TQuickCustomTimer* Follower);
  int FollowerCount() const;

  // One tick as the queue thread runs it with the current callback (tests drive the
  // coalescing through it).
  void Tick();
  // Removes this timer's pending tick messages; other messages met, and a quit, are
  // posted again in their order.
  void FlushTicks();

 private:
  enum class TCallback { Plain, Coalescing, Video };
  static VOID CALLBACK QueueCallback(PVOID Context, BOOLEAN);
  void PostTick();       // plain: one message per tick
  void PostCoalesced();  // at most one pending message
  void PostToFollowers();
  void Rearm();          // video: the next due time from the composition timing
  void Restart();

  TQuickTimerMode mode_ = QT_Normal;
  int resolution_ = -1;
  int activePeriod_ = -1;
  int64_t ticksPerInterval_ = 0;
  int64_t frequency_ = 0;
  bool enabled_ = false;
  bool noOverflow_ = false;
  TCallback callback_ = TCallback::Plain;
  CRITICAL_SECTION lock_;
  TQuickList followers_;
  TQuickCustomTimer* leader_ = nullptr;
  std::atomic<HANDLE> queueTimer_{nullptr};
};

class TQuickTimer : public TQuickCustomTimer {
  VCL_DECLARE_CLASS(TQuickTimer, TQuickCustomTimer)
 public:
  explicit TQuickTimer(vcl::TComponent* AOwner) : TQuickCustomTimer(AOwner) {}
};

// The due time in milliseconds of the video tick after the one running at Now: the first
// vertical blank at least half a refresh period after Now that lies nearest to Now plus
// one interval, plus 2 ms so that the tick comes after the blank; between 1 ms and 1.5
// intervals. All times in performance-counter ticks.
int VideoDueTime(int64_t Now, int64_t LastVBlank, int64_t RefreshPeriod, int64_t TicksPerInterval,
                 int64_t Frequency, int Interval);

// The multimedia timer-resolution functions (tests replace them).
struct TTimerPeriodFunctions {
  MMRESULT(WINAPI* BeginPeriod)(UINT);
  MMRESULT(WINAPI* EndPeriod)(UINT);
  MMRESULT(WINAPI* GetDevCaps)(LPTIMECAPS, UINT);
};
extern TTimerPeriodFunctions TimerPeriodFunctions;
extern const TTimerPeriodFunctions SystemTimerPeriodFunctions;

// The hidden window the ticks go to (made on first use), and its end (unit finalization).
HWND TimerWindow();
void DestroyTimerWindow();

// The process-wide timer of the knobs' repeat stepping and delayed release: one
// NoOverflow timer serving one handler of one control at a time. Starting it for another
// handler or control drops a tick still pending for the previous one; a control that is
// freed stops it when it serves that control.
TQuickTimer* SharedTimer();
void StartSharedTimer(int Interval, vcl::TNotifyEvent Handler, vcl::TComponent* Control);
// Stops it only when it serves exactly this handler and control.
void StopSharedTimer(vcl::TNotifyEvent Handler, vcl::TComponent* Control);
// Stops it when it serves this control, whatever the handler.
void StopSharedTimerFor(vcl::TComponent* Control);
// The control it serves while enabled, else nullptr.
vcl::TComponent* SharedTimerControl();
void FreeSharedTimer();

}  // namespace vantor
