// The development host's audio commands, run as a user runs them: vantorhost.exe in
// its own process, files in a scratch folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "host/Signals.h"
#include "host/Wav.h"
#include "tests/host/HostRun.h"

using namespace vantorhost;

namespace {

using vantorhost::testing::Slurp;
using vantorhost::testing::TRun;

// Runs the host program from outside: the tests put input files in a scratch folder, start the
// program with an argument list, and judge the exit code, the captured text and the files it
// leaves. WriteAudio and ReadAudio carry samples to and from disk through the host's own WAV code,
// so what they report is what that reader sees. Impulse shows where a frame lands in time, while
// Groove gives the compressor a longer signal to work on. Within a test the runs depend on their
// order, because later ones read files and states that earlier ones wrote.
class HostCommand : public vantorhost::testing::HostRun {
 protected:
  // A failed ASSERT returns from this helper only, so the calling test goes on and fails again at
  // the missing file.
  void WriteAudio(const std::wstring& name, const TAudio& a, TWavOutput enc = TWavOutput::Float32) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WriteWav(a, enc, bytes, error)) << error;
    Write(name, bytes);
  }
  // A read failure is recorded but does not stop the test: the caller gets back whatever the
  // reader left in a. Pass info to learn the encoding, which the samples alone do not show.
  TAudio ReadAudio(const std::wstring& name, TWavInfo* info = nullptr) {
    const std::string s = Slurp(Path(name));
    TAudio a;
    std::string error;
    EXPECT_TRUE(ReadWav(reinterpret_cast<const uint8_t*>(s.data()), s.size(), a, error, info))
        << Narrow(name) << ": " << error;
    return a;
  }
  // Sets the same frame in every channel of an interleaved buffer: with 2 channels and at = 1000,
  // samples 2000 and 2001 become 1. at must be below frames, or the write runs past the end.
  static TAudio Impulse(int32_t channels, size_t frames, size_t at) {
    TAudio a;
    a.Channels = channels;
    a.Samples.assign(frames * channels, 0.0f);
    for (int32_t c = 0; c < channels; ++c) a.Samples[at * channels + c] = 1.0f;
    return a;
  }
  // Fills in the samples only. Channel count and rate stay at TAudio's defaults, which the summary
  // test expects to print as stereo at 44100 Hz.
  static TAudio Groove(double seconds) {
    TAudio a;
    a.Samples = GenerateGroove(44100, seconds);
    return a;
  }

 private:
  std::wstring dir_;
  int runs_ = 0;
  std::vector<std::wstring> captures_;
};

// The strict comparison keeps the first of equal peaks, so a stereo impulse at frame 1000 is found
// at sample 2000, and 2000 / 2 gives the frame. An empty buffer gives 0.
size_t PeakFrame(const TAudio& a) {
  size_t best = 0;
  for (size_t i = 0; i < a.Samples.size(); ++i)
    if (std::fabs(a.Samples[i]) > std::fabs(a.Samples[best])) best = i;
  return best / static_cast<size_t>(a.Channels);
}

TEST_F(HostCommand, OutputIsAlignedWithTheInputUnlessAskedOtherwise) {
  WriteAudio(L"in.wav", Impulse(2, 5000, 1000));
  TRun r = Run({L"process", Path(L"in.wav"), Path(L"out.wav")});
  ASSERT_EQ(r.Code, 0u) << r.Err;
  const TAudio out = ReadAudio(L"out.wav");
  EXPECT_EQ(out.Frames(), 5000u);
  EXPECT_EQ(PeakFrame(out), 1000u);
  // Even with no settings given the impulse is not passed through bit for bit, so the left sample
  // is compared with a tolerance.
  EXPECT_NEAR(out.Samples[2 * 1000], 0.99978632, 1e-6);

  // Uncompensated, the peak moves from 1000 to 1000 + 64 = 1064. The length stays 5000, so the
  // delay pushes the last input frames out of the file instead of making it longer. A block of 100
  // is no multiple of 64, so the delay has to carry over between blocks.
  r = Run({L"process", Path(L"in.wav"), Path(L"late.wav"), L"--no-latency-compensation", L"--block", L"100"});
  ASSERT_EQ(r.Code, 0u) << r.Err;
  const TAudio late = ReadAudio(L"late.wav");
  EXPECT_EQ(late.Frames(), 5000u);
  EXPECT_EQ(PeakFrame(late), 1064u) << "the plugin's 64 frames of latency";
}

