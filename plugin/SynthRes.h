// The editor's menus: a data module read from SynthRes.vfm that every editor of the
// library shares. It is made by the first editor form that needs it and freed when
// the library ends.
//
// The knob menu ("&Reset", a separator, then the host's items for the knob's
// parameter) is rebuilt at every popup for the knob it opens on; the options menu
// ("Report latency") is opened by the options button of a panel. Both act on the
// instance whose editor holds the control they were opened for, so each of several
// open editors drives its own instance. Item commands run after the menu has closed,
// when the control that opened it may already have handed its menu back: the handlers
// find their instance through what the popup saw.
#pragma once

#include "plugin/TestPlug.h"
#include "toolkit/QuickPopup.h"
#include "vcl/DataModule.h"
#include "vcl/Menus.h"

namespace vantor {

class TSynthEditorForm;

class TSynthResModule : public vcl::TDataModule {
  VCL_DECLARE_CLASS(TSynthResModule, vcl::TDataModule)
 public:
  explicit TSynthResModule(vcl::TComponent* AOwner);
  ~TSynthResModule() override;

  // "&Reset" and the separator below it stay; the host's items follow them.
  static constexpr int kFixedWheelItems = 2;

  TQuickPopupMenu* WheelMenu = nullptr;
  TQuickMenuItem* ResetMenu = nullptr;
  TQuickMenuItem* N19 = nullptr;
  TQuickPopupMenu* OptionsMenu = nullptr;
  TQuickMenuItem* ReportLatencyMenu = nullptr;
  // How often the knob menu has opened.
  int WheelMenuPopups = 0;

  // The toolkit's menus take the editor's tint.
  void SynthResModuleCreate(vcl::TObject* Sender);
  static constexpr vcl::TColor kMenuTint = 8946554;
  // The knob menu for its PopupComponent: the root's Tag becomes the knob's, the host's
  // items for that parameter replace those of the last popup.
  void WheelMenuPopup(vcl::TObject* Sender);
  // A host item: message 0 with the knob's parameter and the item's number.
  void EditEventsMenuClick(vcl::TObject* Sender);
  // "&Reset": the knob returns to its default; a change reaches host and plugin
  // through the knob's OnChange.
  void ResetMenuClick(vcl::TObject* Sender);
  // "Report latency" shows the instance's LatencyReport.
  void OptionsMenuPopup(vcl::TObject* Sender);
  // "Report latency" chosen: the instance reports what the check mark now says.
  void ReportLatencyMenuClick(vcl::TObject* Sender);

  // The editor form that holds Component (a knob, the options button), or null.
  static TSynthEditorForm* EditorOf(vcl::TComponent* Component);
  // A form going away: nothing may act on its instance later.
  void EditorGone(TSynthEditorForm* Form);

 protected:
  // A control the menus opened for going away: they no longer point at it.
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  // The controls the menus opened for tell the module when they go.
  void Watch(vcl::TComponent* Component);
  // The form the options menu last opened for.
  TSynthEditorForm* optionsEditor_ = nullptr;
};

// The library's module; null until an editor made it.
extern TSynthResModule* SynthResModule;
// The library's module, made first when there is none.
TSynthResModule* NeedSynthResModule();

}  // namespace vantor
