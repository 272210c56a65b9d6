// SharedAnimTimer_p.h - the library's access to the process's animation timer (Windows).
#pragma once

#include "companions/fontcache/FontCache.h"

namespace fontcache {

// The timer with one more reference; it runs on the calling thread's message loop.
TAnimTimer* AcquireTimer();
// At library unload: stops the timer, forgets the clients, removes its window class.
void UnloadTimer();

}  // namespace fontcache
