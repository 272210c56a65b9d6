// The LV2 bundle as real hosts see it, through the tools they are built on: lv2ls and
// lv2info list it and its ports, lv2apply processes a WAV file, and its output equals
// what the development host makes from the same file through the Windows library
// (lv2apply does not compensate latency: its output is 64 frames later).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/Signals.h"
#include "host/Wav.h"

namespace {

// The quotes make the shell take the text as one word with nothing expanded in it. The text itself
// must hold no single quote, since that would end the quoting early.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command; stdout and stderr together, and the exit status.
struct TRun {
  // Stays -1 when popen fails, so a check for 0 can't pass on a command that was never started.
  int Status = -1;
  std::string Out;
};
TRun Shell(const std::string& cmd) {
  TRun r;
  // Standard input is /dev/null, so a tool that tries to read gets end of file instead of hanging
  // the test. The redirections are pasted onto the end of the text and so bind to its last
  // command; callers pass a single command.
  FILE* p = popen((cmd + " 2>&1 </dev/null").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  // The pipe is drained to end of file before pclose; a child with more output than the pipe holds
  // would otherwise block and never exit.
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  // This is the raw wait status, not the exit code: an exit code of 1 shows up here as 256. Zero
  // still means a normal exit with code 0.
  r.Status = pclose(p);
  return r;
}

// An assignment to put in front of a command, hence the space at the end. Setting LV2_PATH
// replaces the default search path, so the system directory is added back for the bundles
// installed there.
std::string Lv2Env() { return "LV2_PATH=" + Quote(std::string(VANTOR_LV2_PATH) + ":/usr/lib/lv2") + " "; }

// Goes into the command lines unquoted, which works because it has no character special to the
// shell.
constexpr const char* kUri = "urn:corvane:vantor-compressor";

// A file that could not be opened leaves the stream in a failed state, the write then does
// nothing, and the result is false.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

bool ReadAudio(const std::string& path, vantorhost::TAudio& audio, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  // Stream buffer iterators copy the raw bytes; formatted extraction would drop those that look
  // like white space.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
  // A missing file and an empty one both end here, with audio left untouched.
  if (bytes.empty()) {
    error = "no file " + path;
    return false;
  }
  return vantorhost::ReadWav(bytes.data(), bytes.size(), audio, error);
}

class Lv2Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/vantor-lv2-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  // Runs even after a failed SetUp; dir_ is then still empty, and the quotes keep it an argument
  // that names nothing.
  void TearDown() override { Shell("rm -rf " + Quote(dir_)); }
  std::string dir_;
};

TEST_F(Lv2Tools, ListAndDescribeTheBundleAndItsPorts) {
  const TRun ls = Shell(Lv2Env() + Quote(VANTOR_LV2LS));
  ASSERT_EQ(ls.Status, 0) << ls.Out;
  EXPECT_NE(ls.Out.find(kUri), std::string::npos) << ls.Out;

  const TRun info = Shell(Lv2Env() + Quote(VANTOR_LV2INFO) + " " + kUri);
  ASSERT_EQ(info.Status, 0) << info.Out;
  const std::string& o = info.Out;
  // These are pieces of lv2info's own output, column spacing included, so the blanks in them
  // count. Port 10 is the last row of the table below.
  for (const char* line : {"Name:              Vantor Compressor", "Class:             Compressor Plugin",
                           "Has latency:       yes, reported by port 10", "http://lv2plug.in/ns/ext/state#interface"})
    EXPECT_NE(o.find(line), std::string::npos) << line << "\n" << o;

  // Each port's block of lines, from its heading to the next one.
  auto block = [&](int index) {
    // The colon is part of the search: without it, looking for port 1 would also match the heading
    // of port 10.
    const std::string head = "\tPort " + std::to_string(index) + ":";
    const size_t at = o.find(head);
    if (at == std::string::npos) return std::string();
    // Searching from behind the heading keeps it from finding itself. The last port has no
    // successor, and its block runs to the end of the output.
    const size_t next = o.find("\tPort ", at + head.size());
    return o.substr(at, next == std::string::npos ? std::string::npos : next - at);
  };
  // Each entry of lines must occur somewhere in the port's block, in any order. Limits are in real
  // units, where the knob table counts most knobs in tenths: a threshold of -600 there is
  // -60.000000 here, while release is 1 to 4000 in both.
  struct Port {
    int index;
    const char* symbol;
    const char* kind;
    std::vector<std::string> lines;
  } ports[] = {
      {0, "in_l", "AudioPort", {"InputPort"}},
      {1, "in_r", "AudioPort", {"InputPort"}},
      {2, "out_l", "AudioPort", {"OutputPort"}},
      {3, "out_r", "AudioPort", {"OutputPort"}},
      {4, "threshold", "ControlPort", {"Minimum:     -60.000000", "Maximum:     0.000000", "Default:     0.000000"}},
      {5, "ratio", "ControlPort", {"Minimum:     0.400000", "Maximum:     30.000000", "Default:     1.000000"}},
      {6, "gain", "ControlPort", {"Minimum:     -30.000000", "Maximum:     30.000000", "Default:     0.000000"}},
      {7, "attack", "ControlPort", {"Minimum:     0.000000", "Maximum:     400.000000", "Default:     15.000000"}},
      {8, "release", "ControlPort",
       {"Minimum:     1.000000", "Maximum:     4000.000000", "Default:     200.000000", "lv2core#integer"}},
      {9, "type", "ControlPort",
       {"Minimum:     0.000000", "Maximum:     7.000000", "lv2core#enumeration", "0 = \"Hard\"", "1 = \"Medium\"",
        "2 = \"Vintage\"", "3 = \"Soft\"", "4 = \"Hard/R\"", "5 = \"Medium/R\"", "6 = \"Vintage/R\"",
        "7 = \"Soft/R\""}},
      {10, "latency", "ControlPort", {"OutputPort", "lv2core#reportsLatency", "Maximum:     64.000000"}},
  };
  for (const Port& p : ports) {
    const std::string b = block(p.index);
    ASSERT_FALSE(b.empty()) << "port " << p.index << "\n" << o;
    EXPECT_NE(b.find(std::string("Symbol:      ") + p.symbol), std::string::npos) << b;
    EXPECT_NE(b.find(std::string("lv2core#") + p.kind), std::string::npos) << b;
    for (const std::string& line : p.lines) EXPECT_NE(b.find(line), std::string::npos) << line << "\n" << b;
  }
  // Indexes 0 to 10 were all found by the loop, so a missing 11 closes the count.
  EXPECT_TRUE(block(11).empty()) << "eleven ports";
}

// One generated WAV file takes two routes, lv2apply with the bundle and vantorhost.exe under Wine
// with the library, and each case then compares the two results sample by sample.
TEST_F(Lv2Tools, ApplyGivesWhatTheDevelopmentHostGivesThroughTheLibrary) {
  const std::string host = std::string(VANTOR_WINDOWS_BIN_DIR) + "/vantorhost.exe";
  // Wine only has to read the program, so readable is enough and the execute bit is not asked for.
  if (access(host.c_str(), R_OK) != 0) GTEST_SKIP() << "no Windows build at " << host;

  // Float samples in, so that lv2apply (which writes the input's format) writes floats.
  vantorhost::TAudio in;
  in.SampleRate = 48000;
  in.Samples = vantorhost::GenerateGroove(in.SampleRate, 2.0);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(vantorhost::WriteWav(in, vantorhost::TWavOutput::Float32, bytes, error)) << error;
  const std::string inPath = dir_ + "/in.wav";
  ASSERT_TRUE(WriteFile(inPath, bytes));

  // The same parameter under the port symbol for lv2apply and the knob name for vantorhost. The
  // value stays text, so both tools parse identical digits.
  struct Setting {
    const char* symbol;
    const char* name;
    const char* value;
  };
  struct Case {
    const char* what;
    std::vector<Setting> settings;
  } cases[] = {
      {"the defaults", {}},
      {"Medium/R with the guard at work",
       {{"threshold", "Threshold", "-20"}, {"ratio", "Ratio", "4"}, {"gain", "Gain", "6"},
        {"attack", "Attack", "5"}, {"release", "Release", "150"}, {"type", "Type", "5"}}},
      {"Vintage/R, fast and deep",
       {{"threshold", "Threshold", "-32.5"}, {"ratio", "Ratio", "12"}, {"gain", "Gain", "14"},
        {"attack", "Attack", "0.3"}, {"release", "Release", "40"}, {"type", "Type", "6"}}},
      {"Soft, upward below 1 : 1", {{"threshold", "Threshold", "-40"}, {"ratio", "Ratio", "0.5"}, {"type", "Type", "3"}}},
  };
  // Wine maps drive Z: to the root of the Unix file system: /tmp/a/in.wav becomes
  // Z:\\tmp\\a\\in.wav, with single backslashes.
  auto winPath = [](std::string p) {
    for (char& c : p)
      if (c == '/') c = '\\';
    return "Z:" + p;
  };
  int n = 0;
  for (const Case& k : cases) {
    // Numbered names give each case its own files, so a tool that wrote nothing can't be hidden by
    // the output of the case before.
    const std::string lv2Out = dir_ + "/lv2-" + std::to_string(n) + ".wav";
    const std::string dllOut = dir_ + "/dll-" + std::to_string(n) + ".wav";
    ++n;
    std::string apply = Lv2Env() + Quote(VANTOR_LV2APPLY) + " -i " + Quote(inPath) + " -o " + Quote(lv2Out);
    // The whole script is one single-quoted argument, so the paths inside it use double quotes,
    // where a backslash before a letter stays as it is. The environment script is sourced, not
    // run, so that its settings reach wine in the same shell.
    std::string process = "bash -c " + Quote(". " + std::string(VANTOR_SOURCE_DIR) + "/tools/wine-env.sh && wine \"" +
                                             host + "\" process \"" + winPath(inPath) + "\" \"" + winPath(dllOut) + "\"");
    std::string sets;
    for (const Setting& s : k.settings) {
      apply += std::string(" -c ") + s.symbol + " " + s.value;
      sets += std::string(" --set ") + s.name + "=" + s.value;
    }
    // The last character of process is the closing single quote. Inserting before it keeps the
    // options inside the script; behind it they would become arguments of bash and never reach
    // vantorhost.
    process.insert(process.size() - 1, sets);
    const TRun a = Shell(apply + " " + kUri);
    ASSERT_EQ(a.Status, 0) << k.what << ": " << apply << "\n" << a.Out;
    const TRun p = Shell(process);
    ASSERT_EQ(p.Status, 0) << k.what << ": " << process << "\n" << p.Out;

    vantorhost::TAudio lv2, dll;
    ASSERT_TRUE(ReadAudio(lv2Out, lv2, error)) << k.what << ": " << error;
    ASSERT_TRUE(ReadAudio(dllOut, dll, error)) << k.what << ": " << error;
    // The sample arithmetic below counts two interleaved channels per frame, so anything but
    // stereo has to stop the case here.
    ASSERT_EQ(lv2.Channels, 2);
    ASSERT_EQ(dll.Channels, 2);
    EXPECT_EQ(lv2.SampleRate, in.SampleRate);
    EXPECT_EQ(dll.SampleRate, in.SampleRate);
    ASSERT_EQ(lv2.Frames(), in.Frames()) << k.what;
    ASSERT_EQ(dll.Frames(), in.Frames()) << k.what;
    // The delay of 64 frames is 128 interleaved samples, and they must be exactly zero, not merely
    // quiet.
    for (size_t i = 0; i < 2 * 64; ++i) ASSERT_EQ(lv2.Samples[i], 0.0f) << k.what << ": the latency, sample " << i;
    size_t differ = 0, first = 0;
    double energy = 0, change = 0;
    // Sample i of the library's output pairs with sample i + 128 of lv2apply's. The bound keeps
    // both indexes in range; the library's last 64 frames have no partner, because both files are
    // as long as the input.
    for (size_t i = 0; i + 2 * 64 < lv2.Samples.size(); ++i) {
      const float x = lv2.Samples[i + 2 * 64], y = dll.Samples[i];
      // The count only moves when the samples differ, so its old value is 0 just once and first
      // keeps the index of the first mismatch.
      if (x != y && differ++ == 0) first = i;
      // Two silent files would also be equal; the energy rules that out, and the change against
      // the input rules out audio that merely passed through.
      energy += static_cast<double>(y) * y;
      change += std::abs(static_cast<double>(y) - in.Samples[i]);
    }
    EXPECT_EQ(differ, 0u) << k.what << ": first at sample " << first << " (" << lv2.Samples[first + 128] << " vs "
                          << dll.Samples[first] << ")";
    EXPECT_GT(energy, 1.0) << k.what << ": sound came out";
    // The defaults, 1 : 1 with 0 dB of gain, give the compressor nothing to do, so no change is
    // demanded of them.
    if (!k.settings.empty()) EXPECT_GT(change, 1.0) << k.what << ": the compressor worked on it";
  }
}

}  // namespace
