// ZavivUrezAvoro.dll as the plugin sees it: loaded by path, exports bound by name, the
// records written byte by byte at their offsets, operations called by table position.
// The shared animation timer runs on this thread's message loop.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "companions/fontcache/FontCache.h"
#include "tests/fontcache/TestFonts.h"

using namespace fontcache;

namespace {

// Loads the library once and drives its font and timer objects through raw pointers and operation
// tables, so a moved field or a reordered table shows up here. The font tests write requests at
// fixed offsets and check the returned box, the pixels and the reference counts. The timer tests
// register probes and pump messages on this thread, since that is how ticks arrive. Fixture suites
// share one module handle, which the first one fills and nobody frees until the unload test gives
// back every load. That test and the installed fonts test load the library for themselves.
HMODULE gDll = nullptr;

template <class T>
T Export(const char* name) {
  // The step through void* lets T be a function type or plain void*. A name that is not exported
  // comes back as null, which the binding test compares directly.
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(gDll, name)));
}

class Library : public ::testing::Test {
protected:
  // The suite derived from this fixture runs this again, and the null check then keeps the first
  // handle instead of adding a second load.
  static void SetUpTestSuite() {
    std::string path = std::string(VANTOR_BIN_DIR_WIN) + "\\ZavivUrezAvoro.dll";
    if (!gDll) gDll = LoadLibraryA(path.c_str());
  }
  // A fatal failure in SetUp keeps the test body from running, so no test calls through a null
  // export.
  void SetUp() override { ASSERT_NE(gDll, nullptr); }
};

// ---- Fonts -----------------------------------------------------------------------------

typedef int32_t(__stdcall* TObjOp)(void* self);
// The argument's type depends on the slot: a float array for metrics, the raw request for drawing,
// a TFontInfo for GetInfo. Nothing checks that they match.
typedef int32_t(__stdcall* TObjOpPtr)(void* self, void* arg);

// An object's first field points to its table of operations. Positions count from 1, so Slot(font,
// 5) reads index 4.
void* Slot(void* object, int position) { return (*reinterpret_cast<void***>(object))[position - 1]; }

// The 96-byte request written by offset, as the plugin writes it.
struct TRawRequest {
  // Zeroed, so a field that a test does not put reads as 0. The offsets hold for 4-byte pointers:
  // the pixel pointer at 4 ends where the stride at 8 begins.
  alignas(8) uint8_t b[96] = {};
  // Copied bytewise because the doubles sit at 20, 28 and so on, which are not multiples of 8. T
  // sets how many bytes are written, so callers name it: Put<double>(20, 10) writes eight bytes, a
  // deduced int only four.
  template <class T> void Put(int at, T v) { std::memcpy(b + at, &v, sizeof(v)); }
  template <class T> T Get(int at) const { T v; std::memcpy(&v, b + at, sizeof(v)); return v; }
};

// Bytes 0 to 3 and 32 to 35 stay zero. The same height gives the same 36 bytes, which the caching
// check relies on.
std::vector<uint8_t> RawParams(float height) {
  std::vector<uint8_t> p(36, 0);
  auto putf = [&](int at, float v) { std::memcpy(&p[at], &v, 4); };
  putf(4, height), putf(8, 1), putf(12, 0), putf(16, 0), putf(20, 0), putf(24, 1);
  uint16_t filter = QFF_Default, hinting = QFH_Default;
  std::memcpy(&p[28], &filter, 2), std::memcpy(&p[30], &hinting, 2);
  return p;
}

TEST_F(Library, ExportsTheNamesThePluginBinds) {
  EXPECT_NE(Export<void*>("FontCache_AcquireFont"), nullptr);
  EXPECT_NE(Export<void*>("AcquireSharedAnimTimer"), nullptr);
  EXPECT_NE(Export<void*>("FontCache_CleanUp"), nullptr);
  EXPECT_NE(Export<void*>("FontCache_GetStats"), nullptr);
  EXPECT_EQ(Export<void*>("FontCache_AcquireFont@8"), nullptr);  // undecorated only
}

