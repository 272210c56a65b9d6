/*
 * Loads a plugin library, creates instances in it and releases them in reverse order of creation.
 * Open has to succeed before Create is called; OpenWithSettings runs the whole sequence and
 * returns at the first failure.
 */
#include "host/Session.h"

namespace vantorhost {

bool TSession::Open(const TOptions& options) {
  Path = options.PluginPath.empty() ? TPlugLibrary::DefaultPath() : options.PluginPath;
  if (options.Verbose) Host.Log = stderr;
  if (!Library.Load(Path)) {
    Fail(Narrow(Path) + ": " + Library.Error);
    return false;
  }
  return true;
}

TPlugCalls* TSession::Create(int32_t tag) {
  vantor::TVantorPlug* plug = Library.Create(Host.Object(), tag);
  if (!plug) {
    Fail("the plugin did not create an instance");
    return nullptr;
  }
  // The vector holds pointers, so the address returned stays valid when later instances make it
  // grow. The session keeps ownership.
  instances_.push_back(std::make_unique<TPlugCalls>(TPlugCalls{plug}));
  return instances_.back().get();
}

int TSession::OpenWithSettings(const TOptions& options, const std::wstring& statePath,
                               const TSettingTexts& settings, TPlugCalls*& plug) {
  plug = nullptr;
  std::string error;
  std::vector<uint8_t> stateBytes;
  if (!statePath.empty() && !ReadFileBytes(statePath, stateBytes, error)) return Fail(error);
  if (!Open(options)) return kExitFailure;
  TPlugCalls* made = Create(1);
  if (!made) return kExitFailure;
  // On failure `plug` stays null, while the instance lives on until the destructor.
  if (int rc = LoadSettings(*made, statePath.empty() ? nullptr : &stateBytes, settings)) return rc;
  plug = made;
  return kExitOk;
}

TSession::~TSession() {
  // Instances go before the library that holds their code.
  for (auto it = instances_.rbegin(); it != instances_.rend(); ++it) (*it)->Destroy();
  instances_.clear();
  Library.Unload();
}

}  // namespace vantorhost
