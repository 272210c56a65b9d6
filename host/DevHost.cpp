/*
 * Plays the workstation's side of the plugin interface. The plugin receives a C-style object with
 * an operation table; the static callbacks cast it back to TObject and reach the TDevHost through
 * its Owner pointer. Calls are recorded before they are answered, so the query methods, the log
 * and OnCall see the same sequence. The library wrapper looks up the exported factory, and Create
 * uses it to pair a host object with a tag. Host object and library must outlive the instances
 * made with them.
 */
#include "host/DevHost.h"

#include <cstring>

namespace vantorhost {
namespace {

constexpr wchar_t kAppClass[] = L"VantorHostApp";
constexpr wchar_t kMainClass[] = L"VantorHostMain";

LRESULT CALLBACK HostWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(wnd, msg, wp, lp);
}

// Window classes belong to the process, so the flag lets a second TDevHost reuse them; registering
// the same name again would fail.
void RegisterClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const wchar_t* name : {kAppClass, kMainClass}) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &HostWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
  }
}

}  // namespace

const char* HostMessageName(int32_t id) {
  switch (id) {
    case 0: return "menu item chosen";
    case 13: return "created";
    case 18: return "menu item query";
    case 22: return "status text";
    case 29: return "host text query";
    case 30: return "latency";
    case 33: return "creation done";
    case 46: return "main window query";
    case 59: return "idle";
    case 71: return "path manager query";
    default: return "unknown";
  }
}

std::vector<TMenuItemAnswer> TDevHost::DefaultMenuItems() {
  return {{"Learn MIDI CC", 0}, {"Automation: read", 2}, {"Automation: write", 0}};
}

TDevHost::TDevHost() {
  RegisterClasses();
  // A workstation offers its items for every automatable parameter; the plugin has six.
  for (int32_t i = 0; i < 6; ++i) MenuItems[i] = DefaultMenuItems();
  static const vantor::TVantorHostOps ops = {nullptr, &TDevHost::DoHostCommand,
                                             &TDevHost::DoOnParamEdited, &TDevHost::DoOnHintText};
  object_.Ops = &ops;
  object_.Owner = this;
  HINSTANCE inst = GetModuleHandleW(nullptr);
  // The application window is hidden, like a workstation's own application window;
  // the main window is the one the editor will live in.
  object_.AppWindow = CreateWindowExW(0, kAppClass, L"Vantor host", WS_POPUP, 0, 0, 0, 0, nullptr,
                                      nullptr, inst, nullptr);
  mainWindow_ = CreateWindowExW(0, kMainClass, L"Vantor host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 240,
                                nullptr, nullptr, inst, nullptr);
}

TDevHost::~TDevHost() {
  if (mainWindow_) DestroyWindow(mainWindow_);
  if (object_.AppWindow) DestroyWindow(object_.AppWindow);
}

std::vector<int32_t> TDevHost::CommandIds(int32_t tag) const {
  std::vector<int32_t> ids;
  for (const auto& c : Calls)
    if (c.What == THostCall::Command && c.Tag == tag) ids.push_back(c.Id);
  return ids;
}

int TDevHost::CountCommands(int32_t id) const {
  int n = 0;
  for (const auto& c : Calls)
    if (c.What == THostCall::Command && c.Id == id) ++n;
  return n;
}

// Searches from the newest call backwards and returns null if no such command came. The pointer
// refers into Calls, so the next recorded call may invalidate it.
const THostCall* TDevHost::LastCommand(int32_t id) const {
  for (auto it = Calls.rbegin(); it != Calls.rend(); ++it)
    if (it->What == THostCall::Command && it->Id == id) return &*it;
  return nullptr;
}

void TDevHost::PumpMessages(DWORD ms) {
  DWORD start = GetTickCount();
  MSG msg;
  for (;;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: from
    // 0xFFFFFFF0 to 0x10 is 32 ms. With ms 0 the queue is drained once and the loop ends without
    // waiting.
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= ms) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
  }
}

// The call is stored first, so an OnCall handler already finds it at the end of Calls. The handler
// runs even when there is no log.
void TDevHost::Record(const THostCall& call) {
  Calls.push_back(call);
  if (OnCall) OnCall(call);
  if (!Log) return;
  switch (call.What) {
    case THostCall::Command:
      std::fprintf(Log, "host: tag %d HostCommand %d (%s) index %d value %ld%s%s\n", call.Tag, call.Id,
                   HostMessageName(call.Id), call.Index, static_cast<long>(call.Value),
                   call.Text.empty() ? "" : " text ", call.Text.c_str());
      break;
    case THostCall::ParamEdited:
      std::fprintf(Log, "host: tag %d OnParamEdited index %d value %ld\n", call.Tag, call.Index,
                   static_cast<long>(call.Value));
      break;
    case THostCall::HintText:
      std::fprintf(Log, "host: tag %d OnHintText \"%s\"\n", call.Tag, call.Text.c_str());
      break;
  }
  // Flushing after each line keeps the log complete up to the last call if the plugin brings the
  // process down.
  std::fflush(Log);
}

