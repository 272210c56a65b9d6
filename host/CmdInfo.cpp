// vantorhost info: what the plugin says about itself and what it told the host while
// an instance was created.
#include <cstdio>

#include "host/Session.h"

namespace vantorhost {
namespace {

int RunInfo(TOptions& options) {
  if (!options.Args.empty()) return UsageError("info takes no arguments");
  TSession session;
  if (!session.Open(options)) return kExitFailure;
  TPlugCalls* plug = session.Create(1);
  if (!plug) return kExitFailure;
  // Let the plugin see the host's message loop run (its idle forwarding, timers).
  TDevHost::PumpMessages(50);

  const vantor::TVantorPlugInfo* info = plug->Plug->PlugInfo;
  if (!info) return Fail("the instance has no description record");
  std::printf("plugin:            %s\n", Narrow(session.Path).c_str());
  std::printf("title:             %s\n", info->FullTitle ? info->FullTitle : "");
  std::printf("brief title:       %s\n", info->BriefTitle ? info->BriefTitle : "");
  std::printf("interface version: %d\n", info->InterfaceVersion);
  std::printf("flags:             0x%08X\n", static_cast<unsigned>(info->Flags));
  std::printf("parameters:        %d\n", info->NumberOfParams);
  for (int32_t i = 0; i < info->NumberOfParams; ++i) {
    int32_t raw = plug->Param(i, 0, 2 /* get value */);
    std::printf("  %d  %-18s raw %d\n", i, plug->Name(i).c_str(), raw);
  }
  std::printf("creation messages:");
  for (const auto& c : session.Host.Calls) {
    if (c.What != THostCall::Command || c.Id == vantor::hmIdle) continue;
    std::printf(" %d", c.Id);
    if (c.Id == vantor::hmLatency || c.Id == vantor::hmCreationDone)
      std::printf("(%ld)", static_cast<long>(c.Value));
  }
  std::printf("\n");
  std::printf("idle messages:     %d\n", session.Host.CountCommands(vantor::hmIdle));
  auto lat = session.Host.Latency.find(1);
  std::printf("latency:           %d samples\n", lat == session.Host.Latency.end() ? 0 : lat->second);
  return kExitOk;
}

TCommandRegistration reg({"info", "info", "show titles, flags, parameters and creation messages", &RunInfo});

}  // namespace
}  // namespace vantorhost