TEST_F(Library, FontObjectsByTablePosition) {
  auto acquire = Export<TFontCache_AcquireFont>("FontCache_AcquireFont");
  std::vector<uint8_t> params = RawParams(13);
  const std::string file = fctest::OpenSansPath();
  // A null name or null parameters give no object at all, unlike a file that does not exist, which
  // still gives a usable font.
  EXPECT_EQ(acquire(nullptr, reinterpret_cast<const TFontParams*>(params.data())), nullptr);
  EXPECT_EQ(acquire(file.c_str(), nullptr), nullptr);
  void* font = acquire(file.c_str(), reinterpret_cast<const TFontParams*>(params.data()));
  ASSERT_NE(font, nullptr);
  void* same = acquire(file.c_str(), reinterpret_cast<const TFontParams*>(params.data()));
  EXPECT_EQ(same, font);  // cached by file and parameters
  // Two acquires of one font hold two references, so this release leaves one and the font stays
  // valid for the calls below.
  EXPECT_EQ(reinterpret_cast<TObjOp>(Slot(font, 1))(same), 1);  // Release (first)

  // GetMetrics (fifth): seven singles, the fourth is the line height.
  float m[8] = {0, 0, 0, 0, 0, 0, 0, -1};
  EXPECT_EQ(reinterpret_cast<TObjOpPtr>(Slot(font, 5))(font, m), 1);
  EXPECT_GT(m[3], 13);
  EXPECT_LT(m[3], 25);
  EXPECT_FLOAT_EQ(m[7], -1);  // nothing beyond the seven

  // Render (fourth), measuring: the extent comes back in the layout doubles.
  const char16_t* text = u"Threshold";
  TRawRequest q;
  // The box starts at (10, 20), and its far edges are so large that they never limit the text.
  // Measuring replaces them with the real extent.
  q.Put<double>(20, 10), q.Put<double>(28, 20), q.Put<double>(36, 1048576), q.Put<double>(44, 1048576);
  q.Put<const char16_t*>(52, text);
  q.Put<int32_t>(60, 256);
  q.Put<uint32_t>(64, 0x80000 | 0x100000);
  q.Put<double>(76, 1), q.Put<double>(84, 8);
  // The result counts the placed glyphs, one for each of the nine letters.
  EXPECT_EQ(reinterpret_cast<TObjOpPtr>(Slot(font, 4))(font, q.b), 9);
  EXPECT_DOUBLE_EQ(q.Get<double>(20), 10);
  EXPECT_DOUBLE_EQ(q.Get<double>(28), 20);
  EXPECT_GT(q.Get<double>(36), 10 + 40);
  EXPECT_DOUBLE_EQ(q.Get<double>(44), 20 + m[3]);

  // Drawing into a clip of a larger bitmap: pixels at offset 4, bytes per row at 8.
  std::vector<uint32_t> px(100 * 40, 0);
  TRawRequest d;
  // The target begins at row 5, column 10 of the bitmap. With a width of 80 and a height of 30 it
  // covers columns 10 to 89 and rows 5 to 34, the same range as the inside test below.
  d.Put<uint8_t*>(4, reinterpret_cast<uint8_t*>(&px[5 * 100 + 10]));
  d.Put<int32_t>(8, 100 * 4), d.Put<int32_t>(12, 80), d.Put<int32_t>(16, 30);
  d.Put<double>(20, 0), d.Put<double>(28, 0), d.Put<double>(36, 80), d.Put<double>(44, 30);
  d.Put<const char16_t*>(52, text);
  d.Put<uint32_t>(56, 0x00FF0000);  // red (blue in the low byte)
  d.Put<int32_t>(60, 256);
  d.Put<uint32_t>(64, 32768 | 24);
  d.Put<double>(76, 1), d.Put<double>(84, 8);
  reinterpret_cast<TObjOpPtr>(Slot(font, 4))(font, d.b);
  int inked = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) {
      uint32_t v = px[size_t(y) * 100 + x];
      bool inside = x >= 10 && x < 90 && y >= 5 && y < 35;
      if (!inside) {
        ASSERT_EQ(v, 0u) << x << "," << y;
      }
      if (v) {
        ++inked;
        EXPECT_EQ(v & 0xFFFF, 0u);                  // no green or blue
        EXPECT_EQ((v >> 16) & 0xFF, v >> 24);       // premultiplied red equals alpha
      }
    }
  // Without this the loop would also pass on a bitmap that was never drawn to.
  EXPECT_GT(inked, 50);

  // GetInfo (third) and AddRef (second).
  TFontInfo info{};
  info.Size = sizeof(info);
  EXPECT_EQ(reinterpret_cast<TObjOpPtr>(Slot(font, 3))(font, &info), 1);
  EXPECT_EQ(info.Flags & 1, 1u);
  // One reference is left at this point, so AddRef answers 2 and the two releases answer 1 and 0.
  // The font must not be used after the last one.
  EXPECT_EQ(reinterpret_cast<TObjOp>(Slot(font, 2))(font), 2);
  EXPECT_EQ(reinterpret_cast<TObjOp>(Slot(font, 1))(font), 1);
  EXPECT_EQ(reinterpret_cast<TObjOp>(Slot(font, 1))(font), 0);
}

