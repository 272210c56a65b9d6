// What the development host lends an editor: a top-level frame whose client area is the
// editor's window (with a hint bar below it for interactive use), and a private view of
// the user's shared settings in which the display's pixels per inch are overridden.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/Commands.h"
#include "host/DevHost.h"

namespace vantorhost {

class TEditorFrame {
 public:
  // Visible: the frame appears on the desktop (otherwise it stays off-screen hidden,
  // which is still a real window the editor paints into).
  TEditorFrame(const std::wstring& title, bool hintBar, bool visible);
  ~TEditorFrame();
  TEditorFrame(const TEditorFrame&) = delete;
  TEditorFrame& operator=(const TEditorFrame&) = delete;

  // HandleCommand 0 with the editor area, then the frame is sized around the panel.
  // False when the plugin gave no editor window.
  bool ShowEditor(const TPlugCalls& plug);
  // HandleCommand 0 with 0: the panel goes back into the plugin's hidden form.
  void HideEditor(const TPlugCalls& plug);
  void SetHint(const std::string& utf8);
  // The user asked the frame to close (its close box, Alt+F4).
  bool CloseRequested() const { return closeRequested_; }

  HWND Frame() const { return frame_; }
  HWND Area() const { return area_; }
  HWND EditorWindow() const { return editor_; }

 private:
  static LRESULT CALLBACK FrameProc(HWND h, UINT m, WPARAM w, LPARAM l);
  void Layout();
  HWND frame_ = nullptr, area_ = nullptr, hintBar_ = nullptr, editor_ = nullptr;
  bool visible_;
  bool closeRequested_ = false;
};

// While it lives, the current user's registry hive of this process is a private copy
// of the shared settings with "Main PPI" set (the user's own settings are not touched).
// Create it before the plugin's first instance: the library reads its settings once.
class TPpiOverride {
 public:
  explicit TPpiOverride(int ppi);
  ~TPpiOverride();
  TPpiOverride(const TPpiOverride&) = delete;
  TPpiOverride& operator=(const TPpiOverride&) = delete;
  // Ends the redirection early (the copy stays until destruction).
  void Restore();
  bool Active() const { return active_; }
  std::string Error;

 private:
  std::wstring keyPath_;
  HKEY key_ = nullptr;
  bool active_ = false;
};

// The picture of an editor as a host takes it (HandleCommand 35 into 24-bit bottom-up
// memory), as 0x00RRGGBB pixels top row first. Empty when the plugin took none.
std::vector<uint32_t> TakeEditorSnapshot(const TPlugCalls& plug, int32_t& width, int32_t& height);

}  // namespace vantorhost
