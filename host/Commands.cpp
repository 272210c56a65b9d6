// The command table and what every command uses to end: one-line errors, exit codes,
// and the guard that turns anything a command throws into such an error.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <new>

#include "host/Commands.h"
#include "host/Progress.h"

namespace vantorhost {

namespace {
std::vector<TCommand>& Registry() {
  static std::vector<TCommand> commands;
  return commands;
}

}  // namespace

TCommandRegistration::TCommandRegistration(const TCommand& command) { Registry().push_back(command); }

const std::vector<TCommand>& Commands() { return Registry(); }

int Fail(const std::string& text) {
  TProgressLine::Clear();
  std::fprintf(stderr, "vantorhost: %s\n", text.c_str());
  return kExitFailure;
}

int UsageError(const std::string& text) {
  TProgressLine::Clear();
  std::fprintf(stderr, "vantorhost: %s (see vantorhost --help)\n", text.c_str());
  return kExitUsage;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

int RunGuarded(int (*run)(TOptions&), TOptions& options) {
  // Whatever a command lets escape ends it with one line, never an abort. Destructors
  // have run by then: temporary files are gone and the plugin is unloaded.
  try {
    return run(options);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  } catch (const std::exception& e) {
    return Fail(std::string("internal error: ") + e.what());
  } catch (...) {
    return Fail("internal error: an unknown exception");
  }
}

}  // namespace vantorhost
