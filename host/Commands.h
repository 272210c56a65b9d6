// The development host's subcommands. Each lives in its own file and registers itself
// with a static TCommandRegistration.
#pragma once

#include <string>
#include <vector>

namespace vantorhost {

// The options every subcommand shares, and the subcommand's own arguments.
struct TOptions {
  std::wstring PluginPath;  // --plugin; default: VantorPlug.dll beside the host
  bool Verbose = false;     // --verbose: log every call from the plugin to stderr
  std::vector<std::wstring> Args;
};

struct TCommand {
  const char* Name;
  const char* Usage;    // e.g. "info"
  const char* Summary;  // one line for --help
  int (*Run)(TOptions& options);
  const char* Details = nullptr;  // more lines for `COMMAND --help`
};

struct TCommandRegistration {
  explicit TCommandRegistration(const TCommand& command);
};

const std::vector<TCommand>& Commands();

// Exit codes.
enum : int { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// Prints "vantorhost: <text>" to stderr; returns kExitFailure for `return Fail(...)`.
int Fail(const std::string& text);
int UsageError(const std::string& text);

// Runs a command; anything it throws (allocation failure included) becomes a one-line
// error and kExitFailure.
int RunGuarded(int (*run)(TOptions& options), TOptions& options);

std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& text);

}  // namespace vantorhost
