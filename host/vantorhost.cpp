// vantorhost: loads a plugin library and drives it as the workstation does.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/Commands.h"

namespace vantorhost {

namespace {
void PrintHelp(FILE* out) {
  std::fprintf(out,
               "usage: vantorhost [--plugin PATH] [--verbose] COMMAND [ARGS...]\n"
               "\n"
               "Loads the plugin library (default: VantorPlug.dll beside this program) and\n"
               "drives it through its operation table as an audio workstation does.\n"
               "\n"
               "commands:\n");
  // Sorts pointers, leaving the command table in its own order. They point into what Commands()
  // returns, so that must outlive the loop.
  std::vector<const TCommand*> sorted;
  for (const auto& c : Commands()) sorted.push_back(&c);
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

namespace {

// Options are recognized only before the command name; everything after it goes to the command
// untouched, apart from a help request. So `--verbose` placed after the command lands in Args. The
// wide command line is used so that paths outside the current code page survive.
int Main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  TOptions options;
  const TCommand* command = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    // Must come before the general branch below, which would pass the help flag on as an argument.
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
      // Steps onto the path itself, so the loop does not read it as a command.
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
  // CommandLineToArgvW returns one block, which a single LocalFree releases; argv must not be read
  // after this.
  LocalFree(argv);
  if (!command) {
    PrintHelp(stderr);
    return kExitUsage;
  }
  return command->Run(options);
}

}  // namespace
}  // namespace vantorhost

int main() {
  // Main parses its own options, so this object only fills the parameter RunGuarded takes.
  vantorhost::TOptions none;
  return vantorhost::RunGuarded([](vantorhost::TOptions&) { return vantorhost::Main(); }, none);
}