// The settings also cover how loosely names and values may be written: any letter case, a ratio as
// 8:1, and a unit after the number.
TEST_F(HostCommand, PrintsOneSummaryLine) {
  WriteAudio(L"in.wav", Groove(1.0), TWavOutput::Pcm16);
  const TRun r = Run({L"process", Path(L"in.wav"), Path(L"out.wav"), L"--set", L"threshold=-30", L"--set",
                      L"Ratio=8:1", L"--set", L"GAIN=6 dB"});
  ASSERT_EQ(r.Code, 0u) << r.Err;
  EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1) << r.Out;
  // The minus signs belong to the match: both peaks have to print as below full scale, even with 6
  // dB of gain.
  for (const char* part : {"1.00 s stereo 44100 Hz (16-bit PCM)", "peak in -", "dBFS, peak out -",
                           "max gain reduction ", "x realtime", "(f32)"})
    EXPECT_NE(r.Out.find(part), std::string::npos) << part << " in " << r.Out;
  EXPECT_TRUE(r.Err.empty()) << r.Err;
}

TEST_F(HostCommand, MonoAndEveryOutputFormat) {
  TAudio mono = Groove(0.5);
  TAudio m;
  m.Channels = 1;
  // Steps over interleaved pairs and keeps the left sample of each.
  for (size_t i = 0; i < mono.Samples.size(); i += 2) m.Samples.push_back(mono.Samples[i]);
  WriteAudio(L"mono.wav", m, TWavOutput::Pcm24);
  // Pairs the word given to --format with the encoding the reader must then find in the file.
  struct Case {
    const wchar_t* format;
    TWavEncoding enc;
  } cases[] = {{L"f32", TWavEncoding::Float32}, {L"s16", TWavEncoding::Pcm16}, {L"s24", TWavEncoding::Pcm24}};
  for (const auto& c : cases) {
    const std::wstring name = std::wstring(L"out-") + c.format + L".wav";
    const TRun r = Run({L"process", Path(L"mono.wav"), Path(name), L"--format", c.format, L"--set", L"Threshold=-20",
                        L"--set", L"ratio=4"});
    ASSERT_EQ(r.Code, 0u) << r.Err;
    TWavInfo info;
    const TAudio out = ReadAudio(name, &info);
    EXPECT_EQ(info.Encoding, c.enc);
    EXPECT_EQ(out.Channels, 1);
    EXPECT_EQ(out.Frames(), m.Frames());
    EXPECT_NE(r.Out.find("mono"), std::string::npos);
  }
}

// Reaches the same settings by three routes: readout units, raw integers, and the state saved by
// the first run. Raw threshold, ratio and attack count tenths, so -24 is -240, 6 is 60 and 2 ms is
// 20; release stays 120, and vintage/r is type 6. Gain (raw index 2) is left out of both lists and
// keeps its default.
TEST_F(HostCommand, SettingsRawValuesAndSavedStatesAgree) {
  WriteAudio(L"in.wav", Groove(1.0));
  ASSERT_EQ(Run({L"process", Path(L"in.wav"), Path(L"a.wav"), L"--set", L"Threshold=-24", L"--set", L"Ratio=6",
                 L"--set", L"Attack=2 ms", L"--set", L"Release=120", L"--set", L"Type=vintage/r", L"--save-state",
                 Path(L"a.state")})
                .Code,
            0u);
  ASSERT_EQ(Run({L"process", Path(L"in.wav"), Path(L"b.wav"), L"--raw", L"0=-240", L"--raw", L"1=60", L"--raw",
                 L"3=20", L"--raw", L"4=120", L"--raw", L"5=6"})
                .Code,
            0u);
  ASSERT_EQ(Run({L"process", Path(L"in.wav"), Path(L"c.wav"), L"--state", Path(L"a.state")}).Code, 0u);
  const std::string a = Slurp(Path(L"a.wav"));
  EXPECT_EQ(a, Slurp(Path(L"b.wav")));
  EXPECT_EQ(a, Slurp(Path(L"c.wav")));
  // Without this, three outputs that were all left unprocessed would pass as agreeing.
  EXPECT_NE(a, Slurp(Path(L"in.wav")));
  EXPECT_EQ(Slurp(Path(L"a.state")).size(), 32u);
  // Later settings win over the state.
  ASSERT_EQ(Run({L"process", Path(L"in.wav"), Path(L"d.wav"), L"--state", Path(L"a.state"), L"--set", L"Type=Hard"})
                .Code,
            0u);
  EXPECT_NE(a, Slurp(Path(L"d.wav")));
}

