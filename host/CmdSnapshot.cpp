// vantorhost snapshot: the editor of one instance shown in a host window and
// its picture taken as a workstation takes it (HandleCommand 35 into 24-bit
// bottom-up memory), written as PNG. With --menu, a knob's context menu is opened
// as a user opens it and the screen is pictured while it is open.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "host/EditorHost.h"
#include "host/HostAudio.h"
#include "host/Session.h"
#include "plugin/CompressorParams.h"
#include "tools/png_out/PngOut.h"

namespace vantorhost {
namespace {

constexpr const char* kUsage =
    "snapshot OUT.png [--set NAME=VALUE]... [--raw INDEX=VALUE]... [--ppi N] "
    "[--hover KNOB] [--menu KNOB] [--state FILE]";

struct TSnapshotArgs {
  std::wstring Out, State;
  TSettingTexts Settings;
  int Ppi = 0;
  std::string Hover;
  std::string Menu;
};

int ParseArgs(const TOptions& options, TSnapshotArgs& a) {
  std::vector<std::wstring> positional;
  const auto& args = options.Args;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& s = args[i];
    const bool hasValue = i + 1 < args.size();
    if (s == L"--set" || s == L"--raw") {
      if (!hasValue) return UsageError(Narrow(s) + " needs a value");
      a.Settings.push_back({s == L"--raw", Narrow(args[++i])});
    } else if (s == L"--state") {
      if (!hasValue) return UsageError("--state needs a file");
      a.State = args[++i];
    } else if (s == L"--ppi") {
      if (!hasValue) return UsageError("--ppi needs a number");
      const std::string v = Narrow(args[++i]);
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || n < 96 || n > 384) return UsageError("--ppi takes 96 to 384, not " + v);
      a.Ppi = static_cast<int>(n);
    } else if (s == L"--hover") {
      if (!hasValue) return UsageError("--hover needs a knob's name");
      a.Hover = Narrow(args[++i]);
    } else if (s == L"--menu") {
      if (!hasValue) return UsageError("--menu needs a knob's name");
      a.Menu = Narrow(args[++i]);
    } else if (s.rfind(L"--", 0) == 0) {
      return UsageError("unknown option " + Narrow(s));
    } else {
      positional.push_back(s);
    }
  }
  if (positional.size() != 1) return UsageError(std::string("usage: vantorhost ") + kUsage);
  a.Out = positional[0];
  return kExitOk;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The knob of a parameter named like `name` (its name without formatting
// codes), or -1.
int KnobIndex(const TPlugCalls& plug, const std::string& name) {
  for (int32_t i = 0; i < vantor::kParamCount; ++i)
    if (Lower(StripCaretCodes(plug.Name(i))) == Lower(name)) return i;
  return -1;
}

// The pointer rests over a knob: the centre of its design place, scaled as the editor is.
// The knob follows the real pointer (it ends its hover when the pointer is elsewhere), so
// the frame comes onto the screen and the pointer moves there; it goes back afterwards.
class THover {
 public:
  THover(HWND frame, HWND editor, int index) {
    GetCursorPos(&saved_);
    SetWindowPos(frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    RECT r{};
    GetWindowRect(editor, &r);
    const double scale = (r.right - r.left) / 500.0;
    const int x = static_cast<int>(((index % 3) * 165 + 7 + 23) * scale);
    const int y = static_cast<int>(((index / 3) * 50 + 8 + 20) * scale);
    SetCursorPos(r.left + x, r.top + y);
    SendMessageW(editor, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  }
  ~THover() { SetCursorPos(saved_.x, saved_.y); }
  THover(const THover&) = delete;
  THover& operator=(const THover&) = delete;

 private:
  POINT saved_{};
};

// The knob's context menu, opened by a right click on the knob (the pointer rests on it,
// THover) and pictured from the screen while it is open: the editor and every window of
// this thread that lies over the screen beside it (the menu's). The menu runs its own
// message loop; a timer of this thread, which that loop dispatches, moves the pointer
// onto the first item, takes the picture and closes the menu the way a host drives an
// open menu (HandleCommand 23 with the Escape code). Needs a screen that can be read
// back, such as an X display.
class TMenuPicture {
 public:
  TMenuPicture(const TPlugCalls& plug, HWND editor, int index) : plug_(plug), editor_(editor) {
    RECT r{};
    GetWindowRect(editor, &r);
    const double scale = (r.right - r.left) / 500.0;
    at_ = {static_cast<LONG>(((index % 3) * 165 + 7 + 23) * scale), static_cast<LONG>(((index / 3) * 50 + 8 + 20) * scale)};
    item_ = {r.left + at_.x + static_cast<LONG>(30 * scale), r.top + at_.y + static_cast<LONG>(10 * scale)};
  }

  // Opens the menu and returns once it has closed; false when it never opened.
  bool Take() {
    active_ = this;
    ticks_ = 0;
    timer_ = SetTimer(nullptr, 0, 300, &Tick);
    const LPARAM at = MAKELPARAM(at_.x, at_.y);
    SendMessageW(editor_, WM_RBUTTONDOWN, MK_RBUTTON, at);
    SendMessageW(editor_, WM_RBUTTONUP, 0, at);
    // The menu opens from the release and runs until the timer closes it.
    for (int i = 0; i < 40 && !closed_; ++i) TDevHost::PumpMessages(50);
    KillTimer(nullptr, timer_);
    active_ = nullptr;
    return !Pixels.empty();
  }

  std::vector<uint32_t> Pixels;
  int32_t Width = 0, Height = 0;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (active_) active_->Step();
  }
  void Step() {
    ++ticks_;
    if (!MenuShown()) {
      if (ticks_ > 10) closed_ = true;  // it never came
      return;
    }
    if (Pixels.empty()) {
      if (ticks_ < 3) {
        SetCursorPos(item_.x, item_.y);  // the first item, highlighted under the pointer
        return;
      }
      Capture();
    }
    // Escape for the open toolkit menu; a menu of the system's is ended directly.
    if (plug_.Command(23, 11, 1) == 0) EndMenu();
    closed_ = true;
  }
  struct TWindows {
    HWND Frame;
    RECT Union;
    bool Any;
  };
  static BOOL CALLBACK AddWindow(HWND w, LPARAM p) {
    auto& s = *reinterpret_cast<TWindows*>(p);
    RECT r{};
    if (w == s.Frame || !IsWindowVisible(w) || !GetWindowRect(w, &r) || r.right <= r.left) return TRUE;
    if (r.right < 0 || r.bottom < 0) return TRUE;  // off the screen
    UnionRect(&s.Union, &s.Union, &r);
    s.Any = true;
    return TRUE;
  }
  // The rectangle of the editor and of the menu's windows; false while no menu shows.
  bool MenuShown(RECT* area = nullptr) {
    TWindows s{GetAncestor(editor_, GA_ROOT), {}, false};
    GetWindowRect(editor_, &s.Union);
    EnumThreadWindows(GetCurrentThreadId(), &AddWindow, reinterpret_cast<LPARAM>(&s));
    if (area) *area = s.Union;
    return s.Any;
  }
  void Capture() {
    RECT r{};
    MenuShown(&r);
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, GetSystemMetrics(SM_CXSCREEN));
    r.bottom = std::min<LONG>(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof bi.bmiHeader, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = CreateCompatibleDC(screen);
    if (bmp && mem) {
      HGDIOBJ old = SelectObject(mem, bmp);
      BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
      GdiFlush();
      const auto* p = static_cast<const uint32_t*>(bits);
      Pixels.assign(p, p + static_cast<size_t>(w) * h);
      for (uint32_t& px : Pixels) px &= 0xFFFFFF;
      Width = w;
      Height = h;
      SelectObject(mem, old);
    }
    if (mem) DeleteDC(mem);
    if (bmp) DeleteObject(bmp);
    ReleaseDC(nullptr, screen);
  }

  static inline TMenuPicture* active_ = nullptr;
  const TPlugCalls& plug_;
  HWND editor_;
  POINT at_{}, item_{};
  UINT_PTR timer_ = 0;
  int ticks_ = 0;
  bool closed_ = false;
};

// Through a temporary file beside the target, renamed over it when complete.
bool WritePicture(const std::wstring& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
  const std::wstring temp = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  if (!pngout::WriteRgb(Narrow(temp), pixels.data(), width, height) ||
      !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

int RunSnapshot(TOptions& options) {
  TSnapshotArgs a;
  if (int rc = ParseArgs(options, a)) return rc;
  std::string error;
  std::vector<uint8_t> stateBytes;
  if (!a.State.empty() && !ReadFileBytes(a.State, stateBytes, error)) return Fail(error);

  // The settings are read when the library makes its first instance.
  std::unique_ptr<TPpiOverride> ppi;
  if (a.Ppi) {
    ppi = std::make_unique<TPpiOverride>(a.Ppi);
    if (!ppi->Active()) return Fail(ppi->Error);
  }
  TSession session;
  if (!session.Open(options)) return kExitFailure;
  TPlugCalls* plug = session.Create(1);
  if (ppi) ppi->Restore();
  if (!plug) return kExitFailure;
  int hover = -1;
  if (!a.Hover.empty() && (hover = KnobIndex(*plug, a.Hover)) < 0) return UsageError("no knob named " + a.Hover);
  int menu = -1;
  if (!a.Menu.empty() && (menu = KnobIndex(*plug, a.Menu)) < 0) return UsageError("no knob named " + a.Menu);
  if (menu >= 0) hover = menu;
  if (int rc = LoadSettings(*plug, a.State.empty() ? nullptr : &stateBytes, a.Settings)) return rc;

  TEditorFrame frame(L"Vantor Compressor", false, false);
  if (!frame.ShowEditor(*plug)) return Fail("the plugin showed no editor");
  TDevHost::PumpMessages(50);
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  {
    std::unique_ptr<THover> over;
    if (hover >= 0) {
      over = std::make_unique<THover>(frame.Frame(), frame.EditorWindow(), hover);
      TDevHost::PumpMessages(800);  // the hover effect fades in over animation ticks (about half a second)
    }
    TDevHost::PumpMessages(50);
    if (menu >= 0) {
      TMenuPicture picture(*plug, frame.EditorWindow(), menu);
      if (picture.Take()) {
        pixels = std::move(picture.Pixels);
        width = picture.Width;
        height = picture.Height;
      }
    } else {
      pixels = TakeEditorSnapshot(*plug, width, height);
    }
  }
  frame.HideEditor(*plug);
  if (pixels.empty() && menu >= 0) return Fail("the knob menu did not open");
  // A screen without a display behind it (the headless driver) reads back as one colour.
  if (menu >= 0 && std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == pixels.front(); }))
    return Fail("the screen cannot be read back here: run it on an X display (tools/xvfb-run.sh)");
  if (pixels.empty()) return Fail("the plugin took no snapshot");
  if (!WritePicture(a.Out, pixels, width, height)) return Fail(Narrow(a.Out) + ": cannot be written");
  if (menu >= 0)
    std::printf("%s: %d x %d, the editor with the menu of %s open\n", Narrow(a.Out).c_str(), width, height,
                StripCaretCodes(plug->Name(menu)).c_str());
  else
    std::printf("%s: %d x %d editor snapshot%s\n", Narrow(a.Out).c_str(), width, height,
                hover >= 0 ? (", the pointer over " + StripCaretCodes(plug->Name(hover))).c_str() : "");
  return kExitOk;
}

constexpr const char* kDetails =
    "\n"
    "Creates an instance, shows its editor in a host window and takes its "
    "picture the\n"
    "way a workstation does (the snapshot request into 24-bit bottom-up "
    "memory). Settings\n"
    "as for process. --ppi N draws as on a display of N pixels per inch (the "
    "user's saved\n"
    "settings stay as they are); --hover KNOB rests the pointer over a knob "
    "(Threshold,\n"
    "Ratio, Gain, Attack, Release or Type); --menu KNOB opens that knob's "
    "context menu\n"
    "with a right click and pictures the editor with the open menu from the "
    "screen (this\n"
    "needs a screen that can be read back, such as an X display). The picture "
    "is written\n"
    "through a temporary file.\n";

TCommandRegistration reg({"snapshot", kUsage, "take the editor's picture as a host does, as a PNG", &RunSnapshot,
                          kDetails});

}  // namespace
}  // namespace vantorhost
