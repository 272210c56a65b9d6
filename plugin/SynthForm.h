// The compressor's editor form: a hidden plugin form whose one panel carries six knobs,
// each with a caption and a readout on a rounded bevel. The layout is the form file
// SynthForm.vfm; knobs and readouts are found there by Tag.
//
// Each knob's context menu and the options button's menu are those of the library's
// shared TSynthResModule (SynthRes), which the first form makes.
//
// A knob turned by the user tells the host first (OnParamEdited) and then sets the
// parameter through the plugin's operation table, which stores it, shows the hint and
// refreshes the readout. Host changes come the other way through HandleParam and move
// the knob without a change notification, so nothing is echoed back.
#pragma once

#include <windows.h>

#include <array>

#include "plugin/TestPlug.h"
#include "toolkit/CommonQuickControls.h"
#include "toolkit/MyTransBtn.h"
#include "toolkit/WPControl.h"

namespace vantor {

class TSynthEditorForm : public TPluginSupportForm {
  VCL_DECLARE_CLASS(TSynthEditorForm, TPluginSupportForm)
 public:
  static constexpr int kControlCount = 2 * kParamCount;

  explicit TSynthEditorForm(vcl::TComponent* AOwner);
  ~TSynthEditorForm() override;

  // The editor of a new instance: the form, bound to Plug's parameters.
  static vcl::TObject* CreateFor(TTestPlug& Plug);

  TTestPlug* Plug = nullptr;
  TWPControlForm* SynthPanel = nullptr;
  // Opens the options menu below itself.
  TQuickBtn* AttackOptionsBtn = nullptr;
  // 0..5: the knobs of parameters 0..5; 6..11: their readouts.
  std::array<vcl::TControl*, kControlCount> Controls{};

  TCustomSelector* Knob(int Index) const;
  TQuickLabel* Readout(int Index) const;

  // The panel into the host's window (Wnd != 0) or back into this hidden form (0);
  // answers the panel's window, the instance's EditorWindow.
  HWND PlacePanel(HWND Wnd);

  void FormCreate(vcl::TObject* Sender);
  void ChangeParamValue(vcl::TObject* Sender);

 private:
  // One parameter's knob and readout as the plugin sees them.
  class TBinding : public TParamControl {
   public:
    TBinding(TSynthEditorForm& form, int index) : form_(form), index_(index) {}
    bool KnobValue(int32_t& value) const override;
    void SetKnobValue(int32_t value) override;
    void SetReadout(const vcl::String& text) override;

   private:
    TSynthEditorForm& form_;
    int index_;
  };
  void Bind(TTestPlug& Plug);
  std::array<TBinding*, kParamCount> bindings_{};
};

}  // namespace vantor
