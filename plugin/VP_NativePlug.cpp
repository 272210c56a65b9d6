/*
 * Runs plugin instances inside a foreign host, taking the host's calls into C++ methods and
 * sending user-interface events back. Unit initialization creates the shared PlugHelper, which
 * must exist before an instance is constructed, because the constructor lists the instance there
 * and binds application events to it. Host calls enter through static functions in the operation
 * table and go on to HandleCommand or HandleEvent. The first shown editor in OpenEditors starts a
 * shared hint timer, and removing the last one stops it. The timer sets the application's hint,
 * and the hint event picks the instance that passes the text to the host.
 */
#include "plugin/VP_NativePlug.h"

#include <algorithm>
#include <cstdio>

#include "graphics/DIBmp.h"
#include "graphics/QuickFont.h"
#include "toolkit/QuickControls.h"
#include "toolkit/QuickPopup.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/Progress.h"
#include "vcl/SysInit.h"

namespace vantor {

TPlugHelper* PlugHelper = nullptr;
vcl::String ModulePath;

namespace {

// Looks the module up by the address of this function, so the answer is the library and not the
// host's executable. No reference is added, so there is nothing to release and unloading is not
// held up.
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
  // The helper has to exist before the idle event is bound to it, and the event is set before the
  // hook that fires it.
  PlugHelper = new TPlugHelper();
  auto* app = vcl::Application();
  app->SetOnIdle(vcl::MakeEvent<&TPlugHelper::Idle>(PlugHelper));
  // The host owns the message loop; the hook lets the idle event fire inside it.
  app->InstallIdleHook();
}

// Undoes InitUnit from the hook inwards: the events bound to PlugHelper are cleared before it is
// deleted, so none is left pointing at freed memory.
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
  // The first live instance speaks for the whole library, so the host gets one idle message per
  // event however many instances exist.
  if (!Plugins.empty()) Plugins.front()->HostCommand(hmIdle, 0, 0);
}

void TPlugHelper::Hint(vcl::TObject*) {
  if (OpenEditors.empty()) return;
  auto* app = vcl::Application();
  // The first opened editor is the fallback when there is no hint control or no open editor
  // contains it. The search itself runs from the most recently opened one back.
  TNativeVantorPlug* target = OpenEditors.front();
  if (vcl::TControl* c = app->HintControl())
    for (auto it = OpenEditors.rbegin(); it != OpenEditors.rend(); ++it)
      if ((*it)->EditorContains(c)) {
        target = *it;
        break;
      }
  target->ShowHintText(vcl::GetLongHint(app->Hint()));
}

void TPlugHelper::HintTimerTick() {
  // While the mouse is captured, as during a drag, the current hint stays even if the cursor
  // passes over other controls.
  if (vcl::GetCaptureControl()) return;
  POINT p;
  if (!GetCursorPos(&p)) return;
  vcl::TControl* c = vcl::FindDragTarget({p.x, p.y}, true);
  if (!c) return;
  auto* app = vcl::Application();
  // The control is set before the text because Hint reads HintControl to choose the instance.
  app->SetHintControl(c);
  app->SetHint(c->Hint());
}

void __stdcall TPlugHelper::HintTick(void* helper) { static_cast<TPlugHelper*>(helper)->HintTimerTick(); }

void TPlugHelper::GetMainWindowHandle(HWND& handle) { handle = MainWindow; }

void TPlugHelper::Remove(std::vector<TNativeVantorPlug*>& list, TNativeVantorPlug* plug) {
  list.erase(std::remove(list.begin(), list.end(), plug), list.end());
}

// ---- TNativeVantorPlug --------------------------------------------------------------