TEST_F(Library, MissingFileGivesAFontThatDrawsNothing) {
  auto acquire = Export<TFontCache_AcquireFont>("FontCache_AcquireFont");
  std::vector<uint8_t> params = RawParams(12);
  void* font = acquire("C:\\no\\such\\folder\\missing.ttf", reinterpret_cast<const TFontParams*>(params.data()));
  ASSERT_NE(font, nullptr);
  TRawRequest q;
  q.Put<double>(36, 1048576), q.Put<double>(44, 1048576);
  q.Put<const char16_t*>(52, u"Gain");
  q.Put<uint32_t>(64, 0x80000 | 0x100000);
  reinterpret_cast<TObjOpPtr>(Slot(font, 4))(font, q.b);
  // The right edge falls back from 1048576 to the left edge at 0, while the height below stays
  // positive, so a layout built on a missing font keeps its line height.
  EXPECT_DOUBLE_EQ(q.Get<double>(36), 0);
  EXPECT_GT(q.Get<double>(44), 0);
  reinterpret_cast<TObjOp>(Slot(font, 1))(font);
}

TEST_F(Library, StatisticsAndCleanUp) {
  auto acquire = Export<TFontCache_AcquireFont>("FontCache_AcquireFont");
  auto stats = Export<TFontCache_GetStats>("FontCache_GetStats");
  auto cleanUp = Export<TFontCache_CleanUp>("FontCache_CleanUp");
  std::vector<uint8_t> params = RawParams(17);
  void* font = acquire(fctest::OpenSansPath().c_str(), reinterpret_cast<const TFontParams*>(params.data()));
  // Giving up the last reference does not remove the font from the cache: the statistics still
  // count it until the clean-up drops it. Earlier tests may have left more fonts there, so the
  // checks before the clean-up only ask for at least one.
  reinterpret_cast<TObjOp>(Slot(font, 1))(font);
  TFontCacheStats s{};
  EXPECT_EQ(stats(&s), 0);  // Size not set
  s.Size = sizeof(s);
  ASSERT_EQ(stats(&s), 1);
  EXPECT_GE(s.Fonts, 1u);
  EXPECT_GE(cleanUp(), 1);
  ASSERT_EQ(stats(&s), 1);
  EXPECT_EQ(s.Fonts, 0u);
}

// ---- The shared animation timer ----------------------------------------------------------

typedef int32_t(__stdcall* TTimerOp)(void* self);
typedef int32_t(__stdcall* TTimerOpInt)(void* self, int32_t v);
typedef int32_t(__stdcall* TTimerOpClient)(void* self, TAnimProc code, void* data);
typedef int32_t(__stdcall* TTimerOpData)(void* self, void* data);

