// TScreen: the display as the framework sees it: the cursor table (standard cursor
// numbers are negative, the toolkit's own start at 200), the monitors, the pixels per
// inch, and the lists of forms and data modules with the active form and control.
//
// Assigning a cursor number hands the cursor to the screen, which destroys the one
// it replaces (system cursors are never destroyed); numbers without a cursor of their
// own answer the default cursor. Screen().SetCursor sets a cursor for the whole
// application (crDefault ends that).
#pragma once

#include <windows.h>

#include <map>
#include <vector>

#include "vcl/Component.h"
#include "vcl/ControlTypes.h"

namespace vcl {

class TCustomForm;
class TWinControl;

enum TMonitorDefaultTo { mdNearest, mdNull, mdPrimary };

struct TMonitor {
  HMONITOR Handle = nullptr;
  int MonitorNum = 0;
  TRect BoundsRect;
  TRect WorkareaRect;
  bool Primary = false;
  int PixelsPerInch = 96;
  int Left() const { return BoundsRect.Left; }
  int Top() const { return BoundsRect.Top; }
  int Width() const { return BoundsRect.Width(); }
  int Height() const { return BoundsRect.Height(); }
};

class TScreen : public TComponent {
  VCL_DECLARE_CLASS(TScreen, TComponent)
 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  HCURSOR Cursors(TCursor index);
  void SetCursors(TCursor index, HCURSOR cursor);
  // A provider makes cursors on first use: a number without a cursor of its own is
  // offered to it (it assigns one with SetCursors, or leaves the number alone) before
  // the system's or the default cursor answers.
  using TCursorProvider = void (*)(TCursor index);
  void SetCursorProvider(TCursorProvider provider) { provider_ = provider; }
  TCursorProvider CursorProvider() const { return provider_; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor v);

  int PixelsPerInch();
  int Width() const { return GetSystemMetrics(SM_CXSCREEN); }
  int Height() const { return GetSystemMetrics(SM_CYSCREEN); }
  int MonitorCount();
  TMonitor Monitors(int index);
  TMonitor MonitorFromPoint(TPoint p, TMonitorDefaultTo d = mdNearest);
  TMonitor MonitorFromRect(const TRect& r, TMonitorDefaultTo d = mdNearest);
  TMonitor MonitorFromWindow(HWND h, TMonitorDefaultTo d = mdNearest);
  TMonitor PrimaryMonitor();
  TRect DesktopRect();   // all monitors
  TRect WorkAreaRect();  // of the primary monitor

  int FormCount() const { return static_cast<int>(forms_.size()); }
  TCustomForm* Forms(int index) const { return forms_.at(static_cast<size_t>(index)); }
  int DataModuleCount() const { return static_cast<int>(dataModules_.size()); }
  TComponent* DataModules(int index) const { return dataModules_.at(static_cast<size_t>(index)); }
  TCustomForm* ActiveForm() const { return activeForm_; }
  TWinControl* ActiveControl() const { return activeControl_; }
  TNotifyEvent OnActiveFormChange, OnActiveControlChange;

  // Kept up to date by forms and data modules.
  void AddForm(TCustomForm* f);
  void RemoveForm(TCustomForm* f);
  void AddDataModule(TComponent* d);
  void RemoveDataModule(TComponent* d);
  void SetActiveForm(TCustomForm* f);
  void SetActiveControl(TWinControl* c);

 private:
  std::vector<TMonitor> EnumMonitors();
  TMonitor Describe(HMONITOR h);
  std::map<int, HCURSOR> cursors_;
  TCursorProvider provider_ = nullptr;
  bool providing_ = false;
  std::map<int, HCURSOR> system_;
  TCursor cursor_ = crDefault;
  std::vector<TCustomForm*> forms_;
  std::vector<TComponent*> dataModules_;
  TCustomForm* activeForm_ = nullptr;
  TWinControl* activeControl_ = nullptr;
};

// The process's screen object, made on first use.
TScreen* Screen();
TScreen* ScreenIfCreated();  // nullptr before the first Screen()
void FreeScreen();

}  // namespace vcl