TNativeVantorPlug::TNativeVantorPlug(const TVantorPlugOps* ops, TVantorHost* host, int32_t tag)
    : TVantorPlug(ops) {
  // HostCommand reads both Host and InstanceTag, so they are set before the first message goes
  // out.
  InstanceTag = tag;
  Host = host;
  HostCommand(hmCreated, 0, 0);
  PlugHelper->Plugins.push_back(this);
  auto* app = vcl::Application();
  app->MainFormOnTaskBar = true;
  // Asked anew by each instance; the latest answer replaces the one before for the whole library.
  PlugHelper->MainWindow = reinterpret_cast<HWND>(HostCommand(hmMainWindow, 0, 0));
  app->OnGetMainWindowHandle = vcl::MakeEvent<&TPlugHelper::GetMainWindowHandle>(PlugHelper);
  app->OnHint = vcl::MakeEvent<&TPlugHelper::Hint>(PlugHelper);
  app->SetHandle(Host->AppWindow);
  app->SuppressIdleHints = true;
  Renderer = std::make_unique<TAudioRenderer>();
  Renderer->SetSampleRate(44100);
  // The newest instance takes over the progress display; the destructor hands it on.
  vcl::ThreadProgress().Handler = vcl::MakeEvent<&TNativeVantorPlug::ShowProgress>(this);
  PathManager = std::make_unique<TPathManagerWrapper>(HostCommand(hmPathManager, 0, 0));
  HostText29 = vcl::FromUtf8(reinterpret_cast<const char*>(HostCommand(hmHostText, 0, 0)));
  KeepTimerWhenHidden = false;
  SideInputs = std::make_unique<TRegisteredSideIOList>(this, 0);
  SideOutputs = std::make_unique<TRegisteredSideIOList>(this, 1);
}

TNativeVantorPlug::~TNativeVantorPlug() {
  // Nothing of the shared timer may call this instance any more.
  StopAnimations(this);
  TPlugHelper::Remove(PlugHelper->OpenEditors, this);
  // Tested after the removal, so the shared timer stops only when no other editor is open.
  if (PlugHelper->OpenEditors.empty()) StopAnimation(&TPlugHelper::HintTick, PlugHelper);
  auto& progress = vcl::ThreadProgress();
  // A handler that belongs to another instance is left alone. Otherwise the oldest other live
  // instance takes over, or the handler is emptied, so it never points at a destroyed object.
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
  // Cleared before the form is freed, so that EditorContains, if reached during the form's
  // destruction, does not compare against it.
  Editor = nullptr;
  vcl::TObject::Free(editor);
  PathManager.reset();
  SideInputs.reset();
  SideOutputs.reset();
}

void TNativeVantorPlug::ShowHostText(const vcl::String& text) {
  // The local string keeps the bytes alive for the call; the pointer handed to the host is
  // dangling afterwards.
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
  // Scales to 0..20 and sends it as a letter from a to u after the ^. prefix: position 50 of 200
  // gives 5, hence ^.f before the text. The product is 64-bit because positions above 107374182
  // would overflow an int.
  int n = static_cast<int>(static_cast<int64_t>(position) * 20 / max);
  vcl::String out = L"^.";
  out += static_cast<wchar_t>(L'a' + n);
  out += text;
  ShowHostText(out);
}

int32_t TNativeVantorPlug::HandleCommand(int32_t id, int32_t index, intptr_t value) {
  auto& open = PlugHelper->OpenEditors;
  switch (id) {
    case 0:  // editor shown (value = host window) or hidden (0)
      if (value != 0) {
        // Checked before the instance is added, so the shared timer starts with the first editor.
        // The search in the next step keeps a repeated show from listing the instance twice.
        if (open.empty()) StartAnimation(false, &TPlugHelper::HintTick, PlugHelper);
        if (std::find(open.begin(), open.end(), this) == open.end()) open.push_back(this);
        StartAnimation(false, &EditorTick, this);
      } else {
        if (!KeepTimerWhenHidden) StopAnimation(&EditorTick, this);
        TPlugHelper::Remove(open, this);
        if (open.empty()) StopAnimation(&TPlugHelper::HintTick, PlugHelper);
      }
      return 0;
    case 23:  // the host drives an open toolkit menu; 0 lets the request go on
      return NavigateByCommand(index, static_cast<int>(value));
    case 35:  // editor snapshot
      if (EditorWindow && value) {
        auto& record = *reinterpret_cast<TEditorSnapshot*>(value);
        // A width of 0 marks a record still to be filled; TakeSnapshot writes the painted size
        // there.
        if (record.Width == 0) {
          SnapshotTaken = true;
          TakeSnapshot(record);
        }
      }
      return 0;
    default:
      return 0;
  }
}

