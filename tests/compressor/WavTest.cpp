// The development host's WAV reader and writer: round trips of every encoding, and
// malformed files refused with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "host/Wav.h"

using namespace vantorhost;

namespace {

// WAV fields are little-endian: the low byte goes first, and bits above the sixteenth are dropped.
// 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
// The low half goes first, so 44100 (0x0000AC44) becomes 44 AC 00 00.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
// Copies exactly four characters without the terminator, so t must have at least four.
void Tag(std::vector<uint8_t>& v, const char* t) { v.insert(v.end(), t, t + 4); }

// A WAV file by hand: format chunk fields, optional extensible tail, data bytes.
struct TFile {
  // The defaults describe 16-bit stereo PCM, where a frame is 2 * 16 / 8 = 4 bytes. Nothing
  // derives one field from another, so a test can make them contradict each other, and must change
  // all of them for a consistent file.
  uint16_t tag = 1, channels = 2, blockAlign = 4, bits = 16;
  uint32_t rate = 44100;
  bool extensible = false;
  uint32_t subFormat = 1;
  bool goodGuid = true;
  std::vector<uint8_t> data;
  // Inserted as it stands, so it must hold whole chunks with their own headers and pad bytes.
  std::vector<uint8_t> before;  // chunks between the format and the data chunk
  // With 8 data bytes, an extra of 0xFFFFFFF0 declares 0xFFFFFFF8. That still fits 32 bits, but
  // the chunk's end, 44 bytes further on, does not.
  uint32_t dataSizeExtra = 0;   // added to the declared data size

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> v;
    Tag(v, "RIFF");
    Put32(v, 0);  // patched below
    Tag(v, "WAVE");
    Tag(v, "fmt ");
    // The extensible tail adds 24 bytes to the 16: its size field (2), valid bits (2), channel
    // mask (4) and sub-format (16).
    Put32(v, extensible ? 40 : 16);
    Put16(v, extensible ? 0xFFFE : tag);
    Put16(v, channels);
    Put32(v, rate);
    Put32(v, rate * blockAlign);
    Put16(v, blockAlign);
    Put16(v, bits);
    if (extensible) {
      // Counts the bytes after this field: 2 + 4 + 4 + 12 = 22.
      Put16(v, 22);
      Put16(v, bits);
      // Speaker mask: 4 is front centre for mono, 3 is front left and right.
      Put32(v, channels == 1 ? 4 : 3);
      Put32(v, subFormat);
      const uint8_t tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
      v.insert(v.end(), tail, tail + 12);
      // Flipping one bit of the last byte leaves the format code intact, so a reader that looks
      // only at the code would wrongly accept the file.
      if (!goodGuid) v.back() ^= 1;
    }
    v.insert(v.end(), before.begin(), before.end());
    Tag(v, "data");
    // No pad byte follows odd-sized data, so the one-sample 8-bit and 24-bit cases also need the
    // reader to accept a file that ends without one.
    Put32(v, static_cast<uint32_t>(data.size()) + dataSizeExtra);
    v.insert(v.end(), data.begin(), data.end());
    // The RIFF size leaves out its own tag and size field, hence the 8. It follows the real
    // length, so dataSizeExtra falsifies only the data chunk.
    const uint32_t riff = static_cast<uint32_t>(v.size() - 8);
    std::memcpy(&v[4], &riff, 4);
    return v;
  }
};

TAudio Read(const std::vector<uint8_t>& bytes, TWavInfo* info = nullptr) {
  TAudio a;
  std::string error;
  // ASSERT_TRUE can't be used in a function that returns a value. After a failure the audio is
  // returned anyway, so callers assert the sample count before they index.
  EXPECT_TRUE(ReadWav(bytes.data(), bytes.size(), a, error, info)) << error;
  return a;
}

std::string Refusal(const std::vector<uint8_t>& bytes) {
  TAudio a;
  std::string error;
  EXPECT_FALSE(ReadWav(bytes.data(), bytes.size(), a, error)) << "accepted";
  return error;
}

TAudio Ramp(int32_t channels, size_t frames) {
  TAudio a;
  a.SampleRate = 48000;
  a.Channels = channels;
  // The sine runs over samples, not frames, so left and right differ and swapped channels would
  // show. The peak of 0.9 stays clear of clipping.
  for (size_t i = 0; i < frames * channels; ++i)
    a.Samples.push_back(static_cast<float>(std::sin(0.01 * i) * 0.9));
  return a;
}

