// Shared by the font and cursor tests: the units started as the plugin starts them,
// with the font cache library's message box replaced by a recorder (a real one would
// block the test), and temporary folders.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "graphics/QuickFont.h"
#include "vcl/SysInit.h"

namespace qftest {

inline int& MessageCountRef() {
  static int count = 0;
  return count;
}
inline std::wstring& LastMessageRef() {
  static std::wstring text;
  return text;
}
inline int MessageCount() { return MessageCountRef(); }
inline const std::wstring& LastMessage() { return LastMessageRef(); }

inline void RecordMessage(const wchar_t* text, const wchar_t* caption) {
  ++MessageCountRef();
  LastMessageRef() = std::wstring(text) + L"|" + caption;
}

class TUnits : public ::testing::Environment {
 public:
  void SetUp() override {
    vantor::ShowLibraryMessage = &RecordMessage;
    vcl::InitializeUnits();
    ASSERT_TRUE(vantor::LoadFontCache()) << "ZavivUrezAvoro.dll was not found; run tools/install-prefix.sh";
  }
  void TearDown() override { vcl::FinalizeUnits(); }
};

// A fresh folder under the temporary folder, removed with its files afterwards.
class TTempFolder {
 public:
  explicit TTempFolder(const wchar_t* tag) {
    static int serial = 0;
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    path_ = std::wstring(tmp) + L"vantor-" + tag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++serial) + L"\\";
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TTempFolder() {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path_ + L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((path_ + fd.cFileName).c_str());
      } while (FindNextFileW(h, &fd));
      FindClose(h);
    }
    RemoveDirectoryW(path_.c_str());
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  const std::wstring& Path() const { return path_; }  // with a trailing backslash

 private:
  std::wstring path_;
};

}  // namespace qftest
