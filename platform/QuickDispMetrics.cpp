/*
 * Holds the display scale metrics and the shared user-interface settings, and tells other units
 * when they change. EnsureMetrics creates the metrics objects, asks the system through the
 * replaceable DisplayQueries, reads the settings and passes the resulting densities to ApplyPPI,
 * which fills the objects. The setters and ApplyPPI notify fonts, cursors and menus through
 * DisplayHooks, where an empty hook is skipped. EnsureMetrics and ApplyPPI call each other, and
 * the DefaultMetrics pointer, set first, ends that recursion.
 */
#include "platform/QuickDispMetrics.h"

#include <cmath>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <shlobj.h>

#include "vcl/SysInit.h"
#endif

namespace vantor {

TDispMetrics* DefaultMetrics = nullptr;
TDispMetrics* MainMetrics = nullptr;
TDispMetrics* PopupMetrics = nullptr;
TDispMetrics* ToolbarMetrics = nullptr;
TDispMetrics* RoundedMetrics = nullptr;

int InputDeviceType = 0;
int FancyAnimations = 2;
int SmoothingFactor = 128;
bool MenuTransparency = true;
bool GlobalHighVisibility = false;
int DragThreshold = 2;
int PPIFlags = 1;
int CursorsPPI = 0;
int RawDisplayPPI = 0;
String ScalingNotice;
float SmoothingCoefficient = 0;
TDisplayHooks DisplayHooks;

const wchar_t* const ScalingNoticeText =
    L"The GUI scaling factor has been clipped for safety on this desktop.";
const wchar_t* const GeneralSettingsKey = L"Software\\Corvane\\Shared\\General";

bool HasUpdateLayeredWindow = false;
bool HasGlobalMemoryStatusEx = false;
String UIFontName = L"Arial";
String UIFontSmallName = L"Tahoma";
String UIFontFileName = L"arial";
String UIFontAltName = L"Calibri";

namespace {

double animationInterval = 16;

// Nearest integer, ties to even, whatever the processor's rounding mode.
double RoundEven(double v) {
  // 2.5 gives 2 and 3.5 gives 4; the parity of the floor decides only on an exact half.
  double f = std::floor(v);
  double d = v - f;
  if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0.0)) f += 1;
  return f;
}

// Must run after a change of either the factor or the interval. With 128 and 16 ms the result is 1
// - 0.01^(16 / 137.5), about 0.415: if each step covers that share of the remaining distance, one
// percent is left after 137.5 ms. A factor of zero or less gives 1, the whole distance in one
// step, and avoids the division.
void RecomputeSmoothing() {
  if (SmoothingFactor <= 0)
    SmoothingCoefficient = 1;
  else
    SmoothingCoefficient = static_cast<float>(
        1 - std::pow(0.01, animationInterval / (1.07421875 * SmoothingFactor)));
}

// ---- What the window system tells ---------------------------------------------------

#if defined(_WIN32)
int SysScreenPPI() {
  HDC dc = GetDC(nullptr);
  if (!dc) return 96;
  int ppi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return ppi > 0 ? ppi : 96;
}

int SysDesktopHeight() { return GetSystemMetrics(SM_CYSCREEN); }

// The system library of that name from the system folder, never from elsewhere.
HMODULE SystemLibrary(const wchar_t* name) {
  // A module already in the process is reused; one loaded below is never freed here, so pointers
  // that SystemProc takes from it stay valid.
  if (HMODULE h = GetModuleHandleW(name)) return h;
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a length written.
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::wstring path = std::wstring(dir, n) + L"\\" + name;
  return LoadLibraryW(path.c_str());
}

template <class F>
F SystemProc(const wchar_t* library, const char* name) {
  HMODULE h = SystemLibrary(library);
  return h ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name))) : nullptr;
}

int SysRawMonitorPPI() {
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  // Looked up at run time because older Windows versions lack this export; 0 then means the
  // density is unknown.
  auto getDpi = SystemProc<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
  if (!getDpi) return 0;
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  UINT x = 0, y = 0;
  const int rawDpi = 2;  // MDT_RAW_DPI
  if (!monitor || FAILED(getDpi(monitor, rawDpi, &x, &y))) return 0;
  return static_cast<int>((x + y) / 2);
}

