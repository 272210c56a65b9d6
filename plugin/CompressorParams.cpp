/*
 * Turns raw integer parameter values into display text, maps host positions onto a knob's range,
 * and packs the saved state into bytes. The knob table, indexed by parameter number, supplies the
 * unit that ends each readout, while type names are looked up through the folded characteristic.
 * The functions share only constant tables, so they need no call order.
 */
#include "plugin/CompressorParams.h"

#include <cstdio>
#include <cstring>

namespace vantor {

// Rows must stay in TParamIndex order, because ValueText indexes them by parameter number.
const TKnobSpec KnobTable[kParamCount] = {
    // Hint               Min   Max   Default Initial MoveSpeed Unit
    {"|^b^aThreshold", -600, 0, 0, 0, 50, "dB"},
    {"|^b^aRatio", 4, 300, 10, 10, 10, ""},
    {"|^b^aGain", -300, 300, 0, 0, 20, "dB"},
    {"|^b^aAttack", 0, 4000, 150, 150, 150, "ms"},
    {"|^b^aRelease", 1, 4000, 200, 200, 100, "ms"},
    {"|^b^aType", 0, 7, 0, 0, 1, ""},
};

const char* const TypeNames[8] = {"Hard", "Medium", "Vintage", "Soft",
                                  "Hard/R", "Medium/R", "Vintage/R", "Soft/R"};

const char* TKnobSpec::LongHint() const {
  const char* bar = std::strchr(Hint, '|');
  return bar ? bar + 1 : Hint;
}

int32_t EffectiveType(int32_t rawType) {
  int32_t knee = rawType % 4;
  // C++ remainders keep the dividend's sign: -1 gives -1 here, then 3, so TypeNames is never
  // indexed below 0.
  if (knee < 0) knee += 4;
  return knee + (rawType >= 4 ? 4 : 0);
}

int32_t NormalizedToRaw(int32_t value, int32_t min, int32_t max) {
  // value x span / 65536 is exact in 64 bits; round half to even by hand.
  const int64_t num = static_cast<int64_t>(value) * (static_cast<int64_t>(max) - min);
  int64_t q = num >> 16;  // floor
  const int64_t rem = num - q * kNormalizedFull;
  // The floor above keeps rem in 0 .. 65535 even for negative products. Value 32768 over 0 .. 7 is
  // 3.5: q is 3 and odd, so it becomes 4.
  if (rem > kNormalizedFull / 2 || (rem == kNormalizedFull / 2 && (q & 1) != 0)) ++q;
  return static_cast<int32_t>(q + min);
}

namespace {

// raw / 10 with one decimal, sign where negative.
std::string Tenths(int32_t raw) {
  // Widened so that negating the lowest 32-bit value cannot overflow. The sign is printed
  // separately because -5 / 10 is 0, which would lose the minus of "-0.5".
  const int64_t v = raw;
  const int64_t a = v < 0 ? -v : v;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%lld.%lld", v < 0 ? "-" : "", static_cast<long long>(a / 10),
                static_cast<long long>(a % 10));
  return buf;
}

}  // namespace

std::string ValueText(int32_t index, int32_t raw) {
  std::string text;
  switch (index) {
    case piThreshold:
    case piGain:
    case piAttack:
      // The threshold knob only reaches down from 0; a positive raw value a host
      // stored is shown with its true sign.
      text = Tenths(raw);
      break;
    case piRatio:
      text = Tenths(raw) + " : 1";
      break;
    case piRelease:
      text = std::to_string(raw);
      break;
    case piType:
      text = TypeNames[EffectiveType(raw)];
      break;
    default:
      // Returning here also keeps a bad index away from the KnobTable lookup below.
      return {};
  }
  text += ' ';
  text += KnobTable[index].Unit;
  return text;
}

void PutLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetLE32(const uint8_t* p) {
  // Each byte is widened before shifting; a promoted signed int could overflow at << 24.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void TSavedState::Encode(uint8_t out[kSize]) const {
  PutLE32(out, static_cast<uint32_t>(Version));
  // Six words fill bytes 4 .. 27, right up to the flags, so parameter order is part of the format.
  for (int i = 0; i < kParamCount; ++i)
    PutLE32(out + kParamsOffset + 4 * i, static_cast<uint32_t>(Params[i]));
  PutLE32(out + kFlagsOffset, Flags);
}

TSavedState TSavedState::Decode(const uint8_t in[kSize]) {
  TSavedState s;
  // Keeps the record's own version in place of the default kVersion.
  s.Version = static_cast<int32_t>(GetLE32(in));
  for (int i = 0; i < kParamCount; ++i)
    s.Params[i] = static_cast<int32_t>(GetLE32(in + kParamsOffset + 4 * i));
  s.Flags = GetLE32(in + kFlagsOffset);
  return s;
}

}  // namespace vantor
