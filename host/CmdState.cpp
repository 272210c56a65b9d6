// vantorhost state: shows what a 32-byte saved state holds, as the plugin reads it, or
// writes one from settings.
#include <cstdio>

#include "host/HostAudio.h"
#include "host/Session.h"
#include "plugin/CompressorParams.h"

namespace vantorhost {
namespace {

// Both subcommands work through a live plugin instance instead of decoding the parameters
// themselves, so what is shown or written has passed through the plugin. Show loads the file into
// a new instance, learns from the recorded host calls whether it was taken, then asks the instance
// for its values. Write parses its arguments, optionally loads a base state, applies the settings
// and saves the result. The session must be open and the instance created before a state can be
// loaded.
constexpr const char* kUsage =
    "state show FILE | state write FILE [--from FILE] [--set NAME=VALUE]... [--raw INDEX=VALUE]... "
    "[--latency on|off]";

// Reads four bytes as a little-endian word, so 02 00 00 00 gives 2. Nothing is bounds-checked: the
// caller must make sure that at + 4 does not exceed the size.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

int Show(TOptions& options, const std::wstring& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadFileBytes(path, bytes, error)) return Fail(error);
  TSession session;
  if (!session.Open(options)) return kExitFailure;
  TPlugCalls* plug = session.Create(1);
  if (!plug) return kExitFailure;
  const size_t before = session.Host.Calls.size();
  if (!LoadState(*plug, bytes, error)) return Fail(error);
  bool applied = false;
  int32_t latency = 0;
  // Calls made while the instance was being created lie before this start index and do not count.
  // A latency message after it is taken as the sign that the state was accepted; if there are
  // several, the last value stands.
  for (size_t i = before; i < session.Host.Calls.size(); ++i) {
    const THostCall& c = session.Host.Calls[i];
    if (c.What == THostCall::Command && c.Id == vantor::hmLatency) {
      applied = true;
      latency = static_cast<int32_t>(c.Value);
    }
  }
  std::printf("%s: %zu bytes", Narrow(path).c_str(), bytes.size());
  if (bytes.size() >= 4) std::printf(", version %d", static_cast<int32_t>(Word(bytes, 0)));
  std::printf("\n");
  if (!applied) {
    std::printf("  the plugin ignores it: %s\n",
                bytes.size() < 4 ? "it ends inside the version word" : "the version is newer than 2");
    return kExitOk;
  }
  for (int32_t i = 0; i < vantor::kParamCount; ++i) {
    const int32_t raw = plug->Param(i, 0, vantor::PF_GetValue);
    // Parameter i occupies bytes 4 + 4i to 7 + 4i, after the version word. A 20-byte file
    // therefore delivers parameters 0 to 3: index 3 needs 20 bytes, index 4 needs 24.
    const bool delivered = bytes.size() >= 8 + 4 * static_cast<size_t>(i);
    std::printf("  %d  %-10s raw %-8d %s%s\n", i, StripCaretCodes(plug->Name(i)).c_str(), raw,
                ValueTextOf(session.Host, *plug, i).c_str(), delivered ? "" : "  (not in the file: default)");
  }
  std::printf("  latency report: %s (%d samples)%s\n", latency ? "on" : "off", latency,
              bytes.size() < 32 ? "  (no flags word: off)" : "");
  return kExitOk;
}

int Write(TOptions& options, const std::wstring& path, size_t first) {
  std::wstring from;
  std::vector<std::pair<bool, std::string>> settings;
  // Minus one means that the option was not given, which leaves the saved flags word alone.
  int latency = -1;
  const auto& args = options.Args;
  for (size_t i = first; i < args.size(); ++i) {
    const std::wstring& s = args[i];
    if (i + 1 >= args.size()) return UsageError(Narrow(s) + " needs a value");
    const std::wstring v = args[++i];
    if (s == L"--from")
      from = v;
    else if (s == L"--set" || s == L"--raw")
      settings.push_back({s == L"--raw", Narrow(v)});
    else if (s == L"--latency" && (v == L"on" || v == L"off"))
      latency = v == L"on";
    else
      return UsageError("unexpected " + Narrow(s) + " " + Narrow(v));
  }
  std::string error;
  std::vector<uint8_t> base;
  if (!from.empty() && !ReadFileBytes(from, base, error)) return Fail(error);
  TSession session;
  if (!session.Open(options)) return kExitFailure;
  TPlugCalls* plug = session.Create(1);
  if (!plug) return kExitFailure;
  if (!from.empty() && !LoadState(*plug, base, error)) return Fail(error);
  // Settings run in command-line order, so each acts on what the base state and the earlier
  // settings left.
  for (const auto& [raw, text] : settings) {
    TSetting st;
    if (!(raw ? ParseRaw(text, st, error) : ParseSet(*plug, text, st, error))) return UsageError(error);
    Apply(*plug, st);
  }
  std::vector<uint8_t> state;
  if (!SaveState(*plug, state, error)) return Fail(error);
  if (latency >= 0 && state.size() == 32) {
    // The option is the plugin's; it takes it from a state, so the state goes through
    // the plugin once more.
    state[28] = static_cast<uint8_t>(latency);
    // Together with byte 28 these form the little-endian flags word, so clearing them makes the
    // whole word exactly 0 or 1.
    state[29] = state[30] = state[31] = 0;
    if (!LoadState(*plug, state, error) || !SaveState(*plug, state, error)) return Fail(error);
  }
  if (!WriteFilesAtomically({{path, state}}, error)) return Fail(error);
  std::printf("%s: %zu bytes written\n", Narrow(path).c_str(), state.size());
  return kExitOk;
}

int RunState(TOptions& options) {
  const auto& args = options.Args;
  if (args.size() == 2 && args[0] == L"show") return Show(options, args[1]);
  if (args.size() >= 2 && args[0] == L"write") return Write(options, args[1], 2);
  return UsageError(std::string("usage: vantorhost ") + kUsage);
}

TCommandRegistration reg({"state", kUsage, "show a saved state as the plugin reads it, or write one", &RunState});

}  // namespace
}  // namespace vantorhost
