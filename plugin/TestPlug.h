// The compressor plugin: the instance the host creates through CreatePlugInstance.
//
// It implements the host-visible operations the framework leaves open: the six
// parameters (HandleParam, QueryName), the saved state (TransferState), audio
// (RenderEffect) and the compressor's part of HandleCommand (reset, sample rate). The
// signal path and the parameter words shared with the audio thread live in
// TCompressor; the knob table in CompressorParams.
//
// Threads: RenderEffect runs on the host's audio thread and touches only the
// compressor; everything else runs on the user-interface thread. A parameter store
// is one atomic word plus the atomic Dirty flag, so the two sides share nothing else.
//
// The editor form (TSynthEditorForm, installed by the library entry) binds one TParamControl per parameter (its knob and its readout)
// with BindControl while it is created; until an editor exists nothing is bound and
// PF_UpdateControl only has the readout text computed for nobody.
#pragma once

#include "plugin/CompressorDSP.h"
#include "plugin/CompressorParams.h"
#include "plugin/VP_NativePlug.h"

namespace vantor {

extern const TVantorPlugInfo PlugInfoRecord;

class TTestPlug;

// The editor's side of one parameter.
class TParamControl {
 public:
  virtual ~TParamControl() = default;
  // The value stored in the knob (the form's initial value); false when the bound
  // control is not a value selector.
  virtual bool KnobValue(int32_t& value) const = 0;
  // Moves the knob to value without a change notification; the knob clamps for itself.
  virtual void SetKnobValue(int32_t value) = 0;
  // The caption of the parameter's readout label.
  virtual void SetReadout(const vcl::String& text) = 0;
};

// Makes the editor form of a new instance (with no owner) and binds its controls; the
// framework frees the form. Null: the instance has no editor.
using TEditorFactory = vcl::TObject* (*)(TTestPlug& plug);

class TTestPlug : public TNativeVantorPlug {
 public:
  TTestPlug(TVantorHost* host, int32_t tag);
  ~TTestPlug();

  // The factory every new instance uses for its editor.
  static TEditorFactory EditorFactory;

  // Host-visible operations (slots 1, 3, 4, 6, 7).
  int32_t HandleCommand(int32_t id, int32_t index, intptr_t value);
  void TransferState(IStream* stream, bool save);
  void QueryName(int32_t section, int32_t index, int32_t value, char* name);
  int32_t HandleParam(int32_t index, int32_t value, int32_t recFlags);
  void RenderEffect(const float* source, float* dest, int32_t length);

  void SetParamValue(int32_t index, int32_t value) { Compressor.SetParam(index, value); }
  vcl::String ValueText(int32_t index) const;
  void UpdateValueLabel(int32_t index);
  void SetLatencyReport(bool on);
  static int32_t LatencyOf(bool report) { return report ? TCompressorState::kLookAhead : 0; }

  // The editor binds its controls while it is created; null unbinds.
  void BindControl(int32_t index, TParamControl* control);
  TParamControl* Control(int32_t index) const;

  bool LatencyReport = false;
  TCompressor Compressor;

 private:
  static const TVantorPlugOps* Table();
  TParamControl* controls_[kParamCount] = {};
};

}  // namespace vantor
