#include "plugin/VP_NativePlug.h"

#include <algorithm>
#include <cstdio>

#include "vcl/Forms.h"
#include "vcl/Progress.h"
#include "vcl/SysInit.h"

namespace vantor {

TPlugHelper* PlugHelper = nullptr;
vcl::String ModulePath;

namespace {

HMODULE ThisModule() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &m);
  return m;
}

vcl::String ComputeModulePath() {
  wchar_t buf[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(ThisModule(), buf, MAX_PATH);
  vcl::String path(buf, std::min<DWORD>(n, MAX_PATH));
  size_t slash = path.find_last_of(L"\\/");
  return slash == vcl::String::npos ? vcl::String() : path.substr(0, slash + 1);
}

void InitUnit() {
  vcl::IsMultiThread = true;
  ModulePath = ComputeModulePath();
  vcl::FormatSettings.DecimalSeparator = L'.';
  vcl::FormatSettings.ThousandSeparator = 0;
  PlugHelper = new TPlugHelper();
  auto* app = vcl::Application();
  app->SetOnIdle(vcl::MakeEvent<&TPlugHelper::Idle>(PlugHelper));
  // The host owns the message loop; the hook lets the idle event fire inside it.
  app->InstallIdleHook();
}

void FinalizeUnit() {
  auto* app = vcl::Application();
  app->RemoveIdleHook();
  app->SetOnIdle({});
  app->SetHandle(nullptr);
  app->OnGetMainWindowHandle = {};
  app->OnHint = {};
  delete PlugHelper;
  PlugHelper = nullptr;
}

vcl::TUnitRegistration gUnit("VP_NativePlug", vcl::urNativePlug, &InitUnit, &FinalizeUnit);

}  // namespace

// ---- TPlugHelper ------------------------------------------------------------------

void TPlugHelper::Idle(vcl::TObject*, bool&) {
  if (!Plugins.empty()) Plugins.front()->HostCommand(hmIdle, 0, 0);
}

void TPlugHelper::Hint(vcl::TObject*) {
  // Routing of hints to the right instance's hint bar arrives with the editor.
}

void TPlugHelper::GetMainWindowHandle(HWND& handle) { handle = MainWindow; }

void TPlugHelper::Remove(std::vector<TNativeVantorPlug*>& list, TNativeVantorPlug* plug) {
  list.erase(std::remove(list.begin(), list.end(), plug), list.end());
}

// ---- TNativeVantorPlug --------------------------------------------------------------

TNativeVantorPlug::TNativeVantorPlug(const TVantorPlugOps* ops, TVantorHost* host, int32_t tag)
    : TVantorPlug(ops) {
  InstanceTag = tag;
  Host = host;
  HostCommand(hmCreated, 0, 0);
  PlugHelper->Plugins.push_back(this);
  auto* app = vcl::Application();
  app->MainFormOnTaskBar = true;
  PlugHelper->MainWindow = reinterpret_cast<HWND>(HostCommand(hmMainWindow, 0, 0));
  app->OnGetMainWindowHandle = vcl::MakeEvent<&TPlugHelper::GetMainWindowHandle>(PlugHelper);
  app->OnHint = vcl::MakeEvent<&TPlugHelper::Hint>(PlugHelper);
  app->SetHandle(Host->AppWindow);
  app->SuppressIdleHints = true;
  Renderer = std::make_unique<TAudioRenderer>();
  Renderer->SetSampleRate(44100);
  vcl::ThreadProgress().Handler = vcl::MakeEvent<&TNativeVantorPlug::ShowProgress>(this);
  PathManager = std::make_unique<TPathManagerWrapper>(HostCommand(hmPathManager, 0, 0));
  HostText29 = vcl::FromUtf8(reinterpret_cast<const char*>(HostCommand(hmHostText, 0, 0)));
  KeepTimerWhenHidden = false;
  SideInputs = std::make_unique<TRegisteredSideIOList>(this, 0);
  SideOutputs = std::make_unique<TRegisteredSideIOList>(this, 1);
}

