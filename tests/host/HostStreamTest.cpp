// The development host's process command streaming files through the plugin: its
// output compared sample for sample with a whole-buffer render of the same input,
// its memory the same for seconds and minutes, its progress line, and failures of
// any kind ending in one line.
#include <gtest/gtest.h>

#include <windows.h>
#include <io.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/Commands.h"
#include "host/HostAudio.h"
#include "host/Session.h"
#include "host/Signals.h"
#include "host/Wav.h"
#include "tests/host/HostRun.h"

using namespace vantorhost;
using vantorhost::testing::HostRun;
using vantorhost::testing::LastUpdate;
using vantorhost::testing::Slurp;
using vantorhost::testing::Spit;
using vantorhost::testing::BinDir;
using vantorhost::testing::TRun;

using HostStream = HostRun;

namespace {

// The whole-buffer way: the file read whole, rendered whole, written whole.
std::vector<uint8_t> ReferenceProcess(const std::vector<uint8_t>& file, const std::vector<std::string>& settings,
                                      TWavOutput format, int32_t block, bool compensate) {
  TAudio input;
  std::string error;
  EXPECT_TRUE(ReadWav(file.data(), file.size(), input, error)) << error;
  TOptions options;
  options.PluginPath = BinDir() + L"\\VantorPlug.dll";
  TSession session;
  EXPECT_TRUE(session.Open(options));
  TPlugCalls* plug = session.Create(1);
  // The empty result makes the caller's size comparison fail.
  if (!plug) return {};
  for (const std::string& text : settings) {
    TSetting s;
    EXPECT_TRUE(ParseSet(*plug, text, s, error)) << error;
    Apply(*plug, s);
  }
  plug->Command(4, 0, input.SampleRate);
  plug->Command(2, 0, 0);
  // Read once the settings and the sample rate have reached the plugin, so that RenderStereo gets
  // the latency for this configuration.
  const int32_t latency = session.Host.Latency[1];
  const size_t frames = input.Frames();
  std::vector<float> stereo(frames * 2), rendered;
  // The plugin is fed interleaved stereo: a mono sample goes to both sides, and a stereo frame is
  // copied as it is.
  for (size_t f = 0; f < frames; ++f) {
    stereo[2 * f] = input.Samples[f * input.Channels];
    stereo[2 * f + 1] = input.Samples[f * input.Channels + (input.Channels > 1 ? 1 : 0)];
  }
  RenderStereo(*plug, stereo, block, latency, compensate, rendered);
  TAudio output;
  output.SampleRate = input.SampleRate;
  output.Channels = input.Channels;
  // Mono output keeps the left side only. The input must have one or two channels, since rendered
  // holds two samples per frame.
  for (size_t f = 0; f < frames; ++f)
    for (int32_t c = 0; c < input.Channels; ++c) output.Samples.push_back(rendered[2 * f + c]);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(WriteWav(output, format, bytes, error)) << error;
  return bytes;
}

// The same file in an RF64 container: a ds64 chunk in front, the data size moved there.
std::vector<uint8_t> AsRf64(const std::vector<uint8_t>& riff) {
  // Parsed only to learn where the sample data starts and how long it is; the chunks themselves
  // are copied unchanged.
  TMemorySource source(riff.data(), riff.size());
  TWavLayout layout;
  std::string error;
  EXPECT_TRUE(ParseWavHeader(source, layout, error)) << error;
  const uint64_t dataBytes = layout.Frames * layout.BlockAlign;
  // The 32-bit RIFF size is filled with FF to send readers to ds64, whose 28 bytes are three
  // 64-bit numbers and a 32-bit table count.
  std::vector<uint8_t> v = {'R', 'F', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E', 'd', 's', '6', '4', 28, 0, 0, 0};
  // The new chunk adds 36 bytes (8 of chunk header, 28 of content), and a RIFF size leaves out the
  // file's first 8. The numbers are written low byte first.
  for (uint64_t x : {uint64_t{riff.size() + 36 - 8}, dataBytes, layout.Frames})
    for (int i = 0; i < 8; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
  for (int i = 0; i < 4; ++i) v.push_back(0);
  // The first 12 bytes of the original (RIFF, size, WAVE) are dropped because the new start
  // replaces them.
  v.insert(v.end(), riff.begin() + 12, riff.end());
  // The data chunk's size field is the four bytes just before the samples. With a 44-byte header
  // and 100 data bytes, v has 180 bytes and the field is at 180 - 100 - 4 = 76, which is the old
  // 40 plus 36.
  const size_t sizeField = v.size() - (riff.size() - layout.DataOffset) - 4;
  for (int i = 0; i < 4; ++i) v[sizeField + i] = 0xFF;
  return v;
}

TEST_F(HostStream, OutputEqualsAWholeBufferRender) {
  // The lengths and blocks are picked for their edges. 1001 frames in blocks of 100 leave a last
  // block of one frame; 40001 mono frames of 24 bits make 120003 data bytes, an odd count; 100000
  // frames in blocks of 65536 leave 34464.
  struct Case {
    const char* what;
    size_t frames;
    int32_t channels;
    TWavOutput in, out;
    int32_t block;
    bool compensate;
    bool rf64;
  } cases[] = {
      {"empty", 0, 2, TWavOutput::Pcm16, TWavOutput::Float32, 512, true, false},
      {"one frame", 1, 2, TWavOutput::Float32, TWavOutput::Float32, 512, true, false},
      {"shorter than the latency", 63, 2, TWavOutput::Pcm24, TWavOutput::Pcm16, 512, true, false},
      {"the latency", 64, 1, TWavOutput::Pcm16, TWavOutput::Pcm24, 32, true, false},
      {"latency kept, odd blocks", 1001, 2, TWavOutput::Float32, TWavOutput::Pcm16, 100, false, false},
      {"frame by frame", 700, 2, TWavOutput::Pcm16, TWavOutput::Float32, 1, true, false},
      {"across read pieces", 32768 * 2 + 77, 2, TWavOutput::Pcm24, TWavOutput::Float32, 1000, true, false},
      {"mono across pieces, odd output bytes", 40001, 1, TWavOutput::Float32, TWavOutput::Pcm24, 4096, true, false},
      {"long blocks", 100000, 2, TWavOutput::Pcm16, TWavOutput::Pcm16, 65536, true, false},
      {"RF64 in", 20000, 2, TWavOutput::Pcm24, TWavOutput::Float32, 512, true, true},
  };
  const std::vector<std::string> settings = {"Threshold=-26", "Ratio=5", "Attack=1", "Release=80", "Type=Medium/R",
                                             "Gain=9"};
  // The same settings go to the command line here and to ReferenceProcess below, so a difference
  // in the output comes from the way of rendering.
  std::vector<std::wstring> args0 = {L"process", Path(L"in.wav"), Path(L"out.wav")};
  for (const auto& s : settings) args0.insert(args0.end(), {L"--set", Widen(s)});
  for (const auto& c : cases) {
    // The added 1e-9 seconds is far less than a frame (0.00004 of one). It guards against a
    // rounded quotient yielding one frame too few, which the loop below would then read past.
    const std::vector<float> groove = GenerateGroove(44100, static_cast<double>(c.frames) / 44100 + 1e-9);
    TAudio a;
    a.Channels = c.channels;
    for (size_t f = 0; f < c.frames; ++f)
      for (int32_t ch = 0; ch < c.channels; ++ch) a.Samples.push_back(groove[2 * f + ch] * 1.3f);
    ASSERT_EQ(a.Frames(), c.frames) << c.what;
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(WriteWav(a, c.in, file, error)) << error;
    // Only the command gets the RF64 form; the reference still reads the plain file, so both
    // containers must lead to the same output.
    Spit(Path(L"in.wav"), c.rf64 ? AsRf64(file) : file);
    std::vector<std::wstring> args = args0;
    args.insert(args.end(), {L"--format", Widen(WavOutputName(c.out)), L"--block", std::to_wstring(c.block)});
    if (!c.compensate) args.push_back(L"--no-latency-compensation");
    const TRun r = Run(args);
    ASSERT_EQ(r.Code, 0u) << c.what << ": " << r.Err;
    const std::string got = Slurp(Path(L"out.wav"));
    const std::vector<uint8_t> want = ReferenceProcess(file, settings, c.out, c.block, c.compensate);
    // Has to stop the test on a mismatch, because the search below indexes got by the size of
    // want.
    ASSERT_EQ(got.size(), want.size()) << c.what;
    // Reports the position of the first difference instead of dumping two whole files; it equals
    // the size when the files agree.
    size_t firstDiff = 0;
    while (firstDiff < want.size() && static_cast<uint8_t>(got[firstDiff]) == want[firstDiff]) ++firstDiff;
    EXPECT_EQ(firstDiff, want.size()) << c.what << ": first differing byte";
  }
}

TEST_F(HostStream, OutputMayReplaceItsOwnInput) {
  // The returned bytes are the only copy of the input left once the command has written over
  // song.wav.
  const std::vector<uint8_t> file = WriteGroove(L"song.wav", 1.5, TWavOutput::Pcm16);
  const std::vector<std::string> settings = {"Threshold=-30", "Ratio=4"};
  const TRun r = Run({L"process", Path(L"song.wav"), Path(L"song.wav"), L"--set", L"Threshold=-30", L"--set",
                      L"Ratio=4", L"--format", L"s16"});
  ASSERT_EQ(r.Code, 0u) << r.Err;
  const std::string got = Slurp(Path(L"song.wav"));
  // The command line names neither a block size nor latency compensation, so 512 and true here
  // must match the command's defaults.
  const std::vector<uint8_t> want = ReferenceProcess(file, settings, TWavOutput::Pcm16, 512, true);
  EXPECT_TRUE(got == std::string(want.begin(), want.end())) << "the processed sound replaced the input";
  // No temporary file may stay in the folder beside the result.
  EXPECT_EQ(Files(), std::vector<std::wstring>{L"song.wav"});
}

// Peak working set and committed memory from the --memory line, in MiB.
bool ParseMemory(const std::string& err, double& workingSet, double& committed) {
  // The line is searched for because other text may come before it. Both numbers have to parse; on
  // false the two outputs may be unset and must not be used.
  const size_t at = err.find("peak memory: working set ");
  return at != std::string::npos &&
         std::sscanf(err.c_str() + at, "peak memory: working set %lf MiB, committed %lf MiB", &workingSet,
                     &committed) == 2;
}

TEST_F(HostStream, PeakMemoryIsTheSameForSecondsAndMinutes) {
  // Three minutes of 16-bit stereo (32 MiB), a second of the groove over and over.
  TAudio second;
  second.Samples = GenerateGroove(44100, 1.0);
  std::vector<uint8_t> piece;
  EncodeWavSamples(TWavOutput::Pcm16, second.Samples.data(), second.Samples.size(), piece);
  const uint64_t seconds = 180;
  std::vector<uint8_t> header;
  std::string error;
  // The header states the full length in advance, so the file can be written one second at a time:
  // 176400 bytes, 180 times.
  ASSERT_TRUE(WavHeaderBytes({44100, 2, TWavOutput::Pcm16, seconds * 44100}, header, error));
  {
    // The block closes the stream, so everything is on disk before the child process opens the
    // file.
    std::ofstream f(Narrow(Path(L"long.wav")), std::ios::binary);
    f.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    for (uint64_t s = 0; s < seconds; ++s)
      f.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
  }
  ASSERT_TRUE(WavHeaderBytes({44100, 2, TWavOutput::Pcm16, 5 * 44100}, header, error));
  {
    std::ofstream f(Narrow(Path(L"short.wav")), std::ios::binary);
    f.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    for (int s = 0; s < 5; ++s)
      f.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
  }
  double ws[2], committed[2];
  const wchar_t* names[2] = {L"short", L"long"};
  for (int i = 0; i < 2; ++i) {
    const std::wstring name = names[i];
    const TRun r = Run({L"process", Path(name + L".wav"), Path(name + L"-out.wav"), L"--format", L"f32",
                        L"--set", L"Ratio=4", L"--set", L"Threshold=-20", L"--memory"});
    ASSERT_EQ(r.Code, 0u) << r.Err;
    ASSERT_TRUE(ParseMemory(r.Err, ws[i], committed[i])) << r.Err;
    std::printf("%ls: peak working set %.1f MiB, committed %.1f MiB\n", names[i], ws[i], committed[i]);
  }
  // The output of the long file is complete: twice the input's bytes of data (f32).
  const uint64_t outData = seconds * 44100 * 8;
  WIN32_FILE_ATTRIBUTE_DATA attr;
  ASSERT_TRUE(GetFileAttributesExW(Path(L"long-out.wav").c_str(), GetFileExInfoStandard, &attr));
  // 180 * 44100 * 8 is 63504000 bytes of samples; the other 58 are what the float file holds
  // besides them. The size comes in two 32-bit halves.
  EXPECT_EQ((static_cast<uint64_t>(attr.nFileSizeHigh) << 32) | attr.nFileSizeLow, outData + 58);
  // Holding the long file in memory even once would take 32 MiB more.
  EXPECT_LT(std::fabs(ws[1] - ws[0]), 4.0);
  EXPECT_LT(std::fabs(committed[1] - committed[0]), 4.0);
  // The differences alone would accept two runs that are equally large, so the long one also has a
  // fixed ceiling.
  EXPECT_LT(committed[1], 128.0);
}

TEST_F(HostStream, ProgressLineWhenAskedAndOutOfTheWayOfErrors) {
  WriteGroove(L"in.wav", 2.0, TWavOutput::Pcm16);

  TRun r = Run({L"process", Path(L"in.wav"), Path(L"out.wav"), L"--progress"});
  ASSERT_EQ(r.Code, 0u) << r.Err;
  // rfind with position 0 tests for a prefix. The prefix stops within the time, so the digits
  // after it may vary.
  EXPECT_EQ(r.Err.rfind("\rprocessing   0%  0:0", 0), 0u) << r.Err;
  ASSERT_GE(r.Err.size(), 2u);
  EXPECT_EQ(r.Err.back(), '\n') << "a forced line ends with a line break";
  const std::string last = LastUpdate(r.Err);
  EXPECT_EQ(last.rfind("processing 100%  0:", 0), 0u) << last;
  // Updates overwrite each other with carriage returns, so however many there are, only the final
  // line break is counted.
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1) << "the summary alone on standard output: " << r.Out;

  // Not asked for and not on a terminal: nothing.
  r = Run({L"process", Path(L"in.wav"), Path(L"out2.wav")});
  ASSERT_EQ(r.Code, 0u);
  EXPECT_EQ(r.Err, "");

  // A failure after the rendering erases the line before it speaks, and leaves nothing.
  r = Run({L"process", Path(L"in.wav"), Path(L"out3.wav"), L"--progress", L"--save-state",
           Path(L"nowhere\\x.state")});
  EXPECT_EQ(r.Code, 1u);
  // What follows the last carriage return is what a terminal would show at the end: the error and
  // not the progress text.
  const std::string tail = LastUpdate(r.Err);
  EXPECT_EQ(tail.rfind("vantorhost: ", 0), 0u) << r.Err;
  EXPECT_NE(tail.find("x.state"), std::string::npos) << r.Err;
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  std::vector<std::wstring> files = Files();
  // FindFirstFileW promises no order, so the names are sorted before comparing. out3.wav must be
  // missing, as its command failed.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::wstring>{L"in.wav", L"out.wav", L"out2.wav"}));
}

// What a guarded command writes on standard error, and its exit code.
std::pair<int, std::string> Guarded(int (*run)(TOptions&)) {
  // Text already buffered must go to the real standard error, not into the capture.
  std::fflush(stderr);
  wchar_t tmp[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  GetTempFileNameW(tmp, L"vgd", 0, name);
  FILE* capture = _wfopen(name, L"w+b");
  // The duplicate keeps the original target alive while descriptor and file are swapped, so it can
  // be put back below.
  const int saved = _dup(_fileno(stderr));
  _dup2(_fileno(capture), _fileno(stderr));
  TOptions options;
  const int code = RunGuarded(run, options);
  // Flushed before the descriptor is restored; otherwise buffered text from the command would miss
  // the capture file.
  std::fflush(stderr);
  _dup2(saved, _fileno(stderr));
  _close(saved);
  // This closes the last descriptor on the file, which has to happen before it can be deleted.
  std::fclose(capture);
  std::string text = Slurp(name);
  DeleteFileW(name);
  return {code, text};
}

TEST(HostGuard, WhatACommandThrowsEndsInOneLine) {
  struct Case {
    const char* what;
    int (*run)(TOptions&);
    int code;
    const char* says;
  } cases[] = {
      {"allocation failure",
       [](TOptions&) {
         // At 256 MiB each, fewer than 16 blocks fit in 4 GiB, so the loop soon throws. Unwinding
         // destroys hog before a handler runs, which gives the memory back in time for the
         // message.
         std::vector<std::vector<char>> hog;
         for (;;) hog.emplace_back(size_t{256} << 20);  // until the 32-bit address space is full
         return 0;
       },
       kExitFailure, "vantorhost: out of memory\n"},
      {"an exception with a text", [](TOptions&) -> int { throw std::runtime_error("the disk is on fire"); },
       kExitFailure, "vantorhost: internal error: the disk is on fire\n"},
      {"anything else", [](TOptions&) -> int { throw 42; }, kExitFailure,
       "vantorhost: internal error: an unknown exception\n"},
      {"a normal return", [](TOptions&) -> int { return kExitUsage; }, kExitUsage, ""},
  };
  // The last case throws nothing: its exit code must come through unchanged, with nothing on
  // standard error.
  for (const auto& c : cases) {
    const auto [code, text] = Guarded(c.run);
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(text, c.says) << c.what;
  }
}

}  // namespace
