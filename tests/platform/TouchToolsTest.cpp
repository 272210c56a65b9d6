// The touch engine on real windows: contact records fed to a panel embedded in a foreign
// window, whose windowless touch controls record every DoTouch. The control under a
// point is found by screen position, so the cases run one after the other in one process.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/QuickDispMetrics.h"
#include "platform/TouchTools.h"
#include "tests/vcl/WindowTestKit.h"
#include "vcl/SysInit.h"

namespace {

using namespace vantor;
using vcl::TPoint;

// What one DoTouch saw.
struct TSeen {
  std::string Probe;
  int GroupCount;
  std::vector<TTouchContact> Contacts;
};

class TTouchProbe : public vcl::TGraphicControl {
 public:
  TTouchProbe(vcl::TComponent* owner, TTouchEngine** engine, std::vector<TSeen>* log, const char* id)
      : TGraphicControl(owner), engine_(engine), log_(log), id_(id) {
    ControlStyle.Include(vcl::csTouch);
  }
  void DoTouch() override {
    TSeen seen{id_, (*engine_)->GroupCount(), {}};
    for (int i = 0; TTouchContact* c = (*engine_)->Contact(i); ++i) seen.Contacts.push_back(*c);
    log_->push_back(seen);
    if (OnTouch) OnTouch(this);  // may free this control
  }
  std::function<void(TTouchProbe*)> OnTouch;

 private:
  TTouchEngine** engine_;
  std::vector<TSeen>* log_;
  std::string id_;
};

constexpr DWORD kDown = TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY;
constexpr DWORD kMove = TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE | TOUCHEVENTF_PRIMARY;
constexpr DWORD kUp = TOUCHEVENTF_UP | TOUCHEVENTF_PRIMARY;
constexpr DWORD kHover = TOUCHEVENTF_INRANGE | TOUCHEVENTF_PEN;

// One input at a screen point, with hundredths of a pixel added.
TOUCHINPUT Input(DWORD id, DWORD flags, TPoint screen, int hundredthsX = 0, int hundredthsY = 0, DWORD time = 0) {
  TOUCHINPUT in{};
  in.x = screen.X * 100 + hundredthsX;
  in.y = screen.Y * 100 + hundredthsY;
  in.dwID = id;
  in.dwFlags = flags;
  in.dwTime = time;
  return in;
}

// A panel with three windowless children: a and b take touch, plain does not.
class TouchEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWindowPos(host.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    engine = new TTouchEngine();
    owner = new vcl::TComponent(nullptr);
    panel = new vcltest::TPanel(owner);
    panel->SetBounds(0, 0, 300, 80);
    panel->SetParentWindow(host.hwnd);
    a = Probe("a", 10, 10);
    b = Probe("b", 100, 10);
    plain = new vcltest::TProbe(owner, nullptr, "plain");
    plain->SetBounds(190, 10, 50, 40);
    plain->SetParent(panel);
    vcltest::Pump();
  }
  void TearDown() override {
    vcl::TObject::Free(owner);
    vcl::TObject::Free(engine);
    vcltest::Pump();
  }
  TTouchProbe* Probe(const char* id, int x, int y) {
    auto* p = new TTouchProbe(owner, &engine, &log, id);
    p->SetBounds(x, y, 50, 40);
    p->SetParent(panel);
    return p;
  }
  // A screen point in the panel.
  TPoint At(int x, int y) { return panel->ClientToScreen({x, y}); }
  const TTouchContact* ByID(uint32_t id) const {
    for (int i = 0; i < engine->ContactCount(); ++i)
      if (engine->Contacts(i)->ID == id) return engine->Contacts(i);
    return nullptr;
  }
  void Feed(std::initializer_list<TOUCHINPUT> inputs) {
    std::vector<TOUCHINPUT> v(inputs);
    engine->ProcessInputs(panel, v.data(), static_cast<int>(v.size()));
  }

  vcltest::THostWindow host{700, 600, 320, 100};  // away from where other tests put windows
  TTouchEngine* engine = nullptr;
  vcl::TComponent* owner = nullptr;
  vcltest::TPanel* panel = nullptr;
  TTouchProbe *a = nullptr, *b = nullptr;
  vcltest::TProbe* plain = nullptr;
  std::vector<TSeen> log;
};

