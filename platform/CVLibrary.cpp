#include "platform/CVLibrary.h"

#include <vector>

#include "vcl/SysInit.h"

namespace vantor {

const wchar_t* const SharedPathsKey = L"Software\\Corvane\\Shared\\Paths";

namespace {

struct TSharedPaths {
  bool Computed = false;
  String EngineLibrary, Engine, Shared, Host;
};

TSharedPaths& Paths() {
  static TSharedPaths paths;
  return paths;
}

bool IsDelimiter(wchar_t c) { return c == L'\\' || c == L'/'; }

String WithDelimiter(String path) {
  if (!path.empty() && !IsDelimiter(path.back())) path += L'\\';
  return path;
}

// The folder part of a path, with its trailing delimiter ("" when there is none).
String FolderOf(const String& path) {
  size_t i = path.find_last_of(L"\\/:");
  return i == String::npos ? String() : path.substr(0, i + 1);
}

String FileNameOf(const String& path) {
  size_t i = path.find_last_of(L"\\/:");
  return i == String::npos ? path : path.substr(i + 1);
}

bool HasExtension(const String& path) {
  String name = FileNameOf(path);
  size_t dot = name.find_last_of(L'.');
  return dot != String::npos && dot + 1 < name.size();
}

bool FileExists(const String& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A text value of the key under one root; empty when absent or of another type.
String ReadText(HKEY root, const wchar_t* name) {
  HKEY key;
  if (RegOpenKeyExW(root, SharedPathsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  String out;
  DWORD type = 0, bytes = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && bytes >= sizeof(wchar_t)) {
    std::vector<wchar_t> buf(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = bytes;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) ==
        ERROR_SUCCESS) {
      out.assign(buf.data());  // stops at the first NUL, whether or not it was stored
      if (type == REG_EXPAND_SZ && !out.empty()) {
        DWORD n = ExpandEnvironmentStringsW(out.c_str(), nullptr, 0);
        if (n > 0) {
          std::vector<wchar_t> ex(n + 1, L'\0');
          if (ExpandEnvironmentStringsW(out.c_str(), ex.data(), n + 1) > 0) out.assign(ex.data());
        }
      }
    }
  }
  RegCloseKey(key);
  return out;
}

// The first root where the value is present and not empty.
String ReadSharedValue(const wchar_t* name) {
  String v = ReadText(HKEY_CURRENT_USER, name);
  if (v.empty()) v = ReadText(HKEY_LOCAL_MACHINE, name);
  return v;
}

String ModuleFolder() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size() && GetLastError() == ERROR_SUCCESS) return FolderOf(String(buf.data(), n));
    if (buf.size() >= 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

// Switches off the "cannot find file" dialog for this thread (or the process, where
// the per-thread switch is missing) while a library loads.
class TQuietErrors {
 public:
  TQuietErrors() {
    setThreadMode_ = reinterpret_cast<SetThreadErrorModeFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadErrorMode")));
    const UINT quiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
    if (setThreadMode_ && setThreadMode_(quiet, &old_)) return;
    setThreadMode_ = nullptr;
    old_ = SetErrorMode(quiet);
  }
  ~TQuietErrors() {
    if (setThreadMode_)
      setThreadMode_(old_, nullptr);
    else
      SetErrorMode(old_);
  }

 private:
  using SetThreadErrorModeFn = BOOL(WINAPI*)(DWORD, LPDWORD);
  SetThreadErrorModeFn setThreadMode_ = nullptr;
  DWORD old_ = 0;
};

void InitUnit() { InitSharedPaths(); }
void FiniUnit() { ClearSharedPaths(); }

vcl::TUnitRegistration registration("CVLibrary", vcl::urRuntime, &InitUnit, &FiniUnit);

}  // namespace

void InitSharedPaths() {
  TSharedPaths& p = Paths();
  if (p.Computed && !p.Shared.empty()) return;
  p = TSharedPaths{};
  p.Computed = true;
  String engine = ReadSharedValue(L"Mornwave engine");
  if (!engine.empty()) p.EngineLibrary = FolderOf(engine) + L"MWEngine.dll";
  p.Engine = FolderOf(p.EngineLibrary);
  p.Shared = WithDelimiter(ReadSharedValue(L"Shared DLLs"));
  if (p.Shared.empty()) p.Shared = p.Engine;
  p.Host = ModuleFolder();
}

void ClearSharedPaths() { Paths() = TSharedPaths{}; }

String EngineLibraryPath() {
  InitSharedPaths();
  return Paths().EngineLibrary;
}
String EngineFolder() {
  InitSharedPaths();
  return Paths().Engine;
}
String SharedDllFolder() {
  InitSharedPaths();
  return Paths().Shared;
}
String HostFolder() {
  InitSharedPaths();
  return Paths().Host;
}

String ResolveLibrary(const String& Name, bool NameOnly) {
  InitSharedPaths();
  String name = NameOnly ? FileNameOf(Name) : Name;
  if (!HasExtension(name)) name += L".dll";
  // An empty folder is skipped: it would make the name relative to the current folder.
  for (const String* folder : {&Paths().Shared, &Paths().Engine, &Paths().Host}) {
    if (folder->empty()) continue;
    String candidate = *folder + name;
    if (FileExists(candidate)) return candidate;
  }
  return name;
}

HMODULE LoadSharedLibrary(const String& Name, bool NameOnly) {
  InitSharedPaths();
  String path = ResolveLibrary(Name, NameOnly);
  String folder = FolderOf(path);
  if (folder.empty()) folder = Paths().Shared;
  // An empty setting also takes the current folder out of the search order.
  SetDllDirectoryW(folder.c_str());
  TQuietErrors quiet;
  return LoadLibraryW(path.c_str());
}

}  // namespace vantor
