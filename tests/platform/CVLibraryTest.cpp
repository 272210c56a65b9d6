// Shared folders from the registry and the loading of support libraries from them,
// with the registry redirected into a private sandbox and files in temporary folders.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/CVLibrary.h"
#include "tests/platform/RegistrySandbox.h"

using namespace vantor;
using platformtest::TRegistrySandbox;
using platformtest::TTempFolder;

namespace {

// The + 1 keeps the trailing backslash, so a file name can be appended directly.
std::wstring ExeFolder() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring p(buf, n);
  return p.substr(0, p.find_last_of(L'\\') + 1);
}

// For a loaded library this tells which file on disk it came from.
std::wstring ModulePath(HMODULE h) {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(h, buf, MAX_PATH);
  return std::wstring(buf, n);
}

// Compares without regard to case, since Windows may report the same path in different capitals.
bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// A file that exists for the object's lifetime.
class TFile {
 public:
  // Without copyOf the file is empty, which is enough where only its existence is looked up. A
  // test that loads the library needs a copy of a real one.
  explicit TFile(std::wstring path, const std::wstring& copyOf = {}) : path_(std::move(path)) {
    if (!copyOf.empty()) {
      CopyFileW(copyOf.c_str(), path_.c_str(), FALSE);
    } else {
      HANDLE h = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      // Closed at once, since the handle shares nothing and would block later access to the file.
      CloseHandle(h);
    }
  }
  ~TFile() { DeleteFileW(path_.c_str()); }
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
};

class SharedPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sandbox is a member, so it exists before SetUp runs. The assertion stops a test before
    // it writes values without the redirection.
    ASSERT_TRUE(sandbox.Ok());
    ClearSharedPaths();
  }
  // Runs before the sandbox member is destroyed, so no path found in one test is carried into the
  // next.
  void TearDown() override { ClearSharedPaths(); }
  static void Paths(HKEY root, const wchar_t* name, const std::wstring& value) {
    TRegistrySandbox::SetText(root, SharedPathsKey, name, value);
  }
  TRegistrySandbox sandbox;
  // The process id keeps the names apart when several test processes use the same host folder at
  // once.
  const std::wstring probe = L"cvprobe-" + std::to_wstring(GetCurrentProcessId());
};

TEST_F(SharedPaths, TheMachineValueServesWhenTheUsersIsEmpty) {
  Paths(HKEY_CURRENT_USER, L"Shared DLLs", L"");
  // Recorded without a trailing backslash, yet returned with one. The next test records a value
  // that has it and expects no second one.
  Paths(HKEY_LOCAL_MACHINE, L"Shared DLLs", L"C:\\Machine\\Shared");
  EXPECT_EQ(SharedDllFolder(), L"C:\\Machine\\Shared\\");
}

TEST_F(SharedPaths, TheUsersValueComesFirst) {
  Paths(HKEY_CURRENT_USER, L"Shared DLLs", L"D:\\Mine\\");
  Paths(HKEY_LOCAL_MACHINE, L"Shared DLLs", L"C:\\Machine\\Shared");
  EXPECT_EQ(SharedDllFolder(), L"D:\\Mine\\");
}

TEST_F(SharedPaths, WithoutASharedValueTheEngineFolderServes) {
  // The recorded value names the program, not a folder: the last part is cut off and the library's
  // name put in its place.
  Paths(HKEY_LOCAL_MACHINE, L"Mornwave engine", L"C:\\Mornwave\\Bin\\Mornwave.exe");
  EXPECT_EQ(EngineLibraryPath(), L"C:\\Mornwave\\Bin\\MWEngine.dll");
  EXPECT_EQ(EngineFolder(), L"C:\\Mornwave\\Bin\\");
  EXPECT_EQ(SharedDllFolder(), L"C:\\Mornwave\\Bin\\");
}

TEST_F(SharedPaths, NothingRecordedLeavesOnlyTheHostFolder) {
  EXPECT_EQ(EngineLibraryPath(), L"");
  EXPECT_EQ(EngineFolder(), L"");
  EXPECT_EQ(SharedDllFolder(), L"");
  EXPECT_TRUE(SameText(HostFolder(), ExeFolder()));
  // A value of another type counts as missing.
  TRegistrySandbox::SetDword(HKEY_CURRENT_USER, SharedPathsKey, L"Shared DLLs", 5);
  // The folder was already asked for above, so the paths are cleared to have the new value looked
  // up.
  ClearSharedPaths();
  EXPECT_EQ(SharedDllFolder(), L"");
}