TEST(Wav, WrittenFilesReadBackInEveryEncoding) {
  struct Case {
    TWavOutput out;
    TWavEncoding enc;
    double step;  // the quantization step
  } cases[] = {{TWavOutput::Float32, TWavEncoding::Float32, 0},
               {TWavOutput::Pcm16, TWavEncoding::Pcm16, 1.0 / 32768},
               {TWavOutput::Pcm24, TWavEncoding::Pcm24, 1.0 / 8388608}};
  for (const auto& c : cases) {
    for (int32_t channels : {1, 2}) {
      // Only mono 24-bit gives an odd data size: 1001 * 3 = 3003 bytes.
      const TAudio a = Ramp(channels, 1001);  // odd sizes exercise the pad byte
      std::vector<uint8_t> bytes;
      std::string error;
      ASSERT_TRUE(WriteWav(a, c.out, bytes, error)) << error;
      TWavInfo info;
      const TAudio b = Read(bytes, &info);
      EXPECT_EQ(info.Encoding, c.enc);
      EXPECT_EQ(b.SampleRate, 48000);
      EXPECT_EQ(b.Channels, channels);
      ASSERT_EQ(b.Samples.size(), a.Samples.size());
      // Rounding to the nearest step is off by half a step at most. Float output has step 0, which
      // leaves only the 1e-9.
      for (size_t i = 0; i < a.Samples.size(); ++i)
        ASSERT_LE(std::fabs(a.Samples[i] - b.Samples[i]), c.step / 2 + 1e-9) << WavOutputName(c.out) << " " << i;
      // Quantized values come back exactly: a second round trip changes nothing.
      std::vector<uint8_t> again;
      ASSERT_TRUE(WriteWav(b, c.out, again, error));
      EXPECT_EQ(again, bytes);
    }
  }
}

TEST(Wav, IntegerOutputRoundsAndClipsAtFullScale) {
  TAudio a;
  a.Channels = 1;
  a.Samples = {1.5f, -1.5f, 1.0f, -1.0f, 0.5f / 32768, 1.5f / 32768, std::numeric_limits<float>::quiet_NaN(),
               std::numeric_limits<float>::infinity()};
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WriteWav(a, TWavOutput::Pcm16, bytes, error));
  const TAudio b = Read(bytes);
  // Full scale is 32768 steps, so 1.0 clips to 32767 while -1.0 fits. The ties go to the even
  // step: 0.5 becomes 0 and 1.5 becomes 2. NaN is written as 0.
  const float expected[] = {32767 / 32768.0f, -1.0f, 32767 / 32768.0f, -1.0f, 0.0f, 2 / 32768.0f, 0.0f,
                            32767 / 32768.0f};
  ASSERT_EQ(b.Samples.size(), std::size(expected));
  for (size_t i = 0; i < b.Samples.size(); ++i) EXPECT_EQ(b.Samples[i], expected[i]) << i;
}

TEST(Wav, ReadsEveryInputEncoding) {
  struct Case {
    const char* what;
    uint16_t tag, bits;
    bool extensible;
    std::vector<uint8_t> sample;  // one mono sample
    // Worked by hand from the bytes: 8-bit 0xC0 is (192 - 128) / 128 = 0.5, and 16-bit 00 C0 is
    // -16384 / 32768 = -0.5. Each value is exact in a float, so the test can compare for equality.
    float value;
  } cases[] = {
      {"8-bit PCM is offset by 128", 1, 8, false, {0x00}, -1.0f},
      {"8-bit PCM middle", 1, 8, false, {0xC0}, 0.5f},
      {"16-bit PCM", 1, 16, false, {0x00, 0xC0}, -0.5f},
      {"24-bit PCM", 1, 24, false, {0x00, 0x00, 0x40}, 0.5f},
      {"24-bit PCM negative", 1, 24, false, {0xFF, 0xFF, 0xFF}, -1.0f / 8388608},
      {"32-bit PCM", 1, 32, false, {0x00, 0x00, 0x00, 0x80}, -1.0f},
      {"32-bit float", 3, 32, false, {0x00, 0x00, 0x40, 0x3F}, 0.75f},
      {"64-bit float", 3, 64, false, {0, 0, 0, 0, 0, 0, 0xE8, 0x3F}, 0.75f},
      {"extensible PCM", 1, 16, true, {0x00, 0x40}, 0.5f},
      {"extensible float", 3, 32, true, {0x00, 0x00, 0x80, 0xBF}, -1.0f},
  };
  for (const auto& c : cases) {
    TFile f;
    f.channels = 1;
    f.bits = c.bits;
    f.blockAlign = static_cast<uint16_t>(c.bits / 8);
    f.extensible = c.extensible;
    f.tag = c.tag;
    // A plain file carries the code in its tag. An extensible one has 0xFFFE there and the code in
    // the sub-format, so both are set.
    f.subFormat = c.tag;
    f.data = c.sample;
    TWavInfo info;
    const TAudio a = Read(f.Bytes(), &info);
    ASSERT_EQ(a.Samples.size(), 1u) << c.what;
    EXPECT_EQ(a.Samples[0], c.value) << c.what;
    EXPECT_EQ(info.Extensible, c.extensible) << c.what;
  }
}