// Wraps a timer pointer without owning it: copying takes no reference and leaving the scope
// releases none, so each acquire needs its own Release call.
struct TTimer {
  void* t;
  int32_t Ticks() { return reinterpret_cast<TTimerOp>(Slot(t, 2))(t); }
  int32_t Period() { return reinterpret_cast<TTimerOp>(Slot(t, 3))(t); }
  // Answers the period now in force, which is held between 1 and 1000: asking for 0 gives 1, and
  // 5000 gives 1000.
  int32_t SetPeriod(int32_t v) { return reinterpret_cast<TTimerOpInt>(Slot(t, 5))(t, v); }
  int32_t Release() { return reinterpret_cast<TTimerOp>(Slot(t, 6))(t); }
  int32_t Wake() { return reinterpret_cast<TTimerOp>(Slot(t, 8))(t); }
  // Answers 0 for a null procedure, 1 for a new client and 2 when the same pair of procedure and
  // data is registered already. It is not a count: three different clients each get 1.
  int32_t Add(TAnimProc c, void* d) { return reinterpret_cast<TTimerOpClient>(Slot(t, 9))(t, c, d); }
  int32_t Remove(TAnimProc c, void* d) { return reinterpret_cast<TTimerOpClient>(Slot(t, 10))(t, c, d); }
  int32_t RemoveAll(void* d) { return reinterpret_cast<TTimerOpData>(Slot(t, 11))(t, d); }
};

// A client that records its calls. Its address is the registered data, so it has to be removed
// before it goes out of scope if messages are still pumped, and `timer` must be set before it is
// added.
struct TProbe {
  TTimer* timer = nullptr;
  int calls = 0;
  DWORD thread = 0;
  int32_t lastTicks = 0, maxTicks = 0;
  int sleepOnce = 0;
  bool removeSelf = false;
  TProbe* removeOther = nullptr;
  static void __stdcall Tick(void* self) {
    auto* p = static_cast<TProbe*>(self);
    ++p->calls;
    p->thread = GetCurrentThreadId();
    // Read during the call, because only there does the value include missed ticks; outside a tick
    // it is 1.
    p->lastTicks = p->timer->Ticks();
    p->maxTicks = std::max(p->maxTicks, p->lastTicks);
    if (p->sleepOnce) Sleep(DWORD(p->sleepOnce)), p->sleepOnce = 0;
    if (p->removeSelf) p->timer->Remove(&TProbe::Tick, p);
    if (p->removeOther) p->timer->RemoveAll(p->removeOther);
  }
};

