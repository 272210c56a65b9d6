// The host-visible plugin object and the host's callback object.
//
// The host reads a plugin instance as 32-bit words: word 0 points at the operation
// table, words 1 to 3 and 37 hold data, words 4 to 36 are reserved. The table's slot
// order and the stdcall convention are fixed by the host, so the table is a plain
// struct of function pointers filled by hand (see TNativeVantorPlug and TTestPlug);
// no class of this hierarchy may have C++ virtual functions, whose table pointer
// the compiler would put at offset 0.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct IStream;

namespace vantor {

struct TVantorHost;
class TVantorPlug;

// ---- The host -------------------------------------------------------------------

// Operation table of the host object. Slot 0 belongs to the host and is never called.
struct TVantorHostOps {
  void* HostReserved;
  intptr_t(__stdcall* HostCommand)(TVantorHost* self, int32_t tag, int32_t id, int32_t index,
                                   intptr_t value);
  void(__stdcall* OnParamEdited)(TVantorHost* self, int32_t tag, int32_t index, int32_t value);
  void(__stdcall* OnHintText)(TVantorHost* self, int32_t tag, const char* text);
};

// The host's callback object: word 0 its table, word 3 its application window.
struct TVantorHost {
  const TVantorHostOps* Ops;
  uint32_t HostWord1;
  uint32_t HostWord2;
  HWND AppWindow;
};
static_assert(sizeof(void*) != 4 || offsetof(TVantorHost, AppWindow) == 12);

// Answer to host message 18: one item of a knob's host menu.
struct THostMenuItemRec {
  const char* Caption;  // UTF-8
  uint32_t Flags;       // bit 0: disabled, bit 1: checked
};

// Host messages (the Id of HostCommand).
enum THostMessage : int32_t {
  hmMenuItemChosen = 0,
  hmCreated = 13,
  hmMenuItem = 18,
  hmStatusText = 22,
  hmHostText = 29,
  hmLatency = 30,
  hmCreationDone = 33,
  hmMainWindow = 46,
  hmIdle = 59,
  hmPathManager = 71,
  hmSideInputs = 72,
  hmSideOutputs = 73,
};

// ---- The static description record ---------------------------------------------

struct TVantorPlugInfo {
  int32_t InterfaceVersion;
  const char* FullTitle;
  const char* BriefTitle;
  uint32_t Flags;
  int32_t NumberOfParams;
  uint32_t Reserved[33];
};
static_assert(sizeof(void*) != 4 || sizeof(TVantorPlugInfo) == 38 * 4);

// ---- The plugin's operation table ----------------------------------------------

class TNativeVantorPlug;

struct TVantorPlugOps {
  // Host-visible slots 0 to 19, stdcall with the object first.
  void(__stdcall* DestroyInstance)(TVantorPlug* self);
  int32_t(__stdcall* HandleCommand)(TVantorPlug* self, int32_t id, int32_t index, intptr_t value);
  void(__stdcall* NoOperation)(TVantorPlug* self);
  void(__stdcall* TransferState)(TVantorPlug* self, IStream* stream, int32_t save);
  void(__stdcall* QueryName)(TVantorPlug* self, int32_t section, int32_t index, int32_t value,
                             char* name);
  int32_t(__stdcall* HandleEvent)(TVantorPlug* self, int32_t eventId, int32_t value, int32_t flags);
  int32_t(__stdcall* HandleParam)(TVantorPlug* self, int32_t index, int32_t value, int32_t recFlags);
  void(__stdcall* RenderEffect)(TVantorPlug* self, const float* source, float* dest, int32_t length);
  void(__stdcall* NotImplemented[12])(TVantorPlug* self);
  // Internal slots 20 to 22, never called by the host.
  void (*ShowHintText)(TNativeVantorPlug* self, const std::wstring& text);
  void (*GetNameFolder)(TNativeVantorPlug* self, std::wstring& out);
  void (*EditorTimerTick)(TNativeVantorPlug* self);
};
static_assert(sizeof(void*) != 4 || offsetof(TVantorPlugOps, ShowHintText) == 20 * 4);

// What the host hands over with HandleCommand Id 35: its pixel memory (24-bit rows of
// exactly 3 x Width bytes, bottom-up) and the largest size it takes; the plugin writes
// the size it painted.
struct TEditorSnapshot {
  uint8_t* Pixels;
  int32_t MaxWidth;
  int32_t MaxHeight;
  int32_t Unused;
  int32_t Width;
  int32_t Height;
};
static_assert(sizeof(void*) != 4 || sizeof(TEditorSnapshot) == 24);

// Fills slots 8 to 19 with the stub that leaves a line on the debugger output and returns.
void FillNotImplemented(TVantorPlugOps& ops);

// The 38 host-visible words.
class TVantorPlug {
 public:
  const TVantorPlugOps* Ops;
  int32_t InstanceTag = 0;
  const TVantorPlugInfo* PlugInfo = nullptr;
  HWND EditorWindow = nullptr;
  uint32_t Reserved[33] = {};
  TVantorHost* Host = nullptr;

  // The host's operations.
  intptr_t HostCommand(int32_t id, int32_t index, intptr_t value) const {
    return Host->Ops->HostCommand(Host, InstanceTag, id, index, value);
  }

 protected:
  explicit TVantorPlug(const TVantorPlugOps* ops) : Ops(ops) {}
  ~TVantorPlug() = default;
};

}  // namespace vantor