TEST_F(HostCommand, FailuresSayWhyAndLeaveNothingBehind) {
  WriteAudio(L"in.wav", Impulse(2, 1000, 10));
  std::vector<uint8_t> good;
  {
    std::string s = Slurp(Path(L"in.wav"));
    good.assign(s.begin(), s.end());
  }
  // Half the file still holds a complete header, so the reader gets as far as the data chunk
  // before it finds bytes missing.
  Write(L"truncated.wav", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
  std::vector<uint8_t> three = good;
  three[22] = 3;  // channels
  Write(L"three.wav", three);
  Write(L"text.wav", {'h', 'e', 'l', 'l', 'o'});
  Write(L"existing.wav", {'k', 'e', 'e', 'p'});
  // The exit code tells two kinds of failure apart: 1 when a file cannot be read or written, 2
  // when the command line itself is wrong. says is a fragment that stderr must contain.
  struct Case {
    const char* what;
    std::vector<std::wstring> args;
    DWORD code;
    const char* says;
  } cases[] = {
      {"missing input", {L"process", Path(L"none.wav"), Path(L"out.wav")}, 1, "none.wav"},
      {"truncated input", {L"process", Path(L"truncated.wav"), Path(L"out.wav")}, 1, "truncated data chunk"},
      {"three channels", {L"process", Path(L"three.wav"), Path(L"out.wav")}, 1, "3 channels"},
      {"not a WAV file", {L"process", Path(L"text.wav"), Path(L"out.wav")}, 1, "not a WAV file"},
      {"unknown parameter", {L"process", Path(L"in.wav"), Path(L"out.wav"), L"--set", L"Knee=3"}, 2, "unknown parameter"},
      {"out of range", {L"process", Path(L"in.wav"), Path(L"out.wav"), L"--set", L"Ratio=50"}, 2, "between 0.4 and 30.0"},
      {"not a number", {L"process", Path(L"in.wav"), Path(L"out.wav"), L"--set", L"Gain=loud"}, 2, "not a number"},
      {"unknown type", {L"process", Path(L"in.wav"), Path(L"out.wav"), L"--set", L"Type=Tube"}, 2, "Type must be"},
      {"bad raw", {L"process", Path(L"in.wav"), Path(L"out.wav"), L"--raw", L"9=1"}, 2, "--raw needs"},
      {"bad format", {L"process", Path(L"in.wav"), Path(L"out.wav"), L"--format", L"mp3"}, 2, "--format"},
      {"bad block", {L"process", Path(L"in.wav"), Path(L"out.wav"), L"--block", L"0"}, 2, "--block"},
      {"missing state", {L"process", Path(L"in.wav"), Path(L"out.wav"), L"--state", Path(L"none.state")}, 1,
       "none.state"},
      {"missing folder", {L"process", Path(L"in.wav"), Path(L"nowhere\\out.wav")}, 1, "out.wav"},
      {"failure keeps an existing output", {L"process", Path(L"truncated.wav"), Path(L"existing.wav")}, 1, "truncated"},
      {"one file only", {L"process", Path(L"in.wav")}, 2, "usage"},
  };
  for (const auto& c : cases) {
    const TRun r = Run(c.args);
    EXPECT_EQ(r.Code, c.code) << c.what << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.says), std::string::npos) << c.what << ": " << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << c.what << ": one line, " << r.Err;
    std::vector<std::wstring> files = Files();
    // Sorted so that the comparison does not depend on the order in which the folder is listed.
    std::sort(files.begin(), files.end());
    // These are the five files the test wrote itself. All cases share the folder, so a leftover
    // from one case also fails those after it; look at the first failure.
    EXPECT_EQ(files, (std::vector<std::wstring>{L"existing.wav", L"in.wav", L"text.wav", L"three.wav",
                                                L"truncated.wav"}))
        << c.what << ": no output and no temporary file";
  }
  // Checks the contents too, since the listing above would not notice an existing output that was
  // emptied or overwritten.
  EXPECT_EQ(Slurp(Path(L"existing.wav")), "keep");
  // A successful run replaces it.
  ASSERT_EQ(Run({L"process", Path(L"in.wav"), Path(L"existing.wav")}).Code, 0u);
  EXPECT_EQ(ReadAudio(L"existing.wav").Frames(), 1000u);
}

