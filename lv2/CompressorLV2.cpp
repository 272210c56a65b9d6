/*
 * Adapts the compressor core to the LV2 C interface. The host gets a descriptor, creates an
 * instance and connects port pointers; on each run the control ports are read first, then audio
 * passes through the core in small interleaved pieces. Saving and restoring go through the state
 * extension and touch the core's parameters and the latency option directly. Because restored
 * values and port values compete for the same parameters, a restore sets a flag that the next run
 * consumes.
 */
#include "lv2/CompressorLV2.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "plugin/CompressorDSP.h"
#include "plugin/CompressorParams.h"

namespace vantor::lv2 {

namespace {

// Raw units per port unit, by parameter index.
constexpr double kScale[kParamCount] = {10, 10, 10, 10, 1, 1};

}  // namespace

// Rounds before clamping, and clamps before the integer cast, so an infinite value ends at the
// knob's limit. A threshold of -18.26 is scaled to -182.6 and becomes raw -183.
bool PortToRaw(int32_t index, float value, int32_t& raw) {
  if (index < 0 || index >= kParamCount || std::isnan(value)) return false;
  const TKnobInfo& knob = KnobTable[index];
  const double r = std::nearbyint(static_cast<double>(value) * kScale[index]);
  raw = static_cast<int32_t>(std::clamp(r, static_cast<double>(knob.Min), static_cast<double>(knob.Max)));
  return true;
}

float RawToPort(int32_t index, int32_t raw) {
  if (index < 0 || index >= kParamCount) return 0;
  return static_cast<float>(raw / kScale[index]);
}

namespace {

class TLv2Compressor {
 public:
  TLv2Compressor(double rate, const LV2_Feature* const* features) {
    const int32_t r = std::isfinite(rate) && rate >= 1 && rate <= std::numeric_limits<int32_t>::max()
                          ? static_cast<int32_t>(std::lround(rate))
                          : 0;  // the core falls back to its default rate
    compressor_.SetSampleRate(r);
    for (const LV2_Feature* const* f = features; f && *f; ++f)
      if (std::strcmp((*f)->URI, LV2_URID__map) == 0 && (*f)->data) {
        const auto* map = static_cast<const LV2_URID_Map*>((*f)->data);
        // Both ids stay 0 when the host offers no URID map. Zero is never a valid id, so Save and
        // Restore use it to detect the missing feature.
        stateKey_ = map->map(map->handle, kStateKeyUri);
        chunkType_ = map->map(map->handle, LV2_ATOM__Chunk);
      }
  }

  // Only stores the pointer and does not read through it, as the host may connect a port before
  // its data is valid. Control port 6 lands in control_[2]; an unknown port number is ignored.
  void Connect(uint32_t port, void* data) {
    if (port == ptInLeft || port == ptInRight)
      in_[port - ptInLeft] = static_cast<const float*>(data);
    else if (port == ptOutLeft || port == ptOutRight)
      out_[port - ptOutLeft] = static_cast<float*>(data);
    else if (port >= kFirstControl && port < kFirstControl + kParamCount)
      control_[port - kFirstControl] = static_cast<const float*>(data);
    else if (port == ptLatency)
      latency_ = static_cast<float*>(data);
  }

  void Activate() { compressor_.RequestReset(); }

  void Run(uint32_t frames) {
    // Comes before the audio so that changed controls apply to this whole block. Controls and
    // latency are handled even when an audio port is unconnected and the run stops below.
    ReadControls();
    if (latency_) *latency_ = latencyReport_.load(std::memory_order_relaxed) ? TCompressorState::kLookAhead : 0;
    if (!in_[0] || !in_[1] || !out_[0] || !out_[1]) return;
    // Through one interleaved buffer: the core takes interleaved stereo, and the host
    // may hand the same buffer for input and output.
    for (uint32_t pos = 0; pos < frames;) {
      // A run of 600 frames is handled as 256, 256 and 88, so buffer_ has a fixed size and nothing
      // is allocated here.
      const uint32_t n = std::min(frames - pos, kPiece);
      for (uint32_t k = 0; k < n; ++k) {
        buffer_[2 * k] = in_[0][pos + k];
        buffer_[2 * k + 1] = in_[1][pos + k];
      }
      compressor_.Render(buffer_, buffer_, static_cast<int32_t>(n));
      // Output is written only after the whole piece has been read, which is what makes shared
      // input and output buffers work.
      for (uint32_t k = 0; k < n; ++k) {
        out_[0][pos + k] = buffer_[2 * k];
        out_[1][pos + k] = buffer_[2 * k + 1];
      }
      pos += n;
    }
  }

