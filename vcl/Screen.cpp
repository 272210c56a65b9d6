/*
 * Answers cursors, monitor data and the lists of forms and data modules from the one object that
 * Screen() creates. A cursor is sought in the application's table, then from the provider, then
 * among the system cursors, and last as crDefault. Monitor layout is asked of Windows on each
 * call: a handle is found, and Describe turns it into a TMonitor, using EnumMonitors for its
 * number. Form, module and control pointers are not owned, so forms and modules must be removed
 * before they go away.
 */
#include "vcl/Screen.h"

#include <algorithm>

#include "vcl/Canvas.h"
#include "vcl/Controls.h"

namespace vcl {

VCL_DEFINE_ABSTRACT_CLASS(TScreen)
VCL_NO_PROPERTIES(TScreen)

namespace {

TScreen* gScreen = nullptr;

LPCWSTR SystemCursorName(TCursor c) {
  switch (c) {
    case crArrow:
    case crDefault: return IDC_ARROW;
    case crCross: return IDC_CROSS;
    case crIBeam: return IDC_IBEAM;
    case crSizeNESW: return IDC_SIZENESW;
    case crSizeNS: return IDC_SIZENS;
    case crSizeNWSE: return IDC_SIZENWSE;
    case crSizeWE: return IDC_SIZEWE;
    case crUpArrow: return IDC_UPARROW;
    case crHourGlass: return IDC_WAIT;
    case crNo: return IDC_NO;
    case crAppStart: return IDC_APPSTARTING;
    case crHelp: return IDC_HELP;
    case crHandPoint: return IDC_HAND;
    case crSizeAll: return IDC_SIZEALL;
    case crSQLWait: return IDC_WAIT;
    // These have no system cursor of their own and show the arrow if neither the table nor the
    // provider has one. Unlisted numbers give nullptr, which sends Cursors on to crDefault.
    case crDrag:
    case crNoDrop:
    case crHSplit:
    case crVSplit:
    case crMultiDrag: return IDC_ARROW;
    default: return nullptr;
  }
}

BOOL CALLBACK CollectMonitor(HMONITOR h, HDC, LPRECT, LPARAM data) {
  reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(h);
  return TRUE;
}

using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

}  // namespace

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() {
  // system_ is left alone because its cursors are shared ones from LoadCursorW, which must not be
  // destroyed.
  for (auto& [index, cursor] : cursors_) DestroyCursor(cursor);
}

HCURSOR TScreen::Cursors(TCursor index) {
  if (index == crNone) return nullptr;
  auto it = cursors_.find(index);
  if (it != cursors_.end()) return it->second;
  // providing_ stops endless recursion when the provider itself calls Cursors: the inner call
  // skips this block and goes on to the system or default cursor.
  if (provider_ && !providing_) {
    providing_ = true;
    provider_(index);
    providing_ = false;
    it = cursors_.find(index);
    if (it != cursors_.end()) return it->second;
  }
  auto sys = system_.find(index);
  if (sys != system_.end()) return sys->second;
  LPCWSTR name = SystemCursorName(index);
  // Recurses only once, since crDefault has a system name. Number 200 without a cursor therefore
  // shows the cursor assigned to crDefault, or else the arrow.
  if (!name) return Cursors(crDefault);
  HCURSOR c = LoadCursorW(nullptr, name);
  system_[index] = c;
  return c;
}

void TScreen::SetCursors(TCursor index, HCURSOR cursor) {
  auto it = cursors_.find(index);
  if (it != cursors_.end()) {
    // Assigning the same handle again must not reach DestroyCursor, or the table would keep a dead
    // cursor.
    if (it->second == cursor) return;
    DestroyCursor(it->second);
    cursors_.erase(it);
  }
  // A null cursor leaves the number without an entry, so it falls back to the provider or the
  // system.
  if (cursor) cursors_[index] = cursor;
}

void TScreen::SetCursor(TCursor v) {
  if (v == cursor_) return;
  cursor_ = v;
  if (v != crDefault) {
    ::SetCursor(Cursors(v));
    return;
  }
  // Let the window under the pointer choose again (ours only: a window of another
  // process might not answer).
  POINT p;
  GetCursorPos(&p);
  HWND h = WindowFromPoint(p);
  // The parameters are those of a mouse move over the client area, so the control picks its cursor
  // as usual.
  if (h && FindControl(h)) SendMessageW(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

// The system density, fixed for the session (a change takes effect at the next sign-in),
// so the screen is asked once.
int TScreen::PixelsPerInch() {
  static const int ppi = [] {
    HDC dc = GetDC(nullptr);
    const int v = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return v;
  }();
  return ppi > 0 ? ppi : 96;
}

// A null handle still gives a usable answer: default rectangles, number 0 and the system density.
TMonitor TScreen::Describe(HMONITOR h) {
  TMonitor m;
  m.Handle = h;
  MONITORINFO mi{sizeof mi};
  if (h && GetMonitorInfoW(h, &mi)) {
    m.BoundsRect = {mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right, mi.rcMonitor.bottom};
    m.WorkareaRect = {mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
    m.Primary = (mi.dwFlags & MONITORINFOF_PRIMARY) != 0;
  }
  m.PixelsPerInch = PixelsPerInch();
  // Looked up at run time, and only once, because older Windows versions lack the function.
  // Without it, or when the call fails, the system density set above stays.
  static auto dpi = reinterpret_cast<GetDpiForMonitorFn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"shcore.dll"), "GetDpiForMonitor")));
  UINT x = 0, y = 0;
  if (dpi && h && dpi(h, 0, &x, &y) == S_OK && y > 0) m.PixelsPerInch = static_cast<int>(y);
  auto list = EnumMonitors();
  auto it = std::find_if(list.begin(), list.end(), [h](const TMonitor& o) { return o.Handle == h; });
  // The number is the place in the enumeration, the same order that Monitors(index) uses.
  m.MonitorNum = it == list.end() ? 0 : static_cast<int>(it - list.begin());
  return m;
}