TEST_F(HostCommand, StateWritesAndShows) {
  ASSERT_EQ(Run({L"state", L"write", Path(L"s.state"), L"--set", L"Threshold=-12.5", L"--set", L"Type=Soft/R",
                 L"--latency", L"off"})
                .Code,
            0u);
  TRun r = Run({L"state", L"show", Path(L"s.state")});
  ASSERT_EQ(r.Code, 0u) << r.Err;
  for (const char* part : {"32 bytes, version 2", "Threshold  raw -125", "-12.5 dB", "Soft/R", "latency report: off"})
    EXPECT_NE(r.Out.find(part), std::string::npos) << part << " in " << r.Out;

  std::string bytes = Slurp(Path(L"s.state"));
  // Dropping the last 4 of the 32 bytes removes exactly the flags word and leaves the version and
  // the six parameters whole.
  Write(L"short.state", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 28));
  r = Run({L"state", L"show", Path(L"short.state")});
  EXPECT_NE(r.Out.find("no flags word"), std::string::npos) << r.Out;
  // Byte 0 is the low byte of the little-endian version, so 2 becomes 3.
  bytes[0] = 3;
  Write(L"newer.state", std::vector<uint8_t>(bytes.begin(), bytes.end()));
  r = Run({L"state", L"show", Path(L"newer.state")});
  EXPECT_NE(r.Out.find("ignores it"), std::string::npos) << r.Out;

  // Raw gain -7 is -0.7 dB. Only that parameter is given, so the threshold must still be the -125
  // of the base state.
  ASSERT_EQ(Run({L"state", L"write", Path(L"t.state"), L"--from", Path(L"s.state"), L"--raw", L"2=-7"}).Code, 0u);
  r = Run({L"state", L"show", Path(L"t.state")});
  EXPECT_NE(r.Out.find("-0.7 dB"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("raw -125"), std::string::npos) << "kept from the base state: " << r.Out;
  EXPECT_NE(Run({L"state", L"frobnicate"}).Code, 0u);
}

TEST_F(HostCommand, GenerateAndBench) {
  TRun r = Run({L"generate", Path(L"g.wav"), L"--seconds", L"1.5", L"--rate", L"48000"});
  ASSERT_EQ(r.Code, 0u) << r.Err;
  TWavInfo info;
  const TAudio g = ReadAudio(L"g.wav", &info);
  EXPECT_EQ(g.SampleRate, 48000);
  // 1.5 s at 48000 Hz is 72000 frames.
  EXPECT_EQ(g.Frames(), 72000u);
  // With no format given, generate writes 24-bit PCM, whereas process writes 32-bit float.
  EXPECT_EQ(info.Encoding, TWavEncoding::Pcm24);

  r = Run({L"bench", L"--seconds", L"1"});
  ASSERT_EQ(r.Code, 0u) << r.Err;
  // The block sizes are padded to a column, and the spaces are part of the match. Speeds differ
  // between machines, so only the labels and units are checked.
  for (const char* block : {"block    32:", "block    64:", "block   256:", "block  1024:", "block  4096:"})
    EXPECT_NE(r.Out.find(block), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("M frames/s"), std::string::npos);
  EXPECT_NE(r.Out.find("x realtime"), std::string::npos);
}

}  // namespace
