/*
 * Keeps one set of popup menus for every open editor and routes their commands to the knob or
 * plugin instance they were opened for. A popup handler climbs from the opening control to its
 * editor form, prepares the items and asks to be told when that control goes. The click handlers
 * then look the target up again. Notification and EditorGone clear remembered pointers, so a late
 * click finds null and does nothing.
 */
#include "plugin/SynthRes.h"

#include "plugin/SynthForm.h"
#include "toolkit/CommonQuickControls.h"
#include "vcl/SysInit.h"

namespace vantor {

TSynthResModule* SynthResModule = nullptr;

namespace {

void FinalizeUnit() {
  // The global is cleared before the module is freed, so code that runs during destruction and
  // tests it sees null, not a half-destroyed module.
  TSynthResModule* module = SynthResModule;
  SynthResModule = nullptr;
  vcl::TObject::Free(module);
}

vcl::TUnitRegistration gUnit("SynthRes", vcl::urEditorMenus, nullptr, &FinalizeUnit);

// The menu an item belongs to, as a popup menu.
vcl::TPopupMenu* PopupMenuOf(vcl::TMenuItem* Item) {
  return Item ? dynamic_cast<vcl::TPopupMenu*>(Item->GetParentMenu()) : nullptr;
}

}  // namespace

TSynthResModule* NeedSynthResModule() {
  // The module has no owner, so FinalizeUnit has to free it. The global stays null until Create
  // returns, so handlers run during creation cannot rely on it.
  if (!SynthResModule) SynthResModule = vcl::Create<TSynthResModule>(nullptr);
  return SynthResModule;
}

VCL_DEFINE_CLASS(TSynthResModule)

void TSynthResModule::DeclareProperties(vcl::TClassDecl<TSynthResModule>& d) {
  d.Field<&TSynthResModule::WheelMenu>("WheelMenu");
  d.Field<&TSynthResModule::ResetMenu>("ResetMenu");
  d.Field<&TSynthResModule::N19>("N19");
  d.Field<&TSynthResModule::OptionsMenu>("OptionsMenu");
  d.Field<&TSynthResModule::ReportLatencyMenu>("ReportLatencyMenu");
  d.Method<&TSynthResModule::SynthResModuleCreate>("SynthResModuleCreate");
  d.Method<&TSynthResModule::WheelMenuPopup>("WheelMenuPopup");
  d.Method<&TSynthResModule::EditEventsMenuClick>("EditEventsMenuClick");
  d.Method<&TSynthResModule::ResetMenuClick>("ResetMenuClick");
  d.Method<&TSynthResModule::OptionsMenuPopup>("OptionsMenuPopup");
  d.Method<&TSynthResModule::ReportLatencyMenuClick>("ReportLatencyMenuClick");
}

TSynthResModule::TSynthResModule(vcl::TComponent* AOwner) : vcl::TDataModule(AOwner) {}

// The host's items belong to no component: the knob menu frees them with its tree.
TSynthResModule::~TSynthResModule() {
  if (SynthResModule == this) SynthResModule = nullptr;
}

TSynthEditorForm* TSynthResModule::EditorOf(vcl::TComponent* Component) {
  // Owners are followed, not window parents, so the result does not depend on which window
  // currently shows the panel. A null component gives null.
  for (vcl::TComponent* c = Component; c; c = c->Owner())
    if (auto* form = dynamic_cast<TSynthEditorForm*>(c)) return form;
  return nullptr;
}

void TSynthResModule::EditorGone(TSynthEditorForm* Form) {
  if (optionsEditor_ == Form) optionsEditor_ = nullptr;
}

void TSynthResModule::Watch(vcl::TComponent* Component) {
  if (Component) Component->FreeNotification(this);
}

void TSynthResModule::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TDataModule::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove) return;
  for (vcl::TPopupMenu* menu : {WheelMenu, OptionsMenu})
    if (menu && menu->PopupComponent == AComponent) menu->PopupComponent = nullptr;
}

void TSynthResModule::SynthResModuleCreate(vcl::TObject*) { DefaultMenuProp()->TintMenu(kMenuTint); }

// Without a knob, form and plugin, the menu is cut back to its fixed part: the separator is hidden
// and items go from the end, so with five items, indexes 4, 3 and 2 are deleted while 0 and 1
// stay.
void TSynthResModule::WheelMenuPopup(vcl::TObject*) {
  if (!WheelMenu) return;
  ++WheelMenuPopups;
  vcl::TMenuItem* root = WheelMenu->Items();
  auto* knob = dynamic_cast<vcl::TControl*>(WheelMenu->PopupComponent);
  Watch(knob);
  TSynthEditorForm* form = EditorOf(knob);
  if (knob && form && form->Plug) {
    root->Tag = knob->Tag;
    form->Plug->AddHostMenuItems(root, static_cast<int32_t>(knob->Tag),
                                 vcl::MakeEvent<&TSynthResModule::EditEventsMenuClick>(this), kFixedWheelItems);
    return;
  }
  // Opened for nothing of ours: no host has items for it.
  if (root->Count() >= kFixedWheelItems) root->Items(kFixedWheelItems - 1)->SetVisible(false);
  while (root->Count() > kFixedWheelItems) root->Delete(root->Count() - 1);
}

void TSynthResModule::EditEventsMenuClick(vcl::TObject* Sender) {
  auto* item = dynamic_cast<vcl::TMenuItem*>(Sender);
  vcl::TPopupMenu* menu = PopupMenuOf(item);
  auto* knob = dynamic_cast<vcl::TControl*>(menu ? menu->PopupComponent : nullptr);
  TSynthEditorForm* form = EditorOf(knob);
  // A null item, menu or knob ends up here as a null form, so past this test both knob and item
  // are valid.
  if (!form || !form->Plug) return;
  form->Plug->HostCommand(hmMenuItemChosen, static_cast<int32_t>(knob->Tag), static_cast<intptr_t>(item->Tag));
}

void TSynthResModule::ResetMenuClick(vcl::TObject*) {
  if (!WheelMenu) return;
  if (auto* knob = dynamic_cast<TCustomSelector*>(WheelMenu->PopupComponent)) knob->Reset();
}

void TSynthResModule::OptionsMenuPopup(vcl::TObject*) {
  if (!OptionsMenu) return;
  Watch(OptionsMenu->PopupComponent);
  // Stored even when null, so a popup outside any editor also forgets the previous one and a later
  // click cannot reach the wrong instance.
  optionsEditor_ = EditorOf(OptionsMenu->PopupComponent);
  if (optionsEditor_ && optionsEditor_->Plug && ReportLatencyMenu)
    ReportLatencyMenu->SetChecked(optionsEditor_->Plug->LatencyReport);
}

void TSynthResModule::ReportLatencyMenuClick(vcl::TObject*) {
  if (!OptionsMenu || !ReportLatencyMenu) return;
  // The button hands its menu back before the command runs; the popup saw the form.
  TSynthEditorForm* form = EditorOf(OptionsMenu->PopupComponent);
  if (!form) form = optionsEditor_;
  // The check mark is only read here, so it must already have changed when this handler runs.
  if (form && form->Plug) form->Plug->SetLatencyReport(ReportLatencyMenu->Checked());
}

}  // namespace vantor