intptr_t TDevHost::HostCommand(int32_t tag, int32_t id, int32_t index, intptr_t value) {
  THostCall call{THostCall::Command, tag, id, index, value, {}};
  if (id == vantor::hmStatusText && value) call.Text = reinterpret_cast<const char*>(value);
  // A choice is resolved before recording so that its caption gets into the record. The pointer is
  // used again after Record, so an OnCall handler must not change this parameter's item list.
  TMenuItemAnswer* chosen = nullptr;
  if (id == vantor::hmMenuItemChosen) {
    auto it = MenuItems.find(index);
    if (it != MenuItems.end() && value >= 0 && static_cast<size_t>(value) < it->second.size())
      chosen = &it->second[static_cast<size_t>(value)];
    call.Text = chosen ? chosen->Caption : "(no such item)";
  }
  Record(call);
  switch (id) {
    case vantor::hmMenuItemChosen:
      // Flips bit 1 for captions that begin with the word. "Automation: read" starts with flags 2,
      // so the first choice clears its check mark and the second sets it again.
      if (chosen && chosen->Caption.rfind("Automation", 0) == 0) chosen->Flags ^= 2;
      return 0;
    case vantor::hmMenuItem: {
      auto it = MenuItems.find(index);
      // A position past the end answers 0, so a plugin counting up from 0 over the three default
      // items gets records for 0, 1 and 2 and then a null.
      if (it == MenuItems.end() || value < 0 || static_cast<size_t>(value) >= it->second.size())
        return 0;
      menuCaption_ = it->second[static_cast<size_t>(value)].Caption;
      // The record borrows the caption's buffer, so menuCaption_ must be assigned first.
      menuRec_ = {menuCaption_.c_str(), it->second[static_cast<size_t>(value)].Flags};
      return reinterpret_cast<intptr_t>(&menuRec_);
    }
    case vantor::hmHostText:
      return reinterpret_cast<intptr_t>(HostText.c_str());
    case vantor::hmLatency:
      Latency[tag] = static_cast<int32_t>(value);
      return 0;
    case vantor::hmMainWindow:
      return reinterpret_cast<intptr_t>(mainWindow_);
    case vantor::hmPathManager:
      return PathManagerValue;
    default:  // 13, 22, 33, 59 and anything else: accepted
      return 0;
  }
}

intptr_t __stdcall TDevHost::DoHostCommand(vantor::TVantorHost* self, int32_t tag, int32_t id,
                                           int32_t index, intptr_t value) {
  return static_cast<TObject*>(self)->Owner->HostCommand(tag, id, index, value);
}

void __stdcall TDevHost::DoOnParamEdited(vantor::TVantorHost* self, int32_t tag, int32_t index,
                                         int32_t value) {
  static_cast<TObject*>(self)->Owner->Record({THostCall::ParamEdited, tag, 0, index, value, {}});
}

void __stdcall TDevHost::DoOnHintText(vantor::TVantorHost* self, int32_t tag, const char* text) {
  static_cast<TObject*>(self)->Owner->Record({THostCall::HintText, tag, 0, 0, 0, text ? text : ""});
}

// ---- TPlugLibrary --------------------------------------------------------------------

TPlugLibrary::~TPlugLibrary() { Unload(); }

// Drops any library loaded before, so instances from that one must be destroyed first. A library
// without the export is unloaded again, which leaves Loaded() false.
bool TPlugLibrary::Load(const std::wstring& path) {
  Unload();
  module_ = LoadLibraryW(path.c_str());
  if (!module_) {
    Error = "cannot load the plugin library (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  create_ = reinterpret_cast<TCreate>(
      reinterpret_cast<void*>(GetProcAddress(module_, "CreatePlugInstance")));
  if (!create_) {
    Error = "the library does not export CreatePlugInstance";
    Unload();
    return false;
  }
  return true;
}

void TPlugLibrary::Unload() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  create_ = nullptr;
}

vantor::TVantorPlug* TPlugLibrary::Create(vantor::TVantorHost* host, int32_t tag) const {
  return create_ ? create_(host, tag) : nullptr;
}

std::wstring TPlugLibrary::DefaultPath() {
  wchar_t buf[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring path(buf, n);
  size_t slash = path.find_last_of(L"\\/");
  // The separator is kept, so C:\Tools\host.exe gives C:\Tools\VantorPlug.dll.
  return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + L"VantorPlug.dll";
}

// The plugin must keep its text within the 256 bytes of the buffer. Clearing it first yields an
// empty string if nothing is written, and the forced final zero ends a text that fills it.
// QueryName takes the section before the index, the reverse of this method.
std::string TPlugCalls::Name(int32_t index, int32_t section) const {
  char buf[256];
  std::memset(buf, 0, sizeof buf);
  Ops().QueryName(Plug, section, index, 0, buf);
  buf[sizeof buf - 1] = 0;
  return buf;
}

}  // namespace vantorhost
