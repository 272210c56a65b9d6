// One plugin library, one development host and the instances created in it: what
// every subcommand starts from.
#pragma once

#include <memory>
#include <vector>

#include "host/Commands.h"
#include "host/DevHost.h"
#include "host/HostAudio.h"

namespace vantorhost {

class TSession {
 public:
  // Loads the library named by the options; false with a message on stderr on failure.
  bool Open(const TOptions& options);
  // Creates an instance with the given tag; null (and a message) on failure.
  TPlugCalls* Create(int32_t tag = 1);
  // The instance a command works with: the saved state read from StatePath (when one is
  // named; first, so that a missing file ends the command before the library loads),
  // the library loaded, instance 1 made, then the state and the settings given to it
  // (LoadSettings). kExitOk with Plug set, or the exit code once the error was reported.
  int OpenWithSettings(const TOptions& options, const std::wstring& statePath, const TSettingTexts& settings,
                       TPlugCalls*& plug);
  ~TSession();

  TDevHost Host;
  TPlugLibrary Library;
  std::wstring Path;

 private:
  std::vector<std::unique_ptr<TPlugCalls>> instances_;
};

}  // namespace vantorhost
