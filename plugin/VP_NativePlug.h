// The framework base of plugins of this kind: the generic host-visible operations
// (destruction, the framework part of HandleCommand, HandleEvent, NoOperation), the
// three internal operations, and the library-wide PlugHelper that makes the
// user-interface framework behave inside a host (main window, instance lists, idle
// forwarding, hint routing).
#pragma once

#include <memory>
#include <vector>

#include "plugin/SoundProcs.h"
#include "plugin/VP_PathManager.h"
#include "plugin/VP_PlugClass.h"
#include "vcl/Events.h"
#include "vcl/System.h"

namespace vcl {
class TControl;
class TMenuItem;
}  // namespace vcl

namespace vantor {

class TNativeVantorPlug;

struct TRegisteredSideIO {
  int32_t Id = 0;
};

// Side inputs (kind 0) or outputs (kind 1) registered with the host; nothing in this
// system adds entries.
class TRegisteredSideIOList {
 public:
  TRegisteredSideIOList(TNativeVantorPlug* plug, int32_t kind)
      : Plug(plug), Kind(kind), MessageId(kind == 0 ? hmSideInputs : kind == 1 ? hmSideOutputs : -1) {}
  TNativeVantorPlug* Plug;
  int32_t Kind;
  std::vector<TRegisteredSideIO> Items;
  int32_t MessageId;
};

class TNativeVantorPlug : public TVantorPlug {
 public:
  // Owned members, in the order of the fields after the 38 host-visible words.
  vcl::TObject* Editor = nullptr;  // the editor form, set by the derived class
  std::unique_ptr<TAudioRenderer> Renderer;
  int32_t LastEventValue = 0;
  vcl::String HostText29;
  bool SnapshotTaken = false;
  bool KeepTimerWhenHidden = false;
  std::unique_ptr<TPathManagerWrapper> PathManager;
  std::unique_ptr<TRegisteredSideIOList> SideInputs;
  std::unique_ptr<TRegisteredSideIOList> SideOutputs;

  // Internal operations (slots 20 to 22), dispatched through the table.
  void ShowHintText(const vcl::String& text) { Ops->ShowHintText(this, text); }
  vcl::String GetNameFolder() {
    vcl::String out;
    Ops->GetNameFolder(this, out);
    return out;
  }
  void EditorTimerTick() { Ops->EditorTimerTick(this); }

  // Status text to the host (message 22).
  void ShowHostText(const vcl::String& text);
  // Progress of the creating thread, shown through ShowHostText.
  void ShowProgress(int position, int max);

  // The framework's part of HandleCommand; derived classes call it first. Id 0 registers
  // a shown editor (list and shared timer) or drops a hidden one, 23 drives an open
  // toolkit menu, 35 paints the editor into the host's snapshot record.
  int32_t HandleCommand(int32_t id, int32_t index, intptr_t value);

  // Fills Menu (a menu's root item) below its first Keep items with the host's items for
  // parameter ParamIndex (message 18 until it answers 0), each clicking OnClick; the
  // separator that closes the fixed items is hidden.
  void AddHostMenuItems(vcl::TMenuItem* Menu, int32_t ParamIndex, vcl::TNotifyEvent OnClick, int Keep);
  // Whether Control belongs to this instance's editor: owned by the editor form, or in
  // the editor's window or one inside it.
  bool EditorContains(vcl::TControl* Control) const;
  // The editor as the host's snapshot record asks for it.
  void TakeSnapshot(TEditorSnapshot& Record);
  int32_t HandleEvent(int32_t eventId, int32_t value, int32_t flags);

 protected:
  TNativeVantorPlug(const TVantorPlugOps* ops, TVantorHost* host, int32_t tag);
  ~TNativeVantorPlug();

  // A table with the framework's slots filled; derived classes fill the rest.
  static TVantorPlugOps FrameworkOps();

 private:
  static void DoShowHintText(TNativeVantorPlug* self, const vcl::String& text);
  static void DoGetNameFolder(TNativeVantorPlug* self, vcl::String& out);
  static void DoEditorTimerTick(TNativeVantorPlug* self);
  static void __stdcall EditorTick(void* self);
  static int32_t __stdcall DoHandleCommand(TVantorPlug* self, int32_t id, int32_t index, intptr_t value);
  static void __stdcall DoNoOperation(TVantorPlug* self);
  static int32_t __stdcall DoHandleEvent(TVantorPlug* self, int32_t eventId, int32_t value, int32_t flags);
};

// One per library: lends the host's main window to the application object, lists the
// live instances and those with an open editor, forwards the idle event.
class TPlugHelper : public vcl::TObject {
 public:
  HWND MainWindow = nullptr;
  std::vector<TNativeVantorPlug*> Plugins;      // live instances, in creation order
  std::vector<TNativeVantorPlug*> OpenEditors;  // instances whose editor is shown

  void Idle(vcl::TObject* sender, bool& done);
  // The application's hint event: the hint goes to the instance whose editor holds
  // the hint control.
  void Hint(vcl::TObject* sender);
  // Ticks while any editor is shown: the control under the cursor becomes the hint
  // control (the application's own idle-time tracking is off inside a host).
  void HintTimerTick();
  static void __stdcall HintTick(void* helper);
  void GetMainWindowHandle(HWND& handle);

  static void Remove(std::vector<TNativeVantorPlug*>& list, TNativeVantorPlug* plug);
};

extern TPlugHelper* PlugHelper;

// The folder of the library file with a trailing backslash.
extern vcl::String ModulePath;

}  // namespace vantor
