// Loading and binding of the signal-processing library: from the installed shared
// folder, the floating-point modes after binding, a library that lacks routines, and
// no library at all.
#include <gtest/gtest.h>

#include <windows.h>
#include <xmmintrin.h>

#include <string>
#include <vector>

#include "platform/CVLibrary.h"
#include "platform/DSP_IPP.h"
#include "tests/platform/RegistrySandbox.h"

using namespace vantor;
using platformtest::TRegistrySandbox;
using platformtest::TTempFolder;

namespace {

unsigned short X87Control() {
  unsigned short cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  return cw;
}
void SetX87Control(unsigned short cw) { __asm__ __volatile__("fldcw %0" : : "m"(cw)); }

std::vector<std::string>& DebugLines() {
  static std::vector<std::string> lines;
  return lines;
}
void CaptureDebugOutput(const char* text) { DebugLines().push_back(text); }

// Restores the floating-point modes and the real library after each test.
class SignalLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    cw_ = X87Control();
    csr_ = _mm_getcsr();
  }
  void TearDown() override {
    IPPDebugOutput = saved_;
    StoredSSEControl = 0x9F80;
    UnloadIPP();
    ClearSharedPaths();
    SetX87Control(cw_);
    _mm_setcsr(csr_);
  }
  // Every routine's pointer, by name.
  static std::vector<std::pair<const char*, void*>> Pointers() {
    std::vector<std::pair<const char*, void*>> out;
#define VANTOR_LIST(name, params) out.push_back({#name, reinterpret_cast<void*>(vantor::name)});
    VANTOR_IPP_ROUTINES(VANTOR_LIST)
#undef VANTOR_LIST
    return out;
  }

 private:
  unsigned short cw_;
  unsigned csr_;
  TIPPDebugOutput saved_ = IPPDebugOutput;
};

TEST_F(SignalLibrary, LoadsFromTheSharedFolderAndBindsEveryRoutine) {
  ASSERT_TRUE(LoadIPP()) << "run tools/install-prefix.sh";
  HMODULE h = static_cast<HMODULE>(IPPLibraryHandle());
  ASSERT_NE(h, nullptr);
  wchar_t path[MAX_PATH];
  std::wstring file(path, GetModuleFileNameW(h, path, MAX_PATH));
  std::wstring folder = file.substr(0, file.find_last_of(L'\\') + 1);
  EXPECT_EQ(CompareStringOrdinal(folder.c_str(), -1, SharedDllFolder().c_str(), -1, TRUE), CSTR_EQUAL)
      << "loaded from elsewhere than the shared folder";
  for (const auto& [name, p] : Pointers()) EXPECT_NE(p, nullptr) << name;
  EXPECT_TRUE(LoadIPP());  // already loaded: at once
  EXPECT_EQ(IPPLibraryHandle(), h);
  EXPECT_EQ(IPPLibraryProc("ippsCopy_32f"), reinterpret_cast<void*>(ippsCopy_32f));
  EXPECT_EQ(IPPLibraryProc("NoSuchExport"), nullptr);
}

TEST_F(SignalLibrary, TheStartLoadsTheFloatingPointModes) {
  UnloadIPP();
  SetX87Control(0x027F);     // what threads of other hosts run with
  _mm_setcsr(0x1F80 | 0x6000);  // round toward zero, no FTZ
  ASSERT_TRUE(LoadIPP());
  EXPECT_EQ(X87Control() & 0x1F3F, 0x033F);
  EXPECT_EQ(_mm_getcsr() & ~0x3Fu, 0x9F80u);

  // With the stored value FFFFFFFF the register keeps the host's value, apart from
  // the flush-to-zero and denormals-are-zero modes switched on by the library.
  UnloadIPP();
  StoredSSEControl = 0xFFFFFFFFu;
  _mm_setcsr(0x1F80 | 0x6000);
  ASSERT_TRUE(LoadIPP());
  EXPECT_EQ(_mm_getcsr() & ~0x3Fu, 0x1F80u | 0x6000u | 0x8000u | 0x0040u);
}

TEST_F(SignalLibrary, MissingRoutinesAreNamedAndLegacyNamesServe) {
  TRegistrySandbox sandbox;
  ASSERT_TRUE(sandbox.Ok());
  TTempFolder shared(L"fakeipp");
  ASSERT_TRUE(CopyFileW((HostFolder() + L"fake_ipp.dll").c_str(),
                        (shared.Path() + L"dsp_ippv2.dll").c_str(), FALSE));
  TRegistrySandbox::SetText(HKEY_CURRENT_USER, SharedPathsKey, L"Shared DLLs", shared.Path());
  UnloadIPP();
  ClearSharedPaths();
  DebugLines().clear();
  IPPDebugOutput = &CaptureDebugOutput;

  EXPECT_FALSE(LoadIPP());  // loaded, but not everything was found
  ASSERT_NE(IPPLibraryHandle(), nullptr);
  size_t bound = 0;
  for (const auto& [name, p] : Pointers()) {
    const bool present = std::string(name) == "ippsCopy_32f" || std::string(name) == "ippsSet_32s" ||
                         std::string(name) == "ippSetFlushToZero" ||
                         std::string(name) == "ippSetDenormAreZeros";
    EXPECT_EQ(p != nullptr, present) << name;
    bound += p != nullptr;
  }
  EXPECT_EQ(bound, 4u);
  // One line per missing routine, in list order.
  ASSERT_EQ(DebugLines().size(), Pointers().size() - 4);
  EXPECT_EQ(DebugLines()[0], "IPP function not found: ippsAddC_32f\n");
  // The legacy name was bound under the plain one.
  Ipp32s v[3];
  ASSERT_EQ(ippsSet_32s(41, v, 3), ippStsNoErr);
  EXPECT_EQ(v[2], 42);

  // A failed binding that asks for it frees the library.
  void* p = nullptr;
  EXPECT_FALSE(BindIPP(p, "ippsNotThere", true));
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(IPPLibraryHandle(), nullptr);
  EXPECT_EQ(DebugLines().back(), "IPP function not found: ippsNotThere\n");
}

TEST_F(SignalLibrary, WithoutTheLibraryLoadingFailsQuietly) {
  TRegistrySandbox sandbox;
  ASSERT_TRUE(sandbox.Ok());
  TTempFolder empty(L"noipp");
  TRegistrySandbox::SetText(HKEY_CURRENT_USER, SharedPathsKey, L"Shared DLLs", empty.Path());
  UnloadIPP();
  ClearSharedPaths();
  DebugLines().clear();
  IPPDebugOutput = &CaptureDebugOutput;
  EXPECT_FALSE(LoadIPP());
  EXPECT_EQ(IPPLibraryHandle(), nullptr);
  EXPECT_TRUE(DebugLines().empty());
}

}  // namespace