TNativeVantorPlug::~TNativeVantorPlug() {
  // Shared-timer registrations are dropped here once the timer service exists.
  TPlugHelper::Remove(PlugHelper->OpenEditors, this);
  auto& progress = vcl::ThreadProgress();
  if (progress.Handler.Data() == this) {
    TNativeVantorPlug* other = nullptr;
    for (auto* p : PlugHelper->Plugins)
      if (p != this) {
        other = p;
        break;
      }
    progress.Handler = other ? vcl::MakeEvent<&TNativeVantorPlug::ShowProgress>(other)
                             : vcl::TProgressEvent();
  }
  TPlugHelper::Remove(PlugHelper->Plugins, this);
  Renderer.reset();
  vcl::TObject* editor = Editor;
  Editor = nullptr;
  vcl::TObject::Free(editor);
  PathManager.reset();
  SideInputs.reset();
  SideOutputs.reset();
}

void TNativeVantorPlug::ShowHostText(const vcl::String& text) {
  std::string utf8 = vcl::ToUtf8(text);
  HostCommand(hmStatusText, 0, reinterpret_cast<intptr_t>(utf8.c_str()));
}

void TNativeVantorPlug::ShowProgress(int position, int max) {
  const vcl::String& text = vcl::ThreadProgress().Text;
  if (max <= 0) {
    ShowHostText(text);
    return;
  }
  position = std::clamp(position, 0, max);
  int n = static_cast<int>(static_cast<int64_t>(position) * 20 / max);
  vcl::String out = L"^.";
  out += static_cast<wchar_t>(L'a' + n);
  out += text;
  ShowHostText(out);
}

int32_t TNativeVantorPlug::HandleCommand(int32_t id, int32_t index, intptr_t value) {
  switch (id) {
    case 0:  // editor shown (value = host window) or hidden (0)
      if (value != 0) {
        auto& open = PlugHelper->OpenEditors;
        if (std::find(open.begin(), open.end(), this) == open.end()) open.push_back(this);
      } else {
        TPlugHelper::Remove(PlugHelper->OpenEditors, this);
      }
      return 0;
    case 23:  // navigation of an open toolkit menu: none can be open yet
      return 0;
    case 35:  // editor snapshot
      return 0;
    default:
      return 0;
  }
}

int32_t TNativeVantorPlug::HandleEvent(int32_t eventId, int32_t value, int32_t) {
  if (eventId == 1) LastEventValue = value;
  return 0;
}

// ---- The table ---------------------------------------------------------------------

void TNativeVantorPlug::DoShowHintText(TNativeVantorPlug* self, const vcl::String& text) {
  std::string utf8 = vcl::ToUtf8(text);
  self->Host->Ops->OnHintText(self->Host, self->InstanceTag, utf8.c_str());
}

void TNativeVantorPlug::DoGetNameFolder(TNativeVantorPlug* self, vcl::String& out) {
  out = vcl::FromUtf8(self->PlugInfo ? self->PlugInfo->FullTitle : nullptr) + L"\\";
}

void TNativeVantorPlug::DoEditorTimerTick(TNativeVantorPlug*) {}

int32_t __stdcall TNativeVantorPlug::DoHandleCommand(TVantorPlug* self, int32_t id, int32_t index,
                                                     intptr_t value) {
  return static_cast<TNativeVantorPlug*>(self)->HandleCommand(id, index, value);
}

void __stdcall TNativeVantorPlug::DoNoOperation(TVantorPlug*) {}

int32_t __stdcall TNativeVantorPlug::DoHandleEvent(TVantorPlug* self, int32_t eventId, int32_t value,
                                                   int32_t flags) {
  return static_cast<TNativeVantorPlug*>(self)->HandleEvent(eventId, value, flags);
}

TVantorPlugOps TNativeVantorPlug::FrameworkOps() {
  TVantorPlugOps ops{};
  FillNotImplemented(ops);
  ops.HandleCommand = &DoHandleCommand;
  ops.NoOperation = &DoNoOperation;
  ops.HandleEvent = &DoHandleEvent;
  ops.ShowHintText = &DoShowHintText;
  ops.GetNameFolder = &DoGetNameFolder;
  ops.EditorTimerTick = &DoEditorTimerTick;
  return ops;
}

}  // namespace vantor
