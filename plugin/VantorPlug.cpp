// The library's entry points: DllMain and the one export the host looks for.
#include <windows.h>

#include "plugin/SynthForm.h"
#include "plugin/TestPlug.h"
#include "vcl/SysInit.h"

namespace {
// Instances the host creates get the compressor's editor; the plugin's units linked
// into a program on their own make editor-less instances unless it installs a factory.
const bool editorInstalled = (vantor::TTestPlug::EditorFactory = &vantor::TSynthEditorForm::CreateFor, true);
}  // namespace

extern "C" __declspec(dllexport) vantor::TVantorPlug* __stdcall CreatePlugInstance(
    vantor::TVantorHost* host, int32_t tag) {
  // Nothing may unwind into the host.
  try {
    vcl::InitializeUnits();
    return new vantor::TTestPlug(host, tag);
  } catch (...) {
    vcl::DebugOutput("VantorPlug: instance creation failed\n");
    return nullptr;
  }
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // At process exit (reserved != NULL) other threads and windows are already gone:
  // finalization only runs when the host unloads the library.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) vcl::FinalizeUnits();
  return TRUE;
}