// Runs this thread's message loop until `done` holds or the time is up.
template <class Fn>
bool Pump(Fn done, DWORD ms) {
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms.
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    // Waits at most 5 ms, so `done` and the time limit are checked even when no message comes. The
    // queue is then emptied before the next check, so a count may overshoot and callers compare
    // with >=.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

class SharedTimer : public Library {
protected:
  void SetUp() override {
    Library::SetUp();
    auto acquire = Export<TAcquireSharedAnimTimer>("AcquireSharedAnimTimer");
    timer_.t = acquire();
    ASSERT_NE(timer_.t, nullptr);
    EXPECT_EQ(acquire(), timer_.t);  // one per process
    // The second acquire took a reference of its own. Giving it back leaves exactly one for
    // TearDown, which is why the last-release test can expect 0.
    timer_.Release();
    // Set for each test, since the timer is shared and another test may have left a different
    // period.
    timer_.SetPeriod(10);
  }
  void TearDown() override {
    if (timer_.t) timer_.Release();
  }
  TTimer timer_{};
};

TEST_F(SharedTimer, RegistrationAnswersAndPeriod) {
  TProbe p;
  p.timer = &timer_;
  EXPECT_EQ(timer_.Add(nullptr, &p), 0);
  EXPECT_EQ(timer_.Add(&TProbe::Tick, &p), 1);
  EXPECT_EQ(timer_.Add(&TProbe::Tick, &p), 2);
  EXPECT_EQ(timer_.Remove(&TProbe::Tick, &p), 1);
  EXPECT_EQ(timer_.Remove(&TProbe::Tick, &p), 0);
  EXPECT_EQ(timer_.RemoveAll(&p), 0);
  EXPECT_EQ(timer_.Period(), 10);
  EXPECT_EQ(timer_.SetPeriod(0), 1);
  EXPECT_EQ(timer_.SetPeriod(5000), 1000);
  EXPECT_EQ(timer_.SetPeriod(16), 16);
  EXPECT_EQ(timer_.Ticks(), 1);  // outside a tick
  EXPECT_EQ(timer_.Wake(), 0);
}

TEST_F(SharedTimer, TicksArriveOnThisThreadAndCountMissedOnes) {
  TProbe p;
  p.timer = &timer_;
  ASSERT_EQ(timer_.Add(&TProbe::Tick, &p), 1);
  ASSERT_TRUE(Pump([&] { return p.calls >= 3; }, 3000)) << "no ticks";
  EXPECT_EQ(p.thread, GetCurrentThreadId());
  EXPECT_GE(p.lastTicks, 1);
  // A call that takes ten periods: the next call reports the ticks it missed.
  p.sleepOnce = 100;
  int before = p.calls;
  ASSERT_TRUE(Pump([&] { return p.calls >= before + 2; }, 3000));
  // Sleeping 100 ms at a 10 ms period misses about ten ticks. Asking for five leaves room for
  // coarse scheduling.
  EXPECT_GE(p.maxTicks, 5);
  EXPECT_EQ(timer_.RemoveAll(&p), 1);
  int after = p.calls;
  Pump([] { return false; }, 60);
  EXPECT_EQ(p.calls, after);  // never called after its removal
}

TEST_F(SharedTimer, ClientsMayRemoveThemselvesAndOthersDuringATick) {
  TProbe self, killer, victim;
  self.timer = killer.timer = victim.timer = &timer_;
  self.removeSelf = true;
  killer.removeOther = &victim;
  ASSERT_EQ(timer_.Add(&TProbe::Tick, &self), 1);
  ASSERT_EQ(timer_.Add(&TProbe::Tick, &killer), 1);
  ASSERT_EQ(timer_.Add(&TProbe::Tick, &victim), 1);  // after the killer: never called
  ASSERT_TRUE(Pump([&] { return killer.calls >= 3; }, 3000));
  // Removing itself during its first call must not make the timer skip the killer that follows it,
  // which goes on ticking.
  EXPECT_EQ(self.calls, 1);
  EXPECT_EQ(victim.calls, 0);
  EXPECT_EQ(timer_.RemoveAll(&killer), 1);
}

TEST_F(SharedTimer, StartAnimationCallsANewClientOnceAtOnce) {
  TProbe p;
  p.timer = &timer_;
  auto* t = static_cast<TAnimTimer*>(timer_.t);
  // A null procedure is refused. The second argument decides whether a new client is called at
  // once or waits for the first tick.
  EXPECT_FALSE(StartAnimation(t, true, nullptr, &p));
  EXPECT_TRUE(StartAnimation(t, true, &TProbe::Tick, &p));
  EXPECT_EQ(p.calls, 1);  // at once, without a message loop
  EXPECT_TRUE(StartAnimation(t, true, &TProbe::Tick, &p));
  EXPECT_EQ(p.calls, 1);  // registered already: not called again
  TProbe q;
  q.timer = &timer_;
  EXPECT_TRUE(StartAnimation(t, false, &TProbe::Tick, &q));
  EXPECT_EQ(q.calls, 0);
  ASSERT_TRUE(Pump([&] { return q.calls >= 1; }, 3000));
  timer_.RemoveAll(&p);
  timer_.RemoveAll(&q);
}

TEST_F(SharedTimer, TheLastReleaseForgetsEveryClient) {
  TProbe p;
  p.timer = &timer_;
  ASSERT_EQ(timer_.Add(&TProbe::Tick, &p), 1);
  EXPECT_EQ(timer_.Release(), 0);
  void* t = timer_.t;
  // Cleared before anything can fail, so that TearDown does not release a reference that is
  // already gone.
  timer_.t = nullptr;
  int calls = p.calls;
  Pump([] { return false; }, 80);
  EXPECT_EQ(p.calls, calls);
  // Acquiring again gives a working timer.
  timer_.t = Export<TAcquireSharedAnimTimer>("AcquireSharedAnimTimer")();
  EXPECT_EQ(timer_.t, t);
  ASSERT_EQ(timer_.Add(&TProbe::Tick, &p), 1);
  ASSERT_TRUE(Pump([&] { return p.calls > calls; }, 3000));
  timer_.RemoveAll(&p);
}

}  // namespace

// ---- Fonts installed into the prefix (tools/install.d/30-fonts.sh, run before the tests) ----