TEST_F(TouchEngine, AContactStaysWithTheControlUnderItsFirstPointUntilItIsLifted) {
  Feed({Input(7, kDown, At(30, 25), 25, 50, 1000)});  // a at (10, 10): local (20, 15)
  ASSERT_EQ(log.size(), 1u);
  ASSERT_EQ(log[0].Probe, "a");
  ASSERT_EQ(log[0].GroupCount, 1);
  const TTouchContact& down = log[0].Contacts[0];
  EXPECT_TRUE(down.IsDown());
  EXPECT_TRUE(down.IsFirstOnControl());
  EXPECT_FALSE(down.Flags & tcfDelivered) << "not delivered before this call";
  EXPECT_EQ(down.ID, 7u);
  EXPECT_FLOAT_EQ(down.X, 20.25f);
  EXPECT_FLOAT_EQ(down.Y, 15.5f);
  EXPECT_FLOAT_EQ(down.StartX, 20.25f);
  EXPECT_EQ(down.StartTime, 1000u);
  EXPECT_EQ(down.DownTime, 1000u);
  EXPECT_FLOAT_EQ(down.Width, -1.f) << "no contact area";
  for (int32_t u : down.User) EXPECT_EQ(u, -1);

  // Sliding onto b: still a's, in a's coordinates, and "down" is never seen again.
  Feed({Input(7, kMove, At(120, 30), 0, 0, 1016)});
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].Probe, "a");
  const TTouchContact& moved = log[1].Contacts[0];
  EXPECT_FALSE(moved.IsDown());
  EXPECT_TRUE(moved.IsMove());
  EXPECT_TRUE(moved.IsFirstOnControl());
  EXPECT_FLOAT_EQ(moved.X, 110.f);
  EXPECT_FLOAT_EQ(moved.Y, 20.f);
  EXPECT_FLOAT_EQ(moved.StartX, 20.25f) << "the start stays where it went down";
  EXPECT_EQ(moved.Time, 1016u);

  Feed({Input(7, kUp, At(120, 30))});
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].Probe, "a");
  EXPECT_TRUE(log[2].Contacts[0].IsUp());
  EXPECT_EQ(engine->ContactCount(), 0) << "an ended contact is removed after its delivery";

  // The same identifier going down again over b is a new contact of b.
  Feed({Input(7, kDown, At(120, 30))});
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[3].Probe, "b");
  EXPECT_TRUE(log[3].Contacts[0].IsFirstOnControl());
}

TEST_F(TouchEngine, TwoFingersOnOneControlAreDeliveredTogetherAndOnlyTheFirstIsFirst) {
  Feed({Input(1, kDown, At(20, 20)), Input(2, kDown, At(40, 30))});
  ASSERT_EQ(log.size(), 1u) << "one DoTouch per message and control";
  ASSERT_EQ(log[0].GroupCount, 2);
  EXPECT_EQ(log[0].Contacts[0].ID, 1u);
  EXPECT_TRUE(log[0].Contacts[0].IsFirstOnControl());
  EXPECT_EQ(log[0].Contacts[1].ID, 2u);
  EXPECT_FALSE(log[0].Contacts[1].IsFirstOnControl());
  EXPECT_TRUE(log[0].Contacts[1].IsDown());

  Feed({Input(1, kMove, At(22, 20)), Input(2, kMove, At(42, 30))});
  ASSERT_EQ(log.size(), 2u);
  ASSERT_EQ(log[1].GroupCount, 2);
  EXPECT_FALSE(log[1].Contacts[0].IsDown());
  EXPECT_FALSE(log[1].Contacts[1].IsDown());

  // A second finger on a control that already has one is not first, even after the
  // first has gone.
  Feed({Input(1, kUp, At(22, 20))});
  Feed({Input(3, kDown, At(25, 25))});
  ASSERT_EQ(log.back().GroupCount, 2);
  EXPECT_EQ(log.back().Contacts[1].ID, 3u);
  EXPECT_FALSE(log.back().Contacts[1].IsFirstOnControl());
}

TEST_F(TouchEngine, ContactsOfOneControlLieTogetherAndEachControlSeesOnlyItsOwn) {
  // A control's first contact goes to the front, later ones after its last one.
  Feed({Input(1, kDown, At(20, 20)), Input(2, kDown, At(120, 20))});
  Feed({Input(3, kDown, At(30, 30))});
  std::vector<uint32_t> ids;
  for (int i = 0; i < engine->ContactCount(); ++i) ids.push_back(engine->Contacts(i)->ID);
  EXPECT_EQ(ids, (std::vector<uint32_t>{2, 1, 3}));
  log.clear();
  Feed({Input(1, kMove, At(21, 20)), Input(2, kMove, At(121, 20)), Input(3, kMove, At(31, 30))});
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Probe, "b");
  ASSERT_EQ(log[0].GroupCount, 1);
  EXPECT_EQ(log[0].Contacts[0].ID, 2u);
  EXPECT_EQ(log[1].Probe, "a");
  ASSERT_EQ(log[1].GroupCount, 2);
  EXPECT_EQ(log[1].Contacts[0].ID, 1u);
  EXPECT_EQ(log[1].Contacts[1].ID, 3u);
  EXPECT_EQ(engine->Contact(0), nullptr) << "outside DoTouch there is no group";
}

