// Start-up cost of the plugin as a host pays it: loading the library and creating the
// first instance, in fresh processes, with the start of each unit broken down.
//
//   startup_bench [--runs N]     N fresh processes per figure (default 7), medians printed
//   startup_bench --child dll    one measurement through VantorPlug.dll (as a host loads it)
//   startup_bench --child units  one measurement with the units linked in: per-unit times
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/DevHost.h"
#include "plugin/TestPlug.h"
#include "vcl/SysInit.h"

namespace {

// The counter's zero point is arbitrary, so only differences between two calls mean anything. At
// 10,000,000 ticks a second, 25,000 ticks are 2.5 ms.
double NowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return 1000.0 * double(c.QuadPart) / double(f.QuadPart);
}

// Keeps the program's path up to its last separator and appends name, which may climb with "..".
// Without a separator find_last_of gives npos, npos + 1 wraps to 0, and name is returned alone.
std::wstring BesideMe(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p = path;
  return p.substr(0, p.find_last_of(L"\\/") + 1) + name;
}

using TCreate = vantor::TVantorPlug*(__stdcall*)(vantor::TVantorHost*, int32_t);

// Prints "name value" lines that the parent collects.
int ChildDll() {
  // Created before the first clock reading, so the host's own set-up is not counted; it also
  // outlives both instances.
  vantorhost::TDevHost host;
  const std::wstring dll = BesideMe(L"..\\bin\\VantorPlug.dll");
  double t0 = NowMs();
  HMODULE lib = LoadLibraryW(dll.c_str());
  double t1 = NowMs();
  if (!lib) {
    std::fprintf(stderr, "startup_bench: cannot load VantorPlug.dll\n");
    return 1;
  }
  auto create = reinterpret_cast<TCreate>(reinterpret_cast<void*>(GetProcAddress(lib, "CreatePlugInstance")));
  vantor::TVantorPlug* first = create(host.Object(), 1);
  double t2 = NowMs();
  // A second instance in the same process shows the cost without the one-time work that the first
  // one may trigger.
  vantor::TVantorPlug* second = create(host.Object(), 2);
  double t3 = NowMs();
  if (!first || !second) return 1;
  std::printf("load %.4f\nfirst %.4f\nlater %.4f\n", t1 - t0, t2 - t1, t3 - t2);
  // The instances must go before FreeLibrary, since their code is in the library.
  second->Ops->DestroyInstance(second);
  first->Ops->DestroyInstance(first);
  FreeLibrary(lib);
  return 0;
}

int ChildUnits() {
  vantorhost::TDevHost host;
  double t0 = NowMs();
  vcl::InitializeUnits();
  double t1 = NowMs();
  auto* first = new vantor::TTestPlug(host.Object(), 1);
  double t2 = NowMs();
  // Printed after the last clock reading, so that output does not disturb the figures. The "unit:"
  // prefix lets the parent tell units from totals.
  for (const auto& u : vcl::UnitStartTimes()) std::printf("unit:%s %.4f\n", u.Name, u.Milliseconds);
  std::printf("units %.4f\ninstance %.4f\n", t1 - t0, t2 - t1);
  first->Ops->DestroyInstance(first);
  return 0;
}

// Runs this program again with the arguments and collects its "name value" lines.
bool RunChild(const char* mode, std::vector<std::pair<std::string, double>>& out) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(self) + L"\" --child ";
  for (const char* c = mode; *c; ++c) cmd += wchar_t(*c);
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE rd, wr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) return false;
  // The child needs just the write end, so the read end is taken out of inheritance.
  SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = wr;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, hence the mutable cmd.data(). Handle
  // inheritance must be on for the child to get the pipe.
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(rd);
    CloseHandle(wr);
    return false;
  }
  // While the parent holds a write end the pipe never reports its end, and the read loop below
  // would hang after the child exits.
  CloseHandle(wr);
  std::string text;
  char buf[4096];
  DWORD got;
  while (ReadFile(rd, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
  CloseHandle(rd);
  // Waiting comes after reading: a child blocked on a full pipe would otherwise never finish.
  WaitForSingleObject(pi.hProcess, INFINITE);
  // Starts as failure, so a failed exit code query is not taken for success.
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // Splits at the last space, so names may contain spaces. "load 12.5000" gives "load" and 12.5;
    // atof stops at a trailing carriage return, and lines without a space are skipped.
    size_t sp = line.rfind(' ');
    if (sp != std::string::npos) out.emplace_back(line.substr(0, sp), std::atof(line.c_str() + sp + 1));
    pos = end + 1;
  }
  return code == 0;
}

// Takes a copy because it sorts. An even count gives the upper middle value: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Tested first, so a child measures and exits instead of starting children of its own.
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
    if (std::strcmp(argv[2], "dll") == 0) return ChildDll();
    if (std::strcmp(argv[2], "units") == 0) return ChildUnits();
    return 2;
  }
  int runs = 7;
  // atoi gives 0 for text that is no number, which max raises to one run.
  if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) runs = std::max(1, std::atoi(argv[2]));

  for (const char* mode : {"dll", "units"}) {
    // Keeps the names in the order the child printed them; the map alone would list them
    // alphabetically.
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> values;
    for (int r = 0; r < runs; ++r) {
      std::vector<std::pair<std::string, double>> out;
      if (!RunChild(mode, out)) {
        std::fprintf(stderr, "startup_bench: the %s measurement failed\n", mode);
        return 1;
      }
      for (auto& [name, v] : out) {
        // Must precede the next line, where operator[] creates the entry.
        if (!values.count(name)) order.push_back(name);
        values[name].push_back(v);
      }
    }
    std::printf(std::strcmp(mode, "dll") == 0
                    ? "Through VantorPlug.dll, fresh process each (median of %d, ms):\n"
                    : "Units linked in, fresh process each (median of %d, ms):\n",
                runs);
    for (const auto& name : order) {
      const std::string shown = name.rfind("unit:", 0) == 0 ? "  unit " + name.substr(5) : name;
      std::printf("  %-34s %9.3f\n", shown.c_str(), Median(values[name]));
    }
  }
  if (runs >= 1) {
    std::printf("(load + first instance is what a host pays for each plugin it scans)\n");
  }
  return 0;
}
