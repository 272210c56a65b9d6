// Toolkit timers under Wine: ticks posted to the hidden window and delivered on this
// thread, coalescing (driven tick by tick, and with a blocked thread against the real
// queue timer), followers, restarts, the flush of pending ticks, the resolution request,
// the video mode's due times and fallback, the shared timer and form files.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "toolkit/QuickTimers.h"
#include "vcl/Filer.h"
#include "vcl/SysInit.h"

namespace vantor {
namespace {

class TUnits : public ::testing::Environment {
 public:
  void SetUp() override { vcl::InitializeUnits(); }
  void TearDown() override { vcl::FinalizeUnits(); }
};
const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

constexpr int kNever = 3600 * 1000;  // an interval that never falls due during a test

// Dispatches every message waiting now.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// Tick messages waiting for a timer, counted without delivering them.
int PendingTicks(TQuickBaseTimer* timer) {
  std::vector<MSG> seen;
  MSG m;
  while (PeekMessageW(&m, TimerWindow(), WM_QUICKTIMERTICK, WM_QUICKTIMERTICK, PM_REMOVE)) seen.push_back(m);
  int n = 0;
  for (const MSG& s : seen) {
    if (s.wParam == reinterpret_cast<WPARAM>(timer)) ++n;
    PostMessageW(s.hwnd, s.message, s.wParam, s.lParam);
  }
  return n;
}

// Records each OnTimer with its MissedDelivered.
struct TRecorder {
  std::vector<std::pair<vcl::TObject*, int>> ticks;
  void OnTick(vcl::TObject* sender) { ticks.push_back({sender, static_cast<TQuickBaseTimer*>(sender)->MissedDelivered}); }
  vcl::TNotifyEvent Event() { return vcl::MakeEvent<&TRecorder::OnTick>(this); }
};

TEST(QuickTimer, EveryTickOfAPlainTimerIsOneMessage) {
  TQuickTimer t(nullptr);
  TRecorder r;
  t.OnTimer = r.Event();
  t.SetInterval(kNever);
  t.SetEnabled(true);
  ASSERT_TRUE(t.Enabled());
  for (int i = 0; i < 5; ++i) t.Tick();
  EXPECT_EQ(PendingTicks(&t), 5);
  Pump();
  ASSERT_EQ(r.ticks.size(), 5u);
  for (auto& [sender, missed] : r.ticks) {
    EXPECT_EQ(sender, &t);
    EXPECT_EQ(missed, 0);
  }
  EXPECT_EQ(t.MissedDelivered, 0) << "only meaningful during OnTimer";
}

TEST(QuickTimer, ANoOverflowTimerFoldsTicksThatFallDueWhileOneIsPending) {
  TQuickTimer t(nullptr);
  TRecorder r;
  t.SetNoOverflow(true);
  t.SetInterval(kNever);
  t.SetEnabled(true);
  // The handler blocks while three more ticks fall due.
  int calls = 0;
  struct TBlocker {
    TQuickTimer* timer;
    TRecorder* r;
    int* calls;
    void OnTick(vcl::TObject* s) {
      r->OnTick(s);
      if ((*calls)++ == 0)
        for (int i = 0; i < 3; ++i) timer->Tick();
    }
  } blocker{&t, &r, &calls};
  t.OnTimer = vcl::MakeEvent<&TBlocker::OnTick>(&blocker);

  t.Tick();
  t.Tick();  // the first is still pending
  EXPECT_EQ(PendingTicks(&t), 1);
  EXPECT_EQ(t.MissedCount.load(), 1);
  Pump();
  ASSERT_EQ(r.ticks.size(), 1u);
  EXPECT_EQ(r.ticks[0].second, 0);
  EXPECT_EQ(PendingTicks(&t), 0) << "ticks during the handler only count";
  t.Tick();
  Pump();
  ASSERT_EQ(r.ticks.size(), 2u);
  EXPECT_EQ(r.ticks[1].second, 4) << "the one missed before the handler and the three during it";
  EXPECT_EQ(t.MissedCount.load(), 0);
}

TEST(QuickTimer, ABlockedThreadFindsOneTickCarryingTheMissedOnes) {
  TQuickTimer t(nullptr);
  TRecorder r;
  t.OnTimer = r.Event();
  t.SetNoOverflow(true);
  t.SetInterval(5);
  t.SetEnabled(true);
  ASSERT_NE(t.QueueTimer(), nullptr);
  // Without pumping, wait until the queue timer has found a tick pending three times.
  const DWORD start = GetTickCount();
  while (t.MissedCount.load() < 3 && GetTickCount() - start < 10000) Sleep(5);
  ASSERT_GE(t.MissedCount.load(), 3);
  EXPECT_EQ(PendingTicks(&t), 1) << "no backlog, however long the thread was blocked";
  Pump();
  ASSERT_EQ(r.ticks.size(), 1u);
  // The next tick brings the count.
  while (r.ticks.size() < 2 && GetTickCount() - start < 20000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    Pump();
  }
  ASSERT_GE(r.ticks.size(), 2u);
  EXPECT_GE(r.ticks[1].second, 3);
  t.SetEnabled(false);
  EXPECT_EQ(t.QueueTimer(), nullptr);
  const size_t seen = r.ticks.size();
  Sleep(30);
  Pump();
  EXPECT_EQ(r.ticks.size(), seen) << "nothing after Stop";
}

TEST(QuickTimer, FollowersTickWithTheirLeaderAndLeaveWhenFreed) {
  auto* leader = new TQuickTimer(nullptr);
  auto* follower = new TQuickTimer(nullptr);
  TRecorder r;
  leader->OnTimer = r.Event();
  follower->OnTimer = r.Event();
  leader->SetNoOverflow(true);
  leader->SetInterval(kNever);
  leader->SetEnabled(true);
  leader->AddFollower(follower);
  leader->AddFollower(follower);
  EXPECT_EQ(leader->FollowerCount(), 1);
  leader->Tick();
  leader->Tick();  // both pending: folded for both
  Pump();
  ASSERT_EQ(r.ticks.size(), 2u);
  EXPECT_EQ(r.ticks[0].first, leader);
  EXPECT_EQ(r.ticks[1].first, follower);
  vcl::TObject::Free(follower);
  EXPECT_EQ(leader->FollowerCount(), 0);
  leader->Tick();
  Pump();
  EXPECT_EQ(r.ticks.size(), 3u);
  // A leader freed first lets its followers go.
  auto* second = new TQuickTimer(nullptr);
  leader->AddFollower(second);
  vcl::TObject::Free(leader);
  auto* other = new TQuickTimer(nullptr);
  other->AddFollower(second);  // no stale leader to leave
  EXPECT_EQ(other->FollowerCount(), 1);
  vcl::TObject::Free(second);
  EXPECT_EQ(other->FollowerCount(), 0);
  vcl::TObject::Free(other);
}

TEST(QuickTimer, IntervalChangesRestartOnlyARunningTimer) {
  TQuickTimer t(nullptr);
  EXPECT_EQ(t.Interval(), 100);
  t.SetInterval(kNever);
  EXPECT_EQ(t.QueueTimer(), nullptr) << "disabled: only stored";
  t.SetEnabled(true);
  HANDLE first = t.QueueTimer();
  ASSERT_NE(first, nullptr);
  t.SetInterval(kNever);
  EXPECT_EQ(t.QueueTimer(), first) << "unchanged: nothing happens";
  t.Tick();
  t.SetInterval(kNever - 1);
  EXPECT_NE(t.QueueTimer(), nullptr);
  EXPECT_TRUE(t.Enabled());
  EXPECT_EQ(PendingTicks(&t), 0) << "the restart drops the pending tick";
  // A period the queue cannot run leaves the timer off.
  for (int bad : {0, -5}) {
    t.SetInterval(bad);
    EXPECT_FALSE(t.Enabled()) << bad;
    EXPECT_EQ(t.QueueTimer(), nullptr) << bad;
    t.SetInterval(kNever);
    t.SetEnabled(true);
  }
}

TEST(QuickTimer, DisablingDropsOnlyItsOwnPendingTicksAndKeepsAQuit) {
  TQuickTimer a(nullptr), b(nullptr);
  TRecorder r;
  for (TQuickTimer* t : {&a, &b}) {
    t->OnTimer = r.Event();
    t->SetInterval(kNever);
    t->SetEnabled(true);
  }
  a.Tick();
  b.Tick();
  a.Tick();
  PostQuitMessage(7);
  b.Tick();
  a.SetEnabled(false);
  EXPECT_FALSE(a.Posted.load());
  EXPECT_EQ(PendingTicks(&a), 0);
  EXPECT_EQ(PendingTicks(&b), 2);
  MSG m;
  std::vector<UINT> order;
  int exitCode = -1;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) exitCode = static_cast<int>(m.wParam);
    order.push_back(m.message);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(exitCode, 7) << "the quit met while flushing is posted again";
  ASSERT_EQ(r.ticks.size(), 2u);
  EXPECT_EQ(r.ticks[0].first, &b);
  EXPECT_EQ(r.ticks[1].first, &b);
}

TEST(QuickTimer, ATimerFreedInItsOwnHandlerIsNotTouchedAgain) {
  struct TSelfFreeing {
    int calls = 0;
    void OnTick(vcl::TObject* s) {
      ++calls;
      vcl::TObject::Free(s);
    }
  } handler;
  auto* t = new TQuickTimer(nullptr);
  t->OnTimer = vcl::MakeEvent<&TSelfFreeing::OnTick>(&handler);
  t->SetNoOverflow(true);
  t->SetInterval(kNever);
  t->SetEnabled(true);
  t->Tick();
  Pump();
  EXPECT_EQ(handler.calls, 1);
  // A tick message for a timer that no longer exists is dropped.
  PostMessageW(TimerWindow(), WM_QUICKTIMERTICK, reinterpret_cast<WPARAM>(t), 0);
  Pump();
  EXPECT_EQ(handler.calls, 1);
  // Freed with ticks pending, as a follower and as a plain timer: they go with it.
  auto* leader = new TQuickTimer(nullptr);
  leader->SetNoOverflow(true);
  leader->SetInterval(kNever);
  leader->SetEnabled(true);
  for (bool follow : {true, false}) {
    t = new TQuickTimer(nullptr);
    t->OnTimer = vcl::MakeEvent<&TSelfFreeing::OnTick>(&handler);
    t->SetInterval(kNever);
    t->SetEnabled(true);
    if (follow) {
      leader->AddFollower(t);
      leader->Tick();
    } else {
      t->Tick();
      t->Tick();
    }
    EXPECT_GE(PendingTicks(t), 1);
    vcl::TObject::Free(t);
    Pump();
    EXPECT_EQ(handler.calls, 1) << follow;
  }
  vcl::TObject::Free(leader);
}

// Counting stand-ins for the multimedia timer functions.
struct TPeriodLog {
  static inline std::vector<std::string> calls;
  static inline MMRESULT beginResult = TIMERR_NOERROR;
  static MMRESULT WINAPI Begin(UINT p) {
    calls.push_back("begin " + std::to_string(p));
    return beginResult;
  }
  static MMRESULT WINAPI End(UINT p) {
    calls.push_back("end " + std::to_string(p));
    return TIMERR_NOERROR;
  }
  static MMRESULT WINAPI Caps(LPTIMECAPS caps, UINT) {
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 500;
    return TIMERR_NOERROR;
  }
};

TEST(QuickTimer, TheResolutionIsBegunOnceClampedAndEndedWithTheTimer) {
  TimerPeriodFunctions = {&TPeriodLog::Begin, &TPeriodLog::End, &TPeriodLog::Caps};
  TPeriodLog::calls.clear();
  auto* t = new TQuickTimer(nullptr);
  EXPECT_EQ(t->Resolution(), -1);
  EXPECT_EQ(t->ActivePeriod(), -1);
  struct Case {
    int value;
    std::vector<std::string> calls;  // since the previous case
    int active;
  };
  const Case cases[] = {
      {4, {"begin 4"}, 4},
      {4, {}, 4},  // the same value again: nothing
      {0, {"end 4", "begin 1"}, 1},
      {9000, {"end 1", "begin 500"}, 500},
      {-1, {"end 500"}, -1},
      {-1, {}, -1},
      {16, {"begin 16"}, 16},
  };
  for (const Case& c : cases) {
    TPeriodLog::calls.clear();
    t->SetResolution(c.value);
    EXPECT_EQ(TPeriodLog::calls, c.calls) << c.value;
    EXPECT_EQ(t->ActivePeriod(), c.active) << c.value;
  }
  TPeriodLog::calls.clear();
  vcl::TObject::Free(t);
  EXPECT_EQ(TPeriodLog::calls, (std::vector<std::string>{"end 16"}));
  // A period the system refused is not ended later.
  TPeriodLog::beginResult = TIMERR_NOCANDO;
  t = new TQuickTimer(nullptr);
  t->SetResolution(8);
  EXPECT_EQ(t->ActivePeriod(), -1);
  TPeriodLog::calls.clear();
  vcl::TObject::Free(t);
  EXPECT_TRUE(TPeriodLog::calls.empty());
  TPeriodLog::beginResult = TIMERR_NOERROR;
  TimerPeriodFunctions = SystemTimerPeriodFunctions;
}

TEST(QuickTimer, VideoTicksLandJustAfterABlankAndNeverLaterThanOneAndAHalfIntervals) {
  // A 10 MHz counter and a 60 Hz display (166,667 ticks per frame).
  constexpr int64_t f = 10'000'000, frame = 166'667;
  struct Case {
    int64_t now, lastBlank;
    int interval;
    int due;
  };
  const Case cases[] = {
      // 16 ms interval, just after a blank: the next blank is 16.7 ms away.
      {1'000'000 + 10'000, 1'000'000, 16, 17},
      // Just before a blank: that one is too close, the one after it is taken.
      {1'000'000 + 160'000, 1'000'000, 16, 19},
      // 33 ms: two frames.
      {1'000'000 + 10'000, 1'000'000, 33, 34},
      // A stale blank far in the past still gives the phase.
      {1'000'000 + 100 * frame + 20'000, 1'000'000, 16, 16},
      // A blank reported ahead of now.
      {1'000'000 - 50'000, 1'000'000, 16, 23},
      // 5 ms against 16.7 ms frames: capped at 1.5 intervals.
      {1'000'000 + 10'000, 1'000'000, 5, 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VideoDueTime(c.now, c.lastBlank, frame, f * c.interval / 1000, f, c.interval), c.due)
        << c.now << " " << c.interval;
  EXPECT_EQ(VideoDueTime(0, 0, 0, 0, f, 20), 20) << "without timing: the interval";
}

TEST(QuickTimer, VideoModeWithoutCompositionRunsAsAnIntervalTimer) {
  TQuickTimer t(nullptr);
  TRecorder r;
  t.OnTimer = r.Event();
  t.SetMode(QT_Video);
  t.SetNoOverflow(true);
  t.SetInterval(10);
  t.SetEnabled(true);
  ASSERT_TRUE(t.Enabled());
  EXPECT_FALSE(t.VideoTicks()) << "Wine reports no desktop composition";
  const DWORD start = GetTickCount();
  while (r.ticks.size() < 3 && GetTickCount() - start < 10000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    Pump();
  }
  EXPECT_GE(r.ticks.size(), 3u);
}

TEST(QuickTimer, TheSharedTimerServesOneHandlerOfOneControlAtATime) {
  struct TUser : vcl::TComponent {
    explicit TUser() : vcl::TComponent(nullptr) {}
    int repeats = 0, releases = 0;
    void Repeat(vcl::TObject*) { ++repeats; }
    void Release(vcl::TObject*) { ++releases; }
  };
  auto* knob = new TUser();
  auto* other = new TUser();
  const auto repeat = vcl::MakeEvent<&TUser::Repeat>(knob);
  const auto release = vcl::MakeEvent<&TUser::Release>(knob);
  StartSharedTimer(kNever, repeat, knob);
  EXPECT_TRUE(SharedTimer()->NoOverflow());
  EXPECT_TRUE(SharedTimer()->Enabled());
  EXPECT_EQ(SharedTimerControl(), knob);
  SharedTimer()->Tick();
  Pump();
  EXPECT_EQ(knob->repeats, 1);

  StopSharedTimer(release, knob);  // another handler
  StopSharedTimerFor(other);      // another control
  EXPECT_EQ(SharedTimerControl(), knob);
  // Switching to the other handler drops a tick still pending for the first.
  SharedTimer()->Tick();
  StartSharedTimer(kNever, release, knob);
  Pump();
  EXPECT_EQ(knob->repeats, 1);
  EXPECT_EQ(knob->releases, 0);
  StopSharedTimer(release, knob);
  EXPECT_FALSE(SharedTimer()->Enabled());

  // A control freed while the timer serves it stops it.
  StartSharedTimer(kNever, repeat, knob);
  SharedTimer()->Tick();
  vcl::TObject::Free(knob);
  EXPECT_FALSE(SharedTimer()->Enabled());
  EXPECT_EQ(SharedTimerControl(), nullptr);
  Pump();  // the pending tick went with it
  StartSharedTimer(kNever, vcl::MakeEvent<&TUser::Repeat>(other), other);
  StopSharedTimerFor(other);
  EXPECT_FALSE(SharedTimer()->Enabled());
  vcl::TObject::Free(other);
}

TEST(QuickTimer, FormFilesKeepEverySetting) {
  struct Case {
    int interval, resolution;
    bool noOverflow;
    TQuickTimerMode mode;
  };
  const Case cases[] = {
      {100, 4, false, QT_Normal},  // every published default
      {40, -1, true, QT_Video},    // the values a new timer starts with differ from them
      {16, 1, false, QT_Video},
  };
  TimerPeriodFunctions = {&TPeriodLog::Begin, &TPeriodLog::End, &TPeriodLog::Caps};
  for (const Case& c : cases) {
    TQuickTimer a(nullptr);
    a.SetName(L"Ticker");
    a.SetInterval(c.interval);
    a.SetResolution(c.resolution);
    a.SetNoOverflow(c.noOverflow);
    a.SetMode(c.mode);
    const std::string text = vcl::WriteComponentText(&a);
    TQuickTimer b(nullptr);
    vcl::ReadComponentText(text, &b);
    EXPECT_EQ(b.Interval(), c.interval) << text;
    EXPECT_EQ(b.Resolution(), c.resolution) << text;
    EXPECT_EQ(b.NoOverflow(), c.noOverflow) << text;
    EXPECT_EQ(b.Mode(), c.mode) << text;
    EXPECT_FALSE(b.Enabled());
  }
  TimerPeriodFunctions = SystemTimerPeriodFunctions;
}

}  // namespace
}  // namespace vantor