TEST_F(TouchEngine, AnUnchangedContactIsNotDeliveredAgain) {
  Feed({Input(1, kDown, At(20, 20)), Input(2, kDown, At(120, 20))});
  log.clear();
  // A delivered down reads as a move, so a move that stays put is no change.
  Feed({Input(1, kMove, At(20, 20)), Input(2, kMove, At(120, 21))});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Probe, "b");
  log.clear();
  Feed({Input(1, kMove, At(20, 20)), Input(2, kMove, At(125, 21))});
  ASSERT_EQ(log.size(), 1u) << "a's finger did not move";
  EXPECT_EQ(log[0].Probe, "b");
  ASSERT_NE(ByID(1), nullptr);
  EXPECT_TRUE(ByID(1)->Flags & tcfUnchanged);
  EXPECT_FALSE(ByID(2)->Flags & tcfUnchanged);
}

TEST_F(TouchEngine, PositionsKeepTheirFractionAndSizesComeFromTheContactArea) {
  struct Case {
    int hundredthsX, hundredthsY;
    bool area;
    DWORD cx, cy;
    float x, y, width, height;
  };
  const Case cases[] = {
      {0, 0, false, 0, 0, 20, 20, -1, -1},
      {37, 12, false, 0, 0, 20.37f, 20.12f, -1, -1},
      {-37, 0, false, 0, 0, 19.63f, 20, -1, -1},  // rounds to the nearest pixel, fraction below it
      {60, 0, false, 0, 0, 20.6f, 20, -1, -1},    // 20.6 rounds up to 21: the fraction is -0.4
      {0, 0, true, 850, 1200, 20, 20, 8.5f, 12},
  };
  DWORD id = 10;
  for (const Case& c : cases) {
    log.clear();
    TOUCHINPUT in = Input(id, kDown, At(30, 30), c.hundredthsX, c.hundredthsY);
    if (c.area) {
      in.dwMask = TOUCHINPUTMASKF_CONTACTAREA;
      in.cxContact = c.cx;
      in.cyContact = c.cy;
    }
    Feed({in});
    ASSERT_EQ(log.size(), 1u) << c.hundredthsX;
    const TTouchContact& t = log[0].Contacts.back();
    EXPECT_NEAR(t.X, c.x, 1e-4) << c.hundredthsX;
    EXPECT_NEAR(t.Y, c.y, 1e-4) << c.hundredthsY;
    EXPECT_FLOAT_EQ(t.Width, c.width);
    EXPECT_FLOAT_EQ(t.Height, c.height);
    Feed({Input(id, kUp, At(30, 30))});
    ++id;
  }
}

TEST_F(TouchEngine, OnlyEnabledTouchControlsGetContacts) {
  auto* disabled = Probe("disabled", 250, 10);
  disabled->SetEnabled(false);
  struct Case {
    const char* what;
    TPoint local;
  };
  const Case cases[] = {
      {"a control without csTouch", {200, 20}},
      {"a disabled touch control", {260, 20}},
      {"the panel itself", {80, 70}},
  };
  DWORD id = 1;
  for (const Case& c : cases) {
    Feed({Input(id, kDown, At(c.local.X, c.local.Y))});
    EXPECT_TRUE(log.empty()) << c.what;
    EXPECT_EQ(engine->ContactCount(), 0) << c.what << ": a contact without control goes after its delivery";
    // The finger moving on over a touch control stays nobody's.
    Feed({Input(id, kMove, At(20, 20))});
    EXPECT_TRUE(log.empty()) << c.what;
    EXPECT_EQ(engine->ContactCount(), 0) << c.what;
    ++id;
  }
}

TEST_F(TouchEngine, AHoveringPenIsDeliveredOnceAndThenForgotten) {
  Feed({Input(5, kHover, At(120, 20))});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Probe, "b");
  EXPECT_TRUE(log[0].Contacts[0].IsHovering());
  EXPECT_FALSE(log[0].Contacts[0].IsFirstOnControl()) << "only a down event is first";
  float dx, dy;
  EXPECT_FALSE(log[0].Contacts[0].Displacement(dx, dy));
  EXPECT_EQ(engine->ContactCount(), 0);
  // Hovering over a now: a new contact of a.
  Feed({Input(5, kHover, At(20, 20))});
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].Probe, "a");
}

