/*
 * Connects the host's operations, the editor's controls and the compressor that holds the
 * parameter values. Host calls enter through the function table, which forwards them to the
 * instance's methods. HandleParam is the common path for values: the constructor and state loading
 * both read each value back and set it again through it, so knobs and readouts follow what the
 * compressor holds. Controls are optional throughout, and an instance without an editor works the
 * same way.
 */
#include "plugin/TestPlug.h"

#include <objidl.h>

#include <cstring>

#include "plugin/SynthForm.h"

namespace vantor {

const TVantorPlugInfo PlugInfoRecord = {
    1, "Vantor Compressor", "Compressor", 0x00400000u, kParamCount, {},
};

// Has to be set before an instance is constructed, since the constructor is where it is read; a
// later change does not affect existing instances.
TEditorFactory TTestPlug::EditorFactory = nullptr;

namespace {

vcl::String Widen(const std::string& ascii) { return vcl::String(ascii.begin(), ascii.end()); }

// Nothing may unwind into the host: every host-visible operation ends here.
template <typename F, typename R>
R Guarded(F&& body, R fallback) noexcept {
  // The body must return a value that converts to the fallback's type, which is why operations
  // without a result return a dummy 0.
  try {
    return body();
  } catch (...) {
    vcl::DebugOutput("VantorPlug: an operation failed\n");
    return fallback;
  }
}

}  // namespace

// The factory receives this object while its constructor is still running. That works because the
// compressor and the control table are already built, and BindControl needs only the latter.
// PlugInfo must be set before the second loop, which takes its count from it.
TTestPlug::TTestPlug(TVantorHost* host, int32_t tag) : TNativeVantorPlug(Table(), host, tag) {
  PlugInfo = &PlugInfoRecord;
  // Dirty is set and the render state starts fresh.
  Compressor.ResetState();
  // The editor, which binds the knobs and readouts.
  if (EditorFactory) Editor = EditorFactory(*this);
  // The initial values are those stored in the knobs; without an editor, the table's.
  for (int32_t i = 0; i < kParamCount; ++i) {
    int32_t v;
    // The local is read only after KnobValue has returned true; otherwise the compressor keeps the
    // value it already has.
    if (controls_[i] && controls_[i]->KnobValue(v)) Compressor.SetParam(i, v);
  }
  // Every value goes through the set path once.
  for (int32_t i = 0; i < PlugInfo->NumberOfParams; ++i) {
    const int32_t v = HandleParam(i, 0, PF_GetValue);
    HandleParam(i, v, PF_SetValue | PF_UpdateControl);
  }
  HostCommand(hmCreationDone, 0, 1);
  SetLatencyReport(true);
}

TTestPlug::~TTestPlug() {
  // The editor (freed by the framework after this) owns the bound controls.
  for (auto& c : controls_) c = nullptr;
}

// Stores the pointer without taking ownership. An index out of range is ignored, and Control
// answers null for it just as for an unbound parameter, so callers need one test.
void TTestPlug::BindControl(int32_t index, TParamControl* control) {
  if (index >= 0 && index < kParamCount) controls_[index] = control;
}

TParamControl* TTestPlug::Control(int32_t index) const {
  return index >= 0 && index < kParamCount ? controls_[index] : nullptr;
}

void TTestPlug::SetLatencyReport(bool on) {
  // The flag is stored before the host is told, so a host that calls back at once finds the new
  // setting. The command is sent even when nothing changed.
  LatencyReport = on;
  HostCommand(hmLatency, 0, LatencyOf(on));
}

vcl::String TTestPlug::ValueText(int32_t index) const {
  // The qualification is required: the member of the same name hides the free function that takes
  // an index and a value.
  return Widen(vantor::ValueText(index, Compressor.Param(index)));
}

void TTestPlug::UpdateValueLabel(int32_t index) {
  if (TParamControl* c = Control(index)) c->SetReadout(ValueText(index));
}

// The flags act in a fixed order: convert, store or fetch, update the control, show the hint.
// Conversion comes first so that the store and the knob both get the raw value, and storing
// precedes the readout and hint because their text is made from the compressor's value. If both
// set and get are given, set wins. An index out of range returns the value untouched.
int32_t TTestPlug::HandleParam(int32_t index, int32_t value, int32_t recFlags) {
  if (index < 0 || index >= kParamCount) return value;
  const TKnobInfo& knob = KnobTable[index];
  if (recFlags & PF_FromNormalized) value = NormalizedToRaw(value, knob.Min, knob.Max);
  if (recFlags & PF_SetValue)
    SetParamValue(index, value);
  else if (recFlags & PF_GetValue)
    value = Compressor.Param(index);
  if (recFlags & PF_UpdateControl) {
    if (TParamControl* c = Control(index)) c->SetKnobValue(value);
    UpdateValueLabel(index);
  }
  if (recFlags & PF_ShowHint) ShowHintText(Widen(knob.LongHint()) + L": " + ValueText(index));
  return value;
}

void TTestPlug::QueryName(int32_t section, int32_t index, int32_t, char* name) {
  // Another section leaves the buffer as it was, while an unknown index writes an empty string. No
  // length is passed, so the buffer must hold the longest hint and its terminator.
  if (section != 0 || !name) return;
  const char* text = index >= 0 && index < kParamCount ? KnobTable[index].LongHint() : "";
  std::memcpy(name, text, std::strlen(text) + 1);
}

void TTestPlug::TransferState(IStream* stream, bool save) {
  if (!stream) return;
  if (save) {
    TSavedState state;
    for (int32_t i = 0; i < kParamCount; ++i) state.Params[i] = Compressor.Param(i);
    state.Flags = LatencyReport ? TSavedState::kLatencyReportFlag : 0;
    uint8_t bytes[TSavedState::kSize];
    state.Encode(bytes);
    // With six parameters the writes are 4, 24 and 4 bytes: version, values, flags. Loading reads
    // the same pieces in the same order, so the two halves must change together.
    stream->Write(bytes, 4, nullptr);
    stream->Write(bytes + TSavedState::kParamsOffset, 4 * kParamCount, nullptr);
    stream->Write(bytes + TSavedState::kFlagsOffset, 4, nullptr);
    return;
  }
  // Bytes a stream does not deliver keep what the buffer held before the read. The
  // version starts out newer than any, so that a stream ending inside it changes
  // nothing.
  uint8_t bytes[TSavedState::kSize];
  PutLE32(bytes, 0x7FFFFFFF);
  stream->Read(bytes, 4, nullptr);
  if (static_cast<int32_t>(GetLE32(bytes)) > TSavedState::kVersion) return;
  // The current values are the fallback for a short stream: if only 8 of the 24 value bytes
  // arrive, parameters 0 and 1 are replaced and 2 to 5 stay as they are.
  for (int32_t i = 0; i < kParamCount; ++i)
    PutLE32(bytes + TSavedState::kParamsOffset + 4 * i, static_cast<uint32_t>(Compressor.Param(i)));
  stream->Read(bytes + TSavedState::kParamsOffset, 4 * kParamCount, nullptr);
  for (int32_t i = 0; i < kParamCount; ++i)
    Compressor.SetParam(i, static_cast<int32_t>(GetLE32(bytes + TSavedState::kParamsOffset + 4 * i)));
  for (int32_t i = 0; i < PlugInfo->NumberOfParams; ++i) {
    const int32_t v = HandleParam(i, 0, PF_GetValue);
    HandleParam(i, v, PF_SetValue | PF_UpdateControl);
  }
  // Unlike the parameters, missing flags do not keep the current setting: a stream that ends
  // before them turns latency reporting off.
  PutLE32(bytes + TSavedState::kFlagsOffset, 0);
  stream->Read(bytes + TSavedState::kFlagsOffset, 4, nullptr);
  SetLatencyReport((GetLE32(bytes + TSavedState::kFlagsOffset) & TSavedState::kLatencyReportFlag) != 0);
}

void TTestPlug::RenderEffect(const float* source, float* dest, int32_t length) {
  Compressor.Render(source, dest, length);
}

int32_t TTestPlug::HandleCommand(int32_t id, int32_t index, intptr_t value) {
  // The framework goes first, and a nonzero answer from it ends the command. The cases below
  // return 0 whether or not they did anything.
  if (int32_t r = TNativeVantorPlug::HandleCommand(id, index, value)) return r;
  switch (id) {
    case 0:
      // The editor's panel moves into the host's window (value) or back into its
      // hidden form (0).
      if (auto* form = dynamic_cast<TSynthEditorForm*>(Editor))
        EditorWindow = form->PlacePanel(reinterpret_cast<HWND>(value));
      return 0;
    case 2:
      // On the user-interface thread: the audio thread resets the render state at
      // the start of its next block.
      Compressor.RequestReset();
      return 0;
    case 4:
      // The renderer and the compressor each take the rate separately, so both have to be told.
      Renderer->SetSampleRate(static_cast<int32_t>(value));
      Compressor.SetSampleRate(static_cast<int32_t>(value));
      return 0;
    default:
      return 0;
  }
}

const TVantorPlugOps* TTestPlug::Table() {
  // Built once, on the first call, and shared by every instance. It starts as a copy of the
  // framework's table, so entries not replaced below keep the framework's behaviour.
  static const TVantorPlugOps ops = [] {
    TVantorPlugOps t = FrameworkOps();
    t.DestroyInstance = [](TVantorPlug* self) __attribute__((stdcall)) {
      // Deleting through the full type runs this class's destructor; the host's pointer is dead
      // afterwards.
      Guarded([&] { delete static_cast<TTestPlug*>(self); return 0; }, 0);
    };
    t.HandleCommand = [](TVantorPlug* self, int32_t id, int32_t index, intptr_t value)
                          __attribute__((stdcall)) -> int32_t {
      return Guarded([&] { return static_cast<TTestPlug*>(self)->HandleCommand(id, index, value); }, 0);
    };
    t.TransferState = [](TVantorPlug* self, IStream* stream, int32_t save) __attribute__((stdcall)) {
      Guarded([&] { static_cast<TTestPlug*>(self)->TransferState(stream, save != 0); return 0; }, 0);
    };
    t.QueryName = [](TVantorPlug* self, int32_t section, int32_t index, int32_t value, char* name)
                      __attribute__((stdcall)) {
      Guarded([&] { static_cast<TTestPlug*>(self)->QueryName(section, index, value, name); return 0; }, 0);
    };
    t.HandleParam = [](TVantorPlug* self, int32_t index, int32_t value, int32_t flags)
                        __attribute__((stdcall)) -> int32_t {
      // On failure the host gets its own value back, not 0.
      return Guarded([&] { return static_cast<TTestPlug*>(self)->HandleParam(index, value, flags); }, value);
    };
    t.RenderEffect = [](TVantorPlug* self, const float* src, float* dst, int32_t n)
                         __attribute__((stdcall)) {
      static_cast<TTestPlug*>(self)->RenderEffect(src, dst, n);
    };
    return t;
  }();
  return &ops;
}

}  // namespace vantor
