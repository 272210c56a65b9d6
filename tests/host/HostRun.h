// Running vantorhost.exe as a user does, in its own process, with its files in a
// scratch folder that is removed afterwards; for the host's command tests.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/Commands.h"
#include "host/Signals.h"
#include "host/Wav.h"

namespace vantorhost::testing {

struct TRun {
  DWORD Code = 0;
  std::string Out, Err;
};

inline std::string Slurp(const std::wstring& path) {
  std::ifstream f(Narrow(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void Spit(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(Narrow(path), std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::wstring BinDir() { return Widen(VANTOR_BIN_DIR_WIN); }

// What follows the last carriage return of a line, without its line break (standard
// error is a text stream: its line breaks come as CR LF).
inline std::string LastUpdate(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  const size_t cr = text.rfind('\r');
  return cr == std::string::npos ? text : text.substr(cr + 1);
}

class HostRun : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    dir_ = std::wstring(tmp) + L"vantorhost-run-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           Widen(::testing::UnitTest::GetInstance()->current_test_info()->name());
    CreateDirectoryW(dir_.c_str(), nullptr);
  }
  void TearDown() override {
    for (const auto& f : Files()) DeleteFileW(Path(f).c_str());
    RemoveDirectoryW(dir_.c_str());
    for (const auto& f : captures_) DeleteFileW(f.c_str());
  }
  std::wstring Path(const std::wstring& name) const { return dir_ + L"\\" + name; }
  // `seconds` of the generated groove as a stereo file; its bytes are returned.
  std::vector<uint8_t> WriteGroove(const std::wstring& name, double seconds, TWavOutput encoding) {
    TAudio a;
    a.Samples = GenerateGroove(44100, seconds);
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(WriteWav(a, encoding, file, error)) << error;
    Spit(Path(name), file);
    return file;
  }
  std::vector<std::wstring> Files() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir_ + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring n = fd.cFileName;
      if (n != L"." && n != L"..") names.push_back(n);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
  }

  // vantorhost.exe in its own process, standard output and error to files.
  TRun Run(const std::vector<std::wstring>& args) {
    std::wstring cmd = L"\"" + BinDir() + L"\\vantorhost.exe\"";
    for (const auto& a : args) cmd += L" \"" + a + L"\"";
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    // Fresh capture files for every run, removed at the end of the test: a finished
    // child's handles may close a moment after its process is signalled.
    const std::wstring stem = dir_ + L"-run" + std::to_wstring(++runs_);
    const std::wstring outPath = stem + L".out", errPath = stem + L".err";
    captures_.push_back(outPath);
    captures_.push_back(errPath);
    HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    TRun r;
    std::vector<wchar_t> line(cmd.begin(), cmd.end());
    line.push_back(0);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
      ADD_FAILURE() << "cannot start vantorhost.exe: " << GetLastError();
      r.Code = 999;
    } else {
      if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "vantorhost.exe did not finish";
        TerminateProcess(pi.hProcess, 998);
      }
      GetExitCodeProcess(pi.hProcess, &r.Code);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    r.Out = Slurp(outPath);
    r.Err = Slurp(errPath);
    return r;
  }
  void Write(const std::wstring& name, const std::vector<uint8_t>& bytes) { Spit(Path(name), bytes); }

 private:
  std::wstring dir_;
  std::vector<std::wstring> captures_;
  int runs_ = 0;
};

}  // namespace vantorhost::testing