TEST_F(TouchEngine, TwoInputsOfOneContactInOneMessageAreBothSeen) {
  Feed({Input(4, kDown, At(20, 20)), Input(4, kMove, At(25, 20)), Input(4, kUp, At(30, 20))});
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[0].Contacts[0].IsDown());
  EXPECT_TRUE(log[1].Contacts[0].IsMove());
  EXPECT_FLOAT_EQ(log[1].Contacts[0].X, 15.f);
  EXPECT_TRUE(log[2].Contacts[0].IsUp());
  EXPECT_EQ(engine->ContactCount(), 0);
}

TEST_F(TouchEngine, DisplacementIsTheTravelInTruePixelsOfTheMainDisplay) {
  TDispMetrics metrics;
  metrics.SetPPI(96, 192);  // TrueScale 2
  TDispMetrics* saved = MainMetrics;
  MainMetrics = &metrics;
  Feed({Input(1, kDown, At(20, 20))});
  Feed({Input(1, kMove, At(30, 40))});
  float dx = 0, dy = 0;
  EXPECT_TRUE(log[1].Contacts[0].Displacement(dx, dy));
  EXPECT_FLOAT_EQ(dx, 5.f);
  EXPECT_FLOAT_EQ(dy, 10.f);
  TTouchContact c = log[1].Contacts[0];
  c.MarkStart();
  EXPECT_TRUE(c.Displacement(dx, dy));
  EXPECT_FLOAT_EQ(dx, 0.f);
  EXPECT_EQ(c.DownTime, c.Time);
  MainMetrics = saved;
}

TEST_F(TouchEngine, AControlDestroyedWhileTouchedLosesItsContacts) {
  Feed({Input(1, kDown, At(20, 20)), Input(2, kDown, At(120, 20))});
  vcl::TObject::Free(a);
  ASSERT_EQ(engine->ContactCount(), 2);
  EXPECT_EQ(ByID(1)->Control, nullptr);
  EXPECT_EQ(ByID(2)->Control, b);
  log.clear();
  Feed({Input(1, kMove, At(25, 20)), Input(2, kMove, At(125, 20))});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Probe, "b");
  ASSERT_EQ(engine->ContactCount(), 1) << "the orphan is removed at the next delivery";
  EXPECT_EQ(engine->Contacts(0)->ID, 2u);
}

TEST_F(TouchEngine, AControlMayFreeItselfOrAnotherInsideDoTouch) {
  a->OnTouch = [](TTouchProbe* self) { vcl::TObject::Free(self); };
  TTouchProbe* victim = b;
  auto* killer = Probe("killer", 250, 10);
  killer->OnTouch = [victim](TTouchProbe*) { vcl::TObject::Free(victim); };
  // New groups go to the front: killer's comes first, so b is gone before its turn.
  Feed({Input(2, kDown, At(120, 20)), Input(1, kDown, At(20, 20)), Input(3, kDown, At(260, 20))});
  std::vector<std::string> order;
  for (const TSeen& s : log) order.push_back(s.Probe);
  EXPECT_EQ(order, (std::vector<std::string>{"killer", "a"}));
  ASSERT_EQ(engine->ContactCount(), 1);
  EXPECT_EQ(engine->Contacts(0)->ID, 3u);
  Feed({Input(1, kMove, At(25, 20)), Input(2, kUp, At(125, 20))});
  EXPECT_EQ(log.size(), 2u) << "fingers of freed controls reach nobody";
}

TEST_F(TouchEngine, TheWindowThatReportedTheContactsTakesThemAlongWhenFreed) {
  Feed({Input(1, kDown, At(20, 20)), Input(2, kDown, At(120, 20))});
  EXPECT_EQ(engine->LastControl(), panel);
  vcl::TObject::Free(panel);  // with a and b
  EXPECT_EQ(engine->ContactCount(), 0);
  EXPECT_EQ(engine->LastControl(), nullptr);
}

