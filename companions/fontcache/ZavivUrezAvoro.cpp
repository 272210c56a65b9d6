// The font cache library's exports and DllMain (Windows). Nothing may unwind across
// the boundary: every export catches what the engine throws (only allocation failures).
#include <windows.h>

#include <cstring>

#include "companions/fontcache/FontCache.h"
#include "companions/fontcache/FontEngine.h"
#include "companions/fontcache/SharedAnimTimer_p.h"

using namespace fontcache;

extern "C" {

__declspec(dllexport) TFontObject* __stdcall FontCache_AcquireFont(const char* fileName, const TFontParams* params) {
  if (!fileName || !params) return nullptr;
  try {
    TFontParams p;
    std::memcpy(&p, params, sizeof(p));
    return TFontEngine::Shared().Acquire(fileName, p)->Object();
  } catch (...) {
    return nullptr;
  }
}

__declspec(dllexport) TAnimTimer* __stdcall AcquireSharedAnimTimer() {
  try {
    return AcquireTimer();
  } catch (...) {
    return nullptr;
  }
}

__declspec(dllexport) int32_t __stdcall FontCache_CleanUp() {
  try {
    return TFontEngine::Shared().CleanUp();
  } catch (...) {
    return 0;
  }
}

__declspec(dllexport) int32_t __stdcall FontCache_GetStats(TFontCacheStats* stats) {
  if (!stats || stats->Size < sizeof(TFontCacheStats)) return 0;
  TFontEngine::Shared().GetStats(*stats);
  return 1;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // At process exit (reserved != NULL) other threads are gone already; only an
  // explicit unload stops the timer and removes its window class.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    UnloadTimer();
    TFontEngine::DestroyShared();
  }
  return TRUE;
}
