// The development host on long recordings: writes a 16-bit stereo file of an hour
// (and one of ten seconds) beside this program, puts each through `vantorhost process`
// and `vantorhost plot`, and prints the real-time factor and the peak memory the
// process measured itself. The files are deleted afterwards.
//
//   host_bench [--minutes N] [--quick]      (--quick: half a minute, for the test run)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/Signals.h"
#include "host/Wav.h"

namespace {

using namespace vantorhost;

// The folder of the running program with its trailing backslash, so file names can be appended
// directly and the current directory does not matter.
std::wstring Folder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p = path;
  return p.substr(0, p.find_last_of(L'\\') + 1);
}

std::string Narrow(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) out += static_cast<char>(c);
  return out;
}

// Ten seconds of the groove over and over: the material of a long recording in no time.
bool WriteLong(const std::wstring& path, double seconds) {
  const int32_t rate = 44100;
  // Static, so both calls share one generated groove. It is used as interleaved stereo, which
  // makes size() / 2 the number of frames.
  static const std::vector<float> minute = GenerateGroove(rate, 10.0);
  std::vector<uint8_t> bytes;
  std::string error;
  const uint64_t frames = static_cast<uint64_t>(seconds * rate);
  // The header goes out ahead of the samples, so the frame count must be final here; an hour is
  // 158,760,000 frames.
  if (!WavHeaderBytes({rate, 2, TWavOutput::Pcm16, frames}, bytes, error)) return false;
  std::ofstream f(Narrow(path), std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::vector<uint8_t> encoded;
  EncodeWavSamples(TWavOutput::Pcm16, minute.data(), minute.size(), encoded);
  for (uint64_t done = 0; done < frames;) {
    // The last lap is cut to what remains: 25 seconds are two laps of 441,000 frames and one of
    // 220,500. A frame takes 4 bytes, two channels of 16 bits.
    const uint64_t n = std::min<uint64_t>(frames - done, minute.size() / 2);
    f.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(n * 4));
    done += n;
  }
  // A failed open or write leaves the stream in a failed state, so one test at the end is enough.
  return static_cast<bool>(f);
}

// Ok means that the process started and returned 0. Wall is in seconds and includes starting the
// process.
struct TResult {
  bool Ok = false;
  double Wall = 0;
  std::string Out, Err;
};

// Runs the host to its end with both output streams sent to files, then reads them back. Files
// take whatever the child prints while this program only waits; an unread pipe would block the
// child once it filled up.
TResult Run(const std::wstring& args) {
  const std::wstring folder = Folder();
  std::wstring cmd = L"\"" + folder + L"..\\bin\\vantorhost.exe\" " + args;
  // The handles must be inheritable, and CreateProcessW must be told to inherit, or the child
  // could not write to them.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  const std::wstring outPath = folder + L"host-bench.out", errPath = folder + L"host-bench.err";
  HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command line, so it gets a writable copy with its own
  // terminating zero.
  std::vector<wchar_t> line(cmd.begin(), cmd.end());
  line.push_back(0);
  TResult r;
  LARGE_INTEGER f, t0, t1;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t0);
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    // Starts as a failure, so a failed query of the exit code does not pass for success.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    r.Ok = code == 0;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // The clock stops before the output is read back, which keeps that work out of Wall.
  QueryPerformanceCounter(&t1);
  CloseHandle(out);
  CloseHandle(err);
  r.Wall = static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(f.QuadPart);
  for (auto [path, text] : {std::pair{&outPath, &r.Out}, std::pair{&errPath, &r.Err}}) {
    std::ifstream in(Narrow(*path), std::ios::binary);
    text->assign(std::istreambuf_iterator<char>(in), {});
    DeleteFileW(path->c_str());
  }
  return r;
}

// Puts one recording through both commands and prints a line for each. If processing fails, the
// plot is not tried.
void Measure(const char* what, double seconds, const std::wstring& in, const std::wstring& out,
             const std::wstring& png) {
  const TResult p = Run(L"process \"" + in + L"\" \"" + out + L"\" --format s16 --set Threshold=-24 --set Ratio=6 "
                        L"--set Type=Medium/R --set Gain=6 --memory");
  // Deleted before the result is looked at, so a failed run leaves no output behind and the plot
  // does not run beside a second file of several hundred megabytes.
  DeleteFileW(out.c_str());
  if (!p.Ok) {
    std::printf("%s: process failed: %s", what, p.Err.c_str());
    return;
  }
  double ws = 0, committed = 0;
  // The report is looked for in the error stream; without it both figures stay 0.
  const size_t at = p.Err.find("peak memory: ");
  if (at != std::string::npos)
    std::sscanf(p.Err.c_str() + at, "peak memory: working set %lf MiB, committed %lf MiB", &ws, &committed);
  // Takes the number in front of the last "x realtime": from "85.3x realtime" it goes back to the
  // preceding space, and atof stops at the x. This is the host's own figure, while seconds / Wall
  // also covers starting up and file access.
  const size_t x = p.Out.rfind("x realtime");
  const size_t from = p.Out.rfind(' ', x == std::string::npos ? 0 : x - 1);
  const double render = x == std::string::npos ? 0 : std::atof(p.Out.c_str() + from + 1);
  std::printf("%-22s process: %7.1f s wall, %6.1fx real time (render alone %5.0fx), peak working set %6.1f MiB, "
              "committed %6.1f MiB\n",
              what, p.Wall, seconds / p.Wall, render, ws, committed);
  const TResult q = Run(L"plot \"" + png + L"\" --set Threshold=-24 --set Ratio=6 \"" + in + L"\"");
  DeleteFileW(png.c_str());
  if (q.Ok)
    std::printf("%-22s plot:    %7.1f s wall, %6.1fx real time\n", what, q.Wall, seconds / q.Wall);
  else
    std::printf("%s: plot failed: %s", what, q.Err.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = 60;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--quick") minutes = 0.5;
    if (std::string(argv[i]) == "--minutes" && i + 1 < argc) minutes = std::atof(argv[++i]);
  }
  const std::wstring dir = Folder();
  const std::wstring shortIn = dir + L"host-bench-short.wav", longIn = dir + L"host-bench-long.wav";
  std::printf("16-bit stereo 44100 Hz, -24 dB 6:1 Medium/R +6 dB, 16-bit output\n");
  // The long file is not begun when the short one fails. Both names are deleted either way, and
  // the exit code stays 0.
  if (!WriteLong(shortIn, 10) || !WriteLong(longIn, minutes * 60)) {
    std::printf("cannot write the material beside %s\n", Narrow(dir).c_str());
    DeleteFileW(shortIn.c_str());
    DeleteFileW(longIn.c_str());
    return 0;
  }
  Measure("10 s", 10, shortIn, dir + L"host-bench-out.wav", dir + L"host-bench.png");
  char what[48];
  // The size counts 4 bytes per frame: 60 minutes give "60.0 min (635 MB)".
  std::snprintf(what, sizeof what, "%.1f min (%.0f MB)", minutes, minutes * 60 * 44100 * 4 / 1e6);
  // Uses the same output names as the first measurement, which is possible because the two run one
  // after the other.
  Measure(what, minutes * 60, longIn, dir + L"host-bench-out.wav", dir + L"host-bench.png");
  DeleteFileW(shortIn.c_str());
  DeleteFileW(longIn.c_str());
  return 0;
}
