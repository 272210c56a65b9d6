#include "plugin/SynthForm.h"

#include "plugin/SynthRes.h"
#include "vcl/Component.h"

namespace vantor {

VCL_DEFINE_CLASS(TSynthEditorForm)

void TSynthEditorForm::DeclareProperties(vcl::TClassDecl<TSynthEditorForm>& d) {
  d.Field<&TSynthEditorForm::SynthPanel>("SynthPanel");
  d.Field<&TSynthEditorForm::AttackOptionsBtn>("AttackOptionsBtn");
  d.Method<&TSynthEditorForm::FormCreate>("FormCreate");
  d.Method<&TSynthEditorForm::ChangeParamValue>("ChangeParamValue");
}

TSynthEditorForm::TSynthEditorForm(vcl::TComponent* AOwner) : TPluginSupportForm(AOwner) {}

TSynthEditorForm::~TSynthEditorForm() {
  if (SynthResModule) SynthResModule->EditorGone(this);
  if (Plug)
    for (int i = 0; i < kParamCount; ++i) Plug->BindControl(i, nullptr);
  for (TBinding*& b : bindings_) {
    delete b;
    b = nullptr;
  }
}

vcl::TObject* TSynthEditorForm::CreateFor(TTestPlug& Plug) {
  auto* form = vcl::Create<TSynthEditorForm>(nullptr);
  form->Plug = &Plug;
  form->Bind(Plug);
  // The panel lives in the hidden form until the host asks for it.
  if (form->SynthPanel) ReclaimControl(form->SynthPanel, nullptr, form);
  return form;
}

void TSynthEditorForm::Bind(TTestPlug& P) {
  for (int i = 0; i < kParamCount; ++i) {
    if (!bindings_[i]) bindings_[i] = new TBinding(*this, i);
    P.BindControl(i, bindings_[i]);
  }
}

TCustomSelector* TSynthEditorForm::Knob(int Index) const {
  return Index >= 0 && Index < kParamCount ? dynamic_cast<TCustomSelector*>(Controls[Index]) : nullptr;
}

TQuickLabel* TSynthEditorForm::Readout(int Index) const {
  return Index >= 0 && Index < kParamCount ? dynamic_cast<TQuickLabel*>(Controls[Index + kParamCount]) : nullptr;
}

void TSynthEditorForm::FormCreate(vcl::TObject*) {
  // The first editor makes the shared menus; reading them resolves this form's
  // reference to the options menu.
  TSynthResModule* menus = NeedSynthResModule();
  if (SynthPanel)
    for (int i = 0; i < SynthPanel->ControlCount(); ++i) {
      vcl::TControl* c = SynthPanel->Controls(i);
      const int tag = static_cast<int>(c->Tag);
      if (tag < 0 || tag >= kParamCount) continue;
      if (dynamic_cast<TCustomSelector*>(c)) {
        Controls[tag] = c;
        // Knobs do not stream a menu: theirs is set here. It opens from the context-menu
        // message that the right-button release over the knob brings.
        if (dynamic_cast<TCustomWheel*>(c)) c->SetPopupMenu(menus->WheelMenu);
      } else if (dynamic_cast<TQuickLabel*>(c)) {
        Controls[tag + kParamCount] = c;
      }
    }
  ApplyMainDispMetrics(this);
}

void TSynthEditorForm::ChangeParamValue(vcl::TObject* Sender) {
  auto* knob = dynamic_cast<TCustomSelector*>(Sender);
  if (!knob || !Plug) return;
  const int32_t index = static_cast<int32_t>(knob->Tag);
  const int32_t value = knob->Value();
  // The host hears of the edit before the parameter changes, as automation expects.
  TVantorHost* host = Plug->Host;
  if (host && host->Ops && host->Ops->OnParamEdited) host->Ops->OnParamEdited(host, Plug->InstanceTag, index, value);
  Plug->Ops->HandleParam(Plug, index, value, PF_SetValue | PF_ShowHint | PF_UpdateControl);
}

HWND TSynthEditorForm::PlacePanel(HWND Wnd) {
  if (!SynthPanel) return nullptr;
  if (Wnd)
    EmbedControl(SynthPanel, Wnd);
  else
    ReclaimControl(SynthPanel, nullptr, this);
  return SynthPanel->Handle();
}

bool TSynthEditorForm::TBinding::KnobValue(int32_t& value) const {
  TCustomSelector* knob = form_.Knob(index_);
  if (!knob) return false;
  value = knob->Value();
  return true;
}

void TSynthEditorForm::TBinding::SetKnobValue(int32_t value) {
  if (TCustomSelector* knob = form_.Knob(index_)) knob->SetValueEx(value, false);
}

void TSynthEditorForm::TBinding::SetReadout(const vcl::String& text) {
  if (TQuickLabel* label = form_.Readout(index_)) label->SetCaption(text);
}

}  // namespace vantor