TEST_F(TouchEngine, InputsThatArriveDuringADoTouchReachThatControlAfterItsCall) {
  // a's first DoTouch runs a nested message loop in which its finger lifts and a finger
  // lands on b, as a menu opened from a press would.
  int depth = 0;
  a->OnTouch = [&](TTouchProbe*) {
    if (depth++ > 0) return;
    Feed({Input(1, kUp, At(20, 20)), Input(2, kDown, At(120, 20))});
  };
  Feed({Input(1, kDown, At(20, 20))});
  std::vector<std::string> order;
  for (const TSeen& s : log) order.push_back(s.Probe);
  ASSERT_EQ(order, (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_TRUE(log[0].Contacts[0].IsDown());
  EXPECT_TRUE(log[2].Contacts[0].IsUp()) << "the lift waited for the call to return";
  ASSERT_EQ(engine->ContactCount(), 1);
  EXPECT_EQ(engine->Contacts(0)->ID, 2u);
}

// ---- The message entry with the system's functions replaced ----

struct TFakeTouchSystem {
  static inline std::vector<TOUCHINPUT> inputs;
  static inline std::vector<HTOUCHINPUT> closed;
  static BOOL WINAPI GetInfo(HTOUCHINPUT, UINT count, PTOUCHINPUT out, int size) {
    if (size != sizeof(TOUCHINPUT) || count != inputs.size()) return FALSE;
    std::copy(inputs.begin(), inputs.end(), out);
    return TRUE;
  }
  static BOOL WINAPI Close(HTOUCHINPUT h) {
    closed.push_back(h);
    return TRUE;
  }
};

TEST_F(TouchEngine, TheMessageEntryReadsTheInputsAndAlwaysClosesTheHandle) {
  const TTouchFunctions saved = TouchFunctions;
  TouchFunctions.GetTouchInputInfo = &TFakeTouchSystem::GetInfo;
  TouchFunctions.CloseTouchInputHandle = &TFakeTouchSystem::Close;
  TFakeTouchSystem::closed.clear();
  TFakeTouchSystem::inputs = {Input(1, kDown, At(20, 20))};
  HTOUCHINPUT h = reinterpret_cast<HTOUCHINPUT>(0x1234);
  vcl::TMessage m{WM_TOUCH, 1, reinterpret_cast<LPARAM>(h), 0};
  engine->HandleMessage(panel, m);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Probe, "a");

  // An exception from DoTouch is swallowed; the handle is still closed and the engine
  // still works.
  b->OnTouch = [](TTouchProbe*) { throw std::runtime_error("broken control"); };
  TFakeTouchSystem::inputs = {Input(2, kDown, At(120, 20))};
  EXPECT_NO_THROW(engine->HandleMessage(panel, m));
  // A count that does not match what the system has: no inputs.
  m.WParam = 5;
  engine->HandleMessage(panel, m);
  EXPECT_EQ(TFakeTouchSystem::closed, (std::vector<HTOUCHINPUT>{h, h, h}));
  EXPECT_EQ(log.size(), 2u);
  m.WParam = 1;
  TFakeTouchSystem::inputs = {Input(1, kUp, At(20, 20))};
  engine->HandleMessage(panel, m);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_TRUE(log.back().Contacts[0].IsUp());
  TouchFunctions = saved;
}

TEST_F(TouchEngine, WithoutTheSystemsTouchInputNoContactIsEverMade) {
  // Wine's GetTouchInputInfo fails (or is missing): a WM_TOUCH changes nothing.
  BindTouchFunctions();
  vcl::TMessage m{WM_TOUCH, 2, 0x5678, 0};
  engine->HandleMessage(panel, m);
  EXPECT_EQ(engine->ContactCount(), 0);
  EXPECT_TRUE(log.empty());
  // The process-wide entry works before and after the engine exists.
  EXPECT_NO_THROW(HandleTouchMessage(panel, m));
}

TEST_F(TouchEngine, TheProcessWideEngineLivesFromUnitStartUpToFinalization) {
  const TTouchFunctions saved = TouchFunctions;
  InputDeviceType = 1;
  vcl::InitializeUnits();
  ASSERT_NE(vantor::TouchEngine, nullptr);
  EXPECT_EQ(InputDeviceType, 0) << "the default the shared settings fall back to";
  TTouchEngine* own = engine;
  engine = vantor::TouchEngine;  // the probes read the process-wide engine
  TouchFunctions.GetTouchInputInfo = &TFakeTouchSystem::GetInfo;
  TouchFunctions.CloseTouchInputHandle = &TFakeTouchSystem::Close;
  TFakeTouchSystem::inputs = {Input(1, kDown, At(120, 20))};
  vcl::TMessage m{WM_TOUCH, 1, 0x42, 0};
  HandleTouchMessage(panel, m);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Probe, "b");
  EXPECT_EQ(engine->ContactCount(), 1);
  engine = own;
  TouchFunctions = saved;
  vcl::FinalizeUnits();
  EXPECT_EQ(vantor::TouchEngine, nullptr);
}

}  // namespace
