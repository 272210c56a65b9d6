// The framework base from inside: fields a host cannot see, progress texts, the
// instance lists.
#include <gtest/gtest.h>

#include "host/DevHost.h"
#include "plugin/TestPlug.h"
#include "vcl/Forms.h"
#include "vcl/Progress.h"
#include "vcl/Screen.h"
#include "vcl/SysInit.h"

using namespace vantor;
using vantorhost::TDevHost;

namespace {

class Framework : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vcl::InitializeUnits(); }
  TTestPlug* Create(int32_t tag) { return new TTestPlug(host.Object(), tag); }
  static void Destroy(TTestPlug* p) { p->Ops->DestroyInstance(p); }
  TDevHost host;
};

TEST_F(Framework, ConstructionKeepsTheHostsAnswers) {
  host.HostText = "Projekt \xc3\xa4";
  host.PathManagerValue = 4242;
  TTestPlug* p = Create(5);
  EXPECT_EQ(p->InstanceTag, 5);
  EXPECT_EQ(p->HostText29, L"Projekt \u00e4");
  EXPECT_EQ(p->PathManager->Handle, 4242);
  EXPECT_FALSE(p->KeepTimerWhenHidden);
  EXPECT_EQ(p->Renderer->SampleRate, 44100);
  EXPECT_EQ(p->SideInputs->MessageId, 72);
  EXPECT_EQ(p->SideOutputs->MessageId, 73);
  EXPECT_EQ(PlugHelper->MainWindow, host.MainWindow());
  EXPECT_EQ(vcl::Application()->Handle(), host.AppWindow());
  EXPECT_EQ(vcl::Application()->MainFormHandle(), host.MainWindow());
  EXPECT_TRUE(vcl::Application()->SuppressIdleHints);
  EXPECT_TRUE(vcl::Application()->MainFormOnTaskBar);
  EXPECT_EQ(p->GetNameFolder(), L"Vantor Compressor\\");
  Destroy(p);
}

TEST_F(Framework, HostAnswersOfZeroAreKeptAsTheyAre) {
  host.HostText.clear();
  TTestPlug* p = Create(1);
  EXPECT_TRUE(p->HostText29.empty());
  Destroy(p);
}

TEST_F(Framework, HandleEventStoresOnlyEventOne) {
  TTestPlug* p = Create(1);
  EXPECT_EQ(p->HandleEvent(1, 7, 0), 0);
  EXPECT_EQ(p->LastEventValue, 7);
  EXPECT_EQ(p->HandleEvent(2, 9, 0), 0);
  EXPECT_EQ(p->LastEventValue, 7);
  Destroy(p);
}

TEST_F(Framework, ProgressTextsGoToTheHostAsStatusText) {
  TTestPlug* p = Create(1);
  vcl::ThreadProgress().Text = L"Loading";
  struct Case {
    int position, max;
    const char* text;
  } cases[] = {
      {5, 10, "^.kLoading"}, {0, 10, "^.aLoading"}, {10, 10, "^.uLoading"},
      {-3, 10, "^.aLoading"}, {99, 10, "^.uLoading"}, {0, 0, "Loading"},
      {5, -1, "Loading"},     {INT32_MAX, INT32_MAX, "^.uLoading"},
  };
  for (const auto& c : cases) {
    host.Calls.clear();
    vcl::ReportProgress(c.position, c.max);
    ASSERT_NE(host.LastCommand(22), nullptr);
    EXPECT_EQ(host.LastCommand(22)->Text, c.text) << c.position << "/" << c.max;
  }
  vcl::ThreadProgress().Text.clear();
  Destroy(p);
}

TEST_F(Framework, ProgressHandlerMovesToTheOldestOtherInstance) {
  TTestPlug* a = Create(1);
  TTestPlug* b = Create(2);
  TTestPlug* c = Create(3);
  // The handler belongs to the newest instance; destroying it hands it to the oldest.
  Destroy(c);
  host.Calls.clear();
  vcl::ReportProgress(0, 0);
  ASSERT_NE(host.LastCommand(22), nullptr);
  EXPECT_EQ(host.LastCommand(22)->Tag, 1);
  Destroy(a);
  Destroy(b);
  EXPECT_FALSE(vcl::ThreadProgress().Handler);
  EXPECT_TRUE(PlugHelper->Plugins.empty());
}

TEST_F(Framework, ShownEditorsAreListedOnce) {
  TTestPlug* a = Create(1);
  TTestPlug* b = Create(2);
  HWND w = host.MainWindow();
  a->HandleCommand(0, 0, reinterpret_cast<intptr_t>(w));
  a->HandleCommand(0, 0, reinterpret_cast<intptr_t>(w));
  b->HandleCommand(0, 0, reinterpret_cast<intptr_t>(w));
  EXPECT_EQ(PlugHelper->OpenEditors, (std::vector<TNativeVantorPlug*>{a, b}));
  a->HandleCommand(0, 0, 0);
  EXPECT_EQ(PlugHelper->OpenEditors, (std::vector<TNativeVantorPlug*>{b}));
  Destroy(b);
  EXPECT_TRUE(PlugHelper->OpenEditors.empty()) << "destruction drops the instance from the lists";
  Destroy(a);
}

TEST_F(Framework, HintTextReachesTheHostAsUtf8) {
  TTestPlug* p = Create(9);
  p->ShowHintText(L"^b^aRatio: 1.0 : 1 \u00b5");
  ASSERT_FALSE(host.Calls.empty());
  EXPECT_EQ(host.Calls.back().What, vantorhost::THostCall::HintText);
  EXPECT_EQ(host.Calls.back().Tag, 9);
  EXPECT_EQ(host.Calls.back().Text, "^b^aRatio: 1.0 : 1 \xc2\xb5");
  Destroy(p);
}

TEST_F(Framework, ModulePathIsTheFolderOfTheModule) {
  ASSERT_FALSE(ModulePath.empty());
  EXPECT_EQ(ModulePath.back(), L'\\');
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  EXPECT_EQ(vcl::String(exe).rfind(ModulePath, 0), 0u) << "units linked into the test run in its module";
}

// A host scanning its plugins creates one instance of each and destroys it: that instance
// loads no font library and draws no cursor. Each test runs in a process of its own.
TEST_F(Framework, AnInstanceThatNeverDrawsLoadsNoFontsAndDrawsNoCursors) {
  TTestPlug* p = Create(1);
  EXPECT_EQ(GetModuleHandleW(L"ZavivUrezAvoro.dll"), nullptr);
  // The first use of a cursor draws it (through the font library).
  EXPECT_NE(vcl::Screen()->Cursors(vcl::crArrow), LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_NE(GetModuleHandleW(L"ZavivUrezAvoro.dll"), nullptr);
  Destroy(p);
}

TEST(AudioRenderer, DerivedQuantitiesFollowTheRate) {
  TAudioRenderer r;
  EXPECT_EQ(r.SampleRate, 44100);
  r.SetSampleRate(48000);
  EXPECT_DOUBLE_EQ(r.InvRate, 1.0 / 48000);
  EXPECT_DOUBLE_EQ(r.Ratio44100, 44100.0 / 48000);
  EXPECT_DOUBLE_EQ(r.NearNyquist, 0.4999 * 48000);
  TAudioRenderer copy(&r);
  EXPECT_EQ(copy.SampleRate, 48000);
}

}  // namespace