namespace {

// True for a folder as well, since only the presence of attributes is checked.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(InstalledFonts, PresetFilesGlyphFontsAndArialAreInPlace) {
  const std::wstring shared = L"C:\\Program Files\\Corvane\\Shared\\Artwork\\Fonts\\";
  for (const wchar_t* name : {L"OpenSans-Regular.ttf", L"OpenSans-CondLight.ttf", L"CVGlyphsEx.cvfont",
                              L"CVCursors.cvfont"})
    EXPECT_TRUE(FileExists(shared + name)) << std::string(name, name + wcslen(name));

  // The system font table lists the Arial-compatible face under the name "Arial".
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  // The size passed is in bytes, and the call does not add a terminator the stored string lacks.
  // The zeroed buffer ends any shorter value.
  wchar_t value[MAX_PATH] = {};
  DWORD size = sizeof(value), type = 0;
  LONG rc = RegQueryValueExW(key, L"Arial (TrueType)", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  ASSERT_EQ(rc, ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  wchar_t fonts[MAX_PATH] = {};
  GetWindowsDirectoryW(fonts, MAX_PATH);
  // Takes the value as a bare file name inside the Fonts folder; a full path stored there would
  // fail the check.
  std::wstring file = std::wstring(fonts) + L"\\Fonts\\" + value;
  EXPECT_TRUE(FileExists(file));

  // And the library reads it.
  HMODULE dll = LoadLibraryA((std::string(VANTOR_BIN_DIR_WIN) + "\\ZavivUrezAvoro.dll").c_str());
  ASSERT_NE(dll, nullptr);
  auto acquire = reinterpret_cast<TFontCache_AcquireFont>(
      reinterpret_cast<void*>(GetProcAddress(dll, "FontCache_AcquireFont")));
  // The library takes a narrow path. Two bytes per wide character leave room for double-byte code
  // pages.
  char ansi[MAX_PATH * 2] = {};
  WideCharToMultiByte(CP_ACP, 0, file.c_str(), -1, ansi, sizeof(ansi), nullptr, nullptr);
  TFontParams p = fctest::Params(12);
  TFontObject* font = acquire(ansi, &p);
  ASSERT_NE(font, nullptr);
  TFontInfo info{};
  info.Size = sizeof(info);
  font->Ops->GetInfo(font, &info);
  EXPECT_EQ(info.Flags & 1, 1u) << ansi;
  font->Ops->Release(font);
  FreeLibrary(dll);
}

}  // namespace

namespace {

// Unloading while the timer runs stops it cleanly; the library loaded again works.
TEST(LibraryUnload, AnUnloadWithARunningTimerLeavesNothingBehind) {
  const std::string path = std::string(VANTOR_BIN_DIR_WIN) + "\\ZavivUrezAvoro.dll";
  // Every earlier load is given back, so that the library really leaves the process.
  while (HMODULE loaded = GetModuleHandleA("ZavivUrezAvoro.dll")) FreeLibrary(loaded);
  // The old handle is dead now. With null here, a fixture suite that runs later loads the library
  // again.
  gDll = nullptr;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    HMODULE dll = LoadLibraryA(path.c_str());
    ASSERT_NE(dll, nullptr);
    // Export looks names up in gDll, so it has to be set before the timer is acquired.
    gDll = dll;
    TTimer timer{Export<TAcquireSharedAnimTimer>("AcquireSharedAnimTimer")()};
    ASSERT_NE(timer.t, nullptr);
    timer.SetPeriod(10);
    TProbe p;
    p.timer = &timer;
    ASSERT_EQ(timer.Add(&TProbe::Tick, &p), 1);
    ASSERT_TRUE(Pump([&] { return p.calls >= 2; }, 3000));
    // Unloaded with the client still registered and the timer running.
    FreeLibrary(dll);
    gDll = nullptr;
    // Null proves that the load count reached zero and the module really left, even with a client
    // registered.
    EXPECT_EQ(GetModuleHandleA("ZavivUrezAvoro.dll"), nullptr);
    Pump([] { return false; }, 50);  // no tick may arrive for code that is gone
  }
}

}  // namespace
