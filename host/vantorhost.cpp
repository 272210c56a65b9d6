// vantorhost: loads a plugin library and drives it as the workstation does.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/Commands.h"

namespace vantorhost {

namespace {
std::vector<TCommand>& Registry() {
  static std::vector<TCommand> commands;
  return commands;
}

void PrintHelp(FILE* out) {
  std::fprintf(out,
               "usage: vantorhost [--plugin PATH] [--verbose] COMMAND [ARGS...]\n"
               "\n"
               "Loads the plugin library (default: VantorPlug.dll beside this program) and\n"
               "drives it through its operation table as an audio workstation does.\n"
               "\n"
               "commands:\n");
  std::vector<const TCommand*> sorted;
  for (const auto& c : Registry()) sorted.push_back(&c);
  std::sort(sorted.begin(), sorted.end(),
            [](const TCommand* a, const TCommand* b) { return std::strcmp(a->Name, b->Name) < 0; });
  for (const TCommand* c : sorted) std::fprintf(out, "  %s\n      %s\n", c->Usage, c->Summary);
  std::fprintf(out,
               "\n"
               "options:\n"
               "  --plugin PATH   the plugin library to load\n"
               "  --verbose       log every call from the plugin to standard error\n"
               "  --help          show this text\n");
}
}  // namespace

TCommandRegistration::TCommandRegistration(const TCommand& command) { Registry().push_back(command); }

const std::vector<TCommand>& Commands() { return Registry(); }

int Fail(const std::string& text) {
  std::fprintf(stderr, "vantorhost: %s\n", text.c_str());
  return kExitFailure;
}

int UsageError(const std::string& text) {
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

}  // namespace vantorhost

int main() {
  using namespace vantorhost;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  TOptions options;
  const TCommand* command = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    if (command && (a == L"--help" || a == L"-h")) {
      std::printf("usage: vantorhost [--plugin PATH] [--verbose] %s\n%s\n%s", command->Usage,
                  command->Summary, command->Details ? command->Details : "");
      return kExitOk;
    } else if (command) {
      options.Args.push_back(a);
    } else if (a == L"--help" || a == L"-h") {
      PrintHelp(stdout);
      return kExitOk;
    } else if (a == L"--verbose" || a == L"-v") {
      options.Verbose = true;
    } else if (a == L"--plugin") {
      if (++i >= argc) return UsageError("--plugin needs a path");
      options.PluginPath = argv[i];
    } else if (a.rfind(L"--", 0) == 0) {
      return UsageError("unknown option " + Narrow(a));
    } else {
      for (const auto& c : Commands())
        if (Widen(c.Name) == a) command = &c;
      if (!command) return UsageError("unknown command " + Narrow(a));
    }
  }
  LocalFree(argv);
  if (!command) {
    PrintHelp(stderr);
    return kExitUsage;
  }
  return command->Run(options);
}
