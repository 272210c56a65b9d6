// The compressor as a native LV2 plugin: the same platform-independent core as the
// Windows library (TCompressor), with stereo audio ports, the six parameters as
// control ports in the readout's units, a latency output port and the 32-byte saved
// state through the LV2 state extension.
//
// Control ports: a value is taken when it differs from the one last seen on that
// port; it is rounded to the raw step (tenths of dB, ratio x 10, tenths of ms, ms, the
// type index) and clamped to the knob's range; a NaN is ignored. A state restore wins
// over the ports until a port moves: the ports seen at the next run become the new
// reference without being applied.
//
// Latency: 64 frames while the saved option "report latency" is on (the default),
// else 0, as the Windows library reports it to its host.
//
// Platform-independent: builds in the native tree only, with Debian's LV2 headers.
#pragma once

#include <cstdint>

namespace vantor::lv2 {

constexpr const char* kPluginUri = "urn:corvane:vantor-compressor";
// The key of the saved state (an atom:Chunk of TSavedState::kSize bytes).
constexpr const char* kStateKeyUri = "urn:corvane:vantor-compressor:state";

enum TPort : uint32_t {
  ptInLeft,
  ptInRight,
  ptOutLeft,
  ptOutRight,
  ptThreshold,  // dB, -60 .. 0
  ptRatio,      // 0.4 .. 30 (: 1)
  ptGain,       // dB, -30 .. 30
  ptAttack,     // ms, 0 .. 400
  ptRelease,    // ms, 1 .. 4000
  ptType,       // 0 .. 7: Hard, Medium, Vintage, Soft and the same with /R
  ptLatency,    // output: frames
  ptCount
};

// The first control port; parameter i is port kFirstControl + i.
constexpr uint32_t kFirstControl = ptThreshold;

// A control port's value to the raw value of parameter `index`: false for a NaN (the
// value is then ignored), else rounded to the raw step and clamped to the knob.
bool PortToRaw(int32_t index, float value, int32_t& raw);

// The port value of a raw value of parameter `index`.
float RawToPort(int32_t index, int32_t raw);

}  // namespace vantor::lv2