TEST_F(SharedPaths, ResolveLooksInTheSharedEngineAndHostFoldersInThatOrder) {
  TTempFolder shared(L"shared"), engine(L"engine");
  Paths(HKEY_CURRENT_USER, L"Shared DLLs", shared.Path());
  Paths(HKEY_CURRENT_USER, L"Mornwave engine", engine.Path() + L"Mornwave.exe");
  const std::wstring file = probe + L".dll";
  {
    // The files appear from the last place searched to the first. Each new one must win while the
    // earlier ones still exist, which proves the order and not just that a file is found.
    TFile inHost(ExeFolder() + file);
    EXPECT_TRUE(SameText(ResolveLibrary(probe, true), inHost.Path()));  // ".dll" appended
    TFile inEngine(engine.Path() + file);
    EXPECT_EQ(ResolveLibrary(file, true), inEngine.Path());
    TFile inShared(shared.Path() + file);
    EXPECT_EQ(ResolveLibrary(file, true), inShared.Path());
    // NameOnly drops the folder part of the request.
    EXPECT_EQ(ResolveLibrary(L"Z:\\elsewhere\\" + file, true), inShared.Path());
    EXPECT_EQ(ResolveLibrary(L"Z:\\elsewhere\\" + probe, true), inShared.Path());
  }
  // Nowhere: the bare name, for the system's own search.
  EXPECT_EQ(ResolveLibrary(file, true), file);
  // Even when nothing is found, the folder is dropped and ".dll" is appended.
  EXPECT_EQ(ResolveLibrary(L"C:\\x\\" + probe, true), file);
  // Without NameOnly a relative folder part is kept and looked up below the folders.
  CreateDirectoryW((shared.Path() + L"sub").c_str(), nullptr);
  {
    TFile nested(shared.Path() + L"sub\\" + file);
    EXPECT_EQ(ResolveLibrary(L"sub\\" + probe, false), nested.Path());
  }
  // Only an empty folder can be removed, so the nested file has to be gone by now; its block ended
  // above.
  RemoveDirectoryW((shared.Path() + L"sub").c_str());
}

TEST_F(SharedPaths, ALibraryInTheSharedAndHostFoldersLoadsFromTheSharedOne) {
  TTempFolder shared(L"shared");
  Paths(HKEY_LOCAL_MACHINE, L"Shared DLLs", shared.Path());
  const std::string bin = VANTOR_BIN_DIR_WIN;
  const std::wstring real = std::wstring(bin.begin(), bin.end()) + L"\\dsp_ippv2.dll";
  TFile inShared(shared.Path() + probe + L".dll", real);
  // Both copies are the same library, so only the path of the loaded module can tell which one was
  // taken.
  TFile inHost(ExeFolder() + probe + L".dll", real);
  HMODULE h = LoadSharedLibrary(probe, true);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(SameText(ModulePath(h), inShared.Path()));
  // The search folder points at it, for what the library loads in turn.
  wchar_t dir[MAX_PATH] = {};
  GetDllDirectoryW(MAX_PATH, dir);
  EXPECT_TRUE(SameText(dir, shared.Path()));
  // Must come before the TFile destructors, because Windows does not delete a library file while
  // it is loaded.
  FreeLibrary(h);
}

TEST_F(SharedPaths, AMissingLibraryGivesNoHandleAndNoDialog) {
  using GetThreadErrorModeFn = DWORD(WINAPI*)();
  // Looked up at run time; where the function is not found, only the check of the error mode is
  // skipped.
  auto getMode = reinterpret_cast<GetThreadErrorModeFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadErrorMode")));
  DWORD before = getMode ? getMode() : 0;
  EXPECT_EQ(LoadSharedLibrary(probe + L"-missing", true), nullptr);
  if (getMode) {
    EXPECT_EQ(getMode(), before);  // the quiet mode was only temporary
  }
}

}  // namespace
