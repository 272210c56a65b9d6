// The plugin as a host sees it: loaded from VantorPlug.dll, read as words, driven
// through its operation table.
#include <gtest/gtest.h>

#include <cstring>

#include "host/DevHost.h"

using namespace vantorhost;

namespace {

// Drives the plugin binary through raw memory words and function pointers, so a change of object
// layout, slot order or calling convention shows up even though everything still compiles. The
// fixture loads the library for each test, and Create hands it the recording host and a tag. A
// test then reads the instance's words, calls through its table, or looks up what the host
// recorded under that tag. Each test body ends by destroying the instances it made, while the
// library is still loaded.
class PlugBoundary : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test calls Create on
    // a library that did not load.
    ASSERT_TRUE(lib.Load(TPlugLibrary::DefaultPath().empty() ? L"" : PluginPath())) << lib.Error;
  }
  static std::wstring PluginPath() {
    std::string p = VANTOR_BIN_DIR_WIN "\\VantorPlug.dll";
    return std::wstring(p.begin(), p.end());
  }
  // The ASSERT macros return void and cannot be used here, so a null instance is reported and
  // still wrapped.
  TPlugCalls Create(int32_t tag) {
    vantor::TVantorPlug* p = lib.Create(host.Object(), tag);
    EXPECT_NE(p, nullptr);
    return TPlugCalls{p};
  }
  // Declared before lib and therefore destroyed after it: the host outlives the library that was
  // given its address.
  TDevHost host;
  TPlugLibrary lib;
};

const uint32_t* Words(const void* p) { return static_cast<const uint32_t*>(p); }

TEST_F(PlugBoundary, CreationSendsTheHostItsMessagesInOrder) {
  TPlugCalls plug = Create(7);
  std::vector<int32_t> expected = {13, 46, 71, 29, 33, 30};
  EXPECT_EQ(host.CommandIds(7), expected);
  EXPECT_EQ(host.LastCommand(33)->Value, 1);
  EXPECT_EQ(host.LastCommand(30)->Value, 64);
  plug.Destroy();
}

// The reserved run ends at word 36 and the host pointer follows at 37, byte offset 148. Words hold
// addresses here, which works only in a 32-bit build.
TEST_F(PlugBoundary, ObjectLayoutAsTheHostReadsIt) {
  TPlugCalls plug = Create(0x1234);
  const uint32_t* w = Words(plug.Plug);
  EXPECT_NE(w[0], 0u);
  EXPECT_EQ(static_cast<int32_t>(w[1]), 0x1234);
  EXPECT_EQ(w[3], 0u) << "EditorWindow stays 0 until the host shows the editor";
  for (int i = 4; i <= 36; ++i) EXPECT_EQ(w[i], 0u) << "reserved word " << i;
  EXPECT_EQ(w[37], reinterpret_cast<uint32_t>(host.Object()));

  const uint32_t* info = Words(reinterpret_cast<const void*>(w[2]));
  EXPECT_EQ(info[0], 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(info[1]), "Vantor Compressor");
  EXPECT_STREQ(reinterpret_cast<const char*>(info[2]), "Compressor");
  EXPECT_EQ(info[3], 0x00400000u);
  EXPECT_EQ(info[4], 6u);
  for (int i = 5; i < 38; ++i) EXPECT_EQ(info[i], 0u) << "reserved record word " << i;
  plug.Destroy();
}

TEST_F(PlugBoundary, TableSlotsAreCallableWithTheStdcallConvention) {
  TPlugCalls plug = Create(1);
  const void* const* table = reinterpret_cast<const void* const*>(Words(plug.Plug)[0]);
  for (int slot = 0; slot < 20; ++slot) EXPECT_NE(table[slot], nullptr) << "slot " << slot;
  // Slot 2 does nothing; slots 8 to 19 return without effect.
  using TNoArgs = void(__stdcall*)(void*);
  // A stdcall function removes its own arguments from the stack, so this cast fits only slots that
  // take the object pointer and nothing else.
  reinterpret_cast<TNoArgs>(table[2])(plug.Plug);
  for (int slot = 8; slot < 20; ++slot) reinterpret_cast<TNoArgs>(table[slot])(plug.Plug);
  // HandleEvent answers 0 whatever the event.
  for (int32_t id : {0, 1, 2, 99, -1}) EXPECT_EQ(plug.Event(id, 7, 0), 0);
  plug.Destroy();
}

TEST_F(PlugBoundary, QueryNameOutsideSectionZeroLeavesTheBufferAlone) {
  TPlugCalls plug = Create(1);
  char buf[32];
  std::memset(buf, 'x', sizeof buf);
  plug.Ops().QueryName(plug.Plug, 1, 0, 0, buf);
  for (char c : buf) EXPECT_EQ(c, 'x');
  plug.Destroy();
}

TEST_F(PlugBoundary, IdleGoesToTheOldestLiveInstance) {
  TPlugCalls first = Create(1);
  TPlugCalls second = Create(2);
  host.Calls.clear();
  TDevHost::PumpMessages(60);
  const THostCall* idle = host.LastCommand(59);
  ASSERT_NE(idle, nullptr) << "the idle event did not fire inside the host's loop";
  EXPECT_EQ(idle->Tag, 1);

  first.Destroy();
  // Without this the lookup could find the call recorded for the first instance.
  host.Calls.clear();
  PostMessageW(host.MainWindow(), WM_NULL, 0, 0);  // activity, then the queue drains again
  TDevHost::PumpMessages(60);
  idle = host.LastCommand(59);
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->Tag, 2);
  second.Destroy();
}

TEST_F(PlugBoundary, IdleFiresInsideAGetMessageLoopAfterEachBurst) {
  TPlugCalls plug = Create(3);
  host.Calls.clear();
  // A host loop of the plain kind: GetMessage until the host decides to stop.
  UINT_PTR stop = SetTimer(nullptr, 0, 300, nullptr);
  // Posted before the loop starts, so the five messages form one burst; firing per message would
  // give at least 5 idles and break the upper bound of 3.
  for (int i = 0; i < 5; ++i) PostMessageW(host.MainWindow(), WM_NULL, 0, 0);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    if (msg.message == WM_TIMER && msg.wParam == stop) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  KillTimer(nullptr, stop);
  int idles = host.CountCommands(59);
  EXPECT_GE(idles, 1);
  EXPECT_LE(idles, 3) << "idle fires once per drained queue, not once per message";
  plug.Destroy();
}

// An unknown command (12345) also answers 0, so the answer does not tell handled from ignored.
TEST_F(PlugBoundary, SampleRateAndResetCommandsAnswerZero) {
  TPlugCalls plug = Create(1);
  EXPECT_EQ(plug.Command(4, 0, 48000), 0);
  EXPECT_EQ(plug.Command(2, 0, 0), 0);
  EXPECT_EQ(plug.Command(23, 1, 1), 0) << "no toolkit menu is open";
  EXPECT_EQ(plug.Command(12345, 0, 0), 0);
  plug.Destroy();
}

}  // namespace
