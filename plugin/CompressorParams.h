// The compressor's six parameters: the knob table (names, hints, ranges, defaults and
// initial values, units), the flag bits of the parameter operation, the conversion of
// a host's normalized position to a raw value, the readout texts and the 32-byte saved
// state record.
//
// This is the one place these facts live. The editor's knobs take their ranges,
// defaults and hints from KnobTable when the editor form is built; until then the
// plugin takes its initial values from here.
//
// Platform-independent: no window system, builds in the native tree as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantor {

constexpr int kParamCount = 6;

enum TParamIndex : int32_t {
  piThreshold = 0,  // tenths of a dB, -600 .. 0
  piRatio = 1,      // ratio x 10, 4 .. 300
  piGain = 2,       // tenths of a dB, -300 .. 300
  piAttack = 3,     // tenths of a ms, 0 .. 4000
  piRelease = 4,    // ms, 1 .. 4000
  piType = 5,       // characteristic, 0 .. 7
};

// Flag bits of HandleParam's RecFlags; several may be combined.
enum TParamFlags : int32_t {
  PF_SetValue = 1,
  PF_GetValue = 2,  // ignored when PF_SetValue is also set
  PF_ShowHint = 4,
  PF_UpdateControl = 16,
  PF_FromNormalized = 32,  // Value is 0 .. 65536 across the knob's range
};

constexpr int32_t kNormalizedFull = 65536;

// One knob of the editor, by parameter index (the knob's Tag).
struct TKnobSpec {
  const char* Hint;   // the control's hint: empty short part, a bar, the long part
  int32_t Min;
  int32_t Max;
  int32_t Default;    // where the knob's reset takes it
  int32_t Initial;    // the value stored in the form
  int32_t MoveSpeed;  // drag speed of the knob
  const char* Unit;   // appended to the readout after a space; may be empty

  // The part of the hint after the bar, caret codes included ("^b^aRatio").
  const char* LongHint() const;
};

extern const TKnobSpec KnobTable[kParamCount];

// "Hard", "Medium", "Vintage", "Soft" and the same with "/R".
extern const char* const TypeNames[8];

// The characteristic 0 .. 7 a raw Type value gives: the knee is Type modulo 4 (taken
// as a floored modulo, so negative values land inside the table too) and the release
// is program-dependent from 4 up.
int32_t EffectiveType(int32_t rawType);

// Value / 65536 x (Max - Min), rounded to the nearest integer with halves to the even
// neighbour, plus Min. Exact for every 32-bit Value (integer arithmetic).
int32_t NormalizedToRaw(int32_t value, int32_t min, int32_t max);

// The readout text of parameter `index` at raw value `raw`, unit included
// ("-12.5 dB", "4.0 : 1 ", "Hard "). An index outside 0 .. 5 gives an empty text.
std::string ValueText(int32_t index, int32_t raw);

// The saved state: 32 bytes of little-endian 32-bit words.
struct TSavedState {
  static constexpr int32_t kVersion = 2;
  static constexpr size_t kSize = 32;
  static constexpr size_t kParamsOffset = 4;
  static constexpr size_t kFlagsOffset = 28;
  static constexpr uint32_t kLatencyReportFlag = 1;

  int32_t Version = kVersion;
  int32_t Params[kParamCount] = {};
  uint32_t Flags = 0;

  void Encode(uint8_t out[kSize]) const;
  static TSavedState Decode(const uint8_t in[kSize]);
};

// Little-endian words, whatever the machine.
void PutLE32(uint8_t* p, uint32_t v);
uint32_t GetLE32(const uint8_t* p);

}  // namespace vantor