std::vector<TMonitor> TScreen::EnumMonitors() {
  std::vector<HMONITOR> handles;
  EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<LPARAM>(&handles));
  std::vector<TMonitor> out;
  for (size_t i = 0; i < handles.size(); ++i) {
    TMonitor m;
    m.Handle = handles[i];
    // The density is not asked here and keeps its default of 96; Describe fills it in.
    m.MonitorNum = static_cast<int>(i);
    MONITORINFO mi{sizeof mi};
    if (GetMonitorInfoW(handles[i], &mi)) {
      m.BoundsRect = {mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right, mi.rcMonitor.bottom};
      m.WorkareaRect = {mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
      m.Primary = (mi.dwFlags & MONITORINFOF_PRIMARY) != 0;
    }
    out.push_back(m);
  }
  return out;
}

int TScreen::MonitorCount() { return static_cast<int>(EnumMonitors().size()); }

TMonitor TScreen::Monitors(int index) {
  auto list = EnumMonitors();
  // A bad index gives a default TMonitor with a null Handle, not an exception.
  if (index < 0 || index >= static_cast<int>(list.size())) return {};
  return Describe(list[static_cast<size_t>(index)].Handle);
}

namespace {
DWORD Flag(TMonitorDefaultTo d) {
  return d == mdNull ? MONITOR_DEFAULTTONULL : d == mdPrimary ? MONITOR_DEFAULTTOPRIMARY : MONITOR_DEFAULTTONEAREST;
}
}  // namespace

TMonitor TScreen::MonitorFromPoint(TPoint p, TMonitorDefaultTo d) {
  return Describe(::MonitorFromPoint({p.X, p.Y}, Flag(d)));
}

TMonitor TScreen::MonitorFromRect(const TRect& r, TMonitorDefaultTo d) {
  return Describe(::MonitorFromRect(AsRECT(&r), Flag(d)));
}

TMonitor TScreen::MonitorFromWindow(HWND h, TMonitorDefaultTo d) { return Describe(::MonitorFromWindow(h, Flag(d))); }

// Windows puts the primary monitor's top left corner at (0, 0), so this point always selects it.
TMonitor TScreen::PrimaryMonitor() { return MonitorFromPoint({0, 0}, mdPrimary); }

TRect TScreen::DesktopRect() {
  TRect r;
  for (const TMonitor& m : EnumMonitors()) r = Union(r, m.BoundsRect);
  return r;
}

TRect TScreen::WorkAreaRect() { return PrimaryMonitor().WorkareaRect; }

void TScreen::AddForm(TCustomForm* f) {
  if (std::find(forms_.begin(), forms_.end(), f) == forms_.end()) forms_.push_back(f);
}

void TScreen::RemoveForm(TCustomForm* f) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end());
  // A removed form must not stay active. The event fires after it has left the list.
  if (activeForm_ == f) SetActiveForm(nullptr);
}

void TScreen::AddDataModule(TComponent* d) {
  if (std::find(dataModules_.begin(), dataModules_.end(), d) == dataModules_.end()) dataModules_.push_back(d);
}

void TScreen::RemoveDataModule(TComponent* d) {
  dataModules_.erase(std::remove(dataModules_.begin(), dataModules_.end(), d), dataModules_.end());
}

void TScreen::SetActiveForm(TCustomForm* f) {
  if (f == activeForm_) return;
  // Stored before the event, so the handler already reads the new form.
  activeForm_ = f;
  if (OnActiveFormChange) OnActiveFormChange(this);
}

void TScreen::SetActiveControl(TWinControl* c) {
  if (c == activeControl_) return;
  activeControl_ = c;
  if (OnActiveControlChange) OnActiveControlChange(this);
}

TScreen* Screen() {
  if (!gScreen) gScreen = new TScreen(nullptr);
  return gScreen;
}

TScreen* ScreenIfCreated() { return gScreen; }

void FreeScreen() {
  TObject::Free(gScreen);
  // Lets ScreenIfCreated answer nullptr again and a later Screen() build a new object, without the
  // old forms, cursors or provider.
  gScreen = nullptr;
}

}  // namespace vcl