  // May run beside Run: the parameters and the option are atomic words.
  LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle) const {
    if (!stateKey_ || !chunkType_) return LV2_STATE_ERR_NO_FEATURE;
    TSavedState state;
    for (int32_t i = 0; i < kParamCount; ++i) state.Params[i] = compressor_.Param(i);
    state.Flags = latencyReport_.load(std::memory_order_relaxed) ? TSavedState::kLatencyReportFlag : 0;
    uint8_t bytes[TSavedState::kSize];
    state.Encode(bytes);
    // The host must copy the value before `store` returns, so a local array is enough.
    return store(handle, stateKey_, bytes, sizeof bytes, chunkType_, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
  }

  // The same rules as the Windows library's load: a record shorter than its version
  // word or of a newer version changes nothing; parameter bytes it does not hold keep
  // their values; without the flags word latency reporting goes off. No record at
  // all is the host resetting the state: the defaults.
  LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (!stateKey_ || !chunkType_) return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* value = retrieve(handle, stateKey_, &size, &type, &flags);
    if (!value) {
      for (int32_t i = 0; i < kParamCount; ++i) compressor_.SetParam(i, KnobTable[i].Default);
      latencyReport_.store(true, std::memory_order_relaxed);
      // Without this the next run could see a changed port value and overwrite what was just
      // restored.
      adoptPorts_ = true;
      return LV2_STATE_SUCCESS;
    }
    // The type is checked before any byte of the value is read.
    if (type != chunkType_) return LV2_STATE_ERR_BAD_TYPE;
    const uint8_t* in = static_cast<const uint8_t*>(value);
    if (size < 4 || static_cast<int32_t>(GetLE32(in)) > TSavedState::kVersion) return LV2_STATE_SUCCESS;
    uint8_t bytes[TSavedState::kSize] = {};
    // Starts from the current parameters and lays the record over them, so a short record replaces
    // only the bytes it has. A longer one is cut at kSize.
    for (int32_t i = 0; i < kParamCount; ++i)
      PutLE32(bytes + TSavedState::kParamsOffset + 4 * i, static_cast<uint32_t>(compressor_.Param(i)));
    std::memcpy(bytes, in, std::min(size, sizeof bytes));
    const TSavedState state = TSavedState::Decode(bytes);
    for (int32_t i = 0; i < kParamCount; ++i) compressor_.SetParam(i, state.Params[i]);
    // The size test keeps a partly filled flags word from counting as a setting.
    latencyReport_.store(size >= TSavedState::kSize && (state.Flags & TSavedState::kLatencyReportFlag) != 0,
                         std::memory_order_relaxed);
    adoptPorts_ = true;
    return LV2_STATE_SUCCESS;
  }

 private:
  static constexpr uint32_t kPiece = 256;

  void ReadControls() {
    for (int32_t i = 0; i < kParamCount; ++i) {
      if (!control_[i]) continue;
      const float v = *control_[i];
      // A NaN does not become the reference either, so the port's next real value is compared with
      // the last real one.
      if (std::isnan(v)) continue;
      // Compares port values, not raw ones: a port that stands still never overrides a restored
      // parameter. seenAny_ lets the first value through even when it equals the initial 0 in
      // seen_.
      if (!adoptPorts_ && (!seenAny_[i] || v != seen_[i])) {
        int32_t raw;
        // An unchanged raw value is not stored again: a store recomputes the
        // coefficients, which restarts the clip guard's recovery.
        if (PortToRaw(i, v, raw) && raw != compressor_.Param(i)) compressor_.SetParam(i, raw);
      }
      seen_[i] = v;
      seenAny_[i] = true;
    }
    // Cleared after the loop so that one pass covers all connected ports; from the next run on,
    // moved ports apply again.
    adoptPorts_ = false;
  }

  TCompressor compressor_;
  const float* in_[2] = {};
  float* out_[2] = {};
  const float* control_[kParamCount] = {};
  float* latency_ = nullptr;
  // The last value read from each control port, in port units; meaningful only where seenAny_ is
  // set.
  float seen_[kParamCount] = {};
  bool seenAny_[kParamCount] = {};
  bool adoptPorts_ = false;
  std::atomic<bool> latencyReport_{true};
  LV2_URID stateKey_ = 0, chunkType_ = 0;
  float buffer_[2 * kPiece];
};

TLv2Compressor* Self(LV2_Handle h) { return static_cast<TLv2Compressor*>(h); }

LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
  // A failed allocation gives a null handle, which tells the host that instantiation failed.
  return new (std::nothrow) TLv2Compressor(rate, features);
}

LV2_State_Status Save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const*) {
  return Self(h)->Save(store, handle);
}

LV2_State_Status Restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                         const LV2_Feature* const*) {
  return Self(h)->Restore(retrieve, handle);
}

const LV2_State_Interface kStateInterface = {Save, Restore};

const void* ExtensionData(const char* uri) {
  return std::strcmp(uri, LV2_STATE__interface) == 0 ? &kStateInterface : nullptr;
}

// The entries follow the field order of LV2_Descriptor. Deactivation does nothing, since Activate
// requests the reset, and cleanup deletes the object that Instantiate created.
const LV2_Descriptor kDescriptor = {
    kPluginUri,
    Instantiate,
    [](LV2_Handle h, uint32_t port, void* data) { Self(h)->Connect(port, data); },
    [](LV2_Handle h) { Self(h)->Activate(); },
    [](LV2_Handle h, uint32_t frames) { Self(h)->Run(frames); },
    [](LV2_Handle) {},
    [](LV2_Handle h) { delete Self(h); },
    ExtensionData,
};

}  // namespace

}  // namespace vantor::lv2

// Hosts count the index up from 0 until they get null, so one plugin is announced.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &vantor::lv2::kDescriptor : nullptr;
}
