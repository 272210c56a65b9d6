// The knob table, normalized host values, readout texts and the saved-state record.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "plugin/CompressorParams.h"

using namespace vantor;

namespace {

// The rows stand in parameter index order and hold raw knob units: tenths for the first four knobs
// (attack 150 is 15.0 ms), whole milliseconds for release, a list position for type.
TEST(KnobTable, RangesDefaultsAndHintsOfTheSixKnobs) {
  struct Row {
    const char* longHint;
    int32_t min, max, def;
    const char* unit;
  } rows[kParamCount] = {
      {"^b^aThreshold", -600, 0, 0, "dB"}, {"^b^aRatio", 4, 300, 10, ""},    {"^b^aGain", -300, 300, 0, "dB"},
      {"^b^aAttack", 0, 4000, 150, "ms"},  {"^b^aRelease", 1, 4000, 200, "ms"}, {"^b^aType", 0, 7, 0, ""},
  };
  for (int i = 0; i < kParamCount; ++i) {
    const TKnobSpec& k = KnobTable[i];
    EXPECT_STREQ(k.LongHint(), rows[i].longHint) << i;
    EXPECT_EQ(k.Hint[0], '|') << "the short part of the hint is empty";
    EXPECT_EQ(k.Min, rows[i].min) << i;
    EXPECT_EQ(k.Max, rows[i].max) << i;
    EXPECT_EQ(k.Default, rows[i].def) << i;
    // Default and Initial are separate fields of the table, and both have to hold the same value.
    EXPECT_EQ(k.Initial, rows[i].def) << i;
    EXPECT_STREQ(k.Unit, rows[i].unit) << i;
    // The longest name fills the limit exactly: "^b^aThreshold" is 13 characters, and the
    // terminator makes 14.
    EXPECT_LE(std::strlen(k.LongHint()) + 1, 14u) << "names fit the host's buffer";
  }
}

// The rule is value x (max - min) / 65536, rounded, plus min. Exact halves go to the even
// neighbour, so 18.5 gives 18 but 55.5 gives 56. The INT32_MAX row also needs a product wider than
// 32 bits.
TEST(NormalizedToRaw, ScalesAcrossTheRangeAndRoundsHalvesToEven) {
  struct Case {
    int index;
    int32_t value, raw;
  } cases[] = {
      {piRatio, 32768, 152},                    // 0.5 x 296 + 4
      {piThreshold, 0, -600},     {piThreshold, 65536, 0},
      {piRatio, 4096, 22},                      // 18.5 -> 18, + 4
      {piRatio, 12288, 60},                     // 55.5 -> 56, + 4
      {piAttack, 1024, 62},                     // 62.5 -> 62
      {piAttack, 3072, 188},                    // 187.5 -> 188
      {piType, 32768, 4},                       // 3.5 -> 4
      {piAttack, -1024, -62},                   // outside 0 .. 65536: same rule, no clamping
      {piGain, 65537, 300},                     // 600.009 - 300
      {piRelease, INT32_MAX, 131039233},        // 2147483647 x 3999 / 65536 = 131039231.94, + 1
  };
  for (const auto& c : cases) {
    const TKnobSpec& k = KnobTable[c.index];
    EXPECT_EQ(NormalizedToRaw(c.value, k.Min, k.Max), c.raw) << "index " << c.index << " value " << c.value;
  }
}

// Most readouts are tenths put together from an integer. For -1 the whole part is 0 and has no
// sign of its own, yet the minus must show; INT32_MIN has no positive counterpart in 32 bits.
// Ratio and type have an empty unit but keep the blank before it. An index that is no parameter
// gives empty text.
TEST(ValueText, ReadoutsWithTheirUnits) {
  struct Case {
    int index;
    int32_t raw;
    const char* text;
  } cases[] = {
      {piThreshold, 0, "0.0 dB"},     {piThreshold, -1, "-0.1 dB"},   {piThreshold, -125, "-12.5 dB"},
      {piThreshold, -600, "-60.0 dB"}, {piThreshold, 5, "0.5 dB"},     {piRatio, 10, "1.0 : 1 "},
      {piRatio, 40, "4.0 : 1 "},       {piRatio, 11, "1.1 : 1 "},      {piRatio, 300, "30.0 : 1 "},
      {piGain, -30, "-3.0 dB"},        {piGain, 0, "0.0 dB"},          {piGain, -35, "-3.5 dB"},
      {piGain, 300, "30.0 dB"},        {piAttack, 150, "15.0 ms"},     {piAttack, 0, "0.0 ms"},
      {piRelease, 200, "200 ms"},      {piRelease, 1, "1 ms"},         {piType, 0, "Hard "},
      {piType, 6, "Vintage/R "},       {piType, 7, "Soft/R "},
      // Outside the knob's range: the characteristic the value gives, never past the table.
      {piType, 8, "Hard/R "},          {piType, 9, "Medium/R "},       {piType, -1, "Soft "},
      {piType, INT32_MIN, "Hard "},    {piType, INT32_MAX, "Soft/R "},
      {piThreshold, INT32_MIN, "-214748364.8 dB"},
      {6, 0, ""},                      {-1, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ValueText(c.index, c.raw), c.text) << c.index << " " << c.raw;
}

// The knee is raw modulo 4, rounded down so that it is never negative: -1 gives 3, where the %
// operator would give -1. Values from 4 up then add 4, so 13 is 1 + 4 = 5, while negative values
// stay in 0 to 3.
TEST(EffectiveType, KneeIsAFlooredModuloAndReleaseFollowsFourAndUp) {
  struct Case {
    int32_t raw, type;
  } cases[] = {{0, 0}, {3, 3}, {4, 4}, {7, 7}, {8, 4}, {13, 5}, {-1, 3}, {-2, 2}, {-4, 0}, {-5, 3},
               {INT32_MIN, 0}, {INT32_MAX, 7}};
  for (const auto& c : cases) EXPECT_EQ(EffectiveType(c.raw), c.type) << c.raw;
}

// The record is eight 32-bit words: version, six parameters, flags. The version is not set here,
// so the 2 in the bytes is the default of a new record.
TEST(SavedState, LittleEndianWordsInTheirPlaces) {
  TSavedState s;
  const int32_t params[kParamCount] = {-200, 40, -35, 0, 4000, 6};
  std::copy(params, params + kParamCount, s.Params);
  s.Flags = 1;
  uint8_t bytes[TSavedState::kSize];
  s.Encode(bytes);
  // Written out byte by byte, so the test holds the stored layout itself: -200 is 0xFFFFFF38 and
  // starts with 0x38, 4000 is 0x0FA0 and starts with 0xA0.
  const uint8_t expected[TSavedState::kSize] = {
      2, 0, 0, 0,                                          // version
      0x38, 0xFF, 0xFF, 0xFF, 40, 0, 0, 0, 0xDD, 0xFF, 0xFF, 0xFF,  // -200, 40, -35
      0, 0, 0, 0, 0xA0, 0x0F, 0, 0, 6, 0, 0, 0,            // 0, 4000, 6
      1, 0, 0, 0};                                         // latency report
  EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof bytes));
  // Decoding comes after the bytes were checked; a round trip alone would also pass if both
  // directions had the same wrong order.
  const TSavedState back = TSavedState::Decode(bytes);
  EXPECT_EQ(back.Version, 2);
  for (int i = 0; i < kParamCount; ++i) EXPECT_EQ(back.Params[i], params[i]);
  EXPECT_EQ(back.Flags, 1u);
}

}  // namespace