int SysProcessDPIAware() {
  using IsProcessDPIAwareFn = BOOL(WINAPI*)();
  auto aware = SystemProc<IsProcessDPIAwareFn>(L"user32.dll", "IsProcessDPIAware");
  // -1 means unknown, which EnsureMetrics treats like aware; only 0 counts as unaware.
  if (!aware) return -1;
  return aware() ? 1 : 0;
}

// An integer value of the shared settings, or the default.
int ReadSetting(const wchar_t* name, int fallback) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, GeneralSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return fallback;
  DWORD type = 0, value = 0, size = sizeof value;
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A value of another type or size counts as missing, so the caller gets its default and not a
  // partly read number.
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return fallback;
  return static_cast<int>(value);
}

int CALLBACK FontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Zero ends the enumeration; one match is enough.
  return 0;
}

bool FontInstalled(const wchar_t* face) {
  HDC dc = GetDC(nullptr);
  if (!dc) return false;
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  EnumFontFamiliesExW(dc, &lf, &FontFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

void UserInterfaceStartUp() {
  HasUpdateLayeredWindow = SystemProc<void*>(L"user32.dll", "UpdateLayeredWindow") != nullptr;
  HasGlobalMemoryStatusEx = SystemProc<void*>(L"kernel32.dll", "GlobalMemoryStatusEx") != nullptr;
  if (FontInstalled(L"Segoe UI")) {
    UIFontName = L"Segoe UI";
    UIFontSmallName = L"Segoe UI";
    UIFontFileName = L"segoeui";
  }
  // Numbers shown to the user never follow the locale.
  vcl::FormatSettings.DecimalSeparator = L'.';
  vcl::FormatSettings.ThousandSeparator = 0;
}
#else
int SysScreenPPI() { return 96; }
int SysDesktopHeight() { return 1080; }
int SysRawMonitorPPI() { return 0; }
int SysProcessDPIAware() { return -1; }
// Without a registry each setting keeps its default, so start-up follows the same path as on
// Windows.
int ReadSetting(const wchar_t*, int fallback) { return fallback; }
#endif

// The later font and cursor units initialize for new metrics here.
void InitFontsForMetrics() {
  if (DisplayHooks.InitFonts) DisplayHooks.InitFonts();
}
void InitCursorsForMetrics() {
  if (DisplayHooks.InitCursors) DisplayHooks.InitCursors();
}

}  // namespace

void AssignMetrics(vcl::TControl* Control, TDispMetrics* Metrics) {
  if (DisplayHooks.AssignMetrics) DisplayHooks.AssignMetrics(Control, Metrics);
}

namespace {

void ApplyInputDeviceType(bool quiet) {
  // Quiet holds back only the cursor renewal; the popup menus are told in either case.
  if (!quiet && DisplayHooks.UpdateCursors) DisplayHooks.UpdateCursors();
  if (DisplayHooks.UpdatePopupMenuMetrics) DisplayHooks.UpdatePopupMenuMetrics();
}

#if defined(_WIN32)
void InitUnit() {
  // Runs first so that the font names are settled before EnsureMetrics calls the font hook.
  UserInterfaceStartUp();
  EnsureMetrics();
}
vcl::TUnitRegistration registration("QuickDispMetrics", vcl::urDisplayMetrics, &InitUnit,
                                    &FreeMetrics);
#endif

}  // namespace

const TDisplayQueries SystemDisplayQueries = {&SysScreenPPI, &SysDesktopHeight, &SysRawMonitorPPI,
                                              &SysProcessDPIAware};
TDisplayQueries DisplayQueries = SystemDisplayQueries;

// ---- TDispMetrics -----------------------------------------------------------------

void TDispMetrics::SetPPI(int P, int T) {
  // The density is limited to 96 ... 384, then the scale snaps to quarters below 2 and to halves
  // from 2 on. 110 gives 1.146, hence 1.25 and a PPI of 120; 200 gives 2.08, hence 2 and 192.
  P = P < 96 ? 96 : (P > 384 ? 384 : P);
  double scale = P / 96.0;
  scale = scale < 2 ? RoundEven(scale * 4) / 4 : RoundEven(scale * 2) / 2;
  Scale = static_cast<float>(scale);
  PPI = static_cast<int>(RoundEven(scale * 96));
  InvScale = static_cast<float>(1 / scale);
  // The true density is neither limited nor snapped, so TrueScale can differ from Scale.
  TruePPI = T;
  TrueScale = static_cast<float>(T / 96.0);
  double line;
  if (PPI == 96)
    line = 1;
  else if (PPIFlags & 1)
    line = scale;
  else
    line = scale * 0.5 < 1 ? 1 : scale * 0.5;
  LineScale = static_cast<float>(line);
  LineWidth = static_cast<int>(std::floor(line));
  ThinLineWidth = static_cast<int>(std::floor(0.55 * line));
  if (ThinLineWidth < 1) ThinLineWidth = 1;
  LineWidthF = static_cast<float>(LineWidth);
  ThinLineWidthF = static_cast<float>(ThinLineWidth);
  HalfLineScale = static_cast<float>(line * 0.5 < 1 ? 1 : line * 0.5);
  IntScale = static_cast<int>(std::floor(scale));
  // Uses TrueScale, so it has to come after that is set.
  DragThreshold = TrueScaleFloor(2);
}

int TDispMetrics::ScaleFloor(double X) const {
  // Subtracting slightly less than a half turns rounding into a floor that forgives tiny float
  // errors. At scale 1.25, X = 3 gives 3.75 - 0.49999997, which rounds to 3; X = 4 gives
  // 4.50000003 and so 5, where an exact half would have tied to the even 4.
  return static_cast<int>(RoundEven(X * static_cast<double>(Scale) - 0.49999997));
}

int TDispMetrics::TrueScaleFloor(double X) const {
  return static_cast<int>(RoundEven(X * static_cast<double>(TrueScale) - 0.49999997));
}

// ---- Settings ---------------------------------------------------------------------

void SetFancyAnimations(int Level) {
  // An unchanged level calls no hook, unlike SetMenuTransparency, which calls its hook each time.
  if (Level == FancyAnimations) return;
  FancyAnimations = Level;
  if (DisplayHooks.UpdateMenuTransparency) DisplayHooks.UpdateMenuTransparency();
  if (DisplayHooks.SetMenuShadowMargins) DisplayHooks.SetMenuShadowMargins(Level >= 3 ? 2 : 0);
}

void SetSmoothingFactor(int Value) {
  SmoothingFactor = Value;
  RecomputeSmoothing();
}

void SetMenuTransparency(bool Value) {
  MenuTransparency = Value;
  if (DisplayHooks.UpdateMenuTransparency) DisplayHooks.UpdateMenuTransparency();
}

void SetInputDeviceType(int Value, bool Quiet) {
  if (Value != InputDeviceType) {
    InputDeviceType = Value;
    if (!Quiet && DisplayHooks.UpdateCursors) DisplayHooks.UpdateCursors();
  }
  // Called even when the value has not changed.
  if (DisplayHooks.UpdatePopupMenuMetrics) DisplayHooks.UpdatePopupMenuMetrics();
}

void SetAnimationInterval(double Milliseconds) {
  // Zero or a negative interval is ignored and the previous one stays in force.
  if (Milliseconds > 0) animationInterval = Milliseconds;
  RecomputeSmoothing();
}

double AnimationInterval() { return animationInterval; }

// ---- Applying ---------------------------------------------------------------------

void ApplyPPI(int M, int P, int B, int R, int T) {
  EnsureMetrics();  // the instances must exist; does nothing once they do
  // Anything below 96 means "not set": M then comes from the screen, and P and B from M, so M has
  // to be settled first.
  if (M < 96) {
    M = DisplayQueries.ScreenPPI();
    if (M < 96) M = 96;
  }
  if (P < 96) P = M;
  if (B < 96) B = M;
  // The largest density that still leaves the desktop 512 units high at 96 per inch. 1080 pixels
  // give 202, so a request for 240 is cut to 202, which SetPPI then snaps to 192.
  const int E = DisplayQueries.DesktopHeight() * 96 / 512;
  if (E < M || E < P || E < B) {
    if (M > E) M = E;
    if (P > E) P = E;
    if (B > E) B = E;
    ScalingNotice = ScalingNoticeText;
  }
  // Comes after the clipping, so a true density taken from M is the clipped one.
  if (T < 96) T = RawDisplayPPI != 0 ? RawDisplayPPI : M;
  MainMetrics->SetPPI(M, T);
  PopupMetrics->SetPPI(P, T);
  ToolbarMetrics->SetPPI(B, T);
  int rounded = R >= 96 ? R : M;
  // Nearest multiple of 96, halves upwards: 143 gives 96 and 144 gives 192.
  rounded = (rounded + 48) / 96 * 96;
  RoundedMetrics->SetPPI(rounded, T);
  // The hooks run only once the four metrics are final, so handlers that read them see the new
  // values.
  ApplyInputDeviceType(false);
  if (DisplayHooks.FreeScratchPool) DisplayHooks.FreeScratchPool();
}

void EnsureMetrics() {
  // ApplyPPI calls back into this function, so the pointer must be set, and the other objects
  // created, before the first ApplyPPI below.
  if (DefaultMetrics) return;
  DefaultMetrics = new TDispMetrics;
  MainMetrics = new TDispMetrics;
  PopupMetrics = new TDispMetrics;
  ToolbarMetrics = new TDispMetrics;
  RoundedMetrics = new TDispMetrics;
  RecomputeSmoothing();

  int raw = DisplayQueries.RawMonitorPPI();
  // 0 stays "unknown"; anything else is limited to 96 ... 400. ApplyPPI falls back on this value,
  // so it is set before that is called.
  RawDisplayPPI = raw <= 0 ? 0 : (raw < 96 ? 96 : (raw > 400 ? 400 : raw));

  const int aware = DisplayQueries.ProcessDPIAware();
  if (aware != 0) {
    const int s = DisplayQueries.ScreenPPI();
    // Gives the metrics the screen's density before the setting handlers below can run hooks that
    // read them.
    ApplyPPI(s, s, s, s, s);
  }

  // The settings in their order; each change handler runs as its value arrives.
  SetInputDeviceType(ReadSetting(L"Input device type", InputDeviceType), true);
  SetFancyAnimations(ReadSetting(L"Fancy animations", 2));
  SetSmoothingFactor(ReadSetting(L"Smoothing factor", 128));
  SetMenuTransparency(ReadSetting(L"Menu transparency", 1) != 0);
  // A missing value reads as 0, which ApplyPPI takes as "not set".
  const int mainPPI = ReadSetting(L"Main PPI", 0);
  const int popupPPI = ReadSetting(L"Popups PPI", 0);
  const int toolbarPPI = ReadSetting(L"Toolbars PPI", 0);
  CursorsPPI = ReadSetting(L"Cursors PPI", 0);
  const int roundedPPI = ReadSetting(L"Rounded PPI", 0);
  const int truePPI = ReadSetting(L"True PPI", 0);
  // SetPPI reads these flags, so they must be stored before the ApplyPPI below; the same call
  // renews the cursors, for which CursorsPPI is already in place.
  PPIFlags = ReadSetting(L"PPI flags", 1);
  GlobalHighVisibility = ReadSetting(L"High Visibility", GlobalHighVisibility ? 1 : 0) != 0;
  ApplyPPI(mainPPI, popupPPI, toolbarPPI, roundedPPI, truePPI);

  InitFontsForMetrics();
  // If the cursor unit has not installed its hook yet, nothing happens here, and that unit renews
  // the cursors in its own start-up.
  InitCursorsForMetrics();
}

void FreeMetrics() {
  for (TDispMetrics** m : {&DefaultMetrics, &MainMetrics, &PopupMetrics, &ToolbarMetrics, &RoundedMetrics}) {
    // Deleting null is harmless, so this may run before EnsureMetrics or twice; the cleared
    // pointers let a later EnsureMetrics build everything again.
    delete *m;
    *m = nullptr;
  }
  ScalingNotice.clear();
}

// ---- Folders ----------------------------------------------------------------------

String TempFolder() {
#if defined(_WIN32)
  wchar_t buf[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  // A longer result is the required buffer size, and 0 is a failure; both lead to the fixed folder
  // below. The test also ensures that path.back() has a character to look at.
  if (n > 0 && n <= MAX_PATH) {
    String path(buf, n);
    if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path;
  }
#endif
  return L"c:\\Temp\\";
}

String ShellFolder(int Csidl) {
#if defined(_WIN32)
  wchar_t buf[MAX_PATH];
  // Some folders can come back as an empty string; the buf[0] test sends those to TempFolder as
  // well and keeps path.back() valid.
  if (SUCCEEDED(SHGetFolderPathW(nullptr, Csidl, nullptr, SHGFP_TYPE_CURRENT, buf)) && buf[0]) {
    String path(buf);
    if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path;
  }
#else
  (void)Csidl;
#endif
  return TempFolder();
}

}  // namespace vantor