TEST(Wav, SkipsOtherChunksWithTheirPadding) {
  TFile f;
  // The LIST chunk declares 3 bytes but takes 4 with its pad. A reader that missed the pad would
  // look for the next tag one byte early. The empty junk chunk is a header alone.
  f.before = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0 /* pad */, 'j', 'u', 'n', 'k', 0, 0, 0, 0};
  f.data = {0x00, 0x40, 0x00, 0xC0};
  const TAudio a = Read(f.Bytes());
  ASSERT_EQ(a.Samples.size(), 2u);
  EXPECT_EQ(a.Samples[0], 0.5f);
  EXPECT_EQ(a.Samples[1], -0.5f);
}

TEST(Wav, RefusesWhatItCannotReadFully) {
  // Starts from a good file of two stereo frames and lets each case spoil it. The channel cases
  // adjust blockAlign too, so that the channel count is what gets refused.
  auto file = [](auto&& change) {
    TFile f;
    f.data = {1, 0, 2, 0, 3, 0, 4, 0};
    change(f);
    return f.Bytes();
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"empty", {}, "not a WAV file"},
      {"another container", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a WAV file"},
      {"no chunks", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no format chunk"},
      {"ADPCM", file([](TFile& f) { f.tag = 2; }), "unsupported encoding 2"},
      {"three channels", file([](TFile& f) { f.channels = 3; f.blockAlign = 6; }), "3 channels"},
      {"no channels", file([](TFile& f) { f.channels = 0; f.blockAlign = 0; }), "0 channels"},
      {"12-bit PCM", file([](TFile& f) { f.bits = 12; }), "12-bit PCM"},
      {"16-bit float", file([](TFile& f) { f.tag = 3; f.bits = 16; }), "16-bit float"},
      {"block alignment", file([](TFile& f) { f.blockAlign = 3; }), "block alignment"},
      {"rate 0", file([](TFile& f) { f.rate = 0; }), "sample rate"},
      {"truncated data", file([](TFile& f) { f.dataSizeExtra = 4; }), "truncated data chunk"},
      {"data size past 4 GiB", file([](TFile& f) { f.dataSizeExtra = 0xFFFFFFF0u; }), "truncated data chunk"},
      {"partial frame", file([](TFile& f) { f.data.resize(6); }), "whole number of frames"},
      {"extensible with another GUID", file([](TFile& f) { f.extensible = true; f.goodGuid = false; }), "sub-format"},
      {"extensible ADPCM", file([](TFile& f) { f.extensible = true; f.subFormat = 2; }), "sub-format"},
  };
  for (const auto& c : cases) EXPECT_NE(Refusal(c.bytes).find(c.says), std::string::npos) << c.what;

  // Cut anywhere inside the header, or before the data chunk's end: never accepted.
  const std::vector<uint8_t> good = file([](TFile&) {});
  // The full length is left out, as that file is valid. Each shorter one must be refused with a
  // message.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + n);
    TAudio a;
    std::string error;
    EXPECT_FALSE(ReadWav(cut.data(), cut.size(), a, error)) << "cut at " << n;
    EXPECT_FALSE(error.empty());
  }
  // The data chunk before the format, and no data chunk at all.
  std::vector<uint8_t> swapped = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0, 0};
  EXPECT_NE(Refusal(swapped).find("before the format"), std::string::npos);
  // 36 bytes are the RIFF header (12) and the format chunk (8 + 16), so the file ends cleanly
  // where the data chunk would begin.
  std::vector<uint8_t> noData(good.begin(), good.begin() + 36);
  EXPECT_NE(Refusal(noData).find("no data chunk"), std::string::npos);
}

TEST(Wav, OutputNamesParse) {
  TWavOutput o;
  for (const char* name : {"f32", "s16", "s24"}) {
    ASSERT_TRUE(ParseWavOutput(name, o));
    EXPECT_STREQ(WavOutputName(o), name);
  }
  // Names are case-sensitive, and f64 and s8 are refused although the reader takes such files:
  // they are input encodings only.
  for (const char* name : {"", "f64", "S16", "s8"}) EXPECT_FALSE(ParseWavOutput(name, o)) << name;
}

}  // namespace