void TNativeVantorPlug::AddHostMenuItems(vcl::TMenuItem* Menu, int32_t ParamIndex, vcl::TNotifyEvent OnClick,
                                         int Keep) {
  if (!Menu) return;
  // With 5 items and Keep 3, the item at index 2 is hidden if it is a separator, and those at 4
  // and 3 are deleted, last first.
  Keep = std::clamp(Keep, 0, Menu->Count());
  if (Keep > 0 && Menu->Items(Keep - 1)->IsLine()) Menu->Items(Keep - 1)->SetVisible(false);
  while (Menu->Count() > Keep) Menu->Delete(Menu->Count() - 1);
  for (int32_t n = 0;; ++n) {
    const auto* r = reinterpret_cast<const THostMenuItemRec*>(HostCommand(hmMenuItem, ParamIndex, n));
    if (!r) break;
    auto* item = new vcl::TMenuItem(nullptr);
    item->SetCaption(vcl::FromUtf8(r->Caption));
    // The host's own index travels in Tag, so the click handler can tell which item was chosen.
    item->Tag = n;
    item->SetChecked(r->Flags & 2);
    item->SetEnabled(!(r->Flags & 1));
    item->OnClick = OnClick;
    Menu->Add(item);
  }
}

bool TNativeVantorPlug::EditorContains(vcl::TControl* Control) const {
  if (!Control) return false;
  if (Editor && Control->Owner() == Editor) return true;
  if (!EditorWindow) return false;
  vcl::TWinControl* w = dynamic_cast<vcl::TWinControl*>(Control);
  // A control without a window of its own is judged by its parent's window.
  if (!w) w = Control->Parent();
  // Checked first because asking for Handle would create a window that does not exist yet.
  if (!w || !w->HandleAllocated()) return false;
  const HWND h = w->Handle();
  return h == EditorWindow || IsChild(EditorWindow, h);
}

void TNativeVantorPlug::TakeSnapshot(TEditorSnapshot& Record) {
  vcl::TControl* control = vcl::FindControl(EditorWindow);
  if (!control) return;
  // The toolkit window that paints the editor: the window's own control or its first
  // toolkit child.
  if (!dynamic_cast<TQuickWinControl*>(control))
    if (auto* w = dynamic_cast<vcl::TWinControl*>(control))
      for (int i = 0; i < w->ControlCount(); ++i)
        if (dynamic_cast<TQuickWinControl*>(w->Controls(i))) {
          control = w->Controls(i);
          break;
        }
  const int width = std::max(0, std::min(control->Width(), Record.MaxWidth));
  const int height = std::max(0, std::min(control->Height(), Record.MaxHeight));
  // The size is reported before the pixel check, so a record with null Pixels still learns it.
  Record.Width = width;
  Record.Height = height;
  if (width == 0 || height == 0 || !Record.Pixels) return;
  TDIB* scratch = AcquireScratchDIB(width, height);
  if (!scratch) return;
  try {
    PaintWindowToDIB(control, *scratch, 0, 0);
    // The host's rows, bottom-up and unpadded: row 0 is the last in its memory.
    TDIB host;
    // Starts at the last row in memory and steps backwards. For 100 x 50 pixels a row is 300
    // bytes, row 0 lies at offset 14700 and row 49 at 0. A height of 0 would point before the
    // buffer, hence the earlier return.
    host.CreateOnMemory(Record.Pixels + static_cast<size_t>(3) * width * (height - 1), width, height, -3 * width, 24);
    scratch->DrawOn(host, 0, 0, {0, 0, width, height});
  } catch (...) {
    // The scratch bitmap is given back on this path too before the exception travels on.
    ReleaseScratchDIB(scratch);
    throw;
  }
  ReleaseScratchDIB(scratch);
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

// Goes through the table, so a derived class that replaces the slot gets the tick.
void __stdcall TNativeVantorPlug::EditorTick(void* self) { static_cast<TNativeVantorPlug*>(self)->EditorTimerTick(); }

int32_t __stdcall TNativeVantorPlug::DoHandleCommand(TVantorPlug* self, int32_t id, int32_t index,
                                                     intptr_t value) {
  return static_cast<TNativeVantorPlug*>(self)->HandleCommand(id, index, value);
}

void __stdcall TNativeVantorPlug::DoNoOperation(TVantorPlug*) {}

int32_t __stdcall TNativeVantorPlug::DoHandleEvent(TVantorPlug* self, int32_t eventId, int32_t value,
                                                   int32_t flags) {
  return static_cast<TNativeVantorPlug*>(self)->HandleEvent(eventId, value, flags);
}

// Slots start as null. DestroyInstance, TransferState, QueryName, HandleParam and RenderEffect
// stay null here, so a derived class must set them before the host sees the table.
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
