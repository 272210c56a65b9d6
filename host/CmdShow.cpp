// vantorhost show: the editor of one instance in a real top-level window with a
// hint bar, every call the plugin makes to the host printed as it happens,
// until the window is closed.
#include <windows.h>

#include <cstdio>

#include "host/EditorHost.h"
#include "host/HostAudio.h"
#include "host/Session.h"

namespace vantorhost {
namespace {

constexpr const char* kUsage = "show [--set NAME=VALUE]... [--raw INDEX=VALUE]... [--state FILE] [--idle]";

// The idle message comes with every turn of the message loop: printed only when
// asked.
bool gPrintIdle = false;

// One line per call: "OnParamEdited 1 11", "hint ^b^aRatio: 1.1 : 1 ",
// "HostCommand 30 0 64", "HostCommand 0 2 1 Automation: read" (a knob menu's host item).
void PrintCall(const THostCall& c) {
  if (c.What == THostCall::Command && c.Id == vantor::hmIdle && !gPrintIdle) return;
  switch (c.What) {
    case THostCall::ParamEdited:
      std::printf("OnParamEdited %d %ld\n", c.Index, static_cast<long>(c.Value));
      break;
    case THostCall::HintText:
      std::printf("hint %s\n", c.Text.c_str());
      break;
    default:
      // A chosen menu item comes with its caption.
      if (c.Id == vantor::hmMenuItemChosen)
        std::printf("HostCommand %d %d %ld %s\n", c.Id, c.Index, static_cast<long>(c.Value), c.Text.c_str());
      else
        std::printf("HostCommand %d %d %ld\n", c.Id, c.Index, static_cast<long>(c.Value));
      break;
  }
  std::fflush(stdout);
}

int RunShow(TOptions& options) {
  TSettingTexts settings;
  std::wstring statePath;
  const auto& args = options.Args;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& s = args[i];
    if (s == L"--set" || s == L"--raw") {
      if (i + 1 >= args.size()) return UsageError(Narrow(s) + " needs a value");
      settings.push_back({s == L"--raw", Narrow(args[++i])});
    } else if (s == L"--state") {
      if (i + 1 >= args.size()) return UsageError("--state needs a file");
      statePath = args[++i];
    } else if (s == L"--idle") {
      gPrintIdle = true;
    } else {
      return UsageError(std::string("usage: vantorhost ") + kUsage);
    }
  }
  TSession session;
  session.Host.OnCall = &PrintCall;
  TPlugCalls* plug = nullptr;
  if (int rc = session.OpenWithSettings(options, statePath, settings, plug)) return rc;

  TEditorFrame frame(L"Vantor Compressor", true, true);
  // The hint bar shows what the plugin sends it.
  session.Host.OnCall = [&frame](const THostCall& c) {
    PrintCall(c);
    if (c.What == THostCall::HintText) frame.SetHint(c.Text);
  };
  if (!frame.ShowEditor(*plug)) return Fail("the plugin showed no editor");
  RECT r{};
  GetWindowRect(frame.EditorWindow(), &r);
  std::printf("editor %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  std::fflush(stdout);
  MSG msg;
  while (!frame.CloseRequested()) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return kExitOk;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (frame.CloseRequested()) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  // The editor leaves the window before the window goes.
  frame.HideEditor(*plug);
  session.Host.OnCall = &PrintCall;
  std::printf("closed\n");
  std::fflush(stdout);
  return kExitOk;
}

constexpr const char* kDetails =
    "\n"
    "Shows the editor of one instance in a window of the host with a hint bar "
    "below it,\n"
    "and prints every call the plugin makes to the host on standard output, "
    "one per line,\n"
    "as it happens (OnParamEdited INDEX VALUE, hint TEXT, HostCommand ID INDEX "
    "VALUE;\n"
    "for a host item chosen in a knob menu, HostCommand 0 INDEX ITEM CAPTION). A right "
    "click on a knob\n"
    "opens its menu with the host's items (Learn MIDI CC, Automation: read and write).\n"
    "The first line after creation gives the editor's place on the screen "
    "(editor X Y W\n"
    "H). Runs until the window is closed. Settings as for process. The idle "
    "message (59),\n"
    "sent at every turn of the message loop, is printed only with --idle.\n";

TCommandRegistration reg({"show", kUsage, "show the editor in a window and print the plugin's calls live", &RunShow,
                          kDetails});

}  // namespace
}  // namespace vantorhost
