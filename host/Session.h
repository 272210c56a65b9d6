// One plugin library, one development host and the instances created in it: what
// every subcommand starts from.
#pragma once

#include <memory>
#include <vector>

#include "host/Commands.h"
#include "host/DevHost.h"

namespace vantorhost {

class TSession {
 public:
  // Loads the library named by the options; false with a message on stderr on failure.
  bool Open(const TOptions& options);
  // Creates an instance with the given tag; null (and a message) on failure.
  TPlugCalls* Create(int32_t tag = 1);
  ~TSession();

  TDevHost Host;
  TPlugLibrary Library;
  std::wstring Path;

 private:
  std::vector<std::unique_ptr<TPlugCalls>> instances_;
};

}  // namespace vantorhost
