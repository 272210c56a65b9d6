/*
 * Gives the plugin's editor a window to live in, an altered registry view to read settings from,
 * and a way to copy its picture out. The frame holds a plain child area whose handle goes to the
 * plugin through command 0; the resulting editor window then decides the size of everything around
 * it. HideEditor must run before the frame is destroyed, since destroying a window destroys its
 * children too. The registry override builds its copy first and redirects afterwards, and undoes
 * this in reverse order.
 */
#include "host/EditorHost.h"

#include <algorithm>

namespace vantorhost {

namespace {

const wchar_t kFrameClass[] = L"VantorHostEditorFrame";
const wchar_t kAreaClass[] = L"VantorHostEditorArea";
constexpr int kHintBarHeight = 20;

void RegisterFrameClasses(WNDPROC frameProc) {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSW wc{};
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpfnWndProc = frameProc;
  wc.lpszClassName = kFrameClass;
  RegisterClassW(&wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = kAreaClass;
  // Without a background brush the area is not erased before painting, which avoids a flash
  // beneath the editor that covers it.
  wc.hbrBackground = nullptr;
  RegisterClassW(&wc);
}

}  // namespace

TEditorFrame::TEditorFrame(const std::wstring& title, bool hintBar, bool visible) : visible_(visible) {
  RegisterFrameClasses(&FrameProc);
  HINSTANCE inst = GetModuleHandleW(nullptr);
  const DWORD style = visible ? (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN)
                              : (WS_POPUP | WS_CLIPCHILDREN);
  // A frame that is not for the user lies far off the screen, where no pointer
  // can come.
  frame_ = CreateWindowExW(0, kFrameClass, title.c_str(), style, visible ? CW_USEDEFAULT : -30000, visible ? 0 : -30000,
                           520, 160, nullptr, nullptr, inst, this);
  area_ = CreateWindowExW(0, kAreaClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 500, 105, frame_, nullptr,
                          inst, nullptr);
  if (hintBar)
    hintBar_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE, 0, 105,
                               500, kHintBarHeight, frame_, nullptr, inst, nullptr);
}

TEditorFrame::~TEditorFrame() {
  if (frame_ && IsWindow(frame_)) DestroyWindow(frame_);
}

LRESULT CALLBACK TEditorFrame::FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<TEditorFrame*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  // self is null for messages that arrive before WM_NCCREATE. DefWindowProcW would answer WM_CLOSE
  // by destroying the frame with the editor inside it, so only a flag is set here.
  if (m == WM_CLOSE && self) {
    // The owner hides the editor before the frame goes.
    self->closeRequested_ = true;
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

bool TEditorFrame::ShowEditor(const TPlugCalls& plug) {
  plug.Command(0, 0, reinterpret_cast<intptr_t>(area_));
  editor_ = plug.Plug->EditorWindow;
  if (!editor_ || !IsWindow(editor_)) return false;
  Layout();
  if (visible_)
    ShowWindow(frame_, SW_SHOWNORMAL);
  else
    ShowWindow(frame_, SW_SHOWNOACTIVATE);
  UpdateWindow(frame_);
  return true;
}

void TEditorFrame::HideEditor(const TPlugCalls& plug) {
  plug.Command(0, 0, 0);
  editor_ = nullptr;
}

// Needs a live editor_, and sizes from the inside out. A 500 x 105 editor with the 20-pixel hint
// bar needs a 500 x 125 client area, to which AdjustWindowRectEx adds borders and caption. Left
// and top may come out negative, hence the subtractions for the outer size.
void TEditorFrame::Layout() {
  RECT r{};
  GetWindowRect(editor_, &r);
  const int w = std::max<int>(1, r.right - r.left), h = std::max<int>(1, r.bottom - r.top);
  SetWindowPos(area_, nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(editor_, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const int barH = hintBar_ ? kHintBarHeight : 0;
  if (hintBar_) SetWindowPos(hintBar_, nullptr, 0, h, w, barH, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT outer{0, 0, w, h + barH};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(frame_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(frame_, GWL_EXSTYLE)));
  SetWindowPos(frame_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TEditorFrame::SetHint(const std::string& utf8) {
  if (!hintBar_) return;
  // The host's hint bar shows the text without the formatting codes.
  std::string plain;
  for (size_t i = 0; i < utf8.size(); ++i) {
    // A caret and the byte after it are dropped, so "^bGain" becomes "Gain"; a caret at the very
    // end has nothing to pair with and stays.
    if (utf8[i] == '^' && i + 1 < utf8.size()) {
      ++i;
      continue;
    }
    plain += utf8[i];
  }
  SetWindowTextW(hintBar_, Widen(" " + plain).c_str());
}

// ---- TPpiOverride ----

TPpiOverride::TPpiOverride(int ppi) {
  // The process id keeps the copies of hosts running at the same time apart.
  keyPath_ = L"Software\\Corvane\\DevHost\\Settings-" + std::to_wstring(GetCurrentProcessId());
  if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key_, nullptr) != ERROR_SUCCESS) {
    key_ = nullptr;
    Error = "cannot make a private copy of the shared settings";
    return;
  }
  // The user's shared settings, copied as they are; then the one value
  // overridden.
  for (const wchar_t* sub : {L"Software\\Corvane\\Shared\\General", L"Software\\Corvane\\Shared\\Paths"}) {
    HKEY dst = nullptr;
    // The same relative path is created under the private key, so that it resolves there once
    // HKEY_CURRENT_USER is redirected.
    if (RegCreateKeyExW(key_, sub, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &dst, nullptr) !=
        ERROR_SUCCESS)
      continue;
    HKEY src = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, sub, 0, KEY_READ, &src) == ERROR_SUCCESS) {
      for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // RegEnumValueW overwrites both lengths with the actual ones, so they are set to the full
        // capacity again on each pass.
        DWORD nameLen = 256, type = 0, size = 0;
        BYTE data[4096];
        size = sizeof data;
        if (RegEnumValueW(src, i, name, &nameLen, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        RegSetValueExW(dst, name, 0, type, data, size);
      }
      RegCloseKey(src);
    }
    if (std::wstring(sub).find(L"General") != std::wstring::npos) {
      const DWORD value = static_cast<DWORD>(ppi);
      RegSetValueExW(dst, L"Main PPI", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    RegCloseKey(dst);
  }
  // The redirection comes last because the loop above still needs HKEY_CURRENT_USER to mean the
  // real hive when it opens the source keys.
  if (RegOverridePredefKey(HKEY_CURRENT_USER, key_) != ERROR_SUCCESS) {
    Error = "cannot redirect the shared settings";
    return;
  }
  active_ = true;
}

void TPpiOverride::Restore() {
  if (!active_) return;
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  active_ = false;
}

// keyPath_ is relative to the real hive, so the redirection must end before the tree can be
// deleted. If the key was never created, key_ is null and there is nothing to remove.
TPpiOverride::~TPpiOverride() {
  Restore();
  if (key_) {
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, keyPath_.c_str());
  }
}

// ---- Snapshot ----

std::vector<uint32_t> TakeEditorSnapshot(const TPlugCalls& plug, int32_t& width, int32_t& height) {
  width = height = 0;
  constexpr int32_t kMax = 4096;
  RECT r{};
  if (plug.Plug->EditorWindow) GetWindowRect(plug.Plug->EditorWindow, &r);
  // A missing editor leaves r empty; the lower bound then gives a 1 x 1 buffer.
  const int32_t maxW = std::clamp<int32_t>(r.right - r.left, 1, kMax);
  const int32_t maxH = std::clamp<int32_t>(r.bottom - r.top, 1, kMax);
  std::vector<uint8_t> memory(static_cast<size_t>(3) * maxW * maxH);
  vantor::TEditorSnapshot record{memory.data(), maxW, maxH, 0, 0, 0};
  plug.Command(35, 0, reinterpret_cast<intptr_t>(&record));
  // A size beyond the one offered would make the loop below read past memory. On this return both
  // outputs are still 0.
  if (record.Width <= 0 || record.Height <= 0 || record.Width > maxW || record.Height > maxH) return {};
  width = record.Width;
  height = record.Height;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  // Bottom-up rows of exactly 3 x Width bytes, blue first.
  for (int32_t y = 0; y < height; ++y) {
    // Rows are packed by the returned width, not by maxW. With width 2 and height 3, the top row
    // starts at 3 * 2 * 2 = 12. Bytes 10 20 30 (hex) become 0x00302010.
    const uint8_t* row = memory.data() + static_cast<size_t>(3) * width * (height - 1 - y);
    for (int32_t x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] =
          uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16;
  }
  return pixels;
}

}  // namespace vantorhost
