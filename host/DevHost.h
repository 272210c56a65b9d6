// The development host: a faithful stand-in for the audio workstation that loads the
// plugin. It answers the plugin's host messages, records every call (for tests and for
// --verbose), and owns the application window it lends to the plugin.
#pragma once

#include <windows.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "plugin/VP_PlugClass.h"

namespace vantorhost {

struct THostCall {
  enum Kind { Command, ParamEdited, HintText } What = Command;
  int32_t Tag = 0;
  int32_t Id = 0;  // HostCommand's Id; for ParamEdited the parameter index
  int32_t Index = 0;
  intptr_t Value = 0;
  std::string Text;  // texts the plugin passed (status, hints)
};

struct TMenuItemAnswer {
  std::string Caption;
  uint32_t Flags = 0;  // bit 0 disabled, bit 1 checked
};

class TDevHost {
 public:
  TDevHost();
  ~TDevHost();
  TDevHost(const TDevHost&) = delete;
  TDevHost& operator=(const TDevHost&) = delete;

  vantor::TVantorHost* Object() { return &object_; }
  HWND AppWindow() const { return object_.AppWindow; }
  HWND MainWindow() const { return mainWindow_; }

  // Everything the plugin called, in order.
  std::vector<THostCall> Calls;
  // The Ids of the HostCommand calls made for one tag, in order.
  std::vector<int32_t> CommandIds(int32_t tag) const;
  int CountCommands(int32_t id) const;
  const THostCall* LastCommand(int32_t id) const;

  // Answers.
  std::string HostText = "Vantor development host";  // message 29
  intptr_t PathManagerValue = 0x564D5054;             // message 71
  // Message 18, per parameter: at first every parameter has the items of
  // DefaultMenuItems. Choosing an item (message 0) is recorded with its caption; an
  // "Automation" item toggles its check mark, as a workstation's would.
  std::map<int32_t, std::vector<TMenuItemAnswer>> MenuItems;
  static std::vector<TMenuItemAnswer> DefaultMenuItems();

  // Latest latency (message 30) per tag.
  std::map<int32_t, int32_t> Latency;

  // With a log file, every call is written as one line.
  FILE* Log = nullptr;
  // Called for every call as it is recorded (an interactive host shows them live).
  std::function<void(const THostCall&)> OnCall;

  // Runs the message loop until the queue has drained and `ms` milliseconds passed.
  static void PumpMessages(DWORD ms);

 private:
  struct TObject : vantor::TVantorHost {
    TDevHost* Owner;
  };
  static intptr_t __stdcall DoHostCommand(vantor::TVantorHost* self, int32_t tag, int32_t id,
                                          int32_t index, intptr_t value);
  static void __stdcall DoOnParamEdited(vantor::TVantorHost* self, int32_t tag, int32_t index,
                                        int32_t value);
  static void __stdcall DoOnHintText(vantor::TVantorHost* self, int32_t tag, const char* text);
  intptr_t HostCommand(int32_t tag, int32_t id, int32_t index, intptr_t value);
  void Record(const THostCall& call);

  TObject object_{};
  HWND mainWindow_ = nullptr;
  // Answers to message 18 stay valid until the next one.
  std::string menuCaption_;
  vantor::THostMenuItemRec menuRec_{};
};

// A loaded plugin library and typed calls into an instance's operation table.
class TPlugLibrary {
 public:
  using TCreate = vantor::TVantorPlug*(__stdcall*)(vantor::TVantorHost*, int32_t);

  TPlugLibrary() = default;
  ~TPlugLibrary();
  TPlugLibrary(const TPlugLibrary&) = delete;
  TPlugLibrary& operator=(const TPlugLibrary&) = delete;

  // Loads the library; on failure returns false and says why in Error.
  bool Load(const std::wstring& path);
  void Unload();
  bool Loaded() const { return module_ != nullptr; }
  vantor::TVantorPlug* Create(vantor::TVantorHost* host, int32_t tag) const;
  std::string Error;

  // The default plugin: VantorPlug.dll beside the running program.
  static std::wstring DefaultPath();

 private:
  HMODULE module_ = nullptr;
  TCreate create_ = nullptr;
};

// Calls through an instance's table, as a host makes them.
struct TPlugCalls {
  vantor::TVantorPlug* Plug;
  const vantor::TVantorPlugOps& Ops() const { return *Plug->Ops; }
  void Destroy() const { Ops().DestroyInstance(Plug); }
  int32_t Command(int32_t id, int32_t index, intptr_t value) const {
    return Ops().HandleCommand(Plug, id, index, value);
  }
  int32_t Param(int32_t index, int32_t value, int32_t flags) const {
    return Ops().HandleParam(Plug, index, value, flags);
  }
  std::string Name(int32_t index, int32_t section = 0) const;
  int32_t Event(int32_t id, int32_t value, int32_t flags) const {
    return Ops().HandleEvent(Plug, id, value, flags);
  }
  void Render(const float* src, float* dst, int32_t frames) const {
    Ops().RenderEffect(Plug, src, dst, frames);
  }
  void Transfer(IStream* stream, bool save) const { Ops().TransferState(Plug, stream, save ? 1 : 0); }
};

// Describes a host message for logs: "13", "30 latency", ...
const char* HostMessageName(int32_t id);

}  // namespace vantorhost
